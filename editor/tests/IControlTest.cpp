// Control base and parameter bindings: resolution, defaults, the values
// sent, wheel steps, the user-value tolerance, gestures of one control.
#include "editor/controls/IControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/tests/RecordingCanvas.h"

namespace
{
using Events = std::vector<std::string>;

// Resolution cases depend on this count: index 19 is the last parameter and 20 is the first that
// does not exist.
constexpr int kParamCount = 20;

// A plug-in of 20 parameters 0..1 (step 0.0001), the test canvas attached.
class BoundPlugin : public EditorTestPlugin
{
public:
    BoundPlugin() : EditorTestPlugin(kParamCount)
    {
        // Every parameter gets the same 0..1 range with default 0, so each test starts from known
        // values and sets up only the parameters it needs differently.
        for (int i = 0; i < kParamCount; ++i)
            ParamAt(i)->SetupDouble("p", 0.0, 0.0, 1.0, 0.0001, true, false, "", "p");
        // The canvas pointer is kept so the tests can add controls to it and read what it
        // recorded.
        canvas = new RecordingCanvas(this);
        AttachEditor(canvas);
    }
    RecordingCanvas* canvas;
};

// A control that records its own press and release actions.
class TestControl : public IControl
{
public:
    // A parameter index of -1 builds a control with no parameter, as the unbound, press and
    // typed-text cases use.
    TestControl(IPlugBase* plug, const IBounds& bounds, int paramIndex) : IControl(plug, bounds, paramIndex, {}) {}
    // Takes a prepared binding set, for the offset and read-only bindings that a plain index
    // cannot express.
    TestControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings)
        : IControl(plug, bounds, bindings, {})
    {
    }
    // Draws nothing and reports success, so painting never leaves a trace in the recordings.
    bool Paint(IEditorCanvas*) override { return true; }
    // Press and release append to actions, so a test sees both that they ran and in which order.
    void PressAction(int, int, const IMouseKeys&) override { actions.push_back("press"); }
    void ReleaseAction(int, int) override { actions.push_back("release"); }
    Events actions;
};

// Builds options for a binding whose parameter depends on parameter offsetId. With a stride, the
// index is id + stride × that value, truncated: 10 + 4 × 2 = 18. The list cases pass stride -1 and
// take list[value], so {7, 9, 11} at 2 gives 11.
ParamBindingOptions Offset(int offsetId, int stride, std::vector<std::int32_t> list = {})
{
    ParamBindingOptions options;
    options.offsetId = offsetId;
    options.offsetStride = stride;
    options.indexList = list;
    return options;
}
} // namespace

// These all resolve to -1 instead of an index: a value out of range, NaN, or too large for an int;
// a list entry at or past the 20 parameters; and a missing offset parameter.
TEST(ParamBindingSetTest, ResolutionTable)
{
    BoundPlugin plug;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        int id;
        ParamBindingOptions options;
        double offsetValue; // plain value of parameter 3
        int expected;
    } cases[] = {
        {"direct", 5, ParamBindingOptions(), 0.0, 5},
        {"direct, last parameter", 19, ParamBindingOptions(), 0.0, 19},
        {"direct, one past the last", 20, ParamBindingOptions(), 0.0, -1},
        {"no parameter", -1, ParamBindingOptions(), 0.0, -1},
        {"stride 4 from 10 at 2", 10, Offset(3, 4), 2.0, 18},
        {"stride truncates 2.9", 10, Offset(3, 1), 2.9, 12},
        {"stride below 0", 10, Offset(3, 4), -3.0, -1},
        {"stride past the count", 10, Offset(3, 4), 3.0, -1},
        {"stride, huge", 10, Offset(3, 4), 1e300, -1},
        {"stride, NaN", 10, Offset(3, 4), nan, -1},
        {"list at 2", 0, Offset(3, -1, {7, 9, 11}), 2.0, 11},
        {"list truncates 1.7", 0, Offset(3, -1, {7, 9, 11}), 1.7, 9},
        {"list past its end", 0, Offset(3, -1, {7, 9, 11}), 3.0, -1},
        {"list below 0", 0, Offset(3, -1, {7, 9, 11}), -1.0, -1},
        {"list, huge", 0, Offset(3, -1, {7, 9, 11}), 1e300, -1},
        {"list, NaN", 0, Offset(3, -1, {7, 9, 11}), nan, -1},
        {"list entry past the count", 0, Offset(3, -1, {7, 99}), 1.0, -1},
        {"offset parameter missing", 10, Offset(25, 4), 2.0, -1},
    };
    for (const auto& c : cases)
    {
        // Parameter 3 is set before the set is built, so each case resolves from its own offset
        // value. The table relies on values such as 2 and -3 reaching the resolution as given.
        plug.ParamAt(3)->SetValue(c.offsetValue);
        const ParamBindingSet set(&plug, c.id, c.options);
        // Index 0 asks for the set's first and only binding.
        EXPECT_EQ(c.expected, set.EffectiveParamIndex(0)) << c.name;
    }
    // Without a plug-in nothing resolves.
    EXPECT_EQ(-1, ParamBindingSet(nullptr, 5, ParamBindingOptions()).EffectiveParamIndex(0));
}

