#include "core/IPlugFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/IPlugBase.h"
#include "core/IPlugResources.h"
#include "core/IPlugXML.h"
#include "core/tests/TestPlugin.h"
#include "platform/Registry.h"
#include "platform/tests/TestEnvironment.h"

namespace
{

const char* const kTestKey = "Software\\Zentrice Tests\\Factory";
const char* const kTestValue = "InstallDir";

constexpr std::uint32_t kFakeId = FourCharCode('t', 's', 't', '1');
constexpr std::uint32_t kBrokenLayoutId = FourCharCode('t', 's', 't', '2');
constexpr std::uint32_t kMissingLayoutId = FourCharCode('t', 's', 't', '3');

// How the fake plug-in's construction goes.
enum class FakeMode
{
    Normal,
    ThrowBeforeBase, // while the base's arguments are evaluated
    ThrowInBody,     // after the base took the resources
    ThrowBadAlloc,
};
FakeMode gFakeMode = FakeMode::Normal;
int gFakeBodiesRun = 0;

int ParamCountOf(IPlugResources* resources)
{
    if (gFakeMode == FakeMode::ThrowBeforeBase)
        throw std::runtime_error("before base");
    IPlugXML* xml = resources ? resources->LayoutDocument() : nullptr;
    return xml ? xml->ParameterCount() : 0;
}

// A plug-in built the way the effects are: parameters from its layout.
class FakePlug : public TestPlugin
{
public:
    FakePlug(HostCallback hostCallback, IPlugResources* resources)
        : TestPlugin(ParamCountOf(resources), kTestChannelIO, 1, resources, "Fake", "Effect", nullptr,
                     static_cast<int>(kFakeId)),
          mHostCallback(hostCallback)
    {
        ++gFakeBodiesRun;
        if (gFakeMode == FakeMode::ThrowInBody)
            throw std::runtime_error("in body");
        if (gFakeMode == FakeMode::ThrowBadAlloc)
            throw std::bad_alloc();
        if (IPlugXML* xml = resources->LayoutDocument())
            xml->DeclareParameters(this); // layout errors leave from here
    }

    HostCallback Callback() const { return mHostCallback; }

private:
    HostCallback mHostCallback;
};

std::intptr_t TestHostCallback(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float)
{
    return 0;
}

const char kGoodLayout[] =
    "<layout w=\"300\" h=\"200\"><resource fn=\"bg.png\"/>"
    "<parameter id=\"0\" name=\"Power\" type=\"bool\" def=\"1\"/>"
    "<parameter id=\"1\" name=\"Gain\" type=\"double\" min=\"-12\" max=\"12\" step=\"0.5\" units=\"dB\"/>"
    "</layout>";
// Loads, but its second parameter names an index the plug-in does not have.
const char kBadIdLayout[] = "<layout><resource fn=\"bg.png\"/>"
                            "<parameter id=\"0\" name=\"Power\" type=\"bool\"/>"
                            "<parameter id=\"2\" name=\"Gain\" type=\"double\"/>"
                            "</layout>";
// Loads, but has no background resource.
const char kNoResourceLayout[] = "<layout><parameter id=\"0\" name=\"Power\" type=\"bool\"/></layout>";

// An install folder with a Resources folder holding the test layouts, and
// the registry value naming it.
class Installation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFakeMode = FakeMode::Normal;
        gFakeBodiesRun = 0;
        mFolder = FreshTempFolder();
        MakeFolder(mFolder + "/Resources");
        WriteLayout("good.xml", kGoodLayout);
        WriteLayout("badid.xml", kBadIdLayout);
        WriteLayout("noresource.xml", kNoResourceLayout);
    }

    void TearDown() override
    {
        for (const std::string& path : mFiles)
            std::remove(path.c_str());
        RemoveFolder(mFolder + "/Resources");
        RemoveFolder(mFolder);
    }

    void WriteLayout(const char* name, const char* text)
    {
        mFiles.push_back(mFolder + "/Resources/" + name);
        WriteTextFile(mFiles.back(), text);
    }

    // Replaces any value set before.
    void SetValue(const char* name, const std::string& data)
    {
        mRegistry.SetString(RegistryRoot::LocalMachine, name, data);
    }

    void SetInstallDir() { SetValue(kTestValue, mFolder); }

    // ResourcesFolder into a 256-byte buffer followed by guard bytes, which
    // must stay untouched; the result text in *text.
    static int Folder(IPlugResources& resources, std::string* text)
    {
        std::vector<char> out(kResourcesFolderSize + 32, '#');
        const int rc = resources.ResourcesFolder(out.data());
        for (std::size_t i = kResourcesFolderSize; i < out.size(); ++i)
            EXPECT_EQ('#', out[i]) << "written past the 256 bytes at " << i;
        const void* end = std::memchr(out.data(), '\0', kResourcesFolderSize);
        EXPECT_NE(nullptr, end) << "not terminated";
        *text = end ? std::string(out.data()) : std::string();
        return rc;
    }

    std::string mFolder;
    TestRegistryKey mRegistry{kTestKey};

