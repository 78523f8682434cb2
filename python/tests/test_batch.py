import logging

import numpy as np
import pytest

import vortane


def analyse(k):
    mu = vortane.binom(0.2 + 0.05 * k, "meas", 12)
    a, fg = vortane.mcfg1d(mu, np.array([1.0, 16, 4]), "log", nout=2)
    return a, fg, vortane.holder2d(np.outer(mu[:64], mu[64:128]), "sum", 1)


def same(results, serial):
    return len(results) == len(serial) and all(
        all(np.array_equal(g, w) for g, w in zip(got, want)) for got, want in zip(results, serial))


@pytest.fixture(scope="module")
def batch():
    pytest.importorskip("dask.distributed")
    import vortane.batch
    import cloudpickle

    cloudpickle.register_pickle_by_value(__import__(__name__))  # the workers cannot import this file
    return vortane.batch


def test_two_workers_equal_the_serial_loop(batch):
    serial = [analyse(k) for k in range(6)]
    with batch.Pool(2) as pool:
        assert pool.workers == 2
        assert same(pool.map(analyse, range(6)), serial)


def test_a_scheduler_address_runs_the_same_code(batch):
    from dask.distributed import LocalCluster

    with LocalCluster(n_workers=1, threads_per_worker=1, dashboard_address=None, silence_logs=logging.ERROR) as cluster:
        assert same(batch.map(analyse, range(3), address=cluster.scheduler_address), [analyse(k) for k in range(3)])
