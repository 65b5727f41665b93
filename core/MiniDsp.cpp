/*
 * Runs the engine's lifecycle defaults and its three-state level indicators. Each indicator takes
 * the largest magnitude over a 64-frame window, classes the window as silent, signal or clip, and
 * writes any change of state into its bound int in the meter record. RunIndicator and
 * AdvanceIndicator both feed IndicatorFrame, which closes the window. Reset suspends the runners
 * and clears every indicator until Resume.
 */
#include "core/MiniDsp.h"

#include <cmath>

bool MiniDsp::Init()
{
    return true;
}

void MiniDsp::Release()
{
    // Frees the engine itself, so it must have been made with new and nothing may use it after the
    // call.
    delete this;
}

void MiniDsp::Reset()
{
    mSuspended = true;
    ClearIndicators();
}

void MiniDsp::Resume()
{
    mSuspended = false;
}

void MiniDsp::SetParams(int count, const DspParamPair* pairs)
{
    for (int i = 0; i < count; ++i)
        SetParam(pairs[i].id, pairs[i].value);
}

void MiniDsp::SetEnabled(bool on)
{
    if (on)
        Resume();
    else
        Reset();
    mEnabled = on;
}

void MiniDsp::BindIndicators(int inputSlot, int outputSlot)
{
    const int slots[2] = {inputSlot, outputSlot};
    for (int side = 0; side < 2; ++side)
    {
        // Without a record, or with a slot outside 0..1, that side stays unbound: its state still
        // runs but is never published.
        const bool valid = mMeterRecord && slots[side] >= 0 && slots[side] < 2;
        mIndicators[side].published = valid ? &mMeterRecord->state[slots[side]] : nullptr;
    }
    ClearIndicators();
}

void MiniDsp::ClearIndicators()
{
    for (Indicator& indicator : mIndicators)
    {
        indicator.state = kSilent;
        indicator.hold = 0;
        indicator.peak = 0.0f;
        indicator.frames = 0;
        if (indicator.published)
            *indicator.published = kSilent;
    }
}

void MiniDsp::IndicatorFrame(IndicatorSide side, float x)
{
    if (mSuspended)
        return;
    Indicator& indicator = mIndicators[side];
    if (x > indicator.peak)
        indicator.peak = x;
    // Counted within the window so it cannot overflow on long sessions.
    if (++indicator.frames < kWindowFrames)
        return;
    indicator.frames = 0;

    int windowState = kSignal;
    if (indicator.peak < mSilentThreshold)
        windowState = kSilent;
    else if (indicator.peak > mClipThreshold)
        windowState = kClip;
    indicator.peak = 0.0f;

    // Rise at once; fall only after the hold has run out.
    if (windowState > indicator.state || (windowState < indicator.state && indicator.hold == 0))
    {
        indicator.state = windowState;
        if (indicator.published)
            *indicator.published = windowState;
        indicator.hold = kHoldWindows;
    }
    else if (windowState < indicator.state)
    {
        --indicator.hold;
    }
}

void MiniDsp::AdvanceIndicator(IndicatorSide side, int frames, float peak)
{
    if (mSuspended)
        return;
    // The window's peak is a maximum, so one step with the frames' peak
    // completes it as well as a step per frame would.
    Indicator& indicator = mIndicators[side];
    if (indicator.frames + frames < kWindowFrames)
    {
        if (peak > indicator.peak)
            indicator.peak = peak;
        indicator.frames += frames;
        return;
    }
    // One frame is left for IndicatorFrame's own count. For example, at 60 frames, 4 more set 63,
    // and the call's increment reaches 64 and closes the window.
    indicator.frames += frames - 1;
    IndicatorFrame(side, peak);
}

void MiniDsp::RunIndicator(IndicatorSide side, const float* const* channels, int nChannels, int frames)
{
    if (mSuspended)
        return;
    for (int i = 0; i < frames; ++i)
    {
        float x = 0.0f;
        for (int c = 0; c < nChannels; ++c)
        {
            if (!channels[c])
                continue;
            const float magnitude = std::fabs(channels[c][i]);
            if (magnitude > x)
                x = magnitude;
        }
        IndicatorFrame(side, x);
    }
}
