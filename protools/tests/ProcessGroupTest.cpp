/*
 * Exercises the process-group layer against a FakeHost. A TestGroup registers one TestType for
 * each four-character spec, and each type builds TestProcess instances that record terminations,
 * deletions, Routine144 calls and sample rates in a ProcessLog shared by the test. The fixture
 * resets module-wide state before each test, and resets module state and then module-wide state
 * after it, so counters such as the running instance number start from zero every time. Each test
 * calls Initialize first, then drives creation, deletion and forwarded routines, and compares the
 * answers with the log and the host's counters. Later tests cover the driver's card lists, the
 * interface faces of types and groups, DSP clean-up and clamped control values.
 */
#include "protools/CProcessGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CDSPProcessGroup.h"
#include "protools/CDSPProcessType.h"
#include "protools/CProcess.h"
#include "protools/DSIDriver.h"
#include "protools/IProcessGroup.h"
#include "protools/IProcessType2.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/ModuleLifetime.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"
#include "protools/tests/FakeHost.h"

namespace
{
// Kind given to the two effect types, so that ListTypesOfKind(kEffectKind) can list them next to
// the kind-0 type.
constexpr std::int32_t kEffectKind = 3;

// What the instances of one test saw.
struct ProcessLog
{
    int terminations = 0;
    // Counts Routine144 calls. The failed-initialisation test expects one call even though
    // InitializeProcess then throws.
    int routine144 = 0;
    int deleted = 0;
    // Every rate passed to SetSampleRate, in call order, with one entry for each instance the
    // group reaches.
    std::vector<std::int32_t> rates;
};

// Reports into a ProcessLog held by reference, so the log must outlive every instance, including
// those the group deletes when it is destroyed.
class TestProcess : public CProcess
{
public:
    TestProcess(ProcessLog& log, std::int32_t rateAnswer, bool failInitialize)
        : mLog(log), mRateAnswer(rateAnswer), mFailInitialize(failInitialize)
    {
    }
    ~TestProcess() override { ++mLog.deleted; }
    void InitializeProcess() override
    {
        // Throwing here lets a test check that a creation whose initialisation fails deletes the
        // instance and gives back what it opened.
        if (mFailInitialize)
            throw CDAEError(-4321);
    }
    void Terminate() override { ++mLog.terminations; }
    std::int32_t Routine144() override
    {
        ++mLog.routine144;
        return kNoErr;
    }
    std::int32_t SetSampleRate(std::int32_t rate) override
    {
        // The base call stores the rate on the instance. Returning the configured answer
        // afterwards lets a test make individual instances refuse while still being counted.
        CProcess::SetSampleRate(rate);
        mLog.rates.push_back(rate);
        return mRateAnswer;
    }

private:
    ProcessLog& mLog;
    std::int32_t mRateAnswer;
    bool mFailInitialize;
};

// A native type whose instances are TestProcess objects.
class TestType : public CDSPProcessType
{
public:
    TestType(TypeID id, std::int32_t kind, std::int16_t channels, ProcessLog& log)
        : mID(id), mChannels(channels), mLog(log)
    {
        // The kind decides whether ListTypesOfKind lists this type. The first test shows that
        // kind-0 types are already listed after Initialize.
        SetKind(kind);
    }
    std::int32_t GetTypeID(TypeID* out) override
    {
        *out = mID;
        return kNoErr;
    }
    std::int32_t GetInputChannelCount(std::int16_t* out) override
    {
        *out = mChannels;
        return kNoErr;
    }
    // Output count mirrors input count, so a spec with 2 channels gives a stereo type and one with
    // 1 gives a mono type.
    std::int32_t GetOutputChannelCount(std::int16_t* out) override { return GetInputChannelCount(out); }
    // Defers to CProcessType's implementation rather than CDSPProcessType's.
    std::int32_t CreateProcess(std::int32_t* out) override { return CProcessType::CreateProcess(out); }
    CProcess* NewProcessObject() override
    {
        if (!makesProcesses)
            return nullptr;
        // Answers cycle through rateAnswers by creation count. With {0, -5, -9} the first three
        // instances answer 0, -5 and -9, and a fourth would answer 0 again. An empty list makes
        // every instance answer 0.
        const std::int32_t answer = rateAnswers.empty() ? 0 : rateAnswers[made % rateAnswers.size()];
        ++made;
        return new TestProcess(mLog, answer, failInitialize);
    }

