// Building controls from a layout document: the error texts and the order
// in which a faulty element reports them, the class table, the bindings,
// the generic attributes, the groups, and the suite's factory.
#include "core/IPlugXML.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/IPlugResources.h"
#include "editor/controls/ControlFactory.h"
#include "editor/controls/IBitmapControls.h"
#include "editor/controls/IFaderControl.h"
#include "editor/controls/IGroupControls.h"
#include "editor/controls/IKnobControls.h"
#include "editor/controls/ITextControls.h"
#include "editor/controls/SuiteControls.h"
#include "editor/tests/LayoutFile.h"
#include "editor/tests/RecordingCanvas.h"

namespace
{

// What the canvas was asked to load.
struct Load
{
    // One LoadBitmapStrip call: the resource id, file name, frame count, stacking and whether the
    // shared cache may be used.
    int id;
    std::string name;
    int frames;
    bool sideBySide;
    bool useCache;
};

// Images of a given size per file name (default 30 x 300); a name listed
// as missing fails as an image that cannot be loaded does.
class LayoutCanvas : public RecordingCanvas
{
public:
    explicit LayoutCanvas(IPlugBase* plug) : RecordingCanvas(plug) {}

    // Width and height for each file name; names not listed get 30 x 300.
    std::map<std::string, std::pair<int, int>> sizes;
    std::string missing;
    // In call order, including a load that then throws.
    std::vector<Load> loads;
    // Hue, saturation and value of each AdjustHsv call, in order.
    std::vector<std::vector<float>> hsv;

    // The load is recorded before the missing check, so a failing name still appears in loads. The
    // thrown text is the one Build returns for that control.
    IBitmapStrip LoadBitmapStrip(int id, const char* name, int frames, bool sideBySide, bool useCache) override
    {
        loads.push_back({id, name, frames, sideBySide, useCache});
        if (missing == name)
            throw LayoutError("There was an error loading a resource, please re-install this software");
        IBitmapStrip strip;
        const auto size = sizes.find(name);
        strip.width = size == sizes.end() ? 30 : size->second.first;
        strip.height = size == sizes.end() ? 300 : size->second.second;
        strip.frames = frames;
        strip.sideBySide = sideBySide;
        return strip;
    }
    // Only the shift is recorded; the strip itself is left as it is.
    void AdjustHsv(IBitmapStrip*, float hue, float saturation, float value) override
    {
        hsv.push_back({hue, saturation, value});
    }
};

// A plug-in of eight parameters: 0..2 plain 0..1, 3 an enum 0..2, 4 a
// double -10..10, 5..7 plain 0..1.
class LayoutTest : public ::testing::Test
{
protected:
    // The loop sets all eight to 0..1 first; parameters 3 and 4 are then set up again, so their
    // later setup is the one that holds.
    LayoutTest() : plug(8), canvas(&plug)
    {
        for (int i = 0; i < 8; ++i)
            plug.ParamAt(i)->SetupDouble("p", 0.0, 0.0, 1.0, 0.01, true, false, "", "");
        plug.ParamAt(3)->SetupEnum("sel", 0, 2, true, false, "", "");
        plug.ParamAt(4)->SetupDouble("gain", 0.0, -10.0, 10.0, 0.1, true, false, "dB", "");
    }
    // Each layout file written by BuildDocument is removed; a file that is already gone is
    // ignored.
    ~LayoutTest() override
    {
        for (const std::string& path : mPaths)
            std::remove(path.c_str());
    }

    // Builds controls (the "controls" element's inside); "" when it builds,
    // else the error's text.
    std::string Build(const std::string& controls, IPlugXML::IControlFactory* factory = nullptr)
    {
        // The layout is 400 x 300 with a background resource, so each case only supplies the
        // controls.
        return BuildDocument("<layout w=\"400\" h=\"300\"><resource fn=\"bg.png\"/><controls>" + controls +
                                 "</controls></layout>",
                             factory);
    }

