"""Installs one plug-in library as the render checks do (tools/install.sh;
the registry stand-in file natively, the Wine prefix's registry otherwise)
and runs zentrice-host validate on the installed copy. The exit status is
the host's.

usage: validate_harness.py --work DIR --plugin LIB [--wine RUNNER] -- HOST...
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_harness import install_from_arguments  # noqa: E402


def main():
    args, plugin, env = install_from_arguments()
    sys.stdout.flush()
    return subprocess.run(args.host + ["validate", plugin], env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
