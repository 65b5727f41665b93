#include "effects/EffectPlugin.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/Helpers.h"
#include "core/IPlugResources.h"
#include "core/IPlugXML.h"
#include "editor/EditorWindow.h"
#include "editor/controls/ControlFactory.h"
#include "editor/controls/SuiteControls.h"

namespace Zentrice
{

namespace
{
#ifndef ZENTRICE_EFFECT_FOR_PROTOOLS
// The base copies the identity; the temporary lives until it has.
const PluginIdentity* AddressOf(const PluginIdentity& identity)
{
    return &identity;
}
#endif

constexpr int kStageChannels = 2;

// The meters read these without a lock; they must never take one.
static_assert(std::atomic<float>::is_always_lock_free, "meter values are lock-free");
} // namespace

EffectPlugin::EffectPlugin(HostCallback hostCallback, IPlugResources* resources, const SuiteEffect& effect,
                           const char* category, bool handsOverGainReduction)
#ifdef ZENTRICE_EFFECT_FOR_PROTOOLS
    // The Pro Tools adapter fixes the channels, presets, maker and version.
    : IPlugRTAS(hostCallback, resources, LayoutParameterCount(resources), effect.displayName,
                static_cast<int>(effect.id), PluginIdentity::Make(kMakerId, static_cast<std::int32_t>(effect.id)),
                category),
#else
    : IPlugVST(hostCallback, resources, LayoutParameterCount(resources), kEffectChannelIO, 1, effect.displayName, "",
               kMakerName, kMakerUrl, kMakerEmail, kEffectVersion, static_cast<int>(effect.id), kMakerId,
               AddressOf(PluginIdentity::Make(kMakerId, static_cast<std::int32_t>(effect.id))), 0, false, false,
               category, false),
#endif
      mHandsOverGainReduction(handsOverGainReduction)
{
    // The adapter sized the channels for its block size while it was being
    // built, before this class could hear of it.
    if (!GrowScratch(BlockSize()))
        throw std::bad_alloc();
}

EffectPlugin::~EffectPlugin() = default;

int EffectPlugin::LayoutParameterCount(IPlugResources* resources)
{
    IPlugXML* layout = resources ? resources->LayoutDocument() : nullptr;
    return layout ? layout->ParameterCount() : 0;
}

void EffectPlugin::BindEngine(MiniDsp* engine)
{
    mEngine = engine;
    if (engine)
        engine->SetMeterRecord(&mMeterRecord);
}

const IPlugParam* EffectPlugin::DeclaredParamAt(int index) const
{
    const IPlugParam* param = ParamAt(index);
    return (param && param->Kind() != kParamUnset) ? param : nullptr;
}

void EffectPlugin::DeclareLayoutParameters()
{
    IPlugXML* layout = Resources() ? Resources()->LayoutDocument() : nullptr;
    if (!layout || !layout->Loaded())
        throw LayoutError(kResourceErrorText);
    layout->DeclareParameters(this);
}

void EffectPlugin::BuildWithEditor(const std::function<void()>& start, const std::function<void()>& declare)
{
    IPlugXML* layout = Resources() ? Resources()->LayoutDocument() : nullptr;
    const bool loaded = layout && layout->Loaded();
    std::unique_ptr<IEditorCanvas> editor(
        CreateEditorWindow(this, loaded ? layout->Width() : 0, loaded ? layout->Height() : 0));
    try
    {
        start();
        // Without a layout there is no background image: the installation
        // is broken.
        if (!loaded)
            throw LayoutError(kResourceErrorText);
        editor->AddBackground(layout->BackgroundId(), layout->BackgroundFileName(), /*paramIndex=*/-1,
                              /*frames=*/1, /*wheelOverride=*/false);
        ControlFactory factory;
        declare();
        // A default between two of the host's positions would play other
        // than the host's copy of it.
        MoveParamsOntoHostGrid();
        layout->BuildControls(this, editor.get(), &factory);
        const std::vector<VUMeter*>& meters = factory.Meters();
        if (!meters.empty())
            meters[0]->SetLevelSource(&mPublishedLevel);
        if (mHandsOverGainReduction && meters.size() >= 2)
            meters[1]->SetLevelSource(&mGainReduction);
    }
    catch (const std::runtime_error& error)
    {
        TraceCall(__FILE__, __LINE__, "layout error: %s", error.what());
        TextBuffer caption;
        caption.Set((std::string(kMakerName) + " - " + EffectName()).c_str());
        TextBuffer text;
        text.Set(error.what());
        editor->MessageDialog(caption, text, /*boxType=*/0);
        // No timer of the editor may outlive the failed instance.
        editor->DestroyMessageWindow();
        throw;
    }
    AttachEditor(editor.release());
}

void EffectPlugin::RefreshControls(std::initializer_list<int> indexes)
{
    IEditorCanvas* editor = CanvasOf(this);
    if (!editor)
        return;
    for (int index : indexes)
    {
        if (const IPlugParam* param = ParamAt(index))
            editor->UpdateControlsFromPlug(index, param->NormalizedValue(), /*normalised=*/true);
    }
}

bool EffectPlugin::GrowScratch(int frames)
{
    if (frames <= mScratchFrames)
        return true;
    try
    {
        std::vector<float> scratch(static_cast<std::size_t>(frames) * 2 * kStageChannels);
        mScratch.swap(scratch);
    }
    catch (...)
    {
        return false;
    }
    float* base = mScratch.data();
    const std::size_t n = static_cast<std::size_t>(frames);
    for (int c = 0; c < kStageChannels; ++c)
    {
        mFloatIn[c] = base + n * static_cast<std::size_t>(c);
        mFloatOut[c] = base + n * static_cast<std::size_t>(kStageChannels + c);
    }
    mScratchFrames = frames;
    return true;
}

void EffectPlugin::OnBlockSizeChanged()
{
    // Under the instance lock, so no block runs meanwhile. When the heap
    // refuses, blocks are sliced to the buffers already held.
    GrowScratch(BlockSize());
}

void EffectPlugin::OnSampleRateChanged(double rate)
{
    SampleRateChanged(rate);
}

void EffectPlugin::SampleRateChanged(double)
{
    mFollower.SetSampleRate(SampleRate());
}

void EffectPlugin::FollowLevel(const float* a, const float* b, int frames)
{
    mPublishedLevel.store(mFollower.Process(a, b, frames), std::memory_order_relaxed);
}

void EffectPlugin::GainReductionHandOver()
{
    const float smallest = mMeterRecord.smallestGain;
    mMeterRecord.smallestGain = 2.0f;
    // 2.0 marks a value already handed over; a NaN is handed over too.
    if (!(smallest == 2.0f))
        mGainReduction.store(smallest, std::memory_order_relaxed);
}

void EffectPlugin::ProcessBlock(double** in, double** out, int frames)
{
    if (mScratchFrames <= 0)
    {
        // No scratch was ever obtained: pass the audio through unchanged.
        EffectBase::ProcessBlock(in, out, frames);
    }
    else
    {
        // The stage's channels that the base has: counted once per block.
        const int inputs = in ? (NInputs() < kStageChannels ? NInputs() : kStageChannels) : 0;
        const int outputs = out ? (NOutputs() < kStageChannels ? NOutputs() : kStageChannels) : 0;
        for (int offset = 0; offset < frames; offset += mScratchFrames)
        {
            const int rest = frames - offset;
            RunSlice(in, inputs, out, outputs, offset, rest < mScratchFrames ? rest : mScratchFrames);
        }
    }
    if (mHandsOverGainReduction)
        GainReductionHandOver();
}

void EffectPlugin::RunSlice(double** in, int inputs, double** out, int outputs, int offset, int frames)
{
    for (int c = 0; c < kStageChannels; ++c)
    {
        const double* source = c < inputs ? in[c] : nullptr;
        float* destination = mFloatIn[c];
        if (source)
            CopyDoubleToFloat(destination, source + offset, frames);
        else
        {
            std::memset(destination, 0, static_cast<std::size_t>(frames) * sizeof(float));
        }
    }

    RunStage(mFloatIn, mFloatOut, frames);

    for (int c = 0; c < outputs; ++c)
    {
        double* destination = out[c];
        if (!destination)
            continue;
        CopyFloatToDouble(destination + offset, mFloatOut[c], frames);
    }
}

void EffectPlugin::RunStage(float** in, float** out, int frames)
{
    if (mEngine && mEngine->Enabled())
    {
        ProcessStage(in, out, frames);
    }
    else
    {
        mPublishedLevel.store(mFollower.Decay(frames), std::memory_order_relaxed);
        BypassStage(in, out, frames);
    }
}

void EffectPlugin::BypassStage(float** in, float** out, int frames)
{
    for (int c = 0; c < kStageChannels; ++c)
    {
        if (out[c] != in[c])
            std::memcpy(out[c], in[c], static_cast<std::size_t>(frames) * sizeof(float));
    }
}

namespace
{
bool Overlap(const float* a, const float* b, int frames)
{
    const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a);
    const std::uintptr_t y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(frames) * sizeof(float);
    return x < y + bytes && y < x + bytes;
}
} // namespace

