#!/usr/bin/env python3
"""End to end through the reverb's plug-in library as installed.

Installs the library with tools/install.sh (layout file in the suite's
Resources folder, the install folder in the registry: in the Wine prefix
given by --wine, else in the stand-in file), renders a generated stereo
signal with zentrice-host at 48 kHz under a few settings, and compares each
render with an independent reference: the float32 model of the reverb in
tests/reference/reverb_kernel.py (written from the reverb's algorithm
alone), fed with the engine values that the plug-in's mapping of the
normalised settings gives. The model is exact in float32: a render must
match it bit for bit, except that where the tone's pole comes from the C
library's exp (every tone but the middle, whose pole is exactly 1) Windows'
exp may move the pole by an ulp and so the output by rounding.

usage: render_check.py --work DIR --plugin LIB [--wine RUNNER] -- HOST...
"""
import contextlib
import io
import os
import sys

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "reference"))
with contextlib.redirect_stdout(io.StringIO()):  # the model prints its table when loaded
    import reverb_kernel  # noqa: E402
import render_harness  # noqa: E402

F = np.float32
RATE = 48000
FRAMES = 12000
UNDER_WINE = "--wine" in sys.argv
TOLERANCE = 1e-5  # of full scale, where the pole comes from libm's exp

# Normalised settings (index: value), exact in float. Unset: the layout's
# defaults.
CASES = {
    "defaults": {},
    "wet, flat tone": {1: 1.0, 2: 0.5, 3: 0.5, 4: 0.5},
    "large, dark": {1: 0.75, 2: 1.0, 3: 0.25, 4: 0.0},
    "small, bright": {1: 0.5, 2: 0.0, 3: 1.0, 4: 1.0},
    "half-wet, thin": {1: 0.625, 2: 0.375, 3: 0.75, 4: 0.75},
}


def reference(x, settings, params):
    # The host hands normalised values to the plug-in as float; the layout
    # declares every control on 0..1 without laws.
    n = {i: render_harness.normalised_default(params[i]) for i in params}
    for i, v in settings.items():
        n[i] = float(F(v))
    mix, size, bright, tone = n[1], n[2], n[3], n[4]
    mode, pole = reverb_kernel.tone_pole(tone)
    damping = float(F(1.0 - bright))
    left = reverb_kernel.Channel(0, F(size), damping, mode, pole)
    right = reverb_kernel.Channel(reverb_kernel.SPREAD, F(size), damping, mode, pole)
    wet = F(F(mix * mix) * F(2))
    dry = F(1.0 - mix * mix)
    y = np.zeros(x.shape, dtype=F)
    with np.errstate(all="ignore"):
        for i in range(x.shape[0]):
            y[i, 0] = x[i, 0] * dry + left.frame(x[i, 0]) * wet
            y[i, 1] = x[i, 1] * dry + right.frame(x[i, 1]) * wet
    return y


def test_signal():
    """An impulse on the left, a noise burst on the right, a tone on both,
    then silence for the tails."""
    rng = np.random.default_rng(20261213)
    t = np.arange(FRAMES) / RATE
    left = np.zeros(FRAMES)
    right = np.zeros(FRAMES)
    left[0] = 1.0
    right[2000:3000] = 0.5 * rng.uniform(-1.0, 1.0, 1000)
    left[4000:6500] += 0.4 * np.sin(2 * np.pi * 330.0 * t[:2500])
    right[4500:7000] += 0.3 * np.sin(2 * np.pi * 5000.0 * t[:2500])
    return np.stack([left, right], axis=1).astype(F)


def check(name, x, got, settings):
    params = render_harness.layout_parameters("reverb.xml")
    want = reference(x, settings, params).astype(np.float64)
    if got.shape != want.shape:
        return False, "%d frames rendered, %d expected" % (got.shape[0], want.shape[0])
    error = np.max(np.abs(got - want))
    exact = np.count_nonzero(got == want) / got.size
    tone = float(F(settings.get(4, render_harness.normalised_default(params[4]))))
    allowed = TOLERANCE if UNDER_WINE and tone != 0.5 else 0.0
    # The reverb must actually have worked: a tail after the input ended.
    tail = np.max(np.abs(got[7200:]))
    ok = bool(np.all(np.isfinite(got))) and error <= allowed and tail > 0
    return ok, "largest difference %.3g (allowed %.3g), %.4f of samples bit-exact, tail peak %.3g" % (
        error, allowed, exact, tail)


def main():
    return render_harness.run(CASES, RATE, test_signal, check)


if __name__ == "__main__":
    sys.exit(main())