    // Read at every NewProcessObject call. Setting it to false makes creation yield no object, and
    // the group then answers -7053.
    bool makesProcesses = true;
    bool failInitialize = false;
    std::vector<std::int32_t> rateAnswers;
    // Counts objects made so far; it indexes rateAnswers and never goes back down.
    std::size_t made = 0;

private:
    TypeID mID;
    std::int16_t mChannels;
    ProcessLog& mLog;
};

// One type to register. The id must point to at least four characters, because both CreateTypes
// and MakeId read c[0] to c[3].
struct TypeSpec
{
    const char* id;
    std::int32_t kind;
    std::int16_t channels;
};

class TestGroup : public CDSPProcessGroup
{
public:
    TestGroup(std::vector<TypeSpec> specs, ProcessLog& log) : mSpecs(std::move(specs)), mLog(log) {}
    void CreateTypes() override
    {
        for (const TypeSpec& spec : mSpecs)
        {
            const char* c = spec.id;
            // Puts the first character in the top byte and the fourth in the bottom byte, the same
            // packing as MakeId. IdText reverses it.
            const TypeID id = (TypeID(std::uint8_t(c[0])) << 24) | (TypeID(std::uint8_t(c[1])) << 16) |
                              (TypeID(std::uint8_t(c[2])) << 8) | TypeID(std::uint8_t(c[3]));
            // The group takes the new type. Later tests expect the group, not the test, to delete
            // each type once when the group ends.
            AddProcessType(new TestType(id, spec.kind, spec.channels, mLog));
        }
    }
    // Writes a length-prefixed name: byte 0 holds the length and the characters follow. "Test
    // Suite" has 10 characters, so out[0] is 10 when maxLength is at least 10, while maxLength 4
    // gives 4 followed by "Test". The caller must supply length + 1 bytes.
    std::int32_t GroupProductName(unsigned char* out, std::int32_t maxLength) override
    {
        const std::string name = "Test Suite";
        const std::size_t length = std::min<std::size_t>(name.size(), static_cast<std::size_t>(maxLength));
        out[0] = static_cast<unsigned char>(length);
        std::copy(name.begin(), name.begin() + length, out + 1);
        return kNoErr;
    }
    std::int32_t GetTypeInfoByIndex(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override
    {
        // Every index answers kErrNoSuchType, so no test can find type information through this
        // route.
        return kErrNoSuchType;
    }
    // GetTypeByID throws CDAEError for an unregistered id (code -7125). The reference dynamic_cast
    // throws std::bad_cast if the type found is not a TestType.
    TestType& Type(const char* id) { return dynamic_cast<TestType&>(GetTypeByID(MakeId(id))); }
    static TypeID MakeId(const char* c)
    {
        return (TypeID(std::uint8_t(c[0])) << 24) | (TypeID(std::uint8_t(c[1])) << 16) |
               (TypeID(std::uint8_t(c[2])) << 8) | TypeID(std::uint8_t(c[3]));
    }

private:
    std::vector<TypeSpec> mSpecs;
    ProcessLog& mLog;
};

// Turns a TypeID back into four characters, top byte first. Order and the face tests use it to
// compare ids as text.
std::string IdText(TypeID id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>(id >> shift);
    return text;
}

// Renders each type as "id@index" in the group's current order, so one comparison checks both the
// order and the numbering.
std::vector<std::string> Order(const CProcessGroup& group)
{
    std::vector<std::string> ids;
    for (CProcessType* type : group.Types())
    {
        TypeID id = 0;
        type->GetTypeID(&id);
        ids.push_back(IdText(id) + "@" + std::to_string(type->TypeIndex()));
    }
    return ids;
}

class ProcessGroupTest : public testing::Test
{
protected:
    // Resetting before the test as well keeps state left by code outside this fixture from leaking
    // in. Each group is a local in its test, so it is destroyed before the destructor below runs.
    ProcessGroupTest() { ResetModuleWideState(); }
    ~ProcessGroupTest() override
    {
        ResetModuleState();
        ResetModuleWideState();
    }

    FakeHost host;
    ProcessLog log;
};

// Three types: two effect types around one of kind 0 (always listed).
std::vector<TypeSpec> ThreeTypes()
{
    // Kind-0 "othr" sits between the effect types so the tests can see it move to the front.
    return {{"effA", kEffectKind, 1}, {"othr", 0, 1}, {"effB", kEffectKind, 2}};
}

TEST_F(ProcessGroupTest, ListedTypesComeFirstAndAreNumberedFromOne)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    // The listed kind-0 type moves ahead of the unlisted ones, and TypeIndex counts from 1.
    EXPECT_EQ(Order(group), (std::vector<std::string>{"othr@1", "effA@2", "effB@3"}));
    std::int16_t listed = -1;
    EXPECT_EQ(group.GetNumListedTypes(&listed), 0);
    EXPECT_EQ(listed, 1);

    // A kind no type has changes nothing.
    EXPECT_EQ(group.ListTypesOfKind(7), 0);
    EXPECT_EQ(Order(group), (std::vector<std::string>{"othr@1", "effA@2", "effB@3"}));

    // Listing the effect kind raises the listed count from 1 to 3. The order stays the same
    // because both effect types already follow "othr".
    EXPECT_EQ(group.ListTypesOfKind(kEffectKind), 0);
    group.GetNumListedTypes(&listed);
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(Order(group), (std::vector<std::string>{"othr@1", "effA@2", "effB@3"}));
    // Positions start at 1, so position 2 is effA, the first type after "othr".
    EXPECT_EQ(&group.GetTypeByPosition(2), &group.Type("effA"));
    EXPECT_EQ(group.Type("effA").OwnerGroup(), &group);
}

TEST_F(ProcessGroupTest, TypesAreFoundByTheirFullID)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    EXPECT_NE(group.FindTypeByID(TestGroup::MakeId("effB")), nullptr);
    EXPECT_EQ(group.FindTypeByID(TestGroup::MakeId("effC")), nullptr);
    // An id of 0 matches no type; lookup goes by the whole packed id.
    EXPECT_EQ(group.FindTypeByID(0), nullptr);
    try
    {
        group.GetTypeByID(TestGroup::MakeId("none"));
        ADD_FAILURE() << "an unregistered type was found";
    }
    catch (const CDAEError& error)
    {
        // -7125 is the code GetTypeByID throws for an id it does not know.
        EXPECT_EQ(error.Code(), -7125);
    }
    // Positions are compared at full width: 65538 is not position 2.
    EXPECT_THROW(group.GetTypeByPosition(65538), CDAEError);
    // Position 0 lies below the numbering, which starts at 1, so it throws as well.
    EXPECT_THROW(group.GetTypeByPosition(0), CDAEError);

