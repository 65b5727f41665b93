// Effect types and their native instances as the host drives them: the
// type's identity and gestalt answers, chunks checked against the product,
// instances created with the type's identity (and gone again when they
// cannot publish themselves), and the native instance's connections,
// format records, bypass state, process-mode text and buffer arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "protools/CAdaptorPlugIn.h"
#include "protools/CDAEError.h"
#include "protools/CEffectProcessRTAS.h"
#include "protools/CEffectType.h"
#include "protools/CPluginControl.h"
#include "protools/CProcessGroup.h"
#include "protools/ChunkDataParser.h"
#include "protools/GroupRoutines.h"
#include "protools/HostObjectService.h"
#include "protools/ModuleLifetime.h"
#include "protools/ModuleServices.h"
#include "protools/tests/FakeHost.h"

namespace
{
constexpr FourCharCode kMaker = MakeFourCharCode("MRVT");
constexpr FourCharCode kEqualiser = MakeFourCharCode("mzeq");
constexpr FourCharCode kCompressor = MakeFourCharCode("mzcp");
constexpr FourCharCode kBypassID = MakeFourCharCode("bypa");

// What the instances of a test saw.
int gLiveInstances = 0;
std::int32_t gAdaptorAnswer = 0;
SNativePlugInRecord gAdaptorRecord = {};
int gChunkCalls = 0;

// A native instance: the bypass, the chunk operations answered and
// counted, and an adaptor that answers as the test says.
class NativeInstance : public CEffectProcessRTAS
{
public:
    NativeInstance() { ++gLiveInstances; }
    ~NativeInstance() override { --gLiveInstances; }

    void CreateEffectControls() override
    {
        AddHostControl(new CPluginControl_OnOff(kBypassID, "Master Bypass\nByp", /*default=*/0,
                                                /*automatable=*/true, nullptr, nullptr));
        DefineMasterBypass();
        AddHostControl(new CPluginControl_OnOff(MakeFourCharCode("othr"), "Other", /*default=*/0,
                                                /*automatable=*/true, nullptr, nullptr));
    }
    void RenderBlock(float**, float**, unsigned) override {}
    std::int32_t CreateNativeAdaptor(const SNativePlugInRecord* record) override
    {
        gAdaptorRecord = *record;
        return gAdaptorAnswer != kNoErr ? gAdaptorAnswer : CEffectProcessRTAS::CreateNativeAdaptor(record);
    }
    std::int32_t GetChunk(std::uint32_t, SFicPlugInChunk*) override { return ++gChunkCalls, kNoErr; }
    std::int32_t SetChunk(std::uint32_t, SFicPlugInChunk*) override { return ++gChunkCalls, kNoErr; }
    std::int32_t CompareChunk(SFicPlugInChunk*, std::uint8_t*) override { return ++gChunkCalls, kNoErr; }
    void InfoTextHook(char* text) override
    {
        hookSaw = text;
        std::strcpy(text, "Native");
    }

