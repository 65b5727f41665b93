/*
 * Tests drive the module's open and close entry points against a FakeHost and check, after each
 * call, the code answered, ModuleOpenCount, whether PlugInGroup exists, and the host's resource
 * registrations. The fixture installs MakeGroup as the group creator through
 * ScopedPlugInGroupCreator. MakeGroup and CountedGroup::Initialize read gInitEnd, so a test sets
 * it just before the call it means to steer, and reads gGroupsMade and gGroupsAlive to tell a kept
 * group from a new one. SetUp resets the module state and these globals, but not the fake host's
 * counters. The last test checks SwapResourceBytes on hand-built big-endian buffers.
 */
#include "protools/ModuleLifetime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "protools/CDAEError.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/ModuleState.h"
#include "protools/RoutineDispatcher.h"
#include "protools/tests/FakeHost.h"

namespace
{
// How the next group's initialisation ends.
enum class InitEnd
{
    kSucceeds,
    kThrowsHostError,
    kThrowsOutOfMemory,
    kThrowsOther,
    // The creator answers null, so no group exists and Initialize never runs; the opens below
    // answer -7003 for this case.
    kNoGroup
};
// Read at every MakeGroup and Initialize call, not only once, so a row or step that changes it
// steers only the calls that follow.
InitEnd gInitEnd = InitEnd::kSucceeds;
// Goes up in CountedGroup's constructor and down in its destructor, so it is the number of groups
// alive right now.
int gGroupsAlive = 0;
// Only grows: if it is unchanged after a call that answered a group, the existing group was kept
// rather than remade.
int gGroupsMade = 0;

// A group that counts its own lifetime and ends its initialisation as gInitEnd says.
class CountedGroup : public IPlugNoUIGroup
{
public:
    CountedGroup()
    {
        ++gGroupsAlive;
        ++gGroupsMade;
    }
    ~CountedGroup() override { --gGroupsAlive; }
    // Runs the base initialisation first, then throws or answers 0; kSucceeds and kNoGroup both
    // take the default, though kNoGroup never gets here because MakeGroup makes nothing.
    std::int32_t Initialize() override
    {
        IPlugNoUIGroup::Initialize();
        switch (gInitEnd)
        {
        case InitEnd::kThrowsHostError:
            throw CDAEError(-7150);
        // The table rows expect both std::bad_alloc and the std::runtime_error below to reach the
        // host as -7401, while the CDAEError above reaches it with its own code.
        case InitEnd::kThrowsOutOfMemory:
            throw std::bad_alloc();
        case InitEnd::kThrowsOther:
            throw std::runtime_error("driver");
        default:
            return 0;
        }
    }
};

// The creator the fixture installs; it is called each time the module needs a group, so a failed
// attempt is retried by the next one.
CProcessGroupInterface* MakeGroup()
{
    if (gInitEnd == InitEnd::kNoGroup)
        return nullptr;
    return new CountedGroup;
}

class ModuleLifetime : public ::testing::Test
{
protected:
    // Also called by hand in OpenCloseCountTable between sequences, since that one test body runs
    // several of them.
    void SetUp() override
    {
        ResetModuleState();
        gInitEnd = InitEnd::kSucceeds;
        gGroupsAlive = 0;
        gGroupsMade = 0;
    }
    void TearDown() override { ResetModuleState(); }

    // Routine 22 through the dispatcher, as the host calls it.
    static std::int32_t CountListedTypes()
    {
        // Routine 22 is looked up through the dispatcher and called with the stdcall signature the
        // host would use.
        RoutineAddress routine = nullptr;
        EXPECT_EQ(_PI_GetRoutineDescriptor(22, &routine), 0);
        std::int16_t count = 7;
        // Answers -7026 whenever no group exists, as RoutinesAnswerAnErrorWhileThereIsNoGroup
        // shows.
        return reinterpret_cast<std::int32_t(PT_STDCALL*)(std::int16_t*)>(routine)(&count);
    }

    FakeHost mHost;
    // Declared after mHost, so it is installed after the fake host is built and removed before the
    // host is destroyed.
    const ScopedPlugInGroupCreator mCreator{&MakeGroup};
};
} // namespace

