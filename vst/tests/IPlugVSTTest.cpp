// The VST 2 adapter driven through its record's callbacks, as a host would,
// with a fake host callback; the entry points through the built library.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/IPlugResources.h"
#include "editor/tests/RecordingCanvas.h"
#include "platform/Library.h"
#include "platform/VstInterface.h"
#include "vst/IPlugVST.h"
#include "vst/tests/HostEntries.h"
#include "vst/tests/TestGainPlugin.h"

namespace
{

// ---------------------------------------------------------------------------
// Fake host: records every request and answers as configured.

struct HostRequest
{
    // The callback's scalar arguments as they arrived. The pointer argument is not kept; the only
    // parts of it the tests read are copied into the two event fields below, and only for the
    // events request.
    std::int32_t opcode;
    std::int32_t index;
    std::intptr_t value;
    float option;
    std::vector<unsigned char> midi; // first MIDI event's data bytes (request 8)
    std::int32_t eventType = 0;      // first event's type (request 8)
};

// The host's state and answers, reached from FakeHostCallback through gHost. The callback reads
// the answer fields at the moment of each request, so a test can change them between two calls and
// the next request sees the new answer.
struct FakeHost
{
    // Every request in the order it arrived, including those answered 0. Tests index into this
    // list, so any further host call made by the adapter shifts the positions they check.
    std::vector<HostRequest> requests;
    // Bytes written for request 33; written without a terminator when
    // it fills the whole buffer.
    std::string product;
    // Answer to the vendor-version request, returned as given.
    std::intptr_t vendorVersion = 0;
    // When false, the time request answers 0, meaning no time information; the adapter's time
    // queries then report zeros.
    bool answerTime = false;
    // Handed out by address, so the adapter reads this object directly and any later change to it
    // shows in the next query.
    VstTimeInfo time = {};
    // Answer to the events request: 1 by default, so sends are accepted; 0 makes the host refuse
    // them.
    std::intptr_t eventsAnswer = 1;

    // Number of recorded requests with this opcode; each comparison adds as 0 or 1.
    int Count(std::int32_t opcode) const
    {
        int n = 0;
        for (const HostRequest& r : requests)
            n += r.opcode == opcode;
        return n;
    }
};

// The callback carries no user pointer, so the fake host is a global. While it is null the
// callback answers 0 and records nothing, which covers calls made after a fixture has torn down.
FakeHost* gHost = nullptr;

// Records each request and answers by opcode: it writes the product text, returns the vendor
// version, the address of the time record, or the events answer. Every other opcode answers 0.
std::intptr_t ZENTRICE_HOST_CALL FakeHostCallback(AEffect*, std::int32_t opcode, std::int32_t index,
                                                  std::intptr_t value, void* ptr, float option)
{
    if (!gHost)
        return 0;
    // The event fields start empty and are filled only by the events request when a first event
    // exists.
    HostRequest request{opcode, index, value, option, {}, 0};
    std::intptr_t answer = 0;
    switch (opcode)
    {
    case VstHostOpcode::GetProductString:
        // Our buffer holds 256 bytes; copy without terminator when full.
        std::memcpy(ptr, gHost->product.data(), gHost->product.size() < 256 ? gHost->product.size() + 1 : 256);
        break;
    case VstHostOpcode::GetVendorVersion:
        answer = gHost->vendorVersion;
        break;
    case VstHostOpcode::GetTime:
        // The address of the stored time record, as the pointer-sized answer carries it.
        answer = gHost->answerTime ? reinterpret_cast<std::intptr_t>(&gHost->time) : 0;
        break;
    case VstHostOpcode::ProcessEvents:
    {
        const VstEvents* events = static_cast<const VstEvents*>(ptr);
        // Only the first event is looked at. A null list, an empty list or a null first entry
        // leaves the type at 0 and the bytes empty.
        if (events && events->numEvents > 0 && events->events[0])
        {
            request.eventType = events->events[0]->type;
            if (request.eventType == VstEventType::Midi)
            {
                const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(events->events[0]);
                // All four data bytes are kept, so a test can check what the adapter wrote into
                // the fourth.
                for (int i = 0; i < 4; ++i)
                    request.midi.push_back(static_cast<unsigned char>(midi->midiData[i]));
            }
        }
        answer = gHost->eventsAnswer;
        break;
    }
    default:
        break;
    }
    // Appended after the switch so the entry carries the event fields filled above.
    gHost->requests.push_back(request);
    return answer;
}

// ---------------------------------------------------------------------------
// Fake editor: 400 x 300, records what the plug-in tells it.

struct EditorLog
{
    // Only updates sent with the normalised flag set are logged; the value is the normalised one.
    std::vector<std::pair<int, double>> updates; // (index, value) with normalised set
    int opened = 0;
    int closed = 0;
    int messageWindowDestroyed = 0;
    bool deleted = false;
};

// A recording canvas of 400 by 300 whose window calls only count into the log. The log must
// outlive the editor, since the destructor writes to it.
class FakeEditor : public RecordingCanvas
{
public:
    // The canvas gets no log of its own; the tests read their EditorLog instead.
    FakeEditor(IPlugBase* plug, EditorLog* log) : RecordingCanvas(plug, /*log=*/nullptr, 400, 300), mLog(log) {}
    // Lets a test see that closing the instance deleted the attached editor.
    ~FakeEditor() override { mLog->deleted = true; }
    // No drawing surface is made; these tests never draw.
    void CreateDrawSurface() override {}
    void UpdateControlsFromPlug(int index, double value, bool normalised) override
    {
        if (normalised)
            mLog->updates.push_back({index, value});
    }
    // Returns the parent as the window, so a null parent makes the open answer null.
    // EditorOpenWithoutAWindowAnswers0 relies on this.
    void* OpenEditorWindow(void* parent) override
    {
        ++mLog->opened;
        return parent;
    }
    void CloseEditorWindow() override { ++mLog->closed; }
    void DestroyMessageWindow() override { ++mLog->messageWindowDestroyed; }

private:
    EditorLog* mLog;
};

// ---------------------------------------------------------------------------
// A test gain plug-in created through its factory, driven through its record.

class VstAdapter : public ::testing::Test
{
protected:
    // Installs the fake host before creating the plug-in, so every request from creation on is
    // recorded. If the assertion fails, SetUp returns early and effect stays null, which makes
    // TearDown skip the close.
    void SetUp() override
    {
        gHost = &host;
        plug = static_cast<TestGainPlugin*>(TestGainFactory()->CreatePlugin(&FakeHostCallback));
        ASSERT_NE(plug, nullptr);
        effect = plug->Record();
    }
    // Closing through the dispatcher releases the instance. It is skipped when the test already
    // called Close or when SetUp failed.
    void TearDown() override
    {
        if (effect)
            Dispatch(VstOpcode::Close);
        // Cleared so callbacks arriving after the test find no host and record nothing.
        gHost = nullptr;
    }

    // Calls the record's dispatcher as a host would, with zero defaults for the arguments a
    // request leaves unused.
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float option = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, option);
    }
    // Closes the instance now; the fixture then has nothing left to close.
    void Close()
    {
        // Both pointers are cleared because the instance no longer exists after the close request;
        // TearDown then finds a null effect and does not close twice.
        Dispatch(VstOpcode::Close);
        effect = nullptr;
        plug = nullptr;
    }
    // Runs a text request into a zeroed 256-byte buffer and returns it up to the first zero byte.
    // Because of the zeroing, a request that writes nothing gives an empty string.
    std::string Text(std::int32_t opcode, std::int32_t index = 0)
    {
        char buffer[256];
        std::memset(buffer, 0, sizeof buffer);
        Dispatch(opcode, index, 0, buffer);
        return buffer;
    }

    FakeHost host;
    TestGainPlugin* plug = nullptr;
    AEffect* effect = nullptr;
};

// 10^(6/20) = 10^0.3 as the C library's pow gives it (Python: math.pow(10.0, 0.3)).
// Compared within a few ulps: another C library may round the last bit
// differently.
constexpr double kSixDbGain = 1.9952623149688795;
// Normalised position of +6 dB on -24..+24: (6 + 24) / 48.
constexpr float kSixDbPosition = 0.625f;

