"""Runs each workload for vortane and for its peer on the same input, alternating A B A B, and
prints one table (and writes it to a Markdown file with the date and the machine's CPU).

Each side is a long-lived process answering one request per line (see vortane_driver.cpp):
  run <workload> <file>  ->  "ok <seconds> <digest>" | "unavailable <why>" | "error <why>"
The vortane driver also makes the input ("make <workload> <file>" -> "ok <digest>"); both sides
report the digest of the input they loaded, and the table shows it, flagging any difference.

Adding a row: one Row below, the vortane workload in vortane_driver.cpp, and the peer's in its
side (python_peer.py for Python peers).
"""
import argparse
import datetime
import os
import platform
import statistics
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from typing import List, Optional


@dataclass
class Row:
    title: str
    workload: str            # the vortane driver's workload (and the input it makes)
    peer: str                # the side that runs the peer: "python", "vortane", "giflib", ...
    peer_workload: str = ""  # the peer side's workload name, if not the same
    target: Optional[float] = None  # the least acceptable ratio peer / vortane
    target_text: str = ""           # how the target reads in the table (derived when empty)
    peer_title: str = ""

    def __post_init__(self):
        if not self.target_text:
            self.target_text = "for information" if self.target is None else ">= %gx" % self.target


ROWS = [
    Row("line fit, 10^6 points", "lslr", "python", target=30.0,
        peer_title="numpy.polyfit(x, y, 1)"),
    Row("line fit against its one-pass limit", "lslr", "vortane", "lslr_onepass",
        peer_title="one pass, four sums (fraction of the limit)"),
    Row("line fit against a copy of its bytes", "lslr", "vortane", "lslr_copy", target=1 / 1.5,
        target_text=">= 0.67 (within 1.5x)", peer_title="memcpy of x, y into two outputs"),
    Row("kernel density, 10^5 samples at 200 points", "kpdf", "python", target=1.0,
        peer_title="scipy.stats.gaussian_kde(x)(points)"),
    Row("10^6 normal draws", "normal", "python",
        peer_title="numpy Generator.standard_normal"),
    Row("FWT of 2^20 samples, 8 taps, 10 levels", "fwt", "python", target=4.0,
        peer_title="pywt.wavedec(x, 'db4', 'periodization', 10)"),
    Row("IWT of 2^20 samples, 8 taps, 10 levels", "iwt", "python", target=4.0,
        peer_title="pywt.waverec(c, 'db4', 'periodization')"),
    Row("FWT2D of 1024 x 1024, 8 taps, 4 levels", "fwt2d", "python", target=3.0,
        peer_title="pywt.wavedec2(x, 'db4', 'periodization', 4)"),
    Row("cwt of 4096 samples, 64 scales, Mexican hat", "cwt_mexh", "python", target=3.0,
        peer_title="pywt.cwt(x, matched scales, 'mexh')"),
    Row("cwt of 4096 samples, 64 scales, Morlet", "cwt_morl", "python", target=3.0,
        peer_title="pywt.cwt(x, matched scales, 'morl')"),
    Row("10^6 stable draws, alpha 1.5, beta 0.5", "stable_draws", "python", target=10.0,
        peer_title="scipy.stats.levy_stable.rvs"),
    Row("McCulloch's estimate on 10^6 samples", "mcculloch", "python", target=10.0,
        peer_title="scipy levy_stable._fitstart"),
    Row("GIF decoding, 2048 x 2048, 256 colours", "gif_read", "giflib", target=1.5,
        peer_title="giflib DGifSlurp"),
    Row("GIF encoding of the same indexed image", "gif_write", "giflib", target=1.0,
        peer_title="giflib EGifPutLine"),
]


class Side:
    """A side's process; every failure turns into a reason, never an exception."""

    def __init__(self, name, argv, env=None):
        self.name = name
        self.hello = ""
        self.failure = None
        try:
            self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True, env=env)
        except OSError as e:
            self.proc = None
            self.failure = "cannot start: %s" % e.strerror

    def request(self, line):
        """The reply's words, or None with self.failure set when the side is gone."""
        if self.proc is None:
            return None
        try:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            reply = self.proc.stdout.readline()
        except (BrokenPipeError, OSError, ValueError):
            reply = ""
        if not reply:
            self.failure = "it stopped"
            self.close()
            return None
        return reply.split()

    def greet(self):
        """Reads the "hello ..." line that a side with one prints first."""
        if self.proc is None:
            return
        line = self.proc.stdout.readline()
        if not line:
            self.failure = "it stopped"
            self.close()
        elif line.startswith("hello"):
            self.hello = line[5:].strip()

    def close(self):
        if self.proc is not None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.close()
            except (BrokenPipeError, OSError, ValueError):
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
            self.proc = None


@dataclass
class Measured:
    seconds: List[float] = field(default_factory=list)
    digest: Optional[str] = None
    failure: Optional[str] = None


def parse_run_reply(words):
    """(seconds, digest) from an "ok <seconds> <digest>" reply, or (None, reason)."""
    if words is None:
        return None, "no reply"
    if not words:
        return None, "empty reply"
    if words[0] == "ok" and len(words) == 3:
        try:
            seconds = float(words[1])
            int(words[2])
        except ValueError:
            return None, "malformed reply: " + " ".join(words)
        if seconds > 0 and seconds == seconds and seconds != float("inf"):
            return seconds, words[2]
        return None, "malformed reply: " + " ".join(words)
    if words[0] in ("unavailable", "error"):
        return None, " ".join(words[1:]) or words[0]
    return None, "malformed reply: " + " ".join(words)


