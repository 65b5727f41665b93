// Group controls: the group a value shows, hiding the group control, the
// switch's areas, and groups that are empty, short of areas, hold a null
// member, or are missing altogether.
#include "editor/controls/IGroupControls.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "editor/controls/IBitmapControls.h"
#include "editor/tests/RecordingCanvas.h"

namespace
{
// NaN is fed straight in as a binding value below, and the cases expect it to land on group 0
// rather than on an index outside the groups.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Parameters 0..1 (step 0.0001); parameter 0 chooses the group. The test
// canvas attached.
class GroupPlugin : public EditorTestPlugin
{
public:
    // Three parameters are set up alike, but only parameter 0 drives the groups; parameter 1 is
    // what every member created by Member binds to.
    GroupPlugin() : EditorTestPlugin(3)
    {
        for (int i = 0; i < 3; ++i)
            ParamAt(i)->SetupDouble("p", 0.0, 0.0, 1.0, 0.0001, true, false, "", "p");
        canvas = new RecordingCanvas(this);
        AttachEditor(canvas);
    }
    RecordingCanvas* canvas;
};

// Every group control in these tests is bound to parameter 0 with default options, so
// UpdateControlsFromPlug(0, ...) reaches it as a host update would.
ParamBindingSet GroupBinding(IPlugBase* plug)
{
    return ParamBindingSet(plug, 0, ParamBindingOptions());
}

// An invisible member bound to parameter 1, owned by the canvas.
IControl* Member(GroupPlugin* plug)
{
    // The bounds {200, 200, 210, 210} lie away from every press position used below, so no press
    // in these tests lands on a member.
    IControl* member = new ITooltipControl(plug, {200, 200, 210, 210}, 1);
    plug->canvas->AddControl(member);
    return member;
}

// Which of the members are shown, as a string of 0 (hidden) and 1.
std::string Shown(const std::vector<IControl*>& members)
{
    // One character per member, in vector order; with ThreeGroups, "001100" means c and d are
    // shown and the other four are hidden.
    std::string shown;
    for (const IControl* member : members)
        shown += member->IsHidden() ? '0' : '1';
    return shown;
}

// A group control of three groups of two members each (a, b | c, d | e, f).
struct ThreeGroups
{
    // The group control goes onto the canvas first, and groups are added only once all six members
    // exist; the tests then expect group 0 to be shown without any value update.
    explicit ThreeGroups(GroupPlugin* plug, IGroupControl* control) : group(control)
    {
        plug->canvas->AddControl(group);
        for (int i = 0; i < 6; ++i)
            members.push_back(Member(plug));
        // Group g gets members 2g and 2g + 1: group 0 is a, b, group 1 is c, d and group 2 is e,
        // f.
        for (int g = 0; g < 3; ++g)
            group->AddGroup({members[2 * g], members[2 * g + 1]});
    }
    IGroupControl* group;
    std::vector<IControl*> members;
};
} // namespace

TEST(IGroupControlTest, ValueShowsOneGroup)
{
    // With three groups the expectations fit rounding value × 2: 0.24 gives 0.48, so group 0; 0.25
    // gives 0.5, so group 1; 1.0 gives 2, so group 2.
    const struct
    {
        double value;
        const char* shown;
    } cases[] = {{0.5, "001100"}, {0.0, "110000"}, {1.0, "000011"}, {0.24, "110000"}, {0.25, "001100"}};
    for (const auto& c : cases)
    {
        GroupPlugin plug;
        ThreeGroups three(&plug, new IGroupControl(&plug, {0, 0, 100, 100}, GroupBinding(&plug)));
        // Once all are added, group 0 shows.
        EXPECT_EQ("110000", Shown(three.members));
        plug.canvas->UpdateControlsFromPlug(0, c.value, /*normalised=*/true);
        EXPECT_EQ(c.shown, Shown(three.members)) << c.value;
    }
}