    std::string BuildDocument(const std::string& text, IPlugXML::IControlFactory* factory = nullptr)
    {
        // The path holds the build count and the test's name, so several builds in one test never
        // share a file.
        const std::string path = ::testing::TempDir() + "zentrice_controls_" + std::to_string(mPaths.size()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
        // The path is stored before building, so the file is removed even when the build fails.
        mPaths.push_back(path);
        // Returns "" on success and the error's text otherwise; controls built before an error
        // stay on the canvas.
        return BuildLayoutControls(path, text, &plug, &canvas, factory);
    }

    // The only control built, which must be of type T.
    template <class T>
    T* Only()
    {
        EXPECT_EQ(canvas.ControlCount(), 1);
        // Null when the count is not one or the control is not a T, so callers check before using
        // it.
        return canvas.ControlCount() == 1 ? dynamic_cast<T*>(canvas.ControlAt(0)) : nullptr;
    }

    // Declared before canvas so it is constructed first: the canvas is built with its address.
    EditorTestPlugin plug;
    LayoutCanvas canvas;

private:
    std::vector<std::string> mPaths;
};

// Ten vertical frames: with the default 30 x 300 image each frame is 30 x 30.
const char* const kRes = "<resource fn=\"k.png\" stacks=\"10\" stack_direction=\"Vertical\"/>";
const char* const kBind = "<param_binding id=\"1\"/>";
// The colour and font attributes that the text classes need.
const char* const kStyle =
    "B=\"1\" G=\"2\" R=\"3\" A=\"255\" font_align=\"Center\" font_style=\"Bold\" font_orientation=\"0\" "
    "font_size=\"12\"";

// Passing children replaces both the default resource and binding, which is how cases leave one of
// them out.
std::string Control(const std::string& attributes, const std::string& children = std::string(kRes) + kBind)
{
    return "<control " + attributes + ">" + children + "</control>";
}

// left, top, right, bottom.
std::vector<int> Edges(const IBounds& b)
{
    // A vector, so a mismatch prints all four edges at once.
    return {b.left, b.top, b.right, b.bottom};
}

struct ErrorCase
{
    // Shown by SCOPED_TRACE to name the failing case.
    const char* what;
    std::string controls;
    const char* text;
};

TEST_F(LayoutTest, FaultsReportTheirExactTextsInReadingOrder)
{
    // Where two attributes are missing, the one named shows which is read first: a tooltip with w
    // and y but no x or h reports h. Invalid texts carry the attribute's value, not its name,
    // followed by two spaces.
    const ErrorCase cases[] = {
        {"missing x", Control("class=\"ISwitchControl\" y=\"1\""), "attribute x not found for element control"},
        {"box reads h first", Control("class=\"ITooltipControl\" w=\"5\" y=\"5\"", kBind),
         "attribute h not found for element control"},
        {"unknown stacking",
         Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"",
                 std::string("<resource fn=\"k.png\" stacks=\"3\" stack_direction=\"sideways\"/>") + kBind),
         "attribute sideways  invalid for element resource"},
        {"unknown direction",
         Control("class=\"IKnobMultiControl\" x=\"0\" y=\"0\" gearing=\"2\" direction=\"Diagonal\""),
         "attribute Diagonal  invalid for element control"},
        {"style before alignment",
         Control("class=\"ITextControl\" text=\"t\" B=\"1\" G=\"1\" R=\"1\" A=\"1\" font_align=\"Middle\" "
                 "font_style=\"Heavy\" font_orientation=\"0\" font_size=\"9\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"",
                 kBind),
         "attribute Heavy  invalid for element control"},
        {"unknown action", Control("class=\"IFileSelectorControl\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" action=\"Run\""),
         "attribute Run  invalid for element control"},
        {"angles before colour", Control("class=\"IKnobLineControl\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"", kBind),
         "attribute min_angle not found for element control"},
        {"radio reads x before direction", Control("class=\"IRadioButtonsControl\" num_buttons=\"2\" y=\"0\""),
         "attribute x not found for element control"},
        {"binding without id",
         Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"", std::string(kRes) + "<param_binding/>"),
         "attribute id not found for element param_binding"},
        {"offset without stride",
         Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"",
                 std::string(kRes) + "<param_binding id=\"1\" offset_id=\"3\"/>"),
         "attribute offset_stride not found for element param_binding"},
        {"resource without name",
         Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"", std::string("<resource/>") + kBind),
         "attribute fn not found for element resource"},
        {"hue without saturation",
         Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"",
                 std::string("<resource fn=\"k.png\" hue=\"0.5\" value=\"1\"/>") + kBind),
         "attribute saturation not found for element resource"},
        {"missing show_units",
         Control(std::string("class=\"ICaptionControl\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" ") + kStyle, kBind),
         "attribute show_units not found for element control"},
        {"target area without w",
         "<group_control class=\"IGroupControlSwitch\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"><target_area x=\"0\" y=\"0\" "
         "h=\"1\"/><group/></group_control>",
         "attribute w not found for element target_area"},
        // Values present but of no use to the control: the invalid text
        // with the attribute's own text.
        {"no frames",
         Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"",
                 std::string("<resource fn=\"k.png\" stacks=\"0\"/>") + kBind),
         "attribute 0  invalid for element resource"},
        {"no gearing", Control("class=\"IKnobMultiControl\" x=\"0\" y=\"0\" gearing=\"0\" direction=\"Vertical\""),
         "attribute 0  invalid for element control"},
        {"negative gearing",
         Control("class=\"IKnobOverlayControl\" x=\"0\" y=\"0\" w=\"9\" h=\"9\" gearing=\"-2\" direction=\"Vertical\""),
         "attribute -2  invalid for element control"},
        {"NaN gearing",
         Control("class=\"WarpedKnobControl\" x=\"0\" y=\"0\" gearing=\"nan\" direction=\"Vertical\" law=\"exp\""),
         "attribute nan  invalid for element control"},
        {"infinite gearing",
         Control("class=\"IKnobMultiControl\" x=\"0\" y=\"0\" gearing=\"1e999\" direction=\"Vertical\""),
         "attribute 1e999  invalid for element control"},
        {"fader no longer than its handle",
         Control("class=\"IFaderControl\" x=\"0\" y=\"0\" length=\"30\" direction=\"Vertical\"",
                 std::string("<resource fn=\"k.png\"/>") + kBind),
         "attribute 30  invalid for element control"},
        {"no buttons",
         Control("class=\"IRadioButtonsControl\" num_buttons=\"0\" x=\"0\" y=\"0\" direction=\"Vertical\""),
         "attribute 0  invalid for element control"},
        {"no binding", Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"", kRes),
         "element param_binding not found for element control"},
        {"no image", Control("class=\"IBitmapControl\" x=\"0\" y=\"0\"", kBind),
         "element resource not found for element control"},
        {"two of three images",
         Control("class=\"IKnobRotatingMaskControl\" min_angle=\"-1\" max_angle=\"1\" gearing=\"2\" "
                 "direction=\"Vertical\" x=\"0\" y=\"0\"",
                 "<resource fn=\"a.png\"/><resource fn=\"b.png\"/>"),
         "element resource not found for element control"},
        {"meter without overlay", Control("class=\"VUMeter\" x=\"0\" y=\"0\"", kRes),
         "element resource not found for element control"},
        {"image that cannot load",
         Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"", std::string("<resource fn=\"gone.png\"/>") + kBind),
         "There was an error loading a resource, please re-install this software"},
    };
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set on every pass so the last case's "gone.png" load fails while the others load.
        canvas.missing = "gone.png";
        // A fresh factory for each case, so the suite's classes are known and no state from an
        // earlier case is kept.
        ControlFactory factory;
        EXPECT_EQ(Build(c.controls, &factory), c.text);
    }
}