private:
    std::vector<std::string> mFiles;
};

typedef IPlugFactoryImpl<FakePlug, kFakeId> FakeFactory;

// The test factories, registered once for the whole program.
FakeFactory& GoodFactory()
{
    static FakeFactory factory("Fake Effect", kTestKey, kTestValue, "good.xml");
    return factory;
}

typedef IPlugFactoryImpl<FakePlug, kBrokenLayoutId> BrokenFactory;
BrokenFactory& BadIdFactory()
{
    static BrokenFactory factory("Fake Broken", kTestKey, kTestValue, "badid.xml");
    return factory;
}

typedef IPlugFactoryImpl<FakePlug, kMissingLayoutId> MissingFactory;
MissingFactory& MissingLayoutFactory()
{
    static MissingFactory factory("Fake Missing", kTestKey, kTestValue, "nosuchfile.xml");
    return factory;
}

void RegisterTestFactories()
{
    RegisterFactory(&GoodFactory());
    RegisterFactory(&BadIdFactory());
    RegisterFactory(&MissingLayoutFactory());
}

// A factory that only carries an id and a name.
class NamedFactory : public IPlugFactory
{
public:
    NamedFactory(std::uint32_t id, const char* name) : IPlugFactory(id, name) {}
    IPlugBase* CreatePlugin(HostCallback) override { return nullptr; }
};

} // namespace

// ---------------------------------------------------------------- registry

TEST(FactoryRegistry, SuiteCodesAndNames)
{
    // 'm' 0x6D, 'z' 0x7A, 'e' 0x65, 'q' 0x71, 'c' 0x63, 'p' 0x70, 'g' 0x67,
    // 't' 0x74, 'v' 0x76, 'r' 0x72.
    EXPECT_EQ(0x6D7A6571u, kEqualiserEffect.id);
    EXPECT_EQ(0x6D7A6370u, kCompressorEffect.id);
    EXPECT_EQ(0x6D7A6774u, kGateEffect.id);
    EXPECT_EQ(0x6D7A7672u, kReverbEffect.id);
    EXPECT_STREQ("Zentrice Equaliser", kEqualiserEffect.displayName);
    EXPECT_STREQ("compressor.xml", kCompressorEffect.layoutFile);
    EXPECT_STREQ("Software\\Morvantic\\MVZentriceSuite.dll", kSuiteRegistryKey);
    EXPECT_STREQ("InstallDir", kSuiteRegistryValue);
}