// Opens and closes in sequence: what each answers and what stays.
TEST_F(ModuleLifetime, OpenCloseCountTable)
{
    enum Step
    {
        kOpen,
        kClose
    };
    struct Row
    {
        Step step;
        InitEnd init;
        // The code the step answers, compared against PlugInOpenProc or WinPlugInClose.
        int answer;
        int count;
        bool group;
        // Registrations and unregistrations are running totals over the whole sequence, not counts
        // for one step.
        int registrations;
        int unregistrations;
    };
    struct Sequence
    {
        const char* name;
        std::vector<Row> rows;
    };
    // In the first sequence only the open that takes the count from 0 to 1 registers, and only the
    // close that takes it to 0 unregisters and deletes the group; a close at 0 answers 0 and
    // changes nothing. A failed open registers and unregisters within the same call, so in the
    // third sequence both totals climb together until the successful open.
    const Sequence sequences[] = {
        {"open twice, close twice",
         {{kOpen, InitEnd::kSucceeds, 0, 1, true, 1, 0},
          {kOpen, InitEnd::kSucceeds, 0, 2, true, 1, 0},
          {kClose, InitEnd::kSucceeds, 0, 1, true, 1, 0},
          {kClose, InitEnd::kSucceeds, 0, 0, false, 1, 1},
          {kClose, InitEnd::kSucceeds, 0, 0, false, 1, 1}}},
        {"first open fails, later open works",
         {{kOpen, InitEnd::kThrowsHostError, -7150, 0, false, 1, 1},
          {kClose, InitEnd::kSucceeds, 0, 0, false, 1, 1},
          {kOpen, InitEnd::kSucceeds, 0, 1, true, 2, 1},
          {kClose, InitEnd::kSucceeds, 0, 0, false, 2, 2}}},
        {"failed opens retry each time",
         {{kOpen, InitEnd::kThrowsOutOfMemory, -7401, 0, false, 1, 1},
          {kOpen, InitEnd::kThrowsOther, -7401, 0, false, 2, 2},
          {kOpen, InitEnd::kNoGroup, -7003, 0, false, 3, 3},
          {kOpen, InitEnd::kSucceeds, 0, 1, true, 4, 3}}},
        {"close before any open", {{kClose, InitEnd::kSucceeds, 0, 0, false, 0, 0}}},
    };
    for (const Sequence& sequence : sequences)
    {
        // SetUp does not touch mHost, so the fake host's counters are cleared by hand at the end
        // of each sequence.
        SetUp();
        int index = 0;
        for (const Row& row : sequence.rows)
        {
            gInitEnd = row.init;
            // kOpen goes through PlugInOpenProc and kClose through WinPlugInClose.
            const int answer = row.step == kOpen ? PlugInOpenProc() : WinPlugInClose();
            const std::string where = std::string(sequence.name) + ", step " + std::to_string(index++);
            EXPECT_EQ(answer, row.answer) << where;
            EXPECT_EQ(ModuleOpenCount(), row.count) << where;
            EXPECT_EQ(PlugInGroup() != nullptr, row.group) << where;
            // At most one group is alive at a time, and it is the one PlugInGroup answers.
            EXPECT_EQ(gGroupsAlive, row.group ? 1 : 0) << where;
            EXPECT_EQ(mHost.registrations, row.registrations) << where;
            EXPECT_EQ(mHost.unregistrations, row.unregistrations) << where;
        }
        // Restores module state so the next sequence starts with an open count of 0 and no group.
        ResetModuleState();
        mHost.registrations = mHost.unregistrations = 0;
        mHost.registered.clear();
    }
}

// The lifetime knows no group of its own: the module's assembly installs
// the suite's creator, and without one the open makes nothing.
TEST_F(ModuleLifetime, WithoutACreatorNoGroupIsMade)
{
    // Replaces the fixture's creator for this scope only; without one, NewPlugIn and the open
    // answer the same -7003 as a creator that makes nothing.
    const ScopedPlugInGroupCreator none(/*creator=*/nullptr);
    EXPECT_EQ(NewPlugIn(0), -7003);
    EXPECT_EQ(PlugInOpenProc(), -7003);
    EXPECT_EQ(PlugInGroup(), nullptr);
    EXPECT_EQ(ModuleOpenCount(), 0);
}

