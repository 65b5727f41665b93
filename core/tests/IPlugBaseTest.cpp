// Plug-in base: identity, host identity, parameter paths and the editor link.
#include "core/IPlugBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/IPlugResources.h"
#include "core/tests/TestPlugin.h"
#include "editor/tests/RecordingCanvas.h"

namespace
{
using Calls = std::vector<std::string>;

std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Editor fake: records what the base asks of it.
class FakeEditor : public RecordingCanvas
{
public:
    FakeEditor(IPlugBase* plug, Calls* calls, bool* deleted) : RecordingCanvas(plug), mCalls(calls), mDeleted(deleted)
    {
    }
    ~FakeEditor() override
    {
        if (mDeleted)
            *mDeleted = true;
    }
    void CreateDrawSurface() override { mCalls->push_back("surface"); }
    void UpdateControlsFromPlug(int index, double value, bool normalised) override
    {
        mCalls->push_back("editor " + std::to_string(index) + " " + Num(value) + (normalised ? " n" : " plain"));
    }

private:
    Calls* mCalls;
    bool* mDeleted;
};

// Plug-in fake: host-facing slots and hooks record themselves.
class RecordingPlug : public TestPlugin
{
public:
    explicit RecordingPlug(int nParams, const char* effectName = "Zentrice Gate", const char* category = "Dynamics",
                           IPlugResources* resources = nullptr, const PluginIdentity* identity = nullptr)
        : TestPlugin(nParams, kTestChannelIO, 1, resources, effectName, category, identity, 0x6D7A6774)
    {
    }

    Calls calls;

    void OnParameterChanged(int index) override
    {
        IPlugBase::OnParameterChanged(index);
        const IPlugParam* param = ParamAt(index);
        calls.push_back("changed " + std::to_string(index) + " blob " + std::to_string(param->DataBlob().Size()));
    }
    void OnProcessingReset() override
    {
        IPlugBase::OnProcessingReset();
        calls.push_back("reset");
    }
    void OnSampleRateChanged(double rate) override
    {
        calls.push_back("rate " + Num(rate) + " stored " + Num(SampleRate()));
    }
    void NotifyHostParamChange(int index, double normalised) override
    {
        // The value and blob are already set when the host hears of it.
        const IPlugParam* param = ParamAt(index);
        calls.push_back("notify " + std::to_string(index) + " " + Num(normalised) + " value " + Num(param->Value()) +
                        " blob " + std::to_string(param->DataBlob().Size()));
    }

    void BeginParamGesture(int) override { calls.push_back("begin"); }
    void EndParamGesture(int) override { calls.push_back("end"); }
};

// Three parameters with distinct ranges: gain 0..10 step 0.5 (default 2),
// a switch (default on), a mode 0..4 (default 1).
void DeclareThree(RecordingPlug& plug)
{
    ASSERT_TRUE(plug.ParamAt(0)->SetupDouble("Gain", 2.0, 0.0, 10.0, 0.5, true, false, "dB", "Gain"));
    ASSERT_TRUE(plug.ParamAt(1)->SetupBool("Power", true, true, false, "", "Pwr"));
    ASSERT_TRUE(plug.ParamAt(2)->SetupInt("Mode", 1, 0, 4, true, false, "", "Mode"));
}
} // namespace