TEST_F(LayoutTest, ErrorKeepsEarlierControlsAndFreesTheOneBeingMade)
{
    const std::string good = Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"");
    const std::string bad = Control("class=\"IKnobMultiControl\" x=\"0\" y=\"0\" gearing=\"2\"");
    // The knob lacks direction, so building stops there: the first switch stays and the third is
    // never made.
    EXPECT_EQ(Build(good + bad + good), "attribute direction not found for element control");
    // The sanitizer's leak check sees the knob freed.
    ASSERT_EQ(canvas.ControlCount(), 1);
    EXPECT_NE(dynamic_cast<ISwitchControl*>(canvas.ControlAt(0)), nullptr);
}

TEST_F(LayoutTest, MissingControlsElementIsReported)
{
    // Without a controls element the whole layout is refused.
    EXPECT_EQ(BuildDocument("<layout w=\"1\" h=\"1\"><resource fn=\"bg.png\"/></layout>"),
              "element controls not found for element layout");
}

TEST_F(LayoutTest, ClassNamesMatchExactlyAndUnknownOnesYieldNothing)
{
    ControlFactory factory;
    // stack_on and stack_off make the attributes fit a PowerSwitch as well, so only the class name
    // decides what is built.
    const std::string attributes = " x=\"0\" y=\"0\" stack_on=\"2\" stack_off=\"1\"";
    // Lower-case class names and a control without a class build nothing, and an element not named
    // control is skipped; none of them is an error, so Build still returns "".
    EXPECT_EQ(Build(Control("class=\"iswitchcontrol\"" + attributes) + Control("class=\"powerswitch\"" + attributes) +
                        Control("x=\"0\" y=\"0\"") + "<other class=\"ISwitchControl\"/>" +
                        Control("class=\"ISwitchControl\"" + attributes),
                    &factory),
              "");
    ASSERT_EQ(canvas.ControlCount(), 1);
    // typeid requires exactly ISwitchControl, not a class derived from it.
    EXPECT_EQ(typeid(*canvas.ControlAt(0)), typeid(ISwitchControl));
}

