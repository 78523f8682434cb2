"""The vortane module's side of the comparisons from Python: the same requests as the vortane
driver ("run <workload> <file>" -> "ok <seconds> <digest>"), timing the vortane command from
Python on the input file the driver made, so that its rows compare Python with Python.

Needs the module on PYTHONPATH (bench/peers/run passes the build's python folder).
"""
import sys

import python_peer as common

DB4 = [0, 7, 0.23037781330889656, 0.7148465705529159, 0.630880767929859, -0.02798376941685991,
       -0.18703481171909317, 0.030841381835560764, 0.03288301166688521, -0.010597401785069037]


def fwt(data):
    import numpy as np
    import vortane
    x, qmf = common.doubles(data), np.array(DB4)
    return lambda: vortane.FWT(x, 10, qmf)


def iwt(data):
    import numpy as np
    import vortane
    wt = vortane.FWT(common.doubles(data), 10, np.array(DB4))
    return lambda: vortane.IWT(wt)


def fwt2d(data):
    import numpy as np
    import vortane
    image, qmf = common.doubles(data).reshape(1024, 1024), np.array(DB4)
    return lambda: vortane.FWT2D(image, 4, qmf)


def cwt(size):
    def make(data):
        import vortane
        x = common.doubles(data)
        return lambda: vortane.cwt(x, 0.25 / 32, 0.25, 64, size)
    return make


def sim_stable(data):
    import vortane
    alpha, beta, mu, sigma, n = common.doubles(data)
    return lambda: vortane.sim_stable(alpha, beta, mu, sigma, n, nout=2)


def mcculloch(data):
    import vortane
    x = common.doubles(data)
    return lambda: vortane.McCulloch(x, nout=2)


SIDE = {
    "fwt": fwt,
    "iwt": iwt,
    "fwt2d": fwt2d,
    "cwt_mexh": cwt(0.0),
    "cwt_morl": cwt(5 * (2 * __import__("math").log(1000.0)) ** 0.5 / (6.283185303 * 0.25)),
    "stable_draws": sim_stable,
    "mcculloch": mcculloch,
}

if __name__ == "__main__":
    common.PEERS = SIDE
    try:
        import vortane
        common.numpy_kernel = lambda: "vortane %s from Python" % vortane.__version__
    except ImportError as e:
        common.numpy_kernel = lambda: "vortane module not available (%s)" % e
    common.main()
