# Third-party libraries for the Windows builds.
#  - zlib: Debian's mingw-w64 package (found in the cross sysroot).
#  - libpng and TinyXML: Debian's source packages (fetched by tools/setup.sh
#    into .deps/src), cross-compiled once into a prefix inside the build tree.
#  - GoogleTest: Debian's sources in /usr/src/googletest, built with the tree.

set(ZENTRICE_DEPS_SRC "${PROJECT_SOURCE_DIR}/.deps/src" CACHE PATH "Fetched dependency sources")
set(ZENTRICE_DEPS_PREFIX "${CMAKE_BINARY_DIR}/deps")

find_package(ZLIB REQUIRED)

function(zentrice_find_source var pattern)
    file(GLOB dirs LIST_DIRECTORIES true "${ZENTRICE_DEPS_SRC}/${pattern}")
    list(FILTER dirs EXCLUDE REGEX "\\.(tar|dsc|gz|xz|bz2)")
    if(NOT dirs)
        message(FATAL_ERROR "No ${pattern} sources under ${ZENTRICE_DEPS_SRC}: run tools/setup.sh first")
    endif()
    list(GET dirs 0 dir)
    set(${var} "${dir}" PARENT_SCOPE)
endfunction()

# Configure, build and install one dependency into the prefix, unless an
# earlier configure run already did.
function(zentrice_build_dep name stamp)
    if(EXISTS "${ZENTRICE_DEPS_PREFIX}/${stamp}")
        return()
    endif()
    message(STATUS "Cross-building ${name} into ${ZENTRICE_DEPS_PREFIX}")
    set(bdir "${CMAKE_BINARY_DIR}/deps-build/${name}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -G Ninja ${ARGN}
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=${ZENTRICE_DEPS_PREFIX}
            -DCMAKE_PREFIX_PATH=${ZENTRICE_DEPS_PREFIX}
            -B ${bdir}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Configuring ${name} failed:\n${out}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${bdir} --target install
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Building ${name} failed:\n${out}")
    endif()
endfunction()

zentrice_find_source(png_src "libpng1.6-*")
zentrice_build_dep(libpng lib/libpng16.a
    -S ${png_src}
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON)

zentrice_find_source(tinyxml_src "tinyxml-*")
zentrice_build_dep(tinyxml lib/libtinyxml.a
    -S ${PROJECT_SOURCE_DIR}/cmake/tinyxml -DTINYXML_SOURCE_DIR=${tinyxml_src})

add_library(zentrice_png INTERFACE)
target_include_directories(zentrice_png SYSTEM INTERFACE ${ZENTRICE_DEPS_PREFIX}/include)
target_link_libraries(zentrice_png INTERFACE ${ZENTRICE_DEPS_PREFIX}/lib/libpng16.a ZLIB::ZLIB)

add_library(zentrice_tinyxml INTERFACE)
target_include_directories(zentrice_tinyxml SYSTEM INTERFACE ${ZENTRICE_DEPS_PREFIX}/include)
target_compile_definitions(zentrice_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(zentrice_tinyxml INTERFACE ${ZENTRICE_DEPS_PREFIX}/lib/libtinyxml.a)

# GoogleTest (with GoogleMock) from Debian's sources.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(t gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${t})
        add_library(GTest::${t} ALIAS ${t})
    endif()
endforeach()