TEST(IGroupControlTest, HiddenGroupControlShowsNoGroup)
{
    GroupPlugin plug;
    ThreeGroups three(&plug, new IGroupControl(&plug, {0, 0, 100, 100}, GroupBinding(&plug)));
    plug.canvas->UpdateControlsFromPlug(0, 0.5, /*normalised=*/true);
    // Hiding the group control hides every member of every group, and a value change made while
    // hidden still shows nothing; unhiding then shows the group of the latest value, where 1.0
    // gives group 2.
    three.group->SetHidden(true);
    EXPECT_EQ("000000", Shown(three.members));
    EXPECT_TRUE(three.group->IsHidden());
    plug.canvas->UpdateControlsFromPlug(0, 1.0, /*normalised=*/true);
    EXPECT_EQ("000000", Shown(three.members));
    three.group->SetHidden(false);
    EXPECT_EQ("000011", Shown(three.members));
    EXPECT_FALSE(three.group->IsHidden());
}

TEST(IGroupControlTest, DrawsNothingAndIgnoresWheelAndDoubleClick)
{
    GroupPlugin plug;
    ThreeGroups three(&plug, new IGroupControl(&plug, {0, 0, 100, 100}, GroupBinding(&plug)));
    // The value is set on the binding directly, so nothing is sent; the wheel and the double click
    // must leave it at 0.5, add no events and produce no blits, while Paint still returns true.
    three.group->Bindings().SetBindingValue(0, 0.5);
    EXPECT_TRUE(three.group->Paint(plug.canvas));
    three.group->MouseWheel(5, 5, IMouseKeys(), 3);
    three.group->MouseDoubleClick(5, 5, IMouseKeys());
    EXPECT_EQ(0.5, three.group->Bindings().BindingValue(0));
    EXPECT_TRUE(plug.events.empty());
    EXPECT_TRUE(plug.canvas->Log().blits.empty());
}

TEST(IGroupControlTest, CurrentGroupStaysWithinTheGroups)
{
    // 0.74 stays in group 1 and 0.75 moves to group 2; 1.7 is held to the last group, while -0.4
    // and NaN give group 0, and with zero groups or one group the answer is always 0.
    const struct
    {
        int groups;
        double value;
        int expected;
    } cases[] = {
        {3, 0.5, 1},  {3, 0.74, 1}, {3, 0.75, 2}, {3, 1.7, 2}, {3, -0.4, 0},
        {3, kNaN, 0}, {0, 1.0, 0},  {0, 0.0, 0},  {1, 1.0, 0},
    };
    for (const auto& c : cases)
    {
        GroupPlugin plug;
        IGroupControl group(&plug, {0, 0, 100, 100}, GroupBinding(&plug));
        // Each group is empty, so CurrentGroup here depends only on the number of groups and the
        // value.
        for (int g = 0; g < c.groups; ++g)
            group.AddGroup({});
        group.Bindings().SetBindingValue(0, c.value);
        EXPECT_EQ(c.expected, group.CurrentGroup()) << c.groups << " groups at " << c.value;
    }
}

TEST(IGroupControlTest, MissingGroupsEmptyGroupsAndNullMembersAreSkipped)
{
    GroupPlugin plug;
    // A control with no groups must get through updates, a hide and unhide cycle, and ShowGroup
    // and HideGroup with indices out of range; GroupMembers of a missing group comes back empty.
    IGroupControl* none = new IGroupControl(&plug, {0, 0, 100, 100}, GroupBinding(&plug));
    plug.canvas->AddControl(none);
    plug.canvas->UpdateControlsFromPlug(0, 1.0, /*normalised=*/true);
    none->SetHidden(true);
    none->SetHidden(false);
    none->ShowGroup(5);
    none->HideGroup(-1);
    EXPECT_EQ(0, none->GroupCount());
    EXPECT_TRUE(none->GroupMembers(0).empty());

    IGroupControl* group = new IGroupControl(&plug, {0, 0, 100, 100}, GroupBinding(&plug));
    plug.canvas->AddControl(group);
    IControl* a = Member(&plug);
    IControl* b = Member(&plug);
    // Null members sit beside the real ones, and group 1 has no members at all; a starts out shown
    // as the only real member of group 0.
    group->AddGroup({a, nullptr});
    group->AddGroup({});
    group->AddGroup({nullptr, b});
    EXPECT_EQ("10", Shown({a, b}));
    // 1.0 selects group 2, showing b and hiding a; 0.5 then selects the empty group 1, which hides
    // both, and a hide and unhide cycle keeps them both hidden.
    plug.canvas->UpdateControlsFromPlug(0, 1.0, /*normalised=*/true);
    EXPECT_EQ("01", Shown({a, b}));
    plug.canvas->UpdateControlsFromPlug(0, 0.5, /*normalised=*/true);
    EXPECT_EQ("00", Shown({a, b}));
    group->SetHidden(true);
    group->SetHidden(false);
    EXPECT_EQ("00", Shown({a, b}));
}