    std::string hookSaw;
};

// An effect instance that is no native one.
class PlainEffect : public CEffectProcess
{
public:
    PlainEffect() { ++gLiveInstances; }
    ~PlainEffect() override { --gLiveInstances; }
};

CProcess* MakeNative()
{
    return new NativeInstance();
}
CProcess* MakePlainEffect()
{
    return new PlainEffect();
}
CProcess* MakePlainProcess()
{
    return new CProcess();
}

// The suite's description of a type: a mono (code + 1) or stereo (code)
// variant of one effect.
void DescribeAsSuite(CEffectType& type, std::int32_t channels, CEffectType::CreateProcFunction create)
{
    type.SetName("Equaliser");
    type.SetGestalt32Answer(6);
    for (std::int32_t code : {8, 29, 48})
        type.AddGestalt(code);
    type.SetStemFormats(channels == 1 ? 0 : 1, channels == 1 ? 0 : 1, 0);
    type.SetChannelCounts(channels, channels);
    type.SetCreateProc(create);
}

// A group of a mono and a stereo equaliser and a stereo compressor.
class TestGroup : public CProcessGroup
{
public:
    void CreateTypes() override
    {
        struct Variant
        {
            FourCharCode type;
            FourCharCode product;
            std::int32_t channels;
        };
        const Variant variants[] = {
            {kEqualiser + 1, kEqualiser, 1}, {kEqualiser, kEqualiser, 2}, {kCompressor, kCompressor, 2}};
        for (const Variant& variant : variants)
        {
            CEffectTypeRTAS* type = new CEffectTypeRTAS(variant.type, variant.product, 0x1u);
            DescribeAsSuite(*type, variant.channels, &MakeNative);
            AddProcessType(type);
        }
    }
    std::int32_t GroupProductName(unsigned char* out, std::int32_t maxLength) override
    {
        WritePascalText(out, "Test", maxLength);
        return kNoErr;
    }
    std::int32_t GetTypeInfoByIndex(std::int32_t index, std::uint32_t* outMaker, std::uint32_t* outProduct,
                                    std::uint32_t* outType) override
    {
        CEffectType& type = dynamic_cast<CEffectType&>(GetTypeByPosition(index));
        SetOut(outMaker, kMaker);
        SetOut(outProduct, type.ProductID());
        SetOut(outType, type.TypeID());
        return kNoErr;
    }
};

class EffectTypeTest : public testing::Test
{
protected:
    EffectTypeTest()
    {
        ResetModuleWideState();
        ForgetHostObjectService();
        gLiveInstances = 0;
        gAdaptorAnswer = kNoErr;
        gAdaptorRecord = {};
        gChunkCalls = 0;
        group.Initialize();
    }
    ~EffectTypeTest() override
    {
        ResetModuleState();
        ResetModuleWideState();
    }

    CEffectTypeRTAS& Type(FourCharCode id) { return dynamic_cast<CEffectTypeRTAS&>(group.GetTypeByID(id)); }
    // A new instance of the type; its ID.
    InstanceID Create(CEffectTypeRTAS& type)
    {
        std::int32_t id = 0;
        EXPECT_EQ(type.CreateProcess(&id), kNoErr);
        return id;
    }
    NativeInstance& Instance(CEffectTypeRTAS& type, InstanceID id)
    {
        return dynamic_cast<NativeInstance&>(*type.FindProcess(id));
    }

