#!/usr/bin/python3
"""Bad input to zentrice-host: every case must exit non-zero, print exactly
one line on stderr and leave no file behind (no output, no temporary).

usage: bad_input_test.py --work DIR --wrong-magic LIB --plugin LIB -- HOST-COMMAND...
--plugin names a working plug-in, so that cases get as far as their fault.
"""

import argparse
import os
import shutil
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", required=True)
    parser.add_argument("--wrong-magic", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("host", nargs="+")
    options = parser.parse_args()

    work = options.work
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    def path(name):
        return os.path.join(work, name)

    with open(path("in.f32"), "wb") as f:
        f.write(b"\0" * 8 * 100)            # 100 silent stereo frames
    with open(path("partial.f32"), "wb") as f:
        f.write(b"\0" * 8 * 10 + b"\0" * 4)  # ten frames and half of one
    with open(path("notaudio.wav"), "w") as f:
        f.write("this is not a WAV file\n")
    with open(path("notalib.so"), "w") as f:
        f.write("this is not a library\n")

    good = options.plugin
    wrong = options.wrong_magic
    inp, out = path("in.f32"), path("out.f32")
    R = ["render", good, inp, out]

    # name, arguments
    cases = [
        ("no command", []),
        ("unknown command", ["play", good]),
        ("unknown option", ["info", good, "--fast"]),
        ("render-only option given to info", ["info", good, "--double"]),
        ("render without its output operand", ["render", good, inp]),
        ("option without its value", R + ["--block"]),
        ("missing plug-in file", ["render", path("missing.so"), inp, out]),
        ("plug-in that is not a library", ["render", path("notalib.so"), inp, out]),
        ("library without the entry point", ["render", wrong, inp, out, "--entry", "main"]),
        ("entry that is neither main nor VSTPluginMain", R + ["--entry", "start"]),
        ("record with a wrong magic", ["render", wrong, inp, out]),
        ("record with a wrong magic (info)", ["info", wrong]),
        ("missing input file", ["render", good, path("missing.f32"), out]),
        ("unreadable WAV", ["render", good, path("notaudio.wav"), path("out.wav")]),
        (".f32 with a partial frame", ["render", good, path("partial.f32"), out]),
        ("--set without =", R + ["--set", "1"]),
        ("--set with a negative index", R + ["--set", "-1=0.5"]),
        ("--set with a non-numeric index", R + ["--set", "one=0.5"]),
        ("--set value above 1", R + ["--set", "1=1.5"]),
        ("--set value below 0", R + ["--set", "1=-0.1"]),
        ("--set value not a number", R + ["--set", "1=loud"]),
        ("--set value nan", R + ["--set", "1=nan"]),
        ("--set value empty", R + ["--set", "1="]),
        ("--set value with trailing text", R + ["--set", "1=0.5dB"]),
        ("--block 0", R + ["--block", "0"]),
        ("--block not a number", R + ["--block", "12x"]),
        ("--announce-block 0", R + ["--announce-block", "0"]),
        ("--rate 0", R + ["--rate", "0"]),
        ("--rate negative", R + ["--rate", "-44100"]),
        ("bench --seconds 0", ["bench", good, "--seconds", "0"]),
        ("parameter index out of range", R + ["--set", "99=0.5"]),
        ("bench parameter index out of range", ["bench", good, "--set", "99=0.5", "--seconds", "0.01"]),
        ("output format not supported", ["render", good, inp, path("out.mp3")]),
        ("output folder missing", ["render", good, inp, path("nowhere/out.f32")]),
        ("editor without --png (no window system here)", ["editor", good]),
        ("editor of a plug-in without one", ["editor", good, "--png", path("editor.png")]),
        ("editor with a render-only option", ["editor", good, "--png", path("editor.png"), "--double"]),
        ("editor --png without a file name", ["editor", good, "--png", ""]),
        ("editor parameter index out of range", ["editor", good, "--png", path("editor.png"), "--set", "99=0.5"]),
    ]

    passed = failed = 0
    before = sorted(os.listdir(work))
    for name, args in cases:
        result = subprocess.run(options.host + args, capture_output=True, text=True, timeout=120)
        lines = result.stderr.splitlines()
        problems = []
        if result.returncode == 0:
            problems.append("exit 0")
        if len(lines) != 1 or not lines[0].strip():
            problems.append(f"stderr has {len(lines)} lines: {result.stderr!r}")
        left = sorted(set(os.listdir(work)) - set(before))
        if left:
            problems.append(f"left behind {left}")
            for name_left in left:
                target = path(name_left)
                shutil.rmtree(target) if os.path.isdir(target) else os.remove(target)
        if problems:
            failed += 1
            print(f"FAILED  {name}: {'; '.join(problems)}")
        else:
            passed += 1
            print(f"ok      {name}: {lines[0]}")

    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