    // Forwarded routines reach the named type, and only it.
    std::int16_t channels = 0;
    EXPECT_EQ(group.GetTypeOutputCount(TestGroup::MakeId("effB"), 0, &channels), 0);
    EXPECT_EQ(channels, 2);
    // A forwarded type routine throws for an unknown type. GetGestalt below returns -7125 for the
    // same case instead of throwing.
    EXPECT_THROW(group.GetTypeOutputCount(TestGroup::MakeId("effC"), 0, &channels), CDAEError);
    EXPECT_EQ(group.GetGestalt(TestGroup::MakeId("effC"), 21, nullptr), -7125);
}

TEST_F(ProcessGroupTest, ResourceFileAndServerLiveFromTheFirstInstanceToTheLast)
{
    host.offersControlMessages = true;
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    const TypeID a = TestGroup::MakeId("effA");
    const TypeID b = TestGroup::MakeId("effB");
    std::int32_t first = 0, second = 0, third = 0;
    // Instance ids are counted per type: two effA instances get 1 and 2, and the first effB
    // instance gets 1.
    ASSERT_EQ(group.CreateProcess(a, &first), 0);
    ASSERT_EQ(group.CreateProcess(a, &second), 0);
    ASSERT_EQ(group.CreateProcess(b, &third), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 1);
    // Three creations open the resource file once and connect one server and one object. Only the
    // first live instance in the group does this.
    EXPECT_EQ(host.resourceFileOpens, 1);
    EXPECT_EQ(host.liveServers, 1);
    EXPECT_EQ(host.liveObjects, 1);
    EXPECT_EQ(group.LiveInstanceCount(), 3);
    // The running instance number counts creations across the whole module, so it reaches 3 here.
    EXPECT_EQ(RunningInstanceNumber(), 3);

    // Id 7 was never created, so DeleteProcess answers -7126 and the live count stays at 3.
    EXPECT_EQ(group.DeleteProcess(a, 7), -7126);
    EXPECT_EQ(group.LiveInstanceCount(), 3);
    EXPECT_EQ(group.DeleteProcess(a, first), 0);
    EXPECT_EQ(group.DeleteProcess(b, third), 0);
    // With one instance still alive, nothing is closed yet.
    EXPECT_EQ(host.resourceFileCloses, 0);
    EXPECT_EQ(host.liveServers, 1);
    EXPECT_EQ(group.DeleteProcess(a, second), 0);
    // Deleting the last instance closes the file and disconnects the server. The host's own
    // resource file, reference 1, becomes current again.
    EXPECT_EQ(host.resourceFileCloses, 1);
    EXPECT_EQ(host.liveServers, 0);
    EXPECT_EQ(host.liveObjects, 0);
    EXPECT_EQ(ModuleResourceFileOpenCount(), 0);
    EXPECT_EQ(host.currentResourceFile, 1) << "the host's own file is current again";

    // Creating again connects and opens again; the running number only rises.
    ASSERT_EQ(group.CreateProcess(b, &third), 0);
    EXPECT_EQ(host.resourceFileOpens, 2);
    EXPECT_EQ(host.liveServers, 1);
    // The number is not reused after the group empties: this fourth creation gets 4.
    EXPECT_EQ(RunningInstanceNumber(), 4);
}

TEST_F(ProcessGroupTest, ACreationThatFailsGivesBackWhatItTook)
{
    host.offersControlMessages = true;
    // A resource file reference of 0 makes opening fail, so creation throws -7400. The live count
    // and the server count must then show nothing left behind.
    host.resourceFileReference = 0;
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    std::int32_t instance = 0;
    try
    {
        group.CreateProcess(TestGroup::MakeId("effA"), &instance);
        ADD_FAILURE() << "the resource file could not be opened";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -7400);
    }
    EXPECT_EQ(group.LiveInstanceCount(), 0);
    EXPECT_EQ(host.liveServers, 0);

    EXPECT_EQ(ModuleResourceFileOpenCount(), 0);
    host.resourceFileReference = 7;
    host.resourceFileOpens = 0;
    group.Type("effA").makesProcesses = false;
    // With no object made, creation answers -7053 instead of throwing. Opens and closes still
    // balance, and a failed creation does not advance the running number.
    EXPECT_EQ(group.CreateProcess(TestGroup::MakeId("effA"), &instance), -7053);
    EXPECT_EQ(group.LiveInstanceCount(), 0);
    EXPECT_EQ(host.liveServers, 0);
    EXPECT_EQ(host.resourceFileOpens, host.resourceFileCloses);
    EXPECT_EQ(RunningInstanceNumber(), 0);
}