    FakeHost host;
    TestGroup group;
};

// A chunk record of that product and type.
std::vector<std::uint8_t> ChunkRecord(FourCharCode product, FourCharCode type)
{
    std::vector<std::uint8_t> bytes(kChunkHeaderSize + 8, 0);
    SFicPlugInChunk* record = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    record->totalSize = static_cast<std::int32_t>(bytes.size());
    record->makerID = kMaker;
    record->productID = product;
    record->typeID = type;
    record->chunkID = kControlsChunkID;
    return bytes;
}

TEST(EffectType, StartsAsAnEffectOfItsIdentity)
{
    FakeHost host;
    CEffectType type(kEqualiser + 1, kEqualiser, 0x1u);
    EXPECT_EQ(type.TypeID(), kEqualiser + 1);
    EXPECT_EQ(type.ProductID(), kEqualiser);
    EXPECT_EQ(type.PlugInID(), MakeFourCharCode("grID"));
    EXPECT_EQ(type.Category(), 0x1u);
    EXPECT_EQ(type.InputChannels(), 0);
    EXPECT_EQ(type.OutputChannels(), 0);
    EXPECT_EQ(type.Gestalt32Answer(), 1);
    EXPECT_EQ(type.Kind(), 3);
    EXPECT_EQ(type.Gestalts(), std::set<std::int32_t>{7});
    EXPECT_EQ(type.HostData(), nullptr);
    EXPECT_EQ(type.CreateProc(), nullptr);
    EXPECT_EQ(type.NewProcessObject(), nullptr);

    TypeID id = 0;
    EXPECT_EQ(type.GetTypeID(&id), kNoErr);
    EXPECT_EQ(id, kEqualiser + 1);
    // The same answer on the engine's face.
    IProcessType2& face = type;
    id = 0;
    EXPECT_EQ(face.GetTypeID(&id), kNoErr);
    EXPECT_EQ(id, kEqualiser + 1);
}

TEST(EffectType, AnswersItsGestalts)
{
    FakeHost host;
    CEffectTypeRTAS type(kCompressor, kCompressor, 0x2u);
    DescribeAsSuite(type, 2, nullptr);
    struct Case
    {
        std::int32_t code;
        std::int32_t answer;
    };
    // The suite's types: category, gestalt 32's answer, their declared
    // gestalts; no sidechain and nothing else.
    const Case cases[] = {{21, 2}, {32, 6}, {5, 0},  {7, 1},  {8, 1}, {29, 1},
                          {48, 1}, {41, 0}, {30, 0}, {38, 0}, {0, 0}, {1000, 0}};
    for (const Case& c : cases)
    {
        std::int32_t out = -1;
        EXPECT_EQ(type.GetGestalt(c.code, &out), kNoErr) << c.code;
        EXPECT_EQ(out, c.answer) << c.code;
    }
    // A sidechain answers its input number: the inputs + 1.
    type.AddGestalt(5);
    std::int32_t out = 0;
    EXPECT_EQ(type.GetGestalt(5, &out), kNoErr);
    EXPECT_EQ(out, 3);
    // The category as the process type asks for it.
    std::uint32_t category = 0;
    EXPECT_EQ(type.GetCategory(0, &category), kNoErr);
    EXPECT_EQ(category, 0x2u);
}

TEST(EffectType, GestaltFortyOneBringsItsCompanions)
{
    FakeHost host;
    CEffectType plain(kCompressor, kCompressor, 0x2u);
    plain.AddGestalt(41);
    EXPECT_EQ(plain.Gestalts(), (std::set<std::int32_t>{7, 30, 41}));
    CEffectTypeRTAS native(kCompressor, kCompressor, 0x2u);
    native.AddGestalt(41);
    EXPECT_EQ(native.Gestalts(), (std::set<std::int32_t>{7, 30, 38, 41}));
    native.AddGestalt(8);
    EXPECT_EQ(native.Gestalts(), (std::set<std::int32_t>{7, 8, 30, 38, 41}));
}

// A type that keeps its resources under a name of its own.
class NamedResources : public CEffectType
{
public:
    NamedResources() : CEffectType(kEqualiser, kEqualiser, 0x1u) {}
    void UseName(const char* name) { SetResourceName(name); }
};

TEST(EffectType, DescribesItsNameFormatsChannelsAndResources)
{
    FakeHost host;
    NamedResources type;
    DescribeAsSuite(type, 2, nullptr);

    unsigned char text[256] = {};
    EXPECT_EQ(type.GetTypeName(4, text), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Equa");
    EXPECT_EQ(type.GetTypeName(64, text), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Equaliser");

    SFicPlugInStemFormats formats = {};
    EXPECT_EQ(type.GetStemFormats(&formats), kNoErr);
    EXPECT_EQ(formats.values[0], 1);
    EXPECT_EQ(formats.values[1], 1);
    EXPECT_EQ(formats.values[2], 0);
    std::int16_t inputs = 0;
    std::int16_t outputs = 0;
    EXPECT_EQ(type.GetInputChannelCount(&inputs), kNoErr);
    EXPECT_EQ(type.GetOutputChannelCount(&outputs), kNoErr);
    EXPECT_EQ(inputs, 2);
    EXPECT_EQ(outputs, 2);

    // Without a resource name: the type ID's four characters.
    EXPECT_EQ(type.GetResourceName(text), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "mzeq");
    type.UseName("Equaliser Resources");
    EXPECT_EQ(type.GetResourceName(text), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Equaliser Resources");
}

TEST_F(EffectTypeTest, ChunksOfAnotherProductAreRefused)
{
    CEffectTypeRTAS& mono = Type(kEqualiser + 1);
    const InstanceID id = Create(mono);
    struct Case
    {
        FourCharCode product;
        FourCharCode type;
        std::int32_t answer;
    };
    // The variants of one effect share their product: each takes the
    // other's chunks.
    const Case cases[] = {
        {kEqualiser, kEqualiser + 1, kNoErr},
        {kEqualiser, kEqualiser, kNoErr},
        {kCompressor, kCompressor, kErrForeignChunk},
        {kEqualiser + 1, kEqualiser + 1, kErrForeignChunk},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = ChunkRecord(c.product, c.type);
        SFicPlugInChunk* record = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
        const std::vector<std::uint8_t> before = bytes;
        const int calls = gChunkCalls;
        std::uint8_t equal = 9;
        EXPECT_EQ(mono.SetChunk(id, kControlsChunkID, record), c.answer);
        EXPECT_EQ(mono.CompareChunk(id, record, &equal), c.answer);
        EXPECT_EQ(gChunkCalls - calls, c.answer == kNoErr ? 2 : 0) << "forwarded to the instance";
        EXPECT_EQ(bytes, before);
        EXPECT_EQ(equal, 9) << "the instance in this test leaves it alone";
    }
    EXPECT_EQ(mono.SetChunk(id, kControlsChunkID, nullptr), kErrForeignChunk);
    EXPECT_EQ(mono.SetChunk(id + 1, kControlsChunkID,
                            reinterpret_cast<SFicPlugInChunk*>(ChunkRecord(kEqualiser, kEqualiser).data())),
              kErrNoSuchProcess);
}

TEST_F(EffectTypeTest, AChunkWrittenCarriesTheTypesIdentity)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    const InstanceID id = Create(stereo);
    std::vector<std::uint8_t> bytes(kChunkHeaderSize, 0xEE);
    SFicPlugInChunk* record = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    EXPECT_EQ(stereo.GetChunk(id, MakeFourCharCode("abcd"), record), kNoErr);
    EXPECT_EQ(gChunkCalls, 1);
    EXPECT_EQ(record->productID, kEqualiser);
    EXPECT_EQ(record->typeID, kEqualiser);
    EXPECT_EQ(record->chunkID, MakeFourCharCode("abcd"));
    EXPECT_EQ(record->zero, 0);
    // The rest is the instance's.
    EXPECT_EQ(static_cast<std::uint32_t>(record->totalSize), 0xEEEEEEEEu);
    EXPECT_EQ(record->makerID, 0xEEEEEEEEu);
}

TEST_F(EffectTypeTest, RoutineFifteenAnswersForEffectInstancesOnly)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    const InstanceID native = Create(stereo);
    EXPECT_EQ(stereo.Routine15(native, nullptr), kNoErr);
    EXPECT_EQ(stereo.Routine15(native + 1, nullptr), kErrNoSuchProcess);

    // An instance that is no effect process.
    CEffectType other(kCompressor + 1, kCompressor, 0x2u);
    other.SetCreateProc(&MakePlainProcess);
    std::int32_t plain = 0;
    ASSERT_EQ(other.AddNewProcess(&plain), kNoErr);
    EXPECT_EQ(other.Routine15(plain, nullptr), kErrNoSuchProcess);
    other.DeleteAllProcesses();
}

// Routines 36 and 37 with the DSP query's mark ask the instance: a native
// instance answers its number on its DSP in the second word and leaves the
// first; an instance the type does not have answers -7126.
TEST_F(EffectTypeTest, TheDSPQueryIsAnsweredByTheInstance)
{
    constexpr std::int32_t kMark = 0x47892354;
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    const InstanceID id = Create(stereo);
    Instance(stereo, id).SetDSPIndex(4);
    using Routine = std::int32_t (CProcessGroup::*)(std::int32_t*, std::int32_t*, TypeID, InstanceID, std::int32_t);
    for (Routine routine : {&CProcessGroup::HostRoutine36, &CProcessGroup::HostRoutine37})
    {
        std::int32_t first = 5;
        std::int32_t second = kMark;
        EXPECT_EQ((group.*routine)(&first, &second, kEqualiser, id, 0), kNoErr);
        EXPECT_EQ(second, 4);
        EXPECT_EQ(first, 5);
        second = kMark;
        EXPECT_EQ((group.*routine)(&first, &second, kEqualiser, id + 1, 0), kErrNoSuchProcess);
        EXPECT_EQ(second, kMark);
    }
}

TEST_F(EffectTypeTest, ANewInstancePublishesItselfWithTheTypesIdentity)
{
    std::uint32_t hostData[2] = {0xCAFEF00Du, 0x12345678u};
    CEffectTypeRTAS& mono = Type(kEqualiser + 1);
    mono.SetHostData(hostData);
    Create(mono);
    const InstanceID second = Create(mono);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(mono.GetNumProcesses(), 2);

    EXPECT_EQ(gAdaptorRecord.makerID, kMaker);
    EXPECT_EQ(gAdaptorRecord.productID, kEqualiser);
    EXPECT_EQ(gAdaptorRecord.typeID, kEqualiser + 1);
    EXPECT_EQ(gAdaptorRecord.hostData, 0xCAFEF00Du);
    EXPECT_EQ(gAdaptorRecord.instanceID, 2u);

    // The instance's adaptor copied the record and described the mono
    // layout.
    NativeInstance& instance = Instance(mono, second);
    ASSERT_NE(instance.Adaptor(), nullptr);
    SNativePlugInRecord copied = {};
    instance.Adaptor()->GetRecord(&copied);
    EXPECT_EQ(std::memcmp(&copied, &gAdaptorRecord, sizeof copied), 0);
    EXPECT_EQ(instance.Adaptor()->GetInputCount(), 1);
    EXPECT_EQ(instance.Adaptor()->GetOutputCount(), 1);

    // Deleting is the plain removal: the instance and its adaptor go.
    EXPECT_EQ(mono.DeleteProcess(second), kNoErr);
    EXPECT_EQ(mono.FindProcess(second), nullptr);
    EXPECT_EQ(gLiveInstances, 1);
    EXPECT_EQ(mono.DeleteProcess(second), kErrNoSuchProcess);
}

TEST_F(EffectTypeTest, AnInstanceThatCannotPublishItselfGoesAgain)
{
    struct Case
    {
        const char* name;
        CEffectType::CreateProcFunction create;
        std::int32_t adaptorAnswer;
        std::int32_t answer;
    };
    const Case cases[] = {
        {"no instance made", nullptr, kNoErr, kErrMissingObject},
        {"no native instance", &MakePlainEffect, kNoErr, CEffectTypeRTAS::kErrNotNativeInstance},
        {"no adaptor made", &MakeNative, kErrOutOfMemory, kErrOutOfMemory},
        {"publishing failed", &MakeNative, kErrUnknown, kErrUnknown},
    };
    CEffectTypeRTAS& stereo = Type(kCompressor);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        stereo.SetCreateProc(c.create);
        gAdaptorAnswer = c.adaptorAnswer;
        std::int32_t id = 99;
        EXPECT_EQ(stereo.CreateProcess(&id), c.answer);
        EXPECT_EQ(stereo.GetNumProcesses(), 0);
        EXPECT_EQ(gLiveInstances, 0) << "released";
    }
}

// ---- the native instance

TEST_F(EffectTypeTest, ConnectionsAreCheckedAgainstTheArrays)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    NativeInstance& instance = Instance(stereo, Create(stereo));
    const std::int32_t last = CEffectProcessRTAS::kInitialBufferCapacity;
    struct Case
    {
        const char* name;
        std::int32_t (CEffectProcessRTAS::*operation)(std::int32_t, std::int32_t);
        std::int32_t index;
        std::int32_t handle;
        std::int32_t answer;
    };
    using P = CEffectProcessRTAS;
    // In order: each case sees the state the ones before it left.
    const Case cases[] = {
        {"input 1", &P::ConnectInput, 1, 11, kNoErr},
        {"input 1 again", &P::ConnectInput, 1, 12, kErrInputConnected},
        {"the last input", &P::ConnectInput, last, 13, kNoErr},
        {"past the last input", &P::ConnectInput, last + 1, 14, kErrBadConnection},
        {"input 0", &P::ConnectInput, 0, 15, kErrBadConnection},
        {"output 1", &P::ConnectOutput, 1, 21, kNoErr},
        {"output 1 again", &P::ConnectOutput, 1, 22, kErrOutputConnected},
        {"output -1", &P::ConnectOutput, -1, 23, kErrBadConnection},
    };
    for (const Case& c : cases)
        EXPECT_EQ((instance.*c.operation)(c.index, c.handle), c.answer) << c.name;
    EXPECT_EQ(instance.InputConnections()[0], 11);
    EXPECT_EQ(instance.InputConnections()[last - 1], 13);
    EXPECT_EQ(instance.OutputConnections()[0], 21);

