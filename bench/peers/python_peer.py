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


def wavedec2(data):
    import pywt
    image = doubles(data).reshape(1024, 1024)
    return lambda: pywt.wavedec2(image, "db4", mode="periodization", level=4)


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
        make = PEERS.get(name)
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
