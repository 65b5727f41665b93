#!/usr/bin/python3
"""Entry points: zentrice-host enters a plug-in as hosts do, through
VSTPluginMain, or through main when the library exports only that; --entry
forces one, and a forced entry the library lacks is an error. The test
plug-ins name in their effect name the entry that made them.

usage: entry_test.py --work DIR --main-only LIB --both LIB --none LIB -- HOST-COMMAND...
(the host command may start with an emulator, e.g. the build's wine-run).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

THROUGH_MAIN = "entered through main"
THROUGH_VSTPLUGINMAIN = "entered through VSTPluginMain"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--main-only", required=True)
    parser.add_argument("--both", required=True)
    parser.add_argument("--none", required=True)
    parser.add_argument("host", nargs="+")
    options = parser.parse_args()

    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    main_only, both, none = options.main_only, options.both, options.none

    # name, arguments, effect name expected (None: refused, with this text
    # in the one error line)
    cases = [
        ("only main, none forced", ["info", main_only], THROUGH_MAIN, None),
        ("only main, main forced", ["info", main_only, "--entry", "main"], THROUGH_MAIN, None),
        ("only main, VSTPluginMain forced", ["info", main_only, "--entry", "VSTPluginMain"], None,
         "no entry point VSTPluginMain"),
        ("both, none forced: VSTPluginMain first", ["info", both], THROUGH_VSTPLUGINMAIN, None),
        ("both, main forced", ["info", both, "--entry", "main"], THROUGH_MAIN, None),
        ("both, VSTPluginMain forced", ["info", both, "--entry", "VSTPluginMain"], THROUGH_VSTPLUGINMAIN, None),
        ("neither", ["info", none], None, "no entry point VSTPluginMain or main"),
        ("neither, main forced", ["info", none, "--entry", "main"], None, "no entry point main"),
    ]

    passed = failed = 0

    def report(name, problems, detail):
        nonlocal passed, failed
        if problems:
            failed += 1
            print(f"FAILED  {name}: {'; '.join(problems)}")
        else:
            passed += 1
            print(f"ok      {name}: {detail}")

    for name, args, effect_name, error_text in cases:
        result = subprocess.run(options.host + args, capture_output=True, text=True, timeout=120)
        problems = []
        if effect_name is not None:
            if result.returncode != 0:
                problems.append(f"exit {result.returncode}: {result.stderr.strip()}")
            elif f"name: {effect_name}\n" not in result.stdout:
                problems.append(f"not {effect_name!r}: {result.stdout.splitlines()[:1]}")
            detail = effect_name
        else:
            lines = result.stderr.splitlines()
            if result.returncode == 0:
                problems.append("exit 0")
            if len(lines) != 1:
                problems.append(f"stderr has {len(lines)} lines: {result.stderr!r}")
            if error_text not in result.stderr:
                problems.append(f"no {error_text!r} in {result.stderr.strip()!r}")
            detail = lines[0] if lines else ""
        report(name, problems, detail)

    # validate opens its instances the same way.
    check = "open and close 50 instances"
    result = subprocess.run(options.host + ["validate", main_only, "--only", check],
                            capture_output=True, text=True, timeout=120)
    problems = [] if result.returncode == 0 and f"ok {check}\n" in result.stdout else [
        f"exit {result.returncode}: {result.stdout.strip()} {result.stderr.strip()}"]
    report("validate through main", problems, check)

    # Audio through the plug-in entered by main: it passes its input.
    samples = [(i % 200 - 100) / 128.0 for i in range(2 * 1000)]
    source, rendered = os.path.join(options.work, "in.f32"), os.path.join(options.work, "out.f32")
    with open(source, "wb") as f:
        f.write(struct.pack(f"<{len(samples)}f", *samples))
    result = subprocess.run(options.host + ["render", main_only, source, rendered, "--block", "333"],
                            capture_output=True, text=True, timeout=120)
    problems = []
    if result.returncode != 0:
        problems.append(f"exit {result.returncode}: {result.stderr.strip()}")
    else:
        with open(rendered, "rb") as f:
            blob = f.read()
        if blob != struct.pack(f"<{len(samples)}f", *samples):
            problems.append(f"output of {len(blob)} bytes differs from the input")
    report("render through main", problems, "output equals input")

    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
