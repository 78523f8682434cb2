#!/usr/bin/python3
"""Checks, by running both sides, every convention that docs/coming-from-pywavelets-scipy.md
states: the continuous transform against PyWavelets' cwt (mexh, cmor, morl), the discrete
transform against wavedec with mode 'periodization', the stable laws against scipy's
levy_stable, and the kernel density estimator against gaussian_kde.

Run from the repository after a build:  /usr/bin/python3 scripts/conventions.py [build folder]
Needs Debian's python3-numpy, python3-scipy and python3-pywt. Prints one line per check and
exits with status 1 when one fails.
"""
import ctypes
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import pywt
from scipy import stats

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
SARNEL = os.path.join(BUILD, "host", "sarnel")
failures = []


def check(name, ok, detail):
    print("%-4s %-58s %s" % ("ok" if ok else "FAIL", name, detail))
    if not ok:
        failures.append(name)


def sarnel(code, outputs):
    """Runs code in the sarnel program, which saves each named variable to a CSV file; returns
    them as numpy arrays."""
    with tempfile.TemporaryDirectory() as d:
        files = {v: os.path.join(d, v + ".csv") for v in outputs}
        saves = "".join("save('%s', %s);\n" % (f, v) for v, f in files.items())
        subprocess.run([SARNEL, "-e", code + "\n" + saves], check=True)
        return {v: np.atleast_2d(np.loadtxt(f, delimiter=",", ndmin=2)) for v, f in files.items()}


def write_signal(x):
    f = tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False)
    np.savetxt(f, np.atleast_2d(x), delimiter=",", fmt="%.17g")
    f.close()
    return f.name


rng = np.random.default_rng(2027)

def sampled(x, wavelet, s, conjugate):
    """(1/sqrt(s)) sum_j psi(j/s) x[(i + j) mod N] with PyWavelets' own wavelet function psi
    (its wavefun, interpolated at j/s), or with conj(psi): a point-sampled periodic correlation."""
    w = pywt.ContinuousWavelet(wavelet)
    psi, t = w.wavefun(level=16)
    lo, hi = w.lower_bound, w.upper_bound
    j = np.arange(int(math.floor(lo * s)), int(math.ceil(hi * s)) + 1)
    u = j / s
    v = np.interp(u, t, psi.real) + (1j * np.interp(u, t, psi.imag) if np.iscomplexobj(psi) else 0)
    v = np.where((u >= lo) & (u <= hi), v, 0)
    if conjugate:
        v = np.conj(v)
    n = len(x)
    out = np.array([np.sum(v * x[(i + j) % n]) for i in range(n)]) / math.sqrt(s)
    return out


def deviation(a, b, where):
    return np.max(np.abs(a[where] - b[where])) / np.max(np.abs(a[where]))


# ---- cwt, Mexican hat: ours = -(sqrt(3e) pi^(1/4) / 4) s^(-1/2) * psi_mexh correlation at s = a sigma
N = 1024
x = rng.standard_normal(N)
sig = write_signal(x)
Fmin, Fmax, Ns = 0.0125, 0.1, 4
r = sarnel("x = load('%s'); [c, a, f] = cwt(x, %g, %g, %d);" % (sig, Fmin, Fmax, Ns), ["c", "a", "f"])
ours, scales, freqs = r["c"], r["a"][0], r["f"][0]
sigma = 1 / (math.sqrt(2) * math.pi * Fmax)
k = math.sqrt(3 * math.e) * math.pi ** 0.25 / 4
inner = slice(200, N - 200)  # away from the ends, where pywt.cwt pads with zeros
worst = worst_cwt = 0
for i, a in enumerate(scales):
    s = a * sigma
    theirs = sampled(x, "mexh", s, False)
    worst = max(worst, deviation(ours[i], -k / math.sqrt(s) * theirs, slice(None)))
    worst_cwt = max(worst_cwt, deviation(theirs, pywt.cwt(x, [s], "mexh")[0][0], inner))
# (ours cuts the wavelet at |t| = 3.77 sigma a, pywt's at 8: the tails make the 0.5 %)
check("cwt mexh = -0.9505 s^-1/2 (pywt mexh, s = a sigma)", worst < 0.01,
      "largest difference %.1e of the row's largest; pywt.cwt itself differs by %.2f" % (worst, worst_cwt))
check("cwt frequencies Fmax / a, scales 1 ... Fmax/Fmin geometric",
      np.allclose(freqs, Fmax / scales, rtol=1e-12) and np.allclose(np.diff(np.log(scales)), math.log(Fmax / Fmin) / (Ns - 1), rtol=1e-9),
      "pywt.scale2frequency('mexh', a sigma) = %.4f Fmax / a" % (pywt.scale2frequency("mexh", sigma) / Fmax))

