#include "effects/reverb/Reverb.h"

#include <stdexcept>

#include "effects/Factories.h"

namespace Zentrice
{

Reverb::Reverb(HostCallback hostCallback, IPlugResources* resources)
    : EffectPlugin(hostCallback, resources, kReverbEffect, "Reverb", /*handsOverGainReduction=*/false)
{
    BindEngine(&mEngine);
    BuildWithEditor(
        [this] {
            // An engine that cannot start must not reach the host.
            if (!mEngine.Init())
                throw std::runtime_error("the reverb's engine did not start");
        },
        // No laws: every mapping works on the normalised value.
        [this] { DeclareLayoutParameters(); });
}

Reverb::~Reverb() = default;

void Reverb::OnParameterChanged(int index)
{
    LockGuard lock(InstanceLock());
    EffectPlugin::OnParameterChanged(index);
    const IPlugParam* param = DeclaredParamAt(index);
    if (!param)
        return;
    const double n = param->NormalizedValue();

    switch (index)
    {
    case kPower:
        // On resumes, off resets (clears the tail), then the enabled flag.
        mEngine.SetEnabled(n >= 0.5);
        return;
    case kMix:
        mEngine.SetParam(OmbriskVerbKernel::kWetId, ReverbWetFor(n));
        mEngine.SetParam(OmbriskVerbKernel::kDryId, ReverbDryFor(n));
        return;
    case kSize:
        mEngine.SetParam(OmbriskVerbKernel::kRoomId, ReverbRoomFor(n));
        return;
    case kBrightness:
        mEngine.SetParam(OmbriskVerbKernel::kDampingId, ReverbDampingFor(n));
        return;
    case kTone:
    {
        // The mode first, so the pole's coefficients are those of the mode.
        const ReverbTone tone = ReverbToneFor(n);
        mEngine.SetParam(OmbriskVerbKernel::kFilterModeId, tone.mode);
        mEngine.SetParam(OmbriskVerbKernel::kFilterPoleId, tone.pole);
        return;
    }
    default:
        return;
    }
}

void Reverb::ProcessStage(float** in, float** out, int frames)
{
    // The level meter follows the output: the engine steps the follower over
    // its outputs inside its own loop, as if it had run after the engine.
    mEngine.ProcessFollowing(in, 2, out, 2, frames, &EngineFollower());
    PublishLevel();
}

IPlugFactory* ReverbFactory()
{
    return SuiteFactory<Reverb, kReverbId>(kReverbEffect);
}

} // namespace Zentrice