TEST(FactoryRegistry, OrderReplacementAndNameBound)
{
    static NamedFactory compressor(kCompressorEffect.id, kCompressorEffect.displayName);
    static NamedFactory equaliser(kEqualiserEffect.id, kEqualiserEffect.displayName);
    static NamedFactory gate(kGateEffect.id, kGateEffect.displayName);
    static NamedFactory reverb(kReverbEffect.id, kReverbEffect.displayName);
    static NamedFactory gateAgain(kGateEffect.id, "Second Gate");
    static NamedFactory longName(FourCharCode('l', 'o', 'n', 'g'), std::string(300, 'x').c_str());

    const std::size_t before = FactoryNameList().size();
    RegisterSuiteFactories(&compressor, &equaliser, &gate, &reverb);
    EXPECT_TRUE(RegisterFactory(&gateAgain));
    EXPECT_TRUE(RegisterFactory(&longName));
    EXPECT_FALSE(RegisterFactory(nullptr));

    // The list keeps every registration in order; the map the last per id.
    const std::vector<FactoryNameRecord>& list = FactoryNameList();
    ASSERT_EQ(before + 6, list.size());
    const struct
    {
        const char* name;
        std::uint32_t id;
    } expected[] = {
        {"Zentrice Compressor", kCompressorId},
        {"Zentrice Equaliser", kEqualiserId},
        {"Zentrice Gate", kGateId},
        {"Zentrice Reverb", kReverbId},
        {"Second Gate", kGateId},
    };
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(expected[i].name, list[before + i].name);
        EXPECT_EQ(expected[i].id, list[before + i].id);
    }
    EXPECT_EQ(std::string(127, 'x'), list[before + 5].name);

    EXPECT_EQ(&compressor, FindFactory(kCompressorId));
    EXPECT_EQ(&equaliser, FindFactory(kEqualiserId));
    EXPECT_EQ(&gateAgain, FindFactory(kGateId));
    EXPECT_EQ(&reverb, FindFactory(kReverbId));
    EXPECT_EQ(nullptr, FindFactory(FourCharCode('n', 'o', 'n', 'e')));
    EXPECT_EQ(nullptr, FindFactory(0));
    EXPECT_EQ(nullptr, reverb.ProcessCreator());
    EXPECT_EQ(nullptr, reverb.AltProcessCreator());
}

namespace
{
int gRegistrations = 0;
void CountingRegistration()
{
    ++gRegistrations;
    RegisterTestFactories();
}
} // namespace

TEST(FactoryRegistry, RegistrationFunctionRunsOnce)
{
    RegisterFactoriesOnce(&CountingRegistration);
    RegisterFactoriesOnce(&CountingRegistration);
    EXPECT_EQ(1, gRegistrations);
    EXPECT_EQ(&GoodFactory(), FindFactory(kFakeId));
}

// ---------------------------------------------------------------- resources

TEST_F(Installation, ResourcesFolderFromInstallDir)
{
    IPlugResources resources(kTestKey, kTestValue, nullptr);
    EXPECT_EQ(nullptr, resources.LayoutDocument());
    EXPECT_EQ(0, resources.FolderStatus());

    std::string text = "unset";
    EXPECT_NE(0, Folder(resources, &text)); // no value yet
    EXPECT_EQ("", text);

    SetInstallDir();
    EXPECT_EQ(0, Folder(resources, &text));
    EXPECT_EQ(mFolder + "\\Resources\\", text);
}

TEST_F(Installation, ResourcesFolderRefusesWhatDoesNotFit)
{
    // 244 characters + "\Resources\" (11) + terminator = 256 bytes: fits.
    const std::string longest(244, 'd');
    const struct
    {
        std::string value;
        bool ok;
    } cases[] = {
        {longest, true},
        {longest + "d", false},         // the folder would need 257 bytes
        {std::string(255, 'd'), false}, // fills the registry read exactly
        {std::string(600, 'd'), false}, // longer than the read buffer
        {"", false},                    // empty counts as missing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.size());
        SetValue(kTestValue, c.value);
        IPlugResources resources(kTestKey, kTestValue, nullptr);
        std::string text;
        const int rc = Folder(resources, &text);
        if (c.ok)
        {
            EXPECT_EQ(0, rc);
            EXPECT_EQ(c.value + "\\Resources\\", text);
        }
        else
        {
            EXPECT_NE(0, rc);
            EXPECT_EQ("", text);
        }
    }
}

#ifdef _WIN32
TEST_F(Installation, ResourcesFolderTakesOnlyStringValues)
{
    const DWORD number = 5;
    mRegistry.SetRaw(RegistryRoot::LocalMachine, kTestValue, REG_DWORD, &number, sizeof number);
    IPlugResources resources(kTestKey, kTestValue, nullptr);
    std::string text;
    EXPECT_NE(0, Folder(resources, &text));
    EXPECT_EQ("", text);

    // A string stored without its terminator is still read as a string.
    mRegistry.SetRaw(RegistryRoot::LocalMachine, kTestValue, REG_SZ, "C:\\Zen", 6);
    EXPECT_EQ(0, Folder(resources, &text));
    EXPECT_EQ("C:\\Zen\\Resources\\", text);
}
#endif

