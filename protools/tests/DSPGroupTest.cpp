/*
 * Tests a DSP process group and the module's bindings to a DSI driver and a DSP manager, using
 * fakes that record what they are asked. Fake driver functions log each call as text in
 * gDriverCalls and are found by exported name through gDriverFunctions once LoadDriver has
 * accepted its single library name. A fake manager object answers a COM-style query with an
 * interface whose entries write into the ManagerLog the fixture installs. DSPGroup builds
 * DSPCounts types from specs and hands out LoggedDSP objects that count their set-ups, releases
 * and deletion. The fixture clears module-wide state and every fake global on construction, and on
 * destruction tears the bindings down before clearing state again, so each test starts unbound.
 */
#include "protools/CDSPProcessGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CDSPProcessType.h"
#include "protools/CProcess.h"
#include "protools/DSIDriver.h"
#include "protools/DSPManager.h"
#include "protools/HostLibraries.h"
#include "protools/ModuleLifetime.h"
#include "protools/ModuleServices.h"
#include "protools/tests/FakeHost.h"

namespace
{
// ---- a driver library whose optional functions the test chooses

std::vector<std::string> gDriverCalls;
// Answers returned by the fake wait and send functions; a nonzero value lets a test make that
// driver step fail.
std::int32_t gWaitAnswer = 0;
std::int32_t gSendAnswer = 0;
// Next word ReadWord hands out; it is post-incremented, so reads starting at 40 yield 40 then 41.
std::int32_t gNextWord = 0;

// Formats a call as name(a,b); callers append any further argument directly after the parenthesis,
// giving for example wait(2,1)1000000000.
std::string Call(const char* name, std::int32_t a, std::int32_t b)
{
    return std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

// Records bit, state and timeout and answers gWaitAnswer at once, without waiting.
std::int32_t PT_STDCALL WaitHostBit(DSIDSPRecord*, std::int32_t bit, std::int32_t state, std::int32_t timeout)
{
    gDriverCalls.push_back(Call("wait", bit, state) + std::to_string(timeout));
    return gWaitAnswer;
}
// Logs the command and the timeout it was given, which lets a test see which timeout reached the
// plain command.
std::int32_t PT_STDCALL HostCommand(DSIDSPRecord*, std::int32_t command, std::int32_t timeout)
{
    gDriverCalls.push_back(Call("command", command, timeout));
    return 0;
}
std::int32_t PT_STDCALL EmptyPortCommand(DSIDSPRecord*, std::int32_t command, std::int32_t timeout)
{
    gDriverCalls.push_back(Call("emptyPort", command, timeout));
    return 0;
}
std::int32_t PT_STDCALL SendWord(DSIDSPRecord*, std::int32_t value, std::int32_t timeout)
{
    gDriverCalls.push_back(Call("send", value, timeout));
    return gSendAnswer;
}
// Logs the word about to be handed out rather than the caller's pointer, then writes it and
// advances gNextWord.
std::int32_t PT_STDCALL ReadWord(DSIDSPRecord*, std::int32_t* out, std::int32_t timeout)
{
    gDriverCalls.push_back(Call("read", gNextWord, timeout));
    *out = gNextWord++;
    return 0;
}
// Answers 1000 plus the mask, so a test can tell the driver's own answer from the fallback
// mapping, which only yields small bit numbers or -1.
std::int32_t PT_STDCALL HostBit(DSIDSPRecord*, std::int32_t mask, std::int32_t)
{
    return 1000 + mask;
}

// Driver entry points by exported name; a name absent from the map makes FindDriverFunction return
// null, leaving that function unbound.
std::map<std::string, void*> gDriverFunctions;
// Only its address matters: it is the non-null handle LoadDriver returns.
int gDriverToken = 0;

// Only the exact name DSI.dll yields a handle; any other name fails to load.
void* LoadDriver(const char* name)
{
    return std::strcmp(name, "DSI.dll") == 0 ? &gDriverToken : nullptr;
}
void* FindDriverFunction(void*, const char* name)
{
    auto found = gDriverFunctions.find(name);
    return found == gDriverFunctions.end() ? nullptr : found->second;
}
void FreeDriver(void*)
{
}

// ---- a DSP manager that records what it was asked

struct ManagerLog
{
    // GetManager calls and releases through the object's table and through the interface's table,
    // counted apart so a test can tell which reference was let go.
    int libraryCalls = 0;
    int objectReleases = 0;
    int interfaceReleases = 0;
    // When false, ManagerQuery refuses every interface, as a manager lacking the DSP interface
    // would.
    bool answersQuery = true;
    // Returned by StartProcess so a test can make the start fail.
    std::int32_t startAnswer = 0;
    std::vector<std::string> calls;
    // The group passed to GetInfo and the last value passed to SetOption.
    IProcessGroup* infoGroup = nullptr;
    std::int32_t option = 0;
};
// Points at the running fixture's log, set in its constructor and cleared in its destructor, so
// the fake manager functions may only run during a test.
ManagerLog* gManagerLog = nullptr;

// Declared ahead because both tables below need its address while its body needs
// gManagerInterface.
std::int32_t PT_STDCALL ManagerQuery(HostComObject*, const DOA::InterfaceId*, void**);
// Fixed reference counts; nothing is ever freed.
std::uint32_t PT_STDCALL ObjectAddRef(HostComObject*)
{
    return 2;
}
std::uint32_t PT_STDCALL ObjectRelease(HostComObject*)
{
    ++gManagerLog->objectReleases;
    return 1;
}
std::uint32_t PT_STDCALL InterfaceRelease(HostComObject*)
{
    ++gManagerLog->interfaceReleases;
    return 1;
}
// Records the asking group and always writes 77, the value tests check to see the manager was
// reached.
std::int32_t PT_STDCALL GetInfo(DSPManagerInterface*, IProcessGroup* group, std::int32_t* out)
{
    gManagerLog->infoGroup = group;
    *out = 77;
    return 0;
}
// Answers 5 so a test can see the manager's answer passed back unchanged.
std::int32_t PT_STDCALL SetOption(DSPManagerInterface*, std::int32_t value)
{
    gManagerLog->option = value;
    return 5;
}
std::int32_t PT_STDCALL RegisterProcess(DSPManagerInterface*, void*)
{
    gManagerLog->calls.push_back("register");
    return 0;
}
std::int32_t PT_STDCALL StartProcess(DSPManagerInterface*, void*)
{
    gManagerLog->calls.push_back("start");
    return gManagerLog->startAnswer;
}
std::int32_t PT_STDCALL DropProcess(DSPManagerInterface*, void*)
{
    gManagerLog->calls.push_back("drop");
    return 0;
}
std::int32_t PT_STDCALL StopProcess(DSPManagerInterface*, void*)
{
    gManagerLog->calls.push_back("stop");
    return 0;
}
std::int32_t PT_STDCALL UnregisterProcess(DSPManagerInterface*, void*)
{
    gManagerLog->calls.push_back("unregister");
    return 0;
}

// The object and the interface share ManagerQuery and AddRef but have different Release entries,
// which is how releases of each are counted apart.
const HostComTable kObjectTable = {&ManagerQuery, &ObjectAddRef, &ObjectRelease};
const DSPManagerTable kInterfaceTable = {{&ManagerQuery, &ObjectAddRef, &InterfaceRelease},
                                         &GetInfo,
                                         &SetOption,
                                         &RegisterProcess,
                                         &StartProcess,
                                         &DropProcess,
                                         &StopProcess,
                                         &UnregisterProcess};
HostComObject gManagerObject = {&kObjectTable};
DSPManagerInterface gManagerInterface = {&kInterfaceTable};

// Hands out the interface only for kIID_IDSPManager and only while answersQuery is set; otherwise
// it clears the out pointer and answers kErrNoInterface.
std::int32_t PT_STDCALL ManagerQuery(HostComObject*, const DOA::InterfaceId* iid, void** out)
{
    if (!gManagerLog->answersQuery || !DOA::SameInterfaceId(*iid, kIID_IDSPManager))
    {
        *out = nullptr;
        return kErrNoInterface;
    }
    *out = &gManagerInterface;
    return 0;
}
// The host library's manager entry; counting calls shows how often the module asks for a manager.
void* PT_CDECL GetManager()
{
    ++gManagerLog->libraryCalls;
    return &gManagerObject;
}

// ---- a group whose types report DSP counts and loads

class DSPCounts : public CDSPProcessType
{
public:
    // A type with one input and one output channel whose card count and DSP load come from the
    // constructor; load and DSP use are reported only for kKey.
    DSPCounts(TypeID id, std::int16_t count, double load) : mID(id), mCount(count), mLoad(load) {}
    std::int32_t GetTypeID(TypeID* out) override
    {
        *out = mID;
        return kNoErr;
    }
    std::int32_t GetInputChannelCount(std::int16_t* out) override
    {
        *out = 1;
        return kNoErr;
    }
    std::int32_t GetOutputChannelCount(std::int16_t* out) override { return GetInputChannelCount(out); }
    CProcess* NewProcessObject() override { return new CProcess(); }
    // Gives the constructed count as the first value and 1 as the second, whatever the third
    // argument.
    std::int32_t GetDSPCardCounts(std::int16_t* out1, std::int16_t* out2, std::int32_t) override
    {
        *out1 = mCount;
        *out2 = 1;
        return kNoErr;
    }
    double GetDSPLoad(std::int32_t key) override { return key == kKey ? mLoad : 0.0; }
    // In use only for kKey with a positive load; a NaN load compares false here, so it is not in
    // use.
    bool UsesDSP(std::int32_t key) override { return key == kKey && mLoad > 0.0; }

    static constexpr std::int32_t kKey = 9;

private:
    TypeID mID;
    std::int16_t mCount;
    double mLoad;
};

// Counters shared by every LoggedDSP a group makes, plus the group last passed to SetOwner.
struct DSPLog
{
    int setUps = 0;
    int releases = 0;
    int deleted = 0;
    CDSPProcessGroup* owner = nullptr;
};

// A DSP that only logs; its code size of 4096 is the third word the group sends to the host on
// allocation.
class LoggedDSP : public CProcessDSP
{
public:
    explicit LoggedDSP(DSPLog& log) : mLog(log) {}
    ~LoggedDSP() override { ++mLog.deleted; }
    void SetUp(DSIDSPRecord*, std::int32_t) override { ++mLog.setUps; }
    // Counts the release without deleting, so deletion is counted separately by the destructor.
    void ReleaseSelf() override { ++mLog.releases; }
    std::int32_t GetCodeSize() override { return 4096; }
    void SetOwner(CDSPProcessGroup* group, std::int32_t) override { mLog.owner = group; }

private:
    DSPLog& mLog;
};

// One type to build: its id, the first card count it reports and its load.
struct TypeSpec
{
    TypeID id;
    std::int16_t count;
    double load;
};

class DSPGroup : public CDSPProcessGroup
{
public:
    // Keeps the specs until CreateTypes, which adds one DSPCounts type per spec.
    explicit DSPGroup(std::vector<TypeSpec> specs) : mSpecs(std::move(specs)) {}
    void CreateTypes() override
    {
        for (const TypeSpec& spec : mSpecs)
            AddProcessType(new DSPCounts(spec.id, spec.count, spec.load));
    }
    // Writes an empty length-prefixed name.
    std::int32_t GroupProductName(unsigned char* out, std::int32_t) override
    {
        out[0] = 0;
        return kNoErr;
    }
    std::int32_t GetTypeInfoByIndex(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override
    {
        return kErrNoSuchType;
    }
    // Returns null when makesDSPs is cleared, letting a test make the factory fail.
    CProcessDSP* NewProcessDSP(std::int32_t, std::int32_t, DSIDSPRecord*) override
    {
        return makesDSPs ? new LoggedDSP(dspLog) : nullptr;
    }

    bool makesDSPs = true;
    DSPLog dspLog;

private:
    std::vector<TypeSpec> mSpecs;
};

// The last request the host was sent: selector and block.
std::int16_t gRequest = 0;
// Words copied from the request block: two for request 15, three for any other.
std::vector<std::uintptr_t> gRequestWords;
// Returned by RecordRequest as the host's answer.
std::int16_t gRequestAnswer = 0;

// Host callback that records the selector and copies the words of the block the handle points at.
std::int16_t PT_STDCALL RecordRequest(std::int16_t selector, ComponentRecord*, void** handle)
{
    gRequest = selector;
    const std::uintptr_t* words = static_cast<const std::uintptr_t*>(*handle);
    // Request 15 carries a value and where the host writes its answer.
    const int count = selector == 15 ? 2 : 3;
    gRequestWords.assign(words, words + count);
    // For request 15 the second word is an address; the fake host writes 0x5151 there, and the
    // group returns that as its result.
    if (selector == 15)
        *reinterpret_cast<std::int32_t*>(words[1]) = 0x5151;
    return gRequestAnswer;
}

class DSPGroupTest : public testing::Test
{
protected:
    // Clears module state and every fake's globals so no answer, map entry or call log carries
    // over from an earlier test.
    DSPGroupTest()
    {
        ResetModuleWideState();
        gManagerLog = &manager;
        gDriverCalls.clear();
        gDriverFunctions.clear();
        gWaitAnswer = 0;
        gSendAnswer = 0;
        gNextWord = 0;
        gRequestAnswer = 0;
    }
    ~DSPGroupTest() override
    {
        // The manager is released while the host libraries are still set, and driver functions are
        // unbound before the platform that loaded them is cleared.
        ReleaseDSPManager();
        UnbindOptionalDSIFunctions();
        SetModulePlatform(nullptr);
        SetHostLibraries(nullptr);
        // A throwaway group clears the host callback, which a test may have set through its own
        // group.
        DSPGroup({}).SetHostCallback(/*callback=*/nullptr);
        ResetModuleState();
        ResetModuleWideState();
        gManagerLog = nullptr;
    }

    // Binds the driver functions the test put into gDriverFunctions.
    void BindDriver()
    {
        // Starts from an empty platform table so only the three fake entries are set, then binds
        // whatever gDriverFunctions holds now; a test that changes the map must unbind and bind
        // again.
        platform = ModulePlatform();
        platform.loadLibrary = &LoadDriver;
        platform.findFunction = &FindDriverFunction;
        platform.freeLibrary = &FreeDriver;
        SetModulePlatform(&platform);
        BindOptionalDSIFunctions();
    }
    // Lets the fake host offer the DSP manager.
    void OfferManager()
    {
        // Starts from an empty table so the manager entry is the only host library offered.
        libraries = HostLibraries();
        libraries.GetDSPManager = &GetManager;
        SetHostLibraries(&libraries);
    }

    FakeHost host;
    ManagerLog manager;
    ModulePlatformTable platform{};
    HostLibraryTable libraries{};
    // A zeroed DSP record passed to every driver call; tests fill in its info bytes and card.
    DSIDSPRecord dsp{};
};

constexpr TypeID kTypeA = 0x74795041; // 'tyPA'
constexpr TypeID kTypeB = 0x74795042; // 'tyPB'
} // namespace

// With an empty map every wrapper answers -1, including the two that are otherwise built from
// other driver functions.
TEST_F(DSPGroupTest, AbsentDriverFunctionsAnswerMinusOne)
{
    BindDriver();
    std::int32_t word = 0;
    const std::int32_t answers[] = {
        DsiDoHostCommand(&dsp, 1, 2), DsiWaitHostBit(&dsp, 1, 1, 2), DsiSendLo24of32(&dsp, 1, 2),
        DsiGetLo24ofS32(&dsp, &word, 2), DsiGetDSPCoreType(&dsp), DsiGetCardTypeFromDSP(&dsp),
        // The fallbacks end at their first absent step.
        DsiDoHostCommandOnEmptyHostPort(&dsp, 1, 2), DsiDoHostCommandWithDataList(&dsp, 1, nullptr, 0, nullptr, 0, 2)};
    for (std::int32_t answer : answers)
        EXPECT_EQ(answer, -1);
}

// Without its own function, the empty-port command waits on host bit 2 for state 1 with timeout
// 1000000000, then sends the plain command with the caller's timeout; 0x2A is logged as 42.
TEST_F(DSPGroupTest, TheEmptyPortCommandWaitsForHostBitTwoWithoutItsFunction)
{
    gDriverFunctions["_DsiWaitHostBit@16"] = reinterpret_cast<void*>(&WaitHostBit);
    gDriverFunctions["_DsiDoHostCommand@12"] = reinterpret_cast<void*>(&HostCommand);
    BindDriver();
    EXPECT_EQ(DsiDoHostCommandOnEmptyHostPort(&dsp, 0x2A, 500), 0);
    EXPECT_EQ(gDriverCalls, (std::vector<std::string>{"wait(2,1)1000000000", "command(42,500)"}));

    // A wait that times out sends nothing.
    gDriverCalls.clear();
    gWaitAnswer = -3;
    // The wait's answer is returned as is.
    EXPECT_EQ(DsiDoHostCommandOnEmptyHostPort(&dsp, 0x2A, 500), -3);
    EXPECT_EQ(gDriverCalls, (std::vector<std::string>{"wait(2,1)1000000000"}));

    // With its own function the driver is asked directly.
    gDriverFunctions["_DsiDoHostCommandOnEmptyHostPort@12"] = reinterpret_cast<void*>(&EmptyPortCommand);
    // Unbinding first so the new map entry is picked up by the next bind.
    UnbindOptionalDSIFunctions();
    BindDriver();
    gDriverCalls.clear();
    EXPECT_EQ(DsiDoHostCommandOnEmptyHostPort(&dsp, 7, 500), 0);
    EXPECT_EQ(gDriverCalls, (std::vector<std::string>{"emptyPort(7,500)"}));
}

// Each word is sent before the command and each answer read after it; every word exchange uses
// timeout 1000000000 while only the command gets the caller's 600, and 0x123456 is logged as
// 1193046.
TEST_F(DSPGroupTest, TheDataListGoesWordByWordAroundThePlainCommand)
{
    gDriverFunctions["_DsiDoHostCommand@12"] = reinterpret_cast<void*>(&HostCommand);
    gDriverFunctions["_DsiSendLo24of32@12"] = reinterpret_cast<void*>(&SendWord);
    gDriverFunctions["_DsiGetLo24ofS32@12"] = reinterpret_cast<void*>(&ReadWord);
    BindDriver();
    const std::int32_t send[] = {0x123456, -1};
    std::int32_t receive[2] = {-9, -9};
    gNextWord = 40;
    EXPECT_EQ(DsiDoHostCommandWithDataList(&dsp, 3, send, 2, receive, 2, 600), 0);
    EXPECT_EQ(gDriverCalls, (std::vector<std::string>{"send(1193046,1000000000)", "send(-1,1000000000)",
                                                      "command(3,600)", "read(40,1000000000)", "read(41,1000000000)"}));
    EXPECT_EQ(receive[0], 40);
    EXPECT_EQ(receive[1], 41);

    // A send that fails ends the exchange; a negative count sends nothing.
    gDriverCalls.clear();
    gSendAnswer = -8;
    // Only the first send happens, and its error is returned.
    EXPECT_EQ(DsiDoHostCommandWithDataList(&dsp, 3, send, 2, receive, 2, 600), -8);
    EXPECT_EQ(gDriverCalls, (std::vector<std::string>{"send(1193046,1000000000)"}));
    gDriverCalls.clear();
    // Negative counts exchange no words, so only the command is sent.
    EXPECT_EQ(DsiDoHostCommandWithDataList(&dsp, 3, send, -4, receive, -4, 600), 0);
    EXPECT_EQ(gDriverCalls, (std::vector<std::string>{"command(3,600)"}));
}

// Without the driver's function only single-bit masks up to 32 have a bit number; 0, 3 and 64
// answer -1.
TEST_F(DSPGroupTest, HostBitMasksMapToTheDriversBitNumbers)
{
    BindDriver();
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 2},  {2, 1},  {4, 0},  {8, 7},  {16, 8},
                                                           {32, 9}, {0, -1}, {3, -1}, {64, -1}};
    for (const auto& [mask, bit] : cases)
        EXPECT_EQ(DsiGetHostBit(&dsp, mask), bit) << mask;

