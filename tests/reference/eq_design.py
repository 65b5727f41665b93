#!/usr/bin/env python3
"""Reference values for effects/equaliser/tests/OmbriskEqSectionTest.cpp.

Computes, straight from the equaliser's band-design formulas and apart from
our C++, the five coefficients of each design for a table of cases, and the
magnitude responses of those coefficients at chosen frequencies with
scipy.signal.freqz. Single-precision designs are evaluated step by step in
numpy float32 (tan, pow and sqrt correctly rounded to float); the high shelf
in float64. Each design is also checked against scipy.signal.bilinear of its
analogue prototype, so a slip in this script's formulas shows up here.

Writes tests/reference/eq_design_table.inc beside this script. Regenerate:
    /usr/bin/python3 tests/reference/eq_design.py
"""
import math
import os

import numpy as np
from scipy import signal

F = np.float32
PI = F(3.1415927)
TWO_PI = F(6.2831855)

# The sections' input limits: every design frequency within 1 Hz .. 0.49 x rate,
# the high shelf's gain within +-18 dB.
MIN_FREQUENCY = F(1.0)
MAX_FREQUENCY_RATIO = F(0.49)
SHELF_GAIN_LIMIT = F(18.0)


def tanf(x):
    return F(math.tan(float(x)))


def powf(x, y):
    return F(float(x) ** float(y))


def sqrtf(x):
    return F(math.sqrt(float(x)))


def design_frequency(f, r):
    f = F(f)
    if not f > MIN_FREQUENCY:
        f = MIN_FREQUENCY
    highest = MAX_FREQUENCY_RATIO * F(r)
    if f > highest:
        f = highest
    return f


def peak(f, g, q, r):
    f, g, q, r = design_frequency(f, r), F(g), F(q), F(r)
    A = powf(F(10), abs(g) / F(20))
    K = tanf(PI * f / r)
    KK = K * K
    if g >= 0:
        D = F(1) + K / q + KK
        b0 = (F(1) + K * A / q + KK) / D
        b2 = (F(1) - K * A / q + KK) / D
        a2 = (F(1) - K / q + KK) / D
    else:
        D = F(1) + K * A / q + KK
        b0 = (F(1) + K / q + KK) / D
        b2 = (F(1) - K / q + KK) / D
        a2 = (F(1) - K * A / q + KK) / D
    b1 = F(2) * (KK - F(1)) * (F(1) / D)
    return [b0, b1, b2, b1, a2]


def low_shelf(f, g, q, r):
    f, g, r = design_frequency(f, r), F(g), F(r)
    K = tanf(TWO_PI * f / r * F(0.5))
    c = F(abs(float(g))) / F(18) + F(1)
    K2 = K * K
    if g > 0:
        V = powf(F(10), -g / F(20))
        s = sqrtf(V * c)
        h = F(1) / (F(1) + s * K + V * K2)
        return [(F(1) + K + K2) * h, F(2) * (K2 - F(1)) * h, (F(1) - K + K2) * h,
                F(2) * (V * K2 - F(1)) * h, (F(1) - s * K + V * K2) * h]
    V = powf(F(10), g / F(20))
    s = sqrtf(V * c)
    h = F(1) / (F(1) + K + K2)
    return [(F(1) + s * K + V * K2) * h, F(2) * (V * K2 - F(1)) * h, (F(1) - s * K + V * K2) * h,
            F(2) * (K2 - F(1)) * h, (F(1) - K + K2) * h]


def high_pass(f, g, q, r):
    f, q, r = design_frequency(f, r), F(q), F(r)
    K = tanf(PI * f / r)
    KK = K * K
    D = F(1) + K / q + KK
    return [F(1) / D, F(-2) / D, F(1) / D, F(2) * (KK - F(1)) / D, (F(1) - K / q + KK) / D]


def low_pass(f, g, q, r):
    f, q, r = design_frequency(f, r), F(q), F(r)
    K = F(1) / tanf(PI * f / r)
    KK = K * K
    D = F(1) + K / q + KK
    return [F(1) / D, F(2) / D, F(1) / D, F(2) * (F(1) - KK) / D, (F(1) - K / q + KK) / D]


def shelf_prototype(f, g):
    """Analogue high shelf: ([s^2, s, 1] of N, [s^2, s, 1] of D)."""
    fc = min(max(F(f), F(3300)), F(18000))
    t = (fc - F(3300)) / F(14700)
    u = 1.0 - float(t)
    C1 = ((1.0 - u) * 25.0 + u * 150.0) / 1e9
    C2 = ((1.0 - u) * 10.0 + u * 68.0) / 1e9
    p = float(F(g) / F(36) + F(0.5))
    Ra = p * 22000.0 + 820.0
    Rb = (1.0 - p) * 22000.0 + 820.0
    S = (C1 + C2) * (Ra + Rb) * 21840000.0 + Ra * Rb * C2 * 11500.0
    num = [Ra * (Rb + 10000.0) * C1 * C2 * 9100.0 * 2400.0, C2 * 2400.0 * 10000.0 * Ra + S, (Ra + Rb) * 11500.0]
    den = [Rb * (Ra + 10000.0) * C1 * C2 * 9100.0 * 2400.0, C2 * 2400.0 * 10000.0 * Rb + S, (Ra + Rb) * 11500.0]
    return num, den


