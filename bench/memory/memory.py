#!/usr/bin/env python3
"""Peak memory of every command as a user runs it, against its inputs plus outputs.

Each workload runs in a fresh process (memory_probe): a sarnel session makes the inputs (i1,
i2, ...), then runs the call into o1, o2, ... The probe reports the heap's high-water mark over
the call (every allocation counted, above what was live before it) and the growth of the
resident set. The ratio is (inputs + heap peak) / (inputs + outputs): what the call holds at its
worst against what it was given and gives back (the outputs' records are on the heap until the
host copies them onto its stack, so a command with no work arrays at all shows about 1 plus a
little). Usage: memory.py --probe build/bench/memory/memory_probe [--only NAME ...] [--out FILE]
"""
import argparse
import datetime
import os
import subprocess
import sys

N = 2 ** 20
SIDE = 1024
QMF = "[1 2 0.48296291314453416 0.8365163037378079 0.22414386804201339 -0.12940952255126037]"
SIGNAL = f"i1 = cumsum(randn(1, {N})) / 1000;"
MEASURE = "i1 = binom(0.3, 'meas', 20);"
IMAGE = f"i1 = rand({SIDE}, {SIDE}) + 1;"

# name, setup, call
WORKLOADS = [
    ("bbch", f"i1 = (0:{N}-1) / {N}; i2 = sin(40 * i1) + rand(1, {N});", "[o1, o2] = bbch(i1, i2);"),
    ("linearlt", f"i1 = (0:{N}-1) / {N}; i2 = sin(40 * i1) + rand(1, {N});", "[o1, o2, o3, o4] = linearlt(i1, i2);"),
    ("lepskiiap", "i1 = rand(1, 4096); i2 = 1 ./ (1:4096);", "[o1, o2, o3, o4, o5, o6] = lepskiiap(i1, i2);"),
    ("monolr [a, b]", f"i1 = (0:{N}-1) / {N}; i2 = 2 * i1 + 1 + rand(1, {N});", "[o1, o2] = monolr(i1, i2);"),
    ("monolr all", f"i1 = (0:{N}-1) / {N}; i2 = 2 * i1 + 1 + rand(1, {N});", "[o1, o2, o3, o4, o5] = monolr(i1, i2);"),
    ("monolr wls", f"i1 = (0:{N}-1) / {N}; i2 = 2 * i1 + 1 + rand(1, {N}); i3 = 'wls';",
     "[o1, o2, o3, o4, o5] = monolr(i1, i2, i3);"),
    ("cwt", "i1 = randn(1, 65536);", "[o1, o2] = cwt(i1, 0.01, 0.4, 16);"),
    ("alphagifs", SIGNAL, "[o1, o2] = alphagifs(i1, 'slope');"),
    ("sgifs", "i1 = [0 0; 0.5 1; 1 0]; i2 = [0.6 0.6];", "[o1, o2, o3] = sgifs(i1, i2, 20);"),
    ("prescalpha", f"i1 = [0 0; 0.5 1; 1 0]; i2 = 0.2 + 0.6 * (1:{N}-2) / {N};", "[o1, o2] = prescalpha(i1, i2, 20);"),
    ("fif", "i1 = [0 0; 0.5 1; 1 0]; i2 = [0.5 -0.6];", f"[o1, o2] = fif(i1, i2, {N});"),
    ("binom", "", "[o1, o2] = binom(0.3, 'meas', 20);"),
    ("sbinom", "", "[o1, o2] = sbinom('unifmeas', 20);"),
    ("multim1d", "", "[o1, o2] = multim1d(2, [0.3 0.7], 'meas', 20);"),
    ("multim2d", "", "[o1, o2, o3] = multim2d(2, 2, [0.1 0.3; 0.2 0.4], 'meas', 10);"),
    ("smultim1d", "", "[o1, o2] = smultim1d(2, 'unifmeas', 20);"),
    ("smultim2d", "", "[o1, o2, o3] = smultim2d(2, 2, 'unifmeas', 10);"),
    ("readgif", "i1 = 'memory-probe.gif';", "[o1, o2] = readgif(i1);"),
    ("FWT", SIGNAL + f" i2 = {QMF};", "[o1, o2, o3] = FWT(i1, 8, i2);"),
    ("IWT", SIGNAL + f" i1 = FWT(i1, 8, {QMF});", "o1 = IWT(i1);"),
    ("WTDwnHi", SIGNAL + f" i2 = {QMF};", "o1 = WTDwnHi(i1, i2);"),
    ("WTDwnLo", SIGNAL + f" i2 = {QMF};", "o1 = WTDwnLo(i1, i2);"),
    ("fch1d", SIGNAL, "[o1, o2] = fch1d(i1, [2 32 4]);"),
    ("fcfg1d", SIGNAL, "[o1, o2, o3, o4, o5, o6] = fcfg1d(i1, [2 32 4]);"),
    ("fcfg1d [a, fg]", SIGNAL, "[o1, o2] = fcfg1d(i1, [2 32 4]);"),
    ("mch1d", MEASURE, "[o1, o2, o3] = mch1d(i1, [1 16 4]);"),
    ("mcfg1d", MEASURE, "[o1, o2, o3, o4, o5, o6] = mcfg1d(i1, [1 16 4]);"),
    ("mcfg1d [a, fg]", MEASURE, "[o1, o2] = mcfg1d(i1, [1 16 4]);"),
    ("cfg1d", MEASURE + " [i1, i2] = mch1d(i1, [1 16 4]);", "[o1, o2, o3, o4] = cfg1d(i1, i2);"),
    ("FWT2D", IMAGE + f" i2 = {QMF};", "[o1, o2, o3] = FWT2D(i1, 4, i2);"),
    ("IWT2D", IMAGE + f" i1 = FWT2D(i1, 4, {QMF});", "o1 = IWT2D(i1);"),
    ("mdzq1d", MEASURE + " i2 = -5:0.25:5;", "[o1, o2] = mdzq1d(i1, i2);"),
    ("mdzq2d", "i1 = multim2d(2, 2, [0.1 0.3; 0.2 0.4], 'meas', 10); i2 = -5:0.25:5;", "[o1, o2] = mdzq2d(i1, i2);"),
    ("reynitq", MEASURE + " i2 = -5:0.25:5; [i1, i3] = mdzq1d(i1, i2);", "[o1, o2] = reynitq(i1, i2, i3);"),
    ("mdfl1d", MEASURE + " i2 = -5:0.25:5;", "[o1, o2, o3, o4, o5] = mdfl1d(i1, i2);"),
    ("sim_stable", "", f"[o1, o2] = sim_stable(1.5, 0, 0, 1, {N});"),
    ("sim_stable path", "", f"o1 = sim_stable(1.5, 0, 0, 1, {N});"),
    ("McCulloch", f"i1 = sim_stable(1.5, 0, 0, 1, {N}); i1 = diff(i1);", "[o1, o2] = McCulloch(i1);"),
    ("Koutrouvelis", f"i1 = sim_stable(1.5, 0, 0, 1, {N}); i1 = diff(i1);", "[o1, o2, o3, o4] = Koutrouvelis(i1);"),
    ("stable_sm", f"i1 = diff(sim_stable(1.5, 0, 0, 1, {N // 4})); i2 = diff(sim_stable(1.5, 0, 0, 1, {N // 4}));",
     "[o1, o2] = stable_sm(i1, i2);"),
    ("stable_test", f"i1 = 8; i2 = diff(sim_stable(1.5, 0, 0, 1, {N}));", "[o1, o2] = stable_test(i1, i2);"),
    ("stable_cov", f"i1 = diff(sim_stable(1.5, 0, 0, 1, {N // 4})); i2 = diff(sim_stable(1.5, 0, 0, 1, {N // 4}));",
     "o1 = stable_cov(i1, i2);"),
    ("holder2d", IMAGE, "o1 = holder2d(i1, 'sum', 3);"),
    ("holder2d max", IMAGE, "o1 = holder2d(i1, 'max', 3);"),
    ("gifseg", SIGNAL + f" [w, ix, ln] = FWT(i1, 18, {QMF}); i1 = wave2gifs(w, ix, ln, 3, 0.25);",
     "[o1, o2, o3, o4] = gifseg(i1);"),
    ("wave2gifs", SIGNAL + f" [i1, i2, i3] = FWT(i1, 18, {QMF});", "[o1, o2, o3] = wave2gifs(i1, i2, i3, 3, 0.25);"),
    ("gifs2wave", SIGNAL + f" [i2, i3, i4] = FWT(i1, 18, {QMF}); i1 = wave2gifs(i2, i3, i4, 3, 0.25);",
     "o1 = gifs2wave(i1, i2, i3, i4);"),
    ("beep", "", "beep();"),
]