    // Once bound, the driver's own answer replaces the fixed mapping.
    gDriverFunctions["_DsiGetHostBit@12"] = reinterpret_cast<void*>(&HostBit);
    UnbindOptionalDSIFunctions();
    BindDriver();
    EXPECT_EQ(DsiGetHostBit(&dsp, 4), 1004);
}

// Cycles per sample are half the clock over the rate, truncated: 100000000 at 48000 gives 50000000
// / 48000 = 1041.
TEST_F(DSPGroupTest, CyclesPerSampleAreHalfTheClockOverTheRate)
{
    // A driver without its optional functions: records are read directly.
    host.driverHasOptionalFunctions = false;
    DSPGroup group({});
    group.Initialize();
    const struct
    {
        std::uint32_t clock;
        std::int32_t rate;
        std::int16_t cycles;
    } cases[] = {
        {100000000u, 44100, 1133},                                              // 50000000 / 44100 = 1133.8
        {100000000u, 48000, 1041}, {66000000u, 96000, 343}, {100000000u, 0, 0}, // no rate: no division
        {0xFFFFFFFFu, 1, 32767},                                                // held within 16 bits
    };
    for (const auto& c : cases)
    {
        // The clock goes into the record's info bytes for each case, and the same group is reused
        // with a new rate.
        std::memcpy(dsp.info + kDSPInfoClockOffset, &c.clock, sizeof c.clock);
        group.SetSampleRate(c.rate);
        EXPECT_EQ(group.GetDSPCyclesPerSample(&dsp), c.cycles) << c.clock << " at " << c.rate;
    }
}

