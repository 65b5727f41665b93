// Our own declarations of the VST 2 binary interface: the plug-in record, the
// callback types, the request codes, the flags and the records exchanged with
// the host. Fixed-width types only, so one header serves 32 and 64 bits; the
// layouts are pinned by static_asserts at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/HostCallback.h"

// Calling convention of every VST 2 callback (C convention; __cdecl on
// 32-bit Windows). Same as the host callback's.
#define ZENTRICE_VST_CALL ZENTRICE_HOST_CALL

// The host callback (plug-in -> host requests), declared in HostCallback.h.
typedef HostCallback VstHostCallback;

// Host -> plug-in callbacks held in the record.
typedef std::intptr_t(ZENTRICE_VST_CALL* VstDispatcherProc)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                                            std::intptr_t value, void* ptr, float option);
typedef void(ZENTRICE_VST_CALL* VstProcessProc)(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
typedef void(ZENTRICE_VST_CALL* VstProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                      std::int32_t frames);
typedef void(ZENTRICE_VST_CALL* VstSetParameterProc)(AEffect* effect, std::int32_t index, float value);
typedef float(ZENTRICE_VST_CALL* VstGetParameterProc)(AEffect* effect, std::int32_t index);

// The entry point each plug-in library exports ("VSTPluginMain", alias "main").
typedef AEffect*(ZENTRICE_VST_CALL* VstEntryProc)(VstHostCallback host);

// Four-character code packed big-endian first character in the high byte.
constexpr std::int32_t VstFourCC(char a, char b, char c, char d)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr std::int32_t kVstMagic = 0x56737450; // 'VstP'

// The plug-in record handed to the host.
struct AEffect
{
    std::int32_t magic; // kVstMagic
    VstDispatcherProc dispatcher;
    VstProcessProc process; // accumulating process
    VstSetParameterProc setParameter;
    VstGetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags; // VstEffectFlags
    std::intptr_t reserved1;
    std::intptr_t reserved2;
    std::int32_t initialDelay;  // latency in frames
    std::int32_t realQualities; // unused
    std::int32_t offQualities;  // unused
    float ioRatio;
    void* object; // the plug-in instance
    void* user;   // free for the host
    std::int32_t uniqueId;
    std::int32_t version;
    VstProcessProc processReplacing;
    VstProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// AEffect::flags bits.
namespace VstEffectFlags
{
constexpr std::int32_t HasEditor = 1 << 0;
constexpr std::int32_t CanMono = 1 << 3;
constexpr std::int32_t CanReplacing = 1 << 4;
constexpr std::int32_t ProgramChunks = 1 << 5;
constexpr std::int32_t IsSynth = 1 << 8;
constexpr std::int32_t NoSoundInStop = 1 << 9;
constexpr std::int32_t CanDoubleReplacing = 1 << 12;
} // namespace VstEffectFlags

// Host -> plug-in requests (dispatcher opcodes).
namespace VstOpcode
{
constexpr std::int32_t Open = 0;
constexpr std::int32_t Close = 1;
constexpr std::int32_t SetProgram = 2;
constexpr std::int32_t GetProgram = 3;
constexpr std::int32_t SetProgramName = 4;
constexpr std::int32_t GetProgramName = 5;
constexpr std::int32_t GetParamLabel = 6;
constexpr std::int32_t GetParamDisplay = 7;
constexpr std::int32_t GetParamName = 8;
constexpr std::int32_t SetSampleRate = 10;
constexpr std::int32_t SetBlockSize = 11;
constexpr std::int32_t MainsChanged = 12;
constexpr std::int32_t EditGetRect = 13;
constexpr std::int32_t EditOpen = 14;
constexpr std::int32_t EditClose = 15;
constexpr std::int32_t EditIdle = 19;
constexpr std::int32_t Identify = 22;
constexpr std::int32_t GetChunk = 23;
constexpr std::int32_t SetChunk = 24;
constexpr std::int32_t ProcessEvents = 25;
constexpr std::int32_t CanBeAutomated = 26;
constexpr std::int32_t StringToParameter = 27;
constexpr std::int32_t GetProgramNameIndexed = 29;
constexpr std::int32_t GetInputProperties = 33;
constexpr std::int32_t GetOutputProperties = 34;
constexpr std::int32_t GetPlugCategory = 35;
constexpr std::int32_t ProcessVarIo = 41;
constexpr std::int32_t SetSpeakerArrangement = 42;
constexpr std::int32_t SetBypass = 44;
constexpr std::int32_t GetEffectName = 45;
constexpr std::int32_t GetVendorString = 47;
constexpr std::int32_t GetProductString = 48;
constexpr std::int32_t GetVendorVersion = 49;
constexpr std::int32_t VendorSpecific = 50;
constexpr std::int32_t CanDo = 51;
constexpr std::int32_t GetTailSize = 52;
constexpr std::int32_t Idle = 53;
constexpr std::int32_t GetVstVersion = 58;
constexpr std::int32_t GetMidiKeyName = 66;
constexpr std::int32_t GetSpeakerArrangement = 69;
constexpr std::int32_t ShellGetNextPlugin = 70;
constexpr std::int32_t StartProcess = 71;
constexpr std::int32_t StopProcess = 72;
constexpr std::int32_t SetProcessPrecision = 77;
} // namespace VstOpcode

// Plug-in -> host requests (host callback opcodes).
namespace VstHostOpcode
{
constexpr std::int32_t Automate = 0;
constexpr std::int32_t Version = 1;
constexpr std::int32_t CurrentId = 2;
constexpr std::int32_t Idle = 3;
constexpr std::int32_t WantMidi = 6;
constexpr std::int32_t GetTime = 7;
constexpr std::int32_t ProcessEvents = 8;
constexpr std::int32_t IoChanged = 13;
constexpr std::int32_t SizeWindow = 15;
constexpr std::int32_t GetSampleRate = 16;
constexpr std::int32_t GetBlockSize = 17;
constexpr std::int32_t GetVendorString = 32;
constexpr std::int32_t GetProductString = 33;
constexpr std::int32_t GetVendorVersion = 34;
constexpr std::int32_t VendorSpecific = 35;
constexpr std::int32_t CanDo = 37;
constexpr std::int32_t UpdateDisplay = 42;
constexpr std::int32_t BeginEdit = 43;
constexpr std::int32_t EndEdit = 44;
} // namespace VstHostOpcode

// Buffer sizes (including the terminating zero) the protocol gives for the
// texts a plug-in writes into host buffers.
namespace VstTextSize
{
constexpr std::size_t ProgramName = 24;               // requests 4/5/29
constexpr std::size_t ParamText = 8;                  // requests 6/7/8 (label, display, name)
constexpr std::size_t VendorString = 64;              // request 47
constexpr std::size_t ProductString = 64;             // request 48
constexpr std::size_t EffectName = 32;                // request 45
constexpr std::size_t PinLabel = 64;                  // VstPinProperties::label
constexpr std::size_t PinShortLabel = 8;              // VstPinProperties::shortLabel
constexpr std::size_t KeyName = 64;                   // VstMidiKeyName::keyName
constexpr std::size_t HostProduct = 256;              // our buffer for host request 33
constexpr std::size_t VendorSpecificText = ParamText; // request 50 index 7: a display text like request 7
} // namespace VstTextSize

// Plug-in categories (request 35).
namespace VstCategory
{
constexpr std::int32_t Unknown = 0;
constexpr std::int32_t Effect = 1;
constexpr std::int32_t Synth = 2;
} // namespace VstCategory

// Editor rectangle (request 13), in pixels.
struct VstRect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// Transport and time information (host request 7; value = wanted flags).
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos; // quarter-note position
    double tempo;  // beats per minute
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags; // VstTimeFlags
};

namespace VstTimeFlags
{
constexpr std::int32_t TransportChanged = 1 << 0;
constexpr std::int32_t TransportPlaying = 1 << 1;
constexpr std::int32_t TransportCycleActive = 1 << 2;
constexpr std::int32_t TransportRecording = 1 << 3;
constexpr std::int32_t NanosValid = 1 << 8;
constexpr std::int32_t PpqPosValid = 1 << 9;
constexpr std::int32_t TempoValid = 1 << 10;
constexpr std::int32_t BarsValid = 1 << 11;
constexpr std::int32_t CyclePosValid = 1 << 12;
constexpr std::int32_t TimeSigValid = 1 << 13;
constexpr std::int32_t SmpteValid = 1 << 14;
constexpr std::int32_t ClockValid = 1 << 15;
} // namespace VstTimeFlags

// Event types.
namespace VstEventType
{
constexpr std::int32_t Midi = 1;
constexpr std::int32_t SysEx = 6;
} // namespace VstEventType

// Generic event header; the body depends on the type.
struct VstEvent
{
    std::int32_t type;
    std::int32_t byteSize; // 32 for the types declared here
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};

// A MIDI event (type 1, byteSize 32).
struct VstMidiEvent
{
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4]; // status, data 1, data 2, 0
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A list of events (request 25, host request 8). The pointer array really
// holds numEvents entries; two are declared so a list of up to two fits.
struct VstEvents
{
    std::int32_t numEvents;
    std::intptr_t reserved;
    VstEvent* events[2];
};

// Input/output pin description (requests 33/34).
struct VstPinProperties
{
    char label[64];
    std::int32_t flags; // VstPinFlags
    std::int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

namespace VstPinFlags
{
constexpr std::int32_t IsActive = 1 << 0;
constexpr std::int32_t IsStereo = 1 << 1;
constexpr std::int32_t UseSpeaker = 1 << 2;
} // namespace VstPinFlags

struct VstSpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    std::int32_t type;
    char future[28];
};

// Speaker arrangement (requests 42/69). The speaker array really holds
// numChannels entries; eight are declared.
struct VstSpeakerArrangement
{
    std::int32_t type; // VstSpeakerArrangementType
    std::int32_t numChannels;
    VstSpeakerProperties speakers[8];
};

namespace VstSpeakerArrangementType
{
constexpr std::int32_t UserDefined = -2;
constexpr std::int32_t Empty = -1;
constexpr std::int32_t Mono = 0;
constexpr std::int32_t Stereo = 1;
} // namespace VstSpeakerArrangementType

// MIDI key name (request 66).
struct VstMidiKeyName
{
    std::int32_t thisProgramIndex;
    std::int32_t thisKeyNumber;
    char keyName[64];
    std::int32_t reserved;
    std::int32_t flags;
};

// ---- Binary layout, pinned for both pointer sizes ----
static_assert(sizeof(VstRect) == 8, "VstRect layout");
static_assert(sizeof(VstTimeInfo) == 88 && offsetof(VstTimeInfo, tempo) == 32 &&
                  offsetof(VstTimeInfo, timeSigNumerator) == 64 && offsetof(VstTimeInfo, flags) == 84,
              "VstTimeInfo layout");
static_assert(sizeof(VstEvent) == 32, "VstEvent layout");
static_assert(sizeof(VstMidiEvent) == 32 && offsetof(VstMidiEvent, midiData) == 24 &&
                  offsetof(VstMidiEvent, detune) == 28,
              "VstMidiEvent layout");
static_assert(sizeof(VstPinProperties) == 128 && offsetof(VstPinProperties, flags) == 64 &&
                  offsetof(VstPinProperties, shortLabel) == 72,
              "VstPinProperties layout");
static_assert(sizeof(VstSpeakerProperties) == 112 && offsetof(VstSpeakerProperties, type) == 80,
              "VstSpeakerProperties layout");
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * 112, "VstSpeakerArrangement layout");
static_assert(sizeof(VstMidiKeyName) == 80 && offsetof(VstMidiKeyName, keyName) == 8, "VstMidiKeyName layout");