def high_shelf_exact(f, g, q, r):
    """Double-precision normalised coefficients of the high shelf."""
    g = min(max(F(g), -SHELF_GAIN_LIMIT), SHELF_GAIN_LIMIT)
    num, den = shelf_prototype(design_frequency(f, r), g)
    w = 6.283185482025147e-6
    ww = 3.947841980153157e-11
    a = math.tan(w / (2.0 * float(F(r))))
    z = []
    for q2, q1, q0 in (num, den):
        z += [q2 * ww + q1 * w * a + q0 * a * a, 2.0 * (q0 * a * a - q2 * ww), q2 * ww - q1 * w * a + q0 * a * a]
    a0 = z[3]
    if a0 != 0.0:
        z = [v / a0 for v in z]
    return [z[0], z[1], z[2], z[4], z[5]]


def high_shelf(f, g, q, r):
    return [F(v) for v in high_shelf_exact(f, g, q, r)]


DESIGNS = {
    "kPeak": peak,
    "kLowShelf": low_shelf,
    "kHighPass": high_pass,
    "kHighShelf": high_shelf,
    "kLowPass": low_pass,
}

# kind, frequency Hz, gain dB, Q, sample rate Hz
CASES = [
    ("kPeak", 1000, 12, 1, 44100),
    ("kPeak", 1000, -12, 1, 44100),
    ("kPeak", 1000, 0, 1, 44100),
    ("kPeak", 100, 6, 0.667, 44100),
    ("kPeak", 5000, -18, 4, 48000),
    ("kPeak", 15000, 9.5, 2.5, 96000),
    ("kPeak", 20, 18, 4, 44100),
    ("kPeak", 30000, 6, 1, 44100),   # above 0.49 x rate
    ("kPeak", 0, 6, 1, 44100),       # below the lowest frequency
    ("kLowShelf", 100, 12, 1, 44100),
    ("kLowShelf", 250, -9, 0.7071, 44100),
    ("kLowShelf", 80, 0, 1, 48000),
    ("kLowShelf", 1000, 18, 4, 96000),
    ("kLowShelf", 30, -18, 1, 44100),
    ("kLowShelf", 25000, 6, 1, 44100),
    ("kLowShelf", -20, -6, 1, 44100),
    ("kHighPass", 1000, 0, 0.7071, 44100),
    ("kHighPass", 20, 5, 0.7071, 44100),
    ("kHighPass", 250, 0, 4, 48000),
    ("kHighPass", 80, -12, 0.667, 96000),
    ("kHighPass", 30000, 0, 0.7071, 44100),
    ("kHighShelf", 1000, 18, 1, 44100),
    ("kHighShelf", 3300, 18, 1, 44100),
    ("kHighShelf", 3300, -18, 1, 44100),
    ("kHighShelf", 10000, 6, 1, 44100),
    ("kHighShelf", 18000, -9, 1, 48000),
    ("kHighShelf", 20000, 12, 1, 44100),  # corner held at 18000 Hz
    ("kHighShelf", 5000, 0, 1, 44100),
    ("kHighShelf", 8000, 24, 1, 44100),   # gain held at +18 dB
    ("kHighShelf", 8000, -40, 1, 44100),  # gain held at -18 dB
    ("kHighShelf", 12000, 3, 1, 96000),
    ("kLowPass", 1000, 0, 0.7071, 44100),
    ("kLowPass", 10000, 6, 0.7071, 44100),
    ("kLowPass", 18000, 0, 4, 48000),
    ("kLowPass", 200, 0, 0.667, 96000),
    ("kLowPass", 30000, 0, 0.7071, 44100),
    ("kLowPass", 0, 0, 0.7071, 44100),
]


def probe_frequencies(f, r):
    fd = float(design_frequency(f, r))
    return [10.0, 100.0, 1000.0, fd, 10000.0, float(r) / 2.0]


def magnitudes(c, hz, r):
    c = [float(v) for v in c]
    _, h = signal.freqz([c[0], c[1], c[2]], [1.0, c[3], c[4]], worN=hz, fs=float(r))
    return np.abs(h)


def db(x):
    return 20.0 * math.log10(x)


# --- Cross-checks against scipy's bilinear transform of analogue prototypes ---

