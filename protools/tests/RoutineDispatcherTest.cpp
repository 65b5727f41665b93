/*
 * Tests the module's routine table: which selectors `_PI_GetRoutineDescriptor` serves, and how
 * each served routine wraps the current group's operation. The fixture opens the module with a
 * creator that makes a ProbeGroup. That group is kept in gProbe, so a test can steer how the next
 * operation ends and then read what the operation saw. Call looks up a routine by selector and
 * casts its untyped address to a stdcall function taking the argument types given. The lock test
 * runs every routine through every ending, thrown exceptions included, and checks the code each
 * answers and that the host lock and group lock end up free.
 */
#include "protools/RoutineDispatcher.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>

#include "protools/CDAEError.h"
#include "protools/ModuleLifetime.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/tests/FakeHost.h"

namespace
{
// How the next group operation ends.
enum class Ending
{
    kAnswers,
    // Each thrown kind gets its own answer in the lock test's table: -7126 passes through, and the
    // other two become -9006 and -7401.
    kThrowsHostError,
    kThrowsOutOfMemory,
    kThrowsOther
};

// Every overridden group operation ends in Probe, so one setting of ending and answer steers
// whichever routine the test calls. The arguments that the packed routines unpack are kept in
// args.
class ProbeGroup : public IPlugNoUIGroup
{
public:
    Ending ending = Ending::kAnswers;
    std::int32_t answer = 0;
    // Whether the host lock was held while the operation ran.
    bool lockHeldDuring = false;
    // Counts the operations that reached the group; a routine that answers without calling the
    // group leaves it unchanged.
    int calls = 0;
    std::int32_t args[6] = {};

    std::int32_t Probe()
    {
        ++calls;
        // Read while the operation runs, not afterwards, so the test can tell routines that call
        // the group inside the host lock from those that call it outside. The fixture's FakeHost
        // must be the current one.
        lockHeldDuring = FakeHost::Current()->LockHeld();
        switch (ending)
        {
        case Ending::kThrowsHostError:
            throw CDAEError(-7126);
        case Ending::kThrowsOutOfMemory:
            throw std::bad_alloc();
        case Ending::kThrowsOther:
            throw std::logic_error("x");
        // kAnswers ends here with whatever answer the test set.
        default:
            return answer;
        }
    }

    std::int32_t GetNumListedTypes(std::int16_t*) override { return Probe(); }
    std::int32_t DrawView(TypeID, InstanceID, Rect*) override { return Probe(); }
    std::int32_t SetViewPort(TypeID, InstanceID, OpaqueGrafPtr*) override { return Probe(); }
    std::int32_t HostRoutine75() override { return Probe(); }
    std::int32_t HostRoutine105(TypeID, InstanceID, std::int32_t*) override { return Probe(); }
    std::int32_t HostRoutine144(TypeID, InstanceID) override { return Probe(); }
    std::int32_t SetHostCallback(HostCallbackProc) override { return Probe(); }
    std::int32_t ReservedGroupCall65(TypeID, InstanceID, std::int32_t value) override
    {
        // Kept so the test can check that routine 73 hands its third argument through unchanged.
        args[0] = value;
        return Probe();
    }
    std::int32_t FindMatchingTypeForFormats(SFicPlugInSpec*, std::int32_t x, std::int32_t inCount,
                                            std::int32_t outCount, std::int32_t inStereo,
                                            std::int32_t outStereo) override
    {
        // Stored in parameter order; routine 138 receives them in another order, so the test
        // compares against the reordered list.
        const std::int32_t values[] = {x, inCount, outCount, inStereo, outStereo};
        std::copy(std::begin(values), std::end(values), args);
        return Probe();
    }
};

// Set by MakeProbe when the module creates its group, and cleared in TearDown. Tests dereference
// it only between those two points.
ProbeGroup* gProbe = nullptr;

// The creator handed to ScopedPlugInGroupCreator, so that PlugInOpenProc builds a ProbeGroup as
// the module's group.
CProcessGroupInterface* MakeProbe()
{
    gProbe = new ProbeGroup;
    return gProbe;
}

RoutineAddress Routine(std::uint32_t selector)
{
    RoutineAddress routine = nullptr;
    // EXPECT rather than ASSERT, because this helper returns a value: a failed lookup is reported,
    // and the null address is still returned.
    EXPECT_EQ(_PI_GetRoutineDescriptor(selector, &routine), 0) << selector;
    return routine;
}

template <typename... A>
std::int32_t Call(std::uint32_t selector, A... args)
{
    // The selector fixes the routine's real signature. The argument types in A... must match it
    // exactly, because the cast takes them as given.
    return reinterpret_cast<std::int32_t(PT_STDCALL*)(A...)>(Routine(selector))(args...);
}

class Dispatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Module state is reset first so the group comes from mCreator. Opening the module must
        // then leave exactly one lock in the fake host.
        ResetModuleState();
        ASSERT_EQ(PlugInOpenProc(), 0);
        ASSERT_TRUE(mHost.locks.size() == 1);
    }
    void TearDown() override
    {
        WinPlugInClose();
        // Cleared so that no later test reaches this fixture's group through the global.
        gProbe = nullptr;
    }

    FakeHost mHost;
    // Declared after mHost, so it is built after the host and destroyed before it.
    const ScopedPlugInGroupCreator mCreator{&MakeProbe};
};
} // namespace

