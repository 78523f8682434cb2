import os
import pathlib
import subprocess
import sys
import threading

import numpy as np
import pytest

import vortane
from conftest import same

Q = np.linspace(-4, 4, 17)
QMF = np.array([0, 3, 0.48296291314469025, 0.83651630373746899, 0.22414386804185735, -0.12940952255092145])


def test_binomial_tau_is_the_closed_form():
    p = 0.3
    tau = vortane.binom(p, "Reyni", Q)
    assert np.allclose(tau, -np.log2(p ** Q + (1 - p) ** Q), rtol=0, atol=1e-14)
    mu = vortane.binom(p, "meas", 12)
    assert mu.shape == (4096,) and mu.dtype == np.float64 and abs(mu.sum() - 1) < 1e-12


def test_results_equal_the_sarnel_program(sarnel):
    mu = vortane.binom(0.3, "meas", 10)
    alpha, f, Z, scales, tau = vortane.mdfl1d(mu, Q, nout=5)
    a, fg, pc, eps, eta = vortane.mcfg1d(mu, np.array([1.0, 64, 7]), "log", nout=5)
    x = np.sin(np.arange(256) * 0.37) + np.arange(256) / 100
    wt, index, length = vortane.FWT(x, 4, QMF, nout=3)
    img = np.mod(np.outer(np.arange(1, 7), np.arange(1, 10)), 7) + 1.0  # 6 x 9: rows and columns kept
    h = vortane.holder2d(img, "sum", 2)
    got = sarnel(
        "mu = binom(0.3, 'meas', 10); q = -4:0.5:4; [alpha, f, Z, scales, tau] = mdfl1d(mu, q);"
        "[a, fg, pc, eps, eta] = mcfg1d(mu, [1 64 7], 'log');"
        "x = sin((0:255) * 0.37) + (0:255) / 100;"
        "qmf = [0 3 0.48296291314469025 0.83651630373746899 0.22414386804185735 -0.12940952255092145];"
        "[wt, index, length] = FWT(x, 4, qmf);"
        "img = mod((1:6)' * (1:9), 7) + 1; h = holder2d(img, 'sum', 2);",
        "mu", "alpha", "f", "Z", "tau", "a", "fg", "eps", "wt", "index", "h")
    mine = [mu, alpha, f, Z, tau, a, fg, eps, wt, index, h]
    for name, m, s in zip(["mu", "alpha", "f", "Z", "tau", "a", "fg", "eps", "wt", "index", "h"], mine, got):
        assert same(m, s), name
    assert h.shape == (6, 9) and fg.shape == (7, a.size)


def test_fwt_iwt_round_trip():
    x = np.random.default_rng(1).standard_normal(4096)
    wt = vortane.FWT(x, 6, QMF)
    assert wt.ndim == 1
    # The filter is orthonormal to about 1e-12: so is the round trip.
    assert np.allclose(vortane.IWT(wt), x, rtol=0, atol=1e-10)


def test_gif_write_read_round_trip(tmp_path):
    rng = np.random.default_rng(2)
    pixels = rng.integers(0, 16, size=(37, 53), dtype=np.uint8)
    cmap = rng.integers(0, 256, size=(16, 3), dtype=np.uint8)
    path = tmp_path / "image.gif"
    vortane.write_gif(path, pixels, cmap, comment="round trip")
    image, table = vortane.readgif(path, nout=2)
    assert image.shape == (37, 53) and np.array_equal(image, pixels)
    assert np.array_equal(table[:16], cmap)


def test_stable_draws_are_reproduced_from_a_seed(sarnel):
    if not vortane._vortane.has("seed"):
        pytest.skip("this library cannot fix its seed")
    vortane.seed(1234)
    a = vortane.sim_stable(1.5, 0.2, 0.0, 1.0, 10000, nout=2)
    vortane.seed(1234)
    b = vortane.sim_stable(1.5, 0.2, 0.0, 1.0, 10000, nout=2)
    vortane.seed_from_clock()
    assert np.array_equal(a.x, b.x) and np.array_equal(a.path, b.path)
    assert a.path.shape == (10001,) and a.x.shape == (10000,)
    path, x = sarnel("rand('seed', 1234); [path, x] = sim_stable(1.5, 0.2, 0, 1, 10000);", "path", "x")
    assert same(a.path, path) and same(a.x, x)