TEST_F(ModuleLifetime, RoutinesAnswerAnErrorWhileThereIsNoGroup)
{
    // Before any open, after a failed open and after the last close there is no group, so the
    // routine answers -7026; it answers 0 only while the group exists.
    EXPECT_EQ(CountListedTypes(), -7026);
    gInitEnd = InitEnd::kThrowsHostError;
    EXPECT_EQ(PlugInOpenProc(), -7150);
    EXPECT_EQ(CountListedTypes(), -7026);
    gInitEnd = InitEnd::kSucceeds;
    EXPECT_EQ(PlugInOpenProc(), 0);
    EXPECT_EQ(CountListedTypes(), 0);
    EXPECT_EQ(WinPlugInClose(), 0);
    EXPECT_EQ(CountListedTypes(), -7026);
}

// NewPlugIn while a group exists keeps that group: the host's instances
// live in it and the last close deletes it. It answers what the group's
// making answered; the open procedure deletes a group that failed.
TEST_F(ModuleLifetime, NewPlugInKeepsTheGroupThatExists)
{
    ASSERT_EQ(PlugInOpenProc(), 0);
    CProcessGroupInterface* group = PlugInGroup();
    // gGroupsMade stays 1 below, so NewPlugIn answered 0 without making a second group.
    EXPECT_EQ(NewPlugIn(0), 0);
    EXPECT_EQ(PlugInGroup(), group);
    EXPECT_EQ(gGroupsMade, 1);
    EXPECT_EQ(WinPlugInClose(), 0);
    EXPECT_EQ(gGroupsAlive, 0);

    // Made by the host before the open: the open takes it on.
    EXPECT_EQ(NewPlugIn(0), 0);
    // The group NewPlugIn made is adopted: gGroupsMade is 2, not 3.
    EXPECT_EQ(PlugInOpenProc(), 0);
    EXPECT_EQ(gGroupsMade, 2);
    EXPECT_EQ(WinPlugInClose(), 0);
    EXPECT_EQ(gGroupsAlive, 0);

    // One whose initialisation failed answers that failure again, until
    // the open procedure deletes it.
    gInitEnd = InitEnd::kThrowsHostError;
    EXPECT_EQ(NewPlugIn(0), -7150);
    gInitEnd = InitEnd::kSucceeds;
    // Initialisation would now succeed, yet the failed group is kept and its -7150 answered again;
    // gGroupsMade stays 3.
    EXPECT_EQ(NewPlugIn(0), -7150);
    EXPECT_EQ(gGroupsMade, 3);
    // The open answers the kept group's failure and deletes it (gGroupsAlive 0); the next open
    // makes and initialises a fourth group.
    EXPECT_EQ(PlugInOpenProc(), -7150);
    EXPECT_EQ(gGroupsAlive, 0);
    EXPECT_EQ(PlugInOpenProc(), 0);
    EXPECT_EQ(gGroupsMade, 4);
    EXPECT_EQ(gGroupsAlive, 1);
}

TEST_F(ModuleLifetime, OpenRegistersTheResourceFileBesideTheModule)
{
    // The resource file's path is the module's path with ".rsr" appended, and the host gets
    // SwapResourceBytes to turn that file's bytes around.
    ASSERT_EQ(PlugInOpenProc(), 0);
    ASSERT_EQ(mHost.registered.size(), 1u);
    EXPECT_EQ(mHost.registered[0], "C:\\Plug-Ins\\Zentrice Plug-in Suite.dpm.rsr");
    EXPECT_EQ(mHost.swapCallback, &SwapResourceBytes);
    EXPECT_STREQ(ModulePath(), "C:\\Plug-Ins\\Zentrice Plug-in Suite.dpm");
    WinPlugInClose();
    EXPECT_TRUE(mHost.registered.empty());
}

TEST_F(ModuleLifetime, LongModulePathIsCutToItsBuffer)
{
    // A path of 3 + 400 = 403 characters.
    mHost.modulePath = "C:\\" + std::string(400, 'p');
    ASSERT_EQ(PlugInOpenProc(), 0);
    EXPECT_EQ(std::strlen(ModulePath()), 255u);
    // The resource path is built from the cut 255-character path, giving 259 characters, so it is
    // not cut to the same buffer.
    EXPECT_EQ(std::string(ResourceFilePath()), std::string(ModulePath()) + ".rsr");
}

