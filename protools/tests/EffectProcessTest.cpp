// Tests of the effect process: the master bypass, the chunk list, the
// controls chunk written, read back and compared, chunks from damaged or
// foreign session files refused or read safely with the instance
// unchanged, a bounded fuzz run of mutated chunks; and the DSP layer under
// it: activation with the engine's connections and the connection arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CCustomView.h"
#include "protools/CEffectProcess.h"
#include "protools/CPluginControl.h"
#include "protools/CProcessGroup.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"
#include "protools/SuiteFactories.h"
#include "protools/tests/FakeHost.h"
#include "protools/tests/SuiteInstall.h"

namespace
{
constexpr FourCharCode kBypassID = MakeFourCharCode("bypa");
constexpr FourCharCode kFirstParameterID = 0x206C6420;
// The stereo equaliser's position among the suite's types.
constexpr std::int32_t kStereoEqualiserPosition = 4;

// An effect with a bypass and parameters controls over 0..10.
class TestEffect : public CEffectProcess
{
public:
    // The bypass is added before any parameter, so it is always control 1 and the parameters are
    // controls 2 to parameters+1; DefineMasterBypass runs after the bypass is added.
    explicit TestEffect(int parameters, bool withBypass = true) : mParameters(parameters), mWithBypass(withBypass) {}
    void CreateEffectControls() override
    {
        if (mWithBypass)
        {
            AddHostControl(new CPluginControl_OnOff(kBypassID, "Master Bypass\nByp", 0, true, nullptr, nullptr));
            DefineMasterBypass();
        }
        // Each parameter takes the next id after kFirstParameterID, and these ids name its entry
        // in the controls chunk.
        for (int i = 0; i < mParameters; ++i)
            AddHostControl(new CPluginControl_Linear(kFirstParameterID + static_cast<FourCharCode>(i), "Param", 0.0,
                                                     10.0, 0.1, 5.0, /*automatable=*/true, kNoPrefixRange,
                                                     kNoPrefixRange));
    }

    // Inputs the engine connected: their listeners are not reactivated.
    std::int32_t connectedInput = 0;
    // Reports 1 only for the input whose index equals connectedInput; the default 0 matches none
    // of the stereo type's channels 1 and 2, so every listener is reactivated unless a test sets
    // it.
    std::int32_t IsInputConnected(std::int32_t index, std::uint8_t* out) override
    {
        *out = index == connectedInput ? 1 : 0;
        return 0;
    }

private:
    int mParameters;
    bool mWithBypass;
};

class EffectProcessTest : public testing::Test
{
protected:
    // Clears module-wide state again so that no registration or group outlives the test.
    ~EffectProcessTest() override { ResetModuleWideState(); }

    // The suite's group, initialised on a fresh module-wide state: the
    // module's group while the test runs.
    static CProcessGroupInterface* Initialized(IPlugNoUIGroup& group)
    {
        // Resetting comes first, so factories are registered and the group initialised from
        // nothing on every test.
        ResetModuleWideState();
        RegisterModuleFactories();
        group.Initialize();
        return &group;
    }

    // An initialised instance of the stereo equaliser's type.
    void Start(TestEffect& effect)
    {
        effect.SetProcessType(&group.GetTypeByPosition(kStereoEqualiserPosition));
        effect.SetTypeIndex(kStereoEqualiserPosition);
        effect.InitializeProcess();
    }

    // The controls chunk of effect, with the header the type writes.
    std::vector<std::uint8_t> SaveChunk(TestEffect& effect, FourCharCode type = MakeFourCharCode("mzeq"))
    {
        // GetChunkSize gives the whole record size, header included, so the buffer holds
        // everything GetChunk writes.
        std::int32_t size = 0;
        EXPECT_EQ(effect.GetChunkSize(kControlsChunkID, &size), 0);
        // The buffer is filled with 0xEE rather than zero, so any byte GetChunk leaves unwritten
        // does not pass as zero.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0xEE);
        SFicPlugInChunk* record = Record(bytes);
        EXPECT_EQ(effect.GetChunk(kControlsChunkID, record), 0);
        // The header fields are set after GetChunk, so every record carries this maker, product,
        // chunk id and version, and only the type varies with the argument.
        record->makerID = MakeFourCharCode("MRVT");
        record->productID = MakeFourCharCode("mzeq");
        record->typeID = type;
        record->chunkID = kControlsChunkID;
        record->version = 1;
        record->zero = 0;
        return bytes;
    }

