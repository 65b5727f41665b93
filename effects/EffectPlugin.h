// The pattern the suite's four effect classes share: construction on the
// host adapter of the build (EffectBase.h) with the effect's identity, the
// engine run on 32-bit copies of each block (or bypassed while the effect
// is off), the level follower that feeds the editor's level meter, the
// compressor's and gate's gain-reduction hand-over, and the reaction to the
// host's sample rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/IPlugFactory.h"
#include "core/MiniDsp.h"
#include "effects/EffectBase.h"
#include "effects/LevelFollower.h"

namespace Zentrice
{

// Maker of the suite, as every effect hands it to the base.
constexpr char kMakerName[] = "Morvantic";
constexpr char kMakerUrl[] = "https://www.morvantic.com";
constexpr char kMakerEmail[] = "support@morvantic.com";
constexpr std::int32_t kMakerId = static_cast<std::int32_t>(FourCharCode('M', 'R', 'V', 'T'));
constexpr int kEffectVersion = 262;
constexpr char kEffectChannelIO[] = "1-1+0 2-2+0";
// Shown when the layout file cannot be read, i.e. the installation is broken.
constexpr char kResourceErrorText[] = "There was an error loading a resource, please re-install this software";

class EffectPlugin : public EffectBase
{
public:
    // Constructs the base with the effect's identity (effect's display name,
    // code, category) and the parameter count of the layout document's
    // "parameter" declarations; the Pro Tools adapter ignores hostCallback.
    // handsOverGainReduction: the compressor and the gate, whose engines
    // report their smallest gain. [host][allocates]
    EffectPlugin(HostCallback hostCallback, IPlugResources* resources, const SuiteEffect& effect, const char* category,
                 bool handsOverGainReduction);
    ~EffectPlugin() override; // [host]

    // Runs the block on float copies: ProcessStage while the engine is
    // enabled, otherwise input channels 0 and 1 pass to outputs 0 and 1
    // (rounded to float) and the level falls. Blocks longer than the scratch
    // buffers run in slices. Then the gain-reduction hand-over, when kept.
    // [audio][caller locks]
    void ProcessBlock(double** in, double** out, int frames) final;
    // The same on the host's 32-bit buffers, with no 64-bit copies:
    // ProcessStage reads the host's inputs (copied first when outputs
    // overlap them other than in place) and writes the host's outputs, or
    // the scratch when accumulating. Stereo in and out only.
    // [audio][caller locks]
    bool ProcessFloatSlice(const float* const* in, float* const* out, int frames, bool accumulate) override;
    // Grows the float scratch buffers to the new block size.
    // [host][caller locks][allocates]
    void OnBlockSizeChanged() override;
    // Runs SampleRateChanged with the stored rate. [host][caller locks]
    void OnSampleRateChanged(double rate) override;

    // The engine's smallest gain since the last hand-over becomes the
    // gain-reduction value, unless the engine has not run since (2.0).
    // [audio][caller locks]
    virtual void GainReductionHandOver();
    // Follows the host's rate: the level follower's coefficients here; the
    // effects add their own time constants and designs (and take the lock
    // themselves). [host][caller locks]
    virtual void SampleRateChanged(double rate);

    // Written by the audio thread, read by the editor's meters.
    // [any thread, lock-free]
    const std::atomic<float>& PublishedLevel() const { return mPublishedLevel; }
    const std::atomic<float>& GainReductionValue() const { return mGainReduction; }

    // [host, audio][caller locks]
    const LevelFollower& Follower() const { return mFollower; }
    DspMeterRecord* MeterRecord() { return &mMeterRecord; }
    // Frames the float scratch buffers hold.
    int ScratchFrames() const { return mScratchFrames; }

protected:
    // The engine's part of one block, on float buffers of two channels each.
    // [audio][caller locks]
    virtual void ProcessStage(float** in, float** out, int frames) = 0;
    // The block while the effect is off: input channels 0 and 1 pass to
    // outputs 0 and 1 unchanged (out may be in). An effect that reports a
    // latency passes them through the same delay. [audio][caller locks]
    virtual void BypassStage(float** in, float** out, int frames);

    // The editor's part of construction around the effect's own steps:
    // creates the editor at the layout's size; then, inside one handler for
    // layout errors, start() (the engine's start), the editor's background,
    // declare() (the parameter declarations and laws), every value moved
    // onto the host's grid, the controls from the layout with the suite's
    // factory, and the meters' sources (the first meter shows the published
    // level; for an effect that hands over its gain reduction, the second
    // shows that). Then attaches the editor. A
    // std::runtime_error in between shows a message box captioned with the
    // maker and the effect's name and the error's text, frees the editor
    // (its windows with it) and is thrown on. [host][allocates]
    void BuildWithEditor(const std::function<void()>& start, const std::function<void()>& declare);
    // The controls bound to each of indexes take the parameter's value.
    // [host, audio][caller locks]
    void RefreshControls(std::initializer_list<int> indexes);

    // Lends the engine the meter record; ProcessBlock runs it from now on.
    // The caller runs the engine's Init afterwards. [host]
    void BindEngine(MiniDsp* engine);
    // Sets up the parameters from the layout's declarations. A layout that
    // did not load throws LayoutError with kResourceErrorText (the editor's
    // background image will be the first thing to fail then); layout faults
    // throw LayoutError with their own text. [host][allocates]
    void DeclareLayoutParameters();
    // The parameter at index when the layout declared it, else null: an
    // index the layout declared nothing for maps onto nothing. [host][locked]
    const IPlugParam* DeclaredParamAt(int index) const;
    // Runs the level follower over two channels and publishes the level.
    // [audio][caller locks]
    void FollowLevel(const float* a, const float* b, int frames);
    // For engines that run the follower in their own loop: the follower to
    // hand them, then PublishLevel with its state. [audio][caller locks]
    LevelFollower& EngineFollower() { return mFollower; }
    void PublishLevel() { mPublishedLevel.store(mFollower.State(), std::memory_order_relaxed); }

private:
    static int LayoutParameterCount(IPlugResources* resources);
    // False when memory ran out; the buffers then stay as they were.
    bool GrowScratch(int frames);
    // One slice; inputs and outputs: how many of the stage's two channels
    // the base's arrays hold (0 for a null array).
    void RunSlice(double** in, int inputs, double** out, int outputs, int offset, int frames);
    // The float part of a slice: ProcessStage while the engine is enabled,
    // otherwise the bypass copy. out may be in.
    void RunStage(float** in, float** out, int frames);

    LevelFollower mFollower;
    DspMeterRecord mMeterRecord = {{0, 0}, 0.0f};
    MiniDsp* mEngine = nullptr;
    std::atomic<float> mPublishedLevel{0.0f};
    // No reduction until the engine first reports (a gain of 0 would show
    // the meter full before any audio).
    std::atomic<float> mGainReduction{1.0f};
    bool mHandsOverGainReduction;
    // Two input and two output channels of mScratchFrames floats each.
    std::vector<float> mScratch;
    float* mFloatIn[2] = {nullptr, nullptr};
    float* mFloatOut[2] = {nullptr, nullptr};
    int mScratchFrames = 0;
};

} // namespace Zentrice
