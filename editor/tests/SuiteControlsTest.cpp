// The suite's own controls: the meter's frames for a level (silence, NaN
// and negative levels included) and its overlay; the preset menu's entries,
// a choice, a dismissed menu, a paint while the menu is open; the warped
// knob's travel.
#include "editor/controls/SuiteControls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "editor/presets/FactoryPresetTable.h"
#include "editor/tests/RecordingCanvas.h"

namespace
{
using Strings = std::vector<std::string>;

// 'mzeq', the equaliser's code.
constexpr int kEqualiserCode = 0x6D7A6571;

// A plug-in of n parameters 0..1, the test canvas attached.
class SuitePlugin : public EditorTestPlugin
{
public:
    explicit SuitePlugin(int n, int uniqueId = kTestUniqueId) : EditorTestPlugin(n, uniqueId)
    {
        for (int i = 0; i < n; ++i)
            ParamAt(i)->SetupDouble("p", 0.0, 0.0, 1.0, 0.0001, true, false, "", "p");
        canvas = new RecordingCanvas(this);
        AttachEditor(canvas);
        events.clear();
        sent.clear();
    }
    RecordingCanvas* canvas;
};

// A strip of frames stacked top to bottom.
IBitmapStrip Stacked(int width, int frameHeight, int frames)
{
    IBitmapStrip strip;
    strip.width = width;
    strip.height = frameHeight * frames;
    strip.frames = frames;
    return strip;
}

ParamBindingSet Bindings(IPlugBase* plug, std::vector<int> params)
{
    ParamBindingSet set(plug);
    for (int param : params)
        set.AddBinding(param, ParamBindingOptions());
    return set;
}

IMouseKeys LeftButton()
{
    IMouseKeys keys;
    keys.left = true;
    return keys;
}

// ---- meter ----

// Ten frames of 40 x 120 pixels; the overlay four frames of 20 x 10.
constexpr int kMeterFrameHeight = 120;
constexpr int kOverlayFrameHeight = 10;

VUMeter* MakeMeter(SuitePlugin* plug, std::vector<int> params, bool invert, double rangeDb = 42.0)
{
    auto* meter = new VUMeter(plug, 10, 20, Bindings(plug, params), Stacked(40, kMeterFrameHeight, 10),
                              Stacked(20, kOverlayFrameHeight, 4), invert, rangeDb);
    plug->canvas->AddControl(meter);
    return meter;
}

// Paints control and returns the blits it made.
std::vector<CanvasLog::Blit> PaintBlits(IControl* control, RecordingCanvas* canvas)
{
    canvas->Log().blits.clear();
    EXPECT_TRUE(control->Paint(canvas));
    return canvas->Log().blits;
}
} // namespace

TEST(VUMeterTest, FrameForLevelTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float level;
        bool invert;
        int frame; // 1 first; 0 nothing drawn
    } cases[] = {
        // 20 log10(level) dB over 42 dB: s = 10 (dB / 42 + 1) + 1.
        {"0 dB: s 11, never the last frame", 1.0f, false, 9},
        {"-20 dB: s 6.24", 0.1f, false, 6},
        {"-40 dB: s 1.48", 0.01f, false, 1},
        {"+20 dB: capped", 10.0f, false, 9},
        {"inverted 0 dB: s 1", 1.0f, true, 1},
        {"inverted -20 dB: s 5.76", 0.1f, true, 5},
        {"-46 dB: s 0.04 draws nothing", 0.005f, false, 0},
        {"-60 dB: s -3.3, the first frame", 0.001f, false, 1},
        {"silence: -infinity dB, the first frame", 0.0f, false, 1},
        {"inverted silence: the top", 0.0f, true, 9},
        {"negative level", -0.5f, false, 1},
        {"NaN level", std::numeric_limits<float>::quiet_NaN(), false, 1},
        {"inverted NaN level", std::numeric_limits<float>::quiet_NaN(), true, 1},
        {"infinite level", inf, false, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SuitePlugin plug(2);
        VUMeter* meter = MakeMeter(&plug, {0}, c.invert);
        std::atomic<float> level{c.level};
        meter->SetLevelSource(&level);
        const auto blits = PaintBlits(meter, plug.canvas);
        // Silence, NaN and low levels never reach the conversion to int.
        if (!(c.level > 0.001f) && !c.invert)
        {
            EXPECT_EQ(meter->StateForLevel(c.level), -1);
        }
        if (c.frame == 0)
        {
            EXPECT_TRUE(blits.empty());
            continue;
        }
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].sourceY, kMeterFrameHeight * (c.frame - 1));
        EXPECT_EQ(blits[0].destination.left, 10);
        EXPECT_EQ(blits[0].destination.top, 20);
        EXPECT_EQ(blits[0].destination.bottom, 20 + kMeterFrameHeight);
    }
}