// What each class becomes: its type and its bounds. Images are 30 x 300 in
// ten vertical frames (30 x 30 each).
TEST_F(LayoutTest, EachClassIsBuiltWithItsBounds)
{
    struct ClassCase
    {
        std::string element;
        const std::type_info& type;
        IBounds bounds;
    };
    // Knob attributes shared by the knob classes: gearing, drag direction and the angle range.
    const std::string knob = " gearing=\"2\" direction=\"Vertical\" min_angle=\"-0.75\" max_angle=\"0.75\"";
    // Classes that take their size from w and h: (5, 6) plus 40 x 20 gives right 45 and bottom 26.
    const std::string box = " x=\"5\" y=\"6\" w=\"40\" h=\"20\"";
    // Classes sized by their image: one 30 x 30 frame at (5, 6) gives right 35 and bottom 36.
    const std::string pos = " x=\"5\" y=\"6\"";
    // Worked sizes: four horizontal radio buttons 30 wide end at 5 + 120 = 125 and vertical ones
    // at 6 + 120 = 126; the single-frame m.png keeps its full height (6 + 300 = 306); the fader's
    // length of 100 gives bottom 106 and its 30 x 30 handle the width.
    const ClassCase cases[] = {
        {Control("class=\"IBitmapControl\"" + pos), typeid(IBitmapControl), {5, 6, 35, 36}},
        {Control("class=\"IBitmapMenuControl\"" + pos), typeid(IBitmapMenuControl), {5, 6, 35, 36}},
        {Control("class=\"IMaskedVerticalBitmapControl\"" + pos, std::string("<resource fn=\"m.png\"/>") + kBind),
         typeid(IMaskedVerticalBitmapControl),
         {5, 6, 35, 306}},
        {Control("class=\"ISwitchControl\"" + pos), typeid(ISwitchControl), {5, 6, 35, 36}},
        {Control("class=\"IInvisibleSwitchControl\"" + box, kBind), typeid(IInvisibleSwitchControl), {5, 6, 45, 26}},
        {Control("class=\"ITooltipControl\"" + box, kBind), typeid(ITooltipControl), {5, 6, 45, 26}},
        {Control("class=\"IRadioButtonsControl\" num_buttons=\"4\" direction=\"Horizontal\"" + pos),
         typeid(IRadioButtonsControl),
         {5, 6, 125, 36}},
        {Control("class=\"IRadioButtonsControl\" num_buttons=\"4\" direction=\"vertical\"" + pos),
         typeid(IRadioButtonsControl),
         {5, 6, 35, 126}},
        {Control("class=\"IContactControl\"" + pos), typeid(IContactControl), {5, 6, 35, 36}},
        {Control("class=\"IFaderControl\" length=\"100\" direction=\"Vertical\"" + pos,
                 std::string("<resource fn=\"h.png\"/>") + kBind),
         typeid(IFaderControl),
         {5, 6, 35, 106}},
        {Control("class=\"IKnobLineControl\" B=\"0\" G=\"0\" R=\"0\" A=\"255\" outer_radius=\"9\" inner_radius=\"2\"" +
                     knob + box,
                 kBind),
         typeid(IKnobLineControl),
         {5, 6, 45, 26}},
        {Control("class=\"IKnobRotaterControl\" y_offset=\"0\"" + knob + pos),
         typeid(IKnobRotaterControl),
         {5, 6, 35, 36}},
        {Control("class=\"IKnobMultiControl\"" + knob + pos), typeid(IKnobMultiControl), {5, 6, 35, 36}},
        {Control("class=\"IKnobRotatingMaskControl\"" + knob + pos,
                 std::string(kRes) + "<resource fn=\"mask.png\"/><resource fn=\"top.png\"/>" + kBind),
         typeid(IKnobRotatingMaskControl),
         {5, 6, 35, 36}},
        {Control("class=\"IKnobOverlayControl\"" + knob + box), typeid(IKnobOverlayControl), {5, 6, 45, 26}},
        {Control("class=\"IBitmapOverlayControl\" h_targ=\"1\" y_targ=\"2\" w_targ=\"3\" x_targ=\"4\"" + pos),
         typeid(IBitmapOverlayControl),
         {5, 6, 35, 36}},
        {Control(std::string("class=\"ITextControl\" text=\"\" ") + kStyle + box, kBind),
         typeid(ITextControl),
         {5, 6, 45, 26}},
        {Control(std::string("class=\"ITextEntryControl\" text=\"x\" ") + kStyle + box, kBind),
         typeid(ITextEntryControl),
         {5, 6, 45, 26}},
        {Control(std::string("class=\"ICaptionControl\" show_units=\"yes\" ") + kStyle + box, kBind),
         typeid(ICaptionControl),
         {5, 6, 45, 26}},
        {Control("class=\"IURLControl\" url=\"https://example.com/\"" + box, ""), typeid(IURLControl), {5, 6, 45, 26}},
        {Control("class=\"IFileSelectorControl\" action=\"save\"" + box), typeid(IFileSelectorControl), {5, 6, 45, 26}},
        {Control("class=\"IMeterControl\"" + pos), typeid(IMeterControl), {5, 6, 35, 36}},
        {Control("class=\"PowerSwitch\" stack_on=\"2\" stack_off=\"1\"" + pos), typeid(PowerSwitch), {5, 6, 35, 36}},
        {Control("class=\"VUMeter\"" + pos, std::string(kRes) + "<resource fn=\"o.png\"/>" + kBind),
         typeid(VUMeter),
         {5, 6, 35, 36}},
        {Control("class=\"PresetMenu\"" + box, ""), typeid(PresetMenu), {5, 6, 45, 26}},
        {Control("class=\"GateModeSwitch\"" + pos), typeid(GateModeSwitch), {5, 6, 35, 36}},
        {Control("class=\"WarpedKnobControl\" law=\"log\"" + knob + pos), typeid(WarpedKnobControl), {5, 6, 35, 36}},
    };
    // The fader handle and the mask image get sizes of their own; every other name keeps the
    // default.
    canvas.sizes["h.png"] = {30, 30};
    canvas.sizes["m.png"] = {30, 300};
    for (const ClassCase& c : cases)
    {
        SCOPED_TRACE(c.element);
        // The canvas keeps the controls of earlier cases, so the new control sits at index before.
        const int before = canvas.ControlCount();
        ControlFactory factory;
        // ASSERT stops the loop at the first class that fails to build.
        ASSERT_EQ(Build(c.element, &factory), "");
        ASSERT_EQ(canvas.ControlCount(), before + 1);
        IControl* control = canvas.ControlAt(before);
        EXPECT_EQ(typeid(*control), c.type);
        EXPECT_EQ(Edges(control->DrawBounds()), Edges(c.bounds));
        // For every class listed, the target bounds equal the draw bounds.
        EXPECT_EQ(Edges(control->TargetBounds()), Edges(c.bounds));
    }
}

