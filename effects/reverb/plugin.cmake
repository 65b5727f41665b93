# The reverb plug-in: the class Zentrice::Reverb, the VST 2 library
# "Zentrice Reverb 64" (natively ZentriceReverb64.so) and the tests that
# drive it. Included by CMakeLists.txt in this directory.
zentrice_add_effect_plugin(reverb
    SOURCES Reverb.cpp
    DSP zentrice_reverb_dsp
    TESTS tests/ReverbTest.cpp
    ALLOC_TEST tests/alloc/ReverbAllocTest.cpp
    ENTRY ReverbEntry.cpp
    VST ZentriceReverb64
    WINDOWS_NAME "Zentrice Reverb 64")
