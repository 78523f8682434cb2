"""Runs each workload for vortane and for its peer on the same input, alternating A B A B, and
prints one table (and writes it to a Markdown file with the date and the machine's CPU).

Each side is a long-lived process answering one request per line (see vortane_driver.cpp):
  run <workload> <file>  ->  "ok <seconds> <digest>" | "unavailable <why>" | "error <why>"
The vortane driver also makes the input ("make <workload> <file>" -> "ok <digest>"); both sides
report the digest of the input they loaded, and the table shows it, flagging any difference.

Each row times the engine routine (its workload) and, beside it, the command through the
stand-in host as sarnel calls it (its command workload, on the same input), and for the
memory-bound commands the floor their call protocol sets (the engine with the copies the
protocol requires: inputs placed on the stack, records copied onto it, outputs read back), at the row's own
size and, unless --quick, at the largest a user would give ("<workload>@<size>" asks a side for
another size; the peers read it from the input).

Adding a row: one Row below, the vortane workloads in vortane_driver.cpp, and the peer's in its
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
    command: str = ""        # the vortane driver's command workload on the same input, if any
    large: str = ""          # the size of the row's second line (the largest a user gives)
    size_text: str = ""      # the row's own size as the table shows it
    large_text: str = ""     # and the large one
    side: str = "vortane"    # the side that runs the vortane workload ("vortane-python": the module)
    floor: str = ""          # the vortane driver's protocol floor of the command on the same input

    def __post_init__(self):
        if not self.target_text:
            self.target_text = "for information" if self.target is None else ">= %gx" % self.target


ROWS = [
    Row("line fit (monolr)", "lslr", "python", target=30.0,
        peer_title="numpy.polyfit(x, y, 1)", command="command_lslr", floor="floor_lslr", large="16777216",
        size_text="10^6 points", large_text="2^24 points"),
    Row("line fit against its one-pass limit", "lslr", "vortane", "lslr_onepass",
        peer_title="one pass, four sums (fraction of the limit)"),
    Row("line fit against a copy of its bytes", "lslr", "vortane", "lslr_copy", target=1 / 1.5,
        target_text=">= 0.67 (within 1.5x)", peer_title="memcpy of x, y into two outputs"),
    Row("kernel density, 10^5 samples at 200 points", "kpdf", "python", target=1.0,
        peer_title="scipy.stats.gaussian_kde(x)(points)"),
    Row("10^6 normal draws", "normal", "python",
        peer_title="numpy Generator.standard_normal"),
    Row("FWT, 8 taps, 10 levels", "fwt", "python", target=4.0,
        peer_title="pywt.wavedec(x, 'db4', 'periodization', 10)", command="command_fwt", floor="floor_fwt", large="16777216",
        size_text="2^20 samples", large_text="2^24 samples"),
    Row("IWT, 8 taps, 10 levels", "iwt", "python", target=4.0,
        peer_title="pywt.waverec(c, 'db4', 'periodization')", command="command_iwt", floor="floor_iwt", large="16777216",
        size_text="2^20 samples", large_text="2^24 samples"),
    Row("FWT2D, 8 taps, 4 levels", "fwt2d", "python", target=3.0,
        peer_title="pywt.wavedec2(x, 'db4', 'periodization', 4)", command="command_fwt2d", floor="floor_fwt2d", large="4096",
        size_text="1024^2", large_text="4096^2"),
    Row("cwt of 4096 samples, 64 scales, Mexican hat", "cwt_mexh", "python", target=3.0,
        peer_title="pywt.cwt(x, matched scales, 'mexh')"),
    Row("cwt of 4096 samples, 64 scales, Morlet", "cwt_morl", "python", target=3.0,
        peer_title="pywt.cwt(x, matched scales, 'morl')"),
    Row("stable draws, alpha 1.5, beta 0.5 (sim_stable)", "", "python", "stable_draws", target=10.0,
        peer_title="scipy.stats.levy_stable.rvs", command="stable_draws", large="10000000",
        size_text="10^6 draws", large_text="10^7 draws"),
    Row("McCulloch's estimate", "", "python", "mcculloch", target=10.0,
        peer_title="scipy levy_stable._fitstart", command="mcculloch", large="10000000",
        size_text="10^6 samples", large_text="10^7 samples"),
    Row("GIF decoding, 2048 x 2048, 256 colours", "gif_read", "giflib", target=1.5,
        peer_title="giflib DGifSlurp", command="command_gif_read", floor="floor_gif_read"),
    Row("GIF encoding of the same indexed image", "gif_write", "giflib", target=1.0,
        peer_title="giflib EGifPutLine"),
    Row("upper concave hull of a walk (bbch)", "bbch", "python", target=1.0,
        peer_title="scipy.spatial.ConvexHull, upper part", command="command_bbch", large="16777216",
        size_text="2^20 points", large_text="2^24 points"),
    Row("oscillation exponents, 4 box sizes 2 ... 32 (fch1d 'osc')", "fch1d", "python", target=1.0,
        peer_title="ndimage maximum_filter1d - minimum_filter1d, log ratio", command="command_fch1d",
        large="16777216", size_text="2^20 samples", large_text="2^24 samples"),
    Row("Hölder exponents, 'sum' capacity, radius 0 ... 3 (holder2d)", "", "python", "command_holder2d",
        target=1.0, peer_title="ndimage uniform_filter sums, per-pixel slope", command="command_holder2d",
        large="4096", size_text="1024^2", large_text="4096^2"),
    Row("partition function on the square, 10 box sizes, 41 q (mdzq2d)", "", "python", "command_mdzq2d",
        target=1.0, peer_title="numpy box sums (reshape), sum of mu^q", command="command_mdzq2d",
        large="4096", size_text="1024^2", large_text="4096^2"),
    # The module from Python against the Python peers: both sides pay Python's calls and copies.
    Row("FWT of 2^20 samples, 8 taps, 10 levels, from Python", "fwt", "python", side="vortane-python",
        peer_title="pywt.wavedec(x, 'db4', 'periodization', 10)"),
    Row("IWT of 2^20 samples, 8 taps, 10 levels, from Python", "iwt", "python", side="vortane-python",
        peer_title="pywt.waverec(c, 'db4', 'periodization')"),
    Row("FWT2D of 1024 x 1024, 8 taps, 4 levels, from Python", "fwt2d", "python", side="vortane-python",
        peer_title="pywt.wavedec2(x, 'db4', 'periodization', 4)"),
    Row("cwt of 4096 samples, 64 scales, Mexican hat, from Python", "cwt_mexh", "python", side="vortane-python",
        peer_title="pywt.cwt(x, matched scales, 'mexh')"),
    Row("cwt of 4096 samples, 64 scales, Morlet, from Python", "cwt_morl", "python", side="vortane-python",
        peer_title="pywt.cwt(x, matched scales, 'morl')"),
    Row("10^6 stable draws, alpha 1.5, beta 0.5, from Python", "stable_draws", "python", side="vortane-python",
        peer_title="scipy.stats.levy_stable.rvs"),
    Row("McCulloch's estimate on 10^6 samples, from Python", "mcculloch", "python", side="vortane-python",
        peer_title="scipy levy_stable._fitstart"),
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


def run_rows(rows, sides, repeats, workdir, quick=True):
    """Measures every row (at its large size too unless quick); returns one dict per row and size
    with the table's cells. "vortane" is the engine's time, or the command's for a row with no
    engine workload; "command" the command's beside an engine."""
    results = []
    made = {}
    for row in rows:
        for size in [""] + ([] if quick or not row.large else [row.large]):
            suffix = "@" + size if size else ""
            cell = {"row": row, "size": row.large_text if size else row.size_text}
            source = (row.workload or row.command) + suffix
            path = os.path.join(workdir, source.replace("@", "-") + ".in")
            if source not in made:
                words = sides["vortane"].request("make %s %s" % (source, path))
                made[source] = words[1] if words and words[0] == "ok" and len(words) == 2 else None
            if made[source] is None:
                cell["failure"] = "vortane cannot make the input"
                results.append(cell)
                continue
            a, c, f, b = Measured(), Measured(), Measured(), Measured()
            with_command = bool(row.workload and row.command)
            with_floor = with_command and bool(row.floor)
            peer = sides.get(row.peer)
            for _ in range(repeats):
                measure(sides.get(row.side), source, path, a)
                if with_command:
                    measure(sides["vortane"], row.command + suffix, path, c)
                if with_floor:
                    measure(sides["vortane"], row.floor + suffix, path, f)
                measure(peer, (row.peer_workload or row.workload) + suffix, path, b)
            if a.failure:
                cell["failure"] = "vortane: " + a.failure
                results.append(cell)
                continue
            cell["vortane"] = statistics.median(a.seconds)
            if with_command:
                if c.failure:
                    cell["command_failure"] = c.failure
                else:
                    cell["command"] = statistics.median(c.seconds)
            if with_floor and not f.failure:
                cell["floor"] = statistics.median(f.seconds)
            if b.failure:
                cell["peer_failure"] = b.failure
            else:
                cell["peer"] = statistics.median(b.seconds)
                cell["ratio"] = cell["peer"] / cell["vortane"]
                if "command" in cell:
                    cell["command_ratio"] = cell["peer"] / cell["command"]
            digests = {made[source], a.digest} | ({b.digest} if b.digest else set()) | \
                ({c.digest} if c.digest else set()) | ({f.digest} if f.digest else set())
            cell["digest"] = a.digest if len(digests) == 1 else "MISMATCH " + "/".join(sorted(digests))
            results.append(cell)
    return results


