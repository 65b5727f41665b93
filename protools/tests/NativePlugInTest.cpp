// The native plug-in objects as the host's engine sees them: registrations
// and messages at the object service, port counts, data blocks shared with
// the engine, and the set that holds their members.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CPlugIn.h"
#include "protools/CPlugInData.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/CSet.h"
#include "protools/CUnknown.h"
#include "protools/HostObjectService.h"
#include "protools/ModuleLifetime.h"
#include "protools/tests/RecordingObjectService.h"

namespace
{
using Words = RecordingService::Words;

// Turns a pointer into a message word, so addresses can be compared with recorded messages.
MessageWord Address(const void* pointer)
{
    return reinterpret_cast<MessageWord>(pointer);
}

RecordingService gService;
// 0 hands out gService; any other value hands out null and is answered as the refusal.
std::int16_t gServiceAnswer = 0;
// Counts requests for selector 18 only, so a test can see that the service is fetched once and
// then cached.
int gServiceRequests = 0;

// Other selectors answer -1 without counting or writing the out.
std::int16_t PT_STDCALL HostCallback(std::int16_t selector, ComponentRecord*, void** out)
{
    if (selector != 18)
        return -1;
    ++gServiceRequests;
    *out = gServiceAnswer == 0 ? static_cast<IHostObjectService*>(&gService) : nullptr;
    return gServiceAnswer;
}

// A test starts with the service offered and nothing registered.
class NativeObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh recorder per test, so messages and registrations from the last test are gone.
        gService = RecordingService();
        gServiceAnswer = 0;
        gServiceRequests = 0;
        // Forgets the cached service before installing the callback, so the first object made
        // fetches it through this callback.
        ForgetHostObjectService();
        mGroup.SetHostCallback(&HostCallback);
    }
    void TearDown() override
    {
        mGroup.SetHostCallback(nullptr);
        ForgetHostObjectService();
    }

    NoTypesGroup mGroup;
};

// A do-nothing routine whose address appears in worker descriptions.
void PT_STDCALL Render(void*, void*)
{
}

// These five words appear in order in the plug-in's description, after its leading 1.
const SNativePlugInRecord kRecord = {0x4D525654u, 0x6D7A6571u, 0x6D7A6571u, 0x1234u, 7u};

// A block of three fields, declared as the adaptor's block declares its own.
class ThreeFields : public CPlugInData
{
public:
    ThreeFields()
    {
        // Each declaration takes the next offset in the structure being built, the one
        // CurrentStructure answers during construction.
        DeclareLong(&count, CurrentStructure());
        DeclareDouble(&gain, CurrentStructure());
        DeclareByte(&flag, CurrentStructure());
    }
    CSmartField count{};
    CSmartField gain{};
    CSmartField flag{};
};

// A plug-in whose port counts may change.
class FlexiblePlugIn : public CPlugIn
{
public:
    FlexiblePlugIn() : CPlugIn(&kRecord) {}
    bool PT_THISCALL CanChangeInputCount() override { return true; }
    bool PT_THISCALL CanChangeOutputCount() override { return true; }
};

// Stands for the last word of a data block's description (tested apart).
constexpr MessageWord kWhereTheEngineStores = ~MessageWord{0};

// A one-word message: 2 begins a publication and 3 ends it.
Words Bracket(MessageWord word)
{
    return {word};
}
} // namespace

TEST(NativeSet, KeepsEachMemberOnceInInsertionOrder)
{
    int a = 0, b = 0, c = 0;
    // At is 1-based: 0, negative numbers and numbers past Count answer null. Adding a member twice
    // keeps its first place, removing an absent member does nothing, and a re-added member goes to
    // the end.
    CSet set;
    set.Add(&a);
    set.Add(&b);
    set.Add(&a);
    set.Add(&c);
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(set.At(0), nullptr);
    EXPECT_EQ(set.At(1), &a);
    EXPECT_EQ(set.At(2), &b);
    EXPECT_EQ(set.At(3), &c);
    EXPECT_EQ(set.At(4), nullptr);
    EXPECT_EQ(set.At(-1), nullptr);

    set.Remove(&b);
    set.Remove(&b);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.At(2), &c);
    set.Add(&b);
    std::vector<void*> walked;
    for (CSet::Cursor cursor(set); cursor.Valid(); cursor.Advance())
        walked.push_back(cursor.Value());
    EXPECT_EQ(walked, (std::vector<void*>{&a, &c, &b}));

    CSet other;
    other.Add(&c);
    // AddAll appends the members other lacks in set's order: {c} then {a, c, b} gives {c, a, b};
    // adding a set to itself changes nothing.
    other.AddAll(set);
    other.AddAll(other);
    EXPECT_EQ(other.Count(), 3);
    EXPECT_EQ(other.At(1), &c);
    EXPECT_EQ(other.At(2), &a);
    other.Clear();
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.At(1), nullptr);
}

