#!/usr/bin/python3
"""The first Windows render in a Wine prefix just made, as the demo does it:
the build's wine-start makes the prefix and boots its session, the plug-in
is installed through wine-run, and the render runs with its output
captured. It must finish within a few seconds. A session booted twice has
two service managers, and each program opening the desktop waits out a
service start's timeout (10 s); and a desktop that the render opens itself
holds the render's output open until it closes. So the session must have
one service manager and a desktop of its own that outlives the render.

usage: first_run_test.py --scripts DIR --prefix PREFIX --plugin DLL HOST.exe
(DIR holds wine-start, wine-run and wine-stop of PREFIX, the test's own.)
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

import numpy as np

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))

# Generous for a loaded machine; a service start's timeout alone is 10 s.
RENDER_BOUND_SECONDS = 8.0
# Longer than a desktop that programs opened stays open once they are gone.
IDLE_SECONDS = 4.0


def session_processes(prefix, image):
    """The processes of the prefix's session running IMAGE (a Windows name)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                environ = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                program = f.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if ("WINEPREFIX=" + prefix).encode() in environ and program.lower().endswith("\\" + image):
            found.append(int(pid))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scripts", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("host")
    args = parser.parse_args()

    scripts = os.path.abspath(args.scripts)
    prefix = os.path.abspath(args.prefix)
    wine_run = os.path.join(scripts, "wine-run")
    work = os.path.join(scripts, "work")
    subprocess.run([os.path.join(scripts, "wine-stop")])
    shutil.rmtree(prefix, ignore_errors=True)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = 0
    try:
        start = time.monotonic()
        subprocess.run([os.path.join(scripts, "wine-start")], check=True, stdin=subprocess.DEVNULL, timeout=300)
        print("the prefix was made and booted in %.1f s" % (time.monotonic() - start))

        managers = session_processes(prefix, "services.exe")
        ok = len(managers) == 1
        print("%s the session has %d service manager(s), expected 1" % ("ok" if ok else "FAIL", len(managers)))
        failures += 0 if ok else 1

        install = os.path.join(work, "install")
        subprocess.run(["sh", os.path.join(ROOT, "tools", "install.sh"), "--wine", wine_run, args.plugin, install],
                       check=True, stdout=subprocess.DEVNULL, timeout=300)
        time.sleep(IDLE_SECONDS)
        desktops = session_processes(prefix, "explorer.exe")
        ok = len(desktops) == 1
        print("%s the session has %d desktop process(es) a while after the boot, expected 1"
              % ("ok" if ok else "FAIL", len(desktops)))
        failures += 0 if ok else 1

        rate = 48000
        signal = np.random.default_rng(1).uniform(-0.5, 0.5, (rate // 2, 2)).astype("<f4")
        raw_in = os.path.join(work, "in.f32")
        raw_out = os.path.join(work, "out.f32")
        signal.tofile(raw_in)
        plugin = os.path.join(install, os.path.basename(args.plugin))
        start = time.monotonic()
        run = subprocess.run([wine_run, args.host, "render", plugin, raw_in, raw_out, "--rate", str(rate)],
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        seconds = time.monotonic() - start
        rendered = os.path.exists(raw_out) and os.path.getsize(raw_out) == signal.nbytes
        ok = run.returncode == 0 and rendered
        print("%s the first render exits %d and writes %s" % ("ok" if ok else "FAIL", run.returncode,
                                                              "every frame" if rendered else "not every frame"))
        if run.returncode != 0:
            print(run.stderr.strip())
        failures += 0 if ok else 1
        ok = seconds < RENDER_BOUND_SECONDS
        print("%s the first render took %.1f s, bound %.0f s" % ("ok" if ok else "FAIL", seconds,
                                                                 RENDER_BOUND_SECONDS))
        failures += 0 if ok else 1
        after = session_processes(prefix, "explorer.exe")
        ok = desktops and after == desktops
        print("%s the desktop the session opened is still open after the render" % ("ok" if ok else "FAIL"))
        failures += 0 if ok else 1
    finally:
        subprocess.run([os.path.join(scripts, "wine-stop")])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