    static SFicPlugInChunk* Record(std::vector<std::uint8_t>& bytes)
    {
        // The pointer is valid only while the vector is alive and not resized, so each caller
        // takes it again after changing the vector.
        return reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    }

    static std::vector<std::int32_t> Values(TestEffect& effect)
    {
        std::vector<std::int32_t> values;
        // Controls are numbered from 1; the result holds the bypass first, then each parameter in
        // order, so comparing two results checks every control.
        for (std::int32_t control = 1; control <= effect.ControlCount(); ++control)
            values.push_back(effect.GetControl(control).GetCurrentValue());
        return values;
    }

    FakeHost host;
    SuiteInstall install;
    IPlugNoUIGroup group;
    // Members are built in declaration order, so group exists before Initialized calls its
    // Initialize, and the fake host and install are set up before either.
    const ScopedPlugInGroup current{Initialized(group)};
};

TEST_F(EffectProcessTest, TheChunkListHoldsTheControlsChunkUnlessNothingIsSaved)
{
    TestEffect effect(3);
    Start(effect);
    std::int32_t count = 0;
    // There is one chunk because three parameters are saved; the bypass is not counted in
    // SavedControlCount.
    effect.GetNumChunks(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(effect.SavedControlCount(), 3);
    std::uint32_t id = 0;
    // Chunk indices start at 1; both 0 and 2 are refused, and the refused call writes four spaces
    // to id.
    EXPECT_EQ(effect.GetChunkID(1, &id), 0);
    EXPECT_EQ(id, kControlsChunkID);
    EXPECT_EQ(effect.GetChunkID(2, &id), -7157);
    EXPECT_EQ(id, MakeFourCharCode("    "));
    EXPECT_EQ(effect.GetChunkID(0, &id), -7157);
    std::uint8_t name[256] = {};
    EXPECT_EQ(effect.GetChunkName(kControlsChunkID, name), 0);
    // The name is written as a length byte followed by that many characters, with no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Complete Controls State");
    std::uint8_t untouched[4] = {9, 9, 9, 9};
    // An unknown chunk id leaves the name buffer untouched, which the 9 left in its first byte
    // shows.
    effect.GetChunkName(MakeFourCharCode("zzzz"), untouched);
    EXPECT_EQ(untouched[0], 9);
    std::int32_t size = 0;
    EXPECT_EQ(effect.GetChunkSize(MakeFourCharCode("zzzz"), &size), -7157);
    std::uint8_t equal = 0;
    SFicPlugInChunk other = {};
    other.chunkID = MakeFourCharCode("zzzz");
    // A record with an unknown chunk id is reported as equal, so the host sees no change to save
    // for it.
    EXPECT_EQ(effect.CompareChunk(&other, &equal), 0);
    EXPECT_EQ(equal, 1);

    // Only the bypass, which stays out of the chunk: no chunk is offered.
    TestEffect bypassOnly(0);
    Start(bypassOnly);
    bypassOnly.GetNumChunks(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(bypassOnly.GetChunkID(1, &id), -7157);
}

TEST_F(EffectProcessTest, TheMasterBypassIsControlOneAndOnFromZeroUp)
{
    TestEffect effect(2);
    Start(effect);
    std::int32_t index = 0;
    effect.BypassControlIndex(&index);
    EXPECT_EQ(index, 1);
    std::uint8_t engaged = 9;
    EXPECT_EQ(effect.SetMasterBypass(0, 1), 0);
    // Engaging the bypass sets control 1 to INT32_MAX, and releasing it sets INT32_MIN, the two
    // ends of the control's range.
    EXPECT_EQ(effect.GetControl(1).GetCurrentValue(), INT32_MAX);
    effect.BypassEngaged(0, &engaged);
    EXPECT_EQ(engaged, 1);
    EXPECT_EQ(effect.SetMasterBypass(0, 0), 0);
    EXPECT_EQ(effect.GetControl(1).GetCurrentValue(), INT32_MIN);
    effect.BypassEngaged(0, &engaged);
    EXPECT_EQ(engaged, 0);
    // The one on/off rule: 0 is on, -1 off.
    effect.SetControlValue(1, 0);
    effect.BypassEngaged(0, &engaged);
    EXPECT_EQ(engaged, 1);
    effect.SetControlValue(1, -1);
    effect.BypassEngaged(0, &engaged);
    EXPECT_EQ(engaged, 0);

    // Without a bypass nothing is engaged or set.
    TestEffect plain(2, /*withBypass=*/false);
    Start(plain);
    // Index 0 means no bypass; SetMasterBypass still answers 0 but changes no control.
    plain.BypassControlIndex(&index);
    EXPECT_EQ(index, 0);
    const std::int32_t before = plain.GetControl(1).GetCurrentValue();
    EXPECT_EQ(plain.SetMasterBypass(0, 1), 0);
    EXPECT_EQ(plain.GetControl(1).GetCurrentValue(), before);
    plain.BypassEngaged(0, &engaged);
    EXPECT_EQ(engaged, 0);

    // Channel counts come from the type.
    std::int16_t channels = 0;
    effect.GetNumInputs(&channels);
    EXPECT_EQ(channels, 2);
    effect.GetNumOutputs(&channels);
    EXPECT_EQ(channels, 2);
}

TEST_F(EffectProcessTest, ChunkSizesFollowTheParameterCount)
{
    // 56 header bytes, the 4-byte marker and 16 bytes per parameter.
    const struct
    {
        int parameters;
        std::int32_t size;
    } cases[] = {{17, 332}, {7, 172}, {8, 188}, {5, 140}};
    for (const auto& c : cases)
    {
        TestEffect effect(c.parameters);
        Start(effect);
        std::int32_t size = 0;
        EXPECT_EQ(effect.GetChunkSize(kControlsChunkID, &size), 0);
        EXPECT_EQ(size, c.size) << c.parameters;
        std::vector<std::uint8_t> bytes = SaveChunk(effect);
        // The size GetChunk writes into the record agrees with what GetChunkSize reported.
        EXPECT_EQ(Record(bytes)->totalSize, c.size) << c.parameters;
    }
}

TEST_F(EffectProcessTest, TheChunkHoldsBigEndianEntriesNamedByTheControlIds)
{
    TestEffect effect(2);
    Start(effect);
    // INT32_MAX and INT32_MIN are the two ends of the control's range, so they store the range
    // ends 10.0 and 0.0.
    effect.SetControlValue(2, INT32_MAX); // 10.0
    effect.SetControlValue(3, INT32_MIN); // 0.0
    // The bypass is engaged before the save, yet the expected data holds no bypass entry.
    effect.SetMasterBypass(0, 1);
    std::vector<std::uint8_t> bytes = SaveChunk(effect);
    // 92 = 56 header bytes + 4 marker bytes + 2 × 16 entry bytes.
    ASSERT_EQ(bytes.size(), 92u);
    EXPECT_EQ(Record(bytes)->totalSize, 92);
    const std::uint8_t* data = bytes.data() + 56;
    const std::uint8_t expected[] = {
        0x01, 0x01, 0x01, 0x01,                 // marker
        'd',  '_',  ' ',  'l',  'd', ' ', 0, 0, // 0x206C6420
        0x40, 0x24, 0,    0,    0,   0,   0, 0, // 10.0
        'd',  '_',  ' ',  'l',  'd', '!', 0, 0, // 0x206C6421
        0,    0,    0,    0,    0,   0,   0, 0, // 0.0
    };
    // Only the 36 data bytes after the 56-byte header are compared; each entry is an 8-byte name
    // followed by an 8-byte value.
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 36), std::vector<std::uint8_t>(expected, expected + 36));
}

TEST_F(EffectProcessTest, ARestoredChunkBringsBackEveryValueButTheBypass)
{
    TestEffect effect(4);
    Start(effect);
    const std::int32_t saved[] = {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    for (std::int32_t control = 2; control <= 5; ++control)
        effect.SetControlValue(control, saved[control - 2]);
    std::vector<std::uint8_t> bytes = SaveChunk(effect);
    std::uint8_t equal = 0;
    // A chunk just saved compares equal to the instance it came from.
    EXPECT_EQ(effect.CompareChunk(Record(bytes), &equal), 0);
    EXPECT_EQ(equal, 1);

    for (std::int32_t control = 2; control <= 5; ++control)
        effect.SetControlValue(control, 12345);
    effect.SetMasterBypass(0, 1);
    EXPECT_EQ(effect.CompareChunk(Record(bytes), &equal), 0);
    EXPECT_EQ(equal, 0);

    // The mono type's chunk of the same plug-in applies too.
    std::vector<std::uint8_t> mono = SaveChunk(effect);
    // bytes still holds the saved values; only its type is changed to another type of the same
    // plug-in, and SetChunk accepts it.
    Record(bytes)->typeID = MakeFourCharCode("mzer");
    EXPECT_EQ(effect.SetChunk(kControlsChunkID, Record(bytes)), 0);
    for (std::int32_t control = 2; control <= 5; ++control)
        EXPECT_EQ(effect.GetControl(control).GetCurrentValue(), saved[control - 2]) << control;
    EXPECT_EQ(effect.GetControl(1).GetCurrentValue(), INT32_MAX) << "the bypass is not in the chunk";
    EXPECT_EQ(effect.CompareChunk(Record(bytes), &equal), 0);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(effect.CompareChunk(Record(mono), &equal), 0);
    EXPECT_EQ(equal, 0);

    // Another chunk id is accepted without doing anything.
    EXPECT_EQ(effect.SetChunk(MakeFourCharCode("zzzz"), Record(mono)), 0);
    EXPECT_EQ(effect.GetControl(2).GetCurrentValue(), saved[0]);
}

// Writes v big-endian at data.
void PutDouble(std::uint8_t* data, double v)
{
    std::uint64_t bits;
    // memcpy takes the bit pattern without breaking aliasing rules; the shifts then write the most
    // significant byte first, so 10.0 becomes 0x40, 0x24 and six zero bytes.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        data[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

TEST_F(EffectProcessTest, DamagedOrForeignChunksChangeNothing)
{
    TestEffect effect(2);
    Start(effect);
    effect.SetControlValue(2, INT32_MAX);
    effect.SetControlValue(3, INT32_MAX);
    // good holds both parameters at INT32_MAX, while the instance is left at INT32_MIN, so any
    // entry that got applied would show in Values.
    const std::vector<std::uint8_t> good = SaveChunk(effect);
    effect.SetControlValue(2, INT32_MIN);
    effect.SetControlValue(3, INT32_MIN);
    const std::vector<std::int32_t> before = Values(effect);

    // Data offsets: marker 0, entries at 4 and 20, their values at 12 and
    // 28; 36 data bytes in all.
    const struct
    {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>& bytes);
        std::int32_t answer;
    } cases[] = {
        {"smaller than its header", [](auto& b) { Record(b)->totalSize = 40; }, -7157},
        {"negative size", [](auto& b) { Record(b)->totalSize = -5; }, -7157},
        {"another maker", [](auto& b) { Record(b)->makerID = MakeFourCharCode("XXXX"); }, -7157},
        {"another product", [](auto& b) { Record(b)->productID = MakeFourCharCode("mzgt"); }, -7157},
        {"only the marker", [](auto& b) { Record(b)->totalSize = 56 + 4; }, 0},
        {"cut inside the second value", [](auto& b) { Record(b)->totalSize = 56 + 32; }, 0},
        {"cut inside the first name", [](auto& b) { Record(b)->totalSize = 56 + 8; }, 0},
        {"no marker", [](auto& b) { b[56] = 0x02; }, 0},
        {"a name without terminator",
         [](auto& b) {
             for (std::size_t i = 56 + 6; i < b.size(); ++i)
                 b[i] = 'x';
         },
         0},
        {"an unknown type", [](auto& b) { b[56 + 4] = 'q'; }, 0},
        {"values that are no numbers",
         [](auto& b) {
             PutDouble(b.data() + 56 + 12, std::numeric_limits<double>::quiet_NaN());
             PutDouble(b.data() + 56 + 28, std::numeric_limits<double>::infinity());
         },
         0},
        {"a long where a double is kept",
         [](auto& b) {
             b[56 + 4] = 'l';
             b[56 + 20] = 'l';
         },
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy of good, so damage never carries over from one case to
        // the next.
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        // Header faults are refused with -7157, while damaged data is answered with 0 and simply
        // not applied, which the unchanged Values show in both cases.
        EXPECT_EQ(effect.SetChunk(kControlsChunkID, Record(bytes)), c.answer);
        EXPECT_EQ(Values(effect), before);
        std::uint8_t equal = 9;
        EXPECT_EQ(effect.CompareChunk(Record(bytes), &equal), c.answer);
        // A refused record compares unequal, and one whose entries cannot be used compares equal,
        // since no entry differs from the instance.
        EXPECT_EQ(equal, c.answer != 0 ? 0 : 1) << "no entries compare equal";
    }
    // A null record is refused.
    EXPECT_EQ(effect.SetChunk(kControlsChunkID, nullptr), -7157);
    EXPECT_EQ(Values(effect), before);

    // The good chunk still applies afterwards.
    std::vector<std::uint8_t> bytes = good;
    EXPECT_EQ(effect.SetChunk(kControlsChunkID, Record(bytes)), 0);
    EXPECT_EQ(effect.GetControl(2).GetCurrentValue(), INT32_MAX);
    EXPECT_EQ(effect.GetControl(3).GetCurrentValue(), INT32_MAX);
}

TEST_F(EffectProcessTest, MutatedChunksNeverReadOutsideTheirRecord)
{
    TestEffect effect(5);
    Start(effect);
    const std::vector<std::uint8_t> good = SaveChunk(effect);
    // A fixed seed makes every run mutate the chunk in the same way, so a failure can be repeated.
    std::mt19937 random(20261213);
    // Records no larger than their buffer, as the host hands them.
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes = good;
        // Between 0 and 63 trailing bytes of one random value are added, so some records are
        // larger than what their entries take up.
        bytes.resize(good.size() + random() % 64, static_cast<std::uint8_t>(random()));
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[56 + random() % (bytes.size() - 56)] = static_cast<std::uint8_t>(random());
        if (random() % 2)
            Record(bytes)->totalSize = static_cast<std::int32_t>(random() % (bytes.size() + 1));
        std::uint8_t equal = 0;
        // Return codes are ignored here; the round only has to return, and the check after the
        // loop shows that the instance is still consistent.
        effect.SetChunk(kControlsChunkID, Record(bytes));
        effect.CompareChunk(Record(bytes), &equal);
    }
    // Still whole: a fresh chunk reads back equal.
    std::vector<std::uint8_t> bytes = SaveChunk(effect);
    std::uint8_t equal = 0;
    EXPECT_EQ(effect.CompareChunk(Record(bytes), &equal), 0);
    EXPECT_EQ(equal, 1);
}

// ---- the DSP layer

struct ConnectionLog
{
    std::vector<std::string> calls;
    // Each string has the form "call channel" and is matched against the entries that Answer
    // builds.
    std::string failing; // "call channel" answering -7000
    std::string already; // "call channel" answering -7103
    std::uint8_t prepared = 0;
    // Holds the gestalt entry of the table in place before the fixture, so selectors the fake does
    // not answer are passed on to it.
    HostResult16(PT_STDCALL* fakeGestalt)(FourCharCode, std::intptr_t*) = nullptr;
};
// The callbacks ignore their first argument, so they reach the log only through this pointer,
// which the fixture sets and clears.
ConnectionLog* gLog = nullptr;

HostResult16 Answer(const char* call, std::int16_t channel)
{
    // Each call is logged before its answer is chosen, so a failing call still shows up in the
    // order checked by the tests.
    const std::string entry = std::string(call) + " " + std::to_string(channel);
    gLog->calls.push_back(entry);
    if (entry == gLog->failing)
        return -7000;
    // -7103 is still treated as success by activation, which the first DSP test shows when
    // "+talker 2" answers it and Activate returns 0.
    if (entry == gLog->already)
        return -7103;
    return 0;
}
HostResult16 PT_STDCALL ReactivateTalker(void*, std::int16_t c)
{
    return Answer("+talker", c);
}
HostResult16 PT_STDCALL DeactivateTalker(void*, std::int16_t c)
{
    return Answer("-talker", c);
}
HostResult16 PT_STDCALL ReactivateListener(void*, std::int16_t c)
{
    return Answer("+listener", c);
}
HostResult16 PT_STDCALL DeactivateListener(void*, std::int16_t c)
{
    return Answer("-listener", c);
}
HostResult16 PT_STDCALL Prepare(void*, std::int16_t flag)
{
    gLog->calls.push_back("prepare " + std::to_string(flag));
    return 0;
}
// Reports whether a prepare bracket is already open; when it is 1, activation and deactivation
// issue no prepare calls of their own.
std::uint8_t PT_STDCALL PrepareStatus(void*)
{
    return gLog->prepared;
}
HostResult16 PT_STDCALL Gestalt(FourCharCode selector, std::intptr_t* out)
{
    // Only this selector is answered here, always with 1; every other selector goes to the saved
    // original entry.
    if (selector == MakeFourCharCode("cmvc"))
    {
        *out = 1;
        return 0;
    }
    return gLog->fakeGestalt(selector, out);
}

class DSPProcessTest : public EffectProcessTest
{
protected:
    DSPProcessTest()
    {
        // The original gestalt is saved before the table is copied and patched, so the patched
        // entry never forwards to itself.
        log.fakeGestalt = HostLibraries().FicGestalt;
        table = HostLibraries();
        table.FicGestalt = &Gestalt;
        table.FicReactivateTalker = &ReactivateTalker;
        table.FicDeactivateTalker = &DeactivateTalker;
        table.FicReactivateListener = &ReactivateListener;
        table.FicDeactivateListener = &DeactivateListener;
        table.FicPrepareForConnections = &Prepare;
        table.FicPrepareForConnectionsStatus = &PrepareStatus;
        gLog = &log;
        // The instance calls the host through this table, so it must stay alive until the fixture
        // ends, which it does as a member.
        SetHostLibraries(&table);
    }
    ~DSPProcessTest() override { gLog = nullptr; }

    ConnectionLog log;
    HostLibraryTable table = {};
};

TEST_F(DSPProcessTest, ActivationOpensListenersThenTalkersInsideThePrepareBracket)
{
    TestEffect effect(1);
    Start(effect);
    DSPObject object;
    object.firstValue = 11;
    object.secondValue = 22;
    log.already = "+talker 2";
    EXPECT_EQ(effect.Activate(&object), 0);
    EXPECT_TRUE(effect.IsActivated());
    // The words are crossed: word A holds secondValue (22) and word B holds firstValue (11).
    EXPECT_EQ(effect.GetInstanceWordA(), 22);
    EXPECT_EQ(effect.GetInstanceWordB(), 11);
    // Activation adds one use of the DSP object, and deactivation removes it again.
    EXPECT_EQ(object.useCount, 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"prepare 1", "+listener 1", "+listener 2", "+talker 1", "+talker 2",
                                                   "prepare 0"}));

