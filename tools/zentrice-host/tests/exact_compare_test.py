#!/usr/bin/python3
"""zentrice-host validate compares renders bit for bit when the plug-in is
deterministic, and within the noise otherwise.

Two builds of one pass-through plug-in whose last frame of every block comes
out one ulp high:
- deterministic (instances render alike): the run says "compared bit for
  bit" and the block-size checks fail on the ulp, while 4 instances at the
  same block size still pass;
- with per-instance noise: the run says "compared within" and the same ulp
  passes, as any tolerance lets it through.

usage: exact_compare_test.py --exact LIB --noisy LIB -- HOST-COMMAND...
"""

import argparse
import subprocess
import sys


def validate(host, plugin):
    result = subprocess.run(host + ["validate", plugin], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, universal_newlines=True, timeout=600)
    return result.stdout.splitlines()


def line_of(lines, prefix):
    for line in lines:
        if line.startswith(prefix):
            return line
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exact", required=True)
    parser.add_argument("--noisy", required=True)
    parser.add_argument("host", nargs="+")
    options = parser.parse_args()

    failures = []

    def expect(condition, message, lines):
        if not condition:
            failures.append(message + "\n    " + "\n    ".join(lines))

    lines = validate(options.host, options.exact)
    expect(lines.count("renders compared bit for bit") == 1,
           "deterministic plug-in: no single \"renders compared bit for bit\" line", lines)
    expect(line_of(lines, "ok 4 instances at once") is not None,
           "deterministic plug-in: instances at the same block size should match", lines)
    for rate in ("44100", "48000", "88200", "96000", "192000"):
        line = line_of(lines, "FAIL block sizes at %s Hz: blocks of 1: " % rate)
        # The first block of one frame ends at frame 0, one ulp high.
        expect(line is not None and "channel 0 frame 0 " in line and "(renders compared bit for bit)" in line,
               "deterministic plug-in at %s Hz: the one-ulp block-size fault was not found" % rate, lines)
    line = line_of(lines, "FAIL host block larger than announced: ")
    # Blocks of 512 end at frame 511 with a nudge; blocks of 4096 do not.
    expect(line is not None and "channel 0 frame 511 " in line,
           "deterministic plug-in: the larger-block fault was not found at frame 511", lines)

    lines = validate(options.host, options.noisy)
    expect(lines.count("renders compared within -40 dB (instances differ in their noise)") == 1,
           "noisy plug-in: no single \"renders compared within\" line", lines)
    expect(line_of(lines, "ok 4 instances at once") is not None,
           "noisy plug-in: instances within the noise should pass", lines)
    for rate in ("44100", "48000", "88200", "96000", "192000"):
        expect(line_of(lines, "ok block sizes at %s Hz" % rate) is not None,
               "noisy plug-in at %s Hz: one ulp should be within the tolerance" % rate, lines)
    expect(line_of(lines, "ok host block larger than announced") is not None,
           "noisy plug-in: one ulp should be within the tolerance", lines)

    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
