#!/usr/bin/env python3
"""End to end through the gate's plug-in library as installed.

Installs the library with tools/install.sh (layout file in the suite's
Resources folder, the install folder in the registry: in the Wine prefix
given by --wine, else in the stand-in file), renders a generated stereo
signal of bursts over a quiet floor with zentrice-host at 48 kHz under a
few settings, and compares each render with an independent reference: the
float32 model of the gate in tests/reference/gate_engine.py (written from
the gate's algorithm alone), fed with the engine values that the layout's
ranges and laws and the plug-in's mapping give for the same settings. The
model is exact in float32; the only difference allowed comes from the C
library's pow and exp in the parameter laws, which may move an engine value
by an ulp and so a sample by rounding.

usage: render_check.py --work DIR --plugin LIB [--wine RUNNER] -- HOST...
"""
import os
import sys

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "reference"))
import gate_engine  # noqa: E402
import render_harness  # noqa: E402
from render_harness import plain_value  # noqa: E402

F = np.float32
RATE = 48000
FRAMES = 24000
TOLERANCE = 1e-6  # of full scale

# Normalised settings (index: value), exact in float.
CASES = {
    "defaults, linked": {},
    "left key, fast": {1: 0.25, 2: 0.0, 3: 0.25, 4: 0.125, 5: 0.5, 6: 0.5},
    "right key mono, slow": {1: 0.5, 2: 0.75, 3: 0.5, 4: 0.75, 5: 0.25, 6: 0.75},
    "right key, short hold": {1: 0.375, 2: 0.5, 3: 0.0, 4: 0.0, 5: 0.0, 6: 1.0},
}


def layout_parameters():
    return render_harness.layout_parameters("gate.xml")



def reference(x, settings, params):
    # Unset parameters stand at their defaults; the host hands normalised
    # values to the plug-in as float.
    v = {i: params[i][3] for i in params}
    for i, n in settings.items():
        v[i] = plain_value(params[i], float(F(n)))
    mode_n = v[6] / params[6][2]
    mapping = gate_engine.Mapping(float(RATE), v[1], params[1][1], v[2], v[3], v[4], v[5], mode_n)
    gate = gate_engine.Gate(mapping)
    y = np.zeros(x.shape, dtype=F)
    with np.errstate(all="ignore"):
        for i in range(x.shape[0]):
            y[i] = gate.frame(x[i, 0], x[i, 1])
    return y


def test_signal():
    """Bursts of noise and tones at several levels over a -70 dB floor, in
    turn on each channel, so that every key mode opens and closes."""
    rng = np.random.default_rng(20261212)
    t = np.arange(FRAMES) / RATE
    left = 0.0003 * rng.uniform(-1.0, 1.0, FRAMES)
    right = 0.0003 * rng.uniform(-1.0, 1.0, FRAMES)
    for start, length, level in ((1000, 3000, 0.5), (7000, 1500, 0.05), (12000, 4000, 0.01), (19000, 600, 0.8)):
        left[start:start + length] += level * np.sin(2 * np.pi * 220.0 * t[:length])
    for start, length, level in ((3000, 2500, 0.3), (9500, 4000, 0.02), (17000, 3000, 0.2)):
        right[start:start + length] += level * rng.uniform(-1.0, 1.0, length)
    return np.stack([left, right], axis=1).astype(F)


def check(name, x, got, settings):
    want = reference(x, settings, layout_parameters()).astype(np.float64)
    if got.shape != want.shape:
        return False, "%d frames rendered, %d expected" % (got.shape[0], want.shape[0])
    error = np.max(np.abs(got - want))
    exact = np.count_nonzero(got == want) / got.size
    # The gate must actually have worked: quiet stretches brought down.
    attenuated = np.count_nonzero(np.abs(got[10:]) < 0.5 * np.abs(x[:-10].astype(np.float64)))
    ok = np.all(np.isfinite(got)) and error <= TOLERANCE and attenuated > 0
    return ok, "largest difference %.3g, %.4f of samples bit-exact, %d attenuated" % (error, exact, attenuated)


def main():
    return render_harness.run(CASES, RATE, test_signal, check)


if __name__ == "__main__":
    sys.exit(main())
