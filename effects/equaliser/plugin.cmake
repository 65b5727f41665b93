# The equaliser plug-in: the class Zentrice::Equaliser, the VST 2 library
# "Zentrice EQ 64" (natively ZentriceEQ64.so) and the tests that drive it
# (tests/EqualiserTest.cpp, part of equaliser_tests). Included by
# CMakeLists.txt in this directory.
zentrice_add_effect_plugin(equaliser
    SOURCES Equaliser.cpp
    DSP zentrice_equaliser_dsp
    TEST_TARGET equaliser_tests
    ALLOC_TEST tests/alloc/EqualiserAllocTest.cpp
    ENTRY EqualiserEntry.cpp
    VST ZentriceEQ64
    WINDOWS_NAME "Zentrice EQ 64")