// Two types sum: usage1 20000 + 20000 is held at 32767, usage2 1 + 1 = 2, and load 30.4 + 20.2 =
// 50.6 reports 51; an unknown key gives 0 and not in use.
TEST_F(DSPGroupTest, UsageLoadAndLimitsSumOverTheTypes)
{
    DSPGroup group({{kTypeA, 20000, 30.4}, {kTypeB, 20000, 20.2}});
    group.Initialize();
    std::int16_t usage1 = 0;
    std::int16_t usage2 = 0;
    EXPECT_EQ(group.GetDSPUsage(&usage1, &usage2, 0), 0);
    EXPECT_EQ(usage1, 32767); // 40000 held within 16 bits
    EXPECT_EQ(usage2, 2);
    EXPECT_EQ(group.GetDSPLoadPercent(DSPCounts::kKey), 51); // 50.6 rounded
    EXPECT_EQ(group.GetDSPLoadPercent(DSPCounts::kKey + 1), 0);
    EXPECT_TRUE(group.IsDSPInUse(DSPCounts::kKey));
    EXPECT_FALSE(group.IsDSPInUse(DSPCounts::kKey + 1));
    // This group answers fixed values: no limit, allocation allowed, and releasing null succeeds.
    EXPECT_EQ(group.GetDSPLimit(5), 0);
    EXPECT_EQ(group.GetDSPLimitForProcess(5, 6, &dsp), 0);
    EXPECT_EQ(group.CanAllocateDSP(0), 1);
    EXPECT_EQ(group.ReleaseProcessDSP(nullptr), 0);

    // Loads of 70 and 45 total 115, capped at 100, while a NaN load reports 0.
    DSPGroup full({{kTypeA, 0, 70.0}, {kTypeB, 0, 45.0}});
    full.Initialize();
    EXPECT_EQ(full.GetDSPLoadPercent(DSPCounts::kKey), 100);
    DSPGroup noNumber({{kTypeA, 0, std::nan("")}});
    noNumber.Initialize();
    EXPECT_EQ(noNumber.GetDSPLoadPercent(DSPCounts::kKey), 0);
}

