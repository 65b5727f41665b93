// The native-processing adaptor as the host's engine sees it: the ports,
// worker and data block it registers for a type's channel layout, the
// record the engine's copy holds, its name, publishing and teardown; and
// the render road: a render context and render information laid out as the
// engine lays them out, handed to the render callback.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "protools/CAdaptorPlugIn.h"
#include "protools/CDAEError.h"
#include "protools/CEffectProcessRTAS.h"
#include "protools/CEffectType.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/CPluginControl.h"
#include "protools/HostObjectService.h"
#include "protools/tests/FakeHost.h"
#include "protools/tests/RecordingObjectService.h"

namespace
{
using Words = RecordingService::Words;

// Object kinds as the service receives them.
constexpr std::int32_t kPlugInKind = 3;
constexpr std::int32_t kInputKind = 4;
constexpr std::int32_t kOutputKind = 5;
constexpr std::int32_t kWorkerKind = 7;
constexpr std::int32_t kDataKind = 8;
// The first words of the messages.
constexpr MessageWord kDescription = 1;
// Publishing opens with a message holding only kBegin and closes with one holding only kEnd, as
// the publishing test checks.
constexpr MessageWord kBegin = 2;
constexpr MessageWord kEnd = 3;

// Turns an object's address into a message word, so it can be compared with the words the service
// recorded.
MessageWord Address(const void* pointer)
{
    return reinterpret_cast<MessageWord>(pointer);
}

// Like the engine, the service gives every data block that describes
// itself a copy of its record.
RecordingService gService(/*copiesRecords=*/true);
// When false, HostCallback declines and the adaptor is built with no object service.
bool gServiceOffered = true;

// Offers the recording service only for selector 18 and only while gServiceOffered; every other
// request gets -1.
std::int16_t PT_STDCALL HostCallback(std::int16_t selector, ComponentRecord*, void** out)
{
    if (selector != 18 || !gServiceOffered)
        return -1;
    *out = static_cast<IHostObjectService*>(&gService);
    return 0;
}

// The host's gestalts: 'vqta' as the test sets it, the rest as the fake
// host answers them.
HostResult16(PT_STDCALL* gFakeGestalt)(FourCharCode, std::intptr_t*) = nullptr;
// With gAnswersVariableQuantum false, 'vqta' is answered with -1; otherwise it is answered with
// gVariableQuantum.
bool gAnswersVariableQuantum = false;
std::intptr_t gVariableQuantum = 0;

// Every selector but 'vqta' goes to the fake host's own gestalt, which the fixture saves in
// gFakeGestalt before installing this function.
HostResult16 PT_STDCALL Gestalt(FourCharCode selector, std::intptr_t* out)
{
    if (selector != MakeFourCharCode("vqta"))
        return gFakeGestalt(selector, out);
    if (!gAnswersVariableQuantum)
        return -1;
    *out = gVariableQuantum;
    return 0;
}

// An instance that keeps what its blocks were handed, and may fail them.
class RecordingInstance : public CEffectProcessRTAS
{
public:
    // Adds one on/off control and makes it the master bypass.
    void CreateEffectControls() override
    {
        AddHostControl(new CPluginControl_OnOff(MakeFourCharCode("bypa"), "Master Bypass\nByp", /*default=*/0,
                                                /*automatable=*/true, nullptr, nullptr));
        DefineMasterBypass();
    }
    // Copies BufferCapacity entries of each array, not the port counts, so a test sees the whole
    // array the adaptor filled; a failing block throws only after it is counted.
    void RenderBlock(float** inputs, float** outputs, unsigned frames) override
    {
        ++blocks;
        lastFrames = frames;
        seenInputs.assign(inputs, inputs + BufferCapacity());
        seenOutputs.assign(outputs, outputs + BufferCapacity());
        if (fails)
            throw std::runtime_error("block failed");
    }