// Host bytes that end at the last readable byte: the page after them is
// inaccessible, so reading one byte past them faults, in every build.
class GuardedBytes
{
public:
    // Reserves two pages, makes the second inaccessible and copies the bytes so that their last
    // byte lies just before it. Throws when the guard cannot be set or the bytes are longer than a
    // page.
    explicit GuardedBytes(const std::string& bytes)
    {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        mPage = info.dwPageSize;
        mBase = static_cast<char*>(VirtualAlloc(nullptr, 2 * mPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        // The pages are committed read-write first; only then is the second one set to no access.
        const bool guarded = mBase && VirtualProtect(mBase + mPage, mPage, PAGE_NOACCESS, &previous);
#else
        mPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* base = mmap(nullptr, 2 * mPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mBase = base == MAP_FAILED ? nullptr : static_cast<char*>(base);
        // Same arrangement with mmap and mprotect: the second page loses all access.
        const bool guarded = mBase && mprotect(mBase + mPage, mPage, PROT_NONE) == 0;
#endif
        // Bytes longer than a page would have to start before the allocation.
        if (!guarded || bytes.size() > mPage)
            throw std::runtime_error("no guarded page");
        // For 19 bytes on a 4096-byte page, mData is mBase + 4077, so mData[18] is the last
        // readable byte and mData[19] is the first guarded one.
        mData = mBase + mPage - bytes.size();
        std::memcpy(mData, bytes.data(), bytes.size());
    }
    // Releases both pages; with MEM_RELEASE the size must be 0 and the whole reservation is freed.
    ~GuardedBytes()
    {
#ifdef _WIN32
        VirtualFree(mBase, 0, MEM_RELEASE);
#else
        munmap(mBase, 2 * mPage);
#endif
    }
    // A copy would free the same pages a second time.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    char* Data()
    {
        return mData;
    }

private:
    std::size_t mPage = 0;
    char* mBase = nullptr;
    char* mData = nullptr;
};

// Host buffers for one entry: numInputs and numOutputs channels of frames
// samples (held in double; the 32-bit entries get float copies), the
// pointer arrays exactly as long as the record says.
struct HostBlock
{
    // Inputs start at zero and every output sample at outputFill, so an accumulating entry adds
    // onto it and samples no entry writes keep it as a visible marker.
    HostBlock(const AEffect* effect, int frames, double outputFill)
        : frames(frames),
          in(static_cast<std::size_t>(effect->numInputs), std::vector<double>(static_cast<std::size_t>(frames))),
          out(static_cast<std::size_t>(effect->numOutputs),
              std::vector<double>(static_cast<std::size_t>(frames), outputFill))
    {
    }

    // Runs the block through one entry, then reads the outputs back.
    void Run(AEffect* effect, Entry entry)
    {
        // The 64-bit entry runs directly on the stored double channels.
        if (entry == Entry::Double)
        {
            std::vector<double*> inPointers, outPointers;
            for (auto& channel : in)
                inPointers.push_back(channel.data());
            for (auto& channel : out)
                outPointers.push_back(channel.data());
            effect->processDoubleReplacing(effect, inPointers.data(), outPointers.data(), frames);
            return;
        }
        // For the 32-bit entries both inputs and outputs are copied to float; the outputs too, so
        // accumulation adds onto the fill value.
        std::vector<std::vector<float>> inFloat, outFloat;
        for (const auto& channel : in)
            inFloat.emplace_back(channel.begin(), channel.end());
        for (const auto& channel : out)
            outFloat.emplace_back(channel.begin(), channel.end());
        // One pointer per channel, exactly numInputs and numOutputs of them, as a host would pass.
        std::vector<float*> inPointers, outPointers;
        for (auto& channel : inFloat)
            inPointers.push_back(channel.data());
        for (auto& channel : outFloat)
            outPointers.push_back(channel.data());
        if (entry == Entry::Replace)
            effect->processReplacing(effect, inPointers.data(), outPointers.data(), frames);
        else
            effect->process(effect, inPointers.data(), outPointers.data(), frames);
        // Float results are widened back into out, so checks compare doubles whichever entry ran.
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c].assign(outFloat[c].begin(), outFloat[c].end());
    }

    // May be lowered after construction: frames beyond it are then neither passed nor written and
    // keep the fill value, which a test can read as a sentinel.
    int frames;
    std::vector<std::vector<double>> in;
    std::vector<std::vector<double>> out;
};

// ---------------------------------------------------------------------------

TEST(VstRecordLayout, SizesAndOffsetsOfThisBuild)
{
    // The static_asserts in VstInterface.h pin every offset; this names the
    // build's pointer size so a wrong branch shows.
    if (sizeof(void*) == 8)
    {
        // With 8-byte pointers the record and the events header are larger than on a 32-bit build.
        EXPECT_EQ(sizeof(AEffect), 192u);
        EXPECT_EQ(offsetof(AEffect, object), 96u);
        EXPECT_EQ(offsetof(AEffect, processDoubleReplacing), 128u);
        EXPECT_EQ(sizeof(VstEvents), 32u);
    }
    else
    {
        EXPECT_EQ(sizeof(AEffect), 144u);
        EXPECT_EQ(offsetof(AEffect, object), 64u);
        EXPECT_EQ(offsetof(AEffect, processDoubleReplacing), 84u);
        EXPECT_EQ(sizeof(VstEvents), 16u);
    }
    // These sizes are the same on both widths, so they are checked once outside the branches.
    EXPECT_EQ(sizeof(VstTimeInfo), 88u);
    EXPECT_EQ(sizeof(VstMidiEvent), 32u);
    EXPECT_EQ(sizeof(VstPinProperties), 128u);
}

TEST_F(VstAdapter, RecordIsFilledFromThePlugin)
{
    EXPECT_EQ(effect->magic, 0x56737450);
    EXPECT_EQ(effect->object, plug);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    // can-replace 0x10 + can-double 0x1000 + can-mono 8 ("1-1+0" is legal).
    EXPECT_EQ(effect->flags, 0x1018);
    // No latency is reported.
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->ioRatio, 1.0f);
    EXPECT_EQ(effect->uniqueId, static_cast<std::int32_t>(kTestGainId));
    EXPECT_EQ(effect->version, 1600); // 262 = 0x106: 1 * 1000 + 6 * 100
    EXPECT_NE(effect->process, nullptr);
    EXPECT_NE(effect->processReplacing, nullptr);
    EXPECT_NE(effect->processDoubleReplacing, nullptr);
    // Before any block-size request the instance is prepared for 1024 frames.
    EXPECT_EQ(plug->BlockSize(), 1024);
    // Both inputs start connected.
    EXPECT_TRUE(plug->IsInputConnected(0) && plug->IsInputConnected(1));
}

TEST_F(VstAdapter, OpcodeAnswers)
{
    struct Case
    {
        std::int32_t opcode;
        std::intptr_t answer;
    };
    // Known requests with fixed answers, then unhandled numbers, a large value and a negative one,
    // all of which must answer 0 without failing. Vendor version answers the same 1600 as the
    // record's version field.
    const Case cases[] = {
        {VstOpcode::Identify, 0x4E764566},
        {VstOpcode::GetTailSize, 1024},
        {VstOpcode::GetVstVersion, 2400},
        {VstOpcode::GetVendorVersion, 1600},
        {VstOpcode::GetPlugCategory, 1},
        {VstOpcode::ProcessVarIo, 0},
        {VstOpcode::GetProgram, 0},
        {9, 0},
        {16, 0},
        {27, 0},
        {43, 0},
        {44, 0},
        {70, 0},
        {71, 0},
        {77, 0},
        {79, 0},
        {1000, 0},
        {-1, 0},
        // Editor requests without an editor.
        {VstOpcode::EditOpen, 0},
        {VstOpcode::EditClose, 0},
    };
    // Each request is sent with zero arguments and a null pointer.
    for (const Case& c : cases)
        EXPECT_EQ(Dispatch(c.opcode, 0, 0, nullptr, 0.0f), c.answer) << "opcode " << c.opcode;
    // Without an editor the rectangle request answers 0 and leaves the host's pointer as it was.
    void* rect = nullptr;
    EXPECT_EQ(Dispatch(VstOpcode::EditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
}

// The free callbacks check the record and its object before use: dispatcher and getParameter
// answer 0, and setParameter and process return without touching their arguments, here null
// buffers with 16 frames.
TEST_F(VstAdapter, NullRecordOrInstanceAnswersNothing)
{
    EXPECT_EQ(VSTDispatcher(nullptr, VstOpcode::Identify, 0, 0, nullptr, 0.0f), 0);
    // A zeroed record, whose object pointer is null.
    AEffect empty = {};
    EXPECT_EQ(VSTDispatcher(&empty, VstOpcode::Identify, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(VSTGetParameter(&empty, 0), 0.0f);
    VSTSetParameter(nullptr, 0, 1.0f);
    VSTProcessFloat(&empty, nullptr, nullptr, 16);
}

TEST_F(VstAdapter, EditorAttachedSetsFlagRectAndWindowRequests)
{
    EditorLog log;
    plug->AttachEditor(new FakeEditor(plug, &log));
    // Attaching an editor adds flag 1 to the 0x1018 seen without one.
    EXPECT_EQ(effect->flags, 0x1019);

    VstRect* rect = nullptr;
    // Answer 1 means a pointer was stored. The rectangle belongs to the adapter and is read again
    // after the resizes below through the same pointer.
    EXPECT_EQ(Dispatch(VstOpcode::EditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 300);
    EXPECT_EQ(rect->right, 400);
    EXPECT_EQ(Dispatch(VstOpcode::EditGetRect), 0) << "no pointer to store into";

    // Any non-null address serves as the parent; the fake editor returns it as the window, so the
    // open succeeds.
    int parent = 0;
    EXPECT_EQ(Dispatch(VstOpcode::EditOpen, 0, 0, &parent), 1);
    EXPECT_EQ(Dispatch(VstOpcode::EditClose), 1);
    EXPECT_EQ(log.opened, 1);
    EXPECT_EQ(log.closed, 1);

    // The rectangle is rewritten in place, so the pointer handed out earlier shows the new size.
    plug->ResizeEditorArea(500, 200);
    EXPECT_EQ(rect->bottom, 200);
    EXPECT_EQ(rect->right, 500);
    // The canvas's own resize reaches the rectangle through the base.
    CanvasOf(plug)->ResizeEditor(640, 480);
    EXPECT_EQ(rect->bottom, 480);
    EXPECT_EQ(rect->right, 640);

    // Close: the message window goes first, then the instance and its editor.
    Close();
    // Exactly one message-window destruction before the editor is deleted.
    EXPECT_EQ(log.messageWindowDestroyed, 1);
    EXPECT_TRUE(log.deleted);
}

TEST_F(VstAdapter, EditorOpenWithoutAWindowAnswers0)
{
    // The fake editor's window is the parent it is given: none here.
    EditorLog log;
    plug->AttachEditor(new FakeEditor(plug, &log));
    // A null parent gives a null window, so the answer is 0 even though the editor's open was
    // called once.
    EXPECT_EQ(Dispatch(VstOpcode::EditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(log.opened, 1);
}

TEST_F(VstAdapter, CanDoIsExactAndCaseSensitive)
{
    struct Case
    {
        const char* text;
        std::intptr_t answer;
    };
    // Only exact keywords answer; changed case, a trailing space or a shorter prefix all give 0.
    // The MIDI keywords give 0 because this instance has no MIDI.
    const Case cases[] = {
        {"receiveVstTimeInfo", 1},
        {"ReceiveVstTimeInfo", 0},
        {"receiveVstTimeInfo ", 0},
        {"receiveVstTime", 0},
        {"sendVstEvents", 0}, // no MIDI in this plug-in
        {"sendVstMidiEvent", 0},
        {"receiveVstEvents", 0},
        {"receiveVstMidiEvent", 0},
        {"hasCockosExtensions", kCockosExtensionAnswer},
        {"hasCockosViewAsConfig", kCockosExtensionAnswer},
        {"hascockosextensions", 0},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        // Copied into a writable buffer because the request passes a non-const pointer.
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(Dispatch(VstOpcode::CanDo, 0, 0, text), c.answer) << '"' << c.text << '"';
    }
    // A null text answers 0.
    EXPECT_EQ(Dispatch(VstOpcode::CanDo), 0);
    // 0xBEEF0000 as the host reads a pointer-sized answer.
    EXPECT_EQ(static_cast<std::uint32_t>(kCockosExtensionAnswer), 0xBEEF0000u);

    // An unterminated host text is read only as far as it can match.
    char unterminated[4] = {'r', 'e', 'c', 'x'};
    // 'x' differs from 'e', the fourth byte of the keyword, so the comparison stops within these
    // four bytes.
    EXPECT_EQ(Dispatch(VstOpcode::CanDo, 0, 0, unterminated), 0);
}

// Host texts end at the last readable byte: a text is read at most to a
// keyword's length + 1 and never past its own terminator. Answers without
// and with MIDI.
TEST_F(VstAdapter, CanDoReadsNoFurtherThanAKeywordAndItsTerminator)
{
    // A second instance built directly with doesMidi true, so the MIDI keywords can be seen
    // answering 1 only where MIDI is on. The fixture does not own it; it is closed at the end.
    IPlugVST* midi = new IPlugVST(&FakeHostCallback, new IPlugResources(nullptr, nullptr, nullptr), 0, "2-2", 1,
                                  "Midi Test", "", "", "", "", 262, 0x7A746D64, kTestGainMakerId, nullptr, 0,
                                  /*doesMidi=*/true, /*doesChunks=*/false, "effect", /*controllerMapping=*/false);
    AEffect* midiEffect = midi->Record();

    constexpr std::intptr_t kCockos = kCockosExtensionAnswer;
    struct Case
    {
        const char* text;
        bool terminated; // the terminator is the last readable byte
        std::intptr_t answer;
        std::intptr_t midiAnswer;
    };
    // Example: "receiveVstTimeInfoX" is 19 unterminated bytes for an 18-byte keyword; the 19th
    // byte 'X' is read, differs from the expected terminator, and the answer is 0 with byte 20,
    // the guarded one, never read.
    const Case cases[] = {
        // Exact keywords.
        {"receiveVstTimeInfo", true, 1, 1},
        {"sendVstEvents", true, 0, 1},
        {"sendVstMidiEvent", true, 0, 1},
        {"receiveVstEvents", true, 0, 1},
        {"receiveVstMidiEvent", true, 0, 1},
        {"hasCockosExtensions", true, kCockos, kCockos},
        {"hasCockosViewAsConfig", true, kCockos, kCockos},
        // Prefixes of keywords.
        {"", true, 0, 0},
        {"r", true, 0, 0},
        {"receiveVst", true, 0, 0},
        {"receiveVstTimeInf", true, 0, 0},
        {"sendVst", true, 0, 0},
        {"sendVstMidiEven", true, 0, 0},
        {"receiveVstMidiEven", true, 0, 0},
        {"hasCockos", true, 0, 0},
        {"hasCockosViewAsConfi", true, 0, 0},
        // Unterminated, a keyword's length + 1 bytes: read to the last one.
        {"receiveVstTimeInfoX", false, 0, 0},
        {"sendVstEvents!", false, 0, 0},
        {"sendVstMidiEvents", false, 0, 0},
        {"receiveVstEvents_", false, 0, 0},
        {"receiveVstMidiEvent2", false, 0, 0},
        {"hasCockosExtensions?", false, 0, 0},
        {"hasCockosViewAsConfigs", false, 0, 0},
        // Unterminated, differing within a keyword.
        {"recX", false, 0, 0},
        {"sendVstEventX", false, 0, 0},
        {"hasCockosX", false, 0, 0},
        // Wrong case.
        {"ReceiveVstTimeInfo", true, 0, 0},
        {"receivevstmidievent", true, 0, 0},
        {"hasCockosextensions", true, 0, 0},
        {"SENDVSTEVENTS", false, 0, 0},
        // Longer texts.
        {"receiveVstTimeInfo2", true, 0, 0},
        {"sendVstEventsToo", true, 0, 0},
        {"hasCockosExtensionsAndMore", true, 0, 0},
        {"receiveVstTimeInfoAndMore", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::string text(c.text);
        // A fresh guarded allocation per case: terminated texts end with their terminator as the
        // last readable byte, unterminated ones with their last character, so any read past that
        // faults.
        GuardedBytes bytes(c.terminated ? text + '\0' : text);
        EXPECT_EQ(Dispatch(VstOpcode::CanDo, 0, 0, bytes.Data()), c.answer) << '"' << c.text << '"';
        // The same bytes sent to the MIDI instance, whose answers differ only for the MIDI
        // keywords.
        EXPECT_EQ(midiEffect->dispatcher(midiEffect, VstOpcode::CanDo, 0, 0, bytes.Data(), 0.0f), c.midiAnswer)
            << '"' << c.text << "\" with MIDI";
    }
    // Closes the extra instance; the fixture closes only its own.
    midiEffect->dispatcher(midiEffect, VstOpcode::Close, 0, 0, nullptr, 0.0f);
}

TEST_F(VstAdapter, PinPropertiesByIndex)
{
    struct Case
    {
        std::int32_t opcode;
        std::int32_t index;
        std::intptr_t answer;
        const char* label;
        std::int32_t flags;
    };
    // Pin 0 reports flags 3 and pin 1 flags 1. Index 2 and index -1 lie outside the two channels,
    // answer 0 and leave the structure as set, so the label stays empty and the flags stay -1.
    const Case cases[] = {
        {VstOpcode::GetInputProperties, 0, 1, "Input 1", 3},   {VstOpcode::GetInputProperties, 1, 1, "Input 2", 1},
        {VstOpcode::GetInputProperties, 2, 0, "", -1},         {VstOpcode::GetInputProperties, -1, 0, "", -1},
        {VstOpcode::GetOutputProperties, 0, 1, "Output 1", 3}, {VstOpcode::GetOutputProperties, 1, 1, "Output 2", 1},
        {VstOpcode::GetOutputProperties, 2, 0, "", -1},
    };
    for (const Case& c : cases)
    {
        VstPinProperties pin;
        std::memset(&pin, 0, sizeof pin);
        // A sentinel that tells an unwritten flags field from a written zero.
        pin.flags = -1;
        EXPECT_EQ(Dispatch(c.opcode, c.index, 0, &pin), c.answer) << c.opcode << " " << c.index;
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_EQ(pin.flags, c.flags);
    }
    // A null structure answers 0.
    EXPECT_EQ(Dispatch(VstOpcode::GetInputProperties, 0, 0, nullptr), 0);
}

TEST_F(VstAdapter, VendorSpecificParamDisplay)
{
    // Index 7 with a parameter index: the display text of the host's
    // position, not of the current value: 0.75 on -24..+24 is 12 dB.
    char text[64];
    std::memset(text, 'x', sizeof text);
    // The display is made from the position passed in the option argument, 0.75, not from the
    // stored value.
    EXPECT_EQ(Dispatch(VstOpcode::VendorSpecific, 7, TestGainPlugin::kGain, text, 0.75f), 0xBEEF);
    EXPECT_STREQ(text, "+12.0"); // signed: the range reaches below 0
    EXPECT_EQ(plug->ParamAt(TestGainPlugin::kGain)->Value(), 0.0) << "current value untouched";

    // A parameter index out of range: the answer stays, the buffer is not written.
    for (std::intptr_t bad : {std::intptr_t(3), std::intptr_t(-1), std::intptr_t(INT_MAX)})
    {
        std::memset(text, 'x', sizeof text);
        // 3, -1 and INT_MAX are all outside the three parameters; the request still answers
        // 0xBEEF.
        EXPECT_EQ(Dispatch(VstOpcode::VendorSpecific, 7, bad, text, 0.5f), 0xBEEF) << bad;
        EXPECT_EQ(text[0], 'x');
    }
    // A null buffer answers 0.
    EXPECT_EQ(Dispatch(VstOpcode::VendorSpecific, 7, 1, nullptr, 0.5f), 0);
    // Index 6 is not the display request and answers 0.
    EXPECT_EQ(Dispatch(VstOpcode::VendorSpecific, 6, 1, text, 0.5f), 0);

    // The text is cut to the request's 8 bytes: nothing beyond is written.
    std::memset(text, 'x', sizeof text);
    // Position 0.0 is the bottom of -24..+24, so the text is "-24.0": five characters and a
    // terminator, within the 8 bytes.
    Dispatch(VstOpcode::VendorSpecific, 7, TestGainPlugin::kGain, text, 0.0f);
    EXPECT_STREQ(text, "-24.0");
    EXPECT_EQ(text[8], 'x');
}

TEST_F(VstAdapter, TextsAreCutToTheProtocolSizes)
{
    char text[96];
    auto fill = [&] { std::memset(text, 'x', sizeof text); };

    // Set-program-name reads at most 24 bytes of the host's name, and
    // get-program-name writes at most 24.
    char longName[40];
    std::memset(longName, 'n', sizeof longName); // unterminated on purpose
    // The 40-byte name has no terminator; the adapter takes at most 24 bytes of it.
    Dispatch(VstOpcode::SetProgramName, 0, 0, longName);
    fill();
    Dispatch(VstOpcode::GetProgramName, 0, 0, text);
    // 23 characters come back, because the 24th byte holds the terminator.
    EXPECT_EQ(std::string(text), std::string(23, 'n'));
    // Offset 24 still holds 'x', so no more than 24 bytes were written.
    EXPECT_EQ(text[24], 'x');

    fill();
    // Index 0 is the single program, so the answer is 1 and the stored name comes back.
    EXPECT_EQ(Dispatch(VstOpcode::GetProgramNameIndexed, 0, 0, text), 1);
    EXPECT_EQ(std::string(text), std::string(23, 'n'));
    fill();
    // Index 5 is past the one program: answer 0, and an empty string is written over the 'x' fill.
    EXPECT_EQ(Dispatch(VstOpcode::GetProgramNameIndexed, 5, 0, text), 0);
    EXPECT_STREQ(text, "");

    struct Case
    {
        std::int32_t opcode;
        std::int32_t index;
        const char* text;
        int size; // protocol size
    };
    // Each text with the protocol size of its request; the byte at that size must stay unwritten.
    const Case cases[] = {
        {VstOpcode::GetParamName, TestGainPlugin::kGain, "Gain", 8},
        {VstOpcode::GetParamLabel, TestGainPlugin::kGain, "dB", 8},
        {VstOpcode::GetParamDisplay, TestGainPlugin::kGain, "0", 8},
        {VstOpcode::GetParamDisplay, TestGainPlugin::kPower, "On", 8},
        {VstOpcode::GetParamDisplay, TestGainPlugin::kChannel, "Both", 8},
        {VstOpcode::GetEffectName, 0, "Test Gain", 32},
        {VstOpcode::GetVendorString, 0, "Zentrice", 64},
        {VstOpcode::GetProductString, 0, "Zentrice Test", 64},
    };
    for (const Case& c : cases)
    {
        fill();
        Dispatch(c.opcode, c.index, 0, text);
        EXPECT_STREQ(text, c.text) << c.opcode;
        // For "Test Gain", 9 characters end with a terminator at offset 9, and byte 32 keeps its
        // 'x'.
        EXPECT_EQ(text[c.size], 'x') << c.opcode;
    }
    // Out-of-range parameters leave the buffer untouched.
    for (std::int32_t opcode : {VstOpcode::GetParamName, VstOpcode::GetParamLabel, VstOpcode::GetParamDisplay})
    {
        fill();
        // Index 3 is one past the three parameters.
        Dispatch(opcode, 3, 0, text);
        EXPECT_EQ(text[0], 'x') << opcode;
    }
    // Without a buffer the name request answers 0.
    EXPECT_EQ(Dispatch(VstOpcode::GetEffectName), 0);
}

TEST_F(VstAdapter, HostIsIdentifiedOnceOnOpen)
{
    host.product = "Cubase 12";
    host.vendorVersion = 120007; // 12.0.7
    // Opened twice; the host's product and version are requested only once and kept.
    Dispatch(VstOpcode::Open);
    Dispatch(VstOpcode::Open);
    // The product text is matched to a known host kind.
    EXPECT_EQ(plug->HostId(), kHostCubase);
    EXPECT_EQ(host.Count(VstHostOpcode::GetProductString), 1);
    EXPECT_EQ(host.Count(VstHostOpcode::GetVendorVersion), 1);
    // (12 << 16) + (0 << 8) + 7
    EXPECT_EQ(plug->HostVersion(), 12 * 65536 + 7);
}

TEST_F(VstAdapter, EmptyOrUnterminatedProductString)
{
    // Empty: kind 0, no version asked, never asked again.
    host.product = "";
    // No open was sent, so the first query asks the host here.
    EXPECT_EQ(plug->HostId(), kHostUnknown);
    EXPECT_EQ(plug->HostId(), kHostUnknown);
    // The empty answer is kept too: the second query sends no request.
    EXPECT_EQ(host.Count(VstHostOpcode::GetProductString), 1);
    // An unrecognised product skips the version request, and the version stays 0.
    EXPECT_EQ(host.Count(VstHostOpcode::GetVendorVersion), 0);
    EXPECT_EQ(plug->HostVersion(), 0);

    // A second instance whose host fills all 256 bytes without a terminator:
    // the name ends at 255 bytes ("reaper" lies inside them).
    TestGainPlugin* second = static_cast<TestGainPlugin*>(TestGainFactory()->CreatePlugin(&FakeHostCallback));
    ASSERT_NE(second, nullptr);
    // 200 + 6 + 50 is 256 bytes, so the fake host copies all of them with no terminator.
    host.product = std::string(200, 'x') + "reaper" + std::string(50, 'y');
    ASSERT_EQ(host.product.size(), 256u);
    // The name found inside the 255 bytes is still recognised.
    EXPECT_EQ(second->HostId(), kHostReaper);
    AEffect* record = second->Record();
    // The second instance is closed here; the fixture closes only its own.
    record->dispatcher(record, VstOpcode::Close, 0, 0, nullptr, 0.0f);
}

TEST_F(VstAdapter, TimeInformation)
{
    // No answer from the host: all zero.
    EXPECT_EQ(plug->HostSamplePosition(), 0);
    EXPECT_EQ(plug->HostTempo(), 0.0);
    EXPECT_FALSE(plug->HostIsPlaying());

    host.answerTime = true;
    host.time.tempo = 128.0;
    host.time.ppqPos = 3.5;
    host.time.timeSigNumerator = 7;
    host.time.timeSigDenominator = 8;
    // Tempo, transport and signature are marked valid; the queries below report the stored values.
    host.time.flags = VstTimeFlags::TempoValid | VstTimeFlags::TransportPlaying | VstTimeFlags::TimeSigValid;
    EXPECT_EQ(plug->HostTempo(), 128.0);
    EXPECT_EQ(plug->HostBeatPosition(), 3.5);
    EXPECT_TRUE(plug->HostIsPlaying());
    int numerator = -1;
    int denominator = -1;
    plug->HostTimeSignature(&numerator, &denominator);
    EXPECT_EQ(numerator, 7);
    EXPECT_EQ(denominator, 8);
    EXPECT_EQ(host.requests.back().value, VstTimeFlags::TimeSigValid) << "filter of the request";

    host.time.flags = 0; // tempo and signature not valid
    EXPECT_EQ(plug->HostTempo(), 0.0);
    plug->HostTimeSignature(&numerator, &denominator);
    // Invalid signature fields are written as 0, replacing the 7 and 8 read before.
    EXPECT_EQ(numerator, 0);
    EXPECT_EQ(denominator, 0);

    // Sample positions are clamped before they become an int.
    struct Case
    {
        double position;
        int expected;
    };
    // 1234.9 is cut to 1234; -5 and NaN become 0; 1e12 and infinity become INT_MAX.
    const Case cases[] = {
        {1234.9, 1234},
        {-5.0, 0},
        {1e12, INT_MAX},
        {std::numeric_limits<double>::infinity(), INT_MAX},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        host.time.samplePos = c.position;
        EXPECT_EQ(plug->HostSamplePosition(), c.expected) << c.position;
    }
}

// ---- processing ----

TEST_F(VstAdapter, FloatDoubleAndAccumulatingProcessing)
{
    // Position 0.625 on -24..+24 is +6 dB; the assertion checks that exactly 6.0 was stored.
    VSTSetParameter(effect, TestGainPlugin::kGain, kSixDbPosition);
    ASSERT_EQ(plug->ParamAt(TestGainPlugin::kGain)->Value(), 6.0);

    constexpr int kFrames = 50;
    float inL[kFrames], inR[kFrames], outL[kFrames], outR[kFrames];
    double dinL[kFrames], dinR[kFrames], doutL[kFrames], doutR[kFrames];
    for (int i = 0; i < kFrames; ++i)
    {
        // The left input ramps up from -0.2 and the right down from 0.5, so no two frames share a
        // value.
        inL[i] = 0.01f * static_cast<float>(i) - 0.2f;
        inR[i] = 0.5f - 0.003f * static_cast<float>(i);
        // The double inputs hold the same float values, so all three entries can be checked
        // against one product.
        dinL[i] = inL[i];
        dinR[i] = inR[i];
    }
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    double* din[2] = {dinL, dinR};
    double* dout[2] = {doutL, doutR};

    // Slices: a block size smaller than the host's block.
    Dispatch(VstOpcode::SetBlockSize, 0, 16);
    // 50 frames with 16 prepared: the adapter runs them in slices, and the result must equal an
    // unsliced product.
    effect->processReplacing(effect, in, out, kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        // Expected values are computed in double and rounded to float once.
        EXPECT_FLOAT_EQ(outL[i], static_cast<float>(static_cast<double>(inL[i]) * kSixDbGain)) << i;
        EXPECT_FLOAT_EQ(outR[i], static_cast<float>(static_cast<double>(inR[i]) * kSixDbGain)) << i;
    }

    effect->processDoubleReplacing(effect, din, dout, kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        EXPECT_NEAR(doutL[i], dinL[i] * kSixDbGain, 1e-15) << i;
        EXPECT_NEAR(doutR[i], dinR[i] * kSixDbGain, 1e-15) << i;
    }

    // Outputs are preset to 1 so accumulation shows as 1 plus the product.
    for (int i = 0; i < kFrames; ++i)
        outL[i] = outR[i] = 1.0f;
    effect->process(effect, in, out, kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        EXPECT_FLOAT_EQ(outL[i], 1.0f + static_cast<float>(static_cast<double>(inL[i]) * kSixDbGain)) << i;
        EXPECT_FLOAT_EQ(outR[i], 1.0f + static_cast<float>(static_cast<double>(inR[i]) * kSixDbGain)) << i;
    }

    // Zero or negative frames do nothing at all.
    for (int frames : {0, -1, INT_MIN})
    {
        for (int i = 0; i < kFrames; ++i)
            outL[i] = outR[i] = 7.0f;
        // All three entries with the same count; the sentinel 7 at both ends shows nothing was
        // written.
        effect->processReplacing(effect, in, out, frames);
        effect->process(effect, in, out, frames);
        effect->processDoubleReplacing(effect, din, dout, frames);
        EXPECT_EQ(outL[0], 7.0f);
        EXPECT_EQ(outR[kFrames - 1], 7.0f);
    }
}

TEST_F(VstAdapter, PowerAndChannelParameters)
{
    VSTSetParameter(effect, TestGainPlugin::kGain, kSixDbPosition);
    float inL[4] = {0.25f, -0.5f, 1.0f, 0.0f};
    float inR[4] = {0.125f, 0.75f, -1.0f, 0.5f};
    float outL[4], outR[4];
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};

    // 0.5 on 0..2 gives 1, Left only: the left output gets the gain and the right output passes
    // its input.
    VSTSetParameter(effect, TestGainPlugin::kChannel, 0.5f); // Left only
    effect->processReplacing(effect, in, out, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(outL[i], static_cast<float>(static_cast<double>(inL[i]) * kSixDbGain));
        EXPECT_EQ(outR[i], inR[i]);
    }

    VSTSetParameter(effect, TestGainPlugin::kPower, 0.0f); // off: input passes unchanged
    effect->processReplacing(effect, in, out, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(outL[i], inL[i]);
        EXPECT_EQ(outR[i], inR[i]);
    }
}

TEST_F(VstAdapter, SpeakerArrangementConnectsAndClamps)
{
    struct Case
    {
        std::int32_t channels;
        bool right; // input 1 stays connected
    };
    // 1 keeps only input 0; 2 and above keep both, 1000 and INT_MAX included; -3 and INT_MIN
    // disconnect both.
    const Case cases[] = {{1, false}, {2, true}, {1000, true}, {-3, false}, {INT_MIN, false}, {INT_MAX, true}};
    for (const Case& c : cases)
    {
        VstSpeakerArrangement input = {};
        VstSpeakerArrangement output = {};
        input.numChannels = c.channels;
        output.numChannels = 2;
        // The input arrangement travels in value as a pointer, the output one in ptr.
        EXPECT_EQ(Dispatch(VstOpcode::SetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input), &output), 1);
        EXPECT_EQ(plug->IsInputConnected(1), c.right) << c.channels;
        EXPECT_EQ(plug->IsInputConnected(0), c.channels >= 1) << c.channels;

        // A disconnected input reads zeros.
        float inL[4] = {1, 1, 1, 1}, inR[4] = {1, 1, 1, 1}, outL[4], outR[4];
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        effect->processReplacing(effect, in, out, 4);
        // At the default gain of 0 dB a connected right input gives its 1, a disconnected one
        // gives 0.
        EXPECT_EQ(outR[3], c.right ? 1.0f : 0.0f) << c.channels;
    }

    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // The adapter stores pointers to its own arrangements. After the last case, INT_MAX input
    // channels, the input reports 2.
    EXPECT_EQ(Dispatch(VstOpcode::GetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&in), &out), 1);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->numChannels, 2);
    EXPECT_EQ(out->numChannels, 2);
}

// After a narrower output arrangement the host still passes a buffer per
// output of the record: replacing, the ones no output takes read silence;
// accumulating, they keep the host's content. Nothing is written past a
// block, and no pointer past the record's count is read.
TEST_F(VstAdapter, EveryOutputBufferIsWrittenAfterANarrowerArrangement)
{
    constexpr int kFrames = 37;
    constexpr double kSentinel = 7.0;
    // Two, one, then no outputs connected; the input arrangement stays at two channels.
    for (std::int32_t connected : {2, 1, 0})
    {
        VstSpeakerArrangement input = {};
        VstSpeakerArrangement output = {};
        input.numChannels = 2;
        output.numChannels = connected;
        ASSERT_EQ(Dispatch(VstOpcode::SetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&input), &output), 1);
        for (const EntryCase& e : kEntries)
        {
            // One frame more than the block, to see nothing is written past it.
            HostBlock block(effect, kFrames + 1, kSentinel);
            // The block runs one frame short, so out[kFrames] is a sentinel no entry may write.
            block.frames = kFrames;
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < kFrames; ++i)
                    block.in[c][i] = (c == 0 ? 0.25 : -0.5) + 0.125 * i;
            }
            block.Run(effect, e.entry);
            for (int c = 0; c < 2; ++c)
            {
                const std::vector<double>& out = block.out[static_cast<std::size_t>(c)];
                for (int i = 0; i < kFrames; ++i)
                {
                    // 0 dB: a connected output is its input.
                    const double signal = c < connected ? block.in[c][i] : 0.0;
                    // Accumulate adds onto the fill value 7; the replacing entries overwrite it,
                    // with 0 for outputs beyond the connected count.
                    const double expected = e.entry == Entry::Accumulate ? kSentinel + signal : signal;
                    ASSERT_EQ(out[i], expected)
                        << e.name << ", " << connected << " connected, output " << c << ", frame " << i;
                }
                EXPECT_EQ(out[kFrames], kSentinel) << e.name << ", " << connected << " connected, output " << c;
            }
        }
    }
}

// Announced block sizes prepare at most kMaxBlockSize frames; a longer
// block then runs in slices and gives what small blocks give.
TEST_F(VstAdapter, AnnouncedBlockSizeIsCappedAndLongerBlocksSliced)
{
    // One frame over the cap, 2^24 and INT32_MAX all end at kMaxBlockSize.
    for (std::intptr_t announced : {std::intptr_t{kMaxBlockSize} + 1, std::intptr_t{1} << 24, std::intptr_t{INT32_MAX}})
    {
        // A small size first, so each announced size is a change from 64.
        Dispatch(VstOpcode::SetBlockSize, 0, 64);
        Dispatch(VstOpcode::SetBlockSize, 0, announced);
        EXPECT_EQ(plug->BlockSize(), kMaxBlockSize) << announced;
    }

    // A second instance kept at 64 frames processes the same signal in 64-frame pieces as the
    // reference.
    TestGainPlugin* small = static_cast<TestGainPlugin*>(TestGainFactory()->CreatePlugin(&FakeHostCallback));
    ASSERT_NE(small, nullptr);
    AEffect* smallEffect = small->Record();
    smallEffect->dispatcher(smallEffect, VstOpcode::SetBlockSize, 0, 64, nullptr, 0.0f);
    for (AEffect* e : {effect, smallEffect})
        VSTSetParameter(e, TestGainPlugin::kGain, kSixDbPosition);

    // Two whole capped blocks plus 333 frames, so the large instance's last slice is short.
    const int frames = 2 * kMaxBlockSize + 333;
    for (const EntryCase& e : kEntries)
    {
        // Outputs start at 0.5 so the accumulating entry has content to add to.
        HostBlock whole(effect, frames, 0.5);
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < frames; ++i)
                whole.in[c][i] = std::sin(0.001 * (c + 1) * i);
        }
        // Copied before either run, so both start from the same inputs and the same output fill.
        HostBlock pieces = whole;
        whole.Run(effect, e.entry);
        // Each piece holds 64 frames except the last, which holds what remains.
        for (int start = 0; start < frames; start += 64)
        {
            HostBlock piece(smallEffect, std::min(64, frames - start), 0.0);
            for (int c = 0; c < 2; ++c)
            {
                std::copy_n(pieces.in[c].begin() + start, piece.frames, piece.in[c].begin());
                // Output content is copied into each piece too, for the accumulating entry.
                std::copy_n(pieces.out[c].begin() + start, piece.frames, piece.out[c].begin());
            }
            piece.Run(smallEffect, e.entry);
            for (int c = 0; c < 2; ++c)
                std::copy_n(piece.out[c].begin(), piece.frames, pieces.out[c].begin() + start);
        }
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ(whole.out[c][i], pieces.out[c][i]) << e.name << ", output " << c << ", frame " << i;
        }
    }
    smallEffect->dispatcher(smallEffect, VstOpcode::Close, 0, 0, nullptr, 0.0f);
}

