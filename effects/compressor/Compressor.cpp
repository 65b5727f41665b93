/*
 * Builds the compressor plug-in on the shared effect base. The constructor binds the engine and
 * starts it, then shapes the ratio, attack and release parameters once the layout has declared
 * them. Under the instance lock, each parameter change becomes one engine setting through the
 * compressor's mapping functions. Attack and release also depend on the sample rate, so a rate
 * change maps them again. Each processing stage runs the engine on the stereo block and feeds the
 * level follower either from the input before processing or from the output after it, as the meter
 * source parameter chooses.
 */
#include "effects/compressor/Compressor.h"

#include <new>

#include "effects/Factories.h"

namespace Zentrice
{

namespace
{
constexpr char kRatioFormat[] = "%2.1f:1";
constexpr char kRatioInfinityText[] = "OO:1";
} // namespace

Compressor::Compressor(HostCallback hostCallback, IPlugResources* resources)
    : EffectPlugin(hostCallback, resources, kCompressorEffect, "Dynamics", /*handsOverGainReduction=*/true)
{
    BindEngine(&mEngine);
    BuildWithEditor(
        [this] {
            // A compressor without its engine would pass silence: no
            // instance then.
            if (!mEngine.Init())
                throw std::bad_alloc();
        },
        [this] {
            DeclareLayoutParameters();
            // A layout that declares fewer parameters leaves the ratio's law and display as the
            // base sets them, instead of reaching past the declared list.
            if (kCompressorRatio < NParams())
            {
                IPlugParam* ratio = ParamAt(kCompressorRatio);
                ratio->SetLaw(kLawLog);
                ratio->SetDisplayFormat(kRatioFormat);
                // The top of the range is the brick wall.
                ratio->AddDisplayText(ratio->Max(), kRatioInfinityText, /*showUnits=*/false);
            }
            for (int index : {kCompressorAttack, kCompressorRelease})
            {
                if (index < NParams())
                    ParamAt(index)->SetLaw(kLawLog2);
            }
        });
}

Compressor::~Compressor() = default;

void Compressor::OnParameterChanged(int index)
{
    LockGuard lock(InstanceLock());
    EffectPlugin::OnParameterChanged(index);
    const IPlugParam* param = DeclaredParamAt(index);
    if (!param)
        return;
    // Every mapping starts from the value as a float.
    const double v = static_cast<double>(static_cast<float>(param->Value()));
    const double n = param->NormalizedValue();

    switch (index)
    {
    case kCompressorOnOff:
        // The on/off switch and the meter source go by the normalised value, so anything from 0.5
        // up counts as on.
        mEngine.SetEnabled(n >= 0.5);
        break;
    case kCompressorInputGain:
        mEngine.SetParam(OmbriskCompressorDsp::kInputGainId, CompressorGainFromDb(v));
        break;
    case kCompressorOutputGain:
        mEngine.SetParam(OmbriskCompressorDsp::kOutputGainId, CompressorGainFromDb(v));
        break;
    case kCompressorThreshold:
        // NaN too ends at the lowest threshold.
        mEngine.SetParam(OmbriskCompressorDsp::kThresholdId,
                         CompressorThresholdFromDb(v >= kLowestThresholdDb ? v : kLowestThresholdDb));
        break;
    case kCompressorRatio:
        mEngine.SetParam(OmbriskCompressorDsp::kRatioId, CompressorRatioFactor(v));
        break;
    case kCompressorAttack:
    case kCompressorRelease:
        // Both share one path because their engine values are counted in frames and need the
        // current rate, not just the parameter.
        MapTimeParameter(index);
        break;
    case kCompressorMeterSource:
        mMeterSourceInput = n >= 0.5;
        break;
    default:
        break;
    }
}

void Compressor::MapTimeParameter(int index)
{
    const IPlugParam* param = DeclaredParamAt(index);
    if (!param)
        return;
    const double rate = SampleRate();
    if (index == kCompressorAttack)
    {
        const float a = CompressorAttackCoefficient(param->Value(), rate);
        mEngine.SetParam(OmbriskCompressorDsp::kAttackId, a);
    }
    else
    {
        mEngine.SetParam(OmbriskCompressorDsp::kReleaseId, CompressorReleaseMultiplier(param->Value(), rate));
    }
}

void Compressor::SampleRateChanged(double rate)
{
    // The host may change the rate from another thread than the audio's.
    LockGuard lock(InstanceLock());
    // The base stores the new rate first, and MapTimeParameter reads it back through SampleRate(),
    // so this call must come before the remapping.
    EffectPlugin::SampleRateChanged(rate);
    // The attack and release are counted in frames: map them anew.
    MapTimeParameter(kCompressorAttack);
    MapTimeParameter(kCompressorRelease);
    RefreshControls({kCompressorAttack, kCompressorRelease});
}

void Compressor::ProcessStage(float** in, float** out, int frames)
{
    if (mMeterSourceInput)
    {
        // The input is measured before Process writes the output, since the outputs may share the
        // inputs' buffers.
        FollowLevel(in[0], in[1], frames);
        mEngine.Process(in, 2, out, 2, frames);
    }
    else
    {
        mEngine.Process(in, 2, out, 2, frames);
        FollowLevel(out[0], out[1], frames);
    }
}

IPlugFactory* CompressorFactory()
{
    return SuiteFactory<Compressor, kCompressorId>(kCompressorEffect);
}

} // namespace Zentrice