// Places and sizes near the int range: the far edges stop at its ends, and
// so do the radio buttons laid out beyond them.
TEST_F(LayoutTest, FarEdgesSaturateAtTheIntRange)
{
    // Worked edges: x 2147483600 plus w 100 stops at 2147483647; y -2147483600 plus h -100 stops
    // at the lowest int; an x beyond the int range reads as 2147483647; the bitmap's bottom is
    // -2147483647 + 30 = -2147483617.
    const struct
    {
        std::string element;
        IBounds bounds;
    } cases[] = {
        {Control("class=\"IInvisibleSwitchControl\" x=\"2147483600\" y=\"-2147483600\" w=\"100\" h=\"-100\"", kBind),
         {2147483600, -2147483600, 2147483647, -2147483647 - 1}},
        {Control("class=\"IInvisibleSwitchControl\" x=\"99999999999\" y=\"0\" w=\"10\" h=\"10\"", kBind),
         {2147483647, 0, 2147483647, 10}},
        {Control("class=\"IBitmapControl\" x=\"2147483640\" y=\"-2147483647\""),
         {2147483640, -2147483647, 2147483647, -2147483617}},
        {Control("class=\"IRadioButtonsControl\" num_buttons=\"3\" direction=\"Horizontal\" x=\"2147483600\" "
                 "y=\"0\""),
         {2147483600, 0, 2147483647, 30}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        const int before = canvas.ControlCount();
        // No factory is passed: the classes used here are built without one.
        ASSERT_EQ(Build(c.element), "");
        ASSERT_EQ(canvas.ControlCount(), before + 1);
        EXPECT_EQ(Edges(canvas.ControlAt(before)->DrawBounds()), Edges(c.bounds));
    }
    // The buttons 30 wide: the second ends, the third starts past the range.
    const auto* radio = dynamic_cast<IRadioButtonsControl*>(canvas.ControlAt(canvas.ControlCount() - 1));
    ASSERT_NE(radio, nullptr);
    ASSERT_EQ(radio->ButtonCount(), 3);
    // Each button is 30 wide: the first ends at 2147483630, the second's end is cut to 2147483647,
    // and the third is empty at that edge.
    EXPECT_EQ(Edges(radio->ButtonBounds(0)), Edges({2147483600, 0, 2147483630, 30}));
    EXPECT_EQ(Edges(radio->ButtonBounds(1)), Edges({2147483630, 0, 2147483647, 30}));
    EXPECT_EQ(Edges(radio->ButtonBounds(2)), Edges({2147483647, 0, 2147483647, 30}));
}

TEST_F(LayoutTest, FirstBindingClassesKeepOnlyTheParameterAndWholeSetClassesKeepAll)
{
    // Both controls get the same two bindings: the first selected through parameter 3 with stride
    // 2 and read-only, the second fixed on parameter 5.
    const std::string bindings = std::string(kRes) +
                                 "<param_binding id=\"0\" offset_id=\"3\" offset_stride=\"2\" read_only=\"true\"/>" +
                                 "<param_binding id=\"5\"/>";
    plug.ParamAt(3)->SetValue(2.0); // selects parameter 0 + 2 * 2 = 4
    ASSERT_EQ(Build(Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"", bindings) +
                    Control("class=\"IBitmapControl\" x=\"0\" y=\"0\"", bindings)),
              "");
    ASSERT_EQ(canvas.ControlCount(), 2);
    const ParamBindingSet& first = canvas.ControlAt(0)->Bindings();
    // The switch keeps one binding, already resolved to parameter 4, with no offset and not
    // read-only, and drops parameter 5.
    ASSERT_EQ(first.Count(), 1);
    EXPECT_EQ(first.Binding(0).id, 4);
    EXPECT_EQ(first.Binding(0).offsetId, -1);
    EXPECT_FALSE(first.Binding(0).readOnly);
    // The bitmap keeps both bindings as written and resolves the offset only when asked.
    const ParamBindingSet& whole = canvas.ControlAt(1)->Bindings();
    ASSERT_EQ(whole.Count(), 2);
    EXPECT_EQ(whole.Binding(0).offsetId, 3);
    EXPECT_EQ(whole.Binding(0).offsetStride, 2);
    EXPECT_TRUE(whole.Binding(0).readOnly);
    EXPECT_EQ(whole.EffectiveParamIndex(0), 4);
    EXPECT_EQ(whole.Binding(1).id, 5);
}

