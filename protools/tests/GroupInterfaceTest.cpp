/*
 * Unit tests of the process group interface's defaults and of the group lock, run against the fake
 * host. Group is a small subclass that creates a real GroupLock in Initialize and routes the three
 * lock calls to it, so a test can watch the lock's nesting and the fake's lock depth move
 * together. RecordRequest stands in for the host callback: it copies the block the module
 * allocated into gRequest, and WordAt reads the block back one pointer-sized word at a time. Tests
 * that use the host's libraries declare a FakeHost before the Group or lock, so the fake is torn
 * down after them.
 */
#include "protools/CProcessGroupInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/GroupLock.h"
#include "protools/tests/FakeHost.h"

namespace
{
// The interface's defaults, with the host's group lock around them.
class Group : public CProcessGroupInterface
{
public:
    std::int32_t Initialize() override
    {
        // The base defaults are set first. Then the lock is created from a length-prefixed name,
        // where the byte 5 counts the five characters after it. Create's result is ignored, so
        // Initialize answers success even when the host has no lock manager.
        CProcessGroupInterface::Initialize();
        mLock.Create(reinterpret_cast<const unsigned char*>("\x05Suite"));
        return kNoErr;
    }
    std::int32_t GetTypeInfoByIndex(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override
    {
        // Every index is refused by throwing, so this group reports no types.
        throw CDAEError(kErrNoSuchType);
    }
    std::int32_t AcquireGroupLock() override { return mLock.Acquire(); }
    std::int32_t TryAcquireGroupLock() override { return mLock.TryAcquire(); }
    std::int32_t ReleaseGroupLock() override { return mLock.Release(); }
    const GroupLock& Lock() const { return mLock; }

private:
    GroupLock mLock;
};

// Reads a length-prefixed string: the first byte counts the characters that follow, so "\x03Oth"
// gives "Oth".
std::string Pascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// What the last host request carried.
struct Request
{
    std::int16_t selector = -1;
    std::vector<unsigned char> block;
};
// Shared by every test in this file and overwritten by each host request, so a test reads it right
// after the call it checks.
Request gRequest;

// The callback is not given the block's length, so it takes the fake's size of the last handle
// allocated, which is the request block. Answering 77 lets the tests see that the callback's
// answer comes back unchanged.
std::int16_t PT_STDCALL RecordRequest(std::int16_t selector, ComponentRecord* component, void** handle)
{
    EXPECT_EQ(component, nullptr);
    gRequest.selector = selector;
    const unsigned char* data = static_cast<const unsigned char*>(*handle);
    gRequest.block.assign(data, data + FakeHost::Current()->lastHandleSize);
    return 77;
}

// Returns the index-th pointer-sized word of the block; memcpy avoids reading through a misaligned
// pointer. On a 64-bit build, index 2 reads bytes 16 to 23.
std::uintptr_t WordAt(const std::vector<unsigned char>& block, int index)
{
    std::uintptr_t word;
    std::memcpy(&word, block.data() + index * sizeof word, sizeof word);
    return word;
}
} // namespace

TEST(GroupInterface, FieldsStartAtTheirInitialValues)
{
    Group group;
    EXPECT_EQ(CProcessGroupInterface::InterfaceVersion(), 99);
    EXPECT_EQ(group.GetSampleRate(), 44100);
    EXPECT_EQ(group.GetTimeCodeKind(), 5);
    EXPECT_EQ(group.GetTimeCodeValue(), 0);
    EXPECT_EQ(group.HostContextValue(), 0);
    EXPECT_EQ(*group.HostDataField(), nullptr);

    // Each setter answers 0, and the getters then return exactly what was set. HostRoutine122's
    // second argument is what HostContextValue reports.
    SFicTimeCodeInfo timeCode = {3, 4567};
    EXPECT_EQ(group.SetTimeCode(&timeCode), 0);
    EXPECT_EQ(group.SetSampleRate(48000), 0);
    EXPECT_EQ(group.HostRoutine122(1, 99), 0);
    int data = 0;
    group.SetHostData(&data);
    EXPECT_EQ(group.GetTimeCodeKind(), 3);
    EXPECT_EQ(group.GetTimeCodeValue(), 4567);
    EXPECT_EQ(group.GetSampleRate(), 48000);
    EXPECT_EQ(group.HostContextValue(), 99);
    EXPECT_EQ(*group.HostDataField(), &data);
}

TEST(GroupInterface, RoutineSelectorsValidFromMinusSixTo175)
{
    Group group;
    struct Case
    {
        std::int16_t selector;
        std::int32_t valid;
    };
    // Valid selectors run from -6 to 175 inclusive. The cases sit on both edges and at the ends of
    // the 16-bit range, where 32767 and -32768 must not wrap into range.
    for (const Case& c : {Case{0, 1}, Case{175, 1}, Case{-1, 1}, Case{-6, 1}, Case{176, 0}, Case{-7, 0}, Case{11, 1},
                          Case{32767, 0}, Case{-32768, 0}})
        EXPECT_EQ(group.IsRoutineSelectorValid(c.selector), c.valid) << c.selector;
}

TEST(GroupInterface, ManufacturerNameOtherFitsTheMaximumLength)
{
    Group group;
    struct Case
    {
        std::int16_t maxLength;
        const char* expected;
    };
    // The name "Other" is cut to maxLength characters. A length of zero or less writes only a zero
    // length byte.
    for (const Case& c : {Case{3, "Oth"}, Case{5, "Other"}, Case{31, "Other"}, Case{0, ""}, Case{-4, ""}})
    {
        char out[40];
        // Filling with '#' exposes any stray write: the byte right after the last character must
        // still be '#'.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(group.GetManufacturerName(c.maxLength, out), 0);
        const unsigned char* text = reinterpret_cast<const unsigned char*>(out);
        EXPECT_EQ(Pascal(text), c.expected) << c.maxLength;
        EXPECT_EQ(out[1 + text[0]], '#') << "written past the name";
    }
    // A null buffer is not written to, and the call still answers 0.
    EXPECT_EQ(group.GetManufacturerName(5, nullptr), 0);
}

// The defaults that do more than answer 0.
TEST(GroupInterface, DefaultsAnswerTheirFixedCodes)
{
    Group group;
    std::int32_t out = -5;
    std::uint32_t out2 = 5;
    std::uint8_t flag = 9;
    std::int16_t small = 9;
    struct Case
    {
        const char* name;
        std::function<std::int32_t()> call;
        std::int32_t answer;
    };
    // Each case calls one default with arbitrary arguments and gives the fixed code it must
    // answer.
    const Case cases[] = {
        {"GetGroupVersion", [&] { return group.GetGroupVersion(); }, 1},
        {"ReservedGroupCall37", [&] { return group.ReservedGroupCall37(1, 2, 3, 4, 5, 6); }, -7102},
        {"HostRoutine166", [&] { return group.HostRoutine166(1, 2, nullptr, &out); }, -7000},
        {"HostRoutine167", [&] { return group.HostRoutine167(1, 2, &out); }, -7000},
        {"CompareChunk", [&] { return group.CompareChunk(1, 2, nullptr, &flag); }, -9007},
        {"FindMatchingType", [&] { return group.FindMatchingType(nullptr, 1, 2); }, -7055},
        {"FindMatchingTypeForFormats", [&] { return group.FindMatchingTypeForFormats(nullptr, 1, 2, 2, 1, 1); }, -7055},
        {"GetGroupInfo", [&] { return group.GetGroupInfo(0, 1, &out); }, -7000},
        {"ListTypesOfKind", [&] { return group.ListTypesOfKind(3); }, -7000},
        {"GetGestalt", [&] { return group.GetGestalt(1, 14, &out); }, -7000},
        {"HostRoutine105", [&] { return group.HostRoutine105(1, 2, &out); }, -7000},
        {"ReservedGroupCall133", [&] { return group.ReservedGroupCall133(1, 2, 3, nullptr, &out); }, -9007},
        {"HostRoutine156", [&] { return group.HostRoutine156(1, 2, 3, 4, 5, &out); }, -7304},
        {"GetNumStems", [&] { return group.GetNumStems(1, 2, &out); }, -7000},
        {"HostRoutine173", [&] { return group.HostRoutine173(1, 2); }, -7000},
        {"HostRoutine75", [&] { return group.HostRoutine75(); }, 0},
        {"GetNumListedTypes", [&] { return group.GetNumListedTypes(&small); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.answer) << c.name;

    SFicPlugInStemFormats formats = {{1, 2, 3}};
    // GetStemFormats fails with -7110 yet sets each of the three values to -100, so the earlier 1,
    // 2, 3 must all be overwritten.
    EXPECT_EQ(group.GetStemFormats(1, 2, &formats), -7110);
    for (std::int32_t value : formats.values)
        EXPECT_EQ(value, -100);

    flag = 0;
    EXPECT_EQ(group.IsOutputFree(1, 2, 1, &flag), 0);
    EXPECT_EQ(flag, 1);
    out = 0;
    EXPECT_EQ(group.HostRoutine88(1, 2, 3, &out), 0);
    EXPECT_EQ(out, 1);
    out = 5;
    EXPECT_EQ(group.GetControlValue(1, 2, 3, &out), 0);
    EXPECT_EQ(out, 0);

    out = 5;
    out2 = 5;
    // With the third argument 1, the first out becomes 1 and the second becomes 27. With 0, the
    // first becomes 0 and the second keeps its 5.
    EXPECT_EQ(group.HostRoutine136(21, &out, 1, &out2), 0);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(out2, 27u);
    out2 = 5;
    EXPECT_EQ(group.HostRoutine136(21, &out, 0, &out2), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(out2, 5u);

    // Null outs from the host are left alone.
    EXPECT_EQ(group.GetStemFormats(1, 2, nullptr), -7110);
    EXPECT_EQ(group.HostRoutine136(21, nullptr, 1, nullptr), 0);
}

TEST(GroupInterface, HostRequestsNeedTheCallbackAndFreeTheirBlock)
{
    // The fake is installed before the group and outlives it, so every handle a request makes is
    // counted in liveHandles.
    FakeHost host;
    Group group;
    // With no callback the request fails with -7175 and leaves no block allocated.
    group.SetHostCallback(nullptr);
    EXPECT_EQ(group.SendHostRequest11(1, 2), -7175);
    EXPECT_EQ(host.liveHandles, 0);

    group.SetHostCallback(&RecordRequest);
    int data = 0;
    group.SetHostData(&data);
    // The block holds three words: the two arguments, then the host data pointer set just before.
    EXPECT_EQ(group.SendHostRequest11(5, 6), 77);
    EXPECT_EQ(gRequest.selector, 11);
    EXPECT_EQ(gRequest.block.size(), 3 * sizeof(std::uintptr_t));
    EXPECT_EQ(WordAt(gRequest.block, 0), 5u);
    EXPECT_EQ(WordAt(gRequest.block, 1), 6u);
    EXPECT_EQ(WordAt(gRequest.block, 2), reinterpret_cast<std::uintptr_t>(&data));
    // Zero live and zero locked handles show the block was unlocked and freed after the callback
    // returned.
    EXPECT_EQ(host.liveHandles, 0);
    EXPECT_EQ(host.lockedHandles, 0);

    // Request 10 becomes 17 with the four 16-bit values in reverse order
    // after the three words, when the host says it takes it.
    std::int32_t out1 = 3;
    std::int32_t out2 = 4;
    // takesRequest17 is the fake's answer to the 'fshw' gestalt. With 0 the request goes out as
    // 10, both outs are cleared to 0, and the first word is out1's address.
    host.takesRequest17 = 0;
    EXPECT_EQ(group.SendHostRequest10(&out1, &out2, 1, 2, 3, 4), 77);
    EXPECT_EQ(gRequest.selector, 10);
    EXPECT_EQ(out1, 0);
    EXPECT_EQ(out2, 0);
    EXPECT_EQ(WordAt(gRequest.block, 0), reinterpret_cast<std::uintptr_t>(&out1));
    host.takesRequest17 = 1;
    EXPECT_EQ(group.SendHostRequest10(&out1, &out2, 1, 2, 3, 4), 77);
    EXPECT_EQ(gRequest.selector, 17);
    // The block is eight bytes longer than request 10's: four 16-bit values stored last argument
    // first, so 1, 2, 3, 4 read back as 4, 3, 2, 1.
    ASSERT_EQ(gRequest.block.size(), 3 * sizeof(std::uintptr_t) + 8);
    std::int16_t values[4];
    std::memcpy(values, gRequest.block.data() + 3 * sizeof(std::uintptr_t), sizeof values);
    EXPECT_EQ(values[0], 4);
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values[2], 2);
    EXPECT_EQ(values[3], 1);
    EXPECT_EQ(WordAt(gRequest.block, 2), reinterpret_cast<std::uintptr_t>(&data));
    EXPECT_EQ(host.liveHandles, 0);
    group.SetHostCallback(nullptr);
}

TEST(GroupLockTest, NameIsBuiltFromTheTextNotItsLengthByte)
{
    // The name uses only as many characters as the length byte counts. A count of 8 keeps just the
    // first word, and a zero count or a null pointer gives <unknown> between the brackets.
    const unsigned char product[] = "\x16Zentrice Plug-in Suite";
    EXPECT_EQ(GroupLockName(product), "CProcessGroup<Zentrice Plug-in Suite>");
    const unsigned char cut[] = "\x08Zentrice Plug-in Suite";
    EXPECT_EQ(GroupLockName(cut), "CProcessGroup<Zentrice>");
    const unsigned char empty[] = "\x00";
    EXPECT_EQ(GroupLockName(empty), "CProcessGroup<<unknown>>");
    EXPECT_EQ(GroupLockName(nullptr), "CProcessGroup<<unknown>>");
}

TEST(GroupLockTest, LockManagerVersionDecidesTheLock)
{
    struct Case
    {
        std::int32_t version; // negative: the host has no lock manager
        std::int32_t answer;
        std::size_t locks;
        const char* name;
        bool locking;
    };
    // Version 2 and up names the lock after the product, and version 1 makes an unnamed lock.
    // Version 0 creates no lock and fails with -7060, and a negative version fails with -7075.
    // Without a host lock, Acquire and Release still count nesting but nothing is held, and
    // TryAcquire answers 0.
    const Case cases[] = {
        {2, 0, 1, "CProcessGroup<Zentrice Plug-in Suite>", true},
        {5, 0, 1, "CProcessGroup<Zentrice Plug-in Suite>", true},
        {1, 0, 1, "", true},
        {0, -7060, 0, nullptr, false},
        {-1, -7075, 0, nullptr, false},
    };
    const unsigned char product[] = "\x16Zentrice Plug-in Suite";
    for (const Case& c : cases)
    {
        // Each case gets a fresh fake, so the version and the recorded locks do not carry over
        // between cases.
        FakeHost host;
        host.lockManagerVersion = c.version;
        {
            GroupLock lock;
            EXPECT_EQ(lock.Create(product), c.answer) << c.version;
            ASSERT_EQ(host.locks.size(), c.locks) << c.version;
            if (c.name)
            {
                EXPECT_EQ(host.locks[0].name, c.name);
            }
            EXPECT_EQ(lock.Acquire(), 1);
            EXPECT_EQ(lock.Acquire(), 2);
            EXPECT_EQ(host.LockHeld(), c.locking) << c.version;
            EXPECT_EQ(lock.Release(), 1);
            EXPECT_EQ(lock.Release(), 0);
            EXPECT_FALSE(host.LockHeld());
            // TryAcquire answers the new nesting, 1, when it can take a host lock, and 0 when
            // there is none.
            EXPECT_EQ(lock.TryAcquire(), c.locking ? 1 : 0);
            if (c.locking)
                lock.Release();
        }
        if (c.locks)
        {
            EXPECT_TRUE(host.locks[0].disposed) << c.version;
        }
    }
}

// A host that releases more often than it acquired: the extra releases
// leave the lock alone, so the next acquire is the first level again.
TEST(GroupLockTest, ReleaseAtNestingZeroDoesNothing)
{
    FakeHost host;
    GroupLock lock;
    ASSERT_EQ(lock.Create(reinterpret_cast<const unsigned char*>("\x05Suite")), 0);
    ASSERT_EQ(host.locks.size(), 1u);
    // A release with nothing held answers 0 and leaves both the nesting and the host's depth at 0
    // instead of going negative.
    EXPECT_EQ(lock.Release(), 0);
    EXPECT_EQ(lock.Nesting(), 0);
    EXPECT_EQ(host.locks[0].depth, 0);

    EXPECT_EQ(lock.Acquire(), 1);
    EXPECT_EQ(lock.Release(), 0);
    // This is the extra release. The next Acquire starting again at nesting 1 and depth 1 shows
    // nothing was owed.
    EXPECT_EQ(lock.Release(), 0);
    EXPECT_EQ(lock.Nesting(), 0);
    EXPECT_EQ(host.locks[0].depth, 0);
    EXPECT_EQ(lock.Acquire(), 1);
    EXPECT_EQ(host.locks[0].depth, 1);
    EXPECT_EQ(lock.Release(), 0);
}

TEST(GroupLockTest, YieldGivesUpEveryLevelDuringTheWait)
{
    FakeHost host;
    Group group;
    // Initialize creates the group lock this test yields.
    group.Initialize();
    // Each pass holds the lock nesting levels deep, then yields. During the host's wait the depth
    // must be 0, and afterwards the nesting and the host's depth must both be back at nesting; for
    // example, 3 levels are given up and 3 taken back.
    for (std::int32_t nesting : {0, 1, 2, 3})
    {
        for (std::int32_t i = 0; i < nesting; ++i)
            group.AcquireGroupLock();
        host.depthDuringWait = -1;
        EXPECT_EQ(group.YieldGroupLock(), 0);
        EXPECT_EQ(host.depthDuringWait, 0) << nesting;
        EXPECT_EQ(group.Lock().Nesting(), nesting);
        EXPECT_EQ(host.locks[0].depth, nesting);
        for (std::int32_t i = 0; i < nesting; ++i)
            group.ReleaseGroupLock();
    }
}