    bool fails = false;
    int blocks = 0;
    unsigned lastFrames = 0;
    std::vector<float*> seenInputs;
    std::vector<float*> seenOutputs;
};

// A type whose name cannot be read.
class NamelessType : public CEffectTypeRTAS
{
public:
    using CEffectTypeRTAS::CEffectTypeRTAS;
    // Reading the name fails, and the adaptor then names its worker "<unknown>".
    std::int32_t GetTypeName(std::int32_t, unsigned char*) override { return kErrDefault; }
};

// Its five fields reappear as words 1 to 5 of the plug-in's description message.
const SNativePlugInRecord kRecord = {MakeFourCharCode("MRVT"), MakeFourCharCode("mzcp"), MakeFourCharCode("mzcp"),
                                     0x1234u, 1u};

// How a type lays out its channels.
struct Layout
{
    std::int32_t channels;
    bool sidechain;
    bool variableQuantum;
};

// The render context and render information of one call, laid out in
// machine words as the engine lays them out: a buffer per port (its
// samples set to a marker), the slot of each port addressing its buffer
// pointer.
class FakeRender
{
public:
    // Every sample starts at this value, so any sample that differs was written by the callback.
    static constexpr float kMarker = 7.0f;
    // More frames than any call here asks for (at most 200), so writes stay inside each buffer.
    static constexpr std::size_t kBufferFrames = 512;

    // The initialisers run in member order, so buffers exist before pointers take their data. Each
    // context port slot holds the address of pointers[port], which in turn holds the samples'
    // address: two indirections, as the callback reads them. pointers is never resized afterwards,
    // so those stored addresses stay valid.
    FakeRender(const void* record, std::size_t ports, unsigned hostFrames)
        : buffers(ports, std::vector<float>(kBufferFrames, kMarker)), pointers(ports),
          context(RenderContext::kFirstPortWord + ports, 0), information(RenderInformation::kFrameCountWord + 1, 0),
          spare(kBufferFrames, 0.0f)
    {
        context[RenderContext::kCustomDataWord] = Address(record);
        for (std::size_t port = 0; port < ports; ++port)
        {
            pointers[port] = buffers[port].data();
            context[RenderContext::kFirstPortWord + port] = Address(&pointers[port]);
        }
        information[RenderInformation::kSpareBufferWord] = Address(spare.data());
        information[RenderInformation::kFrameCountWord] = hostFrames;
    }

    void Run() { AdaptorRenderCallback(context.data(), information.data()); }
    float* Buffer(std::size_t port) { return buffers[port].data(); }
    // Whether every port's samples still hold the marker.
    bool Untouched() const
    {
        for (const std::vector<float>& buffer : buffers)
            for (float sample : buffer)
                if (sample != kMarker)
                    return false;
        return true;
    }

    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
    std::vector<RenderWord> context;
    std::vector<RenderWord> information;
    std::vector<float> spare;
};

// A test starts with the service offered, nothing registered and the host
// answering 'vqta' with 1.
class AdaptorTest : public testing::Test
{
protected:
    // Starts each test from a fresh global service. It forgets the cached object service so the
    // adaptor asks HostCallback again. It then copies the host library table, saves the fake
    // host's gestalt from it before replacing that entry with Gestalt, and installs the copy.
    AdaptorTest()
    {
        gService = RecordingService(/*copiesRecords=*/true);
        gServiceOffered = true;
        gAnswersVariableQuantum = true;
        gVariableQuantum = 1;
        ForgetHostObjectService();
        group.SetHostCallback(&HostCallback);
        mPreviousLibraries = &HostLibraries();
        mLibraries = HostLibraries();
        gFakeGestalt = mLibraries.FicGestalt;
        mLibraries.FicGestalt = &Gestalt;
        SetHostLibraries(&mLibraries);
    }
    // The instance goes before the type it refers to, and the original library table comes back
    // only after both are gone, so their teardown still sees this test's hooks.
    ~AdaptorTest() override
    {
        instance.reset();
        type.reset();
        SetHostLibraries(mPreviousLibraries);
        group.SetHostCallback(nullptr);
        ForgetHostObjectService();
    }

