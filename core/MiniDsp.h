// Base of the signal-processing engines: the interface the effect classes
// drive, and the three-state input and output level indicators.
#pragma once

#include <cstdint>

// Record a plug-in class lends its engine. The engine's Init decides which
// int holds the input state and which the output state.
struct DspMeterRecord
{
    int state[2];       // published indicator states: 0 silent, 1 signal, 2 clip
    float smallestGain; // smallest gain applied since the last hand-over
};

// Truncates towards zero as the x86 conversion instruction does: a value
// outside [-2^31, 2^31) and NaN give -2^31, without undefined behaviour.
inline std::int32_t TruncateToInt32(float x)
{
    // The comparisons are false for NaN.
    if (x >= -2147483648.0f && x < 2147483648.0f)
        return static_cast<std::int32_t>(x);
    return INT32_MIN;
}

struct DspParamPair
{
    std::int16_t id;
    float value;
};

class MiniDsp
{
public:
    enum IndicatorSide
    {
        kInputSide = 0,
        kOutputSide = 1,
    };
    enum IndicatorState
    {
        kSilent = 0,
        kSignal = 1,
        kClip = 2,
    };
    static constexpr int kWindowFrames = 64;
    static constexpr int kHoldWindows = 1000;

    // An engine takes no lock: its plug-in calls it under the instance
    // lock (calling contexts as defined in core/IPlugBase.h). None of these
    // allocates.
    virtual bool Init();    // [host][caller locks]
    virtual void Release(); // [host][caller locks]
    virtual void Reset();   // [host, editor, audio][caller locks]
    virtual void Resume();  // [host, editor, audio][caller locks]
    virtual int Process(float** in, int nIn, float** out, int nOut, int frames) = 0; // [audio][caller locks]
    // Parameter changes reach the engine from every thread the host sets
    // parameters on, automation on the audio thread included.
    virtual void SetParam(std::int16_t id, float value) = 0;      // [host, editor, audio][caller locks]
    virtual void SetParams(int count, const DspParamPair* pairs); // [host, editor, audio][caller locks]
    virtual ~MiniDsp() = default;                                 // [host]

    // What a stereo engine needs to run a block: two input and two output
    // channels, none null, and at least one frame. [any thread, lock-free]
    static bool StereoChannelsValid(float** in, int nIn, float** out, int nOut, int frames)
    {
        return in && out && nIn >= 2 && nOut >= 2 && frames > 0 && in[0] && in[1] && out[0] && out[1];
    }

    // On: Resume; off: Reset. Then the enabled flag takes the value.
    // [host, editor, audio][caller locks]
    void SetEnabled(bool on);
    bool Enabled() const { return mEnabled; } // [host, editor, audio][caller locks]

    // [host][caller locks]
    void SetMeterRecord(DspMeterRecord* record) { mMeterRecord = record; }
    DspMeterRecord* MeterRecord() const { return mMeterRecord; }

protected:
    struct Indicator
    {
        int* published = nullptr; // into the meter record once bound
        int state = kSilent;
        int hold = 0;      // lower windows still to wait before falling
        float peak = 0.0f; // largest magnitude in the current window
        int frames = 0;    // frames into the current window (0..63)
    };

    // For Init: points the input and output indicators at the meter record's
    // state[inputSlot] and state[outputSlot] (unbound without a record), and
    // clears both indicators and the published ints.
    void BindIndicators(int inputSlot, int outputSlot);

    // Runs one frame of an indicator; x is the frame's largest magnitude.
    void IndicatorFrame(IndicatorSide side, float x);
    // Runs an indicator over frames that end at or before the end of its
    // window, given their largest magnitude: the same as a frame at a time.
    void AdvanceIndicator(IndicatorSide side, int frames, float peak);
    // Runs an indicator over frames of the watched channels (largest
    // magnitude per frame). Null channel pointers are skipped.
    void RunIndicator(IndicatorSide side, const float* const* channels, int nChannels, int frames);

    bool mEnabled = false;
    bool mSuspended = false;
    DspMeterRecord* mMeterRecord = nullptr;
    float mSilentThreshold = 1e-4f;
    float mClipThreshold = 0.971628f; // about -0.25 dBFS
    Indicator mIndicators[2];

private:
    void ClearIndicators();
};