TEST(IPlugBaseTest, CategoryFromNameTable)
{
    const struct
    {
        const char* name;
        int category;
    } cases[] = {
        {"EQ", 4},
        {"Eq", 4},
        {"eq", 4},
        {"Dynamics", 3},
        {"Compressor", 3},
        {"REVERB", 2},
        {"Instrument", 1},
        {"Effect", 0},
        {"eqx", 0},
        {"Equaliser", 0},
        {"", 0},
        {nullptr, 0},
        // Longer than the comparison buffer: cut, and matching nothing.
        {"eq                                                   x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.category, CategoryFromName(c.name)) << (c.name ? c.name : "(null)");
}

TEST(IPlugBaseTest, ConstructionStoresIdentity)
{
    // 'MRVT' = 0x4D525654 and 'mzgt' = 0x6D7A6774, each little-endian.
    const PluginIdentity identity = PluginIdentity::Make(0x4D525654, 0x6D7A6774);
    const unsigned char tail[8] = {0x54, 0x56, 0x52, 0x4D, 0x74, 0x67, 0x7A, 0x6D};
    EXPECT_EQ(0, std::memcmp(identity.bytes + 8, tail, 8));

    const std::string longName(300, 'x');
    RecordingPlug plug(3, longName.c_str(), "Dynamics", nullptr, &identity);
    // A 300-character name comes back cut to 127 characters, so the name is held in a bounded
    // buffer and over-long input is truncated rather than refused.
    EXPECT_EQ(std::string(127, 'x'), plug.EffectName());
    EXPECT_STREQ("", plug.ProductName());
    EXPECT_STREQ("Morvantic", plug.MakerName());
    EXPECT_EQ(3, plug.NParams());
    // Indexes at or past the count, and negative ones, give null instead of failing, which later
    // tests rely on.
    EXPECT_EQ(nullptr, plug.ParamAt(3));
    EXPECT_EQ(nullptr, plug.ParamAt(-1));
    EXPECT_EQ(3, plug.Category());
    // These are the defaults before any host call: a 44100 rate and a block size of 0.
    EXPECT_EQ(44100.0, plug.SampleRate());
    EXPECT_EQ(0, plug.BlockSize());
    EXPECT_EQ(0, std::memcmp(identity.bytes, plug.ClientIdentity().bytes, 16));
    EXPECT_EQ(nullptr, plug.ClientConnection());

    // Unidentified until the host is asked; the product name is read with a
    // bound, so a name without a terminator is safe.
    EXPECT_EQ(-1, plug.HostId());
    // A recognised host string sets a positive id, and the version is stored exactly as passed.
    plug.SetHost("Steinberg CUBASE Pro", 0x0C0000);
    EXPECT_EQ(3, plug.HostId());
    EXPECT_EQ(0x0C0000, plug.HostVersion());
    // The buffer is 256 bytes with no terminator, so reading it needs a bound. The unrecognised
    // result is 0, not -1, so 0 means the host was asked but not matched, while -1 means it was
    // never asked.
    char* unterminated = static_cast<char*>(std::malloc(256));
    std::memset(unterminated, 'a', 256);
    plug.SetHost(unterminated, 1);
    EXPECT_EQ(0, plug.HostId());
    std::free(unterminated);
    // A null name is treated like an unknown host, giving 0.
    plug.SetHost(nullptr, 0);
    EXPECT_EQ(0, plug.HostId());
}

TEST(IPlugBaseTest, PluginVersion)
{
    RecordingPlug plug(0);
    EXPECT_EQ(262, plug.PluginVersion(false));
    // 262 = 0x0106: major 1, minor 6 -> 1 * 1000 + 6 * 100.
    EXPECT_EQ(1600, plug.PluginVersion(true));
}

TEST(IPlugBaseTest, ChangeSampleRateOnlyOnChange)
{
    RecordingPlug plug(0);
    // Setting the rate already held (44100) calls no hook, and repeating 48000 gives one call
    // only.
    plug.ChangeSampleRate(44100.0);
    EXPECT_TRUE(plug.calls.empty());
    plug.ChangeSampleRate(48000.0);
    plug.ChangeSampleRate(48000.0);
    EXPECT_EQ(Calls({"rate 48000 stored 48000"}), plug.calls);
}

TEST(IPlugBaseTest, SetParameterFromGUIOrder)
{
    RecordingPlug plug(3);
    DeclareThree(plug);
    // AttachEditor records its own pushes and the surface creation, so the log is cleared
    // afterwards to isolate the calls made by SetParameterFromGUI.
    plug.AttachEditor(new FakeEditor(&plug, &plug.calls, nullptr));
    plug.calls.clear();

    // The buffer has 16 bytes of capacity but a size of 3, and the blob copied into the parameter
    // follows the size.
    GrowBuffer data(16);
    ASSERT_TRUE(data.TryResize(3));
    std::memcpy(data.Data(), "abc", 3);
    // 0.25 of 0..10 with step 0.5 is 2.5.
    plug.SetParameterFromGUI(0, 0.25, &data);
    // The host notify comes first, then the editor, then OnParameterChanged. Each one already sees
    // value 2.5 and a blob of 3 bytes.
    EXPECT_EQ(Calls({"notify 0 0.25 value 2.5 blob 3", "editor 0 0.25 n", "changed 0 blob 3"}), plug.calls);
    EXPECT_EQ(0, std::memcmp(plug.ParamAt(0)->DataBlob().Data(), "abc", 3));

    // A missing blob empties the parameter's blob.
    plug.calls.clear();
    plug.SetParameterFromGUI(0, 1.0, nullptr);
    // Normalised 1.0 maps to the top of the range, 10. Passing null for the blob leaves the blob
    // at 0 bytes.
    EXPECT_EQ(Calls({"notify 0 1 value 10 blob 0", "editor 0 1 n", "changed 0 blob 0"}), plug.calls);

    // Indexes that name no parameter do nothing.
    plug.calls.clear();
    // Index 3 equals the count and -1 is negative, so both are ignored and gain stays at 10.
    plug.SetParameterFromGUI(3, 0.5, &data);
    plug.SetParameterFromGUI(-1, 0.5, &data);
    EXPECT_TRUE(plug.calls.empty());
    EXPECT_EQ(10.0, plug.ParamAt(0)->Value());
}

TEST(IPlugBaseTest, AnnounceAllParamsInOrderThenReset)
{
    RecordingPlug plug(3);
    // Parameters that were never set up carry empty blobs. The reset follows every change, so it
    // comes last.
    plug.AnnounceAllParams();
    EXPECT_EQ(Calls({"changed 0 blob 0", "changed 1 blob 0", "changed 2 blob 0", "reset"}), plug.calls);
}

TEST(IPlugBaseTest, AttachEditorPushesValuesThenCreatesSurface)
{
    bool deleted = false;
    {
        RecordingPlug plug(3);
        DeclareThree(plug);
        // A null editor is ignored and Editor() stays null.
        plug.AttachEditor(nullptr);
        EXPECT_EQ(nullptr, plug.Editor());

        FakeEditor* editor = new FakeEditor(&plug, &plug.calls, &deleted);
        plug.AttachEditor(editor);
        EXPECT_EQ(editor, plug.Editor());
        // Normalised values: gain 2 of 0..10 is 0.2, the switch on is 1,
        // mode 1 of 0..4 is 0.25.
        EXPECT_EQ(Calls({"editor 0 0.2 n", "editor 1 1 n", "editor 2 0.25 n", "surface"}), plug.calls);

        // Refreshing pushes plain values.
        plug.calls.clear();
        plug.RefreshEditorParams();
        // Plain values are the declared ones: gain 2, switch 1, mode 1.
        EXPECT_EQ(Calls({"editor 0 2 plain", "editor 1 1 plain", "editor 2 1 plain"}), plug.calls);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted); // the base owns the editor
}

TEST(IPlugBaseTest, ControllerClientSlots)
{
    RecordingPlug plug(3, "Zentrice Gate", "Instrument");
    DeclareThree(plug);
    // Setting the mode up again as 0..1 makes it a two-position int for the kind check below.
    ASSERT_TRUE(plug.ParamAt(2)->SetupInt("Mode", 0, 0, 1, true, false, "", ""));

    char text[128];
    // The long name joins the maker name and the effect name with " - ".
    plug.ClientLongName(text);
    EXPECT_STREQ("Morvantic - Zentrice Gate", text);
    // The category "Instrument" gives the kind text "Inst".
    plug.ClientKindText(text);
    EXPECT_STREQ("Inst", text);
    EXPECT_EQ(3, plug.ClientParamCount());

    // Bool: two positions; double 0..10 step 0.5: continuous; int 0..1
    // step 1: two positions; no parameter: 0.
    const int kinds[][2] = {{0, 1}, {1, 2}, {2, 2}, {3, 0}, {-1, 0}};
    // Kind 1 is the continuous gain, 2 is each two-position parameter, and 0 is any index that
    // names no parameter.
    for (const auto& k : kinds)
        EXPECT_EQ(k[1], plug.ClientParamKind(k[0])) << k[0];

    ControllerParamInfo info;
    ASSERT_TRUE(plug.ClientParamInfo(0, &info));
    EXPECT_STREQ("Gain", info.name);
    EXPECT_EQ(0, info.min);
    EXPECT_EQ(10, info.max);
    EXPECT_EQ(0, info.step); // 0.5 truncated
    EXPECT_FALSE(plug.ClientParamInfo(3, &info));
    // Asking for text at an index with no parameter returns 0.
    EXPECT_EQ(0.0f, plug.ClientParamText(7, text));
}

TEST(IPlugBaseTest, ResourcesAreOwned)
{
    bool deleted = false;
    // The resources are built with null key, value and layout, and the flag shows when the plug-in
    // deletes them.
    IPlugResources* resources = new IPlugResources(nullptr, nullptr, nullptr);
    resources->WatchDeletion(&deleted);
    {
        RecordingPlug plug(1, "Zentrice EQ", "Eq", resources);
        EXPECT_EQ(resources, plug.Resources());
        // "Eq" maps to category 4, as in the name table.
        EXPECT_EQ(4, plug.Category());
    }
    // The plug-in's destructor deleted the resources handed to it.
    EXPECT_TRUE(deleted);
}

namespace
{
// Heap stand-in for the buffers: fails once a budget of allocations is spent.
int gAllocationBudget = 0;
// Every successful call spends one unit of the shared budget. Once it reaches 0 the call returns
// null, so a budget of n lets exactly n allocations through.
void* BudgetRealloc(void* block, std::size_t bytes)
{
    if (gAllocationBudget <= 0)
        return nullptr;
    --gAllocationBudget;
    return std::realloc(block, bytes);
}
// This shares the same counter as BudgetRealloc, so mallocs and reallocs draw on one budget
// together.
void* BudgetMalloc(std::size_t bytes)
{
    if (gAllocationBudget <= 0)
        return nullptr;
    --gAllocationBudget;
    return std::malloc(bytes);
}
} // namespace

TEST(IPlugBaseTest, FailedConstructionReleasesEverything)
{
    // Let construction fail at each of its buffer allocations in turn: each
    // failure reaches the caller and frees what was made (the leak checker
    // watches), resources included.
    const GrowBufferAllocator saved = gGrowBufferAllocator;
    bool succeeded = false;
    // Budget 0 fails the first allocation, and each higher budget lets one more succeed. The loop
    // stops at the first budget that builds completely, and the cap of 100 bounds it.
    for (int budget = 0; budget < 100 && !succeeded; ++budget)
    {
        bool deleted = false;
        IPlugResources* resources = new IPlugResources(nullptr, nullptr, nullptr);
        resources->WatchDeletion(&deleted);
        gAllocationBudget = budget;
        // The counting allocator is installed only after the resources exist, so only allocations
        // made during plug-in construction draw on the budget.
        gGrowBufferAllocator = {BudgetRealloc, BudgetMalloc};
        try
        {
            RecordingPlug plug(3, "Zentrice EQ", "Eq", resources);
            // The real allocator is restored at once, so later allocations and destruction are not
            // limited.
            gGrowBufferAllocator = saved;
            succeeded = true;
            EXPECT_EQ(2, plug.NInputs());
        }
        catch (const std::bad_alloc&)
        {
            gGrowBufferAllocator = saved;
            // Even when construction fails, the resources passed in must already have been
            // deleted.
            EXPECT_TRUE(deleted) << budget;
        }
        if (succeeded)
        {
            // The plug-in went out of scope at the end of the try block, so its destructor has
            // freed the resources by now.
            EXPECT_TRUE(deleted);
        }
    }
    gGrowBufferAllocator = saved;
    // At least one budget under 100 was enough to build the plug-in, so the failure cases above
    // really covered each of its allocations.
    EXPECT_TRUE(succeeded);
}