    std::uint8_t out = 9;
    EXPECT_EQ(instance.IsInputConnected(1, &out), kNoErr);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(instance.IsInputConnected(2, &out), kNoErr);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(instance.IsInputConnected(last + 1, &out), kErrBadConnection);
    EXPECT_EQ(instance.IsOutputConnected(1, &out), kNoErr);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(instance.IsOutputConnected(0, &out), kErrBadConnection);
    // A free output: in range and not connected; the answer is always 0.
    const std::pair<std::int32_t, std::uint8_t> free[] = {{1, 0}, {2, 1}, {last, 1}, {last + 1, 0}, {0, 0}};
    for (const auto& f : free)
    {
        EXPECT_EQ(instance.IsOutputFree(f.first, &out), kNoErr);
        EXPECT_EQ(out, f.second) << f.first;
    }

    EXPECT_EQ(instance.DisconnectInput(1), kNoErr);
    EXPECT_EQ(instance.DisconnectInput(1), kErrNotConnected);
    EXPECT_EQ(instance.DisconnectInput(last + 1), kErrBadConnection);
    EXPECT_EQ(instance.DisconnectOutput(1), kNoErr);
    EXPECT_EQ(instance.DisconnectOutput(1), kErrNotConnected);
    EXPECT_EQ(instance.DisconnectOutput(0), kErrBadConnection);
    EXPECT_EQ(instance.InputConnections()[0], 0);
    EXPECT_EQ(instance.OutputConnections()[0], 0);
}

