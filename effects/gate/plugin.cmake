# The gate plug-in: the class Zentrice::Gate, the VST 2 library
# "Zentrice Gate 64" (natively ZentriceGate64.so) and the tests that drive it.
# Included by CMakeLists.txt in this directory.

add_library(zentrice_gate STATIC Gate.cpp)
target_link_libraries(zentrice_gate PUBLIC zentrice_gate_dsp zentrice_effects zentrice_options)

# The plug-in tests create it through its factory.
zentrice_add_test(gate_plugin_tests SOURCES tests/GateTest.cpp LIBS zentrice_gate)
# Its test installs set the one InstallDir value of the (Wine) registry.
set_tests_properties(gate_plugin_tests PROPERTIES RESOURCE_LOCK zentrice_install_dir)

# The VST 2 library: 64-bit Windows and native; the 32-bit build carries the
# gate in the Pro Tools module instead.
if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
endif()
if(WIN32)
    set(gate_output_name "Zentrice Gate 64")
else()
    set(gate_output_name "ZentriceGate64")
endif()
zentrice_add_vst_plugin(ZentriceGate64
    SOURCES GateEntry.cpp
    LIBS zentrice_gate
    OUTPUT_NAME "${gate_output_name}")

# Processing allocates nothing once the first block has run: counted by a
# program of its own, since it replaces the global allocation functions.
if(NOT CMAKE_CROSSCOMPILING)
    zentrice_add_test(gate_plugin_alloc_tests
        SOURCES tests/alloc/GateAllocTest.cpp
        LIBS zentrice_gate)
endif()

# End to end through the library as installed, driven by zentrice-host and
# checked against an independent float32 model of the gate.
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/zentrice-host/main.cpp)
    if(CMAKE_CROSSCOMPILING)
        set(gate_host ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zentrice-host>)
        set(gate_wine --wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    else()
        set(gate_host $<TARGET_FILE:zentrice-host>)
        set(gate_wine "")
    endif()
    add_test(NAME gate_render
        COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/render_check.py
            --work ${CMAKE_CURRENT_BINARY_DIR}/render-check
            --plugin $<TARGET_FILE:ZentriceGate64>
            ${gate_wine}
            -- ${gate_host})
    # Installs set the one InstallDir value of the prefix: one render at a time.
    set_tests_properties(gate_render PROPERTIES TIMEOUT 600 RESOURCE_LOCK zentrice_install_dir)
    if(CMAKE_CROSSCOMPILING)
        set_tests_properties(gate_render PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endif()

# The library exports VSTPluginMain and main and nothing else.
if(WIN32)
    set(gate_export_tool ${CMAKE_OBJDUMP})
else()
    set(gate_export_tool ${CMAKE_NM})
endif()
add_test(NAME gate_exports
    COMMAND ${CMAKE_COMMAND} -DTOOL=${gate_export_tool} -DWINDOWS=${WIN32}
            -DLIBRARY=$<TARGET_FILE:ZentriceGate64> -P ${PROJECT_SOURCE_DIR}/vst/tests/CheckExports.cmake)
