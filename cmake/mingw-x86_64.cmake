# Cross toolchain: 64-bit Windows (the VST 2 plug-ins).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZENTRICE_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