TEST(NativeData, FieldsTakeOffsetsInDeclarationOrder)
{
    {
        // 4, 8 and 1 bytes: offsets 0, 4 and 12, a 13-byte record.
        ThreeFields block;
        EXPECT_EQ(block.count.offset, 0u);
        EXPECT_EQ(block.gain.offset, 4u);
        EXPECT_EQ(block.flag.offset, 12u);
        EXPECT_EQ(block.RecordSize(), 13u);
        EXPECT_EQ(block.count.owner, &block);
        EXPECT_EQ(CSmartStructure::CurrentStructure(), &block);
    }
    // A structure that is gone is no longer the one fields are declared on.
    EXPECT_EQ(CSmartStructure::CurrentStructure(), nullptr);
}

TEST_F(NativeObjects, DataReachesTheEnginesCopyOnceDescribed)
{
    ThreeFields block;
    // The local record is made on the first write, and the shared one exists only after
    // DescribeData.
    EXPECT_EQ(block.LocalRecord(), nullptr);
    block.WriteLong(&block.count, 5);
    block.WriteDouble(&block.gain, 0.25);
    EXPECT_NE(block.LocalRecord(), nullptr);
    EXPECT_EQ(block.SharedRecord(), nullptr);

    unsigned char engine[13];
    std::memset(engine, 0xEE, sizeof engine);
    gService.sharedRecord = engine;
    // The description is the message 1, 0, 13, then the address the engine stores its copy's
    // address to; the recorder fills that in from sharedRecord.
    EXPECT_EQ(block.DescribeData(), 0);
    ASSERT_EQ(gService.messages.size(), 1u);
    const Words& words = gService.messages[0].words;
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 0u) << "kind";
    EXPECT_EQ(words[2], 13u) << "record size";
    // The last word is where the engine stores the address of its copy.
    EXPECT_EQ(block.SharedRecord(), engine);
    std::int32_t count = 0;
    double gain = 0;
    std::memcpy(&count, engine, 4);
    std::memcpy(&gain, engine + 4, 8);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(gain, 0.25);
    // Byte 12 was 0xEE in the engine's copy and is now 0, so all 13 bytes are copied, not just the
    // fields written.
    EXPECT_EQ(engine[12], 0) << "the whole local record is copied";

    // Writes now go to both; reads take the engine's value.
    block.WriteLong(&block.count, 9);
    std::memcpy(&count, engine, 4);
    EXPECT_EQ(count, 9);
    const std::int32_t fromEngine = 11;
    std::memcpy(engine, &fromEngine, 4);
    EXPECT_EQ(block.ReadLong(block.count), 11);
    // Later reads no longer see the engine's buffer through the recorder, and zeroing it shows the
    // value 11 also lives in the local record.
    gService.sharedRecord = nullptr;
    std::memset(engine, 0, sizeof engine);
    EXPECT_EQ(std::memcmp(block.LocalRecord(), &fromEngine, 4), 0) << "a read copies into the local record";
}

TEST_F(NativeObjects, DataAccessOutsideTheRecordIsRefused)
{
    ThreeFields block;
    // A field of another block, or one the engine made up, reaching past
    // the 13 bytes.
    const CSmartField past = {10, &block};
    const CSmartField far = {0xFFFFFFF0u, &block};
    block.WriteDouble(&past, 1.0);
    block.WriteLong(&far, 1);
    block.WriteLong(nullptr, 1);
    EXPECT_EQ(block.ReadDouble(past), 0.0);
    EXPECT_EQ(block.ReadLong(far), 0);
    EXPECT_THROW(
        {
            try
            {
                // Read<double> throws CDAEError -9060 where ReadDouble answers 0.
                block.Read<double>(past);
            }
            catch (const CDAEError& error)
            {
                EXPECT_EQ(error.Code(), -9060);
                throw;
            }
        },
        CDAEError);
    const unsigned char zeros[13] = {};
    // The refused writes left every byte of the local record at zero.
    EXPECT_EQ(std::memcmp(block.LocalRecord(), zeros, 13), 0);

    // A block without fields has no record: -9060 inside, 0 at the face.
    CPlugInData empty;
    const CSmartField first = {0, &empty};
    // A block with no fields has record size 0: the read answers 0, the write is dropped, and no
    // local record is made.
    EXPECT_EQ(empty.ReadLong(first), 0);
    empty.WriteLong(&first, 3);
    EXPECT_EQ(empty.LocalRecord(), nullptr);
    try
    {
        empty.Write<std::int32_t>(first, 3);
        ADD_FAILURE() << "a record of size 0 throws";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -9060);
    }
}