def analogue(kind, f, g, q, r):
    """Analogue prototype (b, a) in s, and the sample rate that makes
    scipy.signal.bilinear's s = 2 fs (z-1)/(z+1) the design's mapping."""
    if kind == "kHighShelf":
        g = min(max(F(g), -SHELF_GAIN_LIMIT), SHELF_GAIN_LIMIT)
        num, den = shelf_prototype(design_frequency(f, r), g)
        return num, den, float(r)
    fd = float(design_frequency(f, r))
    K = math.tan(math.pi * fd / float(r))
    fs = 1.0 / (2.0 * K)  # s normalised to the prewarped corner
    if kind == "kPeak":
        A = 10.0 ** (abs(g) / 20.0)
        n, d = [1.0, A / q, 1.0], [1.0, 1.0 / q, 1.0]
        return (n, d, fs) if g >= 0 else (d, n, fs)
    if kind == "kHighPass":
        return [1.0, 0.0, 0.0], [1.0, 1.0 / q, 1.0], fs
    if kind == "kLowPass":
        return [0.0, 0.0, 1.0], [1.0, 1.0 / q, 1.0], fs
    if kind == "kLowShelf":
        c = abs(g) / 18.0 + 1.0
        if g > 0:
            V = 10.0 ** (-g / 20.0)
            return [1.0, 1.0, 1.0], [1.0, math.sqrt(V * c), V], fs
        V = 10.0 ** (g / 20.0)
        return [1.0, math.sqrt(V * c), V], [1.0, 1.0, 1.0], fs
    raise ValueError(kind)


def cross_check(kind, f, g, q, r, c):
    b, a, fs = analogue(kind, f, g, q, r)
    bz, az = signal.bilinear(b, a, fs)
    bz, az = bz / az[0], az / az[0]
    ref = [bz[0], bz[1], bz[2], az[1], az[2]]
    tol = 1e-9 if kind == "kHighShelf" else 2e-5
    for ours, theirs in zip(c, ref):
        assert abs(float(ours) - theirs) <= tol * max(1.0, abs(theirs)), (kind, f, g, q, r, c, ref)


def main():
    rows = []
    for kind, f, g, q, r in CASES:
        if kind == "kHighShelf":
            exact = high_shelf_exact(f, g, q, r)
            c = [F(v) for v in exact]
            shown = exact
        else:
            c = DESIGNS[kind](f, g, q, r)
            shown = [float(v) for v in c]
        assert all(math.isfinite(float(v)) for v in c), (kind, f, g, q, r)
        cross_check(kind, f, g, q, r, shown)
        hz = probe_frequencies(f, r)
        mags = magnitudes(c, hz, r)
        rows.append((kind, f, g, q, r, shown, hz, mags))

    # What the issue asks to hold, checked on this script's own numbers.
    def mag_at(kind, f, g, q, r, hz):
        return db(magnitudes(DESIGNS[kind](f, g, q, r), [hz], r)[0])
    assert abs(mag_at("kPeak", 1000, 12, 1, 44100, 1000) - 12.0) < 5e-4
    assert abs(mag_at("kHighPass", 1000, 0, 0.7071, 44100, 1000) + 3.0103) < 1e-3
    assert abs(mag_at("kLowPass", 1000, 0, 0.7071, 44100, 1000) + 3.0103) < 1e-3
    assert abs(mag_at("kHighShelf", 3300, 18, 1, 44100, 22050) - 19.25) < 5e-3
    assert abs(mag_at("kHighShelf", 3300, -18, 1, 44100, 22050) + 19.25) < 5e-3
    assert high_shelf_exact(1000, 18, 1, 44100) == high_shelf_exact(3300, 18, 1, 44100)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "eq_design_table.inc")
    with open(out, "w") as fh:
        fh.write("// Generated by tests/reference/eq_design.py; do not edit. Regenerate with\n")
        fh.write("//   /usr/bin/python3 tests/reference/eq_design.py\n")
        fh.write("// {kind, frequency, gain, Q, rate, {b0, b1, b2, a1, a2}, {probe Hz}, {|H| at probe}}\n")
        for kind, f, g, q, r, shown, hz, mags in rows:
            fh.write("{%s, %.9ef, %.9ef, %.9ef, %.9ef,\n" % (kind, F(f), F(g), F(q), F(r)))
            fh.write("    {%s},\n" % ", ".join("%.17g" % v for v in shown))
            fh.write("    {%s},\n" % ", ".join("%.17g" % v for v in hz))
            fh.write("    {%s}},\n" % ", ".join("%.17g" % v for v in mags))
    for kind, f, g, q, r, shown, hz, mags in rows:
        print("%-10s f=%-6g g=%-5g Q=%-6g r=%-6g  at f: %+.4f dB  at Nyquist: %+.4f dB"
              % (kind, f, g, q, r, db(max(mags[3], 1e-30)), db(max(mags[5], 1e-30))))
    print("wrote", out)


if __name__ == "__main__":
    main()
