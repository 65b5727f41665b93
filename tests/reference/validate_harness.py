"""Installs one plug-in library as the render checks do (tools/install.sh;
the registry stand-in file natively, the Wine prefix's registry otherwise)
and runs zentrice-host validate on the installed copy. The exit status is
the host's.

usage: validate_harness.py --work DIR --plugin LIB [--wine RUNNER] -- HOST...
"""
import argparse
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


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
    sys.stdout.flush()
    return subprocess.run(args.host + ["validate", plugin], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
