"""Multifractal spectrum of a binomial cascade, estimated two ways and compared with the theory.

binom builds the deterministic binomial measure of weight p on 2^n dyadic cells; its spectrum is
known in closed form (binom "spec"). Two estimators see only the cell contents: mcfg1d, by the
large deviations of the coarse-grained Hoelder exponents (one spectrum per scale), and mdfl1d, by
the Legendre transform of the Renyi exponents tau(q) from partition sums.

Run:  python3 examples/python/spectrum.py [output folder]      (default folder: out)
Writes spectrum.png and tau.png there.
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import vortane  # noqa: E402


def main(outdir="out"):
    os.makedirs(outdir, exist_ok=True)

    # The measure and its theory.
    p, n = 0.3, 14
    mu = vortane.binom(p, "meas", n)
    alpha_th, f_th = vortane.binom(p, "spec", 200, nout=2)
    alpha0 = -(np.log2(p) + np.log2(1 - p)) / 2

    # Large deviations: coarse-grained exponents at 7 scales of 1 to 64 cells.
    J = 7
    ld = vortane.mcfg1d(mu, np.array([1.0, 64, J]), "log", nout=5)
    row = 3  # a middle scale
    f_row = ld.fg[row]
    cells = ld.eta[row] * mu.size

    # Legendre: partition sums over dyadic boxes, tau(q) by regression, its transform.
    q = np.arange(-6, 6.25, 0.25)
    lg = vortane.mdfl1d(mu, q, nout=5)
    tau_th = -np.log2(p ** q + (1 - p) ** q)

    print("Binomial measure, p = %g, 2^%d cells (total mass %.6f)" % (p, n, mu.sum()))
    print("  theory                : f = 1 at alpha0 = %.4f, alpha in [%.4f, %.4f]"
          % (alpha0, -np.log2(1 - p), -np.log2(p)))
    k = int(np.argmax(f_row))
    print("  large deviations      : f = %.4f at alpha = %.4f (scale %d of %d: %.0f cells)"
          % (f_row[k], ld.a[k], row + 1, J, cells))
    k = int(np.argmax(lg.f))
    print("  Legendre              : f = %.4f at alpha = %.4f, alpha in [%.4f, %.4f]"
          % (lg.f[k], lg.alpha[k], lg.alpha.min(), lg.alpha.max()))
    print("  Renyi exponents       : largest |tau - theory| = %.2e over q = %g .. %g"
          % (np.abs(lg.tau - tau_th).max(), q[0], q[-1]))

    fig, ax = plt.subplots(figsize=(7, 5))
    ax.plot(alpha_th, f_th, "k-", label="theory (binom spec)")
    ax.plot(lg.alpha, lg.f, "o-", ms=3, label="Legendre (mdfl1d)")
    shown = f_row > -np.inf
    ax.plot(ld.a[shown], f_row[shown], "s-", ms=3, label="large deviations (mcfg1d, %.0f cells)" % cells)
    ax.set(title="Multifractal spectrum of a binomial measure, p = %g" % p, xlabel="alpha", ylabel="f(alpha)")
    ax.set_ylim(bottom=max(-0.5, ax.get_ylim()[0]))
    ax.grid(alpha=0.3)
    ax.legend()
    fig.savefig(os.path.join(outdir, "spectrum.png"), dpi=110, bbox_inches="tight")
    plt.close(fig)

    fig, ax = plt.subplots(figsize=(7, 5))
    ax.plot(q, tau_th, "k-", label="theory")
    ax.plot(q, lg.tau, "o", ms=3, label="estimate (mdfl1d)")
    ax.set(title="Renyi exponents", xlabel="q", ylabel="tau(q)")
    ax.grid(alpha=0.3)
    ax.legend()
    fig.savefig(os.path.join(outdir, "tau.png"), dpi=110, bbox_inches="tight")
    plt.close(fig)
    print("Wrote %s/spectrum.png and %s/tau.png" % (outdir, outdir))


if __name__ == "__main__":
    main(*sys.argv[1:2])
