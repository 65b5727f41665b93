#!/usr/bin/env python3
"""Expected values for core/tests/IPlugParamTest.cpp, computed straight from
the mapping formulas of the parameter laws with numpy. Prints C++ table rows
to paste into the law table of the test."""
import numpy as np

# law name, min, max
RANGES = [
    ("kLawLinear", -12.0, 12.0),
    ("kLawLog", 20.0, 20000.0),
    ("kLawLog2", 1.0, 256.0),
    ("kLawLog10", 20.0, 20000.0),
    ("kLawExp", 0.0, 5.0),
    ("kLawPower2", -3.0, 5.0),
    ("kLawPower10", -2.0, 2.0),
    ("kLawSquare", 10.0, 110.0),
    ("kLawDb", 0.0, 100.0),
    ("kLawDb", -60.0, 0.0),
]
POSITIONS = [0.0, 0.25, 0.5, 0.8, 1.0]


def value(law, lo, hi, x):
    # The ends of the travel are the range's own ends, whatever rounding
    # the formulas below would give there.
    if x == 0.0:
        return lo
    if x == 1.0:
        return hi
    if law == "kLawLinear":
        return lo + (hi - lo) * x
    if law == "kLawLog":
        a, b = np.log(lo), np.log(hi)
        return np.exp(a + (b - a) * x)
    if law == "kLawLog2":
        a, b = np.log2(lo), np.log2(hi)
        return np.exp2(a + (b - a) * x)
    if law == "kLawLog10":
        a, b = np.log10(lo), np.log10(hi)
        return 10.0 ** (a + (b - a) * x)
    if law == "kLawExp":
        e1, e2 = np.exp(lo), np.exp(hi)
        return np.log(e1 + (e2 - e1) * x)
    if law == "kLawPower2":
        p1, p2 = 2.0 ** lo, 2.0 ** hi
        return np.log2(p1 + (p2 - p1) * x)
    if law == "kLawPower10":
        t1, t2 = 10.0 ** lo, 10.0 ** hi
        return np.log10(t1 + (t2 - t1) * x)
    if law == "kLawSquare":
        return lo + (hi - lo) * x * x
    if law == "kLawDb":
        m = 0.75
        a = (1.0 / m - 1.0) ** 2
        return lo + (hi - lo) * (a ** x - 1.0) / (a - 1.0)
    raise ValueError(law)


for law, lo, hi in RANGES:
    for x in POSITIONS:
        print("    {%s, %g, %g, %g, %.17g}," % (law, lo, hi, x, value(law, lo, hi, x)))