// Allocating makes a DSP, sends request 13 with the two caller values and the DSP's code size,
// makes this group its owner and keeps it in the list.
TEST_F(DSPGroupTest, AnAllocatedDSPIsAnnouncedAndKept)
{
    DSPGroup group({});
    group.Initialize();
    group.SetHostCallback(&RecordRequest);
    CProcessDSP* made = nullptr;
    group.AllocateProcessDSP(&dsp, &made, 11, 12);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gRequest, 13);
    EXPECT_EQ(gRequestWords, (std::vector<std::uintptr_t>{11, 12, 4096}));
    ASSERT_EQ(group.DSPList()->size(), 1u);
    EXPECT_EQ(group.DSPList()->front(), made);
    EXPECT_EQ(group.dspLog.owner, &group);
    // Request 13 answers the callback's 0.
    EXPECT_EQ(group.SendHostRequest13(1, 2, 3), 0);
}

TEST_F(DSPGroupTest, AFailedAllocationLeavesNothingBehind)
{
    DSPGroup group({});
    group.Initialize();
    group.SetHostCallback(&RecordRequest);

    // The host refuses the DSP's code: the DSP is undone, removed, deleted.
    gRequestAnswer = -5;
    // Seeded with a non-null pointer so the test shows the failure clears it.
    CProcessDSP* made = reinterpret_cast<CProcessDSP*>(&dsp);
    try
    {
        group.AllocateProcessDSP(&dsp, &made, 11, 12);
        ADD_FAILURE() << "no exception";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -5);
    }
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(group.DSPList()->empty());
    // Set up once, released once and deleted once: the DSP is undone before it is dropped.
    EXPECT_EQ(group.dspLog.setUps, 1);
    EXPECT_EQ(group.dspLog.releases, 1);
    EXPECT_EQ(group.dspLog.deleted, 1);

    // No DSP from the factory, or no list to keep it: -7053, nothing leaks.
    group.makesDSPs = false;
    // A null DSP from the factory makes the allocation throw.
    EXPECT_THROW(group.AllocateProcessDSP(&dsp, &made, 11, 12), CDAEError);
    // Never initialised, so it has no list to keep a DSP in; the DSP made is deleted without a
    // release.
    DSPGroup uninitialised({});
    try
    {
        uninitialised.AllocateProcessDSP(&dsp, &made, 11, 12);
        ADD_FAILURE() << "no exception";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -7053);
    }
    EXPECT_EQ(uninitialised.dspLog.deleted, 1);
    EXPECT_EQ(uninitialised.dspLog.releases, 0);
}