TEST(VUMeterTest, RangeAndSource)
{
    SuitePlugin plug(2);
    // 60 dB: -33 dB gives s = 10 * 0.45 + 1 = 5.5.
    VUMeter* meter = MakeMeter(&plug, {0}, /*invert=*/false, /*rangeDb=*/60.0);
    EXPECT_TRUE(PaintBlits(meter, plug.canvas).empty()) << "no level source draws nothing";
    std::atomic<float> level{std::pow(10.0f, -33.0f / 20.0f)};
    meter->SetLevelSource(&level);
    auto blits = PaintBlits(meter, plug.canvas);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].sourceY, kMeterFrameHeight * 4);
    // The level is read at every paint, and the meter always repaints.
    level = 1.0f;
    meter->MarkClean();
    meter->MarkClean();
    EXPECT_TRUE(meter->NeedsRedraw());
    blits = PaintBlits(meter, plug.canvas);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].sourceY, kMeterFrameHeight * 8);
}

TEST(VUMeterTest, OverlayOnlyWithTwoBindings)
{
    std::atomic<float> level{1.0f};
    {
        SuitePlugin plug(2);
        VUMeter* meter = MakeMeter(&plug, {0}, false);
        meter->SetLevelSource(&level);
        plug.SetParameterFromGUI(0, 0.5, nullptr);
        EXPECT_EQ(PaintBlits(meter, plug.canvas).size(), 1u);
    }
    // Overlay of four frames: t = 4 v + 1, truncated below 3, else 3.
    const struct
    {
        double value;
        int frame;
    } cases[] = {{0.0, 1}, {0.3, 2}, {0.49, 2}, {0.5, 3}, {1.0, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        SuitePlugin plug(2);
        VUMeter* meter = MakeMeter(&plug, {0, 1}, false);
        meter->SetLevelSource(&level);
        plug.SetParameterFromGUI(0, c.value, nullptr);
        const auto blits = PaintBlits(meter, plug.canvas);
        ASSERT_EQ(blits.size(), 2u);
        EXPECT_EQ(blits[1].sourceY, kOverlayFrameHeight * (c.frame - 1));
        const IBounds& r = blits[1].destination;
        EXPECT_EQ(r.left, 10 + 33);
        EXPECT_EQ(r.top, 20 + 53);
        EXPECT_EQ(r.right, 10 + 33 + 20);
        EXPECT_EQ(r.bottom, 20 + 53 + kOverlayFrameHeight);
    }
}

// ---- preset menu ----

namespace
{
// The equaliser's "Clicky Kick" row, single-precision values.
const float kClickyKick[16] = {0.5f,   0.5f,   0.0f,   0.66f,  0.495f, 0.5f,  0.39f, 0.27f,
                               0.765f, 0.695f, 0.285f, 0.905f, 0.0f,   0.63f, 0.5f,  0.5f};

// An equaliser-coded plug-in (parameter 0 the switch, 1..16 the rows'
// values) with a preset menu bound to no parameter.
struct MenuFixture
{
    explicit MenuFixture(int nParams = 17) : plug(nParams, kEqualiserCode)
    {
        menu = new PresetMenu(&plug, {100, 10, 180, 30}, Bindings(&plug, {-1}));
        plug.canvas->AddControl(menu);
    }
    // A click on the menu, then the repaint that opens it.
    void ClickAndPaint(int answer)
    {
        plug.canvas->Log().menuAnswers.push_back(answer);
        plug.canvas->MouseDownAt(110, 15, LeftButton());
        plug.canvas->MouseUpAt(110, 15);
        menu->Paint(plug.canvas);
    }
    const Strings& LastMenu() { return plug.canvas->Log().menus.back(); }

    SuitePlugin plug;
    PresetMenu* menu;
};
} // namespace

TEST(PresetMenuTest, EqualiserEntries)
{
    MenuFixture f;
    ASSERT_EQ(f.menu->EntryCount(), 5);
    const Strings names = {"Default", "Bright Keys", "Clicky Kick", "Sibilance Killer", "Standard Vox"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(f.menu->EntryName(i), names[i]);
        ASSERT_NE(f.menu->EntryRow(i), nullptr);
        EXPECT_STREQ(f.menu->EntryRow(i)->name, names[i].c_str());
    }
    EXPECT_EQ(f.menu->ValueCount(), 16);
    EXPECT_EQ(f.menu->CurrentRow(), -1);

    // A code that has no rows: no entries, an empty menu, nothing applied.
    SuitePlugin other(17);
    auto* empty = new PresetMenu(&other, {0, 0, 10, 10}, Bindings(&other, {-1}));
    other.canvas->AddControl(empty);
    EXPECT_EQ(empty->EntryCount(), 0);
    other.canvas->Log().menuAnswers.push_back(1);
    empty->PressAction(1, 1, LeftButton());
    empty->Paint(other.canvas);
    ASSERT_EQ(other.canvas->Log().menus.size(), 1u);
    EXPECT_TRUE(other.canvas->Log().menus[0].empty());
    EXPECT_TRUE(other.events.empty());
}

TEST(PresetMenuTest, ChoiceSetsTheRowWithoutGestures)
{
    MenuFixture f;
    f.plug.SetParameterFromGUI(0, 1.0, nullptr);
    f.plug.events.clear();
    f.plug.sent.clear();

    // The menu opens at the first paint after the press, not at the press.
    f.plug.canvas->MouseDownAt(110, 15, LeftButton());
    f.plug.canvas->MouseUpAt(110, 15);
    EXPECT_TRUE(f.plug.canvas->Log().menus.empty());
    EXPECT_TRUE(f.menu->Armed());
    f.plug.canvas->Log().menuAnswers.push_back(3); // "Clicky Kick"
    EXPECT_TRUE(f.menu->Paint(f.plug.canvas));
    EXPECT_FALSE(f.menu->Armed());
    EXPECT_EQ(f.LastMenu(), (Strings{"Default", "Bright Keys", "Clicky Kick", "Sibilance Killer", "Standard Vox"}));

    ASSERT_EQ(f.plug.sent.size(), 16u);
    for (int i = 1; i <= 16; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.plug.sent[i - 1], static_cast<double>(kClickyKick[i - 1]));
        EXPECT_EQ(f.plug.ParamAt(i)->Value(), static_cast<double>(kClickyKick[i - 1]));
        EXPECT_EQ(f.plug.events[i - 1].rfind("set " + std::to_string(i) + " ", 0), 0u) << f.plug.events[i - 1];
    }
    EXPECT_EQ(f.plug.events.size(), 16u) << "no gestures";
    EXPECT_EQ(f.plug.ParamAt(0)->Value(), 1.0);
    EXPECT_EQ(f.menu->CurrentRow(), 2);

    // Reopened: the choice is checked. Dismissed: nothing changes.
    f.ClickAndPaint(0);
    EXPECT_EQ(f.LastMenu(), (Strings{"Default", "Bright Keys", "* Clicky Kick", "Sibilance Killer", "Standard Vox"}));
    EXPECT_EQ(f.plug.events.size(), 16u);
    EXPECT_FALSE(f.menu->Armed());
    EXPECT_EQ(f.menu->CurrentRow(), 2);
    // Painted again without a press: no menu.
    f.menu->Paint(f.plug.canvas);
    EXPECT_EQ(f.plug.canvas->Log().menus.size(), 2u);

    // "Default" applies the "Default" row.
    f.ClickAndPaint(1);
    EXPECT_EQ(f.menu->CurrentRow(), 0);
    EXPECT_EQ(f.plug.ParamAt(5)->Value(), static_cast<double>(0.340909f));
}

