#!/usr/bin/env python3
"""Reference values for effects/equaliser/tests/OmbriskEqSectionTest.cpp.

Computes, straight from the equaliser's band-design formulas and apart from
our C++, the five coefficients of each design for a table of cases, and the
magnitude responses of those coefficients at chosen frequencies with
scipy.signal.freqz. The peak, the low shelf, the high-pass and the high shelf
are designed in float64 and stored as float32 the way the sections store them
(b2 and a2 take up the rounding of the others, keeping the coefficient sums);
the low-pass is evaluated step by step in numpy float32 (tan correctly
rounded to float). Each design is also checked against scipy.signal.bilinear
of its analogue prototype, so a slip in this script's formulas shows up here.

Second table: the accuracy of the stored designs at every sample rate the
equaliser is used at. For the corners of each band's ranges in
resources/equaliser.xml (frequency, gain, Q) at 44.1 to 192 kHz it gives the
float64 design's magnitude at test frequencies across the audible band, and
the bound the float32 coefficients are held to: 0.1 dB, or, where the
design's coefficient sums are so few float steps that no float32
coefficients can hold 0.1 dB, the response change that half a float step in
either sum makes.

Writes tests/reference/eq_design_table.inc and eq_accuracy_table.inc beside
this script. Regenerate:
    /usr/bin/python3 tests/reference/eq_design.py
"""
import math
import os
import sys

import numpy as np
from scipy import signal

F = np.float32
PI = F(3.1415927)

# The sections' input limits: every design frequency within 1 Hz .. 0.49 x rate,
# the high shelf's gain within +-18 dB.
MIN_FREQUENCY = F(1.0)
MAX_FREQUENCY_RATIO = F(0.49)
SHELF_GAIN_LIMIT = F(18.0)


def tanf(x):
    return F(math.tan(float(x)))


def design_frequency(f, r):
    f = F(f)
    if not f > MIN_FREQUENCY:
        f = MIN_FREQUENCY
    highest = MAX_FREQUENCY_RATIO * F(r)
    if f > highest:
        f = highest
    return f


def store(c):
    """float64 b0, b1, b2, a1, a2 as float32, each rounded to nearest but b2
    and a2: where their float step is at least half the largest of the other
    coefficients' (a0 = 1 counted), they are rounded from their value plus
    what the others lost to rounding, keeping b0 + b1 + b2 and 1 + a1 + a2."""
    b0, b1, b2, a1, a2 = [float(v) for v in c]
    b0f, b1f, a1f = F(b0), F(b1), F(a1)

    def last(value, lost, others):
        if 2.0 * np.spacing(abs(F(value))) >= max(np.spacing(abs(v)) for v in others):
            return F(value + lost)
        return F(value)
    return [b0f, b1f, last(b2, (b0 - float(b0f)) + (b1 - float(b1f)), (b0f, b1f)),
            a1f, last(a2, a1 - float(a1f), (F(1), a1f))]


def peak_exact(f, g, q, r):
    f, g, q, r = float(design_frequency(f, r)), float(F(g)), float(F(q)), float(F(r))
    A = 10.0 ** (abs(g) / 20.0)
    K = math.tan(math.pi * f / r)
    KK = K * K
    if g >= 0:
        D = 1.0 + K / q + KK
        b0 = (1.0 + K * A / q + KK) / D
        b2 = (1.0 - K * A / q + KK) / D
        a2 = (1.0 - K / q + KK) / D
    else:
        D = 1.0 + K * A / q + KK
        b0 = (1.0 + K / q + KK) / D
        b2 = (1.0 - K / q + KK) / D
        a2 = (1.0 - K * A / q + KK) / D
    b1 = 2.0 * (KK - 1.0) * (1.0 / D)
    return [b0, b1, b2, b1, a2]


def low_shelf_exact(f, g, q, r):
    f, g, r = float(design_frequency(f, r)), float(F(g)), float(F(r))
    K = math.tan(math.pi * f / r)
    c = abs(g) / 18.0 + 1.0
    K2 = K * K
    if g > 0:
        V = 10.0 ** (-g / 20.0)
        s = math.sqrt(V * c)
        h = 1.0 / (1.0 + s * K + V * K2)
        return [(1.0 + K + K2) * h, 2.0 * (K2 - 1.0) * h, (1.0 - K + K2) * h,
                2.0 * (V * K2 - 1.0) * h, (1.0 - s * K + V * K2) * h]
    V = 10.0 ** (g / 20.0)
    s = math.sqrt(V * c)
    h = 1.0 / (1.0 + K + K2)
    return [(1.0 + s * K + V * K2) * h, 2.0 * (V * K2 - 1.0) * h, (1.0 - s * K + V * K2) * h,
            2.0 * (K2 - 1.0) * h, (1.0 - K + K2) * h]


