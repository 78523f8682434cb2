import numpy as np
import pytest

import vortane


def test_two_workers_equal_the_serial_loop():
    pytest.importorskip("dask.distributed")
    import vortane.batch

    def analyse(k):  # nested: sent to the workers by value
        mu = vortane.binom(0.2 + 0.05 * k, "meas", 12)
        a, fg = vortane.mcfg1d(mu, np.array([1.0, 16, 4]), "log", nout=2)
        return a, fg, vortane.holder2d(np.outer(mu[:64], mu[64:128]), "sum", 1)

    serial = [analyse(k) for k in range(6)]
    with vortane.batch.Pool(2) as pool:
        assert pool.workers == 2
        parallel = pool.map(analyse, range(6))
    assert len(parallel) == 6
    for got, want in zip(parallel, serial):
        assert all(np.array_equal(g, w) for g, w in zip(got, want))