# Every form of the same data gives the same result as a C-ordered float64 array.
IMAGE = np.mod(np.outer(np.arange(1, 13), np.arange(1, 17)), 11).astype(float) + 1


@pytest.mark.parametrize("form", [
    lambda a: a.astype(np.int32),
    lambda a: a.astype(np.float32),
    lambda a: a.astype(np.uint8),
    lambda a: np.asfortranarray(a),
    lambda a: np.repeat(np.repeat(a, 2, axis=0), 3, axis=1)[::2, ::3],  # not contiguous
    lambda a: a.T.copy().T,
    lambda a: a.tolist(),
], ids=["int32", "float32", "uint8", "fortran", "strided", "transposed-view", "list"])
def test_input_forms(form):
    assert np.array_equal(vortane.holder2d(form(IMAGE), "sum", 2), vortane.holder2d(IMAGE, "sum", 2))


def test_output_forms():
    x = np.cos(np.arange(128) * 0.3)
    wt, scales, freqs = vortane.cwt(x, 0.05, 0.4, 8, 4.0, nout=3)  # Morlet: complex
    assert wt.dtype == np.complex128 and wt.shape == (8, 128) and scales.shape == (8,)
    assert isinstance(vortane.Koutrouvelis(np.random.default_rng(3).standard_cauchy(500)), float)
    with pytest.warns(vortane.EngineWarning, match="^beep: "):  # its alert: an engine line on success
        assert vortane.beep() is None
    one = vortane.holder2d(np.ones((1, 1)))  # its help calls h a matrix: it stays one, 1 x 1
    assert isinstance(one, np.ndarray) and one.shape == (1, 1)
    r = vortane.bbch(np.arange(5.0), np.array([0, 1, 0.5, 1.5, 0]))
    assert r._fields == ("hx", "hu") and r.hx.ndim == 1