TEST(IGroupControlSwitchTest, PressShowsTheGroupOfTheAreaHit)
{
    // Areas of groups 0..2 side by side, 20 pixels wide.
    const std::vector<IBounds> areas = {{0, 0, 20, 20}, {20, 0, 40, 20}, {40, 0, 60, 20}};
    // A press picks the area that contains its x, and the value sent is that group's index divided
    // by 2 for these three groups; x 45 lies in area 2 and sends 1.0, and x 25 lies in area 1 and
    // sends 0.5.
    const struct
    {
        int x;
        double value; // from 0.5
        int selected;
        const char* shown;
    } cases[] = {
        {45, 1.0, 2, "000011"},
        {5, 0.0, 0, "110000"},
        {25, 0.5, 1, "001100"},
        // No area hit: the previous selection is shown, then the echo of
        // the value sent shows the value's group.
        {90, 0.5, 0, "001100"},
    };
    for (const auto& c : cases)
    {
        GroupPlugin plug;
        IGroupControlSwitch* sw = new IGroupControlSwitch(&plug, {0, 0, 100, 20}, areas, GroupBinding(&plug));
        ThreeGroups three(&plug, sw);
        // Starting from 0.5, group 1 is shown before the press; in the x 90 case nothing is hit,
        // SelectedGroup stays at 0, and the 0.5 that is sent shows group 1 again.
        sw->Bindings().SetBindingValue(0, 0.5);
        plug.canvas->MouseDownAt(c.x, 5, IMouseKeys());
        plug.canvas->MouseUpAt(c.x, 5);
        EXPECT_EQ(c.selected, sw->SelectedGroup()) << c.x;
        EXPECT_NEAR(c.value, sw->Bindings().BindingValue(0), 1e-15) << c.x;
        EXPECT_EQ(c.shown, Shown(three.members)) << c.x;
        ASSERT_FALSE(plug.sent.empty()) << c.x;
        EXPECT_NEAR(c.value, plug.sent[0], 1e-15) << c.x;
    }
}

TEST(IGroupControlSwitchTest, OneAreaGivesZeroAndGroupsWithoutAreasAreNeverHit)
{
    GroupPlugin plug;
    // There is only one area, covering group 0; a press inside it sends index 0, which is 0.0.
    IGroupControlSwitch* one = new IGroupControlSwitch(&plug, {0, 0, 100, 20}, {{0, 0, 20, 20}}, GroupBinding(&plug));
    ThreeGroups three(&plug, one);
    one->Bindings().SetBindingValue(0, 0.5);
    one->PressAction(5, 5, IMouseKeys());
    EXPECT_EQ(0.0, one->Bindings().BindingValue(0));
    EXPECT_EQ(0, one->SelectedGroup());
    EXPECT_EQ("110000", Shown(three.members));
    // Where groups 1 and 2 would be: no area, nothing selected anew.
    one->PressAction(50, 5, IMouseKeys());
    EXPECT_EQ(0, one->SelectedGroup());
    EXPECT_EQ("110000", Shown(three.members));

    // An empty area is never hit, no areas at all neither.
    GroupPlugin plug2;
    // The press at (0, 0) is also the corner of the empty second area; SelectedGroup staying at 0
    // shows that the empty area is passed over.
    IGroupControlSwitch* holes =
        new IGroupControlSwitch(&plug2, {0, 0, 100, 20}, {{0, 0, 20, 20}, {}}, GroupBinding(&plug2));
    ThreeGroups three2(&plug2, holes);
    holes->PressAction(0, 0, IMouseKeys());
    EXPECT_EQ(0, holes->SelectedGroup());
    // With no areas at all, a press selects nothing and SelectedGroup stays 0; this control is
    // never added to the canvas and lives only on the stack.
    IGroupControlSwitch bare(&plug2, {0, 0, 100, 20}, {}, GroupBinding(&plug2));
    bare.PressAction(5, 5, IMouseKeys());
    EXPECT_EQ(0, bare.SelectedGroup());
}
