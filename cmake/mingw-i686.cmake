# Cross toolchain: 32-bit Windows (the Pro Tools module). SSE2 maths so that
# both Windows builds compute alike.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZENTRICE_TRIPLET i686-w64-mingw32)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