TEST_F(ProcessGroupTest, InstanceIDsAreTheSmallestFreeAndComparedAtFullWidth)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    const TypeID a = TestGroup::MakeId("effA");
    std::int32_t id = 0;
    // Creates instances 1, 2 and 3. Deleting 2 and creating again must reuse 2 as the smallest
    // free id rather than giving 4.
    for (int i = 0; i < 3; ++i)
        group.CreateProcess(a, &id);
    EXPECT_EQ(group.DeleteProcess(a, 2), 0);
    group.CreateProcess(a, &id);
    EXPECT_EQ(id, 2);
    TestType& type = group.Type("effA");
    EXPECT_EQ(type.FindProcess(0), nullptr);
    // Ids 0 and below never name an instance.
    EXPECT_EQ(type.FindProcess(-5), nullptr);
    // 65537 and 1 share their low 16 bits.
    EXPECT_EQ(type.FindProcess(65537), nullptr);
    EXPECT_EQ(group.DeleteProcess(a, 65537), -7126);
    // The rejected delete of 65537 removed nothing; ids 1, 2 and 3 are all still there.
    EXPECT_EQ(type.GetNumProcesses(), 3);
    ASSERT_NE(type.FindProcess(1), nullptr);
    EXPECT_EQ(type.FindProcess(1)->GetInstanceID(), 1);
}

TEST_F(ProcessGroupTest, AnInstanceIsTerminatedOnceAndDeletedOnce)
{
    {
        TestGroup group(ThreeTypes(), log);
        group.Initialize();
        const TypeID a = TestGroup::MakeId("effA");
        std::int32_t id = 0;
        group.CreateProcess(a, &id);
        group.CreateProcess(a, &id);
        EXPECT_EQ(group.DeleteProcess(a, 1), 0);
        EXPECT_EQ(log.terminations, 1);
        EXPECT_EQ(log.deleted, 1);
        CProcess* left = group.Type("effA").FindProcess(2);
        ASSERT_NE(left, nullptr);
        // The second TerminateOnce has no effect, so the count goes from 1 to 2 and no higher.
        left->TerminateOnce();
        left->TerminateOnce();
        EXPECT_EQ(log.terminations, 2);
    }
    // The group's end releases the instance left without terminating it again.
    EXPECT_EQ(log.terminations, 2);
    EXPECT_EQ(log.deleted, 2);
}

TEST_F(ProcessGroupTest, AFailedInitialisationLeavesNoHalfMadeInstance)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    TestType& type = group.Type("effB");
    // Set after Initialize, so only effB's next creation fails.
    type.failInitialize = true;
    std::int32_t id = 0;
    EXPECT_THROW(group.CreateProcess(TestGroup::MakeId("effB"), &id), CDAEError);
    EXPECT_EQ(type.GetNumProcesses(), 0);
    // Routine144 ran once and the half-made instance was deleted once. The type keeps no entry,
    // and opens balance closes.
    EXPECT_EQ(log.routine144, 1);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(group.LiveInstanceCount(), 0);
    EXPECT_EQ(host.resourceFileOpens, host.resourceFileCloses);
}

TEST_F(ProcessGroupTest, SampleRateReachesEveryInstanceAndAnswersTheFirstRefusal)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    TestType& type = group.Type("effA");
    // The three effA instances will answer 0, -5 and -9 in creation order.
    type.rateAnswers = {0, -5, -9};
    std::int32_t id = 0;
    for (int i = 0; i < 3; ++i)
        group.CreateProcess(TestGroup::MakeId("effA"), &id);
    log.rates.clear();
    // All three instances receive 96000 even after the second one refuses. The group answers that
    // first refusal, -5, not the later -9, and still records the new rate for itself and for the
    // type.
    EXPECT_EQ(group.SetSampleRate(96000), -5);
    EXPECT_EQ(log.rates, (std::vector<std::int32_t>{96000, 96000, 96000}));
    EXPECT_EQ(group.GetSampleRate(), 96000);
    EXPECT_EQ(type.SampleRate(), 96000);
}

TEST_F(ProcessGroupTest, StereoTypesAnswerTheirModeText)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    std::int32_t id = 0;
    group.CreateProcess(TestGroup::MakeId("effB"), &id);
    unsigned char text[40] = {};
    // effB has 2 channels, so request 2 answers "stereo mode" as length-prefixed text.
    EXPECT_EQ(group.GetProcessModeText(TestGroup::MakeId("effB"), id, 2, text), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "stereo mode");
    // Mono types and other requests keep the instance's answer.
    EXPECT_EQ(group.GetProcessModeText(TestGroup::MakeId("effA"), 1, 2, text), -7126);
    EXPECT_EQ(group.GetProcessModeText(TestGroup::MakeId("effB"), id, 3, text), -7000);
}

TEST_F(ProcessGroupTest, TheEnginesReleasesNeverDeleteAType)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    CDSPProcessType& type = group.Type("effA");
    // The count never drops below 1 through these releases, so the engine's extra releases cannot
    // free a type the group still owns.
    EXPECT_EQ(type.NondelegatingAddRef(), 2u);
    EXPECT_EQ(type.NondelegatingRelease(), 1u);
    EXPECT_EQ(type.NondelegatingRelease(), 1u);
    EXPECT_EQ(type.NondelegatingRelease(), 1u);
    TypeID id = 0;
    EXPECT_EQ(type.GetTypeID(&id), 0);
    EXPECT_EQ(IdText(id), "effA");
    // The group's end deletes it, once (the sanitizer would see a second).
}

TEST_F(ProcessGroupTest, TheGroupLockIsNamedAfterTheProduct)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    ASSERT_EQ(host.locks.size(), 1u);
    // Initialize creates exactly one host lock and names it with GroupProductName's text.
    EXPECT_EQ(host.locks[0].name, "CProcessGroup<Test Suite>");
    // The lock is counted: each acquire returns the new depth and each release returns the depth
    // left.
    EXPECT_EQ(group.AcquireGroupLock(), 1);
    EXPECT_EQ(group.AcquireGroupLock(), 2);
    EXPECT_EQ(group.ReleaseGroupLock(), 1);
    EXPECT_EQ(group.ReleaseGroupLock(), 0);
}

