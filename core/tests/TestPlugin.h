// Plug-in for the core tests: answers every host-facing slot with a quiet
// default (no host time, 120 bpm in 4/4, no MIDI out, gestures and editor
// resizing ignored), so a test's fake overrides only what it records.
#pragma once

#include "core/IPlugBase.h"

// Two layouts: mono and stereo, no sidechain.
constexpr const char* kTestChannelIO = "1-1+0 2-2+0";
// 'mzts', the test plug-in's code.
constexpr int kTestUniqueId = 0x6D7A7473;
// 'MRVT', the maker code of the suite.
constexpr int kTestMakerId = 0x4D525654;

class TestPlugin : public IPlugBase
{
public:
    // Version 262 (1.6) by "Morvantic", no latency, MIDI, chunks or
    // controller mapping; resources are owned as by IPlugBase.
    explicit TestPlugin(int nParams = 0, const char* channelIO = kTestChannelIO, int nPresets = 1,
                        IPlugResources* resources = nullptr, const char* effectName = "Test",
                        const char* category = "Effect", const PluginIdentity* identity = nullptr,
                        int uniqueId = kTestUniqueId)
        : IPlugBase(resources, nParams, channelIO, nPresets, effectName, "", "Morvantic", "", "", 262, uniqueId,
                    kTestMakerId, identity, 0, false, false, category, false)
    {
    }

    void BeginParamGesture(int) override {}
    void NotifyHostParamChange(int, double) override {}
    void EndParamGesture(int) override {}
    void RequestHostDisplayUpdate() override {}
    int HostSamplePosition() override { return 0; }
    double HostTempo() override { return 120.0; }
    double HostBeatPosition() override { return 0.0; }
    bool HostIsPlaying() override { return false; }
    void HostTimeSignature(int* numerator, int* denominator) override
    {
        *numerator = 4;
        *denominator = 4;
    }
    void ResizeEditorArea(int, int) override {}
    void PrepareForHost() override {}
    bool SendMidiMessage(MidiMessage*) override { return false; }
    bool SendMidiMessages(PointerListOf<MidiMessage>*) override { return false; }
};
