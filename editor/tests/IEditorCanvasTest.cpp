// Editor canvas: gesture balance of mouse sequences, hit testing, dirty
// collection and repaint, frames of image strips, the background, the
// parameter queue, and the plug-in's values reaching the controls.
#include "editor/IEditorCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tests/RecordingCanvas.h"

namespace
{
using Events = std::vector<std::string>;

// Four parameters, each 0..1 at default 0.5; index 9 in the tests lies outside them.
constexpr int kParamCount = 4;

class CanvasPlugin : public EditorTestPlugin
{
public:
    CanvasPlugin() : EditorTestPlugin(kParamCount)
    {
        for (int i = 0; i < kParamCount; ++i)
            ParamAt(i)->SetupDouble("p", 0.5, 0.0, 1.0, 0.0001, true, false, "", "p");
        canvas = new RecordingCanvas(this);
        AttachEditor(canvas);
    }
    // The begin and end gestures the host saw, in order.
    Events Gestures() const
    {
        Events gestures;
        // rfind(x, 0) == 0 is a prefix test, so set and resize events are dropped and only begin
        // and end entries are compared.
        for (const std::string& event : events)
            if (event.rfind("begin", 0) == 0 || event.rfind("end", 0) == 0)
                gestures.push_back(event);
        return gestures;
    }
    RecordingCanvas* canvas;
};

// Casts the canvas down to RecordingCanvas to reach its log; this holds here because each
// CanvasPlugin attaches a RecordingCanvas.
CanvasLog& Log(IEditorCanvas* canvas)
{
    return static_cast<RecordingCanvas*>(canvas)->Log();
}

// A control that counts what reaches it.
class CountingControl : public IControl
{
public:
    // With alwaysDirty set the control asks for a redraw on every pass, like a meter that never
    // settles; otherwise it defers to IControl.
    CountingControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, bool alwaysDirty = false)
        : IControl(plug, bounds, paramIndex, {}), mAlwaysDirty(alwaysDirty)
    {
    }
    bool Paint(IEditorCanvas*) override
    {
        ++paints;
        return true;
    }
    // Records each drag delta as dx,dy text, so the canvas tests can compare the exact moves
    // delivered.
    void MouseDrag(int, int, int dx, int dy, const IMouseKeys&) override
    {
        drags.push_back(std::to_string(dx) + "," + std::to_string(dy));
    }
    void PressAction(int, int, const IMouseKeys&) override { ++presses; }
    void ReleaseAction(int, int) override { ++releases; }
    void IdleTick() override { ++idleTicks; }
    // Hover records its point and leave records a plain marker, so the order of entering and
    // leaving one control can be checked.
    void MouseHover(int x, int y, const IMouseKeys&) override
    {
        hovers.push_back("hover " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseLeave() override { hovers.push_back("leave"); }
    bool NeedsRedraw() override { return mAlwaysDirty || IControl::NeedsRedraw(); }
    // Makes a double click count as a press, which gives the switch a second gesture in the table.
    void AsPress() { SetDoubleClickAsPress(true); }

    int paints = 0;
    int presses = 0;
    int releases = 0;
    int idleTicks = 0;
    Events drags;
    Events hovers;

private:
    bool mAlwaysDirty;
};

// Mouse steps of a sequence.
enum StepKind
{
    kDown,
    kUp,
    kDrag,
    kDouble
};
struct Step
{
    StepKind kind;
    int x, y;
    IMouseKeys keys;
};

// Key fields run left button, right button, shift, ctrl, alt; kFourKeys is both buttons with ctrl
// and alt.
constexpr IMouseKeys kLeft = {true, false, false, false, false};
constexpr IMouseKeys kRight = {false, true, false, false, false};
constexpr IMouseKeys kBoth = {true, true, false, false, false};
constexpr IMouseKeys kFourKeys = {true, true, false, true, true};
constexpr IMouseKeys kNone = {};

// Plays the steps in order. A release takes no keys, so the keys of kUp steps are ignored.
void RunSteps(IEditorCanvas* canvas, const std::vector<Step>& steps)
{
    for (const Step& step : steps)
    {
        switch (step.kind)
        {
        case kDown:
            canvas->MouseDownAt(step.x, step.y, step.keys);
            break;
        case kUp:
            canvas->MouseUpAt(step.x, step.y);
            break;
        case kDrag:
            canvas->MouseDragAt(step.x, step.y, step.keys);
            break;
        case kDouble:
            canvas->DoubleClickAt(step.x, step.y, step.keys);
            break;
        }
    }
}
} // namespace

TEST(IEditorCanvasTest, GestureBalanceTable)
{
    // Knob on parameter 1 at (10..50, 10..50); switch (double click as a
    // press) on parameter 2 at (60..100, 10..50); nothing at (200, 200).
    // Windows delivers a double click as down, up, double click, up.
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        Events gestures;
    } cases[] = {
        {"press, drag, release",
         {{kDown, 20, 20, kLeft}, {kDrag, 30, 25, kLeft}, {kUp, 30, 25, kNone}},
         {"begin 1", "end 1"}},
        {"release outside the control",
         {{kDown, 20, 20, kLeft}, {kDrag, 300, 250, kLeft}, {kUp, 300, 250, kNone}},
         {"begin 1", "end 1"}},
        {"double click on the knob",
         {{kDown, 20, 20, kLeft}, {kUp, 20, 20, kNone}, {kDouble, 20, 20, kLeft}, {kUp, 20, 20, kNone}},
         {"begin 1", "end 1"}},
        {"double click on the switch",
         {{kDown, 70, 20, kLeft}, {kUp, 70, 20, kNone}, {kDouble, 70, 20, kLeft}, {kUp, 70, 20, kNone}},
         {"begin 2", "end 2", "begin 2", "end 2"}},
        {"right button", {{kDown, 20, 20, kRight}, {kUp, 20, 20, kNone}}, {"begin 1", "end 1"}},
        {"four keys capture without a gesture",
         {{kDown, 20, 20, kFourKeys}, {kDrag, 25, 20, kFourKeys}, {kUp, 25, 20, kNone}},
         {}},
        {"second button during the press",
         {{kDown, 20, 20, kLeft}, {kDown, 20, 20, kBoth}, {kUp, 20, 20, kNone}, {kUp, 20, 20, kNone}},
         {"begin 1", "end 1"}},
        {"second press on another control",
         {{kDown, 20, 20, kLeft}, {kDown, 70, 20, kBoth}, {kUp, 70, 20, kNone}, {kUp, 70, 20, kNone}},
         {"begin 1", "end 1"}},
        {"double click during the press",
         {{kDown, 20, 20, kLeft}, {kDouble, 70, 20, kBoth}, {kUp, 70, 20, kNone}, {kUp, 70, 20, kNone}},
         {"begin 1", "end 1"}},
        {"press on empty space released over the knob", {{kDown, 200, 200, kLeft}, {kUp, 20, 20, kNone}}, {}},
        {"release with nothing pressed", {{kUp, 20, 20, kNone}}, {}},
    };
    // Every case must end balanced. A release outside the control still ends the knob's gesture. A
    // second button, or a press on the switch during a press, opens nothing new. The four-key
    // capture and a press on empty space open none. Only the switch turns a double click into a
    // second begin and end.
    for (const auto& c : cases)
    {
        // A fresh plug-in and canvas per case keeps events from mixing between cases.
        CanvasPlugin plug;
        plug.canvas->AddControl(new CountingControl(&plug, {10, 10, 50, 50}, 1));
        CountingControl* toggle = new CountingControl(&plug, {60, 10, 100, 50}, 2);
        toggle->AsPress();
        plug.canvas->AddControl(toggle);
        RunSteps(plug.canvas, c.steps);
        EXPECT_EQ(c.gestures, plug.Gestures()) << c.name;
        // Whatever the sequence, no control is left holding the capture.
        EXPECT_EQ(-1, plug.canvas->CapturedControl()) << c.name;
    }
}

