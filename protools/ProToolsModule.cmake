# The 32-bit Windows side of the Pro Tools module: the module DLL
# ("Zentrice Plug-in Suite.dpm") bound to the host's libraries through
# import libraries made from our .def files, its resource file, and the
# road test: a stand-in host and stand-in host libraries that load, open,
# drive and close the module under Wine.

find_program(ZENTRICE_DLLTOOL NAMES ${ZENTRICE_TRIPLET}-dlltool REQUIRED)

# Import libraries of the host's libraries.
set(protools_import_libs)
foreach(host_library DAE DigiExt DSI DSPManager)
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/windows/${host_library}.def)
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/imports/lib${host_library}.a)
    add_custom_command(OUTPUT ${lib}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/imports
        COMMAND ${ZENTRICE_DLLTOOL} -d ${def} -l ${lib}
        DEPENDS ${def}
        COMMENT "Import library of ${host_library}.dll")
    list(APPEND protools_import_libs ${lib})
endforeach()
add_custom_target(protools_imports DEPENDS ${protools_import_libs})

set(ZENTRICE_PROTOOLS_MODULE_DIR ${CMAKE_CURRENT_BINARY_DIR}/module)
set(module_name "Zentrice Plug-in Suite")

# The module's version resource: the project's version, the module's name
# and the suite's maker.
enable_language(RC)
set(module_maker "Morvantic")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/ZentricePlugInSuite.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/ZentricePlugInSuite.rc @ONLY)

add_library(ZentricePlugInSuite MODULE
    windows/HostImports.cpp
    windows/ModuleEntry.cpp
    windows/ZentricePlugInSuite.def
    ${CMAKE_CURRENT_BINARY_DIR}/ZentricePlugInSuite.rc)
target_link_libraries(ZentricePlugInSuite PRIVATE zentrice_protools zentrice_options ${protools_import_libs})
add_dependencies(ZentricePlugInSuite protools_imports)
set_target_properties(ZentricePlugInSuite PROPERTIES
    PREFIX "" OUTPUT_NAME "${module_name}" SUFFIX ".dpm"
    LIBRARY_OUTPUT_DIRECTORY ${ZENTRICE_PROTOOLS_MODULE_DIR})

# The resource file beside the module.
set(resource_source ${CMAKE_CURRENT_SOURCE_DIR}/resources/ZentricePlugInSuite.rsrc.txt)
set(resource_file "${ZENTRICE_PROTOOLS_MODULE_DIR}/${module_name}.dpm.rsr")
add_custom_command(OUTPUT ${resource_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZENTRICE_PROTOOLS_MODULE_DIR}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_resource_file.py
            ${resource_source} ${resource_file}
    DEPENDS ${resource_source} ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_resource_file.py
    COMMENT "The module's resource file")
add_custom_target(ZentricePlugInSuiteResources ALL DEPENDS ${resource_file})
add_dependencies(ZentricePlugInSuite ZentricePlugInSuiteResources)

# ---- the road test

set(road_dir ${CMAKE_CURRENT_BINARY_DIR}/road)

# zentrice_protools_stand_in(target OUTPUT_NAME name DIRECTORY dir SOURCES ... DEF def)
function(zentrice_protools_stand_in target)
    cmake_parse_arguments(S "" "OUTPUT_NAME;DIRECTORY;DEF" "SOURCES" ${ARGN})
    add_library(${target} MODULE ${S_SOURCES} ${S_DEF})
    target_link_libraries(${target} PRIVATE zentrice_options)
    set_target_properties(${target} PROPERTIES
        PREFIX "" OUTPUT_NAME ${S_OUTPUT_NAME} LIBRARY_OUTPUT_DIRECTORY ${S_DIRECTORY})
endfunction()

