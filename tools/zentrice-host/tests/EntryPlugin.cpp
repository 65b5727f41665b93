// A stereo pass-through plug-in whose library exports the entry points the
// build asks for: "main" with ENTRY_MAIN, "VSTPluginMain" with
// ENTRY_VSTPLUGINMAIN, neither without both. Each entry names itself in the
// effect name, so a test sees which one the host called.

#include <cstdint>
#include <cstring>

#include "platform/VstInterface.h"

#ifdef _WIN32
#define ENTRY_EXPORT extern "C" __declspec(dllexport)
#else
#define ENTRY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{
struct Instance
{
    AEffect record;
    const char* name;
};

std::intptr_t ZENTRICE_VST_CALL Dispatch(AEffect* effect, std::int32_t opcode, std::int32_t, std::intptr_t, void* ptr,
                                         float)
{
    Instance* instance = static_cast<Instance*>(effect->object);
    switch (opcode)
    {
    case VstOpcode::Close:
        delete instance;
        return 1;
    case VstOpcode::GetEffectName:
        if (!ptr)
            return 0;
        std::strncpy(static_cast<char*>(ptr), instance->name, VstTextSize::EffectName - 1);
        static_cast<char*>(ptr)[VstTextSize::EffectName - 1] = '\0';
        return 1;
    case VstOpcode::GetPlugCategory:
        return VstCategory::Effect;
    case VstOpcode::GetVstVersion:
        return 2400;
    default:
        return 0;
    }
}

void ZENTRICE_VST_CALL ProcessReplacing(AEffect*, float** inputs, float** outputs, std::int32_t frames)
{
    for (int c = 0; c < 2; ++c)
    {
        for (std::int32_t i = 0; i < frames; ++i)
            outputs[c][i] = inputs[c][i];
    }
}

void ZENTRICE_VST_CALL SetParameter(AEffect*, std::int32_t, float)
{
}

float ZENTRICE_VST_CALL GetParameter(AEffect*, std::int32_t)
{
    return 0.0f;
}

// A new instance's record, its effect name saying which entry made it.
[[maybe_unused]] AEffect* NewInstance(const char* name)
{
    Instance* instance = new Instance;
    std::memset(&instance->record, 0, sizeof instance->record);
    instance->name = name;
    AEffect& record = instance->record;
    record.magic = kVstMagic;
    record.dispatcher = &Dispatch;
    record.setParameter = &SetParameter;
    record.getParameter = &GetParameter;
    record.numInputs = 2;
    record.numOutputs = 2;
    record.flags = VstEffectFlags::CanReplacing;
    record.object = instance;
    record.uniqueId = VstFourCC('Z', 'e', 'E', 'p');
    record.version = 1;
    record.processReplacing = &ProcessReplacing;
    return &record;
}
} // namespace

#ifdef ENTRY_VSTPLUGINMAIN
ENTRY_EXPORT AEffect* ZENTRICE_VST_CALL VSTPluginMain(VstHostCallback)
{
    return NewInstance("entered through VSTPluginMain");
}
#endif

#ifdef ENTRY_MAIN
// "main" as the symbol's name: a C++ function cannot be called main.
ENTRY_EXPORT AEffect* ZENTRICE_VST_CALL EnteredThroughMain(VstHostCallback) __asm__("main");
AEffect* ZENTRICE_VST_CALL EnteredThroughMain(VstHostCallback)
{
    return NewInstance("entered through main");
}
#endif

#if !defined(ENTRY_MAIN) && !defined(ENTRY_VSTPLUGINMAIN)
// No entry point: a library a host cannot use as a plug-in.
ENTRY_EXPORT int EntryPluginHasNoEntry()
{
    return 0;
}
#endif