TEST(ParamBindingSetTest, DefaultsAndValueToSend)
{
    BoundPlugin plug;
    // A log law over 20..20000 puts 200 at ln(10) / ln(1000) = 1/3.
    IPlugParam* freq = plug.ParamAt(4);
    ASSERT_TRUE(freq->SetupDouble("Freq", 200.0, 20.0, 20000.0, 0.01, true, false, "Hz", "Freq"));
    ASSERT_TRUE(freq->SetLaw(kLawLog));
    ParamBindingSet set(&plug, 4, ParamBindingOptions());
    // A second binding with no parameter; its default reads as -1 instead of a position.
    set.AddBinding(-1, ParamBindingOptions());
    EXPECT_NEAR(std::log(10.0) / std::log(1000.0), set.BindingDefault(0), 1e-12);
    EXPECT_EQ(-1.0, set.BindingDefault(1));

    // Values outside 0..1 are clamped before sending, and NaN is sent as 0 instead of passing
    // through.
    const struct
    {
        double value;
        double sent;
    } cases[] = {{0.25, 0.25}, {1.5, 1.0}, {-0.5, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}};
    for (const auto& c : cases)
    {
        set.SetBindingValue(0, c.value);
        EXPECT_EQ(c.sent, set.ValueToSend(0)) << c.value;
    }
}

TEST(ParamBindingSetTest, DependentBindingsRereadTheirParameter)
{
    BoundPlugin plug;
    // Binding 1 points at parameter 10 + parameter 3's value; setting
    // binding 0 (parameter 3) makes binding 1 re-read parameter 12.
    plug.ParamAt(3)->SetValue(2.0);
    // Parameter 12 is the one binding 1 resolves to: 10 + 1 × 2.
    plug.ParamAt(12)->SetFromNormalized(0.75);
    ParamBindingSet set(&plug, 3, ParamBindingOptions());
    set.AddBinding(10, Offset(3, 1));
    set.SetBindingValue(0, 0.4);
    // Binding 0 keeps the value given; binding 1 reports parameter 12's normalized 0.75 rather
    // than a value of its own.
    EXPECT_EQ(0.4, set.BindingValue(0));
    EXPECT_EQ(0.75, set.BindingValue(1));

    // Copies carry the data text.
    TextBuffer text;
    text.Set("typed");
    set.SetBindingData(0, &text);
    // The copy is made after the text is attached, so it shows that copy construction carries the
    // data along.
    const ParamBindingSet copy(set);
    EXPECT_STREQ("typed", copy.Binding(0).data.Text());
}

// A notch moves the normalized value by 0.01, or by 0.001 with shift or ctrl. Several notches add
// up (0.5 - 3 × 0.01 = 0.47), and the result is clamped at 1 (0.995 + 0.01 sends 1.0).
TEST(IControlTest, WheelSteps)
{
    const struct
    {
        const char* name;
        double start;
        int notches;
        IMouseKeys keys;
        double sent;
    } cases[] = {
        {"one notch up", 0.5, 1, {}, 0.51},
        {"fine with shift", 0.5, 1, {false, false, true, false, false}, 0.501},
        {"fine with ctrl", 0.5, 1, {false, false, false, true, false}, 0.501},
        {"three notches down", 0.5, -3, {}, 0.47},
        {"past the top", 0.995, 1, {}, 1.0},
    };
    for (const auto& c : cases)
    {
        // A fresh plug-in per case keeps sent holding only this case's value.
        BoundPlugin plug;
        TestControl* knob = new TestControl(&plug, {10, 10, 50, 50}, 1);
        plug.canvas->AddControl(knob);
        plug.canvas->UpdateControlsFromPlug(1, c.start, /*normalised=*/true);
        // The point (20, 20) lies inside the knob's 10..50 bounds.
        plug.canvas->MouseWheelAt(20, 20, c.keys, c.notches);
        // One wheel event sends one value, however many notches it carries.
        ASSERT_EQ(1u, plug.sent.size()) << c.name;
        EXPECT_NEAR(c.sent, plug.sent[0], 1e-12) << c.name;
        // The echo brings the binding to the pushed value.
        EXPECT_NEAR(c.sent, knob->Bindings().BindingValue(0), 1e-12) << c.name;
    }
}

