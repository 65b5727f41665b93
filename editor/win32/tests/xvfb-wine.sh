#!/bin/sh
# Runs a Windows program under Wine with a display: an X server of its own
# (Xvfb, on a free display number) and a Wine prefix booted on it, whose
# desktop then draws there.
#   xvfb-wine.sh PREFIX LOADER PROGRAM [ARGUMENTS...]
set -eu
export WINEPREFIX="$1"
loader=$2
shift 2
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
export WINESERVER=/usr/lib/wine/wineserver64
unset WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# Inside: no server left from an earlier display; the session booted on this
# display with its output going nowhere; the program; then every process of
# the prefix ended, so nothing outlives the X server.
boot="$(cd "$(dirname "$0")/../../.." && pwd)/tools/wine-boot.sh"
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" sh -c '
boot=$1
loader=$2
shift 2
"$WINESERVER" -k >/dev/null 2>&1 || true
sh "$boot" "$loader" || true
status=0
"$loader" "$@" || status=$?
"$WINESERVER" -k >/dev/null 2>&1 || true
exit $status
' xvfb-wine "$boot" "$loader" "$@"
