// A stereo pass-through plug-in whose output depends on the block size by
// one ulp: the last frame of every block comes out one step above its input.
// Built twice: as is, two instances render alike (a deterministic plug-in
// with a block-size fault that only a bit-for-bit comparison finds); with
// BLOCK_ULP_INSTANCE_NOISE each instance also adds its own tiny constant, as
// a plug-in with per-instance noise against denormals does.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/VstInterface.h"

#ifdef _WIN32
#define BLOCK_ULP_EXPORT extern "C" __declspec(dllexport)
#else
#define BLOCK_ULP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace
{
// Instances made so far in this process.
std::uint32_t gInstances = 0;

struct Instance
{
    AEffect record;
    float offset; // added to every sample: the instance's "noise"
};

std::intptr_t ZENTRICE_VST_CALL Dispatch(AEffect* effect, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                                         float)
{
    switch (opcode)
    {
    case VstOpcode::Close:
        delete static_cast<Instance*>(effect->object);
        return 1;
    case VstOpcode::GetPlugCategory:
        return VstCategory::Effect;
    case VstOpcode::GetVstVersion:
        return 2400;
    default:
        return 0;
    }
}

void ZENTRICE_VST_CALL ProcessReplacing(AEffect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    const float offset = static_cast<Instance*>(effect->object)->offset;
    for (int c = 0; c < 2; ++c)
    {
        for (std::int32_t i = 0; i < frames; ++i)
            outputs[c][i] = inputs[c][i] + offset;
        if (frames > 0)
            outputs[c][frames - 1] = std::nextafter(outputs[c][frames - 1], 2.0f);
    }
}

void ZENTRICE_VST_CALL SetParameter(AEffect*, std::int32_t, float)
{
}

float ZENTRICE_VST_CALL GetParameter(AEffect*, std::int32_t)
{
    return 0.0f;
}
} // namespace

BLOCK_ULP_EXPORT AEffect* ZENTRICE_VST_CALL VSTPluginMain(VstHostCallback)
{
    Instance* instance = new Instance;
    std::memset(&instance->record, 0, sizeof instance->record);
    const std::uint32_t count = gInstances++;
#ifdef BLOCK_ULP_INSTANCE_NOISE
    // About -140 dB of a full-scale signal, different for each of 16 instances.
    instance->offset = 1e-8f * static_cast<float>(count % 16);
#else
    (void)count;
    instance->offset = 0.0f;
#endif
    AEffect& record = instance->record;
    record.magic = kVstMagic;
    record.dispatcher = &Dispatch;
    record.setParameter = &SetParameter;
    record.getParameter = &GetParameter;
    record.numInputs = 2;
    record.numOutputs = 2;
    record.flags = VstEffectFlags::CanReplacing;
    record.object = instance;
    record.uniqueId = VstFourCC('Z', 'b', 'U', 'p');
    record.version = 1;
    record.processReplacing = &ProcessReplacing;
    return &record;
}