// Differences of 1e-14 from the held 0.5 count as no change; differences of 1e-12 push a value and
// mark the control dirty.
TEST(IControlTest, UserValueTolerance)
{
    const struct
    {
        double offset;
        bool pushes;
    } cases[] = {{0.0, false}, {1e-14, false}, {-1e-14, false}, {1e-12, true}, {-1e-12, true}};
    for (const auto& c : cases)
    {
        BoundPlugin plug;
        TestControl* control = new TestControl(&plug, {0, 0, 10, 10}, 2);
        plug.canvas->AddControl(control);
        control->Bindings().SetBindingValue(0, 0.5);
        // Two MarkClean calls are needed because a change keeps the control dirty through one
        // repaint more.
        control->MarkClean();
        control->MarkClean();
        // TakeUserValue compares against the binding value 0.5 set above.
        control->TakeUserValue(0.5 + c.offset, 0);
        EXPECT_EQ(c.pushes ? 1u : 0u, plug.sent.size()) << c.offset;
        EXPECT_EQ(c.pushes, control->IsDirty()) << c.offset;
    }
}

TEST(IControlTest, PlugValuesMarkOnlyChanges)
{
    BoundPlugin plug;
    TestControl* control = new TestControl(&plug, {0, 0, 10, 10}, 2);
    plug.canvas->AddControl(control);
    // Taking 0.3 and clearing twice gives a clean control holding 0.3 as the baseline.
    control->TakePlugValue(0.3, 0);
    control->MarkClean();
    control->MarkClean();
    ASSERT_FALSE(control->IsDirty());

    control->TakePlugValue(0.3, 0); // the value it holds: nothing
    EXPECT_FALSE(control->IsDirty());
    control->TakePlugValue(0.6, 0);
    EXPECT_TRUE(control->IsDirty());
    EXPECT_TRUE(control->ChangedSincePaint());
    // Dirty through one more repaint.
    control->MarkClean();
    EXPECT_TRUE(control->IsDirty());
    control->MarkClean();
    EXPECT_FALSE(control->IsDirty());
    EXPECT_TRUE(plug.sent.empty()); // values from the plug-in go nowhere
}

// The parameter is moved to 8 before the double click, so the sent 0.2 can only come from the
// default 2 over 0..10.
TEST(IControlTest, DoubleClickSendsTheDefault)
{
    BoundPlugin plug;
    ASSERT_TRUE(plug.ParamAt(5)->SetupDouble("Gain", 2.0, 0.0, 10.0, 0.5, true, false, "dB", "Gain"));
    TestControl* control = new TestControl(&plug, {0, 0, 10, 10}, 5);
    // The control with no parameter is placed apart so both can be clicked; its double click must
    // send nothing.
    TestControl* unbound = new TestControl(&plug, {20, 0, 30, 10}, -1);
    plug.canvas->AddControl(control);
    plug.canvas->AddControl(unbound);
    plug.ParamAt(5)->SetValue(8.0);
    control->MouseDoubleClick(5, 5, {});
    ASSERT_EQ(1u, plug.sent.size());
    EXPECT_NEAR(0.2, plug.sent[0], 1e-15); // 2 of 0..10
    unbound->MouseDoubleClick(25, 5, {});
    EXPECT_EQ(1u, plug.sent.size());
}