TEST(IEditorCanvasTest, FourKeyPressCapturesWithoutAPressButGetsItsRelease)
{
    // Both buttons with ctrl and alt: no press, the drags and the release
    // reach the control, a further press goes nowhere.
    CanvasPlugin plug;
    CountingControl* knob = new CountingControl(&plug, {10, 10, 50, 50}, 1);
    CountingControl* other = new CountingControl(&plug, {60, 10, 100, 50}, 2);
    plug.canvas->AddControl(knob);
    plug.canvas->AddControl(other);
    // The second down at (70, 20) is the further press. The first up releases the knob, and the
    // second finds nothing captured.
    RunSteps(plug.canvas, {{kDown, 20, 20, kFourKeys},
                           {kDrag, 25, 20, kFourKeys},
                           {kDown, 70, 20, kFourKeys},
                           {kUp, 70, 20, kNone},
                           {kUp, 70, 20, kNone}});
    EXPECT_EQ(0, knob->presses);
    // The drag from x 20 to 25 reaches the knob as 5,0.
    EXPECT_EQ(Events({"5,0"}), knob->drags);
    EXPECT_EQ(1, knob->releases);
    EXPECT_EQ(0, other->presses);
    EXPECT_EQ(0, other->releases);
    EXPECT_TRUE(plug.Gestures().empty());
    EXPECT_EQ(-1, plug.canvas->CapturedControl());
}