TEST_F(NativeObjects, EveryObjectRegistersForItsLife)
{
    {
        CPlugIn plugIn(&kRecord);
        // The registration kind read here differs by object type: 3 for the plug-in, 4 and 5 for
        // input and output, 7 for the worker, 8 for a data block.
        EXPECT_EQ(gService.registered[&plugIn], 3);
        CPlugInPort* in = plugIn.NewInput(0);
        CPlugInPort* out = plugIn.NewOutput(0);
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(gService.registered[in], 4);
        EXPECT_EQ(gService.registered[out], 5);
        {
            CPlugInWorker worker(&plugIn, &Render, "worker");
            CPlugInData block;
            EXPECT_EQ(gService.registered[&worker], 7);
            EXPECT_EQ(gService.registered[&block], 8);
            EXPECT_EQ(plugIn.Workers().Count(), 1);
        }
        // The worker and block leaving scope unregister, and the worker leaves the plug-in's
        // workers, so only the plug-in and its two ports remain.
        EXPECT_EQ(plugIn.Workers().Count(), 0);
        EXPECT_EQ(gService.registered.size(), 3u);
        // Deleting the input through its deleting destructor removes it from the plug-in and
        // unregisters it.
        in->DeletingDestructor(DOA::kDeleteFreesMemory);
        EXPECT_EQ(plugIn.GetInputCount(), 0);
        EXPECT_EQ(gService.registered.count(in), 0u);
        // The output is still there when the plug-in goes: it goes with it.
    }
    EXPECT_TRUE(gService.registered.empty());
    // One request covers every registration in the test, because the service is cached after the
    // first.
    EXPECT_EQ(gServiceRequests, 1) << "the service is asked for once";
}

TEST_F(NativeObjects, PublishingDescribesEveryObjectBetweenBrackets)
{
    CPlugIn plugIn(&kRecord);
    CPlugInPort* in1 = plugIn.NewInput(0);
    // A nonzero number is kept as given; 0 takes the next, 1.
    CPlugInPort* in2 = plugIn.NewInput(5);
    CPlugInPort* out1 = plugIn.NewOutput(0);
    EXPECT_EQ(in1->Number(), 1);
    EXPECT_EQ(in2->Number(), 5);
    EXPECT_EQ(out1->Number(), 1);
    static const char name[] = "Zentrice EQ";
    CPlugInWorker worker(&plugIn, &Render, name);
    ThreeFields block;
    worker.DataBlocks().Add(&block);
    worker.Inputs().Add(in1);
    worker.Inputs().Add(in2);
    worker.Outputs().Add(out1);
    // A second worker sharing the block: the block is described once.
    CPlugInWorker second(&plugIn, &Render, name);
    second.DataBlocks().Add(&block);

    gService.messages.clear();
    EXPECT_EQ(plugIn.PublishPlugIn(), 0);

    const MessageWord self = Address(&plugIn);
    const MessageWord render = Address(reinterpret_cast<const void*>(&Render));
    // The order is: begin bracket, each port, each worker, each data block once even when shared,
    // the plug-in, end bracket. A worker lists its block count and blocks, its input count and
    // inputs, then its output count and outputs; the second worker's two zero counts have no
    // addresses after them. The plug-in lists its record, then its inputs, outputs and workers,
    // each preceded by its count.
    const std::vector<std::pair<void*, Words>> expected = {
        {&plugIn, Bracket(2)},
        {in1, {1, self, 1}},
        {in2, {1, self, 5}},
        {out1, {1, self, 1}},
        {&worker,
         {1, render, 4, 1, Address(&block), 2, Address(in1), Address(in2), 1, Address(out1), 0, Address(name), 0}},
        {&second, {1, render, 4, 1, Address(&block), 0, 0, 0, Address(name), 0}},
        {&block, {1, 0, 13, kWhereTheEngineStores}},
        {&plugIn,
         {1, 0x4D525654u, 0x6D7A6571u, 0x6D7A6571u, 0x1234u, 7u, 2, Address(in1), Address(in2), 1, Address(out1), 2,
          Address(&worker), Address(&second)}},
        {&plugIn, Bracket(3)},
    };
    ASSERT_EQ(gService.messages.size(), expected.size());
    ASSERT_EQ(gService.messages[6].words.size(), 4u);
    // Message 6 is the block's description; its last word, the engine's store address, is replaced
    // so the rest can be compared exactly.
    gService.messages[6].words[3] = kWhereTheEngineStores;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(gService.messages[i].object, expected[i].first) << "message " << i;
        EXPECT_EQ(gService.messages[i].words, expected[i].second) << "message " << i;
    }

    gService.messages.clear();
    // Only the low byte counts: 0x100 is false and sends the end bracket (3), then 1 sends the
    // beginning bracket (2).
    EXPECT_EQ(plugIn.SendUpdateBracket(0x100), 0) << "only the low byte is the truth value";
    EXPECT_EQ(plugIn.SendUpdateBracket(1), 0);
    ASSERT_EQ(gService.messages.size(), 2u);
    EXPECT_EQ(gService.messages[0].words, Bracket(3));
    EXPECT_EQ(gService.messages[1].words, Bracket(2));
}