TEST_F(LayoutTest, BindingAttributes)
{
    // Parameter 3 (0..2) selects from the list; value_on and range_on are
    // its plain values: 1 -> 0.5, range 2 -> 1 - 0.
    const std::string listed = "<param_binding id=\"0\" offset_id=\"3\" offset_stride=\"-1\" value_on=\"1\" "
                               "range_on=\"2\" invert=\"TRUE\"><index id=\"5\"/><index id=\"6\"/><index "
                               "id=\"7\"/></param_binding>";
    // Through parameter 4 (-10..10): 5 -> 0.75, range 10 -> 1 - 0.5.
    const std::string own = "<param_binding id=\"4\" value_on=\"5\" range_on=\"10\" read_only=\"yes\" invert=\"1\"/>";
    ASSERT_EQ(Build(Control("class=\"IBitmapControl\" x=\"0\" y=\"0\"", std::string(kRes) + listed + own)), "");
    ParamBindingSet& set = canvas.ControlAt(0)->Bindings();
    ASSERT_EQ(set.Count(), 2);
    // The value of parameter 3 and the index it should select from the list.
    const double selected[][2] = {{0.0, 5}, {1.0, 6}, {2.0, 7}};
    // Selection follows the current value of parameter 3, so each new value must pick the matching
    // index without building again.
    for (const auto& s : selected)
    {
        plug.ParamAt(3)->SetValue(s[0]);
        EXPECT_EQ(set.EffectiveParamIndex(0), s[1]);
    }
    EXPECT_DOUBLE_EQ(set.Binding(0).valueOn, 0.5);
    EXPECT_DOUBLE_EQ(set.Binding(0).rangeOn, 1.0);
    EXPECT_TRUE(set.Binding(0).invert);
    // On parameter 4 (-10..10): 5 is 15 of 20, so 0.75; a range of 10 is half the span, so 0.5.
    EXPECT_DOUBLE_EQ(set.Binding(1).valueOn, 0.75);
    EXPECT_DOUBLE_EQ(set.Binding(1).rangeOn, 0.5);
    // Only "true", in any case, turns a binding's flags on.
    EXPECT_FALSE(set.Binding(1).readOnly);
    EXPECT_FALSE(set.Binding(1).invert);
}