TEST(IEditorCanvasTest, DragsReachOnlyThePressedControlWhenThePointMoves)
{
    CanvasPlugin plug;
    CountingControl* knob = new CountingControl(&plug, {10, 10, 50, 50}, 1);
    CountingControl* other = new CountingControl(&plug, {60, 10, 100, 50}, 2);
    plug.canvas->AddControl(knob);
    plug.canvas->AddControl(other);
    plug.canvas->MouseDragAt(20, 20, kLeft); // nothing pressed
    plug.canvas->MouseDownAt(20, 20, kFourKeys);
    plug.canvas->MouseDragAt(20, 20, kFourKeys); // same point
    // Deltas are taken from the last point delivered: (70 - 20, 25 - 20) gives 50,5. Repeating
    // 70,25 sends nothing, and 65,15 then gives -5,-10.
    plug.canvas->MouseDragAt(70, 25, kFourKeys);
    plug.canvas->MouseDragAt(70, 25, kFourKeys);
    plug.canvas->MouseDragAt(65, 15, kFourKeys);
    // Only the pressed knob receives drags, though the point passes over the other control.
    EXPECT_EQ(Events({"50,5", "-5,-10"}), knob->drags);
    EXPECT_TRUE(other->drags.empty());

    // A captured control keeps the mouse when grayed; a new press does not.
    knob->SetGrayed(true);
    // While the knob holds the capture, hit testing answers its index 0 for a point over the other
    // control.
    EXPECT_EQ(0, plug.canvas->ControlIndexAt(70, 25));
    plug.canvas->MouseUpAt(70, 25);
    // After the release the grayed knob takes no hit, while the other control still does.
    EXPECT_EQ(-1, plug.canvas->ControlIndexAt(20, 20));
    EXPECT_EQ(1, plug.canvas->ControlIndexAt(70, 25));
}

// Controls are indexed in the order added, and a later one sits on top: (40, 40) lies in both
// lower and upper and finds upper, index 2.
TEST(IEditorCanvasTest, HitTestFindsTheTopmostVisibleControl)
{
    CanvasPlugin plug;
    plug.canvas->AddControl(new CountingControl(&plug, {0, 0, 400, 300}, -1));
    CountingControl* lower = new CountingControl(&plug, {10, 10, 50, 50}, 1);
    CountingControl* upper = new CountingControl(&plug, {30, 30, 70, 70}, 2);
    plug.canvas->AddControl(lower);
    plug.canvas->AddControl(upper);
    EXPECT_EQ(2, plug.canvas->ControlIndexAt(40, 40));
    EXPECT_EQ(1, plug.canvas->ControlIndexAt(20, 20));
    EXPECT_EQ(0, plug.canvas->ControlIndexAt(70, 70)); // right and bottom are exclusive
    upper->SetHidden(true);
    EXPECT_EQ(1, plug.canvas->ControlIndexAt(40, 40));
    upper->SetTargetBounds({});
    upper->SetHidden(false);
    EXPECT_EQ(1, plug.canvas->ControlIndexAt(40, 40)); // empty target bounds take no mouse
    EXPECT_EQ(-1, plug.canvas->ControlIndexAt(500, 500));
}