// The manager comes from the host libraries on first use and is kept: one library call, the object
// reference let go after the query, and the interface reference released only once the group is
// gone.
TEST_F(DSPGroupTest, TheManagerIsAskedForOnceAndLetGoWithTheGroup)
{
    std::int32_t out = -1;
    {
        DSPGroup group({});
        group.Initialize();
        // No manager: both calls answer 0.
        EXPECT_EQ(group.GetDSPManagerInfo(&out), 0);
        EXPECT_EQ(out, 0);
        EXPECT_EQ(group.SetDSPManagerOption(3), 0);

        OfferManager();
        EXPECT_EQ(group.GetDSPManagerInfo(&out), 0);
        EXPECT_EQ(out, 77);
        // The manager is told which group asks.
        EXPECT_EQ(manager.infoGroup, static_cast<IProcessGroup*>(&group));
        EXPECT_EQ(group.SetDSPManagerOption(3), 5);
        EXPECT_EQ(manager.option, 3);
        EXPECT_EQ(manager.libraryCalls, 1);
        EXPECT_EQ(manager.objectReleases, 1);
        EXPECT_EQ(manager.interfaceReleases, 0);
    }
    EXPECT_EQ(manager.interfaceReleases, 1);
}

// A failed query is not remembered: each call asks the library again and releases the object it
// got.
TEST_F(DSPGroupTest, AManagerWithoutTheInterfaceIsAskedAgain)
{
    OfferManager();
    manager.answersQuery = false;
    EXPECT_EQ(TheDSPManager(), nullptr);
    EXPECT_EQ(TheDSPManager(), nullptr);
    EXPECT_EQ(manager.libraryCalls, 2);
    EXPECT_EQ(manager.objectReleases, 2);
    manager.answersQuery = true;
    EXPECT_EQ(TheDSPManager(), &gManagerInterface);
    EXPECT_EQ(manager.libraryCalls, 3);
}