TEST_F(EffectTypeTest, TheSidechainInputTellsTheEffect)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    stereo.AddGestalt(5); // the sidechain is input 3
    NativeInstance& instance = Instance(stereo, Create(stereo));
    ASSERT_EQ(instance.SidechainInput(), 3);
    EXPECT_EQ(instance.ConnectInput(2, 7), kNoErr);
    EXPECT_FALSE(instance.IsSidechainConnected());
    EXPECT_EQ(instance.ConnectInput(3, 8), kNoErr);
    EXPECT_TRUE(instance.IsSidechainConnected());
    EXPECT_EQ(instance.DisconnectInput(3), kNoErr);
    EXPECT_FALSE(instance.IsSidechainConnected());
}

TEST_F(EffectTypeTest, FormatRecordsAreOfferedAndChecked)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    NativeInstance& instance = Instance(stereo, Create(stereo));
    // 16-bit 1, 2, 1 at bytes 2, 4, 6; the rate as a float at 8.
    auto Record = [](std::int16_t a, std::int16_t b, std::int16_t c, float rate) {
        std::vector<char> bytes(CDSPProcess::kFormatRecordSize, 0);
        std::memcpy(bytes.data() + 2, &a, 2);
        std::memcpy(bytes.data() + 4, &b, 2);
        std::memcpy(bytes.data() + 6, &c, 2);
        std::memcpy(bytes.data() + 8, &rate, 4);
        return bytes;
    };
    std::vector<char> offered(CDSPProcess::kFormatRecordSize, 0);
    EXPECT_EQ(instance.Routine94(0, 0, offered.data()), kNoErr);
    EXPECT_EQ(offered, Record(1, 2, 1, 44100.0f));

    struct Case
    {
        std::vector<char> record;
        std::int32_t answer;
    };
    const Case cases[] = {
        {Record(1, 2, 1, 44100.0f), kNoErr},        {Record(1, 2, 1, 96000.0f), kNoErr},
        {Record(0, 2, 1, 44100.0f), kErrBadFormat}, {Record(1, 1, 1, 44100.0f), kErrBadFormat},
        {Record(1, 2, 2, 44100.0f), kErrBadFormat}, {Record(1, 2, 1, 0.0f), kErrBadFormat},
    };
    for (const Case& c : cases)
    {
        std::vector<char> record = c.record;
        EXPECT_EQ(instance.Routine95(0, 0, record.data()), c.answer);
    }
    EXPECT_EQ(instance.Routine95(0, 0, nullptr), kErrBadFormat);

    std::int16_t out = 5;
    EXPECT_EQ(instance.Routine80(&out), kNoErr);
    EXPECT_EQ(out, 0);
}