    // Deactivation closes talkers, then listeners.
    log.calls.clear();
    // With the bracket reported open, deactivation issues no prepare calls, so the log shows only
    // the closings.
    log.prepared = 1;
    EXPECT_EQ(effect.Deactivate(), 0);
    EXPECT_FALSE(effect.IsActivated());
    EXPECT_EQ(effect.GetDSPObject(), nullptr);
    EXPECT_EQ(object.useCount, 0);
    EXPECT_EQ(effect.GetInstanceWordA(), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"-talker 1", "-talker 2", "-listener 1", "-listener 2"}));

    // A connected input keeps its listener; an open bracket is left alone.
    log.calls.clear();
    effect.connectedInput = 1;
    EXPECT_EQ(effect.Activate(&object), 0);
    // Listener 1 is skipped because input 1 is reported connected, and no prepare calls appear
    // because prepared is still 1.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"+listener 2", "+talker 1", "+talker 2"}));
    // The bracket is reported closed before the cleanup deactivation.
    log.prepared = 0;
    effect.Deactivate();
}

TEST_F(DSPProcessTest, AFailedActivationIsUndoneAndLeavesTheInstanceInactive)
{
    const struct
    {
        const char* failing;
        std::vector<std::string> calls;
    } cases[] = {
        {"+listener 2", {"prepare 1", "+listener 1", "+listener 2", "-listener 1", "-listener 2", "prepare 0"}},
        {"+talker 2",
         {"prepare 1", "+listener 1", "+listener 2", "+talker 1", "+talker 2", "-talker 1", "-talker 2", "-listener 1",
          "-listener 2", "prepare 0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failing);
        TestEffect effect(1);
        Start(effect);
        DSPObject object;
        object.firstValue = 11;
        log.calls.clear();
        log.failing = c.failing;
        EXPECT_EQ(effect.Activate(&object), -7000);
        EXPECT_FALSE(effect.IsActivated());
        EXPECT_EQ(effect.GetDSPObject(), nullptr);
        EXPECT_EQ(object.useCount, 0);
        EXPECT_EQ(effect.GetInstanceWordB(), 0);
        EXPECT_EQ(log.calls, c.calls);
    }
}

// An effect whose listeners fail by throwing, and an owner whose requests
// throw.
class ThrowingEffect : public TestEffect, public DSPOwner
{
public:
    ThrowingEffect() : TestEffect(1) {}
    // 1 throws a host error and 2 throws another exception; 0 activates normally.
    int throwKind = 0; // 1 a host error, 2 another exception
    std::int32_t ActivateListeners() override
    {
        if (throwKind == 1)
            throw CDAEError(-7055);
        if (throwKind == 2)
            throw std::runtime_error("listeners");
        return TestEffect::ActivateListeners();
    }
    void InstanceActivated(CProcess*, bool active) override { ownerActive = active; }
    // Both requests throw, and the engine's face must turn these throws into answers of 0.
    std::int32_t Routine23(std::int32_t) override { throw std::runtime_error("23"); }
    std::int32_t Routine24() override { throw CDAEError(-7000); }
    bool ownerActive = false;
};

TEST_F(DSPProcessTest, TheEnginesFaceAnswersFailuresAsCodes)
{
    ThrowingEffect effect;
    Start(effect);
    // The effect is its own owner, so ownerActive records what InstanceActivated was told.
    effect.SetDSPOwner(&effect);
    void* face = nullptr;
    EXPECT_EQ(effect.NondelegatingQueryInterface(&kIID_IProcess2, &face), 0);
    ASSERT_EQ(face, static_cast<IProcess2*>(&effect));
    IProcess2* engine = static_cast<IProcess2*>(face);
    void* again = nullptr;
    EXPECT_EQ(engine->QueryInterface(&kIID_IProcess, &again), 0);
    EXPECT_EQ(again, face);
    // Each successful query added one reference, so the two Releases take the count from 3 to 1
    // and undo both queries.
    EXPECT_EQ(engine->Release(), 2u);
    EXPECT_EQ(engine->Release(), 1u);

    const struct
    {
        int throwKind;
        std::int32_t answer;
    } cases[] = {{1, -7055}, {2, -7401}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.throwKind);
        DSPObject object;
        object.firstValue = 3;
        effect.throwKind = c.throwKind;
        log.calls.clear();
        EXPECT_EQ(engine->EngineActivate(&object), c.answer);
        EXPECT_EQ(engine->EngineIsActivated(), 0);
        EXPECT_EQ(engine->EngineDSPObject(), nullptr);
        EXPECT_EQ(object.useCount, 0);
        EXPECT_FALSE(effect.ownerActive);
        // The bracket this call opened is closed.
        EXPECT_EQ(log.calls, (std::vector<std::string>{"prepare 1", "prepare 0"}));
    }

    // A failed deactivation leaves the instance active and sounding.
    effect.throwKind = 0;
    DSPObject object;
    ASSERT_EQ(engine->EngineActivate(&object), 0);
    log.calls.clear();
    log.failing = "-listener 2";
    EXPECT_EQ(engine->EngineDeactivate(), -7000);
    EXPECT_EQ(engine->EngineIsActivated(), 1);
    EXPECT_EQ(object.useCount, 1);
    // Deactivation failed at listener 2, so listeners and then talkers were reopened inside the
    // same bracket, leaving the instance as it was before the call.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"prepare 1", "-talker 1", "-talker 2", "-listener 1", "-listener 2",
                                        "+listener 1", "+listener 2", "+talker 1", "+talker 2", "prepare 0"}));
    log.failing.clear();
    EXPECT_EQ(engine->EngineDeactivate(), 0);
    EXPECT_EQ(object.useCount, 0);

    // The owner's requests swallow what they throw.
    EXPECT_EQ(engine->EngineOwnerRoutine23(5), 0);
    EXPECT_EQ(engine->EngineOwnerRoutine24(), 0);
    // The attribute set is read back as 9 and returns to 0 after the clear.
    EXPECT_EQ(engine->EngineSetAttribute(9), 0);
    EXPECT_EQ(engine->EngineAttribute(), 9);
    engine->EngineClearAttribute();
    EXPECT_EQ(engine->EngineAttribute(), 0);
}