TEST(PresetMenuTest, EntriesAndCountsOutOfRangeAreRefused)
{
    MenuFixture f;
    for (int entry : {-1, 5, 1000, std::numeric_limits<int>::min()})
    {
        SCOPED_TRACE(entry);
        f.menu->ApplyPreset(entry);
        EXPECT_TRUE(f.plug.events.empty());
        EXPECT_EQ(f.menu->CurrentRow(), -1);
    }
    // A menu answer past the last item is no choice.
    f.ClickAndPaint(6);
    EXPECT_TRUE(f.plug.events.empty());
    EXPECT_EQ(f.menu->CurrentRow(), -1);

    // A plug-in with fewer parameters than the row holds: only 1..4 are set.
    MenuFixture small(5);
    small.menu->ApplyPreset(2);
    ASSERT_EQ(small.plug.events.size(), 4u);
    EXPECT_EQ(small.plug.events.back().rfind("set 4 ", 0), 0u);
    EXPECT_EQ(small.plug.ParamAt(4)->Value(), static_cast<double>(kClickyKick[3]));
}

namespace
{
// A menu that runs a hook while it is shown, as a window system repaints
// during a modal menu.
class HookMenu : public RecordingMenu
{
public:
    HookMenu(CanvasLog* log, std::function<void()> hook) : RecordingMenu(log), mHook(hook) {}
    int ShowAtCursor(void* owner) override
    {
        if (mHook)
            mHook();
        return RecordingMenu::ShowAtCursor(owner);
    }

private:
    std::function<void()> mHook;
};

class HookCanvas : public RecordingCanvas
{
public:
    explicit HookCanvas(IPlugBase* plug) : RecordingCanvas(plug) {}
    IEditorMenu* NewMenu() override { return new HookMenu(&Log(), whileOpen); }
    std::function<void()> whileOpen;
};
} // namespace

