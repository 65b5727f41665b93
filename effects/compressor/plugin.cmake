# The compressor plug-in: the class Zentrice::Compressor, the VST 2 library
# "Zentrice Compressor 64" (natively ZentriceCompressor64.so) and the tests
# that drive it. Included by CMakeLists.txt in this directory.
zentrice_add_effect_plugin(compressor
    SOURCES Compressor.cpp
    DSP zentrice_compressor_dsp
    TESTS tests/CompressorTest.cpp
    ALLOC_TEST tests/alloc/CompressorAllocTest.cpp
    ENTRY CompressorEntry.cpp
    VST ZentriceCompressor64
    WINDOWS_NAME "Zentrice Compressor 64")
