// The native plug-in objects' tables as the host's 32-bit engine calls
// them: the object in ECX, the argument words on the stack, removed by the
// callee. Every slot is called with the number of words the engine passes
// and must remove exactly those, and answer as the engine expects. Only the
// 32-bit Windows build has these faces.
#include "protools/HostCall.h"

#if PT_HOST_ABI

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "protools/CPlugIn.h"
#include "protools/CPlugInData.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/HostObjectService.h"
#include "protools/tests/RecordingObjectService.h"

namespace
{
using Word = std::uint32_t;

// One call's outcome: EAX as the callee left it, the stack words it left behind, and any x87
// result popped.
struct CallResult
{
    Word eax;
    // 0 means the callee removed exactly the words pushed, as its table slot must.
    int leftWords; // words the callee left on the stack
    double floating;
};

// Pushes the words (the first argument last, so that it ends on top), puts
// the object in ECX and calls; pops a floating result when asked.
CallResult CallSlot(void* object, int slot, const std::vector<Word>& words, bool floatingResult = false)
{
    // The object's first word is taken as its table of function pointers, and entry slot is the
    // function called.
    void* function = (*reinterpret_cast<void***>(object))[slot];
    const Word* first = words.data();
    const int count = static_cast<int>(words.size());
    // A slot that answers a double leaves it on the x87 stack; it is popped only when asked, so
    // the floating-point stack stays balanced.
    const int pop = floatingResult ? 1 : 0;
    CallResult result{};
    int delta;
    double floating = 0.0;
    // ESP is saved in ESI, which the callee must preserve. EDX counts down from count, pushing
    // words[count-1] first, so words[0] ends on top. After the call, ESI minus ESP is the bytes
    // the callee left, and ESP is restored from ESI whatever the callee did. The object goes in
    // ECX through "+c", the function in EBX and the words in EDI. EDX is early-clobbered because
    // it is written before the inputs are used, and the XMM registers are listed because the
    // callee may change them.
    asm volatile("movl %%esp, %%esi\n\t"
                 "movl %[count], %%edx\n\t"
                 "1:\n\t"
                 "testl %%edx, %%edx\n\t"
                 "jz 2f\n\t"
                 "pushl -4(%[words],%%edx,4)\n\t"
                 "decl %%edx\n\t"
                 "jmp 1b\n\t"
                 "2:\n\t"
                 "call *%[function]\n\t"
                 "movl %%esi, %%edx\n\t"
                 "subl %%esp, %%edx\n\t"
                 "movl %%esi, %%esp\n\t"
                 "cmpl $0, %[pop]\n\t"
                 "je 3f\n\t"
                 "fstpl %[floating]\n\t"
                 "3:\n\t"
                 : "=a"(result.eax), "=&d"(delta), "+c"(object), [floating] "+m"(floating)
                 : [function] "b"(function), [words] "D"(first), [count] "m"(count), [pop] "m"(pop)
                 : "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    // Bytes to words: a callee that removes one of two pushed words leaves 4 bytes, giving 1.
    result.leftWords = delta / 4;
    result.floating = floating;
    return result;
}

// A pointer as one 32-bit argument word, the width of this build.
Word AddressWord(const void* pointer)
{
    return reinterpret_cast<Word>(pointer);
}

// What a slot answers, as the engine reads it.
enum class Answer
{
    kNone,   // no result
    kCode16, // AX, a signed 16-bit code
    kBool,   // AL
    kWord    // EAX
};

struct SlotCase
{
    int slot;
    int words;
    Answer answer;
    std::int32_t expected;
};

// Reduces EAX to what the engine reads. For kCode16 only the low 16 bits count, sign-extended:
// -9007 is 0xDCD1, and it reads as -9007 whatever the upper half holds. For kBool only AL counts,
// so 0x100 reads as 0.
std::int32_t AnswerOf(const CallResult& call, Answer kind)
{
    switch (kind)
    {
    case Answer::kCode16:
        return static_cast<std::int16_t>(call.eax & 0xFFFFu);
    case Answer::kBool:
        return static_cast<std::int32_t>(call.eax & 0xFFu) != 0 ? 1 : 0;
    case Answer::kWord:
        return static_cast<std::int32_t>(call.eax);
    case Answer::kNone:
        break;
    }
    return 0;
}

// One-letter aliases keep the slot table compact.
constexpr Answer N = Answer::kNone;
constexpr Answer C = Answer::kCode16;
constexpr Answer B = Answer::kBool;
constexpr Answer W = Answer::kWord;

// The plug-in's slots 1-68 on a plug-in with one input and one output and
// no type, called with scratch addresses for every word but those noted.
const SlotCase kPlugInSlots[] = {
    {2, 0, W, 1},      {5, 0, W, 1},      {8, 0, W, 0},      {9, 1, W, 0},      {10, 0, W, 0}, {11, 0, C, 0},
    {12, 1, C, 0},     {13, 2, N, 0},     {14, 2, N, 0},     {15, 1, C, 0},     {16, 2, C, 0}, {17, 0, B, 0},
    {18, 0, N, 0},     {19, 3, N, 0},     {20, 1, N, 0},     {21, 3, N, 0},     {22, 0, N, 0}, {23, 2, N, 0},
    {24, 0, C, 0},     {25, 2, C, -9007}, {26, 1, B, 0},     {27, 2, C, -9007}, {28, 1, B, 0}, {29, 0, C, -9007},
    {30, 2, C, -9007}, {32, 1, C, -9007}, {33, 1, C, -9007}, {34, 1, C, -9007}, {35, 2, N, 0}, {36, 0, C, 0},
    {37, 0, C, 0},     {38, 0, C, 0},     {39, 0, C, 0},     {40, 0, N, 0},     {41, 0, C, 0}, {42, 1, W, 0x20202020},
    {43, 2, N, 0},     {44, 1, C, 0},     {45, 2, C, -7157}, {46, 2, C, -7157}, {47, 1, B, 0}, {48, 1, C, 0},
    {49, 1, C, 0},     {50, 1, C, 0},     {51, 2, C, 0},     {52, 1, C, 0},     {53, 1, C, 0}, {54, 1, C, 0},
    {55, 0, C, 0},     {57, 3, C, 0},     {58, 3, C, 0},     {59, 1, C, 0},     {60, 1, C, 0}, {61, 1, C, -7026},
    {62, 0, W, 0},     {63, 0, W, 0},     {64, 0, W, 0},     {65, 0, B, 0},     {67, 0, B, 0},
};

// The object service: the objects registered, and the first word and the
// object of every message.
class CountingService : public IHostObjectService
{
public:
    // Counts up and down per object, so a missing unregistration or a double registration shows as
    // a nonzero count.
    HostResult16 PT_THISCALL RegisterObject(void* object, std::int32_t) override
    {
        ++registered[object];
        return 0;
    }
    HostResult16 PT_THISCALL UnregisterObject(void* object) override
    {
        --registered[object];
        return 0;
    }
    HostResult16 PT_THISCALL SendObjectMessage(void* object, const SHostObjectMessage* message) override
    {
        // A message with no words is recorded with all bits set in place of its first word.
        sent.push_back({object, message->wordCount > 0 ? message->words[0] : ~MessageWord{0}});
        return 0;
    }
    std::map<void*, int> registered;
    std::vector<std::pair<void*, MessageWord>> sent;
};

// HandOutService hands this out; null makes it refuse.
CountingService* gService = nullptr;

// Only selector 18 with a service present answers 0 and fills the out; everything else answers -1
// and leaves the out alone.
std::int16_t PT_STDCALL HandOutService(std::int16_t selector, ComponentRecord*, void** out)
{
    if (selector != 18 || !gService)
        return -1;
    *out = static_cast<IHostObjectService*>(gService);
    return 0;
}

class NativeFaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cached service is forgotten first, so the next registration fetches it through this
        // test's callback; TearDown undoes the two in the opposite order.
        ForgetHostObjectService();
        gService = &mService;
        mGroup.SetHostCallback(&HandOutService);
    }
    void TearDown() override
    {
        mGroup.SetHostCallback(nullptr);
        ForgetHostObjectService();
        gService = nullptr;
    }