TEST(IEditorCanvasTest, DirtyUnionOfDistantControlsIsRepaintedOnce)
{
    CanvasPlugin plug;
    IEditorCanvas* canvas = plug.canvas;
    CountingControl* near = new CountingControl(&plug, {10, 20, 30, 40}, 1);
    CountingControl* middle = new CountingControl(&plug, {150, 100, 160, 110}, -1);
    CountingControl* hidden = new CountingControl(&plug, {150, 120, 160, 130}, -1);
    CountingControl* far = new CountingControl(&plug, {300, 200, 340, 240}, 2);
    CountingControl* outside = new CountingControl(&plug, {350, 250, 390, 290}, -1);
    for (CountingControl* control : {near, middle, hidden, far, outside})
        canvas->AddControl(control);
    hidden->SetHidden(true);
    // Two passes bring every control to clean.
    canvas->RedrawRect({0, 0, 400, 300}, nullptr);
    canvas->RedrawRect({0, 0, 400, 300}, nullptr);
    IBounds rect;
    ASSERT_FALSE(canvas->CollectDirtyRect(rect));
    // The log and paint counts are reset so that only the next redraw is counted.
    Log(canvas).presents.clear();
    for (CountingControl* control : {near, middle, hidden, far, outside})
        control->paints = 0;

    // push=false marks the control for repaint without sending its value.
    near->MarkDirty(/*push=*/false);
    far->MarkDirty(/*push=*/false);
    rect = IBounds();
    // near spans 10..30 × 20..40 and far spans 300..340 × 200..240, so the collected rectangle is
    // their union 10, 20, 340, 240.
    ASSERT_TRUE(canvas->CollectDirtyRect(rect));
    EXPECT_EQ(10, rect.left);
    EXPECT_EQ(20, rect.top);
    EXPECT_EQ(340, rect.right);
    EXPECT_EQ(240, rect.bottom);

    // The redraw paints every visible control meeting the union. middle lies inside it, hidden is
    // skipped, and outside starts at 350, past the right edge 340.
    ASSERT_TRUE(canvas->RedrawRect(rect, nullptr));
    EXPECT_EQ(1, near->paints);
    EXPECT_EQ(1, middle->paints); // inside the union, though clean
    EXPECT_EQ(0, hidden->paints);
    EXPECT_EQ(1, far->paints);
    EXPECT_EQ(0, outside->paints);
    // One redraw gives one present, covering the whole union rather than one per control.
    ASSERT_EQ(1u, Log(canvas).presents.size());
    EXPECT_EQ(nullptr, Log(canvas).presents[0].deviceContext);
    EXPECT_EQ(340, Log(canvas).presents[0].rect.right);
    rect = IBounds();
    // After the redraw nothing is left dirty.
    EXPECT_FALSE(canvas->CollectDirtyRect(rect));

    // With a device context the rectangle goes there.
    int dc = 0;
    // rect here comes from a collection that found nothing; the present is still logged, with the
    // given context.
    canvas->RedrawRect(rect, &dc);
    EXPECT_EQ(&dc, Log(canvas).presents.back().deviceContext);
}

// A control gets IdleTick on each 21st clean pass in a row, so passes 21, 42 and 63 give 3 ticks.
// An always-dirty meter makes every pass dirty, and then the knob is never ticked.
TEST(IEditorCanvasTest, IdleTickAfterTwentyOneCleanPasses)
{
    for (const bool withMeter : {false, true})
    {
        CanvasPlugin plug;
        CountingControl* knob = new CountingControl(&plug, {10, 10, 50, 50}, 1);
        plug.canvas->AddControl(knob);
        if (withMeter)
            plug.canvas->AddControl(new CountingControl(&plug, {60, 10, 70, 50}, -1, /*alwaysDirty=*/true));
        // After this first redraw the knob has nothing to collect, so without the meter every pass
        // counts as clean.
        plug.canvas->RedrawRect({0, 0, 400, 300}, nullptr);
        int dirtyPasses = 0;
        for (int pass = 1; pass <= 63; ++pass)
        {
            IBounds rect;
            dirtyPasses += plug.canvas->CollectDirtyRect(rect) ? 1 : 0;
            if (pass == 20)
            {
                // Twenty clean passes are not yet enough for a tick.
                EXPECT_EQ(0, knob->idleTicks) << withMeter;
            }
        }
        // Clean: a tick on passes 21, 42 and 63. Always dirty: never.
        EXPECT_EQ(withMeter ? 0 : 3, knob->idleTicks) << withMeter;
        EXPECT_EQ(withMeter ? 63 : 0, dirtyPasses) << withMeter;
    }
}