TEST_F(NativeObjects, FixedPortCountsRepublishOrRefuse)
{
    CPlugIn plugIn(&kRecord);
    CPlugInPort* in = plugIn.NewInput(0);
    plugIn.NewOutput(0);
    plugIn.NewOutput(0);

    struct Case
    {
        bool inputs;
        std::int32_t count;
        HostResult16 answer;
        std::size_t messages; // 0, or a whole publication
    };
    // With fixed counts, asking for the current count republishes six messages (begin, one input,
    // two outputs, the plug-in, end); any other count is refused with -7152 for inputs or -7153
    // for outputs and sends nothing; -1 answers 0 and sends nothing.
    const Case cases[] = {
        {true, 1, 0, 6},     {false, 2, 0, 6},     {true, 0, -7152, 0},
        {true, 3, -7152, 0}, {false, 1, -7153, 0}, {true, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        gService.messages.clear();
        EXPECT_EQ(c.inputs ? plugIn.SetInputCount(c.count) : plugIn.SetOutputCount(c.count), c.answer)
            << c.inputs << " " << c.count;
        EXPECT_EQ(gService.messages.size(), c.messages) << c.inputs << " " << c.count;
        EXPECT_EQ(plugIn.GetInputCount(), 1);
        EXPECT_EQ(plugIn.GetOutputCount(), 2);
    }
    EXPECT_EQ(plugIn.InputAt(1), in);
    // Numbers outside the ports answer the default: null, nothing thrown.
    EXPECT_EQ(plugIn.InputAt(2), nullptr);
    EXPECT_EQ(plugIn.InputAt(0), nullptr);
    EXPECT_EQ(plugIn.OutputAt(3), nullptr);
    EXPECT_EQ(plugIn.ControlAt(1), nullptr);
    EXPECT_EQ(plugIn.GetUserInterface(), nullptr);
    EXPECT_EQ(plugIn.GetControlCount(), 0);
}

TEST_F(NativeObjects, ChangeablePortCountsGrowAndShrinkFromTheEnd)
{
    FlexiblePlugIn plugIn;
    // Growing from 0 numbers the new inputs 1 to 3; with the plug-in that makes four
    // registrations.
    EXPECT_EQ(plugIn.SetInputCount(3), 0);
    ASSERT_EQ(plugIn.GetInputCount(), 3);
    CPlugInPort* first = plugIn.InputAt(1);
    EXPECT_EQ(first->Number(), 1);
    EXPECT_EQ(plugIn.InputAt(3)->Number(), 3);
    EXPECT_EQ(gService.registered.size(), 4u);

    gService.messages.clear();
    // Shrinking removes ports from the end, so port 1 stays and only two objects remain
    // registered.
    EXPECT_EQ(plugIn.SetInputCount(1), 0);
    EXPECT_EQ(plugIn.GetInputCount(), 1);
    EXPECT_EQ(plugIn.InputAt(1), first);
    EXPECT_EQ(gService.registered.size(), 2u);
    // Two unregistered ports, then begin, one port, the plug-in, end.
    ASSERT_EQ(gService.messages.size(), 4u);
    // Message 2 is the plug-in's description: word 0 is 1, words 1 to 5 are the record, and word 6
    // is the input count.
    EXPECT_EQ(gService.messages[2].words[6], 1u) << "the description lists one input";

    EXPECT_EQ(plugIn.SetOutputCount(2), 0);
    EXPECT_EQ(plugIn.OutputAt(2)->Number(), 2);
    EXPECT_EQ(plugIn.SetOutputCount(0), 0);
    EXPECT_EQ(plugIn.GetOutputCount(), 0);
}

TEST_F(NativeObjects, TheUnservedOperationsAnswerTheirDefaults)
{
    CPlugIn plugIn(&kRecord);
    SNativePlugInRecord record{};
    // GetRecord copies into the out and answers it; a null out answers null, and a plug-in with a
    // null record copies zeros.
    EXPECT_EQ(plugIn.GetRecord(&record), &record);
    EXPECT_EQ(std::memcmp(&record, &kRecord, sizeof record), 0);
    EXPECT_EQ(plugIn.GetRecord(nullptr), nullptr);

    CPlugIn blank(nullptr);
    blank.GetRecord(&record);
    EXPECT_EQ(record.makerID, 0u);
    EXPECT_EQ(record.instanceID, 0u);

    unsigned char text[4] = {3, 'a', 'b', 'c'};
    plugIn.Slot13(0, text);
    EXPECT_EQ(text[0], 0);
    std::int32_t out = 5;
    plugIn.Slot14(0, &out);
    EXPECT_EQ(out, 0);
    unsigned char big[64];
    std::memset(big, 0xAA, sizeof big);
    EXPECT_EQ(plugIn.Slot60(big), 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(big[i], i >= 32 && i < 52 ? 0 : 0xAA) << "byte " << i;
    out = 5;
    // Slot61 zeroes its out and still answers -7026.
    EXPECT_EQ(plugIn.Slot61(&out), -7026);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(plugIn.Slot42(0), 0x20202020u);
    EXPECT_EQ(plugIn.Slot31(1, 0xBEEF), 0xBEEFu);
    EXPECT_FALSE(plugIn.CanChangeInputCount());
    EXPECT_FALSE(plugIn.CanChangeOutputCount());

    CPlugInPort* port = plugIn.NewInput(0);
    EXPECT_FALSE(port->IsConnected());
    // Connect answers 0 and sets the connected state until Disconnect clears it.
    EXPECT_EQ(port->Connect(0x55), 0);
    EXPECT_TRUE(port->IsConnected());
    EXPECT_EQ(port->Disconnect(), 0);
    EXPECT_FALSE(port->IsConnected());
    std::int32_t a = 1, b = 2;
    // Slot5 zeroes both outs and answers -9007, and with null outs it answers the same code.
    EXPECT_EQ(port->Slot5(&a, &b), -9007);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(port->Slot5(nullptr, nullptr), -9007);
}

TEST_F(NativeObjects, WithoutAServiceNothingIsSentAndTheHostIsAskedOnce)
{
    gServiceAnswer = -1;
    {
        CPlugIn plugIn(&kRecord);
        plugIn.NewInput(0);
        // With the service refused, publishing still answers 0 and nothing reaches the recorder.
        EXPECT_EQ(plugIn.PublishPlugIn(), 0);
    }
    EXPECT_EQ(gServiceRequests, 1) << "a refusal holds for the rest of the process";
    EXPECT_TRUE(gService.messages.empty());
    EXPECT_TRUE(gService.registered.empty());

    ForgetHostObjectService();
    mGroup.SetHostCallback(nullptr);
    EXPECT_EQ(GetHostObjectService(), nullptr);
    // With no callback and nothing cached, no service is found and a registration answers 0
    // without asking again.
    EXPECT_EQ(RegisterHostObject(this, HostObjectKind::kPlugIn), 0);
    EXPECT_EQ(gServiceRequests, 1);
}

// Closing the module lets the service go: the host of the next open is
// asked again.
TEST_F(NativeObjects, ClosingTheModuleForgetsTheService)
{
    ASSERT_NE(GetHostObjectService(), nullptr);
    ASSERT_NE(GetHostObjectService(), nullptr);
    EXPECT_EQ(gServiceRequests, 1);
    // Deleting the group forgets the cached service, so the next call asks the host a second time.
    DeletePlugInGroup();
    ASSERT_NE(GetHostObjectService(), nullptr);
    EXPECT_EQ(gServiceRequests, 2);
}