def mib(b):
    return f"{b / 2 ** 20:.1f}"


def run(probe, name, setup, call, workdir):
    args = [probe]
    if name == "readgif":
        args += ["--gif", "memory-probe.gif", str(SIDE)]
    args += [setup, call]
    p = subprocess.run(args, capture_output=True, text=True, cwd=workdir)
    words = p.stdout.split()
    if p.returncode != 0 or not words or words[0] != "ok":
        return None, (p.stdout + p.stderr).strip().splitlines()[-1:] or ["failed"]
    ins, outs, heap, growth = (int(w) for w in words[1:5])
    return (ins, outs, heap, growth, float(words[5])), None


def cpu_line():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} threads"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--only", nargs="*")
    ap.add_argument("--out")
    a = ap.parse_args()
    probe = os.path.abspath(a.probe)
    workdir = os.path.dirname(probe)
    rows = []
    worst = 0.0
    for name, setup, call in WORKLOADS:
        if a.only and not any(name.startswith(o) for o in a.only):
            continue
        r, err = run(probe, name, setup, call, workdir)
        if r is None:
            rows.append(f"| {name} | | | | | | {err[0]} |")
            print(name, "failed:", err[0], file=sys.stderr)
            continue
        ins, outs, heap, growth, secs = r
        # Rows that handle under 1 MiB measure the session's bookkeeping, not the command.
        ratio = (ins + heap) / max(ins + outs, 1)
        shown = "-"
        if ins + outs >= 2 ** 20:
            worst = max(worst, ratio)
            shown = f"{ratio:.2f}"
        rows.append(f"| {name} | {mib(ins)} | {mib(outs)} | {mib(heap)} | {mib(growth)} | {shown} | {secs:.3f} |")
        print(rows[-1], flush=True)
    load = os.getloadavg()
    head = [
        "# Peak memory of every command",
        "",
        f"Taken {datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')} on {cpu_line()}, "
        f"load average {load[0]:.1f} (by `bench/memory/memory.py`, one fresh process per row).",
        "Sizes 2^20 samples (1024^2 images); MiB. ratio = (inputs + heap peak) / (inputs + outputs);"
        " resident growth also counts the host stack's pages and the session's copies of the outputs.",
        "",
        "| call | inputs | outputs | heap peak | resident growth | ratio | s |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    text = "\n".join(head + rows) + f"\n\nLargest ratio among rows of at least 1 MiB: {worst:.2f}\n"
    if a.out:
        with open(a.out, "w") as f:
            f.write(text)
    print(text)


if __name__ == "__main__":
    main()