TEST_F(ModuleLifetime, WinPlugInOpenWantsItsMagicArgument)
{
    // 73 opens and sets the mark; the 72 below answers -1 without opening, leaving the count at 1
    // and making no second group.
    EXPECT_EQ(WinPlugInOpen(73), 0);
    EXPECT_TRUE(IsOpenedByWinPlugInOpen());
    EXPECT_EQ(ModuleOpenCount(), 1);
    // A wrong argument opens nothing and clears the mark.
    EXPECT_EQ(WinPlugInOpen(72), -1);
    EXPECT_FALSE(IsOpenedByWinPlugInOpen());
    EXPECT_EQ(ModuleOpenCount(), 1);
    EXPECT_EQ(gGroupsMade, 1);
    // A failed open answers its code widened with its sign.
    WinPlugInClose();
    gInitEnd = InitEnd::kThrowsHostError;
    // The int16 code from the failed open comes back as a 32-bit int with its sign kept, -7150
    // rather than a positive value.
    EXPECT_EQ(WinPlugInOpen(73), -7150);
}

namespace
{
OpenProc gHandedOpen = nullptr;
CloseProc gHandedClose = nullptr;
// Stands in for the host's hook: keeps the two procedures so the test can call them as the host
// would.
void PT_CDECL TakeProcs(OpenProc open, CloseProc close)
{
    gHandedOpen = open;
    gHandedClose = close;
}
} // namespace

TEST_F(ModuleLifetime, AttachHandsTheProceduresToTheHostOrOpensItself)
{
    // With the host's hook: nothing opens until the host calls.
    gHandedOpen = nullptr;
    // The handle is stored as given, and the hook receives the procedures; the open count stays 0
    // until the handed open procedure is called.
    EXPECT_TRUE(ModuleProcessAttach(reinterpret_cast<void*>(0x1000), &TakeProcs));
    EXPECT_EQ(ModuleHandle(), reinterpret_cast<void*>(0x1000));
    ASSERT_NE(gHandedOpen, nullptr);
    EXPECT_EQ(ModuleOpenCount(), 0);
    EXPECT_EQ(gHandedOpen(), 0);
    EXPECT_NE(PlugInGroup(), nullptr);
    EXPECT_EQ(gHandedClose(), 0);
    EXPECT_EQ(PlugInGroup(), nullptr);
    ModuleProcessDetach();
    EXPECT_EQ(ModuleOpenCount(), 0);

    // Without it: opened at attach, closed at detach.
    EXPECT_TRUE(ModuleProcessAttach(nullptr, nullptr));
    EXPECT_NE(PlugInGroup(), nullptr);
    ModuleProcessDetach();
    EXPECT_EQ(PlugInGroup(), nullptr);
    EXPECT_EQ(ModuleOpenCount(), 0);

    // A failed open at attach fails the load.
    gInitEnd = InitEnd::kThrowsOther;
    // The open's failure makes attach answer false, and no group is left behind.
    EXPECT_FALSE(ModuleProcessAttach(nullptr, nullptr));
    EXPECT_EQ(PlugInGroup(), nullptr);
    ModuleProcessDetach();
    // One unregistration for each of the three opens: the handed close, the detach of the second
    // attach, and the failed open undoing its own registration; the last detach adds none.
    EXPECT_EQ(mHost.unregistrations, 3);
}

TEST_F(ModuleLifetime, ModuleFileRecordIsBuiltOnce)
{
    ASSERT_EQ(PlugInOpenProc(), 0);
    // The record's name is length-prefixed: name[0] holds the path's length and the path's bytes
    // follow it.
    const HostFileRecord* record = GetModuleFileRecord();
    const std::string path = mHost.modulePath;
    ASSERT_EQ(record->name[0], path.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->name + 1), path.size()), path);
    EXPECT_EQ(record->volume, 0);
    EXPECT_EQ(record->directory, 0);
    // Opened again from elsewhere: the record stays the first one.
    EXPECT_EQ(WinPlugInClose(), 0);
    mHost.modulePath = "C:\\elsewhere";
    ASSERT_EQ(PlugInOpenProc(), 0);
    ASSERT_STREQ(ModulePath(), "C:\\elsewhere");
    // Reopening from another path changes ModulePath, but the same record is answered with the
    // first path's length.
    EXPECT_EQ(GetModuleFileRecord(), record);
    EXPECT_EQ(record->name[0], path.size());
}

