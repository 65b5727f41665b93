#include "effects/compressor/OmbriskCompressorDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zentrice
{

void CompressorNoiseTable::Fill()
{
    // 32-bit linear congruential generator; each value keeps the sign and
    // seven mantissa bits of the state under the fixed exponent of 2^-67.
    std::uint32_t b = 1;
    for (float& value : mValues)
    {
        b = b * 1234567u + 890123u;
        const std::uint32_t bits = (b & 0x9E7F0000u) | 0x1E000000u;
        std::memcpy(&value, &bits, sizeof value);
    }
    mReadIndex = 0;
}

OmbriskCompressorDsp::OmbriskCompressorDsp()
{
    mEnabled = true;
    mSilentThreshold = 1e-4f;
    mClipThreshold = 0.971628f;
}

bool OmbriskCompressorDsp::Init()
{
    mRecord = mMeterRecord;
    if (mRecord)
        mRecord->smallestGain = 1.0f;
    BindIndicators(/*inputSlot=*/0, /*outputSlot=*/1);
    mNoise.Fill();
    return true;
}

void OmbriskCompressorDsp::Reset()
{
    if (mRecord)
        mRecord->smallestGain = 1.0f;
    MiniDsp::Reset();
}

void OmbriskCompressorDsp::SetParam(std::int16_t id, float value)
{
    switch (id)
    {
    case kInputGainId:
        mInputGain.Start(value);
        break;
    case kOutputGainId:
        mOutputGain.Start(value);
        break;
    case kThresholdId:
        mThreshold = value;
        break;
    case kRatioId:
        mRatio = value;
        break;
    case kAttackId:
        mAttack = value;
        mAttackComplement = value + 1.0f;
        break;
    case kReleaseId:
        mRelease = value;
        break;
    default:
        break;
    }
}

int OmbriskCompressorDsp::Process(float** in, int nIn, float** out, int nOut, int frames)
{
    return ProcessThrough(CompressorKernel::kFastForms, in, nIn, out, nOut, frames);
}

int OmbriskCompressorDsp::ProcessPlain(float** in, int nIn, float** out, int nOut, int frames)
{
    return ProcessThrough(CompressorKernel::kPlainForms, in, nIn, out, nOut, frames);
}

int OmbriskCompressorDsp::ProcessThrough(const CompressorKernel::Forms& forms, float** in, int nIn, float** out,
                                         int nOut, int frames)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;
    const CompressorKernel::Settings settings{mThreshold, mRatio, mAttack, mAttackComplement, mRelease};
    CompressorKernel::State state{mAttackState, mEnvelope, mRecord ? mRecord->smallestGain : 1.0f, mInputGain,
                                  mOutputGain};
    int done = 0;
    while (done < frames)
    {
        // A chunk ends before the noise read wraps.
        const int n = std::min({frames - done, kChunkFrames, (CompressorNoiseTable::kSize - mNoise.ReadIndex()) / 2});
        float inputPeaks[kChunkFrames];
        float outputPeaks[kChunkFrames];
        const CompressorKernel::Buffers buffers{
            in[0] + done, in[1] + done, out[0] + done, out[1] + done, mNoise.Values() + mNoise.ReadIndex(),
            inputPeaks,   outputPeaks};
        forms.run(settings, state, buffers, n);
        mNoise.Advance(2 * n);
        if (!mSuspended)
        {
            RunIndicatorOver(forms, kInputSide, inputPeaks, n);
            RunIndicatorOver(forms, kOutputSide, outputPeaks, n);
        }
        done += n;
    }

    mInputGain = state.inputGain;
    mOutputGain = state.outputGain;
    if (mRecord)
        mRecord->smallestGain = state.smallestGain;
    // A NaN or infinity in S or E would stay there for good (and E = NaN
    // means no gain reduction at all): start the gain computer afresh so the
    // next finite block compresses again.
    const bool finite = std::isfinite(state.attackState) && std::isfinite(state.envelope);
    mAttackState = finite ? state.attackState : 0.0f;
    mEnvelope = finite ? state.envelope : 0.0f;
    return frames;
}

void OmbriskCompressorDsp::RunIndicatorOver(const CompressorKernel::Forms& forms, IndicatorSide side,
                                            const float* peaks, int frames)
{
    // The window's peak is a maximum, so the frames up to the end of each
    // window go through the base's indicator in one step with their largest
    // peak.
    const Indicator& indicator = mIndicators[side];
    int done = 0;
    while (done < frames)
    {
        const int run = std::min(kWindowFrames - indicator.frames, frames - done);
        AdvanceIndicator(side, run, forms.largestPeak(peaks + done, run));
        done += run;
    }
}

} // namespace Zentrice