TEST(IEditorCanvasTest, DrawBitmapFrameChoosesTheFrame)
{
    // Source offsets computed by hand: (int)(S * (n - 1) / N + 0.5).
    const struct
    {
        const char* name;
        int width, height, frames;
        bool sideBySide;
        int frame;
        bool blits;
        int sourceX, sourceY;
    } cases[] = {
        {"frame 0 draws nothing", 40, 300, 3, false, 0, false, 0, 0},
        {"stacked, first", 40, 300, 3, false, 1, true, 0, 0},
        {"stacked, second", 40, 300, 3, false, 2, true, 0, 100},
        {"stacked, third", 40, 300, 3, false, 3, true, 0, 200},
        {"stacked 7 of 100 rows, fourth", 40, 100, 7, false, 4, true, 0, 43}, // 42.857 + 0.5
        {"side by side 4 of 90, second", 90, 20, 4, true, 2, true, 23, 0},    // 22.5 + 0.5
        {"single frame, any number", 40, 40, 1, false, 5, true, 0, 0},
        {"negative frame", 40, 300, 3, false, -1, true, 0, 0},
    };
    // In the formula, S is the strip's height when stacked and its width side by side, n is the
    // frame and N is the frame count. For example, the second of three stacked frames of 300 rows
    // starts at 300 × 1 / 3 = 100. Frame 0 draws nothing yet still returns true. A single-frame
    // strip and a negative frame both draw from 0, 0.
    for (const auto& c : cases)
    {
        CanvasPlugin plug;
        IBitmapStrip strip;
        strip.width = c.width;
        strip.height = c.height;
        strip.frames = c.frames;
        strip.sideBySide = c.sideBySide;
        EXPECT_TRUE(plug.canvas->DrawBitmapFrame(&strip, {5, 5, 45, 105}, c.frame, nullptr)) << c.name;
        ASSERT_EQ(c.blits ? 1u : 0u, Log(plug.canvas).blits.size()) << c.name;
        if (!c.blits)
            continue;
        EXPECT_EQ(c.sourceX, Log(plug.canvas).blits[0].sourceX) << c.name;
        EXPECT_EQ(c.sourceY, Log(plug.canvas).blits[0].sourceY) << c.name;
        // The blit goes to the destination passed in, whose right edge is 45.
        EXPECT_EQ(45, Log(plug.canvas).blits[0].destination.right) << c.name;
    }
}

TEST(IEditorCanvasTest, BackgroundGoesInFrontAndTakesTheWheelWhenAsked)
{
    CanvasPlugin plug;
    plug.canvas->loadedStrip.width = 400;
    plug.canvas->loadedStrip.height = 600;
    CountingControl* knob = new CountingControl(&plug, {10, 10, 50, 50}, 1);
    // AddControl returns the new control's index, 0 for the first.
    EXPECT_EQ(0, plug.canvas->AddControl(knob));
    // The background also reports index 0: it is put in front of the knob, which moves to 1. It
    // binds parameter 3 with two frames, and the last argument lets it take the wheel.
    EXPECT_EQ(0, plug.canvas->AddBackground(7, "back.png", 3, 2, /*wheelOverride=*/true));
    ASSERT_EQ(2, plug.canvas->ControlCount());
    EXPECT_EQ(knob, plug.canvas->ControlAt(1));
    const IControl* background = plug.canvas->ControlAt(0);
    // Two stacked frames of 400 x 600: one frame is 400 x 300.
    EXPECT_EQ(400, background->DrawBounds().right);
    EXPECT_EQ(300, background->DrawBounds().bottom);
    EXPECT_EQ(3, background->Bindings().EffectiveParamIndex(0));

    // The wheel over the knob goes to the background (parameter 3), a
    // bitmap control: a notch up sets 2/3.
    plug.canvas->UpdateControlsFromPlug(3, 0.5, /*normalised=*/true);
    plug.canvas->MouseWheelAt(20, 20, kNone, 1);
    // Only a set reaches the plug-in; no begin or end surrounds the wheel step.
    EXPECT_EQ(Events({"set 3 0.666667"}), plug.events);

    // Value 2/3 of two frames shows the second: (int)(1 * 2/3 + 0.5) + 1,
    // which starts 300 rows down; painted first, under the knob.
    plug.canvas->RedrawRect({0, 0, 400, 300}, nullptr);
    // The counting controls draw nothing, so the single blit is the background's.
    ASSERT_EQ(1u, Log(plug.canvas).blits.size());
    EXPECT_EQ(300, Log(plug.canvas).blits[0].sourceY);
    EXPECT_EQ(0, Log(plug.canvas).blits[0].sourceX);
}