    // True when every object registered has unregistered.
    bool NothingRegistered() const
    {
        for (const auto& entry : mService.registered)
            if (entry.second != 0)
                return false;
        return true;
    }

    CountingService mService;
    NoTypesGroup mGroup;

    // Scratch that the slots may write: 64 bytes of 0xAA.
    std::vector<Word> Scratch(int words)
    {
        // Refilled on every call, so any byte a slot writes shows as something other than 0xAA;
        // every word is the same address, mScratch.
        std::memset(mScratch, 0xAA, sizeof mScratch);
        return std::vector<Word>(static_cast<std::size_t>(words), AddressWord(mScratch));
    }

    unsigned char mScratch[64];
};
} // namespace

TEST_F(NativeFaces, PlugInSlotsTakeTheirWordsAndAnswer)
{
    // A plug-in with one input and one output and this five-field record, as the slot table
    // assumes.
    const SNativePlugInRecord record = {1, 2, 3, 4, 5};
    CPlugIn* plugIn = new CPlugIn(&record);
    CPlugInPort* input = plugIn->NewInput(0);
    plugIn->NewOutput(0);

    for (const SlotCase& c : kPlugInSlots)
    {
        // Each slot gets as many scratch words as the table says; leftWords 0 shows it removed all
        // of them.
        const CallResult call = CallSlot(plugIn, c.slot, Scratch(c.words));
        EXPECT_EQ(call.leftWords, 0) << "slot " << c.slot;
        if (c.answer != Answer::kNone)
        {
            EXPECT_EQ(AnswerOf(call, c.answer), c.expected) << "slot " << c.slot;
        }
    }

    // Slots whose words or answers are not scratch addresses.
    std::vector<Word> words = Scratch(1);
    CallResult call = CallSlot(plugIn, 1, words);
    // Slot 1 copies the record into the out it was given and answers that same address.
    EXPECT_EQ(call.eax, AddressWord(mScratch)) << "GetRecord answers its out";
    EXPECT_EQ(std::memcmp(mScratch, &record, sizeof record), 0);
    EXPECT_EQ(call.leftWords, 0);
    // Slot 3 and slot 6 republish when given the count already there (1), and refuse 2 with -7152
    // and -7153 respectively.
    for (int slot : {3, 6})
    {
        call = CallSlot(plugIn, slot, {1});
        EXPECT_EQ(call.leftWords, 0) << "slot " << slot;
        EXPECT_EQ(AnswerOf(call, C), 0) << "the same count republishes";
        call = CallSlot(plugIn, slot, {2});
        EXPECT_EQ(AnswerOf(call, C), slot == 3 ? -7152 : -7153);
    }
    // Slot 4 answers the port for number 1 and 0 for number 2.
    call = CallSlot(plugIn, 4, {1});
    EXPECT_EQ(call.eax, AddressWord(input));
    EXPECT_EQ(call.leftWords, 0);
    call = CallSlot(plugIn, 4, {2});
    EXPECT_EQ(call.eax, 0u) << "no port past the last, and nothing thrown";
    EXPECT_EQ(CallSlot(plugIn, 7, {9}).eax, 0u);
    // Slot 31 answers its second word as it came in.
    call = CallSlot(plugIn, 31, {7, 0x1234});
    EXPECT_EQ(call.eax, 0x1234u);
    EXPECT_EQ(call.leftWords, 0);
    call = CallSlot(plugIn, 56, {0x100});
    EXPECT_EQ(AnswerOf(call, C), 0);
    EXPECT_EQ(call.leftWords, 0);

    // Slot 55 publishes: begin, the input, the output, the plug-in, end;
    // slot 56 sends the bracket its word asks for.
    mService.sent.clear();
    // Bracket words: 2 begins and 3 ends, with each port and then the plug-in described in
    // between.
    EXPECT_EQ(AnswerOf(CallSlot(plugIn, 55, {}), C), 0);
    const std::vector<std::pair<void*, MessageWord>> publication = {
        {plugIn, 2}, {input, 1}, {plugIn->OutputAt(1), 1}, {plugIn, 1}, {plugIn, 3}};
    EXPECT_EQ(mService.sent, publication);
    mService.sent.clear();
    // A true word makes slot 56 send the beginning bracket (2) and a false word the end bracket
    // (3).
    CallSlot(plugIn, 56, {1});
    CallSlot(plugIn, 56, {0});
    EXPECT_EQ(mService.sent, (std::vector<std::pair<void*, MessageWord>>{{plugIn, 2}, {plugIn, 3}}));

    // Out values and texts: the last word.
    for (int slot : {13, 35, 43})
    {
        std::memset(mScratch, 0xAA, sizeof mScratch);
        CallSlot(plugIn, slot, {0, AddressWord(mScratch)});
        EXPECT_EQ(mScratch[0], 0) << "slot " << slot << " writes an empty text";
    }
    std::int32_t out = 9;
    CallSlot(plugIn, 14, {0, AddressWord(&out)});
    EXPECT_EQ(out, 0);
    out = 9;
    CallSlot(plugIn, 57, {0, 0, AddressWord(&out)});
    EXPECT_EQ(out, 0);
    words = Scratch(1);
    CallSlot(plugIn, 60, words);
    // Slot 60 zeroes the 20 bytes from offset 32 and leaves the rest of the 64 alone.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(mScratch[i], i >= 32 && i < 52 ? 0 : 0xAA) << "slot 60, byte " << i;

    // New ports, freed through their own slot 0 with the freeing flag.
    for (int slot : {66, 68})
    {
        // Slots 66 and 68 each make a port; the port's own slot 0 with the freeing flag deletes it
        // and removes it from the plug-in, so both counts are back to 1 below.
        call = CallSlot(plugIn, slot, {0});
        EXPECT_EQ(call.leftWords, 0) << "slot " << slot;
        ASSERT_NE(call.eax, 0u) << "slot " << slot;
        EXPECT_EQ(CallSlot(reinterpret_cast<void*>(call.eax), 0, {1}).leftWords, 0);
    }
    EXPECT_EQ(plugIn->GetInputCount(), 1);
    EXPECT_EQ(plugIn->GetOutputCount(), 1);

    // Deleting the plug-in also unregisters its ports, so no count in the service is left nonzero.
    call = CallSlot(plugIn, 0, {1});
    EXPECT_EQ(call.leftWords, 0) << "one deleting destructor, freeing its object";
    EXPECT_TRUE(NothingRegistered());
}