// A type used without a group: instance ids start at 1, deleting stops then unregisters, and a
// refused start is followed by a drop and returns the manager's error.
TEST_F(DSPGroupTest, ADSPTypesInstancesAreRunByTheManager)
{
    DSPCounts type(kTypeA, 0, 0.0);
    std::int32_t id = -1;
    // Without a manager the instance goes again.
    EXPECT_EQ(type.CreateProcess(&id), -7080);
    EXPECT_EQ(type.GetNumProcesses(), 0);

    OfferManager();
    EXPECT_EQ(type.CreateProcess(&id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"register", "start"}));
    EXPECT_EQ(type.DeleteProcess(1), 0);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"register", "start", "stop", "unregister"}));
    EXPECT_EQ(type.GetNumProcesses(), 0);

    // A start the manager refuses: dropped, and the instance goes.
    manager.calls.clear();
    manager.startAnswer = -12;
    EXPECT_EQ(type.CreateProcess(&id), -12);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"register", "start", "drop"}));
    EXPECT_EQ(type.GetNumProcesses(), 0);
    // The failed instance was never kept, so id 1 is unknown and deleting answers -7126.
    EXPECT_EQ(type.DeleteProcess(1), -7126);
}

// Request 15 sends a value derived from the card's type and returns what the host wrote back; a
// negative answer is thrown as a CDAEError carrying that code.
TEST_F(DSPGroupTest, Request15ForADSPCarriesItsDriverType)
{
    host.driverHasOptionalFunctions = false;
    DSPGroup group({});
    group.Initialize();
    group.SetHostCallback(&RecordRequest);
    DSICardRecord card{};
    card.cardType = 21;
    dsp.card = &card;
    EXPECT_EQ(group.SendHostRequest15ForDSP(&dsp), 0x5151);
    EXPECT_EQ(gRequest, 15);
    ASSERT_EQ(gRequestWords.size(), 2u);
    EXPECT_EQ(gRequestWords[0], 61072u);

    gRequestAnswer = -20;
    try
    {
        group.SendHostRequest15ForDSP(&dsp);
        ADD_FAILURE() << "no exception";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -20);
    }
}

