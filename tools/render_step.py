"""One step of a render run as the demo and the render checks run it.

zentrice-host and the stand-in render host say why whenever they fail. Wine
now and then ends a program at its start with status 1 and no word (where
the loader's heap lands: tools/wine-loader.sh); such a step runs once more,
and says so.
"""
import subprocess


def run_step(step, command, **kwargs):
    """Runs command (a list) with its output captured as text; a failure
    without a word on stdout or stderr is printed, naming step, and the
    command runs a second time. Returns the last run's CompletedProcess."""
    result = _run(command, kwargs)
    if result.returncode != 0 and not (result.stdout.strip() or result.stderr.strip()):
        print("%s: exited %d without a word; running it once more" % (step, result.returncode), flush=True)
        result = _run(command, kwargs)
    return result


def failure_text(step, result):
    """What failed, how it exited and what it said, on one line."""
    said = result.stderr.strip() or result.stdout.strip() or "no output"
    return "%s: exit status %d: %s" % (step, result.returncode, " ".join(said.split()))


def _run(command, kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)