def high_pass_exact(f, g, q, r):
    f, q, r = float(design_frequency(f, r)), float(F(q)), float(F(r))
    K = math.tan(math.pi * f / r)
    KK = K * K
    D = 1.0 + K / q + KK
    return [1.0 / D, -2.0 / D, 1.0 / D, 2.0 * (KK - 1.0) / D, (1.0 - K / q + KK) / D]


def peak(f, g, q, r):
    return store(peak_exact(f, g, q, r))


def low_shelf(f, g, q, r):
    return store(low_shelf_exact(f, g, q, r))


def high_pass(f, g, q, r):
    return store(high_pass_exact(f, g, q, r))


def low_pass(f, g, q, r):
    f, q, r = design_frequency(f, r), F(q), F(r)
    K = F(1) / tanf(PI * f / r)
    KK = K * K
    D = F(1) + K / q + KK
    return [F(1) / D, F(2) / D, F(1) / D, F(2) * (F(1) - KK) / D, (F(1) - K / q + KK) / D]


def low_pass_exact(f, q, r):
    """The low-pass in float64 (it is stored from a float32 design)."""
    f, q, r = float(design_frequency(f, r)), float(F(q)), float(F(r))
    K = 1.0 / math.tan(math.pi * f / r)
    KK = K * K
    D = 1.0 + K / q + KK
    return [1.0 / D, 2.0 / D, 1.0 / D, 2.0 * (1.0 - KK) / D, (1.0 - K / q + KK) / D]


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
    return store(high_shelf_exact(f, g, q, r))


DESIGNS = {
    "kPeak": peak,
    "kLowShelf": low_shelf,
    "kHighPass": high_pass,
    "kHighShelf": high_shelf,
    "kLowPass": low_pass,
}