TEST_F(ProcessGroupTest, AFailedDriverStartFailsTheStartWithEverythingReleased)
{
    // The host's driver start will answer -1234, which Initialize must throw unchanged.
    host.driverStartAnswer = -1234;
    {
        TestGroup group(ThreeTypes(), log);
        try
        {
            group.Initialize();
            ADD_FAILURE() << "the driver did not start";
        }
        catch (const CDAEError& error)
        {
            EXPECT_EQ(error.Code(), -1234);
        }
        // After the failed start the group holds no DSP lists, types or lock. Once it is
        // destroyed, every library it loaded has been freed.
        EXPECT_EQ(group.DSPList(), nullptr);
        EXPECT_EQ(group.UsedDSPList(), nullptr);
        EXPECT_TRUE(group.Types().empty());
        EXPECT_TRUE(host.locks.empty());
    }
    EXPECT_EQ(host.librariesLoaded, host.librariesFreed);

    // Through the module's open: no group is left, and the next open works.
    const ScopedPlugInGroupCreator suite(&CreateSuiteGroup);
    host.modulePath = "C:\\Plug-Ins\\Suite.dpm";
    // The failed open leaves no group behind. Once the driver starts again, a second open succeeds
    // and creates one.
    EXPECT_EQ(PlugInOpenProc(), -1234);
    EXPECT_EQ(PlugInGroup(), nullptr);
    host.driverStartAnswer = 0;
    EXPECT_EQ(PlugInOpenProc(), 0);
    EXPECT_NE(PlugInGroup(), nullptr);
}

TEST_F(ProcessGroupTest, ADriverWithoutItsOptionalFunctionsStillStarts)
{
    host.driverHasOptionalFunctions = false;
    // Binding answers -7053 when optional functions are missing and leaves the accessor flag
    // clear. Initialize still succeeds.
    EXPECT_EQ(BindOptionalDSIFunctions(), -7053);
    EXPECT_FALSE(IsAccessorFlagSet());
    UnbindOptionalDSIFunctions();

    TestGroup group(ThreeTypes(), log);
    EXPECT_EQ(group.Initialize(), 0);
    EXPECT_EQ(group.Types().size(), 3u);
    EXPECT_NE(group.DSPList(), nullptr);
    // A type registered in a DSP group reports that group as its DSP group.
    EXPECT_EQ(group.Type("effA").GetDSPGroup(), &group);
}

TEST_F(ProcessGroupTest, WithEveryOptionalFunctionAndNoCardsTheAccessorFlagIsSet)
{
    EXPECT_EQ(BindOptionalDSIFunctions(), 0);
    EXPECT_TRUE(IsAccessorFlagSet());
    // Every optional function is bound here, including kIsTDM2. Unbinding clears the flag and
    // frees every library loaded.
    EXPECT_TRUE(IsOptionalDSIFunctionBound(OptionalDSIFunction::kIsTDM2));
    UnbindOptionalDSIFunctions();
    EXPECT_FALSE(IsAccessorFlagSet());
    EXPECT_EQ(host.librariesLoaded, host.librariesFreed);
}
} // namespace

namespace
{
// The view routines answer 0 whenever the instance exists, even where the
// instance's own operation answers otherwise: opened through WinPlugInOpen,
// an instance's SetViewOrigin answers 1.
TEST_F(ProcessGroupTest, ViewRoutinesAnswerZeroWheneverTheInstanceExists)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    const TypeID a = TestGroup::MakeId("effA");
    std::int32_t id = 0;
    ASSERT_EQ(group.CreateProcess(a, &id), 0);
    // Makes the instance count as opened through WinPlugInOpen for this scope only, which is the
    // case where the view routines' answer differs from the instance's.
    const ScopedOpenedByWinPlugInOpen opened(/*opened=*/true);
    EventRecord event = {};
    Rect rect = {};
    const Point origin = {1, 1};
    EXPECT_EQ(group.SetViewOrigin(a, id, origin), 0);
    EXPECT_EQ(group.HandleNullEvent(a, id, &event), 0);
    EXPECT_EQ(group.GetViewRect(a, id, &rect), 0);
    EXPECT_EQ(group.SetViewPort(a, id, nullptr), 0);
    // id + 1 was never created, so these routines answer kErrNoSuchProcess instead of 0.
    EXPECT_EQ(group.SetViewOrigin(a, id + 1, origin), kErrNoSuchProcess);
    EXPECT_EQ(group.HandleNullEvent(a, id + 1, &event), kErrNoSuchProcess);
}

