#include "effects/gate/Gate.h"

#include <cmath>
#include <stdexcept>

#include "effects/Factories.h"

namespace Zentrice
{

Gate::Gate(HostCallback hostCallback, IPlugResources* resources)
    : EffectPlugin(hostCallback, resources, kGateEffect, "Dynamics", /*handsOverGainReduction=*/true)
{
    // The output is the input delayed by the look-ahead: reported as the
    // plug-in's latency, so that hosts compensate for it.
    SetLatencyFrames(QevGateDsp::kDelay);

    BindEngine(&mEngine);
    BuildWithEditor(
        [this] {
            // An engine that cannot start must not reach the host.
            if (!mEngine.Init())
                throw std::runtime_error("the gate's engine did not start");
        },
        [this] {
            DeclareLayoutParameters();
            const struct
            {
                int index;
                ParamLaw law;
            } laws[] = {
                {kThreshold, kLawDb}, {kRange, kLawDb}, {kAttack, kLawLog10}, {kRelease, kLawLog10}, {kHold, kLawLog}};
            for (const auto& entry : laws)
            {
                if (entry.index < NParams())
                    ParamAt(entry.index)->SetLaw(entry.law);
            }
        });
}

Gate::~Gate() = default;

void Gate::OnParameterChanged(int index)
{
    LockGuard lock(InstanceLock());
    EffectPlugin::OnParameterChanged(index);
    const IPlugParam* param = DeclaredParamAt(index);
    if (!param)
        return;
    const double v = param->Value();

    switch (index)
    {
    case kPower:
        mEngine.SetEnabled(param->NormalizedValue() >= 0.5);
        return;
    case kThreshold:
        // The close threshold first, 6 dB below but not under the minimum.
        mEngine.SetParam(QevGateDsp::kCloseThresholdId, GateCloseThresholdFor(v, param->Min()));
        mEngine.SetParam(QevGateDsp::kOpenThresholdId, static_cast<float>(v));
        return;
    case kAttack:
    case kHold:
    case kRelease:
        MapTimeParameter(index, v);
        mTimesMapped = static_cast<std::uint8_t>(mTimesMapped | (1u << index));
        return;
    case kRange:
        mEngine.SetParam(QevGateDsp::kRangeId, static_cast<float>(v));
        return;
    case kKeyMode:
        mEngine.SetParam(QevGateDsp::kKeyModeId, GateModeFor(param->NormalizedValue()));
        return;
    default:
        return;
    }
}

void Gate::MapTimeParameter(int index, double value)
{
    const double rate = SampleRate();
    switch (index)
    {
    case kAttack:
        mEngine.SetParam(QevGateDsp::kAttackStepId, GateStepFor(value, rate));
        return;
    case kHold:
        mEngine.SetParam(QevGateDsp::kHoldLengthId, GateHoldFor(value, rate));
        return;
    case kRelease:
        mEngine.SetParam(QevGateDsp::kReleaseStepId, GateStepFor(value, rate));
        return;
    default:
        return;
    }
}

void Gate::SampleRateChanged(double rate)
{
    LockGuard lock(InstanceLock());
    EffectPlugin::SampleRateChanged(rate);
    const double stored = SampleRate();
    if (!(stored > 0.0) || !std::isfinite(stored))
        return;
    // Steps per sample and the hold in samples depend on the rate: map the
    // time parameters again from their current values.
    for (int index : {kAttack, kHold, kRelease})
    {
        const IPlugParam* param = DeclaredParamAt(index);
        if (param && (mTimesMapped & (1u << index)))
            MapTimeParameter(index, param->Value());
    }
    RefreshControls({kAttack, kHold, kRelease});
}

void Gate::ProcessStage(float** in, float** out, int frames)
{
    // The level meter follows the input: the engine steps the follower over
    // its inputs inside its own loop, as if it had run before the engine.
    mEngine.ProcessFollowing(in, 2, out, 2, frames, &EngineFollower());
    PublishLevel();
}

void Gate::BypassStage(float** in, float** out, int frames)
{
    mEngine.PassDelayed(in[0], in[1], out[0], out[1], frames);
}

IPlugFactory* GateFactory()
{
    return SuiteFactory<Gate, kGateId>(kGateEffect);
}

} // namespace Zentrice