TEST_F(NativeFaces, PortAndWorkerSlotsTakeTheirWordsAndAnswer)
{
    // A plug-in with no record, on the stack; only its output port's table is driven.
    CPlugIn plugIn(nullptr);
    CPlugInPort* port = plugIn.NewOutput(0);
    // The order matters: slot 1 reads 1 only after slot 3 and before slot 4, and 0 at the start
    // and end.
    const SlotCase kPortSlots[] = {
        {1, 0, B, 0},      {2, 0, B, 1},      {3, 1, C, 0},      {1, 0, B, 1},     {4, 0, C, 0},     {1, 0, B, 0},
        {5, 2, C, -9007},  {6, 0, C, 0},      {7, 1, C, -9007},  {8, 1, C, -9007}, {9, 1, C, -9007}, {10, 1, C, -9007},
        {11, 1, C, -9007}, {12, 1, C, -9007}, {13, 1, C, -9007}, {14, 0, C, 0},    {15, 0, N, 0},    {16, 0, C, 0},
    };
    for (const SlotCase& c : kPortSlots)
    {
        const CallResult call = CallSlot(port, c.slot, Scratch(c.words));
        EXPECT_EQ(call.leftWords, 0) << "port slot " << c.slot;
        if (c.answer != Answer::kNone)
        {
            EXPECT_EQ(AnswerOf(call, c.answer), c.expected) << "port slot " << c.slot;
        }
    }
    std::int32_t outs[2] = {5, 6};
    // Slot 5 answers -9007 and writes 0 to both outs.
    CallSlot(port, 5, {AddressWord(&outs[0]), AddressWord(&outs[1])});
    EXPECT_EQ(outs[0], 0);
    EXPECT_EQ(outs[1], 0);

    mService.sent.clear();
    CallSlot(port, 16, {});
    EXPECT_EQ(mService.sent, (std::vector<std::pair<void*, MessageWord>>{{port, 1}})) << "slot 16 describes the port";

    // Made with new, because its own slot 0 frees it below.
    CPlugInWorker* worker = new CPlugInWorker(&plugIn, nullptr, "w");
    mService.sent.clear();
    CallResult call = CallSlot(worker, 1, {});
    EXPECT_EQ(call.leftWords, 0);
    EXPECT_EQ(AnswerOf(call, C), 0);
    EXPECT_EQ(mService.sent, (std::vector<std::pair<void*, MessageWord>>{{worker, 1}})) << "slot 1 describes it";
    // Freeing the worker removes it from the plug-in's workers and unregisters it.
    EXPECT_EQ(CallSlot(worker, 0, {1}).leftWords, 0);
    EXPECT_EQ(plugIn.Workers().Count(), 0);
    // Freeing the port removes it from the plug-in, leaving no outputs.
    EXPECT_EQ(CallSlot(port, 0, {1}).leftWords, 0);
    EXPECT_EQ(plugIn.GetOutputCount(), 0);
    EXPECT_EQ(mService.registered[worker], 0);
    EXPECT_EQ(mService.registered[port], 0);
}