    // A type with that layout, named "Compressor".
    void MakeType(const Layout& layout)
    {
        const FourCharCode code = MakeFourCharCode("mzcp");
        // A mono type gets a class code one above the stereo one, so the two layouts are different
        // types.
        type = std::make_unique<CEffectTypeRTAS>(code + (layout.channels == 1 ? 1 : 0), code, 0x2u);
        Describe(*type, layout);
    }
    static void Describe(CEffectType& effectType, const Layout& layout)
    {
        effectType.SetName("Compressor");
        effectType.SetChannelCounts(layout.channels, layout.channels);
        // Gestalts 8 and 29 are always added; 48 only for a variable quantum and 5 only for a
        // sidechain.
        for (std::int32_t code : {8, 29})
            effectType.AddGestalt(code);
        if (layout.variableQuantum)
            effectType.AddGestalt(48);
        if (layout.sidechain)
            effectType.AddGestalt(5);
    }

    // An initialised instance of the type; published when asked.
    void Start(bool publish = true, std::int32_t capacity = CEffectProcessRTAS::kInitialBufferCapacity)
    {
        instance = std::make_unique<RecordingInstance>();
        // The capacity is set before InitializeProcess, which sizes the connection arrays.
        instance->SetBufferCapacity(capacity);
        instance->SetProcessType(type.get());
        instance->SetInstanceID(1);
        instance->InitializeProcess();
        if (publish)
        {
            // An ASSERT inside a helper ends only Start, not the test that called it.
            ASSERT_EQ(instance->CreateNativeAdaptor(&kRecord), 0);
        }
    }

    // Valid only after CreateNativeAdaptor has succeeded.
    CAdaptorPlugIn& Adaptor() { return *instance->Adaptor(); }

    // The record as the engine's copy holds it.
    const SAdaptorCustomRecord* EngineRecord()
    {
        // operator[] adds an empty copy when none was made, so an unpublished block gives null
        // below rather than an error.
        const std::vector<unsigned char>& copy = gService.copies[&Adaptor().CustomData()];
        return copy.size() == sizeof(SAdaptorCustomRecord) ? reinterpret_cast<const SAdaptorCustomRecord*>(copy.data())
                                                           : nullptr;
    }

