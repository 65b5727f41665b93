# The equaliser plug-in: the class Zentrice::Equaliser, the VST 2 library
# "Zentrice EQ 64" (natively ZentriceEQ64.so) and the tests that drive it.
# Included by CMakeLists.txt in this directory.

add_library(zentrice_equaliser STATIC Equaliser.cpp)
target_link_libraries(zentrice_equaliser PUBLIC zentrice_equaliser_dsp zentrice_effects zentrice_options)

# The plug-in tests (tests/EqualiserTest.cpp) create it through its factory.
target_link_libraries(equaliser_tests PRIVATE zentrice_equaliser)
# Its test installs set the one InstallDir value of the (Wine) registry.
set_tests_properties(equaliser_tests PROPERTIES RESOURCE_LOCK zentrice_install_dir)

# The VST 2 library: 64-bit Windows and native; the 32-bit build carries the
# equaliser in the Pro Tools module instead.
if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
endif()
if(WIN32)
    set(eq_output_name "Zentrice EQ 64")
else()
    set(eq_output_name "ZentriceEQ64")
endif()
zentrice_add_vst_plugin(ZentriceEQ64
    SOURCES EqualiserEntry.cpp
    LIBS zentrice_equaliser
    OUTPUT_NAME "${eq_output_name}")

# Processing allocates nothing once the first block has run: counted by a
# program of its own, since it replaces the global allocation functions.
if(NOT CMAKE_CROSSCOMPILING)
    zentrice_add_test(equaliser_plugin_alloc_tests
        SOURCES tests/alloc/EqualiserAllocTest.cpp
        LIBS zentrice_equaliser)
endif()

# End to end through the library as installed (layout file in Resources, the
# install folder in the registry or its stand-in), driven by zentrice-host and
# checked against an independent reference of the four bands.
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/zentrice-host/main.cpp)
    if(CMAKE_CROSSCOMPILING)
        set(eq_host ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zentrice-host>)
        set(eq_wine --wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    else()
        set(eq_host $<TARGET_FILE:zentrice-host>)
        set(eq_wine "")
    endif()
    add_test(NAME equaliser_render
        COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/render_check.py
            --work ${CMAKE_CURRENT_BINARY_DIR}/render-check
            --plugin $<TARGET_FILE:ZentriceEQ64>
            ${eq_wine}
            -- ${eq_host})
    # Installs set the one InstallDir value of the prefix: one render at a time.
    set_tests_properties(equaliser_render PROPERTIES TIMEOUT 600 RESOURCE_LOCK zentrice_install_dir)
    if(CMAKE_CROSSCOMPILING)
        set_tests_properties(equaliser_render PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endif()

# The library exports VSTPluginMain and main and nothing else.
if(WIN32)
    set(eq_export_tool ${CMAKE_OBJDUMP})
else()
    set(eq_export_tool ${CMAKE_NM})
endif()
add_test(NAME equaliser_exports
    COMMAND ${CMAKE_COMMAND} -DTOOL=${eq_export_tool} -DWINDOWS=${WIN32}
            -DLIBRARY=$<TARGET_FILE:ZentriceEQ64> -P ${PROJECT_SOURCE_DIR}/vst/tests/CheckExports.cmake)
