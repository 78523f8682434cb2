"""One analysis over many inputs, serially and on dask workers, with the speed-up.

Two batches: a folder of GIF images (pointwise Hoelder exponents by holder2d, and their
histogram), and a set of synthetic signals (perturbed binomial cascades, and their large-deviation
spectra by mcfg1d). Each batch runs as a serial loop (on one engine thread, then on the engines' default threads), then
on 1, 2, 4 and 8 worker processes of a LocalCluster, one engine thread each (or on the cluster of
--scheduler ADDRESS); the results must equal the serial loop's, and the speed-ups are against the
one-thread loop.

Run:  python3 examples/python/batch.py [--images FOLDER] [--workers 1 2 4 8] [--scheduler ADDRESS]
Without --images, 64 images of 512 x 512 are made in a temporary folder first.
"""
import argparse
import glob
import os
import tempfile
import time

import numpy as np

import vortane
import vortane.batch

BINS = np.linspace(0.0, 3.0, 61)


def make_images(folder, count=64, side=512):
    """Grey-level images of integrated noise (rough, with varying regularity), as GIF files."""
    os.makedirs(folder, exist_ok=True)
    grey = np.repeat(np.arange(256, dtype=np.uint8)[:, None], 3, axis=1)
    for k in range(count):
        rng = np.random.default_rng(k)
        field = rng.standard_normal((side, side))
        for axis in (0, 1):
            field = np.cumsum(field, axis=axis) * (0.5 + 0.5 * (k % 4) / 3) + field
        pixels = np.round(255 * (field - field.min()) / np.ptp(field)).astype(np.uint8)
        vortane.write_gif(os.path.join(folder, "image%03d.gif" % k), pixels, grey)
    return sorted(glob.glob(os.path.join(folder, "*.gif")))


def analyse_image(path):
    """Hoelder exponents of a GIF image (capacity "sum", windows of radius up to 2) and their
    histogram."""
    image = vortane.readgif(path)
    h = vortane.holder2d(image, "sum", 2)
    inside = h[2:-2, 2:-2]
    return np.histogram(inside, bins=BINS)[0], float(inside.mean())


def analyse_signal(k):
    """Large-deviation spectrum of signal k: a binomial cascade of 2^16 cells, its weight and a
    multiplicative perturbation set by k."""
    p = 0.15 + 0.3 * (k % 16) / 15
    mu = vortane.binom(p, "meas", 16) * np.random.default_rng(1000 + k).uniform(0.5, 1.5, 1 << 16)
    a, fg = vortane.mcfg1d(mu / mu.sum(), np.array([1.0, 64, 7]), "log", nout=2)
    return a, fg


def equal(a, b):
    if isinstance(a, (tuple, list)):
        return len(a) == len(b) and all(equal(x, y) for x, y in zip(a, b))
    return np.array_equal(np.asarray(a), np.asarray(b), equal_nan=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--images", help="folder of GIF images (default: made in a temporary folder)")
    p.add_argument("--signals", type=int, default=64, help="number of synthetic signals")
    p.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    p.add_argument("--scheduler", help="address of a running dask scheduler (instead of a LocalCluster)")
    args = p.parse_args()

    with tempfile.TemporaryDirectory(prefix="vortane-batch-") as tmp:
        paths = sorted(glob.glob(os.path.join(args.images, "*.gif"))) if args.images else make_images(tmp)
        batches = [("images (holder2d + histogram)", analyse_image, paths),
                   ("signals (mcfg1d spectra)", analyse_signal, list(range(args.signals)))]
        serial = {}
        print("load average before: %.1f %.1f %.1f on %d CPUs" % (os.getloadavg() + (os.cpu_count(),)))
        # The serial loop on one engine thread, as each worker runs (the speed-ups' base), and on
        # the engines' default threads for comparison: the results are the same either way.
        for name, function, inputs in batches:
            vortane.set_threads(1)
            t0 = time.perf_counter()
            serial[name] = [function(x) for x in inputs]
            serial[name + " time"] = time.perf_counter() - t0
            vortane.set_threads(0)
            t0 = time.perf_counter()
            threaded = [function(x) for x in inputs]
            spent = time.perf_counter() - t0
            if not all(equal(r, s) for r, s in zip(threaded, serial[name])):
                raise SystemExit("%s: the threaded loop differs from the one-thread loop" % name)
            print("%-32s %4d inputs, serial loop %.2f s on one engine thread, %.2f s on %d" % (
                name, len(inputs), serial[name + " time"], spent, vortane.threads()))
        for n in ([None] if args.scheduler else args.workers):
            with vortane.batch.Pool(n, address=args.scheduler) as pool:
                pool.map(analyse_signal, range(pool.workers))  # start every worker's host first
                for name, function, inputs in batches:
                    t0 = time.perf_counter()
                    results = pool.map(function, inputs)
                    spent = time.perf_counter() - t0
                    same = len(results) == len(serial[name]) and all(equal(r, s) for r, s in zip(results, serial[name]))
                    print("%-32s %2d workers %.2f s  speed-up %.2f  %s" % (
                        name, pool.workers, spent, serial[name + " time"] / spent,
                        "equal to the serial loop" if same else "DIFFERENT FROM THE SERIAL LOOP"))
                    if not same:
                        raise SystemExit(1)
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