TEST(PresetMenuTest, PaintWhileTheMenuIsOpenOpensNoSecondMenu)
{
    EditorTestPlugin plug(17, kEqualiserCode);
    auto* canvas = new HookCanvas(&plug);
    plug.AttachEditor(canvas);
    auto* menu = new PresetMenu(&plug, {0, 0, 50, 20}, Bindings(&plug, {-1}));
    canvas->AddControl(menu);

    bool armedWhileOpen = true;
    int nestedPaints = 0;
    canvas->whileOpen = [&] {
        // Once: a second menu would run this again.
        if (nestedPaints++ > 0)
            return;
        armedWhileOpen = menu->Armed();
        // The window repaints; then even a press during the menu must not
        // open a second one from the next nested repaint.
        menu->Paint(canvas);
        menu->PressAction(5, 5, LeftButton());
        menu->Paint(canvas);
        canvas->RedrawRect({0, 0, 50, 20}, nullptr);
    };
    canvas->Log().menuAnswers.push_back(2); // "Bright Keys"
    menu->PressAction(5, 5, LeftButton());
    EXPECT_TRUE(menu->Paint(canvas));
    EXPECT_EQ(nestedPaints, 1);
    EXPECT_FALSE(armedWhileOpen) << "disarmed before the menu opens";
    EXPECT_EQ(canvas->Log().menus.size(), 1u);
    EXPECT_EQ(menu->CurrentRow(), 1);
}

// ---- warped knob ----

namespace
{
// Parameter 0 declared linear over 0..5; the knob 100 pixels high, five
// frames, vertical, gearing 1, with the exp law.
struct WarpFixture
{
    explicit WarpFixture(int param = 0, bool discrete = false) : plug(1)
    {
        plug.ParamAt(0)->SetupDouble("Drive", 0.0, 0.0, 5.0, 0.001, true, false, "", "Drive");
        knob = new WarpedKnobControl(&plug, 0, 0, Bindings(&plug, {param}), Stacked(50, 100, 5), kLawExp,
                                     kDirectionVertical, /*gearing=*/1.0, discrete);
        plug.canvas->AddControl(knob);
        plug.events.clear();
        plug.sent.clear();
    }
    int PaintedFrame()
    {
        const auto blits = PaintBlits(knob, plug.canvas);
        EXPECT_EQ(blits.size(), 1u);
        return blits.empty() ? 0 : blits[0].sourceY / 100 + 1;
    }
    SuitePlugin plug;
    WarpedKnobControl* knob;
};
} // namespace