bool EffectPlugin::ProcessFloatSlice(const float* const* in, float* const* out, int frames, bool accumulate)
{
    if (!in || frames > mScratchFrames || NInputs() != kStageChannels || NOutputs() != kStageChannels)
        return false;
    // The engines read a frame's inputs before writing its outputs, so the
    // host's inputs serve directly when the outputs are the inputs or apart
    // from them; any other overlap is copied first. Accumulating, the stage
    // writes the scratch and the host's outputs change only after it.
    float* stageIn[kStageChannels] = {const_cast<float*>(in[0]), const_cast<float*>(in[1])};
    const bool direct = accumulate || (out[0] == in[0] && out[1] == in[1]) ||
                        (!Overlap(out[0], in[0], frames) && !Overlap(out[0], in[1], frames) &&
                         !Overlap(out[1], in[0], frames) && !Overlap(out[1], in[1], frames));
    if (!direct)
    {
        for (int c = 0; c < kStageChannels; ++c)
        {
            std::memcpy(mFloatIn[c], in[c], static_cast<std::size_t>(frames) * sizeof(float));
            stageIn[c] = mFloatIn[c];
        }
    }
    if (accumulate)
    {
        RunStage(stageIn, mFloatOut, frames);
        for (int c = 0; c < kStageChannels; ++c)
        {
            float* destination = out[c];
            const float* source = mFloatOut[c];
            for (int i = 0; i < frames; ++i)
                destination[i] += source[i];
        }
    }
    else
    {
        float* stageOut[kStageChannels] = {out[0], out[1]};
        RunStage(stageIn, stageOut, frames);
    }
    if (mHandsOverGainReduction)
        GainReductionHandOver();
    return true;
}

} // namespace Zentrice