set(stand_in_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/standin)
# DAE.dll twice: one that takes the module's open and close procedures, one
# without that hook, so that the module opens itself.
file(READ ${stand_in_dir}/StandInDAE.def dae_exports)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/StandInDAEHook.def "${dae_exports}SetPlugInOpenAndCloseProcs\n")
configure_file(${stand_in_dir}/StandInDAE.def ${CMAKE_CURRENT_BINARY_DIR}/StandInDAESelf.def COPYONLY)
zentrice_protools_stand_in(StandInDAEHook OUTPUT_NAME DAE DIRECTORY ${road_dir}/hook
    SOURCES ${stand_in_dir}/StandInDAE.cpp DEF ${CMAKE_CURRENT_BINARY_DIR}/StandInDAEHook.def)
zentrice_protools_stand_in(StandInDAESelf OUTPUT_NAME DAE DIRECTORY ${road_dir}/self
    SOURCES ${stand_in_dir}/StandInDAE.cpp DEF ${CMAKE_CURRENT_BINARY_DIR}/StandInDAESelf.def)
zentrice_protools_stand_in(StandInDigiExt OUTPUT_NAME DigiExt DIRECTORY ${road_dir}
    SOURCES ${stand_in_dir}/StandInDigiExt.cpp DEF ${stand_in_dir}/StandInDigiExt.def)
zentrice_protools_stand_in(StandInDSI OUTPUT_NAME DSI DIRECTORY ${road_dir}
    SOURCES ${stand_in_dir}/StandInDSI.cpp DEF ${stand_in_dir}/StandInDSI.def)
zentrice_protools_stand_in(StandInDSPManager OUTPUT_NAME DSPManager DIRECTORY ${road_dir}
    SOURCES ${stand_in_dir}/StandInDSPManager.cpp DEF ${stand_in_dir}/StandInDSPManager.def)

add_executable(StandInHost ${stand_in_dir}/StandInHost.cpp)
target_link_libraries(StandInHost PRIVATE zentrice_options version)
set_target_properties(StandInHost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${road_dir})
add_dependencies(StandInHost ZentricePlugInSuite StandInDAEHook StandInDAESelf StandInDigiExt StandInDSI
    StandInDSPManager)

# The plug-ins read the layouts of the source tree (its "resources" folder
# is the install folder's Resources to Windows' case-blind names); the
# program names it in "InstallDir" while it runs.
foreach(mode hook self)
    add_test(NAME protools_road_${mode}
        COMMAND StandInHost ${mode} "../module/${module_name}.dpm" ${mode} "Z:${PROJECT_SOURCE_DIR}")
    set_tests_properties(protools_road_${mode} PROPERTIES
        WORKING_DIRECTORY ${road_dir} FIXTURES_REQUIRED wine TIMEOUT 120 RESOURCE_LOCK zentrice_install_dir)
endforeach()

# The module's exports and its imports from the host's libraries, by name,
# decoration and ordinal.
add_test(NAME protools_module_binding
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/check_module_binding.py
            ${CMAKE_OBJDUMP} $<TARGET_FILE:ZentricePlugInSuite>)

# The equaliser's editor hosted in a host's view through the custom UI, in
# real windows: under Wine on an X server and in a prefix of the test's own
# (it installs the suite there).
add_executable(protools_custom_ui_window_tests tests/CustomUIWindowTest.cpp)
target_link_libraries(protools_custom_ui_window_tests PRIVATE zentrice_protools zentrice_draw GTest::gtest_main
    zentrice_options user32 gdi32 advapi32)
target_compile_definitions(protools_custom_ui_window_tests PRIVATE
    "ZENTRICE_TEST_OUTPUT_DIR=\"Z:${CMAKE_CURRENT_BINARY_DIR}\""
    "ZENTRICE_RESOURCES_DIR=\"Z:${PROJECT_SOURCE_DIR}/resources\"")
add_test(NAME protools_custom_ui_window_tests
    COMMAND sh ${PROJECT_SOURCE_DIR}/editor/win32/tests/xvfb-wine.sh "${CMAKE_CURRENT_BINARY_DIR}/customui-wineprefix"
            "${wine_loader}" $<TARGET_FILE:protools_custom_ui_window_tests> --gtest_color=no)