TEST_F(Installation, ResourcesWithoutInstallDirReadNoFile)
{
    // The layout exists at the real place, but the registry does not name it.
    IPlugResources resources(kTestKey, kTestValue, "good.xml");
    EXPECT_NE(0, resources.FolderStatus());
    ASSERT_NE(nullptr, resources.LayoutDocument());
    EXPECT_FALSE(resources.LayoutDocument()->Loaded());

    IPlugResources nullKey(nullptr, nullptr, "good.xml");
    EXPECT_NE(0, nullKey.FolderStatus());
}

// ---------------------------------------------------------------- creation

TEST_F(Installation, CreatesInstancesWithTheirOwnResources)
{
    RegisterFactoriesOnce(&CountingRegistration);
    SetInstallDir();

    IPlugBase* first = CreatePluginInstance(kFakeId, &TestHostCallback);
    IPlugBase* second = CreatePluginInstance(kFakeId, &TestHostCallback);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(&TestHostCallback, static_cast<FakePlug*>(first)->Callback());

    ASSERT_EQ(2, first->NParams());
    EXPECT_STREQ("Gain", first->ParamAt(1)->Name());
    EXPECT_EQ(12.0, first->ParamAt(1)->Max());
    EXPECT_NE(first->Resources(), second->Resources());
    ASSERT_NE(nullptr, first->Resources()->LayoutDocument());
    EXPECT_NE(first->Resources()->LayoutDocument(), second->Resources()->LayoutDocument());
    EXPECT_EQ(300, first->Resources()->LayoutDocument()->Width());

    first->ParamAt(1)->SetFromNormalized(1.0);
    EXPECT_EQ(12.0, first->ParamAt(1)->Value());
    EXPECT_EQ(0.0, second->ParamAt(1)->Value()); // its default

    delete first;
    EXPECT_EQ(2, second->NParams());
    delete second;
}

TEST_F(Installation, FailedCreationsGiveNull)
{
    RegisterFactoriesOnce(&CountingRegistration);

    // No InstallDir: the plug-in is still constructed, so that it can tell
    // the user, with resources that name no folder and an empty document.
    IPlugBase* unfounded = CreatePluginInstance(kFakeId, &TestHostCallback);
    ASSERT_NE(nullptr, unfounded);
    EXPECT_EQ(1, gFakeBodiesRun);
    EXPECT_NE(0, unfounded->Resources()->FolderStatus());
    EXPECT_FALSE(unfounded->Resources()->LayoutDocument()->Loaded());
    EXPECT_EQ(0, unfounded->NParams());
    delete unfounded;

    SetInstallDir();
    // No factory under the id.
    EXPECT_EQ(nullptr, CreatePluginInstance(FourCharCode('n', 'o', 'n', 'e'), &TestHostCallback));

    // Layout faults: an id beyond the parameters (thrown by the plug-in's
    // constructor), and a document without a background (thrown while the
    // resources are built). A missing file gives an empty document and a
    // plug-in without parameters, as the effect's own checks then decide.
    EXPECT_EQ(nullptr, CreatePluginInstance(kBrokenLayoutId, &TestHostCallback));
    {
        static IPlugFactoryImpl<FakePlug, FourCharCode('t', 's', 't', '4')> noResource("Fake No Resource", kTestKey,
                                                                                       kTestValue, "noresource.xml");
        EXPECT_EQ(nullptr, noResource.CreatePlugin(&TestHostCallback));
    }
    IPlugBase* empty = CreatePluginInstance(kMissingLayoutId, &TestHostCallback);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->NParams());
    delete empty;
}

TEST_F(Installation, ThrowingConstructorsGiveNullWithoutLeakOrDoubleDelete)
{
    RegisterFactoriesOnce(&CountingRegistration);
    SetInstallDir();
    // Before the base holds the resources the factory deletes them; after,
    // the base's destructor does. A leak or a second delete fails under the
    // address sanitizer.
    for (FakeMode mode : {FakeMode::ThrowBeforeBase, FakeMode::ThrowInBody, FakeMode::ThrowBadAlloc})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        gFakeMode = mode;
        EXPECT_EQ(nullptr, CreatePluginInstance(kFakeId, &TestHostCallback));
        EXPECT_EQ(nullptr, GoodFactory().CreatePlugin(&TestHostCallback));
    }
    gFakeMode = FakeMode::Normal;
    IPlugBase* plug = CreatePluginInstance(kFakeId, &TestHostCallback);
    EXPECT_NE(nullptr, plug);
    delete plug;
}
