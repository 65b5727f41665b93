# Third-party libraries for the native build: Debian's -dev packages.
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(GTest REQUIRED)

find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)

add_library(zentrice_png INTERFACE)
target_link_libraries(zentrice_png INTERFACE PNG::PNG ZLIB::ZLIB)

add_library(zentrice_tinyxml INTERFACE)
target_include_directories(zentrice_tinyxml SYSTEM INTERFACE ${TINYXML_INCLUDE_DIR})
target_compile_definitions(zentrice_tinyxml INTERFACE TIXML_USE_STL)
target_link_libraries(zentrice_tinyxml INTERFACE ${TINYXML_LIBRARY})