TEST_F(LayoutTest, GenericAttributesApplyToEveryControl)
{
    ControlFactory factory;
    const std::string pos = " x=\"0\" y=\"0\"";
    // On controls, read_only makes the control read-only whatever its value, "no" and "" included,
    // while disable_prompt counts by its presence and hidden only by its value.
    ASSERT_EQ(Build(Control("class=\"ISwitchControl\" read_only=\"no\"" + pos) +
                        Control("class=\"ISwitchControl\" disable_prompt=\"\" hidden=\"1\"" + pos) +
                        Control("class=\"ISwitchControl\" hidden=\"2\"" + pos) +
                        Control("class=\"PowerSwitch\" stack_on=\"2\" stack_off=\"1\" read_only=\"\"" + pos),
                    &factory),
              "");
    ASSERT_EQ(canvas.ControlCount(), 4);
    // A read-only control cannot be hit, so its target bounds are empty; its draw bounds are kept.
    EXPECT_TRUE(canvas.ControlAt(0)->TargetBounds().Empty());
    EXPECT_FALSE(canvas.ControlAt(0)->DrawBounds().Empty());
    EXPECT_TRUE(canvas.ControlAt(1)->PromptDisabled());
    EXPECT_TRUE(canvas.ControlAt(1)->IsHidden());
    // hidden="2" leaves the control shown, while "1" hides it.
    EXPECT_FALSE(canvas.ControlAt(2)->IsHidden());
    EXPECT_TRUE(canvas.ControlAt(3)->TargetBounds().Empty());
}

TEST_F(LayoutTest, ResourcesReadFramesStackingIdAndHue)
{
    const std::string pos = "class=\"ISwitchControl\" x=\"0\" y=\"0\"";
    // The second resource builds although its stacking word is unknown; with three frames,
    // "sideways" is an error in the faulty-element cases.
    ASSERT_EQ(
        Build(
            Control(pos, std::string("<resource fn=\"a.png\" stacks=\"3\" stack_direction=\"horizontal\"/>") + kBind) +
            Control(pos, std::string("<resource fn=\"a.png\" stacks=\"1\" stack_direction=\"nonsense\"/>") + kBind) +
            Control(pos, std::string("<resource fn=\"a.png\" hue=\"0.25\" saturation=\"-0.5\" "
                                     "value=\"0.1\"/>") +
                             kBind)),
        "");
    ASSERT_EQ(canvas.loads.size(), 3u);
    // 'a' (97) then the bytes of ".png": ((((97*101+46)*101+112)*101+110)*101+103.
    const int id = static_cast<int>(((((97LL * 101 + 46) * 101 + 112) * 101 + 110) * 101 + 103) & 0xFFFFFFFF);
    EXPECT_EQ(canvas.loads[0].id, id);
    EXPECT_EQ(canvas.loads[0].frames, 3);
    EXPECT_TRUE(canvas.loads[0].sideBySide);
    // Unshifted images may come from the shared cache.
    EXPECT_TRUE(canvas.loads[0].useCache);
    EXPECT_EQ(canvas.loads[1].frames, 1);
    EXPECT_FALSE(canvas.loads[1].sideBySide);
    // A shifted image is a private copy, loaded fresh.
    EXPECT_FALSE(canvas.loads[2].useCache);
    // Only the third resource carries hue, saturation and value, so one shift is recorded, with
    // the values as written, negatives included.
    ASSERT_EQ(canvas.hsv.size(), 1u);
    EXPECT_EQ(canvas.hsv[0], (std::vector<float>{0.25f, -0.5f, 0.1f}));
}