TEST(IEditorCanvasTest, PlugValuesReachEveryBoundControl)
{
    CanvasPlugin plug;
    ASSERT_TRUE(plug.ParamAt(2)->SetupDouble("Gain", 2.0, 0.0, 10.0, 0.5, true, false, "dB", "Gain"));
    CountingControl* a = new CountingControl(&plug, {10, 10, 50, 50}, 2);
    CountingControl* b = new CountingControl(&plug, {60, 10, 100, 50}, 2);
    CountingControl* c = new CountingControl(&plug, {110, 10, 150, 50}, 1);
    for (CountingControl* control : {a, b, c})
        plug.canvas->AddControl(control);
    plug.canvas->UpdateControlsFromPlug(2, 5.0, /*normalised=*/false); // 5 of 0..10
    EXPECT_NEAR(0.5, a->Bindings().BindingValue(0), 1e-15);
    EXPECT_NEAR(0.5, b->Bindings().BindingValue(0), 1e-15);
    // The control on parameter 1 keeps its starting 0.0, though that parameter is at 0.5.
    EXPECT_EQ(0.0, c->Bindings().BindingValue(0));
    plug.canvas->UpdateControlsFromPlug(9, 0.25, /*normalised=*/true); // no such parameter
    EXPECT_EQ(0.0, c->Bindings().BindingValue(0));
}

TEST(IEditorCanvasTest, QueuedParametersFlushInOrder)
{
    CanvasPlugin plug;
    // The queue holds indices, not values. Queueing sets the parameter at once and skips a value
    // the parameter already has. The flush then sends each index's value at flush time, so the 0.5
    // queued for parameter 1 goes out as 0.25, the value it had by then.
    plug.canvas->QueueParameterFromGUI(1, 0.25);
    plug.canvas->QueueParameterFromGUI(1, 0.25); // its value already: not queued
    plug.canvas->QueueParameterFromGUI(2, 0.75);
    plug.canvas->QueueParameterFromGUI(1, 0.5);
    plug.canvas->QueueParameterFromGUI(1, 0.25);
    plug.canvas->QueueParameterFromGUI(9, 0.25); // no such parameter
    EXPECT_EQ(std::vector<std::int32_t>({1, 2, 1, 1}), plug.canvas->QueuedParameters());
    // Nothing reaches the plug-in until the flush.
    EXPECT_TRUE(plug.events.empty());
    plug.canvas->FlushQueuedParameters();
    EXPECT_EQ(Events({"set 1 0.25", "set 2 0.75", "set 1 0.25", "set 1 0.25"}), plug.events);
    EXPECT_TRUE(plug.canvas->QueuedParameters().empty());

    plug.canvas->QueueParameterFromGUI(3, 0.1);
    // Destroying the message window leaves the queue empty.
    plug.canvas->DestroyMessageWindow();
    EXPECT_TRUE(plug.canvas->QueuedParameters().empty());
}

TEST(IEditorCanvasTest, ResizeEndsAPressAndTellsThePlugin)
{
    CanvasPlugin plug;
    plug.canvas->AddControl(new CountingControl(&plug, {10, 10, 50, 50}, 1));
    plug.canvas->MouseDownAt(20, 20, kLeft);
    plug.canvas->ResizeEditor(500, 350);
    plug.canvas->MouseUpAt(20, 20);
    // A resize during a press ends the press's gesture before the plug-in hears of the resize, and
    // the later release adds no second end.
    EXPECT_EQ(Events({"begin 1", "end 1", "resize 500 350"}), plug.events);
    EXPECT_EQ(500, plug.canvas->Width());
    EXPECT_EQ(350, plug.canvas->Height());
}