# The designs computed in float64, before they are stored as float32.
EXACT = {
    "kPeak": peak_exact,
    "kLowShelf": low_shelf_exact,
    "kHighPass": high_pass_exact,
    "kHighShelf": high_shelf_exact,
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
    g, q = float(F(g)), float(F(q))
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
    tol = 1e-9 if kind in EXACT else 2e-5
    for ours, theirs in zip(c, ref):
        assert abs(float(ours) - theirs) <= tol * max(1.0, abs(theirs)), (kind, f, g, q, r, c, ref)


# --- Accuracy of the stored designs at every rate, over the layout's ranges ---

RATES = [44100, 48000, 88200, 96000, 176400, 192000]
LIMIT_DB = 0.1
AUDIBLE = (20.0, 20000.0)


def band_ranges():
    """(kind, (f lo, f hi), (g lo, g hi), (Q lo, Q hi)) of each band and
    shape, from the layout; Q from the ends of the control's travel."""
    import render_harness
    p = render_harness.layout_parameters("equaliser.xml")

    def ends(i):
        return (p[i][1], p[i][2])
    q = (float(F(0) * F(3.333) + F(0.667)), float(F(1) * F(3.333) + F(0.667)))
    # gain, frequency, Q parameters of the low band, the peaks and the high band
    low, peak1, peak2, high = (4, 5, 6), (7, 8, 9), (10, 11, 12), (14, 15, 16)
    flat = (0.0, 0.0)
    return [
        ("kLowShelf", ends(low[1]), ends(low[0]), q[:1]),
        ("kHighPass", ends(low[1]), flat, q),
        ("kPeak", ends(peak1[1]), ends(peak1[0]), q),
        ("kPeak", ends(peak2[1]), ends(peak2[0]), q),
        ("kHighShelf", ends(high[1]), ends(high[0]), q[:1]),
        ("kLowPass", ends(high[1]), flat, q),
    ]


def test_frequencies(f, r):
    """Third octaves across the audible band, and the band's own frequency
    with points a quarter, a half and a whole octave either side of it."""
    top = min(AUDIBLE[1], 0.49 * r)
    hz = {AUDIBLE[0] * 2.0 ** (k / 3.0) for k in range(30)} | {top}
    hz |= {f * 2.0 ** (k / 12.0) for k in (-12, -6, -3, 0, 3, 6, 12)}
    return sorted(round(h, 3) for h in hz if AUDIBLE[0] <= h <= top)


def response_db(c, hz, r):
    return 20.0 * np.log10(magnitudes(c, hz, r))


def half_step_change_db(exact, hz, r):
    """Largest change of the design's response when b0 + b1 + b2 and
    1 + a1 + a2 move by half a float32 step of b2 and a2, either way. A sum
    that is a whole number of steps (the high-pass's b0 + b1 + b2 = 0) is
    stored exactly and does not move."""
    def moves(c, k):
        step = float(np.spacing(F(c[k])))
        total = sum(c[:3]) if k == 2 else 1.0 + c[3] + c[4]
        return (0.0,) if math.fmod(total, step) == 0.0 else (-0.5 * step, 0.5 * step)
    base = response_db(exact, hz, r)
    worst = 0.0
    for db2 in moves(exact, 2):
        for da2 in moves(exact, 4):
            c = list(exact)
            c[2] += db2
            c[4] += da2
            worst = max(worst, float(np.max(np.abs(response_db(c, hz, r) - base))))
    return worst


def stable(c):
    a1, a2 = float(c[3]), float(c[4])
    return abs(a2) < 1.0 and abs(a1) < 1.0 + a2


def accuracy_rows():
    rows = []
    for kind, fs, gs, qs in band_ranges():
        for r in RATES:
            for f in fs:
                for g in sorted(set(gs)):
                    for q in qs:
                        f32, g32, q32 = F(f), F(g), F(q)
                        exact = EXACT[kind](f32, g32, q32, r) if kind in EXACT else low_pass_exact(f32, q32, r)
                        stored = DESIGNS[kind](f32, g32, q32, r)
                        assert stable(stored), (kind, f, g, q, r)
                        hz = test_frequencies(float(design_frequency(f32, r)), r)
                        bound = max(LIMIT_DB, half_step_change_db(exact, hz, r))
                        error = float(np.max(np.abs(response_db(stored, hz, r) - response_db(exact, hz, r))))
                        assert error <= bound, (kind, f, g, q, r, error, bound)
                        rows.append((kind, f32, g32, q32, r, hz, magnitudes(exact, hz, r), bound, error))
    return rows


def write_accuracy(rows, out):
    with open(out, "w") as fh:
        fh.write("// Generated by tests/reference/eq_design.py; do not edit. Regenerate with\n")
        fh.write("//   /usr/bin/python3 tests/reference/eq_design.py\n")
        fh.write("// {kind, frequency, gain, Q, rate, bound dB, count, {test Hz}, {|H| of the float64 design}}\n")
        for kind, f, g, q, r, hz, mags, bound, _ in rows:
            fh.write("{%s, %.9ef, %.9ef, %.9ef, %.9ef, %.17g, %d,\n" % (kind, f, g, q, F(r), bound, len(hz)))
            fh.write("    {%s},\n" % ", ".join("%.9g" % v for v in hz))
            fh.write("    {%s}},\n" % ", ".join("%.12g" % v for v in mags))


def print_accuracy(rows):
    print("largest error of the stored designs (dB), 20 Hz to 20 kHz, per rate:")
    for r in RATES:
        print("  %6d Hz: %.4f" % (r, max(row[8] for row in rows if row[4] == r)))
    print("cases whose bound exceeds %.1f dB:" % LIMIT_DB)
    for kind, f, g, q, r, hz, mags, bound, error in rows:
        if bound > LIMIT_DB:
            print("  %-10s f=%-6g g=%-4g Q=%-6.4g r=%-6d  error %.4f dB, bound %.4f dB"
                  % (kind, f, g, q, r, error, bound))


def main():
    rows = []
    for kind, f, g, q, r in CASES:
        if kind in EXACT:
            shown = EXACT[kind](f, g, q, r)
            c = store(shown)
        else:
            c = DESIGNS[kind](f, g, q, r)
            shown = [float(v) for v in c]
        assert all(math.isfinite(float(v)) for v in c), (kind, f, g, q, r)
        cross_check(kind, f, g, q, r, shown)
        hz = probe_frequencies(f, r)
        mags = magnitudes(c, hz, r)
        rows.append((kind, f, g, q, r, shown, hz, mags))

    # The responses the equaliser is known by, checked on this script's own numbers.
    def mag_at(kind, f, g, q, r, hz):
        return db(magnitudes(DESIGNS[kind](f, g, q, r), [hz], r)[0])
    assert abs(mag_at("kPeak", 1000, 12, 1, 44100, 1000) - 12.0) < 5e-4
    assert abs(mag_at("kHighPass", 1000, 0, 0.7071, 44100, 1000) + 3.0103) < 1e-3
    assert abs(mag_at("kLowPass", 1000, 0, 0.7071, 44100, 1000) + 3.0103) < 1e-3
    assert abs(mag_at("kHighShelf", 3300, 18, 1, 44100, 22050) - 19.25) < 5e-3
    assert abs(mag_at("kHighShelf", 3300, -18, 1, 44100, 22050) + 19.25) < 5e-3
    assert high_shelf_exact(1000, 18, 1, 44100) == high_shelf_exact(3300, 18, 1, 44100)

    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    accuracy = accuracy_rows()
    write_accuracy(accuracy, os.path.join(here, "eq_accuracy_table.inc"))
    print_accuracy(accuracy)

    out = os.path.join(here, "eq_design_table.inc")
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
