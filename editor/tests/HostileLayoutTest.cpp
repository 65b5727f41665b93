// Layout files that would break the editor: each hostile control is either
// refused with the layout's invalid-attribute text or built into a headless
// editor and painted over the whole of it, with the sanitizers watching.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "draw/Bitmap.h"
#include "editor/HeadlessCanvas.h"
#include "editor/tests/LayoutFile.h"
#include "editor/tests/RecordingCanvas.h"

namespace
{

constexpr int kEditorWidth = 400;
constexpr int kEditorHeight = 300;

// Images made in memory instead of read: "row.png" ten 30 x 30 frames side
// by side, "handle.png" one 30 x 30 frame, any other name ten 30 x 30 frames
// stacked. Counts the blits a paint asks for.
class HostileCanvas : public HeadlessCanvas
{
public:
    explicit HostileCanvas(IPlugBase* plug) : HeadlessCanvas(plug, kEditorWidth, kEditorHeight, "")
    {
        CreateDrawSurface();
    }
    LICE_IBitmap* LoadPngFile(int, const char* fileName) override
    {
        const std::string name = fileName;
        if (name == "hostile-row.png")
            return new LICE_MemBitmap(300, 30);
        if (name == "hostile-handle.png")
            return new LICE_MemBitmap(30, 30);
        return new LICE_MemBitmap(30, 300);
    }
    bool BlitBitmap(IBitmapStrip* strip, const IBounds& destination, int sourceX, int sourceY,
                    IBlendMode* blend) override
    {
        ++blits;
        return HeadlessCanvas::BlitBitmap(strip, destination, sourceX, sourceY, blend);
    }

    int blits = 0;
};

// A plug-in of two parameters 0..1 with a headless editor built from a
// layout file.
class HostileEditor
{
public:
    HostileEditor() : plug(2), canvas(&plug)
    {
        for (int i = 0; i < 2; ++i)
            plug.ParamAt(i)->SetupDouble("p", 0.0, 0.0, 1.0, 0.01, true, false, "", "");
    }
    ~HostileEditor() { std::remove(mPath.c_str()); }

    // Builds the controls; "" when they build, else the error's text.
    std::string Build(const std::string& controls)
    {
        mPath = ::testing::TempDir() + "zentrice_hostile_layout.xml";
        return BuildLayoutControls(mPath,
                                   "<layout w=\"400\" h=\"300\"><resource fn=\"bg.png\"/><controls>" + controls +
                                       "</controls></layout>",
                                   &plug, &canvas);
    }

    // Every control's first binding at value, then the whole editor
    // painted; the blits it asked for.
    int PaintAt(double value)
    {
        for (int i = 0; i < canvas.ControlCount(); ++i)
        {
            IControl* control = canvas.ControlAt(i);
            if (control->Bindings().Count() > 0)
                control->Bindings().SetBindingValue(0, value);
        }
        canvas.blits = 0;
        canvas.RedrawRect({0, 0, kEditorWidth, kEditorHeight}, /*deviceContext=*/nullptr);
        return canvas.blits;
    }