def table(results):
    """The table: the engine (or the command alone) against its peer, the command beside the
    engine, and the protocol's floor beside both (floor / engine: what the call protocol's own
    copies cost); a row's target is checked on the ratio of what users run (the command when
    there is one), on this machine."""
    lines = ["| workload | size | vortane engine | command | command / engine | protocol floor / engine "
             "| peer | peer median | ratio (peer / command) | ratio (peer / engine) | target | input digest |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for cell in results:
        row = cell["row"]
        peer = row.peer_title or row.peer
        size = cell.get("size", "")
        alone = not row.workload  # the command is the only vortane side
        if "failure" in cell:
            lines.append("| %s | %s | %s | | | | %s | | | | %s | |" % (
                row.title, size, cell["failure"], peer, row.target_text))
            continue
        engine = "" if alone else format_seconds(cell["vortane"])
        if alone:
            command = format_seconds(cell["vortane"])
        elif "command" in cell:
            command = format_seconds(cell["command"])
        elif "command_failure" in cell:
            command = "failed (%s)" % cell["command_failure"]
        else:
            command = ""
        overhead = "%.2f" % (cell["command"] / cell["vortane"]) if "command" in cell else ""
        floor = "%.2f (%s)" % (cell["floor"] / cell["vortane"], format_seconds(cell["floor"])) if "floor" in cell else ""
        if "peer_failure" in cell:
            lines.append("| %s | %s | %s | %s | %s | %s | %s | peer not available (%s) | | | %s | %s |" % (
                row.title, size, engine, command, overhead, floor, peer, cell["peer_failure"], row.target_text,
                cell["digest"]))
            continue
        user_ratio = cell["ratio"] if alone else cell.get("command_ratio")
        verdict = ""
        if row.target is not None:
            judged = user_ratio if user_ratio is not None else cell["ratio"]
            verdict = " (met)" if judged >= row.target else " (short)"
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s%s | %s |" % (
            row.title, size, engine, command, overhead, floor, peer, format_seconds(cell["peer"]),
            "%.2f" % user_ratio if user_ratio is not None else "",
            "" if alone else "%.2f" % cell["ratio"], row.target_text, verdict, cell["digest"]))
    return "\n".join(lines)