TEST(WarpedKnobControlTest, ExpLawOnALinearParameter)
{
    WarpFixture f;
    EXPECT_EQ(f.knob->WarpParam().Law(), kLawExp);
    // Printed by tests/reference/warped_knob.py: knob position, plain value
    // ln(1 + (e^5 - 1) x), the parameter's own position (value / 5).
    const struct
    {
        double position;
        double plain;
        double normalised;
        int frame; // of five, for the knob's position
    } travel[] = {
        {0.25, 3.6337178922397362, 0.72674357844794724, 2},
        {0.50, 4.3135681679291729, 0.86271363358583453, 3},
        {0.75, 4.7145613914331488, 0.94291227828662971, 4},
        {1.00, 5, 1, 5},
    };
    // Each step a drag of 25 pixels up: a quarter of the travel.
    for (const auto& t : travel)
    {
        SCOPED_TRACE(t.position);
        f.plug.sent.clear();
        f.knob->MouseDrag(0, 0, 0, -25, LeftButton());
        ASSERT_EQ(f.plug.sent.size(), 1u);
        EXPECT_NEAR(f.plug.sent[0], t.normalised, 1e-12);
        EXPECT_NEAR(f.plug.ParamAt(0)->Value(), t.plain, 1e-12);
        // The echo turns the value back into the knob's position.
        EXPECT_NEAR(f.knob->Bindings().BindingValue(0), t.position, 1e-12);
        EXPECT_EQ(f.PaintedFrame(), t.frame);
    }
    // Past the top the parameter stays at its maximum.
    f.knob->MouseDrag(0, 0, 0, -30, LeftButton());
    EXPECT_EQ(f.plug.ParamAt(0)->Value(), 5.0);

    // A value from the host shows as the knob's position:
    // (e^3 - 1) / (e^5 - 1).
    f.plug.SetParameterFromGUI(0, 0.6, nullptr);
    EXPECT_NEAR(f.knob->Bindings().BindingValue(0), 0.1294696961884326, 1e-12);
    EXPECT_EQ(f.PaintedFrame(), 2);
}

TEST(WarpedKnobControlTest, WithoutAParameterAPlainKnob)
{
    // Binding 0 names no parameter, or one the plug-in does not have.
    for (int param : {-1, 7})
    {
        SCOPED_TRACE(param);
        WarpFixture f(param);
        f.knob->MouseDrag(0, 0, 0, -25, LeftButton());
        EXPECT_DOUBLE_EQ(f.knob->Bindings().BindingValue(0), 0.25);
        EXPECT_TRUE(f.plug.sent.empty());
        f.knob->SetFromKnobPosition(1.5);
        EXPECT_EQ(f.knob->Bindings().BindingValue(0), 1.0);
        EXPECT_EQ(f.PaintedFrame(), 5);
        f.knob->TakePlugValue(0.5, 0);
        EXPECT_EQ(f.knob->Bindings().BindingValue(0), 0.5);
        EXPECT_EQ(f.plug.ParamAt(0)->Value(), 0.0);
    }
}

TEST(WarpedKnobControlTest, WheelMovesTheKnobsOwnPosition)
{
    // Printed by tests/reference/warped_knob.py: from plain value 3 (knob
    // position 0.1294...), the plain value and the parameter's own
    // position after the notches.
    const struct
    {
        int notches;
        bool fine; // shift held: a thousandth a notch
        double plain;
        double normalised;
    } cases[] = {
        {1, false, 3.0708243708861169, 0.61416487417722343},
        {1, true, 3.0073124676507454, 0.60146249353014913},
        {-3, false, 2.7513103185907042, 0.55026206371814079},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.notches);
        WarpFixture f;
        f.plug.SetParameterFromGUI(0, 0.6, nullptr);
        f.plug.sent.clear();
        IMouseKeys keys;
        keys.shift = c.fine;
        f.knob->MouseWheel(0, 0, keys, c.notches);
        ASSERT_EQ(f.plug.sent.size(), 1u);
        EXPECT_NEAR(f.plug.sent[0], c.normalised, 1e-12);
        EXPECT_NEAR(f.plug.ParamAt(0)->Value(), c.plain, 1e-12);
        EXPECT_NEAR(f.knob->Bindings().BindingValue(0), 0.1294696961884326 + c.notches * (c.fine ? 0.001 : 0.01),
                    1e-12);
    }
}