TEST_F(EffectTypeTest, TheBypassControlSetsTheBypassState)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    NativeInstance& instance = Instance(stereo, Create(stereo));
    struct Case
    {
        std::int32_t control;
        std::int32_t value;
        bool bypassed;
    };
    const Case cases[] = {{1, 1, true}, {2, 0, true}, {1, 0, false}, {1, 5, true}, {1, -1, false}, {2, 1, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(instance.ApplyControlValue(c.control, c.value), kNoErr);
        EXPECT_EQ(instance.IsBypassed(), c.bypassed) << c.control << " := " << c.value;
    }
    // The process still applied the values.
    EXPECT_EQ(instance.GetControl(2).GetCurrentValue(), 1);
}

TEST_F(EffectTypeTest, TheProcessModeTextPassesThroughTheHook)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    NativeInstance& instance = Instance(stereo, Create(stereo));
    unsigned char text[256] = {};
    WritePascalText(text, "Mode", 255);
    EXPECT_EQ(instance.Routine108(5, text), kNoErr);
    EXPECT_EQ(instance.hookSaw, "Mode");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Native");
    // A full-length text reaches the hook whole and terminated.
    std::memset(text, 'm', sizeof text);
    text[0] = 255;
    EXPECT_EQ(instance.Routine108(5, text), kNoErr);
    EXPECT_EQ(instance.hookSaw, std::string(255, 'm'));

    // Other requests are the effect's: the name of chunk 'elck'.
    EXPECT_EQ(instance.Routine108(static_cast<std::int32_t>(kControlsChunkID), text), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), kControlsChunkName);
}

