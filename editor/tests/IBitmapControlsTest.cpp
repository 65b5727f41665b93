// Bitmap controls: the press and wheel of a bitmap, switch frame cycling and
// its right button, the contact's release, the overlay's hit areas, the
// menu bitmap, what a masked bitmap uncovers, invisible areas and
// radio buttons (layout, selection, presses, single and missing buttons).
#include "editor/controls/IBitmapControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/tests/RecordingCanvas.h"

namespace
{
using Events = std::vector<std::string>;

// Stands for a value with no number: a switch press then restarts at 0, the masked bitmap uncovers
// nothing and the radio buttons turn on button 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Parameters 0..3: 0..1 (step 0.0001); parameter 4 an enum of three
// display texts. The test canvas attached.
class BitmapPlugin : public EditorTestPlugin
{
public:
    // Five parameters: the four doubles bound by most controls here, and the enum at index 4 that
    // the menu and the radio prompt are bound to.
    BitmapPlugin() : EditorTestPlugin(5)
    {
        for (int i = 0; i < 4; ++i)
            ParamAt(i)->SetupDouble("p", 0.0, 0.0, 1.0, 0.0001, true, false, "", "p");
        ParamAt(4)->SetupEnum("Mode", 0, 2, true, false, "", "Mode");
        // The canvas gets this plug-in, so gestures and sends from its controls land in
        // plug.events and plug.sent.
        canvas = new RecordingCanvas(this);
        AttachEditor(canvas);
    }
    // The canvas's record of blits, prompts and queued prompt answers, read and cleared by the
    // tests.
    CanvasLog& Log() { return canvas->Log(); }
    RecordingCanvas* canvas;
};

// A strip of frames stacked top to bottom, each 30 x 20.
IBitmapStrip Strip(int frames)
{
    IBitmapStrip strip;
    strip.width = 30;
    // Each frame is 20 rows, so frame n begins at sourceY 20 * (n - 1); e.g. frame 2 at 20, which
    // the overlay and radio checks expect.
    strip.height = 20 * frames;
    strip.frames = frames;
    return strip;
}

IMouseKeys Keys(bool left, bool right, bool ctrl = false)
{
    // Fields not set here keep IMouseKeys' defaults; the wheel cases pass neither button.
    IMouseKeys keys;
    keys.left = left;
    keys.right = right;
    keys.ctrl = ctrl;
    return keys;
}

const IMouseKeys kLeft = Keys(/*left=*/true, /*right=*/false);
const IMouseKeys kRight = Keys(/*left=*/false, /*right=*/true);

double ValueOf(const IControl* control)
{
    // Every control here has a single binding, so index 0 is its value.
    return control->Bindings().BindingValue(0);
}
} // namespace

TEST(IBitmapControlTest, PressAndWheelSetFixedValues)
{
    // Whatever the start value, left alone sets 0, left with ctrl or the right button sets 1, ctrl
    // alone sets 0, and the wheel sets 2/3 up or 1/3 down however many notches.
    const struct
    {
        const char* name;
        IMouseKeys keys;
        int notches; // 0: a press instead
        double start;
        double expected;
    } cases[] = {
        {"left", Keys(true, false), 0, 0.5, 0.0},
        {"left and ctrl", Keys(true, false, true), 0, 0.5, 1.0},
        {"right", Keys(false, true), 0, 0.5, 1.0},
        {"ctrl alone", Keys(false, false, true), 0, 0.5, 0.0},
        {"a notch up", Keys(false, false), 1, 0.1, 2.0 / 3.0},
        {"three notches up", Keys(false, false), 3, 0.9, 2.0 / 3.0},
        {"a notch down", Keys(false, false), -1, 0.9, 1.0 / 3.0},
    };
    // A new plug-in per case, so plug.sent holds only that case's sends.
    for (const auto& c : cases)
    {
        BitmapPlugin plug;
        IBitmapControl* bitmap =
            new IBitmapControl(&plug, 0, 0, ParamBindingSet(&plug, 1, ParamBindingOptions()), Strip(3), {});
        plug.canvas->AddControl(bitmap);
        bitmap->Bindings().SetBindingValue(0, c.start);
        if (c.notches == 0)
            bitmap->PressAction(5, 5, c.keys);
        else
            bitmap->MouseWheel(5, 5, c.keys, c.notches);
        EXPECT_NEAR(c.expected, ValueOf(bitmap), 1e-15) << c.name;
        // Exactly one send per press or wheel, with the same value the control holds.
        ASSERT_EQ(1u, plug.sent.size()) << c.name;
        EXPECT_NEAR(c.expected, plug.sent[0], 1e-15) << c.name;
    }

    // No notches: nothing at all.
    BitmapPlugin plug;
    IBitmapControl bitmap(&plug, 0, 0, ParamBindingSet(&plug, 1, ParamBindingOptions()), Strip(3), {});
    bitmap.Bindings().SetBindingValue(0, 0.2);
    // A zero-notch wheel changes nothing and sends nothing, even with the left button held.
    bitmap.MouseWheel(5, 5, kLeft, 0);
    EXPECT_EQ(0.2, ValueOf(&bitmap));
    EXPECT_TRUE(plug.sent.empty());
}