TEST(RoutineDescriptor, ServesAllButTheTenUnservedSelectors)
{
    // The table covers selectors 0 to 175. These ten have no routine, so 176 - 10 = 166 are
    // served.
    const std::set<std::uint32_t> unserved = {11, 13, 21, 26, 34, 60, 61, 106, 107, 174};
    int served = 0;
    for (std::uint32_t selector = 0; selector < 176; ++selector)
    {
        // Seeded with a non-null address so the test proves that an unserved selector overwrites
        // it with null.
        RoutineAddress routine = reinterpret_cast<RoutineAddress>(&Routine);
        const std::int32_t answer = _PI_GetRoutineDescriptor(selector, &routine);
        if (unserved.count(selector))
        {
            EXPECT_EQ(answer, -9007) << selector;
            EXPECT_EQ(routine, nullptr) << selector;
        }
        else
        {
            EXPECT_EQ(answer, 0) << selector;
            EXPECT_NE(routine, nullptr) << selector;
            ++served;
        }
    }
    EXPECT_EQ(served, 166);
    // Selectors past the table, up to the largest value, get the same answer as an unserved one.
    for (std::uint32_t selector : {176u, 1000u, 0xFFFFFFFFu})
    {
        RoutineAddress routine = reinterpret_cast<RoutineAddress>(&Routine);
        EXPECT_EQ(_PI_GetRoutineDescriptor(selector, &routine), -9007);
        EXPECT_EQ(routine, nullptr);
    }
    // A null out pointer is rejected with its own code instead of being written through.
    EXPECT_EQ(_PI_GetRoutineDescriptor(0, nullptr), -9013);
}

TEST(RoutineDescriptor, ConstantRoutinesTouchNothing)
{
    ResetModuleState();
    // No group exists: they answer all the same.
    std::uint8_t flag = 0x5A;
    // Routine 98 clears the byte at its fourth argument and also accepts null there.
    EXPECT_EQ(Call(98, 1u, 2u, 3u, &flag, 5u), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Call(98, 1u, 2u, 3u, static_cast<std::uint8_t*>(nullptr), 5u), 0);
    std::uint32_t words[4] = {7, 7, 7, 7};
    // Routine 43 answers 0 and leaves all four words as they were.
    EXPECT_EQ(Call(43, &words[0], &words[1], &words[2], &words[3]), 0);
    for (std::uint32_t word : words)
        EXPECT_EQ(word, 7u);
}