    FakeHost host;
    NoTypesGroup group;
    std::unique_ptr<CEffectTypeRTAS> type;
    std::unique_ptr<RecordingInstance> instance;

private:
    const HostLibraryTable* mPreviousLibraries;
    HostLibraryTable mLibraries;
};

TEST_F(AdaptorTest, PortsAndRecordFollowTheTypesChannelsAndSidechain)
{
    struct Case
    {
        const char* name;
        Layout layout;
        std::vector<std::int32_t> inputNumbers; // the sidechain port last
        std::int32_t outputs;
        std::int32_t sidechainPort;
    };
    // A sidechain port is numbered with the type's gestalt 5: inputs + 1.
    const Case cases[] = {
        {"mono", {1, false, false}, {1}, 1, 0},
        {"stereo", {2, false, false}, {1, 2}, 2, 0},
        {"mono with sidechain", {1, true, false}, {1, 2}, 1, 2},
        {"stereo with sidechain", {2, true, false}, {1, 2, 3}, 2, 3},
    };
    // Each case starts from a fresh service so the registration count is per case; "stereo with
    // sidechain" expects 3 + 3 + 2 = 8 objects.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gService = RecordingService(/*copiesRecords=*/true);
        MakeType(c.layout);
        Start();
        CAdaptorPlugIn& adaptor = Adaptor();
        // Counts the sidechain port with the inputs.
        const std::int32_t inputs = static_cast<std::int32_t>(c.inputNumbers.size());

        ASSERT_EQ(adaptor.GetInputCount(), inputs);
        ASSERT_EQ(adaptor.GetOutputCount(), c.outputs);
        EXPECT_EQ(adaptor.PortCount(), inputs);
        EXPECT_EQ(adaptor.OutputPortCount(), c.outputs);
        CPlugInWorker& worker = adaptor.Worker();
        ASSERT_EQ(worker.Inputs().Count(), inputs);
        ASSERT_EQ(worker.Outputs().Count(), c.outputs);
        for (std::int32_t n = 1; n <= inputs; ++n)
        {
            EXPECT_EQ(adaptor.InputAt(n)->Number(), c.inputNumbers[static_cast<std::size_t>(n - 1)]);
            EXPECT_EQ(worker.Inputs().At(n), adaptor.InputAt(n));
            EXPECT_EQ(gService.registered[adaptor.InputAt(n)], kInputKind);
        }
        for (std::int32_t n = 1; n <= c.outputs; ++n)
        {
            EXPECT_EQ(adaptor.OutputAt(n)->Number(), n);
            EXPECT_EQ(worker.Outputs().At(n), adaptor.OutputAt(n));
            EXPECT_EQ(gService.registered[adaptor.OutputAt(n)], kOutputKind);
        }
        EXPECT_EQ(worker.Callback(), &AdaptorRenderCallback);
        ASSERT_EQ(worker.DataBlocks().Count(), 1);
        EXPECT_EQ(worker.DataBlocks().At(1), &adaptor.CustomData());
        EXPECT_EQ(gService.registered[&adaptor], kPlugInKind);
        EXPECT_EQ(gService.registered[&worker], kWorkerKind);
        EXPECT_EQ(gService.registered[&adaptor.CustomData()], kDataKind);
        EXPECT_EQ(gService.registered.size(), static_cast<std::size_t>(3 + inputs + c.outputs));

        // These values come from the block itself; the next test checks the copy the engine was
        // handed.
        const SAdaptorCustomRecord record = adaptor.CustomData().RecordValues();
        EXPECT_EQ(record.process, static_cast<CProcess*>(instance.get()));
        EXPECT_EQ(record.firstArray, instance->InputConnections());
        EXPECT_EQ(record.secondArray, instance->OutputConnections());
        EXPECT_EQ(record.inputCount, c.layout.channels);
        EXPECT_EQ(record.outputCount, c.layout.channels);
        EXPECT_EQ(record.sidechainPort, c.sidechainPort);
        // The instance is reset before the next case's MakeType replaces the type it refers to.
        instance.reset();
    }
}

TEST_F(AdaptorTest, TheEnginesCopyHoldsTheRecordAtTheDeclaredOffsets)
{
    MakeType({2, false, true});
    Start();
    S_RTASP_CustomDataAdmin& block = Adaptor().CustomData();
    const std::pair<const CSmartField*, std::size_t> fields[] = {
        {&block.process, offsetof(SAdaptorCustomRecord, process)},
        {&block.firstArray, offsetof(SAdaptorCustomRecord, firstArray)},
        {&block.secondArray, offsetof(SAdaptorCustomRecord, secondArray)},
        {&block.inputCount, offsetof(SAdaptorCustomRecord, inputCount)},
        {&block.outputCount, offsetof(SAdaptorCustomRecord, outputCount)},
        {&block.sidechainPort, offsetof(SAdaptorCustomRecord, sidechainPort)},
        {&block.variableQuantum, offsetof(SAdaptorCustomRecord, variableQuantum)},
    };
    // Each field must sit at the struct's offset and belong to this block, so the block's copy has
    // exactly the layout the render callback reads as SAdaptorCustomRecord.
    for (const auto& field : fields)
    {
        EXPECT_EQ(field.first->offset, field.second);
        EXPECT_EQ(field.first->owner, &block);
    }
    EXPECT_EQ(block.RecordSize(), sizeof(SAdaptorCustomRecord));

    // Publishing handed the engine its copy, which the render callback
    // reads as the record.
    const SAdaptorCustomRecord* copy = EngineRecord();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->process, static_cast<CProcess*>(instance.get()));
    EXPECT_EQ(copy->firstArray, instance->InputConnections());
    EXPECT_EQ(copy->secondArray, instance->OutputConnections());
    EXPECT_EQ(copy->inputCount, 2);
    EXPECT_EQ(copy->outputCount, 2);
    EXPECT_EQ(copy->sidechainPort, 0);
    // 1 because the type has gestalt 48 and the fixture's host answers 'vqta' with 1.
    EXPECT_EQ(copy->variableQuantum, 1);
}