@pytest.mark.parametrize("call, message", [
    (lambda: vortane.bbch(), "bbch: You must give 2 input arguments"),
    (lambda: vortane.binom(1.5, "meas", 10), "binom"),
    (lambda: vortane.binom(0.3, "meas", 10, nout=7), "binom"),
    # a refused keyword: the command's message, then the keywords that input accepts
    (lambda: vortane.binom(0.3, "bogus", 10), 'binom: The string: str is not valid\n  valid for str: "meas"'),
    (lambda: vortane.mch1d(np.ones(64), [1, 8, 3], "nolin"), 'valid for progstr: "lin" "log" "dec"'),
    (lambda: vortane.FWT(np.ones(64), 3, "x"), "DWT: The QMF must be a real matrix"),
    (lambda: vortane.readgif(pathlib.Path("/nonexistent/a.gif")), "/nonexistent/a.gif"),
    (lambda: vortane.holder2d(np.ones((8, 8)), "nosuchcapacity"), "holder2d"),
    (lambda: vortane.FWT(np.ones(64) + 1j, 3, QMF), "DWT"),
    (lambda: vortane.write_gif("/nonexistent/a.gif", np.zeros((2, 2)), np.zeros((2, 3))), "create err 2 on /nonexistent/a.gif"),
    (lambda: vortane.write_gif("unused.gif", np.full((2, 2), 5), np.zeros((2, 3))), "creategif: pixel index 5 beyond the 2 colours"),
])
def test_failures_raise_the_commands_message(call, message, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # what a failed writer leaves stays there
    with pytest.raises(vortane.Error) as caught:
        call()
    assert isinstance(caught.value, ValueError) and message in str(caught.value)


def test_a_signal_of_2_to_the_24_samples_just_works():
    x = np.broadcast_to(1.0, 1 << 24)  # 128 MiB, more than the host's first stack
    wt = vortane.FWT(x, 1, np.array([0, 1, 0.7071067811865476, 0.7071067811865476]))
    assert wt.shape[0] > 1 << 24 and vortane._vortane.stack_bytes() > 128 << 20


@pytest.mark.parametrize("call, error", [
    (lambda: vortane.bbch(None, None), TypeError),
    (lambda: vortane.bbch(np.ones((2, 2, 2)), np.ones(2)), TypeError),
    (lambda: vortane.bbch(np.array(["a", "b"]), np.ones(2)), TypeError),
    (lambda: vortane.bbch(b"x", np.ones(2)), TypeError),
    (lambda: vortane.bbch(np.ones(3), np.ones(3), nout="2"), TypeError),
    (lambda: vortane.bbch(np.ones(3), np.ones(3), nout=-1), ValueError),
    (lambda: vortane.IWT(np.broadcast_to(0.0, (2**31 - 1, 2**20))), MemoryError),  # beyond any host
    (lambda: vortane.IWT(np.broadcast_to(0.0, (2, 2**30))), MemoryError),  # beyond this host's stack
    (lambda: vortane.cwt(np.zeros(2**20), 0.1, 0.2, 1024, 1.0), MemoryError),  # outputs beyond it (16 GiB)
])
def test_bad_arguments(call, error):
    with pytest.raises(error):
        call()


def test_help_is_the_sarnel_help():
    program = os.environ.get("VORTANE_SARNEL")
    if not program:
        pytest.skip("the sarnel program is not built")
    text = subprocess.run([program, "-e", "help('mcfg1d')"], capture_output=True, text=True, check=True).stdout
    assert vortane.mcfg1d.__doc__.strip() in text or text.strip() in vortane.mcfg1d.__doc__
    assert len(vortane.commands()) == 42 and vortane.commands()[0] == "beep"


def test_nothing_reaches_the_error_stream():
    script = ("import warnings, numpy as np, vortane\n"
              "warnings.simplefilter('ignore', vortane.EngineWarning)  # engine lines reach only warnings\n"
              "for call in (lambda: vortane.bbch(), lambda: vortane.binom(1.5, 'meas', 3), lambda: vortane.beep(),\n"
              "             lambda: vortane.monolr(np.ones(3), np.ones(3), 'wls', np.zeros(3))):\n"
              "    try: call()\n"
              "    except vortane.Error: pass\n")
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert r.returncode == 0 and r.stderr == "" and r.stdout == ""


def test_engine_lines_go_with_the_failure():
    if not vortane._vortane.has("diagnostic_sink"):
        pytest.skip("this library writes its engine lines to the error stream")
    with pytest.raises(vortane.Error) as caught:
        vortane.monolr(1.0, 1.0)  # one point: the regression engine refuses it and says so
    lines = str(caught.value).splitlines()
    assert lines[0] == "monolr: Call of the C function MFAM_lr failed"
    assert "MFAM_lslr arguments error" in lines[1:]
    script = "import vortane\ntry: vortane.monolr(1.0, 1.0)\nexcept vortane.Error: pass\n"
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert r.returncode == 0 and r.stderr == "" and r.stdout == ""


def test_threads_are_serialised():
    want = vortane.binom(0.3, "meas", 14)
    results = []

    def work():
        for _ in range(20):
            results.append(np.array_equal(vortane.binom(0.3, "meas", 14), want))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(results) == 80 and all(results)


def test_ctrl_c_raises_keyboard_interrupt_and_the_module_goes_on():
    script = ("import os, signal, threading, numpy as np, vortane\n"
              "image = np.add.outer(np.arange(2048.0), np.arange(2048.0)) % 97 + 1\n"
              "threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT)).start()\n"
              "try:\n"
              "    vortane.holder2d(image, 'sum', 8)\n"  # seconds, on any number of cores
              "    print('finished')\n"
              "except KeyboardInterrupt:\n"
              "    print('interrupted')\n"
              "print(vortane.binom(0.5, 'meas', 1)[0])\n")
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert r.returncode == 0 and r.stdout.split() == ["interrupted", "0.5"], r.stdout + r.stderr


def test_the_gil_is_released_while_a_command_runs():
    import time

    image = np.add.outer(np.arange(1024.0), np.arange(1024.0)) % 97 + 1
    done = threading.Event()
    ticks = []

    def other():
        while not done.is_set():
            ticks.append(1)

    t = threading.Thread(target=other)
    t.start()
    try:
        t0, n0 = time.perf_counter(), len(ticks)
        time.sleep(0.05)  # the other thread alone: its rate
        rate = (len(ticks) - n0) / (time.perf_counter() - t0)
        t0, n0 = time.perf_counter(), len(ticks)
        # Long enough (windows up to 11 x 11) to outlast a few switch intervals on any core count.
        vortane.holder2d(image, "sum", 5)
        spent, during = time.perf_counter() - t0, len(ticks) - n0
    finally:
        done.set()
        t.join()
    # Held, the GIL would let the other thread run one switch interval (5 ms) of the call at most.
    assert spent > 0.04 and during > 0.25 * rate * spent