// Big-endian fields in, the machine's order out.
TEST(SwapResourceBytes, ComponentAndFragmentFieldsTurnAround)
{
    // 'thng': five 32-bit fields, then four pairs of 32 and 16 bits.
    unsigned char thng[44];
    // Offsets after the five words step by six bytes, a word then a half: words at 20, 26, 32, 38
    // and halves at 24, 30, 36, 42, filling 44 bytes.
    const std::uint32_t words[] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0x01020304u, 0xA0B0C0D0u,
                                   0x10203040u, 0x50607080u, 0x0A0B0C0Du, 0x0E0F1011u};
    const std::uint16_t halves[] = {0x1234u, 0x5678u, 0x9ABCu, 0xDEF0u};
    const int wordOffsets[] = {0, 4, 8, 12, 16, 20, 26, 32, 38};
    const int halfOffsets[] = {24, 30, 36, 42};
    // Each word is written most significant byte first: byte b takes bits 24-8b, so 0x11223344
    // lands as 11 22 33 44.
    for (int i = 0; i < 9; ++i)
    {
        for (int b = 0; b < 4; ++b)
            thng[wordOffsets[i] + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
    }
    for (int i = 0; i < 4; ++i)
    {
        thng[halfOffsets[i]] = static_cast<unsigned char>(halves[i] >> 8);
        thng[halfOffsets[i] + 1] = static_cast<unsigned char>(halves[i]);
    }
    unsigned char original[44];
    std::memcpy(original, thng, sizeof thng);

    // Answers 1 for this resource type, and afterwards each field read with memcpy equals its
    // value in the machine's own order.
    EXPECT_EQ(SwapResourceBytes(0, 0x74686E67u, 0, thng), 1);
    for (int i = 0; i < 9; ++i)
    {
        std::uint32_t value;
        std::memcpy(&value, thng + wordOffsets[i], 4);
        EXPECT_EQ(value, words[i]) << "word at " << wordOffsets[i];
    }
    for (int i = 0; i < 4; ++i)
    {
        std::uint16_t value;
        std::memcpy(&value, thng + halfOffsets[i], 2);
        EXPECT_EQ(value, halves[i]) << "half at " << halfOffsets[i];
    }
    // Turning the same bytes around a second time gives back the big-endian buffer exactly.
    SwapResourceBytes(0, 0x74686E67u, 0, thng);
    EXPECT_EQ(std::memcmp(thng, original, sizeof thng), 0);

    unsigned char cfrg[40] = {};
    // Only the 32-bit field at offset 32 is set; the bytes at 31 and 36 mark its neighbours, which
    // must come out unchanged.
    cfrg[32] = 0x01;
    cfrg[33] = 0x02;
    cfrg[34] = 0x03;
    cfrg[35] = 0x04;
    cfrg[31] = 0x77;
    cfrg[36] = 0x88;
    // The field at 32..35 is reversed, and bytes 31 and 36 stay 0x77 and 0x88.
    EXPECT_EQ(SwapResourceBytes(0, 0x63667267u, 0, cfrg), 1);
    const unsigned char swapped[] = {0x77, 0x04, 0x03, 0x02, 0x01, 0x88};
    EXPECT_EQ(std::memcmp(cfrg + 31, swapped, sizeof swapped), 0);

    std::memcpy(thng, original, sizeof thng);
    // A type the function does not handle answers 0 and leaves the bytes alone.
    EXPECT_EQ(SwapResourceBytes(0, 0x53545223u /*'STR#'*/, 0, thng), 0);
    EXPECT_EQ(std::memcmp(thng, original, sizeof thng), 0);
    // Null data answers 0 even for a handled type.
    EXPECT_EQ(SwapResourceBytes(0, 0x74686E67u, 0, nullptr), 0);
}