// Routines that name an instance reach it through the group and its type.
TEST_F(ProcessGroupTest, InstanceRoutinesReachTheNamedInstanceOnly)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    const TypeID a = TestGroup::MakeId("effA");
    std::int32_t id = 0;
    ASSERT_EQ(group.CreateProcess(a, &id), 0);
    // The first instance gets id 1, so none is 2, an id nobody holds.
    const InstanceID none = id + 1;

    std::uint32_t word = 5;
    std::uint8_t flag = 5;
    std::int32_t value = 5;
    struct Case
    {
        const char* name;
        std::function<std::int32_t(InstanceID)> call;
        std::int32_t present;
        std::int32_t absent;
    };
    // Each row gives a routine's answer for the live instance and for the absent one. Most absent
    // rows answer -7126; the two reserved calls answer 0.
    const Case cases[] = {
        {"GetChunkID", [&](InstanceID i) { return group.GetChunkID(a, i, 1, &word); }, -7157, -7126},
        {"IsInputConnected", [&](InstanceID i) { return group.IsInputConnected(a, i, 1, &flag); }, 0, -7126},
        {"HostRoutine101", [&](InstanceID i) { return group.HostRoutine101(a, i); }, -7000, -7126},
        {"HostRoutine156", [&](InstanceID i) { return group.HostRoutine156(a, i, 1, 2, 3, &value); }, -7304, -7126},
        {"GetNumStems", [&](InstanceID i) { return group.GetNumStems(a, i, &value); }, -7000, -7126},
        {"SetControlValue", [&](InstanceID i) { return group.SetControlValue(a, i, 1, 9); }, 0, -7126},
        // Routines 73 and 121 answer 0 for an instance that is not there.
        {"ReservedGroupCall65", [&](InstanceID i) { return group.ReservedGroupCall65(a, i, 1); }, 0, 0},
        {"ReservedGroupCall68", [&](InstanceID i) { return group.ReservedGroupCall68(a, i, 1, -1, 0, 0); }, -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.call(id), c.present) << c.name;
        EXPECT_EQ(c.call(none), c.absent) << c.name;
        // An unknown type throws whatever the instance id. The same check repeats for every row.
        EXPECT_THROW(group.HostRoutine101(TestGroup::MakeId("none"), id), CDAEError) << c.name;
    }
    word = 0;
    group.GetChunkID(a, id, 1, &word);
    // The instance's chunk id is four spaces, read back through IdText.
    EXPECT_EQ(IdText(word), "    ");
    flag = 0;
    group.IsInputConnected(a, id, 1, &flag);
    // The input-connected flag is written as 1 for the live instance.
    EXPECT_EQ(flag, 1);

    // The host's plug-in record travels whole, both ways.
    unsigned char spec[52];
    // Fills the record with the values 1 to 52, so any byte lost or moved would show in the memcmp
    // below.
    for (int i = 0; i < 52; ++i)
        spec[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(group.SetPlugInSpec(a, id, reinterpret_cast<SFicPlugInSpec*>(spec)), 0);
    unsigned char back[52] = {};
    EXPECT_EQ(group.GetPlugInSpec(a, id, reinterpret_cast<SFicPlugInSpec*>(back)), 0);
    EXPECT_EQ(std::memcmp(spec, back, sizeof spec), 0);

    // Every applied value is counted.
    group.ApplyControlValue(a, id, 1, 5);
    group.AddToControlValueFromHost(a, id, 1, 5);
    value = -1;
    group.GetControlChangeCount(a, id, &value);
    EXPECT_EQ(value, 2);
}

// An instance with one control whose value the test sets.
class OneControlProcess : public CProcess
{
public:
    // Keeps its value in a public field so a test can set a start value and read the result of
    // AddToControlValue directly.
    std::int32_t GetControlValue(std::int32_t, std::int32_t* out) override
    {
        *out = value;
        return kNoErr;
    }
    std::int32_t SetControlValue(std::int32_t, std::int32_t newValue) override
    {
        value = newValue;
        return kNoErr;
    }
    std::int32_t value = 0;
};

TEST_F(ProcessGroupTest, AddingToAControlValueStopsAtTheRangesEnds)
{
    struct Case
    {
        std::int32_t start;
        std::int32_t delta;
        std::int32_t expected;
    };
    // Sums beyond the int32 range are clamped. For example 0x7FFFFFF0 + 0x7FFFFFFF would overflow,
    // so the value stays at 0x7FFFFFFF. In-range sums such as 100 + -200 = -100 pass unchanged.
    const Case cases[] = {
        {0x7FFFFFFF, 1, 0x7FFFFFFF},
        {-0x7FFFFFFF - 1, -1, -0x7FFFFFFF - 1},
        {0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF},
        {-5, 3, -2},
        {100, -200, -100},
    };
    for (const Case& c : cases)
    {
        OneControlProcess process;
        process.value = c.start;
        EXPECT_EQ(process.AddToControlValue(1, c.delta), 0);
        EXPECT_EQ(process.value, c.expected) << c.start << " + " << c.delta;
    }
}
} // namespace

