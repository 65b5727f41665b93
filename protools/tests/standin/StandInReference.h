// The VST 2 build of an effect, made in the stand-in program's own process
// to compare the module with: made through the effect's factory with a
// host callback that answers nothing, and closed when it goes. Each
// program opens it as it needs (rates, block size, speaker arrangements).
#pragma once

#include <cstdint>

#include "core/EditorLink.h"
#include "core/IPlugFactory.h"
#include "platform/Lock.h"
#include "platform/VstInterface.h"
#include "vst/IPlugVST.h"

namespace StandIn
{

inline std::intptr_t ZENTRICE_HOST_CALL QuietHost(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float)
{
    return 0;
}

class VstReference
{
public:
    // Made through factory on the VST 2 adapter; not made (Made() false)
    // when the factory's instance is not a VST 2 one.
    explicit VstReference(IPlugFactory* (*factory)())
    {
        IPlugBase* plug = factory()->CreatePlugin(&QuietHost);
        mPlug = dynamic_cast<IPlugVST*>(plug);
        if (!mPlug)
        {
            delete plug;
            return;
        }
        mEffect = mPlug->Record();
    }
    ~VstReference()
    {
        if (mEffect)
            Dispatch(VstOpcode::Close);
    }
    VstReference(const VstReference&) = delete;
    VstReference& operator=(const VstReference&) = delete;

    bool Made() const { return mEffect != nullptr; }
    IPlugVST* Plug() const { return mPlug; }

    // The parameter's normalised value as the module gives it, in double
    // precision: the VST 2 adapter's parameter road (the record's
    // setParameter takes a float, which cannot hold every host value's
    // normalised value).
    void SetParameter(int index, double normalised)
    {
        LockGuard lock(mPlug->InstanceLock());
        IPlugParam* param = mPlug->ParamAt(index);
        if (!param)
            return;
        param->SetFromNormalized(normalised);
        mPlug->OnParameterChanged(index);
        if (EditorLink* editor = mPlug->Editor())
            editor->UpdateControlsFromPlug(index, param->NormalizedValue(), /*normalised=*/true);
    }

protected:
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float option = 0.0f)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, option);
    }

    AEffect* Record() const { return mEffect; }

private:
    IPlugVST* mPlug = nullptr;
    AEffect* mEffect = nullptr;
};

} // namespace StandIn
