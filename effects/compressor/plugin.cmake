# The compressor plug-in: the class Zentrice::Compressor, the VST 2 library
# "Zentrice Compressor 64" (natively ZentriceCompressor64.so) and the tests
# that drive it. Included by CMakeLists.txt in this directory.

add_library(zentrice_compressor STATIC Compressor.cpp)
target_link_libraries(zentrice_compressor PUBLIC zentrice_compressor_dsp zentrice_effects zentrice_options)

# The plug-in tests create it through its factory.
zentrice_add_test(compressor_plugin_tests SOURCES tests/CompressorTest.cpp LIBS zentrice_compressor)
# Its test installs set the one InstallDir value of the (Wine) registry.
set_tests_properties(compressor_plugin_tests PROPERTIES RESOURCE_LOCK zentrice_install_dir)

# The VST 2 library: 64-bit Windows and native; the 32-bit build carries the
# compressor in the Pro Tools module instead.
if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
endif()
if(WIN32)
    set(comp_output_name "Zentrice Compressor 64")
else()
    set(comp_output_name "ZentriceCompressor64")
endif()
zentrice_add_vst_plugin(ZentriceCompressor64
    SOURCES CompressorEntry.cpp
    LIBS zentrice_compressor
    OUTPUT_NAME "${comp_output_name}")

# Processing allocates nothing once the first block has run: counted by a
# program of its own, since it replaces the global allocation functions.
if(NOT CMAKE_CROSSCOMPILING)
    zentrice_add_test(compressor_plugin_alloc_tests
        SOURCES tests/alloc/CompressorAllocTest.cpp
        LIBS zentrice_compressor)
endif()

# End to end through the library as installed, driven by zentrice-host and
# checked against the independent float32 model of the engine.
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/zentrice-host/main.cpp)
    if(CMAKE_CROSSCOMPILING)
        set(comp_host ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zentrice-host>)
        set(comp_wine --wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    else()
        set(comp_host $<TARGET_FILE:zentrice-host>)
        set(comp_wine "")
    endif()
    add_test(NAME compressor_render
        COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/render_check.py
            --work ${CMAKE_CURRENT_BINARY_DIR}/render-check
            --plugin $<TARGET_FILE:ZentriceCompressor64>
            ${comp_wine}
            -- ${comp_host})
    # Installs set the one InstallDir value of the prefix: one render at a time.
    set_tests_properties(compressor_render PROPERTIES TIMEOUT 600 RESOURCE_LOCK zentrice_install_dir)
    if(CMAKE_CROSSCOMPILING)
        set_tests_properties(compressor_render PROPERTIES FIXTURES_REQUIRED wine)
    endif()
endif()

# The library exports VSTPluginMain and main and nothing else.
if(WIN32)
    set(comp_export_tool ${CMAKE_OBJDUMP})
else()
    set(comp_export_tool ${CMAKE_NM})
endif()
add_test(NAME compressor_exports
    COMMAND ${CMAKE_COMMAND} -DTOOL=${comp_export_tool} -DWINDOWS=${WIN32}
            -DLIBRARY=$<TARGET_FILE:ZentriceCompressor64> -P ${PROJECT_SOURCE_DIR}/vst/tests/CheckExports.cmake)
