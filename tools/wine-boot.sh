#!/bin/sh
# Boots the session of the Wine prefix WINEPREFIX (making the prefix when it
# is missing) with its output going nowhere: otherwise the first program run
# in the session starts the system services, and they inherit (and hold
# open) that program's output.
#   wine-boot.sh LOADER
# The loader boots the session itself, and makes or updates the prefix,
# before it runs a session's first program; that program is therefore a
# plain wineboot. "wineboot -i" would boot the session a second time: a
# second service manager beside the first, with which every service start
# (each desktop the session opens starts RpcSs) waits out its timeout.
set -u
loader=$1
windows_dir="$WINEPREFIX/drive_c/windows/system32"
boot() {
    "$loader" wineboot.exe </dev/null >/dev/null 2>&1 || true
}
# wineboot may report a failure under load although the prefix is complete:
# what counts is the Windows folder it leaves (the registry files are only
# written when the server saves them); one retry when it is missing.
mkdir -p "$WINEPREFIX"
boot
[ -d "$windows_dir" ] || { sleep 2; boot; }
[ -d "$windows_dir" ]
