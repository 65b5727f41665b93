"""Installs one plug-in library as the render checks do (tools/install.sh;
the registry stand-in file natively, the Wine prefix's registry otherwise)
and runs zentrice-host validate on the installed copy. The exit status is
the host's.

usage: validate_harness.py --work DIR --plugin LIB [--wine RUNNER]
                           [--only "CHECK NAME"]... -- HOST...
--only runs just the named checks (zentrice-host validate --only).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_harness import install_from_arguments  # noqa: E402


def take_only_options():
    """Removes each --only NAME before "--" from sys.argv (the install step
    parses the rest) and returns the validate options they make."""
    end = sys.argv.index("--") if "--" in sys.argv else len(sys.argv)
    kept, only = [], []
    i = 1
    while i < end:
        if sys.argv[i] == "--only" and i + 1 < end:
            only += ["--only", sys.argv[i + 1]]
            i += 2
        else:
            kept.append(sys.argv[i])
            i += 1
    sys.argv[1:] = kept + sys.argv[end:]
    return only


def main():
    only = take_only_options()
    args, plugin, env = install_from_arguments()
    sys.stdout.flush()
    return subprocess.run(args.host + ["validate", plugin] + only, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
