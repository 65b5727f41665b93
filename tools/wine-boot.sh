#!/bin/sh
# Boots the session of the Wine prefix WINEPREFIX, making the prefix when it
# is missing, with the boot's output going nowhere (the services that a
# session's first program starts would inherit and hold open its output).
#   wine-boot.sh [--desktop] LOADER
# --desktop then opens the session's desktop for the rest of the session:
# for a persistent server's session, which wineserver -k ends.
#
# The loader boots the session, making or updating the prefix, before it
# runs the session's first program, so that program is a plain wineboot.
# "wineboot -i" would boot it a second time: a second service manager
# beside the first, with which every service start waits out its timeout
# (10 s); each desktop the session opens starts one (RpcSs).
set -u
desktop=false
if [ "${1:-}" = "--desktop" ]; then
    desktop=true
    shift
fi
loader=$1
windows_dir="$WINEPREFIX/drive_c/windows/system32"
boot() {
    "$loader" wineboot.exe </dev/null >/dev/null 2>&1 || true
}
# A desktop that a program opens inherits that program's output and holds
# it open until the desktop closes, a second after the program's end; the
# one opened here has no output and stays open. It opens once the boot's
# own desktop has closed (beside an open desktop, another one ends at once);
# a desktop still open after 5 s is kept open already, e.g. by an earlier
# start of the same session, and is left as it is.
desktops() {
    for pid in $(pgrep -f 'explorer\.exe /desktop'); do
        grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
    done
}
open_desktop() {
    waited=0
    while [ -n "$(desktops)" ]; do
        [ $waited -lt 25 ] || return 0
        sleep 0.2
        waited=$((waited + 1))
    done
    "$loader" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
}
# wineboot may report a failure under load although the prefix is complete:
# what counts is the Windows folder it leaves (the registry files are only
# written when the server saves them); one retry when it is missing.
boot
[ -d "$windows_dir" ] || { sleep 2; boot; }
[ -d "$windows_dir" ] || exit 1
if $desktop; then
    open_desktop
fi
