"""The Python module against the C++ host path on the same commands and inputs, in one run:
FWT of 2^20 samples (10 levels, 4 taps), holder2d on 1024 x 1024, sim_stable of 10^6 draws, and
bbch on 5 points for the cost of a call itself. Prints the medians and the ratios Python / C++.

  python3 bench_python.py HOST_PATH_PROGRAM [--repeats N]

(with the build's python folder on PYTHONPATH: the CMake target vortane_python_bench runs it).
"""
import argparse
import os
import statistics
import subprocess
import time

import numpy as np

import vortane

QMF = np.array([0, 3, 0.48296291314469025, 0.83651630373746899, 0.22414386804185735, -0.12940952255092145])


def fwt_inputs():
    i = np.arange(1 << 20, dtype=float)
    return (np.sin(0.001 * i) + np.cos(0.37 * i), 10, QMF)


def holder_inputs():
    i, j = np.meshgrid(np.arange(1024), np.arange(1024), indexing="ij")
    return (1.0 + (i * 31 + j * 17) % 101,)


WORKLOADS = [
    ("fwt", "FWT of 2^20 samples", vortane.FWT, fwt_inputs, 1, 1),
    ("holder2d", "holder2d on 1024 x 1024", vortane.holder2d, holder_inputs, 1, 1),
    ("sim_stable", "sim_stable of 10^6 draws", vortane.sim_stable, lambda: (1.5, 0.5, 0.0, 1.0, 1e6), 2, 1),
    ("bbch", "bbch on 5 points (one call)", vortane.bbch,
     lambda: (np.arange(5.0), np.array([0, 1, 0.5, 1.5, 0])), 2, 10000),
]


def python_median(command, inputs, nout, calls, repeats):
    command(*inputs, nout=nout)
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        for _ in range(calls):
            command(*inputs, nout=nout)
        times.append((time.perf_counter() - t0) / calls)
    return statistics.median(times)


def host_median(program, name, repeats):
    # The allocator settings that the module makes in its own process, so that both sides keep
    # their freed memory alike.
    env = dict(os.environ, MALLOC_TRIM_THRESHOLD_=str(256 << 20), MALLOC_MMAP_THRESHOLD_=str(64 << 20))
    out = subprocess.run([program, name, str(repeats)], check=True, capture_output=True, text=True,
                         env=env).stdout.split()
    return float(out[1])


def fmt(s):
    return "%.3f ms" % (s * 1e3) if s >= 1e-3 else "%.2f us" % (s * 1e6)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("host_path")
    p.add_argument("--repeats", type=int, default=7)
    args = p.parse_args()
    print("| workload | C++ host path | Python | ratio Python / C++ | difference per call |")
    print("|---|---|---|---|---|")
    for name, title, command, make, nout, calls in WORKLOADS:
        inputs = make()
        # Alternating sides, three rounds; the median of each side's medians.
        py, cpp = [], []
        for _ in range(3):
            cpp.append(host_median(args.host_path, name, args.repeats))
            py.append(python_median(command, inputs, nout, calls, args.repeats))
        a, b = statistics.median(cpp), statistics.median(py)
        print("| %s | %s | %s | %.3f | %s |" % (title, fmt(a), fmt(b), b / a, fmt(b - a)))


if __name__ == "__main__":
    main()