# ---- cwt, Morlet: ours = psi_cmor correlation / sqrt(a), B = 2 sigma^2, C = Fmax, s = a ----
Size = 3
r = sarnel("x = load('%s'); c = cwt(x, %g, %g, %d, %g); re = real(c); im = imag(c);" % (sig, Fmin, Fmax, Ns, Size), ["re", "im"])
ours = r["re"] + 1j * r["im"]
sigma_m = Size / math.sqrt(2 * math.log(1000))
cmor = "cmor%.17g-%.17g" % (2 * sigma_m ** 2, Fmax)
worst = conj = worst_cwt = 0
for i, a in enumerate(scales):
    worst = max(worst, deviation(ours[i], sampled(x, cmor, a, False) / math.sqrt(a), slice(None)))
    conj = max(conj, deviation(ours[i], sampled(x, cmor, a, True) / math.sqrt(a), slice(None)))
    if a >= 4:
        worst_cwt = max(worst_cwt, deviation(np.conj(sampled(x, cmor, a, False)), pywt.cwt(x, [a], cmor)[0][0], inner))
check("cwt Morlet = a^-1/2 (pywt %s, s = a), psi not conj(psi)" % cmor[:9], worst < 0.005 and conj > 0.5,
      "difference %.1e; with conj(psi) %.2f; pywt.cwt = conj, differs by %.2f (a >= 4)" % (worst, conj, worst_cwt))

# Real part = psi_morl correlation / sqrt(2 pi s) at s = a sigma when 2 pi Fmax sigma = 5.
Size_m = 5 * math.sqrt(2 * math.log(1000)) / (2 * math.pi * Fmax)
r = sarnel("x = load('%s'); c = cwt(x, %g, %g, %d, %.17g); re = real(c);" % (sig, Fmax / 2, Fmax, 2, Size_m), ["re"])
sigma_m = Size_m / math.sqrt(2 * math.log(1000))
worst = 0
for i, a in enumerate([1.0, 2.0]):
    s = a * sigma_m
    worst = max(worst, deviation(r["re"][i], sampled(x, "morl", s, False) / math.sqrt(2 * math.pi * s), slice(None)))
check("cwt Morlet real part = (pywt morl, s = a sigma) / sqrt(2 pi s)", worst < 0.005, "Size Fmax = %.4f; difference %.1e" % (Size_m * Fmax, worst))

# Periodic borders: a tone of whole periods keeps its full modulus at the first sample.
tone = np.cos(2 * np.pi * 0.0625 * np.arange(N))
r = sarnel("x = load('%s'); c = cwt(x, %g, %g, 2);" % (write_signal(tone), Fmax / 2, Fmax), ["c"])
row = r["c"][1]
theirs = pywt.cwt(tone, [2 * sigma], "mexh")[0][0]
check("cwt borders periodic", abs(abs(row[0]) / np.max(np.abs(row)) - abs(row[16]) / np.max(np.abs(row))) < 1e-9,
      "|c(1)| / largest = %.3f (one period on: %.3f); pywt.cwt %.3f" % (abs(row[0]) / np.max(np.abs(row)), abs(row[16]) / np.max(np.abs(row)),
                                                                     abs(theirs[0]) / np.max(np.abs(theirs))))

# ---- FWT: h = rec_lo placed with L = F/2 - 1; details = (-1)^L pywt periodization ----------
for name in ["db2", "db3", "db4", "sym4", "coif1"]:
    h = np.array(pywt.Wavelet(name).rec_lo)
    F = len(h)
    L = F // 2 - 1
    for n, J in [(64, 3), (50, 2)]:
        y = rng.standard_normal(n)
        qmf = "[%d %d %s]" % (L, F - 1 - L, " ".join("%.17g" % v for v in h))
        r = sarnel("x = load('%s'); [w, i, l] = FWT(x, %d, %s);" % (write_signal(y), J, qmf), ["w", "i", "l"])
        w, idx, lens = r["w"][0], r["i"][0].astype(int), r["l"][0].astype(int)
        theirs = pywt.wavedec(y, name, mode="periodization", level=J)  # [cA_J, cD_J, ..., cD_1]
        ours_d = [w[idx[l] - 1: idx[l] - 1 + lens[l]] for l in range(J)]
        ours_a = w[idx[J] - 1: idx[J] - 1 + lens[J]]
        if n % 2 ** J == 0:
            err = max(np.max(np.abs(ours_a - theirs[0])),
                      max(np.max(np.abs(ours_d[l] - (-1) ** L * theirs[J - l])) for l in range(J)))
            check("FWT %s (F = %d, L = %d), N = %d: d = (-1)^L pywt" % (name, F, L, n), err < 1e-12, "largest difference %.1e" % err)
        else:
            same_sizes = all(len(ours_d[l]) == len(theirs[J - l]) for l in range(J))
            even = np.max(np.abs(ours_d[0] - (-1) ** L * theirs[J]))  # from the 50 samples: the same
            odd = np.max(np.abs(ours_d[1] - (-1) ** L * theirs[J - 1]))  # from the 25 of level 1: not
            check("FWT %s, N = %d: level 1 equal, level 2 (from 25) not" % (name, n), same_sizes and even < 1e-12 and odd > 1e-3,
                  "level sizes %s; differences %.1e, %.2f" % ([len(d) for d in ours_d], even, odd))