TEST_F(LayoutTest, TextStylesAndTextFields)
{
    // 40 characters, longer than the font face can hold: only 31 are kept.
    const std::string longFace(40, 'F');
    const std::string longUrl(300, 'u');
    // The second text's attributes mix cases ("right", "ITALIC"), which are read regardless of
    // case.
    ASSERT_EQ(
        Build(Control(std::string("class=\"ITextControl\" text=\"\" ") + kStyle + " x=\"0\" y=\"0\" w=\"9\" h=\"9\"",
                      kBind) +
              Control("class=\"ITextControl\" text=\"t\" font=\"" + longFace +
                          "\" B=\"1\" G=\"2\" R=\"3\" A=\"4\" font_align=\"right\" font_style=\"ITALIC\" "
                          "font_orientation=\"90\" font_size=\"14\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"",
                      kBind) +
              Control("class=\"IURLControl\" url=\"" + longUrl + "\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"", "")),
        "");
    ASSERT_EQ(canvas.ControlCount(), 3);
    // An empty text draws nothing.
    canvas.ControlAt(0)->Paint(&canvas);
    // The log is empty because the first text is "".
    EXPECT_TRUE(canvas.Log().texts.empty());
    auto* text = dynamic_cast<ITextControl*>(canvas.ControlAt(1));
    ASSERT_NE(text, nullptr);
    canvas.ControlAt(1)->Paint(&canvas);
    ASSERT_EQ(canvas.Log().texts.size(), 1u);
    EXPECT_EQ(canvas.Log().texts[0].text, "t");
    const ITextStyle& style = text->Style();
    EXPECT_EQ(std::string(style.Face()), std::string(31, 'F'));
    // A=4, R=3, G=2, B=1 end up in that order in IColour.
    EXPECT_EQ(style.colour, (IColour{4, 3, 2, 1}));
    EXPECT_EQ(style.align, kAlignRight);
    EXPECT_EQ(style.style, kTextItalic);
    EXPECT_EQ(style.orientation, 90);
    EXPECT_EQ(style.size, 14);
    auto* url = dynamic_cast<IURLControl*>(canvas.ControlAt(2));
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(std::string(url->Url()), std::string(255, 'u'));
}

TEST_F(LayoutTest, GroupMembersAttachBeforeTheirGroupWithGroupZeroShown)
{
    const std::string member = Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"");
    const std::string area = "<target_area x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>";
    // Three 5 x 5 target areas and a binding to parameter 2; group 0 has two members, group 1 one
    // member and an unknown class, group 2 a skipped element and one member, and a last member
    // follows the group.
    ASSERT_EQ(Build("<group_control class=\"IGroupControlSwitch\" x=\"0\" y=\"0\" w=\"20\" h=\"5\">" + area + area +
                    area + "<param_binding id=\"2\"/><group>" + member + member + "</group><group>" + member +
                    "<control class=\"Unknown\"/></group><group><skipped/>" + member + "</group></group_control>" +
                    member),
              "");
    // Four group members at indices 0 to 3, the group at 4 and the member after it at 5; the
    // unknown class and the skipped element add nothing.
    ASSERT_EQ(canvas.ControlCount(), 6);
    auto* group = dynamic_cast<IGroupControlSwitch*>(canvas.ControlAt(4));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Edges(group->DrawBounds()), Edges({0, 0, 20, 5}));
    // Parameter 2 is 0, so group 0 is shown and the members of groups 1 and 2 are hidden.
    const bool hidden[] = {false, false, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(canvas.ControlAt(i)->IsHidden(), hidden[i]) << i;
    // A control after the group does not belong to it and stays shown.
    EXPECT_FALSE(canvas.ControlAt(5)->IsHidden());
}

TEST_F(LayoutTest, PlainGroupControlIsNeverDrawnNorHit)
{
    // A plain group needs neither position nor size; its bounds stay empty.
    ASSERT_EQ(Build("<group_control class=\"IGroupControl\"><param_binding id=\"2\"/><group/></group_control>"), "");
    ASSERT_EQ(canvas.ControlCount(), 1);
    EXPECT_TRUE(canvas.ControlAt(0)->DrawBounds().Empty());
    EXPECT_TRUE(canvas.ControlAt(0)->TargetBounds().Empty());
}

TEST_F(LayoutTest, FactoryListsItsMetersInOrder)
{
    ControlFactory factory;
    // Each meter binds parameter -1, and so no parameter.
    const std::string meter = Control("class=\"VUMeter\" x=\"0\" y=\"0\" invert=\"false\"",
                                      std::string(kRes) + "<resource fn=\"o.png\"/><param_binding id=\"-1\"/>");
    ASSERT_EQ(Build(meter + Control("class=\"ISwitchControl\" x=\"0\" y=\"0\"") + meter, &factory), "");
    ASSERT_EQ(factory.Meters().size(), 2u);
    // The meters are listed in build order, matching canvas indices 0 and 2; the switch between
    // them is not listed.
    EXPECT_EQ(static_cast<IControl*>(factory.Meters()[0]), canvas.ControlAt(0));
    EXPECT_EQ(static_cast<IControl*>(factory.Meters()[1]), canvas.ControlAt(2));
    // This factory builds no group control for a null element.
    EXPECT_EQ(factory.CreateGroupControl(nullptr, &plug, &canvas), nullptr);
}

TEST(LayoutReaders, KnobLawKeywordsInAnyCase)
{
    const struct
    {
        const char* word;
        ParamLaw law;
    } cases[] = {
        {"linear", kLawLinear}, {"LOG", kLawLog},       {"log2", kLawLog2},       {"Log10", kLawLog10},
        {"exp", kLawExp},       {"power2", kLawPower2}, {"power10", kLawPower10}, {"discrete", kLawDiscrete},
        {"custom", kLawCustom}, {"square", kLawSquare}, {"dB", kLawDb},           {"standard", kLawNone},
        {"cubic", kLawNone},    {nullptr, kLawNone},
    };
    for (const auto& c : cases)
    {
        // A standalone element; the law attribute is set only when the case gives a word.
        TiXmlElement element("control");
        if (c.word)
            element.SetAttribute("law", c.word);
        // Known words are matched in any case; an unknown word or an absent attribute gives
        // kLawNone.
        EXPECT_EQ(IPlugXML::ReadKnobLaw(&element), c.law) << (c.word ? c.word : "(absent)");
    }
}

} // namespace