def measure(side, workload, path, into):
    if into.failure is not None:
        return
    if side is None or side.failure is not None:
        into.failure = side.failure if side is not None else "no such side"
        return
    seconds, detail = parse_run_reply(side.request("run %s %s" % (workload, path)))
    if seconds is None:
        into.failure = side.failure or detail
        return
    if into.digest is not None and into.digest != detail:
        into.failure = "its input changed between runs"
        return
    into.digest = detail
    into.seconds.append(seconds)


def format_seconds(s):
    if s >= 1:
        return "%.3f s" % s
    if s >= 1e-3:
        return "%.3f ms" % (s * 1e3)
    return "%.1f us" % (s * 1e6)


def run_rows(rows, sides, repeats, workdir):
    """Measures every row; returns one dict per row with the table's cells."""
    results = []
    made = {}
    for row in rows:
        cell = {"row": row}
        path = os.path.join(workdir, row.workload + ".in")
        if row.workload not in made:
            words = sides["vortane"].request("make %s %s" % (row.workload, path))
            made[row.workload] = words[1] if words and words[0] == "ok" and len(words) == 2 else None
        if made[row.workload] is None:
            cell["failure"] = "vortane cannot make the input"
            results.append(cell)
            continue
        a, b = Measured(), Measured()
        peer = sides.get(row.peer)
        for _ in range(repeats):
            measure(sides["vortane"], row.workload, path, a)
            measure(peer, row.peer_workload or row.workload, path, b)
        if a.failure:
            cell["failure"] = "vortane: " + a.failure
        else:
            cell["vortane"] = statistics.median(a.seconds)
            if b.failure:
                cell["peer_failure"] = b.failure
            else:
                cell["peer"] = statistics.median(b.seconds)
                cell["ratio"] = cell["peer"] / cell["vortane"]
            digests = {made[row.workload], a.digest} | ({b.digest} if b.digest else set())
            cell["digest"] = a.digest if len(digests) == 1 else "MISMATCH " + "/".join(sorted(digests))
        results.append(cell)
    return results


def table(results):
    lines = ["| workload | vortane median | peer | peer median | ratio (peer / vortane) | target | input digest |",
             "|---|---|---|---|---|---|---|"]
    for cell in results:
        row = cell["row"]
        peer = row.peer_title or row.peer
        if "failure" in cell:
            lines.append("| %s | %s | %s | | | %s | |" % (row.title, cell["failure"], peer, row.target_text))
            continue
        if "peer_failure" in cell:
            lines.append("| %s | %s | %s | peer not available (%s) | | %s | %s |" % (
                row.title, format_seconds(cell["vortane"]), peer, cell["peer_failure"], row.target_text,
                cell["digest"]))
            continue
        verdict = ""
        if row.target is not None:
            verdict = " (met)" if cell["ratio"] >= row.target else " (short)"
        lines.append("| %s | %s | %s | %s | %.2f | %s%s | %s |" % (
            row.title, format_seconds(cell["vortane"]), peer, format_seconds(cell["peer"]), cell["ratio"],
            row.target_text, verdict, cell["digest"]))
    return "\n".join(lines)


def cpu_line():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def python_env():
    """The environment of the Python peers: one thread, and no forced OpenBLAS kernel."""
    env = dict(os.environ)
    for name in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
        env.pop(name, None)
    for name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
        env[name] = "1"
    return env


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--driver", required=True, help="the vortane driver program")
    p.add_argument("--python", default="python3", help="the Python that has the peers")
    p.add_argument("--native-peer", action="append", default=[], metavar="NAME=PROGRAM",
                   help="a native peer side, e.g. giflib=path/to/giflib_peer")
    p.add_argument("--repeats", type=int, default=5)
    p.add_argument("--only", action="append", default=[], help="run only rows whose workload is this")
    p.add_argument("--out", help="Markdown file for the results")
    args = p.parse_args(argv)
    repeats = max(5, args.repeats)

    here = os.path.dirname(os.path.abspath(__file__))
    sides = {"vortane": Side("vortane", [args.driver])}
    if sides["vortane"].proc is None:
        print("vortane driver: " + sides["vortane"].failure, file=sys.stderr)
        return 2
    py = Side("python", [args.python, os.path.join(here, "python_peer.py")], env=python_env())
    py.greet()
    sides["python"] = py
    for spec in args.native_peer:
        name, _, program = spec.partition("=")
        sides[name] = Side(name, [program])
    sides.setdefault("giflib", None)

    rows = [r for r in ROWS if not args.only or r.workload in args.only]
    with tempfile.TemporaryDirectory(prefix="vortane-peers-") as workdir:
        results = run_rows(rows, sides, repeats, workdir)
    for side in sides.values():
        if side is not None:
            side.close()

    now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    header = ["# vortane against its peers", "",
              "%s, %s, one thread, median of %d alternating runs each." % (now, cpu_line(), repeats),
              "Python peers: %s." % (py.hello or py.failure or "?"), ""]
    text = "\n".join(header) + "\n" + table(results) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