TEST(ISwitchControlTest, PressesWalkTheFramesAndWrap)
{
    const struct
    {
        int frames;
        // Presses step by 1 / (frames - 1) and wrap after 1: with 5 frames 0.25, 0.5, 0.75, 1.0,
        // then 0.0. Counts of 0, 1 and 2 frames all toggle between 1 and 0.
        std::vector<double> values; // after each press from 0
    } cases[] = {
        {3, {0.5, 1.0, 0.0, 0.5}},        {1, {1.0, 0.0, 1.0}}, {0, {1.0, 0.0}}, {2, {1.0, 0.0, 1.0}},
        {5, {0.25, 0.5, 0.75, 1.0, 0.0}},
    };
    for (const auto& c : cases)
    {
        BitmapPlugin plug;
        ISwitchControl* sw = new ISwitchControl(&plug, 0, 0, 1, Strip(c.frames), {});
        plug.canvas->AddControl(sw);
        for (std::size_t i = 0; i < c.values.size(); ++i)
        {
            sw->PressAction(5, 5, kLeft);
            EXPECT_NEAR(c.values[i], ValueOf(sw), 1e-12) << c.frames << " frames, press " << i + 1;
        }
        // One send per press, the wrap to 0 included.
        EXPECT_EQ(c.values.size(), plug.sent.size()) << c.frames;
    }
}

TEST(ISwitchControlTest, PressSendsBeforeTheGestureAndDoubleClickPressesAgain)
{
    BitmapPlugin plug;
    ISwitchControl* sw = new ISwitchControl(&plug, 10, 10, 2, Strip(3), {});
    plug.canvas->AddControl(sw);
    // The draw bounds are one frame at (10, 10): 30 wide to 40, 20 high to 30.
    EXPECT_EQ(10, sw->DrawBounds().left);
    EXPECT_EQ(40, sw->DrawBounds().right);
    EXPECT_EQ(30, sw->DrawBounds().bottom);
    plug.canvas->MouseDownAt(15, 15, kLeft);
    plug.canvas->MouseUpAt(15, 15);
    // The double click is taken as a second press, moving 0.5 to 1.
    EXPECT_TRUE(plug.canvas->DoubleClickAt(15, 15, kLeft));
    plug.canvas->MouseUpAt(15, 15);
    // Each press sets the value before the gesture's begin, and the mouse-up ends it.
    EXPECT_EQ(Events({"set 2 0.5", "begin 2", "end 2", "set 2 1", "begin 2", "end 2"}), plug.events);
}

TEST(ISwitchControlTest, RightButtonPromptsUnlessDisabled)
{
    BitmapPlugin plug;
    ISwitchControl* sw = new ISwitchControl(&plug, 0, 0, 1, Strip(3), {});
    plug.canvas->AddControl(sw);
    sw->Bindings().SetBindingValue(0, 0.5);
    sw->SetPromptDisabled(true);
    // With the prompt disabled the right button does nothing: no value, event or prompt.
    sw->PressAction(5, 5, kRight);
    EXPECT_EQ(0.5, ValueOf(sw));
    EXPECT_TRUE(plug.events.empty());
    EXPECT_TRUE(plug.Log().prompts.empty());

    sw->SetPromptDisabled(false);
    // The answer is queued before the press, since the prompt during PressAction takes it.
    plug.Log().promptAnswers.push_back(1.0);
    sw->PressAction(5, 5, kRight);
    ASSERT_EQ(1u, plug.Log().prompts.size());
    // The prompt is for the bound parameter 1.
    EXPECT_EQ(plug.ParamAt(1), plug.Log().prompts[0].param);
    // The answer, not a step.
    EXPECT_EQ(1.0, ValueOf(sw));
}