static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "32- or 64-bit targets only");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE float sizes");

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(AEffect) == 192, "AEffect size (64-bit)");
static_assert(offsetof(AEffect, dispatcher) == 8 && offsetof(AEffect, process) == 16 &&
                  offsetof(AEffect, setParameter) == 24 && offsetof(AEffect, getParameter) == 32 &&
                  offsetof(AEffect, numPrograms) == 40 && offsetof(AEffect, numParams) == 44 &&
                  offsetof(AEffect, numInputs) == 48 && offsetof(AEffect, numOutputs) == 52 &&
                  offsetof(AEffect, flags) == 56 && offsetof(AEffect, reserved1) == 64 &&
                  offsetof(AEffect, reserved2) == 72 && offsetof(AEffect, initialDelay) == 80 &&
                  offsetof(AEffect, ioRatio) == 92 && offsetof(AEffect, object) == 96 &&
                  offsetof(AEffect, user) == 104 && offsetof(AEffect, uniqueId) == 112 &&
                  offsetof(AEffect, version) == 116 && offsetof(AEffect, processReplacing) == 120 &&
                  offsetof(AEffect, processDoubleReplacing) == 128 && offsetof(AEffect, future) == 136,
              "AEffect layout (64-bit)");
static_assert(sizeof(VstEvents) == 32 && offsetof(VstEvents, events) == 16, "VstEvents layout (64-bit)");
#else
static_assert(sizeof(AEffect) == 144, "AEffect size (32-bit)");
static_assert(offsetof(AEffect, dispatcher) == 4 && offsetof(AEffect, process) == 8 &&
                  offsetof(AEffect, setParameter) == 12 && offsetof(AEffect, getParameter) == 16 &&
                  offsetof(AEffect, numPrograms) == 20 && offsetof(AEffect, numParams) == 24 &&
                  offsetof(AEffect, numInputs) == 28 && offsetof(AEffect, numOutputs) == 32 &&
                  offsetof(AEffect, flags) == 36 && offsetof(AEffect, reserved1) == 40 &&
                  offsetof(AEffect, reserved2) == 44 && offsetof(AEffect, initialDelay) == 48 &&
                  offsetof(AEffect, ioRatio) == 60 && offsetof(AEffect, object) == 64 &&
                  offsetof(AEffect, user) == 68 && offsetof(AEffect, uniqueId) == 72 &&
                  offsetof(AEffect, version) == 76 && offsetof(AEffect, processReplacing) == 80 &&
                  offsetof(AEffect, processDoubleReplacing) == 84 && offsetof(AEffect, future) == 88,
              "AEffect layout (32-bit)");
static_assert(sizeof(VstEvents) == 16 && offsetof(VstEvents, events) == 8, "VstEvents layout (32-bit)");
#endif
