# zentrice_add_effect_plugin(<effect>
#     SOURCES <plug-in class sources> DSP <engine library> ENTRY <entry source>
#     VST <library target> WINDOWS_NAME <library name on Windows>
#     ALLOC_TEST <allocation test source>
#     [TESTS <plug-in test sources> | TEST_TARGET <existing test program>])
#
# Builds an effect plug-in from the directory of <effect>: the class library
# zentrice_<effect>, its plug-in tests (a program <effect>_plugin_tests made
# of TESTS, or TEST_TARGET linked with the class), the VST 2 library (64-bit
# Windows and native; the 32-bit build carries the effect in the Pro Tools
# module instead), the native allocation test <effect>_plugin_alloc_tests
# from ALLOC_TEST, the end-to-end <effect>_render
# test through tests/render_check.py, the <effect>_validate battery of
# zentrice-host validate on the installed library, the <effect>_exports
# check and, with ZENTRICE_TSAN, <effect>_thread_tsan (the second-thread
# check under ThreadSanitizer).
function(zentrice_add_effect_plugin effect)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DSP;ENTRY;VST;WINDOWS_NAME;TEST_TARGET;ALLOC_TEST" "SOURCES;TESTS")
    set(lib zentrice_${effect})
    add_library(${lib} STATIC ${arg_SOURCES})
    target_link_libraries(${lib} PUBLIC ${arg_DSP} zentrice_effects zentrice_options)

    # The plug-in tests create it through its factory.
    if(arg_TEST_TARGET)
        set(tests ${arg_TEST_TARGET})
        target_link_libraries(${tests} PRIVATE ${lib})
    else()
        set(tests ${effect}_plugin_tests)
        zentrice_add_test(${tests} SOURCES ${arg_TESTS} LIBS ${lib})
    endif()
    # Its test installs set the one InstallDir value of the (Wine) registry.
    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK zentrice_install_dir)

    if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        return()
    endif()
    if(WIN32)
        set(output_name "${arg_WINDOWS_NAME}")
    else()
        set(output_name "${arg_VST}")
    endif()
    zentrice_add_vst_plugin(${arg_VST}
        SOURCES ${arg_ENTRY}
        LIBS ${lib}
        OUTPUT_NAME "${output_name}")

    # Processing allocates nothing once the first block has run: counted by a
    # program of its own, since it replaces the global allocation functions.
    if(NOT CMAKE_CROSSCOMPILING)
        zentrice_add_test(${effect}_plugin_alloc_tests SOURCES ${arg_ALLOC_TEST} LIBS ${lib})
    endif()

    # End to end through the library as installed (layout file in Resources,
    # the install folder in the registry or its stand-in), driven by
    # zentrice-host and checked against the effect's independent reference.
    if(EXISTS ${PROJECT_SOURCE_DIR}/tools/zentrice-host/main.cpp)
        if(CMAKE_CROSSCOMPILING)
            set(host ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zentrice-host>)
            set(wine --wine ${CMAKE_CROSSCOMPILING_EMULATOR})
        else()
            set(host $<TARGET_FILE:zentrice-host>)
            set(wine "")
        endif()
        add_test(NAME ${effect}_render
            COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/render_check.py
                --work ${CMAKE_CURRENT_BINARY_DIR}/render-check
                --plugin $<TARGET_FILE:${arg_VST}>
                ${wine}
                -- ${host})
        # Installs set the one InstallDir value of the prefix: one render at a time.
        set_tests_properties(${effect}_render PROPERTIES TIMEOUT 600 RESOURCE_LOCK zentrice_install_dir)
        if(CMAKE_CROSSCOMPILING)
            set_tests_properties(${effect}_render PROPERTIES FIXTURES_REQUIRED wine)
        endif()

        # The host-grade validation battery on the library as installed.
        add_test(NAME ${effect}_validate
            COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/reference/validate_harness.py
                --work ${CMAKE_CURRENT_BINARY_DIR}/validate
                --plugin $<TARGET_FILE:${arg_VST}>
                ${wine}
                -- ${host})
        set_tests_properties(${effect}_validate PROPERTIES TIMEOUT 600 RESOURCE_LOCK zentrice_install_dir)
        if(CMAKE_CROSSCOMPILING)
            set_tests_properties(${effect}_validate PROPERTIES FIXTURES_REQUIRED wine)
        endif()

        # Under ThreadSanitizer: the second-thread check alone, any race
        # report fails it. Natively each install has its own registry file.
        if(ZENTRICE_TSAN AND NOT CMAKE_CROSSCOMPILING)
            add_test(NAME ${effect}_thread_tsan
                COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/reference/validate_harness.py
                    --work ${CMAKE_CURRENT_BINARY_DIR}/thread-tsan
                    --plugin $<TARGET_FILE:${arg_VST}>
                    --only "parameter changes from a second thread"
                    -- ${host})
            set_tests_properties(${effect}_thread_tsan PROPERTIES TIMEOUT 600
                ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
        endif()
    endif()

    # The library exports VSTPluginMain and main and nothing else.
    if(WIN32)
        set(export_tool ${CMAKE_OBJDUMP})
    else()
        set(export_tool ${CMAKE_NM})
    endif()
    add_test(NAME ${effect}_exports
        COMMAND ${CMAKE_COMMAND} -DTOOL=${export_tool} -DWINDOWS=${WIN32}
                -DLIBRARY=$<TARGET_FILE:${arg_VST}> -P ${PROJECT_SOURCE_DIR}/vst/tests/CheckExports.cmake)
endfunction()