TEST_F(NativeFaces, DataSlotsTakeTheirWordsAndShareTheRecord)
{
    CPlugInData* block = new CPlugInData;
    // Declarations: a 4-byte, an 8-byte, then a 1-byte field (slots 3, 2, 1).
    CSmartField fields[3] = {};
    for (const auto& [slot, field] : {std::pair<int, int>{3, 0}, {2, 1}, {1, 2}})
    {
        // Each declaration slot takes the field's address and the owning block; slot 3 declares 4
        // bytes, slot 2 declares 8 and slot 1 declares 1, giving offsets 0, 4 and 12.
        const CallResult call = CallSlot(block, slot, {AddressWord(&fields[field]), AddressWord(block)});
        EXPECT_EQ(call.leftWords, 0) << "slot " << slot;
    }
    EXPECT_EQ(fields[0].offset, 0u);
    EXPECT_EQ(fields[1].offset, 4u);
    EXPECT_EQ(fields[2].offset, 12u);
    EXPECT_EQ(fields[1].owner, block);
    CSmartField more[2] = {};
    for (int slot : {4, 5})
        EXPECT_EQ(CallSlot(block, slot, {AddressWord(&more[slot - 4]), 0}).leftWords, 0) << "slot " << slot;
    EXPECT_EQ(more[0].offset, 13u);
    EXPECT_EQ(more[1].offset, 17u);
    EXPECT_EQ(block->RecordSize(), 21u);

    // Slot 6 answers its first word.
    CallResult call = CallSlot(block, 6, {77, 1, 2});
    EXPECT_EQ(call.eax, 77u);
    EXPECT_EQ(call.leftWords, 0);
    EXPECT_EQ(CallSlot(block, 11, {1, 2}).leftWords, 0);

    // Writes take the field's address; a double takes two words.
    Word bits[2];
    const double gain = -2.5;
    std::memcpy(bits, &gain, sizeof bits);
    // The double's 8 bytes go as two words in memory order, so slot 12 takes three words in all.
    EXPECT_EQ(CallSlot(block, 12, {AddressWord(&fields[1]), bits[0], bits[1]}).leftWords, 0);
    const float level = 0.75f;
    Word levelBits;
    std::memcpy(&levelBits, &level, 4);
    EXPECT_EQ(CallSlot(block, 13, {AddressWord(&more[0]), levelBits}).leftWords, 0);
    EXPECT_EQ(CallSlot(block, 14, {AddressWord(&fields[0]), 0xFFFFFFFEu}).leftWords, 0);
    EXPECT_EQ(CallSlot(block, 15, {AddressWord(&more[1]), 0xCAFE0000u}).leftWords, 0);

    // Reads take the field itself: its offset and its owner.
    call = CallSlot(block, 7, {fields[1].offset, AddressWord(block)}, /*floatingResult=*/true);
    EXPECT_EQ(call.leftWords, 0);
    EXPECT_EQ(call.floating, -2.5);
    call = CallSlot(block, 8, {more[0].offset, AddressWord(block)}, /*floatingResult=*/true);
    EXPECT_EQ(call.leftWords, 0);
    // The float 0.75 is exact, so it reads back equal after widening to double.
    EXPECT_EQ(call.floating, 0.75);
    call = CallSlot(block, 9, {fields[0].offset, AddressWord(block)});
    EXPECT_EQ(call.eax, 0xFFFFFFFEu);
    EXPECT_EQ(call.leftWords, 0);
    call = CallSlot(block, 10, {more[1].offset, AddressWord(block)});
    EXPECT_EQ(call.eax, 0xCAFE0000u);
    // A field past the record reads 0.
    EXPECT_EQ(CallSlot(block, 9, {20, AddressWord(block)}).eax, 0u);

    call = CallSlot(block, 16, {});
    EXPECT_EQ(call.eax, 0u);
    EXPECT_EQ(call.leftWords, 0);
    mService.sent.clear();
    // Slot 17 sends one description message for the block.
    call = CallSlot(block, 17, {});
    EXPECT_EQ(AnswerOf(call, C), 0);
    EXPECT_EQ(call.leftWords, 0);
    EXPECT_EQ(mService.sent, (std::vector<std::pair<void*, MessageWord>>{{block, 1}})) << "slot 17 describes it";
    EXPECT_EQ(CallSlot(block, 18, {}).leftWords, 0);
    // Freeing the block unregisters it, leaving every count at 0.
    EXPECT_EQ(CallSlot(block, 0, {1}).leftWords, 0);
    EXPECT_TRUE(NothingRegistered());
}

#endif