TEST_F(DSPProcessTest, ConnectionArraysAreIndexedFromOneAndChecked)
{
    // Slot 1 is empty and slot 2 holds handle 5.
    std::int32_t entries[3] = {0, 5, 0};
    const struct
    {
        std::int32_t n;
        std::uint8_t free;
        std::int32_t made;    // IsConnectionMade's answer
        std::int32_t connect; // Connect with a handle
        std::int32_t disconnect;
    } cases[] = {
        {0, 0, -7106, -7106, -7106},
        {-1, 0, -7106, -7106, -7106},
        {4, 0, -7106, -7106, -7106},
        {INT32_MIN, 0, -7106, -7106, -7106},
        {1, 1, 0, 0, 0},
        {2, 0, 0, -7100, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        // Each case works on its own copy, so the handle 9 that slot 1 receives and loses in one
        // case never reaches the next.
        std::int32_t copy[3] = {entries[0], entries[1], entries[2]};
        std::uint8_t out = 9;
        EXPECT_EQ(CDSPProcess::IsConnectionFree(copy, 3, c.n, &out), 0);
        EXPECT_EQ(out, c.free);
        EXPECT_EQ(CDSPProcess::IsConnectionMade(copy, 3, c.n, &out), c.made);
        EXPECT_EQ(CDSPProcess::Connect(copy, 3, c.n, 9, -7100), c.connect);
        EXPECT_EQ(CDSPProcess::Disconnect(copy, 3, c.n), c.disconnect);
    }
    // Disconnecting an empty slot of the unchanged array answers -7107.
    EXPECT_EQ(CDSPProcess::Disconnect(entries, 3, 1), -7107);
    unsigned char format[CDSPProcess::kFormatRecordSize] = {};
    // An all-zero format record is refused; OfferFormat fills one that passes.
    EXPECT_EQ(CDSPProcess::CheckFormat(format), -7104);
    CDSPProcess::OfferFormat(format);
    EXPECT_EQ(CDSPProcess::CheckFormat(format), 0);
    const float zero = 0.0f;
    // Zeroing just these four bytes makes the offered record fail again.
    std::memcpy(format + 8, &zero, 4);
    EXPECT_EQ(CDSPProcess::CheckFormat(format), -7104);
}
// A key reaches the view first; the instance's own hook sees only the keys
// the view leaves.
class KeyView : public CNoResourceView
{
public:
    explicit KeyView(bool takes) : mTakes(takes) {}
    // Marks the key handled only when this view is set to take keys.
    void HandleKey(const EventRecord* /*event*/, std::uint8_t* handled) override { *handled = mTakes ? 1 : 0; }

private:
    bool mTakes;
};

class KeyEffect : public TestEffect
{
public:
    KeyEffect(bool viewTakes, bool hookTakes) : TestEffect(1), mViewTakes(viewTakes), mHookTakes(hookTakes) {}
    CPlugInView* CreateView() override { return new KeyView(mViewTakes); }
    // Counts every call, so the test can show that the hook is skipped when the view takes the
    // key.
    bool HandleKey(EventRecord* /*event*/) override
    {
        ++hookCalls;
        return mHookTakes;
    }
    int hookCalls = 0;

private:
    bool mViewTakes;
    bool mHookTakes;
};

TEST_F(EffectProcessTest, AKeyGoesToTheViewThenToTheInstancesHook)
{
    const struct
    {
        bool viewTakes, hookTakes;
        std::uint8_t handled;
        int hookCalls;
    } cases[] = {
        {true, false, 1, 0},
        {true, true, 1, 0},
        {false, true, 1, 1},
        {false, false, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewTakes << c.hookTakes);
        KeyEffect effect(c.viewTakes, c.hookTakes);
        Start(effect);
        EventRecord key = {};
        // handled starts at 0xEE, so a call that never writes the flag cannot pass as 0 or 1.
        std::uint8_t handled = 0xEE;
        EXPECT_EQ(effect.ViewKeyDown(&key, &handled), 0);
        // When the view leaves the key, handled follows the hook's answer; when the view takes it,
        // handled is 1 and the hook is never called.
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(effect.hookCalls, c.hookCalls);
    }
}

} // namespace