    EditorTestPlugin plug;
    HostileCanvas canvas;

private:
    std::string mPath;
};

const char* const kBind = "<param_binding id=\"1\"/>";
const char* const kStack = "<resource fn=\"hostile-column.png\" stacks=\"10\" stack_direction=\"Vertical\"/>";
const char* const kRow = "<resource fn=\"hostile-row.png\" stacks=\"10\" stack_direction=\"Horizontal\"/>";
const char* const kHandle = "<resource fn=\"hostile-handle.png\"/>";

std::string Control(const std::string& attributes, const std::string& children)
{
    return "<control " + attributes + ">" + children + kBind + "</control>";
}

// A line knob with the given angles and radii.
std::string LineKnob(const std::string& angles, const std::string& radii)
{
    return Control("class=\"IKnobLineControl\" B=\"0\" G=\"0\" R=\"0\" A=\"255\" x=\"0\" y=\"0\" w=\"40\" h=\"40\" "
                   "gearing=\"2\" direction=\"Vertical\" " +
                       angles + " " + radii,
                   "");
}

const std::string kAngles = "min_angle=\"-0.75\" max_angle=\"0.75\"";
const std::string kRadii = "outer_radius=\"20\" inner_radius=\"5\"";

TEST(HostileLayoutTest, ControlsAreRefusedOrPaintedSafely)
{
    const struct
    {
        const char* what;
        std::string control;
        double value;
        const char* refusal; // "" when the control is built and painted
        int blits;           // that the paint asks for
    } cases[] = {
        // The track and the handle at value 1 lie past the int range.
        {"fader track beyond the int range",
         Control("class=\"IFaderControl\" direction=\"Horizontal\" length=\"2147483647\" y=\"10\" x=\"100\"", kHandle),
         1.0, "", 1},
        {"vertical fader at the end of the int range",
         Control("class=\"IFaderControl\" direction=\"Vertical\" length=\"100\" y=\"0\" x=\"2147483647\"", kHandle),
         0.5, "", 0},
        {"text turned 300000000 degrees",
         Control("class=\"ITextControl\" text=\"t\" B=\"1\" G=\"2\" R=\"3\" A=\"255\" font_align=\"Left\" "
                 "font_style=\"Normal\" font_orientation=\"300000000\" font_size=\"12\" x=\"0\" y=\"0\" w=\"90\" "
                 "h=\"20\"",
                 ""),
         0.0, "", 0},
        // Frame 10 starts 270 pixels into the image, the target 2^31 - 1
        // pixels left of the editor.
        {"overlay knob reaching the editor from far left",
         Control("class=\"IKnobOverlayControl\" x=\"-2147483647\" w=\"2147483647\" y=\"0\" h=\"30\" gearing=\"2\" "
                 "direction=\"Vertical\"",
                 kRow),
         1.0, "", 1},
        {"line knob of endless reach", LineKnob(kAngles, "outer_radius=\"1e308\" inner_radius=\"5\""), 0.5,
         "attribute 1e308  invalid for element control", 0},
        {"line knob radius no number", LineKnob(kAngles, "outer_radius=\"20\" inner_radius=\"nan\""), 0.5,
         "attribute nan  invalid for element control", 0},
        {"line knob angle infinite", LineKnob("min_angle=\"-inf\" max_angle=\"0.75\"", kRadii), 0.5,
         "attribute -inf  invalid for element control", 0},
        // Finite as a double, beyond the float range once turned to radians.
        {"line knob angle beyond single precision", LineKnob("min_angle=\"-0.75\" max_angle=\"2e38\"", kRadii), 0.5,
         "attribute 2e38  invalid for element control", 0},
        {"rotating knob angle beyond single precision",
         Control("class=\"IKnobRotaterControl\" min_angle=\"1e300\" max_angle=\"1\" gearing=\"2\" "
                 "direction=\"Vertical\" y_offset=\"0\" x=\"0\" y=\"0\"",
                 kStack),
         0.5, "attribute 1e300  invalid for element control", 0},
        // Finite in single precision: the line's ends lie far past the int
        // range, or (the angles' span overflowing) are no numbers at all.
        {"line knob of vast but finite reach", LineKnob(kAngles, "outer_radius=\"1e30\" inner_radius=\"5\""), 0.5, "",
         0},
        {"line knob whose sweep overflows", LineKnob("min_angle=\"-1e38\" max_angle=\"0.9e38\"", kRadii), 0.0, "", 0},
        // Ten million 30-pixel buttons: only the 14 that meet the editor's
        // 400 pixels are drawn.
        {"ten million radio buttons",
         Control("class=\"IRadioButtonsControl\" num_buttons=\"10000000\" direction=\"Horizontal\" x=\"0\" y=\"0\"",
                 kStack),
         0.5, "", 14},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostileEditor editor;
        ASSERT_EQ(editor.Build(c.control), c.refusal);
        EXPECT_EQ(editor.canvas.ControlCount(), *c.refusal ? 0 : 1);
        EXPECT_EQ(editor.PaintAt(c.value), c.blits);
    }
}

} // namespace
