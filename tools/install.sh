#!/bin/sh
# Installs plug-ins the way the suite is laid out on a user's machine, for
# tests, the demo and users:
#   DEST/<plug-in library>...            (the host's plug-in folder)
#   DEST/Zentrice/Resources/*.xml, *.png  (the suite's install folder)
# and points the registry value InstallDir of
# HKLM\Software\Morvantic\MVZentriceSuite.dll at DEST/Zentrice:
#   --wine RUNNER  in the Wine prefix RUNNER uses (RUNNER is a build's
#                  wine-loader or wine-run script, or "wine"), in the
#                  registry's 32-bit view;
#   otherwise      in the stand-in file DEST/zentrice-registry.txt, which
#                  the environment variable ZENTRICE_REGISTRY must name
#                  (the script prints the line to export it).
# usage: tools/install.sh [--wine RUNNER] PLUGIN... DEST
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
wine=""
if [ "${1:-}" = "--wine" ]; then
    [ $# -ge 2 ] || { echo "install.sh: --wine wants a runner" >&2; exit 2; }
    wine=$2
    shift 2
fi
if [ $# -lt 2 ]; then
    echo "usage: tools/install.sh [--wine RUNNER] PLUGIN... DEST" >&2
    exit 2
fi

# The last argument is the destination; the others are plug-in libraries.
for dest in "$@"; do :; done
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
suite="$dest/Zentrice"
mkdir -p "$suite/Resources"

n=$#
i=1
for plugin in "$@"; do
    [ "$i" -lt "$n" ] || break
    i=$((i + 1))
    [ -f "$plugin" ] || { echo "install.sh: no plug-in library $plugin" >&2; exit 1; }
    cp "$plugin" "$dest/"
done

for file in "$here"/resources/*.xml "$here"/resources/*.png; do
    [ -f "$file" ] && cp "$file" "$suite/Resources/"
done

if [ -n "$wine" ]; then
    # Wine maps the Linux root to drive Z:.
    windows_path="Z:$(printf '%s' "$suite" | tr '/' '\\')"
    "$wine" reg add 'HKLM\Software\Morvantic\MVZentriceSuite.dll' /v InstallDir /t REG_SZ \
        /d "$windows_path" /reg:32 /f >/dev/null
else
    printf 'HKLM\\Software\\Morvantic\\MVZentriceSuite.dll\\\\InstallDir=%s\n' "$suite" \
        > "$dest/zentrice-registry.txt"
    echo "export ZENTRICE_REGISTRY='$dest/zentrice-registry.txt'"
fi