TEST(WarpedKnobControlTest, DiscreteDragBelowItsStepKeepsTheValue)
{
    // With the right button a discrete knob of gearing 1 steps every 4
    // pixels: 2 pixels send the parameter's value as it is.
    WarpFixture f(/*param=*/0, /*discrete=*/true);
    f.plug.SetParameterFromGUI(0, 0.6, nullptr);
    f.plug.sent.clear();
    IMouseKeys right;
    right.right = true;
    f.knob->MouseDrag(0, 0, 0, -2, right);
    ASSERT_EQ(f.plug.sent.size(), 1u);
    EXPECT_NEAR(f.plug.sent[0], 0.6, 1e-12);
    EXPECT_NEAR(f.plug.ParamAt(0)->Value(), 3.0, 1e-12);
    EXPECT_NEAR(f.knob->Bindings().BindingValue(0), 0.1294696961884326, 1e-12);
}

// ---- power switch ----

namespace
{
// A two-frame switch at (10, 20), 30 x 20 pixels a frame: frame 1 off,
// frame 2 on.
struct PowerFixture
{
    explicit PowerFixture(int param = 0, int onFrame = 2) : plug(2)
    {
        power = new PowerSwitch(&plug, 10, 20, param, Stacked(30, 20, 2), onFrame, /*offFrame=*/1);
        plug.canvas->AddControl(power);
    }
    void Click()
    {
        plug.canvas->MouseDownAt(15, 25, LeftButton());
        plug.canvas->MouseUpAt(15, 25);
    }
    int PaintedFrame()
    {
        const auto blits = PaintBlits(power, plug.canvas);
        EXPECT_EQ(blits.size(), 1u);
        return blits.empty() ? 0 : blits[0].sourceY / 20 + 1;
    }
    SuitePlugin plug;
    PowerSwitch* power;
};
} // namespace

TEST(PowerSwitchTest, TogglesOnTheRelease)
{
    PowerFixture f;
    EXPECT_EQ(f.PaintedFrame(), 1);
    f.plug.events.clear();
    f.Click();
    // The press pushes the value as it is; the release toggles it.
    EXPECT_EQ(f.plug.events, (Strings{"set 0 0", "begin 0", "set 0 1", "end 0"}));
    EXPECT_EQ(f.plug.ParamAt(0)->Value(), 1.0);
    EXPECT_EQ(f.PaintedFrame(), 2);
    f.plug.events.clear();
    f.Click();
    EXPECT_EQ(f.plug.events, (Strings{"set 0 1", "begin 0", "set 0 0", "end 0"}));
    EXPECT_EQ(f.PaintedFrame(), 1);
    // A double click is no reset to the default.
    f.plug.events.clear();
    f.power->MouseDoubleClick(15, 25, LeftButton());
    EXPECT_TRUE(f.plug.events.empty());
}

TEST(PowerSwitchTest, FramesFromThePlugInsValues)
{
    const struct
    {
        double value;
        int frame;
    } cases[] = {{1.0, 2}, {0.51, 2}, {0.5, 1}, {0.0, 1}, {0.7, 2}};
    PowerFixture f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        f.plug.canvas->UpdateControlsFromPlug(0, c.value, /*normalised=*/true);
        EXPECT_EQ(f.power->CurrentFrame(), c.frame);
        EXPECT_EQ(f.PaintedFrame(), c.frame);
    }
    // An on frame past the strip's last shows the off frame; stepping on
    // from the largest frame number wraps to the off frame.
    const int largest = std::numeric_limits<int>::max();
    PowerFixture beyond(0, /*onFrame=*/largest);
    beyond.plug.SetParameterFromGUI(0, 1.0, nullptr);
    EXPECT_EQ(beyond.power->CurrentFrame(), largest);
    beyond.power->ReleaseAction(15, 25);
    EXPECT_EQ(beyond.power->CurrentFrame(), 1);
    beyond.plug.SetParameterFromGUI(0, 1.0, nullptr);
    EXPECT_EQ(beyond.PaintedFrame(), 1);
}