TEST(ISwitchControlTest, NoNumberRestartsAtTheFirstFrame)
{
    BitmapPlugin plug;
    // Not added to the canvas; PressAction alone is enough to step the value.
    ISwitchControl sw(&plug, 0, 0, 1, Strip(3), {});
    sw.Bindings().SetBindingValue(0, kNaN);
    sw.PressAction(5, 5, kLeft);
    EXPECT_EQ(0.0, ValueOf(&sw));
}

TEST(IContactControlTest, ReleaseReturnsToZero)
{
    BitmapPlugin plug;
    IContactControl* contact = new IContactControl(&plug, 0, 0, 3, Strip(2), {});
    plug.canvas->AddControl(contact);
    plug.canvas->MouseDownAt(5, 5, kLeft);
    EXPECT_EQ(1.0, ValueOf(contact));
    plug.canvas->MouseUpAt(5, 5);
    EXPECT_EQ(0.0, ValueOf(contact));
    // Press sets 1 before the gesture begins; release sets 0 before it ends.
    EXPECT_EQ(Events({"set 3 1", "begin 3", "set 3 0", "end 3"}), plug.events);
}

TEST(IBitmapOverlayControlTest, OffIsClickedThroughTheTargetArea)
{
    // Own bounds {100, 100, 130, 120}; target area apart from them.
    const IBounds area = {10, 10, 40, 40};
    const struct
    {
        double value;
        bool drawn;
        bool hitInArea;
        bool hitInImage;
    } cases[] = {{0.3, false, true, false}, {0.7, true, false, true}, {0.5, true, false, true}};
    for (const auto& c : cases)
    {
        BitmapPlugin plug;
        IBitmapOverlayControl* overlay = new IBitmapOverlayControl(&plug, 100, 100, 1, Strip(2), area, {});
        plug.canvas->AddControl(overlay);
        // Sets the control from the plug-in side, as a host change would, with the value already
        // normalised.
        plug.canvas->UpdateControlsFromPlug(1, c.value, /*normalised=*/true);
        plug.canvas->RedrawRect({0, 0, 400, 300}, nullptr);
        EXPECT_EQ(c.drawn ? 1u : 0u, plug.Log().blits.size()) << c.value;
        if (c.drawn)
        {
            EXPECT_EQ(20, plug.Log().blits[0].sourceY) << c.value; // frame 2 of 2
        }
        // Index 0 is the overlay, -1 no control at the point.
        EXPECT_EQ(c.hitInArea ? 0 : -1, plug.canvas->ControlIndexAt(20, 20)) << c.value;
        EXPECT_EQ(c.hitInImage ? 0 : -1, plug.canvas->ControlIndexAt(110, 110)) << c.value;
    }
}

TEST(IBitmapMenuControlTest, EitherButtonOpensTheMenu)
{
    BitmapPlugin plug;
    IBitmapMenuControl* menu = new IBitmapMenuControl(&plug, 0, 0, 4, Strip(1), {});
    // Bound to -1, this menu opens no prompt when pressed.
    IBitmapMenuControl* unbound = new IBitmapMenuControl(&plug, 50, 0, -1, Strip(1), {});
    plug.canvas->AddControl(menu);
    plug.canvas->AddControl(unbound);
    // Left and right presses each prompt for parameter 4, a press with neither button does not,
    // and with no queued answer nothing is sent.
    EXPECT_TRUE(menu->DoubleClickAsPress());
    menu->PressAction(5, 5, kLeft);
    menu->PressAction(5, 5, kRight);
    menu->PressAction(5, 5, Keys(/*left=*/false, /*right=*/false));
    unbound->PressAction(55, 5, kLeft);
    // Two prompts: the bound menu's left and right presses.
    ASSERT_EQ(2u, plug.Log().prompts.size());
    EXPECT_EQ(plug.ParamAt(4), plug.Log().prompts[1].param);
    EXPECT_TRUE(plug.sent.empty());
}

