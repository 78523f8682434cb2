"""Fractal and multifractal analysis and synthesis of signals, measures and images.

Every command of the library is a function of this module, run on an embedded host (one per
process): ``mu = vortane.binom(0.3, "meas", 10)``, ``a, f = vortane.mdfl1d(mu, q, nout=2)``.
``help(vortane.mcfg1d)`` shows a command's inputs, keywords, defaults and outputs.

Values in and out:

* Inputs are numpy arrays of any real or complex dtype and any memory order (converted once),
  Python numbers, ``str``, and ``pathlib.Path`` for file names. A 1-D array is a row vector; a 2-D
  array keeps its rows and columns: ``a[i, j]`` is the host's row i, column j.
* ``nout=`` chooses how many outputs a command gives (default: the fewest it accepts). One output
  comes back as itself, several as a named tuple whose fields are the outputs' names
  (``r.alpha``, ``r.f``). No output gives ``None``.
* A vector comes back as a 1-D float64 array, a matrix as a 2-D array (same convention, in
  Fortran order), a 1x1 value as a Python float (complex values as complex) unless the command's
  help calls that output a matrix (then a 1 x 1 array), a string as ``str``.

Errors: a command's failure raises :class:`vortane.Error` (a ``ValueError``) whose text is the
command's own message, followed by the lines the engine wrote on the way. The host's stack grows
to fit each call, up to 16 GiB; a call beyond that raises ``MemoryError``. Lines the engine writes on success are issued as
:class:`vortane.EngineWarning` warnings; nothing goes to the terminal directly.

Threads: calls from several threads run one at a time (one lock); the GIL is released while a
command runs. Run several processes to compute in parallel (:mod:`vortane.batch`). Ctrl-C stops a
long command at its next progress report (it fails as "<name>: interrupted" and KeyboardInterrupt
is raised).

Random commands draw from the library's one generator: ``vortane.seed(s)`` reproduces their draws.
"""

import collections
import json
import keyword
import os
import re
import warnings

import numpy as _numpy

from . import _vortane

__version__ = _vortane.version

Error = _vortane.Error


class EngineWarning(UserWarning):
    """A line that an engine routine wrote while a command succeeded."""


_COMMAND_COUNT = 42


def _load_reference():
    """The command reference of the build (help texts, inputs and outputs by name), or None."""
    path = os.path.join(os.path.dirname(__file__), "reference.json")
    try:
        with open(path, encoding="utf-8") as f:
            return {c["name"]: c for c in json.load(f)["commands"]}
    except (OSError, ValueError, KeyError, TypeError):
        return None


_MATRIX = re.compile(r"\w+ [×x] \w+|matrix|same size as", re.IGNORECASE)


def _matrix_outputs(text, names):
    """The positions of the outputs whose help calls them a matrix ("J × Na", "same size as the
    image"): those stay 2-D even when they hold one value."""
    header = re.search(r"^outputs\b.*$", text, re.MULTILINE | re.IGNORECASE)
    if header is None:
        return frozenset()
    section = text[header.end():].split("\ncall:", 1)[0].splitlines()[1:]
    said, current = {}, None
    for line in section:
        if not line.startswith(" "):
            break  # the next section
        m = re.match(r"^  (\w+)\s+(.*)$", line)
        if m and m.group(1) in names:
            current = m.group(1)
            said[current] = m.group(2)
        elif current and line.startswith("    "):
            said[current] += " " + line.strip()
        else:
            current = None
    return frozenset(k for k, n in enumerate(names) if n in said and _MATRIX.search(said[n]))


def _field(name, k, taken):
    n = re.sub(r"\W", "_", name) or "out%d" % (k + 1)
    if n[0].isdigit() or keyword.iskeyword(n) or n.startswith("_"):
        n = "out%d" % (k + 1)
    while n in taken:
        n += "_"
    taken.add(n)
    return n


def _command(number, name, entry):
    """A library command as a function (see the module's docstring for the conventions)."""
    outputs = [o.get("name", "") for o in entry.get("outputs", [])]
    fewest = int(entry.get("min_outputs", 1))
    matrices = _matrix_outputs(entry.get("help", ""), outputs)
    tuples = {}

    def named(n):
        t = tuples.get(n)
        if t is None:
            taken = set()
            names = outputs + [""] * (n - len(outputs))
            t = tuples[n] = collections.namedtuple(name + "_outputs", [_field(names[k], k, taken) for k in range(n)])
        return t

    def command(*args, nout=None):
        if nout is None:
            nout = fewest
        elif isinstance(nout, bool) or not isinstance(nout, int):
            raise TypeError("%s: nout must be an int, not %s" % (name, type(nout).__name__))
        results, lines = _vortane.call(number, args, nout)
        for k in matrices:
            if k < len(results) and isinstance(results[k], (float, complex)):
                results[k] = _numpy.full((1, 1), results[k])
        for line in lines:
            warnings.warn("%s: %s" % (name, line), EngineWarning, stacklevel=2)
        if nout == 0:
            return None
        if nout == 1:
            return results[0]
        return named(nout)._make(results)

    command.__name__ = command.__qualname__ = name
    command.__doc__ = entry.get("help") or entry.get("summary") or name
    command.number = number
    command.outputs = tuple(outputs)
    command.min_outputs = fewest
    return command


def _make_commands():
    reference = _load_reference()
    made = {}
    for number in range(1, _COMMAND_COUNT + 1):
        name = _vortane.command_name(number)
        entry = reference.get(name) if reference else None
        if entry is None:
            # A package without its reference: the help text alone, and one output by default.
            entry = {"name": name, "help": _vortane.command_help(name), "min_outputs": 1 if number > 1 else 0}
        made[name] = _command(number, name, entry)
    return made


_commands = _make_commands()
globals().update(_commands)


def commands():
    """The names of the library's commands, in the order of their numbers."""
    return list(_commands)


def seed(s):
    """Seeds the library's generator with s and keeps it: every random command then reproduces
    its draws from s (until seed_from_clock())."""
    _vortane.seed(int(s))


def seed_from_clock():
    """Returns the random commands to seeding the generator from the clock."""
    _vortane.seed_from_clock()


def write_gif(path, pixels, cmap, comment=""):
    """Writes a GIF file through the library's writer: pixels is a height x width array of colour
    indices (row 0 at the top, as readgif gives them back), cmap an ncolors x 3 array of red,
    green and blue (0 to 255)."""
    _vortane.write_gif(os.fsdecode(path), pixels, cmap, comment)


def set_threads(n):
    """Sets how many threads the engines may use (n < 1: the default); results do not depend on it."""
    _vortane.set_threads(int(n))


def threads():
    """How many threads the engines may use."""
    return _vortane.threads()


__all__ = ["Error", "EngineWarning", "commands", "seed", "seed_from_clock", "write_gif", "set_threads", "threads"] + list(_commands)