TEST_F(AdaptorTest, TheQuantumVariesOnlyWhenTheTypeAndTheHostBothSaySo)
{
    struct Case
    {
        bool typeGestalt;
        bool hostAnswers;
        std::intptr_t hostAnswer;
        std::int32_t expected;
    };
    // Only the first case gives 1: the type asks for it and the host answers a nonzero value; a
    // host answering 0, or not answering at all, gives 0.
    const Case cases[] = {
        {true, true, 1, 1}, {true, true, 0, 0}, {true, false, 1, 0}, {false, true, 1, 0}, {false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.typeGestalt << ", host " << c.hostAnswers << "/"
                                        << c.hostAnswer);
        gAnswersVariableQuantum = c.hostAnswers;
        gVariableQuantum = c.hostAnswer;
        MakeType({1, false, c.typeGestalt});
        Start();
        EXPECT_EQ(Adaptor().CustomData().RecordValues().variableQuantum, c.expected);
        instance.reset();
    }
}

TEST_F(AdaptorTest, TheWorkerIsNamedAfterTheType)
{
    MakeType({2, false, false});
    Start();
    // The name comes from the type's SetName.
    EXPECT_STREQ(Adaptor().Name(), "Compressor");
    instance.reset();

    // A name longer than the buffer is cut, and stays terminated.
    type->SetName(std::string(70, 'x').c_str());
    Start();
    EXPECT_EQ(std::string(Adaptor().Name()), std::string(CAdaptorPlugIn::kNameCapacity - 1, 'x'));
    instance.reset();

    // The previous instance was reset above, before the type it referred to is replaced.
    type = std::make_unique<NamelessType>(MakeFourCharCode("mzcp"), MakeFourCharCode("mzcp"), 0x2u);
    Describe(*type, {2, false, false});
    Start();
    EXPECT_STREQ(Adaptor().Name(), "<unknown>");
}

