#!/usr/bin/env python3
"""End to end through the compressor's plug-in library as installed.

Installs the library with tools/install.sh (layout file in the suite's
Resources folder, the install folder in the registry: in the Wine prefix
given by --wine, else in the stand-in file), renders a generated stereo
signal with zentrice-host at 48 kHz under a few settings, and compares each
render with the independent float32 model of the engine
(tests/reference/compressor_model.py), given the engine values that the
layout's ranges and laws give at 48 kHz. The host opens the plug-in at
44.1 kHz before it sets 48 kHz, so the attack and release only match when
the plug-in maps them anew at the rate change. The model and the plug-in
compute the same single-precision steps; only the library functions that
map the parameters (exp, pow) may round differently, hence the tolerance.

usage: render_check.py --work DIR --plugin LIB [--wine RUNNER] -- HOST...
"""
import math
import os
import sys

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "reference"))
import compressor_model  # noqa: E402
import render_harness  # noqa: E402
from render_harness import normalised_default, plain_value  # noqa: E402

F = np.float32
RATE = 48000
FRAMES = 12000
TOLERANCE = 1e-5  # of full scale

# Normalised settings (index: value), exact in float.
CASES = {
    "defaults": {},
    "4:1 above -20 dB, 10 ms, 0.2 s": {3: 2.0 / 3.0, 4: 0.9288484, 5: 2.0 / 3.0, 6: 0.5654120},
    "hard and fast": {1: 0.75, 2: 0.25, 3: 0.25, 4: 1.0, 5: 0.0, 6: 0.0},
    "gentle and slow, output metered": {3: 0.75, 4: 0.25, 5: 1.0, 6: 1.0, 7: 0.0},
}
# At the defaults (threshold 0 dB, ratio 1.0:1) the compressor leaves the
# signal as it is; every other case must compress.
PASSING = {"defaults"}


def layout_parameters():
    return render_harness.layout_parameters("compressor.xml")



def engine_values(settings, params):
    n = {i: normalised_default(params[i]) for i in params}
    n.update(settings)
    v = {i: float(F(plain_value(params[i], float(F(n[i]))))) for i in params}
    return {
        "gin": F(10.0 ** (v[1] / 20.0)),
        "gout": F(10.0 ** (v[2] / 20.0)),
        "T": F(max(v[3], -90.0) * 0.015625),
        "R": F(v[4] * 0.5),
        "a": F(-math.exp(-1.0 / (v[5] / 1000.0 * RATE))),
        "m": F(math.exp(-1.0 / (v[6] * RATE))),
    }


def reference(x, p):
    out = np.zeros(x.shape, dtype=np.float64)
    frames = compressor_model.run(p, lambda i: (x[i, 0:1], x[i, 1:2]))
    for i, (left, right, _, _) in enumerate(frames):
        out[i, 0] = left[0]
        out[i, 1] = right[0]
        if i == len(x) - 1:
            break
    return out


def test_signal():
    """Noise and tones whose level steps from -50 to +3 dBFS and back."""
    rng = np.random.default_rng(20261212)
    t = np.arange(FRAMES) / RATE
    steps = np.array([-50.0, -30.0, -10.0, 3.0, -20.0, -6.0])
    level = 10.0 ** (steps[(np.arange(FRAMES) * len(steps)) // FRAMES] / 20.0)
    left = level * rng.uniform(-1.0, 1.0, FRAMES)
    right = level * (0.7 * np.sin(2 * np.pi * 220.0 * t) + 0.3 * rng.uniform(-1.0, 1.0, FRAMES))
    return np.stack([left, right], axis=1).astype(F)


def check(name, x, got, settings):
    want = reference(x, engine_values(settings, layout_parameters()))
    ok = got.shape == want.shape and bool(np.all(np.isfinite(got)))
    error = float(np.max(np.abs(got - want))) if ok else float("inf")
    # The settings must compress: the render differs from the input.
    reduced = float(np.max(np.abs(want - x.astype(np.float64))))
    ok = ok and error <= TOLERANCE and (name in PASSING or reduced > 0.01)
    return ok, "largest difference %.3g (largest change by the compressor %.3g)" % (error, reduced)


def main():
    return render_harness.run(CASES, RATE, test_signal, check)


if __name__ == "__main__":
    sys.exit(main())
