"""What the effects' render checks share: the shipped layout's parameters and
their laws, and the end-to-end run (install the library with
tools/install.sh, render a signal with zentrice-host natively or under Wine
for each case, hand each render to the effect's own comparison).

Each effect's tests/render_check.py keeps its settings, its test signal and
its independent reference, and calls run().
"""
import argparse
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from render_step import failure_text, run_step  # noqa: E402


def layout_parameters(layout):
    """index -> (kind, min, max, default, law) from resources/<layout>."""
    params = {}
    for p in ET.parse(os.path.join(ROOT, "resources", layout)).getroot().iter("parameter"):
        kind = p.get("type").lower()
        lo = float(p.get("min", "0"))
        hi = float(p.get("max", "1" if kind == "bool" else "0"))
        params[int(p.get("id"))] = (kind, lo, hi, float(p.get("def", "0")), p.get("law"))
    return params


def plain_value(param, n):
    """The parameter's value at the normalised position n, by its law."""
    kind, lo, hi, _, law = param
    if kind == "enum":
        return float(math.floor(hi * n + 0.5))
    if kind == "bool":
        return 1.0 if n >= 0.5 else 0.0
    # The ends of the travel are the range's own ends.
    if n <= 0.0:
        return lo
    if n >= 1.0:
        return hi
    if law == "log":
        a, b = math.log(lo), math.log(hi)
        return math.exp(a + (b - a) * n)
    if law == "log2":
        a, b = math.log2(lo), math.log2(hi)
        return 2.0 ** (a + (b - a) * n)
    if law == "log10":
        a, b = math.log10(lo), math.log10(hi)
        return 10.0 ** (a + (b - a) * n)
    if law == "db":
        a = (1.0 / 0.75 - 1.0) ** 2
        return lo + (hi - lo) * (a ** n - 1.0) / (a - 1.0)
    return lo + (hi - lo) * n


def normalised_default(param):
    """The normalised position of the parameter's default."""
    kind, lo, hi, default, law = param
    if kind in ("enum", "bool"):
        return default / hi if hi else default
    if law in ("log", "log2"):
        return math.log(default / lo) / math.log(hi / lo)
    return (default - lo) / (hi - lo)


def install_from_arguments():
    """Parses --work DIR --plugin LIB [--wine RUNNER] -- HOST..., installs the
    library under DIR/install with tools/install.sh and returns (arguments,
    installed library, environment for the host)."""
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
    return args, os.path.join(install, os.path.basename(args.plugin)), env


def run(cases, rate, signal, check):
    """Installs and renders every case; check(name, x, got, settings) returns
    (ok, detail) for one render. Returns the exit status.

    usage of the calling script: --work DIR --plugin LIB [--wine RUNNER] -- HOST...
    """
    args, plugin, env = install_from_arguments()

    x = signal()
    source = os.path.join(args.work, "input.f32")
    x.tofile(source)
    failures = 0
    for name, settings in cases.items():
        output = os.path.join(args.work, name.replace(" ", "-").replace(",", "") + ".f32")
        if os.path.exists(output):
            os.remove(output)
        sets = []
        for index, value in sorted(settings.items()):
            sets += ["--set", "%d=%r" % (index, value)]
        command = args.host + ["render", plugin, source, output, "--rate", str(rate), "--block", "512"] + sets
        run = run_step(name, command, env=env)
        if run.returncode != 0:
            print("FAIL " + failure_text(name, run))
            failures += 1
            continue
        got = np.fromfile(output, dtype="<f4").reshape(-1, 2).astype(np.float64)
        ok, detail = check(name, x, got, settings)
        print("%s %s: %s" % ("ok" if ok else "FAIL", name, detail))
        failures += 0 if ok else 1
    return 1 if failures else 0