TEST_F(VstAdapter, SampleRateAndBlockSizeRejectNonsense)
{
    // Valid values first; every refusal below must keep them.
    Dispatch(VstOpcode::SetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(VstOpcode::SetBlockSize, 0, 256);
    ASSERT_EQ(plug->SampleRate(), 48000.0);
    ASSERT_EQ(plug->BlockSize(), 256);

    for (float rate :
         {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        Dispatch(VstOpcode::SetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(plug->SampleRate(), 48000.0) << rate;
    }
    // On 64-bit, INT32_MAX + 1 is added: too large for an int, it is refused as well.
    std::vector<std::intptr_t> sizes = {0, -1, INTPTR_MIN};
    if (sizeof(std::intptr_t) == 8)
        sizes.push_back(static_cast<std::intptr_t>(static_cast<std::int64_t>(INT32_MAX) + 1));
    for (std::intptr_t size : sizes)
    {
        Dispatch(VstOpcode::SetBlockSize, 0, size);
        EXPECT_EQ(plug->BlockSize(), 256) << size;
    }

    // Still processes with the kept buffers.
    float inL[300] = {}, inR[300] = {}, outL[300], outR[300];
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    // Frame 300 lies past the 256 prepared frames and still comes out at 0 dB.
    inL[299] = 0.5f;
    effect->processReplacing(effect, in, out, 300);
    EXPECT_EQ(outL[299], 0.5f);
}

// Refused host input is traced with its condition, file and line in debug
// builds, and not at all in release builds.
std::vector<std::string> gTraced;
// Formats "where:line message" so the test can search for the file name, the prefix and the
// condition.
void RecordTrace(const char* where, int line, const char* message)
{
    gTraced.push_back(std::string(where) + ":" + std::to_string(line) + " " + message);
}

TEST_F(VstAdapter, RefusalsAreTracedInDebugBuilds)
{
    gTraced.clear();
    // The previous sink is put back at the end.
    const TraceSink previous = SetTraceSink(&RecordTrace);
    char text[64] = {};
    float buffer[4] = {};
    float* channels[2] = {buffer, buffer};
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* condition;
    } cases[] = {
        {"parameter name of index 99", [&] { Dispatch(VstOpcode::GetParamName, 99, 0, text); }, "!param"},
        {"sample rate NaN",
         [&] { Dispatch(VstOpcode::SetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN()); },
         "isfinite"},
        {"block size -1", [&] { Dispatch(VstOpcode::SetBlockSize, 0, -1); }, "value <= 0"},
        {"set parameter 99", [&] { effect->setParameter(effect, 99, 0.5f); }, "!param"},
        {"get parameter -1", [&] { effect->getParameter(effect, -1); }, "!param"},
        {"process -5 frames", [&] { effect->processReplacing(effect, channels, channels, -5); }, "frames < 0"},
    };
    for (const auto& c : cases)
    {
        gTraced.clear();
        c.call();
#ifdef NDEBUG
        EXPECT_TRUE(gTraced.empty()) << c.what;
#else
        // In debug builds each refusal traces exactly once.
        ASSERT_EQ(gTraced.size(), 1u) << c.what;
        EXPECT_NE(gTraced[0].find("IPlugVST.cpp:"), std::string::npos) << gTraced[0];
        EXPECT_NE(gTraced[0].find(std::string("refused: ")), std::string::npos) << gTraced[0];
        EXPECT_NE(gTraced[0].find(c.condition), std::string::npos) << gTraced[0];
#endif
    }
    // What is accepted traces nothing.
    gTraced.clear();
    // Accepted calls, zero frames included, trace nothing.
    Dispatch(VstOpcode::GetParamName, 0, 0, text);
    Dispatch(VstOpcode::SetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->processReplacing(effect, channels, channels, 0);
    EXPECT_TRUE(gTraced.empty());
    SetTraceSink(previous);
}

// ---- parameters ----

TEST_F(VstAdapter, ParametersThroughNormalisedValues)
{
    EditorLog log;
    plug->AttachEditor(new FakeEditor(plug, &log));
    // Cleared so only updates from the changes below are counted.
    log.updates.clear();

    VSTSetParameter(effect, TestGainPlugin::kGain, kSixDbPosition);
    // The normalised value reads back exactly as set.
    EXPECT_EQ(VSTGetParameter(effect, TestGainPlugin::kGain), kSixDbPosition);
    // +6 dB gives 10^0.3 as the left gain.
    EXPECT_DOUBLE_EQ(plug->LeftGain(), kSixDbGain);
    // Signed, with one decimal.
    EXPECT_EQ(Text(VstOpcode::GetParamDisplay, TestGainPlugin::kGain), "+6.0");

    // The editor gets the value as the law stored it: 0.49 of 0..2 is
    // floor(0.98 + 0.5) = 1, shown at 1 / 2.
    VSTSetParameter(effect, TestGainPlugin::kChannel, 0.49f);
    EXPECT_EQ(plug->ParamAt(TestGainPlugin::kChannel)->Value(), 1.0);
    ASSERT_FALSE(log.updates.empty());
    EXPECT_EQ(log.updates.back().first, TestGainPlugin::kChannel);
    EXPECT_EQ(log.updates.back().second, 0.5);
    EXPECT_EQ(Text(VstOpcode::GetParamDisplay, TestGainPlugin::kChannel), "Left");

    // Out of range: 0, nothing set, nothing sent to the editor.
    const std::size_t updates = log.updates.size();
    // 3, -1 and INT_MAX lie outside the three parameters.
    for (std::int32_t bad : {3, -1, INT_MAX})
    {
        VSTSetParameter(effect, bad, 0.3f);
        EXPECT_EQ(VSTGetParameter(effect, bad), 0.0f);
        EXPECT_EQ(Dispatch(VstOpcode::CanBeAutomated, bad), 0);
    }
    EXPECT_EQ(log.updates.size(), updates);
    EXPECT_EQ(Dispatch(VstOpcode::CanBeAutomated, TestGainPlugin::kGain), 1);
}

TEST_F(VstAdapter, EditorPathSendsGesturesAndAutomation)
{
    // Begin, set and end from the editor path send BeginEdit, Automate and EndEdit, in that order.
    plug->BeginParamGesture(TestGainPlugin::kGain);
    plug->SetParameterFromGUI(TestGainPlugin::kGain, 0.25, nullptr);
    plug->EndParamGesture(TestGainPlugin::kGain);
    plug->BeginParamGesture(7); // no such parameter: nothing sent
    // Index -1 sends nothing either, so the host sees exactly three requests.
    plug->NotifyHostParamChange(-1, 0.5);

    ASSERT_EQ(host.requests.size(), 3u);
    EXPECT_EQ(host.requests[0].opcode, VstHostOpcode::BeginEdit);
    EXPECT_EQ(host.requests[0].index, TestGainPlugin::kGain);
    EXPECT_EQ(host.requests[1].opcode, VstHostOpcode::Automate);
    EXPECT_EQ(host.requests[1].index, TestGainPlugin::kGain);
    EXPECT_EQ(host.requests[1].option, 0.25f);
    EXPECT_EQ(host.requests[2].opcode, VstHostOpcode::EndEdit);
    EXPECT_EQ(plug->ParamAt(TestGainPlugin::kGain)->Value(), -12.0); // -24 + 48 / 4
    // The normalised value reads back as the editor set it.
    EXPECT_EQ(VSTGetParameter(effect, TestGainPlugin::kGain), 0.25f);
}

// ---- MIDI and events ----

TEST_F(VstAdapter, ProcessEventsPassesMidiAndForwardsOthers)
{
    VstMidiEvent midi = {};
    midi.type = VstEventType::Midi;
    // 32 bytes, the size of VstMidiEvent checked in the layout test.
    midi.byteSize = 32;
    midi.deltaFrames = 5;
    midi.midiData[0] = static_cast<char>(0x90);
    midi.midiData[1] = 60;
    midi.midiData[2] = 100;
    midi.midiData[3] = 55; // not passed on
    VstEvent sysex = {};
    sysex.type = VstEventType::SysEx;
    // A local list with room for three pointers, laid out as count, reserved, then the pointers.
    struct
    {
        std::int32_t numEvents;
        std::intptr_t reserved;
        VstEvent* events[3];
    } list = {3, 0, {reinterpret_cast<VstEvent*>(&midi), nullptr, &sysex}};

    // The null middle entry is skipped, and both the MIDI and the SysEx event reach the host.
    EXPECT_EQ(Dispatch(VstOpcode::ProcessEvents, 0, 0, &list), 1);
    // No list: answer 0 and nothing sent.
    EXPECT_EQ(Dispatch(VstOpcode::ProcessEvents), 0);
    // The base echoes MIDI back to the host; the SysEx event is forwarded.
    ASSERT_EQ(host.Count(VstHostOpcode::ProcessEvents), 2);
    EXPECT_EQ(host.requests[0].eventType, VstEventType::Midi);
    // The fourth data byte is sent as 0, not the 55 given.
    EXPECT_EQ(host.requests[0].midi, (std::vector<unsigned char>{0x90, 60, 100, 0}));
    EXPECT_EQ(host.requests[1].eventType, VstEventType::SysEx);

    // True only when the host takes every message.
    MidiMessage a{0, 0x80, 60, 0};
    MidiMessage b{1, 0x80, 61, 0};
    PointerListOf<MidiMessage> messages;
    ASSERT_TRUE(messages.Append(&a) && messages.Append(&b));
    EXPECT_TRUE(plug->SendMidiMessages(&messages));
    host.eventsAnswer = 0;
    // With the host refusing, the send reports false.
    EXPECT_FALSE(plug->SendMidiMessages(&messages));
    // A null list sends nothing and reports success.
    EXPECT_TRUE(plug->SendMidiMessages(nullptr));

    VstMidiKeyName key = {};
    key.thisKeyNumber = 60;
    std::strcpy(key.keyName, "old");
    // No key names are given: answer 0 and the name cleared to empty.
    EXPECT_EQ(Dispatch(VstOpcode::GetMidiKeyName, 0, 0, &key), 0);
    EXPECT_STREQ(key.keyName, "");
}

// ---- chunks ----

TEST_F(VstAdapter, ChunkRoundTripAndHostileSizes)
{
    // Power off, +6 dB and the channel at the top of 0..2.
    VSTSetParameter(effect, TestGainPlugin::kPower, 0.0f);
    VSTSetParameter(effect, TestGainPlugin::kGain, kSixDbPosition);
    VSTSetParameter(effect, TestGainPlugin::kChannel, 1.0f);

    // Header "tffp", 00 00 01 00, then 3 doubles: 8 + 24 bytes.
    void* data = nullptr;
    // Index 1 here; index 0 below asks for the bank.
    const std::intptr_t size = Dispatch(VstOpcode::GetChunk, 1, 0, &data);
    ASSERT_EQ(size, 32);
    ASSERT_NE(data, nullptr);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    EXPECT_EQ(std::memcmp(bytes, "tffp\x00\x00\x01\x00", 8), 0);
    double values[3];
    std::memcpy(values, bytes + 8, sizeof values); // little-endian on every target
    EXPECT_EQ(values[0], 0.0);
    EXPECT_EQ(values[1], 6.0);
    EXPECT_EQ(values[2], 2.0);
    // A copy of the 32 bytes for the SetChunk calls below.
    const std::vector<unsigned char> saved(bytes, bytes + size);
    // A null destination answers 0.
    EXPECT_EQ(Dispatch(VstOpcode::GetChunk, 1, 0, nullptr), 0);

    // Bank chunk: same content.
    void* bank = nullptr;
    ASSERT_EQ(Dispatch(VstOpcode::GetChunk, 0, 0, &bank), 32);
    EXPECT_EQ(std::memcmp(bank, saved.data(), 32), 0);

    VSTSetParameter(effect, TestGainPlugin::kPower, 1.0f);
    VSTSetParameter(effect, TestGainPlugin::kGain, 0.0f);
    VSTSetParameter(effect, TestGainPlugin::kChannel, 0.0f);
    // True while the values just set, 1, -24 and 0, remain.
    auto unchanged = [&] {
        return plug->ParamAt(0)->Value() == 1.0 && plug->ParamAt(1)->Value() == -24.0 &&
               plug->ParamAt(2)->Value() == 0.0;
    };
    ASSERT_TRUE(unchanged());

    // Refused before any narrowing: negative, above INT32_MAX (a size whose
    // low 32 bits read 32 on 64-bit hosts), no data.
    std::vector<unsigned char> copy = saved;
    std::vector<std::intptr_t> hostile = {-1, INTPTR_MIN};
    if (sizeof(std::intptr_t) == 8)
        hostile.push_back(static_cast<std::intptr_t>((static_cast<std::int64_t>(1) << 32) + 32));
    for (std::intptr_t bad : hostile)
    {
        EXPECT_EQ(Dispatch(VstOpcode::SetChunk, 1, bad, copy.data()), 0) << bad;
        EXPECT_TRUE(unchanged()) << bad;
    }
    // A valid size with a null pointer is refused as well.
    EXPECT_EQ(Dispatch(VstOpcode::SetChunk, 1, 32, nullptr), 0);
    EXPECT_TRUE(unchanged());

    // Magic without a whole header: nothing read, answer 0.
    EXPECT_EQ(Dispatch(VstOpcode::SetChunk, 1, 6, copy.data()), 0);
    EXPECT_TRUE(unchanged());

    // The round trip restores every value exactly.
    EXPECT_EQ(Dispatch(VstOpcode::SetChunk, 1, size, copy.data()), 1);
    EXPECT_EQ(plug->ParamAt(0)->Value(), 0.0);
    EXPECT_EQ(plug->ParamAt(1)->Value(), 6.0);
    EXPECT_EQ(plug->ParamAt(2)->Value(), 2.0);
    EXPECT_EQ(plug->LeftGain(), 1.0) << "channel Right: left passes";
    EXPECT_DOUBLE_EQ(plug->RightGain(), kSixDbGain);

    // Bare doubles without the header are read from the start.
    VSTSetParameter(effect, TestGainPlugin::kGain, 0.0f);
    // The 24 bytes after the header: three doubles, read from the first byte.
    EXPECT_EQ(Dispatch(VstOpcode::SetChunk, 0, 24, copy.data() + 8), 1);
    EXPECT_EQ(plug->ParamAt(1)->Value(), 6.0);
}

TEST_F(VstAdapter, ProgramRequests)
{
    // Program 0 starts with the name "- 0 -".
    EXPECT_EQ(Text(VstOpcode::GetProgramName), "- 0 -");
    // Without chunk support the live values go into slot 0 first, which
    // then becomes a user preset.
    Dispatch(VstOpcode::SetProgram, 0, 0);
    EXPECT_EQ(Text(VstOpcode::GetProgramName), "user preset 1");
    // INTPTR_MAX is far past the one program; the current program stays 0.
    Dispatch(VstOpcode::SetProgram, 0, static_cast<std::intptr_t>(INTPTR_MAX));
    EXPECT_EQ(Dispatch(VstOpcode::GetProgram), 0);
}

// ---- exceptions ----

class ThrowingPlugin : public TestGainPlugin
{
public:
    using TestGainPlugin::TestGainPlugin;
    // Each override throws from a path the record reaches: the idle tick, the audio block and a
    // parameter change.
    void OnIdleTick() override { throw std::runtime_error("idle"); }
    void ProcessBlock(double**, double**, int) override { throw std::runtime_error("process"); }
    void OnParameterChanged(int) override { throw std::runtime_error("changed"); }
};

TEST(VstAdapterExceptions, NoExceptionLeavesACallbackAndTheLockIsFree)
{
    // Built with a null host callback.
    ThrowingPlugin* plug = new ThrowingPlugin(nullptr, new IPlugResources(nullptr, nullptr, nullptr));
    AEffect* effect = plug->Record();
    float buffer[8] = {};
    float* channels[2] = {buffer, buffer};
    double dbuffer[8] = {};
    double* dchannels[2] = {dbuffer, dbuffer};

    // Each callback must catch the throw; the dispatcher answers 0.
    EXPECT_EQ(effect->dispatcher(effect, VstOpcode::Idle, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(effect, VstOpcode::Open, 0, 0, nullptr, 0.0f), 0);
    effect->processReplacing(effect, channels, channels, 8);
    effect->process(effect, channels, channels, 8);
    effect->processDoubleReplacing(effect, dchannels, dchannels, 8);
    // Index 1 goes through the change handler, which throws.
    effect->setParameter(effect, 1, 0.5f);

    // Every lock was released on the way out: another thread gets in.
    bool entered = false;
    // A call from a second thread completes only if the callbacks above released their lock on the
    // way out.
    std::thread other(
        [&] { entered = effect->dispatcher(effect, VstOpcode::Identify, 0, 0, nullptr, 0.0f) == kVstIdentifyAnswer; });
    other.join();
    EXPECT_TRUE(entered);
    effect->dispatcher(effect, VstOpcode::Close, 0, 0, nullptr, 0.0f);
}

// ---- the entry points of the built library ----

std::string PluginLibraryPath()
{
#ifdef _WIN32
    // The test executable's own path; the plug-in library is looked for beside it.
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut, and an empty path is used then.
    std::string result(path, length < MAX_PATH ? length : 0);
    // Keeps the directory with its final separator; with none, npos + 1 is 0 and only the file
    // name remains.
    return result.substr(0, result.find_last_of("\\/") + 1) + "TestGainPlugin.dll";
#else
    char path[4096] = {};
    // readlink does not add a terminator; the returned length sizes the string, and one byte is
    // kept free.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string result(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    // As on Windows: with no '/', rfind gives npos, npos + 1 is 0, and only the file name remains.
    return result.substr(0, result.rfind('/') + 1) + "TestGainPlugin.so";
#endif
}

TEST(VstEntry, MainAndVSTPluginMainCreateIndependentInstances)
{
    // Loads the built library so the entry points are resolved as a host resolves them.
    void* library = LoadLibraryAt(PluginLibraryPath().c_str());
    ASSERT_NE(library, nullptr) << PluginLibraryPath();
    auto entry = reinterpret_cast<VstEntryProc>(FindLibrarySymbol(library, "VSTPluginMain"));
    auto alias = reinterpret_cast<VstEntryProc>(FindLibrarySymbol(library, "main"));
    ASSERT_NE(entry, nullptr);
    // The alias resolves to the same address as VSTPluginMain.
    ASSERT_EQ(alias, entry) << "main is the same function";

    FakeHost host;
    gHost = &host;
    // Each call creates a fresh instance with its own record and object.
    AEffect* first = entry(&FakeHostCallback);
    AEffect* second = alias(&FakeHostCallback);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->object, second->object);
    for (AEffect* effect : {first, second})
    {
        EXPECT_EQ(effect->magic, kVstMagic);
        EXPECT_EQ(effect->uniqueId, static_cast<std::int32_t>(kTestGainId));
        EXPECT_EQ(effect->dispatcher(effect, VstOpcode::Identify, 0, 0, nullptr, 0.0f), kVstIdentifyAnswer);
    }
    // Independent parameters.
    first->setParameter(first, 1, 0.75f);
    EXPECT_EQ(first->getParameter(first, 1), 0.75f);
    EXPECT_EQ(second->getParameter(second, 1), 0.5f);

    first->dispatcher(first, VstOpcode::Close, 0, 0, nullptr, 0.0f);
    second->dispatcher(second, VstOpcode::Close, 0, 0, nullptr, 0.0f);
    gHost = nullptr;
}

} // namespace