TEST(PowerSwitchTest, WithoutAParameterStepsItsFrames)
{
    PowerFixture f(-1);
    f.Click();
    // Press: frame 1 to 2; release: past the last frame, back to off.
    EXPECT_EQ(f.power->CurrentFrame(), 1);
    EXPECT_EQ(f.power->Bindings().BindingValue(0), 1.0);
    f.power->PressAction(15, 25, LeftButton());
    EXPECT_EQ(f.power->CurrentFrame(), 2);
    f.power->ReleaseAction(15, 25);
    EXPECT_EQ(f.power->Bindings().BindingValue(0), 0.0);
    EXPECT_TRUE(f.plug.sent.empty());
}

// ---- gate mode switch ----

TEST(GateModeSwitchTest, ZonesTable)
{
    const double unchanged = 0.75;
    const struct
    {
        int dx; // from the switch's top left corner
        int dy;
        double value;
    } cases[] = {
        {13, 80, 0.0},        // zone 0: 12..41 x 77..92
        {60, 80, 0.25},       // zone 1: 45..74
        {43, 80, unchanged},  // between zones 0 and 1
        {12, 77, 0.0},        // zone 0's top left pixel
        {41, 92, 0.0},        // zone 0's bottom right pixel
        {42, 92, unchanged},  // right of zone 0
        {13, 93, unchanged},  // below zone 0
        {13, 76, unchanged},  // above zone 0
        {80, 85, 0.5},        // zone 2: 78..107
        {111, 85, 0.75},      // zone 3: 111..140
        {173, 85, 1.0},       // zone 4: 144..173
        {174, 85, unchanged}, // right of zone 4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        SuitePlugin plug(2);
        auto* gate = new GateModeSwitch(&plug, 10, 20, 0, Stacked(200, 100, 5));
        plug.canvas->AddControl(gate);
        plug.SetParameterFromGUI(0, unchanged, nullptr);
        plug.sent.clear();
        plug.canvas->MouseDownAt(10 + c.dx, 20 + c.dy, LeftButton());
        plug.canvas->MouseUpAt(10 + c.dx, 20 + c.dy);
        // Pushed in every case, hit or not.
        ASSERT_EQ(plug.sent.size(), 1u);
        EXPECT_EQ(plug.sent[0], c.value);
        EXPECT_EQ(gate->Bindings().BindingValue(0), c.value);
    }
}

TEST(GateModeSwitchTest, WheelIgnoredAndFrameFromValue)
{
    SuitePlugin plug(2);
    auto* gate = new GateModeSwitch(&plug, 10, 20, 0, Stacked(200, 100, 5));
    plug.canvas->AddControl(gate);
    plug.SetParameterFromGUI(0, 0.25, nullptr);
    plug.events.clear();
    gate->MouseWheel(50, 50, LeftButton(), 1);
    EXPECT_TRUE(plug.events.empty());
    // Five frames: the frame for 0.25 is (int)(4 * 0.25 + 0.5) + 1.
    const auto blits = PaintBlits(gate, plug.canvas);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].sourceY, 100);
    // The right button selects a zone too: no value prompt.
    IMouseKeys right;
    right.right = true;
    gate->PressAction(10 + 80, 20 + 80, right);
    EXPECT_EQ(gate->Bindings().BindingValue(0), 0.5);
    EXPECT_TRUE(plug.canvas->Log().prompts.empty());
}

TEST(WarpedKnobControlTest, ALawThatCannotServeTheRangeStaysLinear)
{
    // A log law over 0..5 has no logarithm of 0: the travel stays linear.
    SuitePlugin plug(1);
    plug.ParamAt(0)->SetupDouble("Drive", 0.0, 0.0, 5.0, 0.001, true, false, "", "Drive");
    auto* knob = new WarpedKnobControl(&plug, 0, 0, Bindings(&plug, {0}), Stacked(50, 100, 5), kLawLog,
                                       kDirectionVertical, /*gearing=*/1.0, /*discrete=*/false);
    plug.canvas->AddControl(knob);
    knob->MouseDrag(0, 0, 0, -25, LeftButton());
    EXPECT_NEAR(plug.ParamAt(0)->Value(), 1.25, 1e-12);
    EXPECT_NEAR(knob->Bindings().BindingValue(0), 0.25, 1e-12);
}