TEST(IEditorCanvasTest, RecordingCanvasAnswersFromItsScript)
{
    CanvasPlugin plug;
    CountingControl* knob = new CountingControl(&plug, {10, 10, 50, 50}, 1);
    plug.canvas->AddControl(knob);
    // The log holds scripted answers: the prompt takes 0.8 and the first menu returns 2.
    Log(plug.canvas).promptAnswers.push_back(0.8);
    Log(plug.canvas).menuAnswers.push_back(2);
    // The prompt's answer is set on parameter 1 as 0.8.
    plug.canvas->PromptControlValue(knob, plug.ParamAt(1));
    EXPECT_EQ(Events({"set 1 0.8"}), plug.events);

    IEditorMenu* menu = plug.canvas->NewMenu();
    TextBuffer off, on;
    off.Set("Off");
    on.Set("On");
    menu->AddItem(&off, /*checkMark=*/false);
    menu->AddItem(&on, /*checkMark=*/true);
    EXPECT_EQ(2, menu->ShowAtCursor(nullptr));
    EXPECT_EQ(0, menu->ShowAtCursor(nullptr)); // script used up: dismissed
    delete menu;
    // Each ShowAtCursor logs the items it showed; an item with a check mark is prefixed with an
    // asterisk.
    ASSERT_EQ(2u, Log(plug.canvas).menus.size());
    EXPECT_EQ(std::vector<std::string>({"Off", "* On"}), Log(plug.canvas).menus[0]);
    EXPECT_EQ(1u, Log(plug.canvas).prompts.size());
}

TEST(IEditorCanvasTest, HoverAndLeave)
{
    CanvasPlugin plug;
    CountingControl* a = new CountingControl(&plug, {10, 10, 50, 50}, 1);
    CountingControl* b = new CountingControl(&plug, {60, 10, 100, 50}, 2);
    plug.canvas->AddControl(a);
    plug.canvas->AddControl(b);
    // Off by default: nothing reaches the controls.
    EXPECT_FALSE(plug.canvas->MouseHoverAt(20, 20, kNone));
    EXPECT_TRUE(a->hovers.empty());

    // With hover handling on, each hover call returns true. Moving from a to b sends leave to a
    // before b hovers, and moving to empty space leaves b.
    plug.canvas->SetHoverHandling(true);
    EXPECT_TRUE(plug.canvas->MouseHoverAt(20, 20, kNone));
    EXPECT_TRUE(plug.canvas->MouseHoverAt(25, 20, kNone));
    EXPECT_TRUE(plug.canvas->MouseHoverAt(70, 20, kNone));
    EXPECT_TRUE(plug.canvas->MouseHoverAt(200, 200, kNone));
    EXPECT_EQ(Events({"hover 20,20", "hover 25,20", "leave"}), a->hovers);
    EXPECT_EQ(Events({"hover 70,20", "leave"}), b->hovers);

    // Leaving the editor adds one entry to b's record, three in all, while a's record still ends
    // in leave.
    plug.canvas->MouseLeftEditor();
    EXPECT_EQ("leave", a->hovers.back());
    EXPECT_EQ(3u, b->hovers.size());
}

TEST(IEditorCanvasTest, MarkAllDirtyAndTickAll)
{
    CanvasPlugin plug;
    CountingControl* a = new CountingControl(&plug, {10, 10, 50, 50}, 1);
    plug.canvas->AddControl(a);
    // One redraw brings the control to clean before marking.
    plug.canvas->RedrawRect({0, 0, 400, 300}, nullptr);
    ASSERT_FALSE(a->IsDirty());
    plug.canvas->MarkAllControlsDirty();
    EXPECT_TRUE(a->IsDirty());
    EXPECT_TRUE(plug.events.empty()); // marking sends nothing
    // Ticking all controls calls IdleTick once on each, without waiting for clean passes.
    plug.canvas->TickAllControls();
    EXPECT_EQ(1, a->idleTicks);
}
