#!/usr/bin/env python3
"""tools/wine-loader.sh starts its program with the address space laid out
without randomisation: the personality's ADDR_NO_RANDOMIZE bit is set, and
the heap starts at the same address on every start (where Wine's loader
would otherwise, now and then, find its heap over the page Windows programs
expect at 0x7ffe0000)."""
import os
import subprocess
import sys

LOADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine-loader.sh")
ADDR_NO_RANDOMIZE = 0x0040000


def through_loader(*command):
    return subprocess.run(["sh", LOADER] + list(command), stdout=subprocess.PIPE, text=True, check=True).stdout


def heap_start(maps):
    for line in maps.splitlines():
        if line.endswith("[heap]"):
            return line.split("-")[0]
    return None


failures = 0
personality = int(through_loader("cat", "/proc/self/personality"), 16)
if not personality & ADDR_NO_RANDOMIZE:
    print("FAIL personality %#x lacks ADDR_NO_RANDOMIZE" % personality)
    failures += 1
heaps = {heap_start(through_loader("cat", "/proc/self/maps")) for _ in range(8)}
if len(heaps) != 1 or None in heaps:
    print("FAIL the heap moves between starts: %s" % sorted(map(str, heaps)))
    failures += 1
print("%d failed" % failures)
sys.exit(1 if failures else 0)