// The engine's direct MIDI registration: what it was handed.
std::int32_t gMIDIKind = 0;
FourCharCode gMIDIMaker = 0;
void* gMIDIProcess = nullptr;
void* gMIDIUnregistered = nullptr;
int gMIDIClient = 0;

HostResult16 PT_STDCALL RegisterMIDIClient(std::int32_t kind, void* conversant, void* process, void** outClient)
{
    gMIDIKind = kind;
    std::memcpy(&gMIDIMaker, static_cast<SConversantInfoFromCDSPProcess*>(conversant)->plugInRecord, sizeof gMIDIMaker);
    gMIDIProcess = process;
    *outClient = &gMIDIClient;
    return kind == 7 ? -1 : 0;
}

HostResult16 PT_STDCALL UnregisterMIDIClient(void* client)
{
    gMIDIUnregistered = client;
    return 0;
}

TEST_F(EffectTypeTest, DirectMIDIClientsAreRegisteredWithTheEngine)
{
    CEffectTypeRTAS& stereo = Type(kEqualiser);
    NativeInstance& instance = Instance(stereo, Create(stereo));
    void* client = nullptr;
    // Without the engine's functions.
    EXPECT_EQ(instance.RegisterDirectMIDIClient(6, nullptr, &instance, &client), kErrMissingObject);
    EXPECT_EQ(instance.UnregisterDirectMIDIClient(&gMIDIClient), kErrMissingObject);

    const HostLibraryTable* previous = &HostLibraries();
    HostLibraryTable table = HostLibraries();
    table.FicRegisterDirectMIDIClient = &RegisterMIDIClient;
    table.FicUnRegisterDirectMIDIClient = &UnregisterMIDIClient;
    SetHostLibraries(&table);

    // No source: the maker is unknown; the engine's answer comes back.
    EXPECT_EQ(instance.RegisterDirectMIDIClient(7, nullptr, &instance, &client), -1);
    EXPECT_EQ(gMIDIKind, 7);
    EXPECT_EQ(gMIDIMaker, MakeFourCharCode("XXXX"));
    EXPECT_EQ(gMIDIProcess, &instance);
    // A source gives its maker; the short form names it as the process.
    SConversantInfoFromCDSPProcess source = {};
    const FourCharCode maker = kMaker;
    std::memcpy(source.plugInRecord, &maker, sizeof maker);
    EXPECT_EQ(instance.RegisterDirectMIDIClient(6, &source, &client), kNoErr);
    EXPECT_EQ(gMIDIMaker, kMaker);
    EXPECT_EQ(gMIDIProcess, &source);
    EXPECT_EQ(client, &gMIDIClient);
    EXPECT_EQ(instance.UnregisterDirectMIDIClient(client), kNoErr);
    EXPECT_EQ(gMIDIUnregistered, &gMIDIClient);
    SetHostLibraries(previous);
}

