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
import argparse
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "reference"))
import compressor_model  # noqa: E402

F = np.float32
RATE = 48000
FRAMES = 12000
TOLERANCE = 1e-5  # of full scale

# Normalised settings (index: value), exact in float.
CASES = {
    "defaults": {},
    "hard and fast": {1: 0.75, 2: 0.25, 3: 0.25, 4: 1.0, 5: 0.0, 6: 0.0},
    "gentle and slow, output metered": {3: 0.75, 4: 0.25, 5: 1.0, 6: 1.0, 7: 0.0},
}


def layout_parameters():
    """index -> (kind, min, max, default, law) from the shipped layout."""
    params = {}
    for p in ET.parse(os.path.join(ROOT, "resources", "compressor.xml")).getroot().iter("parameter"):
        kind = p.get("type").lower()
        lo = float(p.get("min", "0"))
        hi = float(p.get("max", "1" if kind == "bool" else "0"))
        params[int(p.get("id"))] = (kind, lo, hi, float(p.get("def", "0")), p.get("law"))
    return params


def plain_value(param, n):
    kind, lo, hi, _, law = param
    if kind == "bool":
        return 1.0 if n >= 0.5 else 0.0
    if law == "log":
        a, b = math.log(lo), math.log(hi)
        return math.exp(a + (b - a) * n)
    if law == "log2":
        a, b = math.log2(lo), math.log2(hi)
        return 2.0 ** (a + (b - a) * n)
    return lo + (hi - lo) * n


def normalised_default(param):
    kind, lo, hi, default, law = param
    if kind == "bool":
        return default
    if law in ("log", "log2"):
        return math.log(default / lo) / math.log(hi / lo)
    return (default - lo) / (hi - lo)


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--wine")
    parser.add_argument("host", nargs="+")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    install = os.path.join(args.work, "install")
    command = ["sh", os.path.join(ROOT, "tools", "install.sh")]
    if args.wine:
        command += ["--wine", args.wine]
    subprocess.run(command + [args.plugin, install], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ)
    if not args.wine:
        env["ZENTRICE_REGISTRY"] = os.path.join(install, "zentrice-registry.txt")
    plugin = os.path.join(install, os.path.basename(args.plugin))

    x = test_signal()
    source = os.path.join(args.work, "input.f32")
    x.tofile(source)
    params = layout_parameters()
    failures = 0
    for name, settings in CASES.items():
        output = os.path.join(args.work, name.replace(" ", "-").replace(",", "") + ".f32")
        if os.path.exists(output):
            os.remove(output)
        sets = []
        for index, value in sorted(settings.items()):
            sets += ["--set", "%d=%r" % (index, value)]
        run = subprocess.run(args.host + ["render", plugin, source, output, "--rate", str(RATE),
                                          "--block", "512"] + sets,
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            print("FAIL %s: zentrice-host: %s" % (name, run.stderr.strip()))
            failures += 1
            continue
        got = np.fromfile(output, dtype="<f4").reshape(-1, 2).astype(np.float64)
        want = reference(x, engine_values(settings, params))
        ok = got.shape == want.shape and bool(np.all(np.isfinite(got)))
        error = float(np.max(np.abs(got - want))) if ok else float("inf")
        # The settings must compress: the render differs from the input.
        reduced = float(np.max(np.abs(want - x.astype(np.float64))))
        ok = ok and error <= TOLERANCE and reduced > 0.01
        print("%s %s: largest difference %.3g (largest change by the compressor %.3g)"
              % ("ok" if ok else "FAIL", name, error, reduced))
        failures += 0 if ok else 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