namespace
{
TEST_F(ProcessGroupTest, CardQueriesWalkTheDriversLists)
{
    host.driverHasOptionalFunctions = false;
    DSICardRecord cards[2] = {};
    // Links two cards of types 20 and 26, and two DSPs that point at them, into the lists the host
    // hands the driver code.
    cards[0] = {&cards[1], 20};
    cards[1] = {nullptr, 26};
    DSIDSPRecord dsps[2] = {};
    dsps[0].next = &dsps[1];
    dsps[0].card = &cards[0];
    dsps[1].card = &cards[1];
    host.cardList = &cards[0];
    host.dspList = &dsps[0];
    // The lists are read even though the optional functions are missing.
    EXPECT_EQ(BindOptionalDSIFunctions(), -7053);
    EXPECT_FALSE(IsAccessorFlagSet());

    EXPECT_TRUE(HasCardOfType(20));
    EXPECT_TRUE(HasCardOfType(26));
    EXPECT_FALSE(HasCardOfType(18));
    // Type 29: a DSP on one of the newer cards (26 is one).
    EXPECT_TRUE(HasCardOfType(29));
    cards[1].cardType = 21;
    EXPECT_FALSE(HasCardOfType(29));

    EXPECT_FALSE(HasDSP321());
    // Setting bit 9 in the second DSP's status is enough for HasDSP321 to answer true.
    dsps[1].status = 1u << 9;
    EXPECT_TRUE(HasDSP321());

    // When the driver start fails, the card query throws instead of answering false.
    host.driverStartAnswer = -99;
    EXPECT_THROW(HasCardOfType(20), CDAEError);
    UnbindOptionalDSIFunctions();
}

TEST_F(ProcessGroupTest, CardTypesMapToDriverTypes)
{
    // Card types 25, 26, 28, 29 and 31 share one driver type. 30, 0 and negative card types map to
    // -1.
    const std::pair<std::int16_t, std::int32_t> table[] = {{10, 1072},  {18, 60960}, {20, 61056}, {21, 61072},
                                                           {25, 61120}, {26, 61120}, {28, 61120}, {29, 61120},
                                                           {31, 61120}, {30, -1},    {0, -1},     {-3, -1}};
    for (const auto& [card, driver] : table)
        EXPECT_EQ(DriverTypeOfCard(card), driver) << card;
}

TEST_F(ProcessGroupTest, GroupInformationAndInstanceWords)
{
    IPlugNoUIGroup suite;
    suite.Initialize();
    unsigned char name[64] = {};
    // Selector 0, 1 writes the group name as length-prefixed text, and selector 3, 4 writes a zero
    // load. Selector 0, 2 answers -1.
    EXPECT_EQ(suite.GetGroupInfo(0, 1, name), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Zentrice Plug-in");
    std::int16_t load = -1;
    EXPECT_EQ(suite.GetGroupInfo(3, 4, &load), 0);
    EXPECT_EQ(load, 0);
    EXPECT_EQ(suite.GetGroupInfo(0, 2, name), -1);

    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    const TypeID effect = TestGroup::MakeId("effA");
    std::int32_t id = 0;
    ASSERT_EQ(group.CreateProcess(effect, &id), 0);
    std::int32_t first = 5, second = 5;
    // For a live instance, routine 36 sets both outputs to 0.
    EXPECT_EQ(group.HostRoutine36(&first, &second, effect, id, 0), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    // The DSP query's mark: an instance that is no DSP instance writes
    // nothing; one the type does not have answers -7126.
    first = 5;
    // Routine 37 writes nothing for an instance that is not a DSP instance, so both marks survive.
    second = 0x47892354;
    EXPECT_EQ(group.HostRoutine37(&first, &second, effect, id, 0), 0);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 0x47892354);
    // For an absent instance, routine 36 answers kErrNoSuchProcess when the second output is
    // nonzero and throws when it is zero.
    EXPECT_EQ(group.HostRoutine36(&first, &second, effect, id + 1, 0), kErrNoSuchProcess);
    EXPECT_EQ(first, 5);
    second = 0;
    EXPECT_THROW(group.HostRoutine36(&first, &second, effect, id + 1, 0), CDAEError);
}
} // namespace

namespace
{
TEST_F(ProcessGroupTest, TheEnginesFaceOfATypeAnswersThroughItsTable)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    CDSPProcessType& type = group.Type("effA");
    void* face = nullptr;
    // Asking the type for IProcessType2 gives a face that answers IProcessType with the same
    // pointer.
    ASSERT_EQ(type.NondelegatingQueryInterface(&kIID_IProcessType2, &face), 0);
    IProcessType2* engine = static_cast<IProcessType2*>(face);
    ASSERT_NE(engine, nullptr);
    void* again = nullptr;
    EXPECT_EQ(engine->QueryInterface(&kIID_IProcessType, &again), 0);
    EXPECT_EQ(again, face);
    const DOA::InterfaceId other = {0x12345678u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    again = &again;
    // An unknown id answers kErrNoInterface and clears the output pointer.
    EXPECT_EQ(engine->QueryInterface(&other, &again), kErrNoInterface);
    EXPECT_EQ(again, nullptr);

    TypeID id = 0;
    EXPECT_EQ(engine->GetTypeID(&id), 0);
    EXPECT_EQ(IdText(id), "effA");
    EXPECT_EQ(engine->GetGroupInterface(), &group);
    unsigned char name[16] = {};
    // The type has no name of its own, so it answers "Unnamed".
    EXPECT_EQ(engine->GuardedGetTypeName(15, name), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Unnamed");
    std::int32_t requirements[4] = {9, 9, 9, 9};
    engine->GetDSPRequirements(&requirements[0], &requirements[1], &requirements[2], &requirements[3]);
    // All four requirements are overwritten: 1, 1, 0, 0.
    EXPECT_EQ(std::vector<std::int32_t>(requirements, requirements + 4), (std::vector<std::int32_t>{1, 1, 0, 0}));
    // A native group hands out no DSP.
    void* object = &object;
    // The native group hands out no DSP object: -7077, with the output pointer cleared.
    EXPECT_EQ(engine->GuardedAcquireDSPObject(&object, 0), -7077);
    EXPECT_EQ(object, nullptr);
    void* resource = &resource;
    EXPECT_EQ(engine->AcquireDSPResource(&resource, 0), -7077);
    // The group's slot 47 with query 21 and a count: 1 and 27.
    std::int32_t answer = 0;
    std::uint32_t second = 0;
    // Routine 47 with query 21 answers 1 and 27.
    EXPECT_EQ(engine->CallGroupRoutine47(21, &answer, 1, &second), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(second, 27u);

    // The engine lets go of every reference and more, and asks the type
    // to destroy itself: the type stays; the group deletes it once.
    for (int i = 0; i < 4; ++i)
        engine->Release();
    engine->DeletingDestructor(DOA::kDeleteFreesMemory);
    EXPECT_EQ(engine->GetTypeID(&id), 0);
    EXPECT_EQ(group.FindTypeByID(TestGroup::MakeId("effA")), &type);
}
} // namespace

namespace
{
TEST_F(ProcessGroupTest, TheGroupsFaceAnswersItsQueriesAndOutlivesItsReleases)
{
    {
        TestGroup group(ThreeTypes(), log);
        group.Initialize();
        void* face = nullptr;
        // The group's own IProcessGroup face answers routine 136 for query 21 with 1 and 27, the
        // same as a type's routine 47.
        ASSERT_EQ(group.NondelegatingQueryInterface(&kIID_IProcessGroup, &face), 0);
        IProcessGroup* other = static_cast<IProcessGroup*>(face);
        std::int32_t answer = 0;
        std::uint32_t second = 0;
        EXPECT_EQ(other->GuardedHostRoutine136(21, &answer, 2, &second), 0);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(second, 27u);
        answer = 5;
        EXPECT_EQ(other->GuardedHostRoutine35(&answer, nullptr), 0);
        EXPECT_EQ(answer, 0);
        const DOA::InterfaceId unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
        void* none = &none;
        EXPECT_EQ(other->QueryInterface(&unknown, &none), kErrNoInterface);
        // The releases and the deleting destructor through the face leave the group usable. The
        // scope end then destroys it once.
        for (int i = 0; i < 3; ++i)
            other->Release();
        other->DeletingDestructor(DOA::kDeleteFreesMemory);
        std::int16_t listed = 0;
        EXPECT_EQ(group.GetNumListedTypes(&listed), 0);
    }
    // The group went once, at the end of its scope, with its instances' log
    // untouched.
    EXPECT_EQ(log.deleted, 0);
}
} // namespace

namespace
{
// A DSP whose release the test sees.
class CountedDSP : public CProcessDSP
{
public:
    explicit CountedDSP(int& released) : mReleased(released) {}
    // Counts the release in the test's variable; the object itself is not deleted here.
    void ReleaseSelf() override { ++mReleased; }

private:
    int& mReleased;
};

TEST_F(ProcessGroupTest, DSPsNoInstanceUsesGoAfterADeletion)
{
    TestGroup group(ThreeTypes(), log);
    group.Initialize();
    int released = 0;
    CountedDSP* unused = new CountedDSP(released);
    CountedDSP* used = new CountedDSP(released);
    // Only this DSP is marked in use.
    used->IncrementDSPUsage();
    group.AdoptProcessDSP(unused);
    group.AdoptProcessDSP(used);
    const TypeID a = TestGroup::MakeId("effA");
    std::int32_t id = 0;
    group.CreateProcess(a, &id);
    group.CreateProcess(a, &id);
    // Deleting an instance releases the adopted DSPs whose usage is zero. Only the used one stays
    // in the list.
    EXPECT_EQ(group.DeleteProcess(a, 1), 0);
    EXPECT_EQ(released, 1);
    ASSERT_EQ(group.DSPList()->size(), 1u);
    EXPECT_EQ(group.DSPList()->front(), used);

    // A count below zero stops the clean-up with -7150.
    used->DecrementDSPUsage();
    used->DecrementDSPUsage();
    EXPECT_EQ(group.DeleteProcess(a, 2), -7150);
    EXPECT_EQ(group.DSPList()->size(), 1u);
    EXPECT_EQ(group.LiveInstanceCount(), 0);
}

TEST_F(ProcessGroupTest, InstancesFollowTheirTypesPosition)
{
    // effA is listed second because "othr" has kind 0 and is moved to the front, so effA gets
    // index 2.
    TestGroup group({{"effA", kEffectKind, 1}, {"othr", 0, 1}}, log);
    group.Initialize();
    std::int32_t id = 0;
    group.CreateProcess(TestGroup::MakeId("effA"), &id);
    CProcess* process = group.Type("effA").FindProcess(id);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->GetTypeIndex(), 2);
    EXPECT_EQ(process->OwningType(), &group.Type("effA"));
    // Numbering again hands the position to the instances too.
    group.NumberTypes();
    group.Type("effA").SetTypeIndex(5);
    EXPECT_EQ(process->GetTypeIndex(), 5);
}

// A type that says it answers stem formats through gestalt 29.
class StemType : public TestType
{
public:
    using TestType::TestType;
    // Answers 1 for code 29, which marks the type as answering stem formats, and 0 for every other
    // code.
    std::int32_t GetGestalt(std::int32_t code, std::int32_t* out) override
    {
        *out = code == 29 ? 1 : 0;
        return kNoErr;
    }
};

TEST_F(ProcessGroupTest, ATypeWithStemGestaltLeavesItsFormatsUnanswered)
{
    StemType type(TestGroup::MakeId("stem"), kEffectKind, 2, log);
    SFicPlugInStemFormats formats = {{1, 2, 3}};
    // The call answers -7110, and every value is overwritten with -100.
    EXPECT_EQ(type.GetStemFormats(&formats), -7110);
    for (std::int32_t value : formats.values)
        EXPECT_EQ(value, -100);
}
} // namespace
