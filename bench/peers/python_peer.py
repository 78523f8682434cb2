"""The Python peers' side of the comparisons: one long-lived process that answers the same
requests as the vortane driver ("run <workload> <file>" -> "ok <seconds> <digest>"), timing the
library people would otherwise use on the input file the vortane driver made.

A workload is one entry of PEERS: a function that takes the input bytes and returns the call to
time. Its imports happen inside it, so a missing library answers "unavailable <reason>" for
that workload only. The first line printed is "hello <what numpy runs on>".
"""
import sys
import time


def input_digest(data):
    """sum of w[i] * (2i + 1) over the bytes as little-endian 64-bit words (zero-padded),
    mod 2^64: the vortane driver's digest."""
    if len(data) % 8:
        data = data + bytes(8 - len(data) % 8)
    try:
        import numpy as np
    except ImportError:
        total = 0
        for i in range(len(data) // 8):
            total += int.from_bytes(data[8 * i:8 * i + 8], "little") * (2 * i + 1)
        return total % (1 << 64)
    w = np.frombuffer(data, dtype="<u8")
    with np.errstate(over="ignore"):
        return int((w * (2 * np.arange(w.size, dtype=np.uint64) + 1)).sum(dtype=np.uint64))


def doubles(data):
    import numpy as np
    return np.frombuffer(data, dtype="<f8").copy()


def selftest(data):
    import array
    values = array.array("d")
    values.frombytes(data)
    return lambda: sum(values)


def polyfit(data):
    import numpy as np
    xy = doubles(data)
    n = xy.size // 2
    x, y = xy[:n], xy[n:]
    return lambda: np.polyfit(x, y, 1)


def gaussian_kde(data):
    import numpy as np
    from scipy import stats
    x = doubles(data)
    points = np.linspace(x.min(), x.max(), 200)
    return lambda: stats.gaussian_kde(x)(points)


def standard_normal(data):
    import numpy as np
    seed = int(doubles(data)[0])
    return lambda: np.random.default_rng(seed).standard_normal(1000000)


def wavedec(data):
    import pywt
    x = doubles(data)
    return lambda: pywt.wavedec(x, "db4", mode="periodization", level=10)


def waverec(data):
    import pywt
    coeffs = pywt.wavedec(doubles(data), "db4", mode="periodization", level=10)
    return lambda: pywt.waverec(coeffs, "db4", mode="periodization")


def square(data):
    """The input as a square image (the vortane side's column-major values, transposed: the
    same pixels in row-major order)."""
    v = doubles(data)
    side = int(round(v.size ** 0.5))
    return v.reshape(side, side).T.copy()


def wavedec2(data):
    import pywt
    image = square(data)
    return lambda: pywt.wavedec2(image, "db4", mode="periodization", level=4)


def upper_hull(data):
    """scipy.spatial.ConvexHull of the walk's points, then its upper part (the vertices from
    the leftmost to the rightmost point along the top)."""
    import numpy as np
    from scipy.spatial import ConvexHull
    u = doubles(data)
    points = np.column_stack((np.arange(u.size, dtype=float), u))

    def call():
        hull = ConvexHull(points)
        v = hull.vertices  # counter-clockwise
        lo, hi = int(np.argmin(points[v, 0])), int(np.argmax(points[v, 0]))
        # counter-clockwise from the rightmost point reaches the leftmost along the top
        return v[hi:lo + 1] if hi <= lo else np.concatenate((v[hi:], v[:lo + 1]))
    return call


def oscillations(data):
    """max - min over windows of 2, 12, 22, 32 samples (ndimage's running filters), and the
    exponent log(osc) / log(size / N) at each sample."""
    import numpy as np
    from scipy import ndimage
    f = doubles(data)
    sizes = [2, 12, 22, 32]

    def call():
        out = np.empty((len(sizes), f.size))
        for j, s in enumerate(sizes):
            osc = ndimage.maximum_filter1d(f, s) - ndimage.minimum_filter1d(f, s)
            with np.errstate(divide="ignore"):
                out[j] = np.log(osc) / np.log(s / f.size)
        return out
    return call


def holder_sum(data):
    """holder2d's 'sum' capacity with ndimage: window sums of radius 0 ... 3 (uniform_filter
    times the window's area, zero outside), then each pixel's least-squares slope of log
    capacity against log(2r + 1)."""
    import numpy as np
    from scipy import ndimage
    image = square(data)
    x = np.log(2 * np.arange(4) + 1.0)
    xc = x - x.mean()

    def call():
        logs = np.empty((4,) + image.shape)
        for r in range(4):
            w = 2 * r + 1
            logs[r] = np.log(ndimage.uniform_filter(image, w, mode="constant") * (w * w))
        ybar = logs.mean(axis=0)
        return np.tensordot(xc, logs - ybar, axes=1) / (xc * xc).sum()
    return call


def partition_2d(data):
    """The partition function of a measure on the square with numpy: box sums at sizes 2^0 ...
    2^9 (reshape and sum), then sum(mu_box^q) over the non-empty boxes for 41 q."""
    import numpy as np
    mu = square(data)
    q = np.arange(-20, 21) / 4.0
    side = mu.shape[0]

    def call():
        z = np.empty((10, q.size))
        for j in range(10):
            s = 1 << j
            boxes = mu.reshape(side // s, s, side // s, s).sum(axis=(1, 3)).ravel()
            boxes = boxes[boxes > 0]
            logs = np.log(boxes)
            z[j] = np.exp(np.outer(q, logs)).sum(axis=1)
        return z
    return call


def cwt(wavelet, stretch):
    """pywt.cwt on the scales that match vortane's: a_j = 32^(j/63), j = 0 ... 63, times the
    stretch that maps one wavelet's width onto the other's."""
    def make(data):
        import numpy as np
        import pywt
        x = doubles(data)
        scales = stretch * np.exp(np.arange(64) * np.log(32.0) / 63)
        return lambda: pywt.cwt(x, scales, wavelet)
    return make


def levy_stable_rvs(data):
    from scipy import stats
    alpha, beta, _, _, n = doubles(data)
    return lambda: stats.levy_stable.rvs(alpha, beta, size=int(n))


def levy_stable_fitstart(data):
    from scipy import stats
    x = doubles(data)
    return lambda: stats.levy_stable._fitstart(x)


PEERS = {
    "selftest": selftest,
    "lslr": polyfit,
    "kpdf": gaussian_kde,
    "normal": standard_normal,
    "stable_draws": levy_stable_rvs,
    "mcculloch": levy_stable_fitstart,
    "fwt": wavedec,
    "iwt": waverec,
    "fwt2d": wavedec2,
    "command_fwt2d": wavedec2,
    "bbch": upper_hull,
    "fch1d": oscillations,
    "command_holder2d": holder_sum,
    "command_mdzq2d": partition_2d,
    "cwt_mexh": cwt("mexh", 0.9003),
    "cwt_morl": cwt("morl", 3.1831),
}


def time_call(call):
    """Seconds per call: one warm-up call, then calls until at least 50 ms have passed."""
    call()
    calls = 0
    start = time.perf_counter()
    while True:
        call()
        calls += 1
        spent = time.perf_counter() - start
        if spent >= 0.05:
            return spent / calls


def numpy_kernel():
    try:
        import numpy as np
    except ImportError:
        return "numpy not available"
    features = getattr(np.core._multiarray_umath, "__cpu_features__", {})
    simd = [k for k in ("AVX512F", "AVX2", "AVX", "SSE42", "NEON", "ASIMD") if features.get(k)]
    blas = "?"
    try:
        info = np.__config__.get_info("blas_opt_info") if hasattr(np.__config__, "get_info") else {}
        blas = ",".join(info.get("libraries", [])) or "?"
    except Exception:
        pass
    return "numpy %s, SIMD %s, BLAS %s" % (np.__version__, "/".join(simd) or "baseline", blas)


def main():
    print("hello " + numpy_kernel(), flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        if len(words) != 3 or words[0] != "run":
            print("error unknown request: " + line.strip(), flush=True)
            continue
        name, path = words[1], words[2]
        # "<workload>@<size>": the size is the input's, which every peer reads from the input.
        make = PEERS.get(name.partition("@")[0])
        if make is None:
            print("unavailable no peer for " + name, flush=True)
            continue
        try:
            with open(path, "rb") as f:
                data = f.read()
            call = make(data)
        except ImportError as e:
            print("unavailable " + str(e), flush=True)
            continue
        except Exception as e:  # a peer that fails is reported, not fatal
            print("error %s: %s" % (type(e).__name__, e), flush=True)
            continue
        seconds = time_call(call)
        print("ok %.9g %d" % (seconds, input_digest(data)), flush=True)


if __name__ == "__main__":
    main()