TEST_F(AdaptorTest, PublishingDescribesPortsWorkerDataAndPlugInBetweenBrackets)
{
    MakeType({1, true, false});
    // Unpublished, so that clearing the messages leaves only those sent by the publishing call
    // below.
    Start(/*publish=*/false);
    gService.messages.clear();
    ASSERT_EQ(instance->CreateNativeAdaptor(&kRecord), 0);
    CAdaptorPlugIn& adaptor = Adaptor();

    // Eight messages: begin, then one per input port, the output port, the worker and the data
    // block, then the plug-in's description and the end, the last three addressed to the adaptor.
    const std::vector<void*> expected = {
        &adaptor,          adaptor.InputAt(1),    adaptor.InputAt(2), adaptor.OutputAt(1),
        &adaptor.Worker(), &adaptor.CustomData(), &adaptor,           &adaptor};
    ASSERT_EQ(gService.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(gService.messages[i].object, expected[i]) << "message " << i;
    EXPECT_EQ(gService.messages.front().words, Words{kBegin});
    EXPECT_EQ(gService.messages.back().words, Words{kEnd});
    // The plug-in: its record, two inputs, one output, one worker.
    const Words description = {kDescription,
                               kRecord.makerID,
                               kRecord.productID,
                               kRecord.typeID,
                               kRecord.hostData,
                               kRecord.instanceID,
                               2,
                               Address(adaptor.InputAt(1)),
                               Address(adaptor.InputAt(2)),
                               1,
                               Address(adaptor.OutputAt(1)),
                               1,
                               Address(&adaptor.Worker())};
    // Message 6 is the plug-in's description: its record, then a count and the addresses of
    // inputs, outputs and workers.
    EXPECT_EQ(gService.messages[6].words, description);
}

// An instance with stems: each in use, of the stem format given.
std::vector<std::int32_t> gStemFormats;

class StemInstance : public RecordingInstance
{
public:
    // A stem's description: in use, its format, a further value, a name.
    struct StemInfo
    {
        std::int32_t used;
        std::int32_t format;
        std::int32_t value;
        unsigned char name[256];
    };
    // As many stems as gStemFormats holds.
    std::int32_t GetNumStems(std::int32_t* out) override
    {
        *out = static_cast<std::int32_t>(gStemFormats.size());
        return kNoErr;
    }
    // Sets only used and format; index must be below gStemFormats.size().
    std::int32_t GetStemInfo(std::int32_t index, SFicPlugInStemInfo* out) override
    {
        StemInfo* info = reinterpret_cast<StemInfo*>(out);
        info->used = 1;
        info->format = gStemFormats[static_cast<std::size_t>(index)];
        return kNoErr;
    }
};

// Given to SetCreateProc so that the type's AddNewProcess makes a StemInstance.
CProcess* MakeStemInstance()
{
    return new StemInstance();
}

TEST_F(AdaptorTest, StemsAddTheirChannelsAndInputsCoverTheOutputs)
{
    struct Case
    {
        const char* name;
        std::int32_t inputs;
        std::int32_t outputs;
        std::vector<std::int32_t> stemFormats;
        std::int32_t portCount;
        std::int32_t outputCount;
    };
    // Stem formats 0 (mono) and 1 (stereo) carry 1 and 2 channels.
    const Case cases[] = {
        {"a stereo stem on a mono effect", 1, 1, {1}, 3, 3},
        {"a mono and a stereo stem", 2, 2, {0, 1}, 5, 5},
        {"fewer inputs than outputs", 1, 2, {}, 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gService = RecordingService(/*copiesRecords=*/true);
        gStemFormats = c.stemFormats;
        MakeType({1, false, false});
        type->SetChannelCounts(c.inputs, c.outputs);
        type->AddGestalt(41);
        type->SetCreateProc(&MakeStemInstance);
        std::int32_t id = 0;
        ASSERT_EQ(type->AddNewProcess(&id), kNoErr);
        CEffectProcessRTAS* stems = dynamic_cast<CEffectProcessRTAS*>(type->FindProcess(id));
        ASSERT_NE(stems, nullptr);
        ASSERT_EQ(stems->CreateNativeAdaptor(&kRecord), kNoErr);
        CAdaptorPlugIn& adaptor = *stems->Adaptor();
        EXPECT_EQ(adaptor.GetInputCount(), c.portCount);
        EXPECT_EQ(adaptor.GetOutputCount(), c.outputCount);
        const SAdaptorCustomRecord record = adaptor.CustomData().RecordValues();
        EXPECT_EQ(record.inputCount, c.portCount);
        EXPECT_EQ(record.outputCount, c.outputCount);
        // Destroying the type also tears down its process and adaptor, which is why nothing stays
        // registered afterwards.
        type.reset();
        EXPECT_TRUE(gService.registered.empty());
    }
}

// Set by the service when the adaptor unregisters: whether the arrays its
// record points at were still there.
RecordingInstance* gWatched = nullptr;
bool gArraysLiveAtUnregister = false;

TEST_F(AdaptorTest, TerminatingUnregistersEverythingAndLastDescribesNoPorts)
{
    MakeType({2, true, false});
    Start();
    CAdaptorPlugIn* adaptor = &Adaptor();
    gWatched = instance.get();
    gArraysLiveAtUnregister = false;
    // Runs when each object is unregistered; for the adaptor it notes whether both connection
    // arrays still existed at that moment.
    gService.onUnregister = [](void* object) {
        if (object == gWatched->Adaptor())
            gArraysLiveAtUnregister = gWatched->InputConnections() && gWatched->OutputConnections();
    };
    // Cleared so that only the messages sent by Terminate are searched below.
    gService.messages.clear();

    instance->Terminate();
    EXPECT_EQ(instance->Adaptor(), nullptr);
    EXPECT_EQ(instance->InputConnections(), nullptr);
    EXPECT_TRUE(gService.registered.empty());
    EXPECT_TRUE(gArraysLiveAtUnregister) << "the adaptor goes before the arrays it points at";

    // The last description of the plug-in lists no ports and its worker.
    const Words* last = nullptr;
    for (const RecordingService::Message& message : gService.messages)
        if (message.object == adaptor && !message.words.empty() && message.words[0] == kDescription)
            last = &message.words;
    ASSERT_NE(last, nullptr);
    // Ten words: kDescription, the five record words, 0 inputs, 0 outputs, 1 worker and the
    // worker's address.
    ASSERT_EQ(last->size(), 10u);
    EXPECT_EQ((*last)[6], 0u) << "inputs";
    EXPECT_EQ((*last)[7], 0u) << "outputs";
    EXPECT_EQ((*last)[8], 1u) << "workers";
    // Cleared so that later tests never call into a gWatched that no longer exists.
    gService.onUnregister = nullptr;
}

TEST_F(AdaptorTest, WithoutTheObjectServiceTheAdaptorIsBuiltAndNothingIsSent)
{
    // HostCallback now declines, so the ports are built but none is registered or described,
    // neither when publishing nor when terminating.
    gServiceOffered = false;
    MakeType({2, false, false});
    Start();
    EXPECT_EQ(Adaptor().GetInputCount(), 2);
    EXPECT_EQ(Adaptor().GetOutputCount(), 2);
    EXPECT_TRUE(gService.registered.empty());
    EXPECT_TRUE(gService.messages.empty());
    instance->Terminate();
    EXPECT_TRUE(gService.messages.empty());
}

// ---- the render road

TEST_F(AdaptorTest, ABlockGetsThePortsBuffersAndTheQuantum)
{
    struct Case
    {
        const char* name;
        Layout layout;
        std::intptr_t hostAnswer;
        unsigned hostFrames;
        unsigned frames;
    };
    // With a fixed quantum a block gets RenderInformation::kFixedQuantum frames (32) whatever the
    // host asks (64 or 200); only a variable-quantum type on a host answering 1 gets the host's
    // 100.
    const Case cases[] = {
        {"stereo, fixed quantum", {2, false, false}, 1, 64, 32},
        {"stereo, variable quantum", {2, false, true}, 1, 100, 100},
        {"the host's quantum does not vary", {2, false, true}, 0, 100, 32},
        {"mono with sidechain", {1, true, false}, 1, 200, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gVariableQuantum = c.hostAnswer;
        MakeType(c.layout);
        Start();
        // In the context the output slots follow all the input ports, so output k is at port
        // inputPorts + k.
        const std::size_t inputPorts = static_cast<std::size_t>(Adaptor().PortCount());
        const std::size_t outputPorts = static_cast<std::size_t>(Adaptor().OutputPortCount());
        // The callback is handed the engine's copy of the record, as the engine would pass it.
        FakeRender render(EngineRecord(), inputPorts + outputPorts, c.hostFrames);
        // Cleared so that WasRendered below reflects this call alone.
        instance->ClearRendered();

        render.Run();
        ASSERT_EQ(instance->blocks, 1);
        EXPECT_EQ(instance->lastFrames, c.frames);
        for (std::size_t port = 0; port < inputPorts; ++port)
            EXPECT_EQ(instance->seenInputs[port], render.Buffer(port)) << "input " << port;
        for (std::size_t port = 0; port < outputPorts; ++port)
            EXPECT_EQ(instance->seenOutputs[port], render.Buffer(inputPorts + port)) << "output " << port;
        EXPECT_EQ(instance->CustomData(), EngineRecord());
        EXPECT_EQ(instance->RenderInfo(), render.information.data());
        EXPECT_TRUE(instance->WasRendered());
        instance.reset();
    }
}

TEST_F(AdaptorTest, ACallForNoNativeInstanceTouchesNothing)
{
    MakeType({2, false, false});
    // An instance not yet published, and an effect that is no native one.
    Start(/*publish=*/false);
    CEffectProcess plainEffect;
    for (CProcess* process : {static_cast<CProcess*>(instance.get()), static_cast<CProcess*>(&plainEffect)})
    {
        const SAdaptorCustomRecord record = {process, nullptr, nullptr, 2, 2, 0, 0};
        FakeRender render(&record, 4, 32);
        render.Run();
        EXPECT_TRUE(render.Untouched());
    }
    FakeRender withoutRecord(nullptr, 4, 32);
    withoutRecord.Run();
    AdaptorRenderCallback(nullptr, withoutRecord.information.data());
    EXPECT_EQ(instance->blocks, 0);
}

TEST_F(AdaptorTest, AFailingBlockLeavesSilenceInTheHostsOutputs)
{
    MakeType({2, false, false});
    Start();
    instance->fails = true;
    FakeRender render(EngineRecord(), 4, 64);
    instance->ClearRendered();

    // The thrown block is caught inside the callback, which silences the outputs itself.
    render.Run(); // the exception stays inside
    ASSERT_EQ(instance->blocks, 1);
    for (std::size_t port = 0; port < 4; ++port)
    {
        const bool output = port >= 2;
        for (std::size_t frame = 0; frame < FakeRender::kBufferFrames; ++frame)
        {
            // Outputs are silent for the block's 32 frames, untouched after.
            const float expected = output && frame < RenderInformation::kFixedQuantum ? 0.0f : FakeRender::kMarker;
            ASSERT_EQ(render.buffers[port][frame], expected) << "port " << port << ", frame " << frame;
        }
    }
    // After the failure every output array entry points at the spare buffer, and the instance does
    // not count as rendered.
    for (std::int32_t entry = 0; entry < instance->BufferCapacity(); ++entry)
        EXPECT_EQ(instance->OutputBuffers()[entry], render.spare.data());
    EXPECT_FALSE(instance->WasRendered());
}

TEST_F(AdaptorTest, PortCountsAreHeldToTheArrays)
{
    // Three input ports and two outputs, arrays of two entries.
    MakeType({2, true, false});
    // Stereo with a sidechain gives 3 input ports and 2 outputs, so the context has 5 slots while
    // each array has 2 entries.
    Start(/*publish=*/true, /*capacity=*/2);
    FakeRender render(EngineRecord(), 5, 32);
    render.Run();
    ASSERT_EQ(instance->blocks, 1);
    ASSERT_EQ(instance->seenInputs.size(), 2u);
    EXPECT_EQ(instance->seenInputs[0], render.Buffer(0));
    EXPECT_EQ(instance->seenInputs[1], render.Buffer(1));
    // The outputs still follow all three input ports.
    EXPECT_EQ(instance->seenOutputs[0], render.Buffer(3));
    EXPECT_EQ(instance->seenOutputs[1], render.Buffer(4));

    // A record with counts out of range takes no more than the arrays hold.
    const SAdaptorCustomRecord record = {instance.get(), nullptr, nullptr, -5, 1000, 0, 0};
    FakeRender wild(&record, 2, 32);
    wild.Run();
    ASSERT_EQ(instance->blocks, 2);
    EXPECT_EQ(instance->seenOutputs[0], wild.Buffer(0));
    EXPECT_EQ(instance->seenOutputs[1], wild.Buffer(1));
}
} // namespace
