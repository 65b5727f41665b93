# Runs the Windows test programs under Wine, in a prefix of the build tree's
# own. One wineserver is kept alive for the whole CTest run: a test fixture
# starts it (creating the prefix the first time) and another stops it.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(wine_system_loader /usr/lib/wine/wine64)
else()
    set(wine_system_loader /usr/lib/wine/wine)
endif()
set(ZENTRICE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")

# The loader every Windows program of the build starts through: Wine's own,
# with the address space laid out without randomisation
# (tools/wine-loader.sh says why).
set(wine_loader "${CMAKE_BINARY_DIR}/wine-loader")
file(CONFIGURE OUTPUT "${wine_loader}" @ONLY CONTENT
"#!/bin/sh
exec sh '${PROJECT_SOURCE_DIR}/tools/wine-loader.sh' ${wine_system_loader} \"$@\"
")
file(CHMOD "${wine_loader}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)

# Writes wine-run (runs one Windows program in PREFIX), wine-start (starts
# PREFIX's persistent wineserver and boots its session, making the prefix
# when missing) and wine-stop into DIR.
function(zentrice_wine_scripts dir prefix)
    set(wine_env "export WINEPREFIX='${prefix}'
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
export WINESERVER=/usr/lib/wine/wineserver64
unset DISPLAY WAYLAND_DISPLAY")
    file(CONFIGURE OUTPUT "${dir}/wine-run" @ONLY CONTENT
"#!/bin/sh
# Runs one Windows program in the build tree's Wine prefix.
${wine_env}
exec ${wine_loader} \"$@\"
")
    file(CONFIGURE OUTPUT "${dir}/wine-start" @ONLY CONTENT
"#!/bin/sh
# Starts the persistent wineserver, then boots the session (making the
# prefix when missing).
${wine_env}
mkdir -p \"$WINEPREFIX\"
$WINESERVER -p </dev/null >/dev/null 2>&1 || true
exec sh '${PROJECT_SOURCE_DIR}/tools/wine-boot.sh' --desktop ${wine_loader}
")
    file(CONFIGURE OUTPUT "${dir}/wine-stop" @ONLY CONTENT
"#!/bin/sh
${wine_env}
$WINESERVER -k >/dev/null 2>&1 || true
")
    file(CHMOD "${dir}/wine-run" "${dir}/wine-start" "${dir}/wine-stop"
        PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

zentrice_wine_scripts("${CMAKE_BINARY_DIR}" "${ZENTRICE_WINEPREFIX}")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")

add_test(NAME wine.start COMMAND "${CMAKE_BINARY_DIR}/wine-start")
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME wine.stop COMMAND "${CMAKE_BINARY_DIR}/wine-stop")
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