def cpu_flags():
    """The vector extensions the CPU has (from /proc/cpuinfo), and the thread count."""
    flags = set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    flags = set(line.split(":", 1)[1].split())
                    break
    except OSError:
        pass
    shown = [name for name in ("sse4_2", "avx", "avx2", "fma", "avx512f", "avx512bw", "avx512vl") if name in flags]
    missing = [name for name in ("avx2", "avx512f") if name not in flags]
    text = "CPU flags: %s" % (" ".join(shown) or "none of sse4_2/avx/avx2/avx512f")
    if missing:
        text += " (no %s)" % ", ".join(missing)
    return text + "; %d hardware threads" % (os.cpu_count() or 0)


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
    p.add_argument("--vortane-python", metavar="DIR",
                   help="folder with the vortane Python module: its rows time the module from Python")
    p.add_argument("--repeats", type=int, default=5)
    p.add_argument("--only", action="append", default=[], help="run only rows whose workload is this")
    p.add_argument("--out", help="Markdown file for the results")
    p.add_argument("--quick", action="store_true", help="only each row's own size, not the largest")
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
    if args.vortane_python:
        env = python_env()
        env["PYTHONPATH"] = os.pathsep.join([args.vortane_python, here] + ([env["PYTHONPATH"]] if env.get("PYTHONPATH") else []))
        sides["vortane-python"] = Side("vortane-python", [args.python, os.path.join(here, "vortane_python_side.py")], env=env)
        sides["vortane-python"].greet()

    rows = [r for r in ROWS if (not args.only or (r.workload or r.command) in args.only) and r.side in sides]
    with tempfile.TemporaryDirectory(prefix="vortane-peers-") as workdir:
        results = run_rows(rows, sides, repeats, workdir, quick=args.quick)
    for side in sides.values():
        if side is not None:
            side.close()

    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    load = os.getloadavg()
    header = ["# vortane against its peers", "",
              "%s, %s, one thread, median of %d alternating runs each; load average %.1f %.1f %.1f." % (
                  now, cpu_line(), repeats, load[0], load[1], load[2]),
              cpu_flags() + ".",
              "Python peers: %s." % (py.hello or py.failure or "?"),
              "Protocol floor: the engine with the copies the call protocol itself requires (the inputs "
              "placed on the host's stack, each output record copied onto it, each output read back into "
              "a host value); floor / engine is what those copies cost, command / engine what the "
              "command costs in all.", ""]
    text = "\n".join(header) + "\n" + table(results) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