# pywt's periodization extends an odd level by its last sample; ours wraps with the level's period.
y = rng.standard_normal(50)
h = np.array(pywt.Wavelet("db2").rec_lo)
qmf = "[1 2 %s]" % " ".join("%.17g" % v for v in h)
r = sarnel("x = load('%s'); [w, i, l] = FWT(x, 1, %s); s1 = w(i(2):i(2) + l(2) - 1);" % (write_signal(y), qmf), ["s1"])
s1 = r["s1"][0]
r = sarnel("x = load('%s'); [w, i, l] = FWT(x, 1, %s); d = w(i(1):i(1) + l(1) - 1);" % (write_signal(np.append(s1, s1[-1])), qmf), ["d"])
theirs = pywt.wavedec(y, "db2", mode="periodization", level=2)
err = np.max(np.abs(r["d"][0] + theirs[1]))
check("pywt periodization of an odd level = ours after repeating its last sample", err < 1e-12, "difference %.1e" % err)

# ---- stable laws: sim_stable(alpha, beta, mu, gamma) ~ levy_stable S1 (alpha, b', mu, s) ----
for alpha, beta in [(1.5, 0.5), (0.8, 0.5)]:
    mu, gamma, n = 1.0, 2.0, 20000
    kk = 1 - abs(1 - alpha)
    b = math.tan(math.pi * beta * kk / 2) / math.tan(math.pi * alpha / 2)
    s = gamma * math.cos(math.pi * beta * kk / 2) ** (1 / alpha)
    r = sarnel("[p, x] = sim_stable(%g, %g, %g, %g, %d);" % (alpha, beta, mu, gamma, n), ["x"])
    ours = r["x"].ravel()
    ref = stats.levy_stable.rvs(alpha, b, loc=mu, scale=s, size=n, random_state=rng)
    flip = stats.levy_stable.rvs(alpha, -b, loc=mu, scale=s, size=n, random_state=rng)
    p_same = stats.ks_2samp(ours, ref).pvalue
    p_flip = stats.ks_2samp(ours, flip).pvalue
    check("sim_stable(%g, %g) ~ levy_stable(%g, b' = %.4f, mu, s = %.4f)" % (alpha, beta, alpha, b, s), p_same > 0.001 and p_flip < 1e-6,
          "KS p = %.3f; with -b': p = %.1e" % (p_same, p_flip))
    r = sarnel("x = load('%s'); [e, sd] = McCulloch(x);" % write_signal(ref), ["e"])
    est = r["e"].ravel()
    fit = stats._levy_stable._fitstart_S1(ref)  # scipy's own McCulloch quantile estimate
    shape = np.max(np.abs(est[[0, 1, 3]] - np.array(fit)[[0, 1, 3]]))
    check("McCulloch(x): alpha, b', s = scipy's McCulloch start (S1)", shape < 2e-3,
          "ours %s, scipy %s (true mu %g)" % (np.round(est, 4).tolist(), np.round(fit, 4).tolist(), mu))

# ---- kernel density: MFAM_kpdf 'gau' + 'hns' = gaussian_kde with h = 1.06 sd_n n^(-1/5) ------
lib = ctypes.CDLL(os.path.join(BUILD, "libvortane.so.0"))
n, J = 500, 101
data = rng.standard_normal(n)
xs = (ctypes.c_double * n)(*data)
hs = (ctypes.c_double * J)()
points = (ctypes.c_double * J)()
density = (ctypes.c_double * J)()
ok = lib.MFAM_kpdf(n, xs, 3, J, hs, 0, points, density)
pts, dens, h = np.array(points[:]), np.array(density[:]), hs[0]
kde = stats.gaussian_kde(data, bw_method=h / np.std(data, ddof=1))
inside = (pts - pts[0] > h) & (pts[-1] - pts > h)
err = np.max(np.abs(dens[inside] - kde(pts[inside])) / kde(pts[inside]))
edge = np.max(np.abs(dens[~inside][1:-1] - kde(pts[~inside][1:-1])) / kde(pts[~inside][1:-1]))
check("kpdf gau/hns = gaussian_kde(bw = 1.06 sd_n n^-1/5 / sd)", ok == 1 and abs(h - 1.06 * np.std(data) / n ** 0.2) < 1e-12 and err < 1e-6,
      "h = %.4f; farther than h from the ends: %.1e; nearer: %.2f" % (h, err, edge))

print("%d checks failed" % len(failures) if failures else "all checks passed")
sys.exit(1 if failures else 0)
