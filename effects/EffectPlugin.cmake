# zentrice_add_effect_engine(<effect> SOURCES <engine sources> [LIBS <libraries>]
#     TESTS <engine test sources> ALLOC_TEST <allocation test source>
#     BENCH <benchmark source>)
#
# An effect's engine: the static library zentrice_<effect>_dsp (on the core
# and LIBS), its unit tests <effect>_tests, the allocation count
# <effect>_alloc_tests (a program of its own, since it replaces the global
# allocation functions) and, natively with Debian's libbenchmark-dev, the
# benchmark <effect>_bench.
function(zentrice_add_effect_engine effect)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ALLOC_TEST;BENCH" "SOURCES;LIBS;TESTS")
    set(dsp zentrice_${effect}_dsp)
    add_library(${dsp} STATIC ${arg_SOURCES})
    target_link_libraries(${dsp} PUBLIC zentrice_core ${arg_LIBS} zentrice_options)
    zentrice_add_test(${effect}_tests SOURCES ${arg_TESTS} LIBS ${dsp})
    zentrice_add_test(${effect}_alloc_tests SOURCES ${arg_ALLOC_TEST} LIBS ${dsp})
    if(NOT CMAKE_CROSSCOMPILING)
        find_package(benchmark QUIET)
        if(benchmark_FOUND)
            add_executable(${effect}_bench ${arg_BENCH})
            target_link_libraries(${effect}_bench PRIVATE ${dsp} benchmark::benchmark zentrice_options)
        endif()
    endif()
endfunction()

# zentrice_add_effect_plugin(<effect>
#     SOURCES <plug-in class sources> DSP <engine library> ENTRY <entry source>
#     VST <library target> WINDOWS_NAME <library name on Windows>
#     ALLOC_TEST <allocation test source> TESTS <plug-in test sources>
#     PRESET_TEST <built-in presets test source>)
#
# Builds an effect plug-in from the directory of <effect>: the class library
# zentrice_<effect> (and zentrice_<effect>_protools on the Pro Tools adapter
# where the module is built), its plug-in tests <effect>_plugin_tests, the test of its
# built-in presets <effect>_preset_tests, the VST 2 library (64-bit
# Windows and native; the 32-bit build carries the effect in the Pro Tools
# module instead), the native allocation test <effect>_plugin_alloc_tests
# from ALLOC_TEST, the end-to-end <effect>_render
# test through tests/render_check.py, the <effect>_validate battery of
# zentrice-host validate on the installed library, the <effect>_exports
# check and, with ZENTRICE_TSAN, <effect>_thread_tsan (the second-thread
# check under ThreadSanitizer).
function(zentrice_add_effect_plugin effect)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DSP;ENTRY;VST;WINDOWS_NAME;ALLOC_TEST;PRESET_TEST" "SOURCES;TESTS")
    set(lib zentrice_${effect})
    add_library(${lib} STATIC ${arg_SOURCES})
    target_link_libraries(${lib} PUBLIC ${arg_DSP} zentrice_effects zentrice_options)
    # The same class on the Pro Tools adapter, for the Pro Tools module.
    if(ZENTRICE_EFFECTS_FOR_PROTOOLS)
        add_library(${lib}_protools STATIC ${arg_SOURCES})
        target_link_libraries(${lib}_protools PUBLIC ${arg_DSP} zentrice_effects_protools zentrice_options)
    endif()

    # The plug-in tests create it through its factory. Their installs set
    # the one InstallDir value of the (Wine) registry.
    zentrice_add_test(${effect}_plugin_tests SOURCES ${arg_TESTS} LIBS ${lib})
    zentrice_add_test(${effect}_preset_tests SOURCES ${arg_PRESET_TEST} LIBS ${lib} zentrice_presets)
    set_tests_properties(${effect}_plugin_tests ${effect}_preset_tests PROPERTIES RESOURCE_LOCK zentrice_install_dir)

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
    # End to end through the library as installed (layout file in Resources,
    # the install folder in the registry or its stand-in), driven by
    # zentrice-host: <effect>_render checks it against the effect's
    # independent reference, <effect>_validate runs the host-grade battery.
    # Installs set the one InstallDir value of the prefix: one at a time.
    if(CMAKE_CROSSCOMPILING)
        set(host ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zentrice-host>)
        set(wine --wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    else()
        set(host $<TARGET_FILE:zentrice-host>)
        set(wine "")
    endif()
    foreach(check render validate)
        if(check STREQUAL render)
            set(script ${CMAKE_CURRENT_SOURCE_DIR}/tests/render_check.py)
        else()
            set(script ${PROJECT_SOURCE_DIR}/tests/reference/validate_harness.py)
        endif()
        add_test(NAME ${effect}_${check}
            COMMAND ${Python3_EXECUTABLE} ${script}
                --work ${CMAKE_CURRENT_BINARY_DIR}/${check}
                --plugin $<TARGET_FILE:${arg_VST}>
                ${wine}
                -- ${host})
        set_tests_properties(${effect}_${check} PROPERTIES TIMEOUT 600 RESOURCE_LOCK zentrice_install_dir)
        if(CMAKE_CROSSCOMPILING)
            set_tests_properties(${effect}_${check} PROPERTIES FIXTURES_REQUIRED wine)
        endif()
    endforeach()

    # Under ThreadSanitizer: the second-thread check alone, any race report
    # fails it. Natively each install has its own registry file.
    if(ZENTRICE_TSAN AND NOT CMAKE_CROSSCOMPILING)
        add_test(NAME ${effect}_thread_tsan
            COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/reference/validate_harness.py
                --work ${CMAKE_CURRENT_BINARY_DIR}/thread-tsan
                --plugin $<TARGET_FILE:${arg_VST}>
                --only "parameter changes from a second thread"
                -- ${host})
        set_tests_properties(${effect}_thread_tsan PROPERTIES TIMEOUT 600
            ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
    endif()

    zentrice_add_export_check(${effect}_exports ${arg_VST})
endfunction()
