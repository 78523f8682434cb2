import os
import subprocess

import numpy as np
import pytest


def pytest_configure(config):
    # Debian's dask starts its event loop in a way its tornado calls deprecated.
    config.addinivalue_line("filterwarnings", "ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture
def sarnel(tmp_path):
    """Runs statements in the sarnel program and reads back the variables named, saved with full
    precision: sarnel("x = binom(0.3, 'meas', 4);", "x") -> [array]."""
    program = os.environ.get("VORTANE_SARNEL")
    if not program or not os.path.exists(program):
        pytest.skip("the sarnel program is not built")

    def run(statements, *names):
        saves = "".join("save('%s/%s.csv', %s);" % (tmp_path, n, n) for n in names)
        subprocess.run([program, "-e", statements + saves], check=True, capture_output=True, text=True)
        out = []
        for n in names:
            a = np.loadtxt(tmp_path / (n + ".csv"), delimiter=",", ndmin=2)
            out.append(a)
        return out

    return run


def same(python_value, sarnel_matrix):
    """The module's value equals the sarnel program's matrix bit for bit (a vector in either
    orientation)."""
    a = np.asarray(python_value, dtype=float)
    b = np.asarray(sarnel_matrix, dtype=float)
    if a.ndim < 2:
        b = b.ravel()
    return a.shape == b.shape and np.array_equal(a, b, equal_nan=True)
