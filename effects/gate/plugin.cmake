# The gate plug-in: the class Zentrice::Gate, the VST 2 library
# "Zentrice Gate 64" (natively ZentriceGate64.so) and the tests that drive it.
# Included by CMakeLists.txt in this directory.
zentrice_add_effect_plugin(gate
    SOURCES Gate.cpp
    DSP zentrice_gate_dsp
    TESTS tests/GateTest.cpp
    ALLOC_TEST tests/alloc/GateAllocTest.cpp
    ENTRY GateEntry.cpp
    VST ZentriceGate64
    WINDOWS_NAME "Zentrice Gate 64")