// What each routine answers and whether the lock was held, for every way
// the operation can end; the lock is free afterwards in every case.
TEST_F(Dispatcher, LockIsFreeAfterEveryRoutineAlsoWhenOneThrows)
{
    struct Ending_
    {
        Ending ending;
        std::int32_t answer;
    };
    const Ending_ endings[] = {{Ending::kAnswers, 0},
                               {Ending::kThrowsHostError, -7126},
                               {Ending::kThrowsOutOfMemory, -9006},
                               {Ending::kThrowsOther, -7401}};
    struct RoutineCase
    {
        std::uint32_t selector;
        std::function<std::int32_t()> call;
        bool locked;
    };
    std::int16_t count = 0;
    std::int32_t out = 0;
    const RoutineCase routines[] = {
        {22, [&] { return Call(22, &count); }, true},
        {0, [&] { return Call(0, 1u, 2, static_cast<Rect*>(nullptr)); }, true},
        {47, [&] { return Call(47, 1u, 2, static_cast<OpaqueGrafPtr*>(nullptr)); }, true},
        // 75 answers a constant and stays outside the lock at version 99.
        {75, [&] { return Call(75); }, false},
        // 105 and 144 walk the group's types: inside the lock.
        {105, [&] { return Call(105, 1u, 2, &out); }, true},
        {144, [&] { return Call(144, 1u, 2); }, true},
    };
    for (const RoutineCase& routine : routines)
    {
        for (const Ending_& ending : endings)
        {
            gProbe->ending = ending.ending;
            gProbe->answer = 0;
            // Seeded with the opposite of the expectation, so a routine that never reaches Probe
            // fails the check.
            gProbe->lockHeldDuring = !routine.locked;
            EXPECT_EQ(routine.call(), ending.answer) << routine.selector;
            EXPECT_EQ(gProbe->lockHeldDuring, routine.locked) << routine.selector;
            EXPECT_FALSE(mHost.LockHeld()) << routine.selector;
            // Nesting 0 shows that the group lock's own count was unwound on every ending, not
            // only the host's lock.
            EXPECT_EQ(gProbe->Lock().Nesting(), 0) << routine.selector;
        }
    }
    // The table's lock flag agrees with the behaviour observed above for routines 0 and 75.
    EXPECT_TRUE(RoutineTakesGroupLock(0));
    EXPECT_FALSE(RoutineTakesGroupLock(75));
}

TEST_F(Dispatcher, PackedRoutinesPassTheirValues)
{
    // 14 answers 0 whatever the operation did.
    gProbe->ending = Ending::kThrowsHostError;
    // The operation runs exactly once and throws, yet routine 14 still answers 0.
    EXPECT_EQ(Call(14, static_cast<HostCallbackProc>(nullptr)), 0);
    EXPECT_EQ(gProbe->calls, 1);

    // 73 answers the operation's value, and 0 when it fails.
    gProbe->ending = Ending::kAnswers;
    gProbe->answer = 1234;
    EXPECT_EQ(Call(73, 1u, 2, 55), 1234);
    EXPECT_EQ(gProbe->args[0], 55);
    gProbe->ending = Ending::kThrowsHostError;
    EXPECT_EQ(Call(73, 1u, 2, 55), 0);
    EXPECT_FALSE(mHost.LockHeld());

    // 138: the plug-in record, a value, then (stereo, count) for input and output.
    gProbe->ending = Ending::kAnswers;
    gProbe->answer = 0;
    // Passed as value 3, input (stereo 1, count 2), output (stereo 0, count 1). The probe records
    // them as {x, inCount, outCount, inStereo, outStereo} = {3, 2, 1, 1, 0}.
    EXPECT_EQ(Call(138, static_cast<SFicPlugInSpec*>(nullptr), 3, 1, 2, 0, 1), 0);
    const std::int32_t expected[] = {3, 2, 1, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(gProbe->args[i], expected[i]) << i;

    // 38 hands over the host data.
    int data = 0;
    // Routine 38 stores the pointer itself, so the group's host data field afterwards holds &data.
    EXPECT_EQ(Call(38, static_cast<void*>(&data)), 0);
    EXPECT_EQ(*gProbe->HostDataField(), &data);
}