set_tests_properties(protools_custom_ui_window_tests PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TIMEOUT 300 RESOURCE_LOCK zentrice_x_display)

# ---- the render road: the stand-in render host renders through the
# module's worker callback and compares each effect with its VST 2 class
# library rendered in the same process ("check"), and times both ("bench").
# The suite's layouts and images are laid out as installed; the program
# points "InstallDir" there while it runs.
set(render_install ${road_dir}/render-install)
set(render_resources)
file(GLOB render_resource_files ${PROJECT_SOURCE_DIR}/resources/*.xml ${PROJECT_SOURCE_DIR}/resources/*.png)
foreach(file ${render_resource_files})
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${render_install}/Resources/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${render_install}/Resources/${name}
        DEPENDS ${file})
    list(APPEND render_resources ${render_install}/Resources/${name})
endforeach()
add_custom_target(StandInRenderResources DEPENDS ${render_resources})

add_executable(StandInRender ${stand_in_dir}/StandInRender.cpp)
target_link_libraries(StandInRender PRIVATE zentrice_equaliser zentrice_compressor zentrice_gate zentrice_reverb
    zentrice_options)
set_target_properties(StandInRender PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${road_dir})
add_dependencies(StandInRender StandInHost StandInRenderResources)

foreach(mode check bench)
    add_test(NAME protools_render_${mode}
        COMMAND StandInRender ${mode} "../module/${module_name}.dpm" hook render-install)
    set_tests_properties(protools_render_${mode} PROPERTIES
        WORKING_DIRECTORY ${road_dir} FIXTURES_REQUIRED wine TIMEOUT 600 RESOURCE_LOCK zentrice_install_dir)
endforeach()

# ---- the parameters' value texts: the module's texts compared with the VST 2
# build of each effect, made in the program, and read back through the
# module.
add_executable(StandInTexts ${stand_in_dir}/StandInTexts.cpp)
target_link_libraries(StandInTexts PRIVATE zentrice_equaliser zentrice_compressor zentrice_gate zentrice_reverb
    zentrice_options)
set_target_properties(StandInTexts PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${road_dir})
add_dependencies(StandInTexts StandInHost)
add_test(NAME protools_control_texts
    COMMAND StandInTexts "../module/${module_name}.dpm" hook "Z:${PROJECT_SOURCE_DIR}")
set_tests_properties(protools_control_texts PROPERTIES
    WORKING_DIRECTORY ${road_dir} FIXTURES_REQUIRED wine TIMEOUT 120 RESOURCE_LOCK zentrice_install_dir)

# ---- the view road: the stand-in host shows each effect's editor in a
# Pro Tools view, in real windows under Wine on an X server and in a prefix
# of the test's own; a knob clicked and dragged, the view closed, reopened
# and deleted open. Screenshots go to the build tree ("views_*.png").
# The hooking DAE's exports are read from its list when configuring.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stand_in_dir}/StandInDAE.def)
add_executable(StandInViews ${stand_in_dir}/StandInViews.cpp)
target_link_libraries(StandInViews PRIVATE zentrice_draw zentrice_options user32 gdi32 advapi32)
set_target_properties(StandInViews PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${road_dir})
add_dependencies(StandInViews StandInHost)
add_test(NAME protools_views
    COMMAND sh ${PROJECT_SOURCE_DIR}/editor/win32/tests/xvfb-wine.sh "${CMAKE_CURRENT_BINARY_DIR}/views-wineprefix"
            "${wine_loader}" $<TARGET_FILE:StandInViews> "../module/${module_name}.dpm" hook "Z:${PROJECT_SOURCE_DIR}"
            "${CMAKE_CURRENT_BINARY_DIR}/views")
set_tests_properties(protools_views PROPERTIES
    WORKING_DIRECTORY ${road_dir} FIXTURES_REQUIRED wine TIMEOUT 300 RESOURCE_LOCK zentrice_x_display)
