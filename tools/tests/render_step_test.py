#!/usr/bin/env python3
"""The demo's and the render checks' step runner: a step that exits without
a word runs once more and says so; one that says why runs once; a failure's
text names the step and the exit status."""
import io
import os
import sys
import tempfile
from contextlib import redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from render_step import failure_text, run_step  # noqa: E402

failures = 0


def check(ok, what):
    global failures
    print(("ok " if ok else "FAIL ") + what)
    failures += 0 if ok else 1


def program(work, script):
    """A command that counts its runs in work/runs, then runs script with
    the run's number in $n."""
    path = os.path.join(work, "program.sh")
    with open(path, "w") as f:
        f.write('n=$(($(cat "%s/runs" 2>/dev/null || echo 0) + 1)); echo $n > "%s/runs"\n%s\n' % (work, work, script))
    return ["sh", path]


def runs(work):
    with open(os.path.join(work, "runs")) as f:
        return int(f.read())


CASES = [
    # name, script, expected exit status, expected runs, retry announced
    ("silent once, then fine", '[ $n -gt 1 ] && { echo rendered; exit 0; }; exit 1', 0, 2, True),
    ("silent twice", "exit 1", 1, 2, True),
    ("says why", 'echo "zentrice-host: no such file" >&2; exit 1', 1, 1, False),
    ("says why on stdout", "echo half done; exit 3", 3, 1, False),
    ("fine at once", "echo rendered", 0, 1, False),
]

for name, script, status, count, announced in CASES:
    with tempfile.TemporaryDirectory() as work:
        printed = io.StringIO()
        with redirect_stdout(printed):
            result = run_step("eq warm (win64)", program(work, script))
        check(result.returncode == status, "%s: exit status %d" % (name, result.returncode))
        check(runs(work) == count, "%s: ran %d times" % (name, runs(work)))
        said = "eq warm (win64): exited 1 without a word; running it once more" in printed.getvalue()
        check(said == announced, "%s: the second run %s" % (name, "announced" if said else "not announced"))

with tempfile.TemporaryDirectory() as work:
    with redirect_stdout(io.StringIO()):
        silent = run_step("reverb hall (Pro Tools module)", program(work, "exit 1"))
        spoken = run_step("gate tight (native)", program(work, 'printf "no\\nplug-in\\n" >&2; exit 2'))
    check(failure_text("reverb hall (Pro Tools module)", silent) ==
          "reverb hall (Pro Tools module): exit status 1: no output", failure_text("x", silent))
    check(failure_text("gate tight (native)", spoken) == "gate tight (native): exit status 2: no plug-in",
          failure_text("x", spoken))

print("%d failed" % failures)
sys.exit(1 if failures else 0)