namespace
{
// A type whose instances run on DSPs.
class DSPInstances : public DSPCounts
{
public:
    // Keeps DSPCounts' answers with no DSP load, but makes CDSPProcess instances.
    DSPInstances() : DSPCounts(kTypeA, 0, 0.0) {}
    CProcess* NewProcessObject() override { return new CDSPProcess(); }
};
} // namespace

// AddNewProcess keeps each instance in the type, and each one names the type as its DSP owner.
TEST_F(DSPGroupTest, DSPInstancesAreOwnedByTheirTypeAndNumberedPerDSP)
{
    DSPInstances type;
    std::int32_t id = 0;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(type.AddNewProcess(&id), 0);
    ASSERT_EQ(type.Processes().size(), 4u);
    std::vector<CDSPProcess*> instances;
    for (CProcess* process : type.Processes())
    {
        instances.push_back(dynamic_cast<CDSPProcess*>(process));
        ASSERT_NE(instances.back(), nullptr);
        EXPECT_EQ(instances.back()->EngineDSPOwner(), static_cast<DSPOwner*>(&type));
    }

    // On DSPs A, A, B, A in list order: 1, 2, then 1 at every change.
    DSPObject a;
    DSPObject b;
    DSPObject* objects[] = {&a, &a, &b, &a};
    for (std::size_t i = 0; i < instances.size(); ++i)
        instances[i]->SetDSPObject(/*value=*/0, objects[i]);
    // Activating only the first instance is enough to renumber the whole list.
    type.InstanceActivated(instances[0], /*active=*/true);
    const std::int16_t expected[] = {1, 2, 1, 1};
    for (std::size_t i = 0; i < instances.size(); ++i)
        EXPECT_EQ(instances[i]->GetDSPIndex(), expected[i]) << i;
    // Cleared before a and b leave scope so no instance keeps a pointer to a destroyed DSP object.
    for (CDSPProcess* instance : instances)
        instance->SetDSPObject(/*value=*/0, nullptr);
}