TEST(IControlTest, GrayedHiddenAndReadOnly)
{
    BoundPlugin plug;
    TestControl* control = new TestControl(&plug, {0, 0, 10, 10}, 2);
    plug.canvas->AddControl(control);
    // Grayed controls draw at blend weight 0.25, ungrayed ones at 1.
    control->SetGrayed(true);
    EXPECT_EQ(0.25f, control->Blend().weight);
    control->SetGrayed(false);
    EXPECT_EQ(1.0f, control->Blend().weight);

    // Hiding sets changed since paint: dirty for one repaint more.
    control->MarkClean();
    control->MarkClean();
    control->SetHidden(true);
    control->MarkClean();
    EXPECT_TRUE(control->IsDirty());

    ParamBindingOptions readOnly;
    readOnly.readOnly = true;
    // A read-only binding on parameter 3, built through the binding-set constructor.
    TestControl* meter = new TestControl(&plug, {20, 0, 30, 10}, ParamBindingSet(&plug, 3, readOnly));
    plug.canvas->AddControl(meter);
    // The read-only control stores the user value in its binding but sends nothing.
    meter->TakeUserValue(0.7, 0);
    EXPECT_TRUE(plug.sent.empty());
    EXPECT_EQ(0.7, meter->Bindings().BindingValue(0));
}

TEST(IControlTest, PressWithoutParameterRunsOnlyItsAction)
{
    BoundPlugin plug;
    // The control is never added to a canvas; the mouse calls go straight to it.
    TestControl control(&plug, {0, 0, 10, 10}, -1);
    control.MouseDown(5, 5, {});
    control.MouseUp(5, 5);
    EXPECT_EQ(Events({"press", "release"}), control.actions);
    EXPECT_TRUE(plug.events.empty());
}

TEST(IControlTest, ReleaseEndsTheGestureThePressBegan)
{
    // Binding 0 follows parameter 3; it moves while the button is down.
    BoundPlugin plug;
    plug.ParamAt(3)->SetValue(0.0);
    // At the press parameter 3 is 0, so the binding resolves to 10. Moving parameter 3 to 1 would
    // resolve it to 11, yet the release ends the gesture on 10.
    TestControl control(&plug, {0, 0, 10, 10}, ParamBindingSet(&plug, 10, Offset(3, 1)));
    control.MouseDown(5, 5, {});
    plug.ParamAt(3)->SetValue(1.0);
    control.MouseUp(5, 5);
    EXPECT_EQ(Events({"begin 10", "end 10"}), plug.events);
}

// Accepted text opens a gesture, sets the normalized value and closes it: -20 over -60..0 is (-20
// + 60) / 60 = 0.666667. Surrounding spaces and the dB unit are accepted, and -75 is clamped to
// -60, which is sent as 0. Words, another unit or empty text send nothing and leave -6.
TEST(IControlTest, TypedTextSetsTheParameterInsideOneGesture)
{
    // Parameter 5: -60..0 dB, at -6 dB before each text.
    const struct
    {
        const char* text;
        Events events;
        double value;
    } cases[] = {
        {"-20", {"begin 5", "set 5 0.666667", "end 5"}, -20.0},
        {" -20 dB ", {"begin 5", "set 5 0.666667", "end 5"}, -20.0},
        {"-75", {"begin 5", "set 5 0", "end 5"}, -60.0},
        {"loud", {}, -6.0},
        {"-20 Hz", {}, -6.0},
        {"", {}, -6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        BoundPlugin plug;
        plug.ParamAt(5)->SetupDouble("Thresh", -6.0, -60.0, 0.0, 0.1, true, false, "dB", "Thresh");
        TestControl control(&plug, {0, 0, 10, 10}, 5);
        // Events are cleared so that only those caused by the typed text are compared.
        plug.events.clear();
        // TakeTypedText returns true exactly in the cases that produce events.
        EXPECT_EQ(control.TakeTypedText(c.text), !c.events.empty());
        EXPECT_EQ(c.events, plug.events);
        EXPECT_DOUBLE_EQ(c.value, plug.ParamAt(5)->Value());
        // The text stays with the control, as the prompt's next start.
        EXPECT_STREQ(c.text, control.Bindings().BindingData(0)->Text());
    }

    // Without a parameter nothing is sent.
    BoundPlugin plug;
    TestControl control(&plug, {0, 0, 10, 10}, -1);
    EXPECT_FALSE(control.TakeTypedText("0.5"));
    EXPECT_TRUE(plug.events.empty());
}