TEST(IMaskedVerticalBitmapControlTest, ValueUncoversFromTheBottom)
{
    // Frames 30 x 40 at (10, 20): bottom 60.
    const struct
    {
        double value;
        int top;
    } cases[] = {{0.0, 60}, {0.5, 40}, {1.0, 20}, {0.33, 46}, {1.5, 20}, {-0.5, 60}, {kNaN, 60}};
    for (const auto& c : cases)
    {
        BitmapPlugin plug;
        IBitmapStrip image = Strip(3);
        // Three frames over 120 rows, so each frame is 30 x 40.
        image.height = 120;
        IMaskedVerticalBitmapControl* masked = new IMaskedVerticalBitmapControl(&plug, 10, 20, 1, image, {});
        plug.canvas->AddControl(masked);
        EXPECT_TRUE(masked->DoubleClickAsPress());
        masked->Bindings().SetBindingValue(0, c.value);
        EXPECT_TRUE(masked->Paint(plug.canvas));
        ASSERT_EQ(1u, plug.Log().blits.size()) << c.value;
        const CanvasLog::Blit& blit = plug.Log().blits[0];
        EXPECT_EQ(c.top, blit.destination.top) << c.value;
        // Only the top moves; the bottom and right stay at the frame's edges.
        EXPECT_EQ(60, blit.destination.bottom) << c.value;
        EXPECT_EQ(40, blit.destination.right) << c.value;
        // Frame 1, from the image's top-left.
        EXPECT_EQ(0, blit.sourceX) << c.value;
        EXPECT_EQ(0, blit.sourceY) << c.value;
    }
}

TEST(IInvisibleControlsTest, SwitchTogglesTooltipOnlyFramesGestures)
{
    BitmapPlugin plug;
    IInvisibleSwitchControl* sw = new IInvisibleSwitchControl(&plug, {0, 0, 20, 20}, 1);
    ITooltipControl* tip = new ITooltipControl(&plug, {30, 0, 50, 20}, 2);
    plug.canvas->AddControl(sw);
    plug.canvas->AddControl(tip);
    for (IControl* control : {static_cast<IControl*>(sw), static_cast<IControl*>(tip)})
    {
        // Both invisible controls copy at full weight, never prompt, and paint nothing while still
        // reporting success.
        EXPECT_EQ(kBlendCopy, control->Blend().kind);
        EXPECT_EQ(1.0f, control->Blend().weight);
        EXPECT_TRUE(control->PromptDisabled());
        EXPECT_TRUE(control->Paint(plug.canvas));
    }
    EXPECT_TRUE(plug.Log().blits.empty());

    // The invisible switch toggles on either button: right from 0 to 1, then left back to 0, with
    // no prompt for the right button.
    sw->PressAction(5, 5, kRight);
    EXPECT_EQ(1.0, ValueOf(sw));
    sw->PressAction(5, 5, kLeft);
    EXPECT_EQ(0.0, ValueOf(sw));
    EXPECT_TRUE(plug.Log().prompts.empty());

    // Cleared so that only the tooltip's events remain.
    plug.events.clear();
    plug.canvas->MouseDownAt(40, 5, kRight);
    plug.canvas->MouseUpAt(40, 5);
    // The tooltip only frames a gesture on parameter 2; it sets no value.
    EXPECT_EQ(Events({"begin 2", "end 2"}), plug.events);
    EXPECT_TRUE(plug.Log().prompts.empty());
}

TEST(IRadioButtonsControlTest, ButtonsLieInARowOrAColumn)
{
    // Two frames of 30 x 20: buttons 30 x 20 from (100, 50).
    IBitmapStrip image = Strip(2);
    const struct
    {
        int direction;
        IBounds third;
    } cases[] = {{kDirectionVertical, {100, 90, 130, 110}}, {kDirectionHorizontal, {160, 50, 190, 70}}};
    for (const auto& c : cases)
    {
        BitmapPlugin plug;
        IRadioButtonsControl radio(&plug, {100, 50, 200, 150}, 1, 4, image, c.direction);
        ASSERT_EQ(4, radio.ButtonCount());
        const IBounds b = radio.ButtonBounds(2);
        EXPECT_EQ(c.third.left, b.left) << c.direction;
        EXPECT_EQ(c.third.top, b.top) << c.direction;
        EXPECT_EQ(c.third.right, b.right) << c.direction;
        EXPECT_EQ(c.third.bottom, b.bottom) << c.direction;
        // Indices outside 0 .. count - 1 give empty bounds.
        EXPECT_TRUE(radio.ButtonBounds(4).Empty());
        EXPECT_TRUE(radio.ButtonBounds(-1).Empty());
    }
}

