# Runs the Windows test programs under Wine, in a prefix of the build tree's
# own. One wineserver is kept alive for the whole CTest run: a test fixture
# starts it (creating the prefix the first time) and another stops it.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(wine_loader /usr/lib/wine/wine64)
else()
    set(wine_loader /usr/lib/wine/wine)
endif()
set(ZENTRICE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")

set(wine_env "export WINEPREFIX='${ZENTRICE_WINEPREFIX}'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
export WINESERVER=/usr/lib/wine/wineserver64
unset DISPLAY WAYLAND_DISPLAY")

file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/wine-run" @ONLY CONTENT
"#!/bin/sh
# Runs one Windows program in the build tree's Wine prefix.
${wine_env}
exec ${wine_loader} \"$@\"
")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/wine-start" @ONLY CONTENT
"#!/bin/sh
# Starts the persistent wineserver, then boots the session (creating the
# prefix when missing).
${wine_env}
set -e
mkdir -p \"$WINEPREFIX\"
$WINESERVER -p </dev/null >/dev/null 2>&1 || true
# Boot the session here, with its output going nowhere: otherwise the first
# test program starts the system services, and they inherit (and hold open)
# that program's output pipe, so CTest would wait for them.
# wineboot may report a failure under load although the prefix is complete:
# what counts is the Windows folder it leaves (the registry files are only
# written when the persistent server saves them); one retry when it is missing.
windows_dir=\"$WINEPREFIX/drive_c/windows/system32\"
boot() {
    if [ -d \"$windows_dir\" ]; then
        ${wine_loader} wineboot.exe </dev/null >/dev/null 2>&1 || true
    else
        ${wine_loader} wineboot.exe -i </dev/null >/dev/null 2>&1 || true
    fi
}
boot
[ -d \"$windows_dir\" ] || { sleep 2; boot; }
[ -d \"$windows_dir\" ]
")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/wine-stop" @ONLY CONTENT
"#!/bin/sh
${wine_env}
$WINESERVER -k >/dev/null 2>&1 || true
")
file(CHMOD "${CMAKE_BINARY_DIR}/wine-run" "${CMAKE_BINARY_DIR}/wine-start" "${CMAKE_BINARY_DIR}/wine-stop"
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")

add_test(NAME wine.start COMMAND "${CMAKE_BINARY_DIR}/wine-start")
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME wine.stop COMMAND "${CMAKE_BINARY_DIR}/wine-stop")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