TEST_F(EffectTypeTest, ArraysAreMadeAtInitialisationWithTheCapacityThen)
{
    NativeInstance instance;
    instance.SetBufferCapacity(4);
    EXPECT_EQ(instance.BufferCapacity(), 4);
    EXPECT_EQ(instance.InputBuffers(), nullptr);
    instance.SetProcessType(&Type(kEqualiser));
    instance.InitializeProcess();
    EXPECT_TRUE(instance.IsInitialised());
    instance.SetBufferCapacity(8);
    EXPECT_EQ(instance.BufferCapacity(), 4);
    ASSERT_NE(instance.InputBuffers(), nullptr);
    ASSERT_NE(instance.OutputBuffers(), nullptr);
    EXPECT_EQ(instance.ConnectInput(4, 1), kNoErr);
    EXPECT_EQ(instance.ConnectInput(5, 1), kErrBadConnection);
    EXPECT_EQ(instance.ConnectOutput(4, 1), kNoErr);
    for (std::int32_t entry = 0; entry < 3; ++entry)
    {
        EXPECT_EQ(instance.InputConnections()[entry], 0);
        EXPECT_EQ(instance.OutputConnections()[entry], 0);
    }
    instance.Terminate();
    EXPECT_EQ(instance.InputBuffers(), nullptr);
    EXPECT_EQ(instance.OutputConnections(), nullptr);
}
} // namespace
