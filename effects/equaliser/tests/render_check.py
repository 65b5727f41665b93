#!/usr/bin/env python3
"""End to end through the equaliser's plug-in library as installed.

Installs the library with tools/install.sh (layout file in the suite's
Resources folder, the install folder in the registry: in the Wine prefix
given by --wine, else in the stand-in file), renders a generated stereo
signal with zentrice-host at 48 kHz under a few settings, and compares each
render with an independent reference: every band designed by
tests/reference/eq_design.py from the parameter values the layout's ranges
and laws give, run as biquads in float64 with
scipy.signal.lfilter, times the input and output gains. The first 8192
frames (the 512-frame glides and their transients) are not compared; after
them the plug-in's single-precision stages differ from the float64 reference
by rounding only.

usage: render_check.py --work DIR --plugin LIB [--wine RUNNER] -- HOST...
"""
import os
import sys

import numpy as np
from scipy import signal

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "reference"))
import eq_design  # noqa: E402
import render_harness  # noqa: E402
from render_harness import normalised_default, plain_value  # noqa: E402

F = np.float32
RATE = 48000
FRAMES = 3 * 8192
SETTLED = 8192
TOLERANCE = 2e-4  # of full scale

# Normalised settings (index: value), exact in float.
CASES = {
    "shelves and peaks": {1: 0.5625, 2: 0.4375, 3: 0.0, 4: 0.75, 5: 0.5, 6: 0.25, 7: 0.25, 8: 0.625, 9: 0.5,
                          10: 0.625, 11: 0.5, 12: 0.125, 13: 0.0, 14: 0.375, 15: 0.5, 16: 0.0},
    "high-pass and low-pass": {3: 1.0, 5: 0.75, 6: 0.5, 7: 0.875, 8: 0.25, 9: 1.0, 13: 1.0, 15: 0.25, 16: 0.75},
    "flat": {},
}


def layout_parameters():
    return render_harness.layout_parameters("equaliser.xml")



def reference(x, settings, params):
    n = {i: normalised_default(params[i]) for i in params}
    n.update(settings)
    # The host hands normalised values to the plug-in as float.
    n = {i: float(F(v)) for i, v in n.items()}
    v = {i: F(plain_value(params[i], n[i])) for i in params}

    def q_of(i):
        return F(F(n[i]) * F(3.333) + F(0.667))

    bands = [
        (eq_design.high_pass if v[3] >= 0.5 else eq_design.low_shelf, v[5], v[4], q_of(6)),
        (eq_design.peak, v[8], v[7], q_of(9)),
        (eq_design.peak, v[11], v[10], q_of(12)),
        (eq_design.low_pass if v[13] >= 0.5 else eq_design.high_shelf, v[15], v[14], q_of(16)),
    ]
    y = x.astype(np.float64)
    for design, f, g, q in bands:
        c = [float(k) for k in design(f, g, q, RATE)]
        y = signal.lfilter([c[0], c[1], c[2]], [1.0, c[3], c[4]], y, axis=0)
    gain_in = float(F(10.0 ** (float(v[1]) / 20.0)))
    gain_out = float(F(10.0 ** (float(v[2]) / 20.0)))
    return y * gain_in * gain_out


def test_signal():
    rng = np.random.default_rng(20261212)
    t = np.arange(FRAMES) / RATE
    left = 0.2 * rng.uniform(-1.0, 1.0, FRAMES)
    right = 0.15 * np.sin(2 * np.pi * 97.0 * t) + 0.1 * np.sin(2 * np.pi * 3100.0 * t) \
        + 0.05 * rng.uniform(-1.0, 1.0, FRAMES)
    return np.stack([left, right], axis=1).astype(F)


def check(name, x, got, settings):
    want = reference(x, settings, layout_parameters())
    error = np.max(np.abs(got[SETTLED:] - want[SETTLED:]))
    level = np.max(np.abs(want[SETTLED:]))
    ok = np.all(np.isfinite(got)) and error <= TOLERANCE
    return ok, "largest difference %.3g (peak %.3g)" % (error, level)


def main():
    return render_harness.run(CASES, RATE, test_signal, check)


if __name__ == "__main__":
    sys.exit(main())
