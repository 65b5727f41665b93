#!/usr/bin/python3
"""The latency the four effect plug-ins report to a host, as installed and
seen through zentrice-host: the gate reports its look-ahead of 10 frames,
the others 0. A host that shifts the gate's output back by the reported
latency gets its input back sample for sample while the gate is fully open
(threshold at its minimum under loud noise).

usage: latency_test.py --work DIR [--wine RUNNER] --plugin LIB... -- HOST...
"""

import argparse
import os
import re
import subprocess
import sys

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))

# Unique id -> frames the output lags the input.
EXPECTED = {"mzeq": 0, "mzcp": 0, "mzgt": 10, "mzvr": 0}
GATE_THRESHOLD = 1  # parameter index; 0 is its minimum
FRAMES = 4000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine")
    parser.add_argument("--plugin", action="append", required=True)
    parser.add_argument("host", nargs="+")
    args = parser.parse_args()

    os.makedirs(args.work, exist_ok=True)
    install = os.path.join(args.work, "install")
    command = ["sh", os.path.join(ROOT, "tools", "install.sh")]
    if args.wine:
        command += ["--wine", args.wine]
    subprocess.run(command + args.plugin + [install], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ)
    if not args.wine:
        env["ZENTRICE_REGISTRY"] = os.path.join(install, "zentrice-registry.txt")

    failures = 0
    latency_of = {}
    for plugin in args.plugin:
        installed = os.path.join(install, os.path.basename(plugin))
        run = subprocess.run(args.host + ["info", installed], env=env, capture_output=True, text=True)
        uid = re.search(r"^unique id: '(....)'", run.stdout, re.M)
        latency = re.search(r"^latency: (-?\d+)$", run.stdout, re.M)
        if run.returncode != 0 or not uid or not latency:
            print("FAIL %s: info gave no id and latency: %s" % (plugin, run.stderr.strip()))
            failures += 1
            continue
        uid, latency = uid.group(1), int(latency.group(1))
        latency_of[uid] = (installed, latency)
        ok = EXPECTED.get(uid) == latency
        print("%s %s reports a latency of %d, expected %s" % ("ok" if ok else "FAIL", uid, latency, EXPECTED.get(uid)))
        failures += 0 if ok else 1
    for uid in sorted(set(EXPECTED) - set(latency_of)):
        print("FAIL %s was not among the plug-ins" % uid)
        failures += 1

    if "mzgt" in latency_of:
        failures += 0 if check_gate_alignment(args, env, *latency_of["mzgt"]) else 1
    return 1 if failures else 0


def check_gate_alignment(args, env, plugin, latency):
    rng = np.random.default_rng(20261101)
    x = rng.uniform(-0.5, 0.5, size=(FRAMES, 2)).astype("<f4")
    source = os.path.join(args.work, "noise.f32")
    output = os.path.join(args.work, "gated.f32")
    x.tofile(source)
    run = subprocess.run(args.host + ["render", plugin, source, output, "--rate", "48000", "--block", "100",
                                      "--set", "%d=0" % GATE_THRESHOLD],
                         env=env, capture_output=True, text=True)
    if run.returncode != 0:
        print("FAIL gate render: %s" % run.stderr.strip())
        return False
    y = np.fromfile(output, dtype="<f4").reshape(-1, 2)
    ok = 0 < latency < FRAMES and y.shape == x.shape
    if ok:
        ok = np.array_equal(y[latency:], x[:FRAMES - latency]) and not np.any(y[:latency])
    print("%s gate output shifted back by %d frames equals its input" % ("ok" if ok else "FAIL", latency))
    return ok


if __name__ == "__main__":
    sys.exit(main())