TEST(IRadioButtonsControlTest, ValueTurnsOneButtonOn)
{
    const struct
    {
        double value;
        int on; // of buttons 0..3
    } cases[] = {{0.4, 1}, {0.0, 0}, {0.16, 0}, {0.17, 1}, {1.0, 3}, {7.0, 3}, {-2.0, 0}, {kNaN, 0}};
    for (const auto& c : cases)
    {
        BitmapPlugin plug;
        IRadioButtonsControl* radio =
            new IRadioButtonsControl(&plug, {0, 0, 30, 80}, 1, 4, Strip(2), kDirectionVertical);
        plug.canvas->AddControl(radio);
        radio->Bindings().SetBindingValue(0, c.value);
        EXPECT_TRUE(radio->Paint(plug.canvas));
        // One blit per button, each stacked 20 rows below the last.
        ASSERT_EQ(4u, plug.Log().blits.size()) << c.value;
        for (int i = 0; i < 4; ++i)
        {
            // Frame 2 (on) starts 20 rows down, frame 1 (off) at the top.
            EXPECT_EQ(i == c.on ? 20 : 0, plug.Log().blits[i].sourceY) << c.value << " button " << i;
            EXPECT_EQ(20 * i, plug.Log().blits[i].destination.top) << c.value;
        }
    }
}

TEST(IRadioButtonsControlTest, PressSelectsTheButtonUnderThePoint)
{
    const struct
    {
        int buttons;
        int x;
        double expected; // from 0.5
    } cases[] = {
        {4, 95, 1.0}, // button 3 of a row of 30-pixel buttons
        {4, 35, 1.0 / 3.0},
        {4, 130, 0.5}, // beyond the buttons: unchanged, still sent
        {1, 5, 0.0},   // a single button stands for 0
    };
    for (const auto& c : cases)
    {
        BitmapPlugin plug;
        IRadioButtonsControl* radio =
            new IRadioButtonsControl(&plug, {0, 0, 200, 20}, 1, c.buttons, Strip(2), kDirectionHorizontal);
        plug.canvas->AddControl(radio);
        radio->Bindings().SetBindingValue(0, 0.5);
        radio->PressAction(c.x, 5, kLeft);
        EXPECT_NEAR(c.expected, ValueOf(radio), 1e-15) << c.buttons << " at " << c.x;
        // A press always sends once, including the unchanged value from outside the buttons.
        ASSERT_EQ(1u, plug.sent.size());
        EXPECT_NEAR(c.expected, plug.sent[0], 1e-15);
    }
}

TEST(IRadioButtonsControlTest, RightButtonPromptsAndOddCountsAreSafe)
{
    BitmapPlugin plug;
    IRadioButtonsControl* radio = new IRadioButtonsControl(&plug, {0, 0, 30, 80}, 4, 3, Strip(2), kDirectionVertical);
    plug.canvas->AddControl(radio);
    // The right button prompts for the bound parameter 4 and sends nothing.
    radio->PressAction(5, 5, kRight);
    EXPECT_EQ(1u, plug.Log().prompts.size());
    EXPECT_TRUE(plug.sent.empty());

    // No buttons, or an image without frames: nothing drawn past a list.
    IRadioButtonsControl none(&plug, {0, 0, 30, 80}, 1, 0, Strip(2), kDirectionVertical);
    IRadioButtonsControl negative(&plug, {0, 0, 30, 80}, 1, -3, Strip(2), kDirectionVertical);
    IBitmapStrip frameless = Strip(2);
    frameless.frames = 0;
    IRadioButtonsControl noFrames(&plug, {0, 0, 30, 80}, 1, 2, frameless, kDirectionVertical);
    plug.Log().blits.clear();
    EXPECT_TRUE(none.Paint(plug.canvas));
    EXPECT_TRUE(negative.Paint(plug.canvas));
    EXPECT_EQ(0, none.ButtonCount());
    EXPECT_EQ(0, negative.ButtonCount());
    EXPECT_TRUE(plug.Log().blits.empty());
    // A press on a control with no buttons must return without changing anything.
    none.PressAction(5, 5, kLeft);
    // Without frames a button is the whole image high.
    EXPECT_EQ(40, noFrames.ButtonBounds(1).top);
    // The frameless image still paints; its buttons are the full 40 rows high, so button 1 starts
    // at 40.
    EXPECT_TRUE(noFrames.Paint(plug.canvas));
}
