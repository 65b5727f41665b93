// Knobs: the drag (gearing, the right button, discrete steps with their
// kept remainder), alt-click to the default, the frame a knob shows.
#include "editor/controls/IKnobControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/tests/RecordingCanvas.h"

namespace
{
// Parameter 0: 0..1 step 0.0001; 1: 0..10 step 1; 2: 5..15 step 1;
// 3: -10..10 step 1; 4: 20..20000 log law, step 10. The test canvas
// attached.
class KnobPlugin : public EditorTestPlugin
{
public:
    // The five parameters cover the normalised step sizes the discrete drag meets: 0.1 on 0..10
    // and on 5..15, 0.05 on -10..10, and a log law spanning a factor of 1000.
    KnobPlugin() : EditorTestPlugin(5)
    {
        ParamAt(0)->SetupDouble("Fine", 0.0, 0.0, 1.0, 0.0001, true, false, "", "Fine");
        ParamAt(1)->SetupDouble("Steps", 3.0, 0.0, 10.0, 1.0, true, false, "", "Steps");
        ParamAt(2)->SetupDouble("Above", 5.0, 5.0, 15.0, 1.0, true, false, "", "Above");
        ParamAt(3)->SetupDouble("Around", 0.0, -10.0, 10.0, 1.0, true, false, "", "Around");
        ParamAt(4)->SetupDouble("Freq", 200.0, 20.0, 20000.0, 10.0, true, false, "Hz", "Freq");
        ParamAt(4)->SetLaw(kLawLog);
        canvas = new RecordingCanvas(this);
        AttachEditor(canvas);
    }
    RecordingCanvas* canvas;
};

struct Move
{
    int dx;
    int dy;
};

// Left and right are set as opposites, and alt is off unless asked for.
IMouseKeys Keys(bool right, bool alt = false)
{
    IMouseKeys keys;
    keys.left = !right;
    keys.right = right;
    keys.alt = alt;
    return keys;
}

// A knob 100 pixels wide and high.
IKnobMultiControl* MakeKnob(KnobPlugin* plug, int param, int direction, double gearing, bool discrete)
{
    // Five frames are stacked vertically, each 100 x 100, so the knob is 100 pixels square and
    // frame f starts at (f - 1) × 100 in the image.
    IBitmapStrip image;
    image.width = 100;
    image.height = 100 * 5;
    image.frames = 5;
    // A param of -1 gives an unbound knob; its drags still change the binding value but send
    // nothing to the plugin.
    return new IKnobMultiControl(plug, 10, 20, ParamBindingSet(plug, param, ParamBindingOptions()), image, direction,
                                 gearing, discrete);
}
} // namespace

TEST(IKnobControlTest, DragTable)
{
    // ln 1000 is the log span 20000 / 20; the log case expects 0.5 + ln 2 / ln 1000, which is the
    // frequency at the midpoint doubled.
    const double ln1000 = std::log(1000.0);
    // A continuous drag moves the value by pixels / (100 × gearing), and the right button divides
    // that by 4 more. Up 50 at gearing 4 adds 0.125, and 0.03125 with the right button. Left 60 at
    // gearing 0.5 with the right button subtracts 60 / 200 = 0.3. Up raises a vertical knob and
    // right raises a horizontal one, and each kind ignores the other axis.
    const struct
    {
        const char* name;
        int param;
        int direction;
        double gearing;
        bool discrete;
        bool right;
        std::vector<Move> moves;
        double expected; // from 0.5
    } cases[] = {
        {"up 50 of 100, gearing 4", 0, kDirectionVertical, 4.0, false, false, {{0, -50}}, 0.625},
        {"the same, right button", 0, kDirectionVertical, 4.0, false, true, {{0, -50}}, 0.53125},
        {"down 20, gearing 1", 0, kDirectionVertical, 1.0, false, false, {{0, 20}}, 0.3},
        {"up past the top", 0, kDirectionVertical, 1.0, false, false, {{0, -80}}, 1.0},
        {"right 20 of 100", 0, kDirectionHorizontal, 1.0, false, false, {{20, 5}}, 0.7},
        {"left 60, right button", 0, kDirectionHorizontal, 0.5, false, true, {{-60, 0}}, 0.2},
        {"vertical ignores dx", 0, kDirectionVertical, 1.0, false, false, {{30, 0}}, 0.5},
        {"discrete without a parameter", -1, kDirectionVertical, 1.0, true, false, {{0, -25}}, 0.75},
        {"discrete up 2, gearing 2", 1, kDirectionVertical, 2.0, true, false, {{0, -2}}, 0.6},
        {"discrete up 3 at once", 1, kDirectionVertical, 2.0, true, false, {{0, -3}}, 0.65},
        {"discrete down 1 of 2", 1, kDirectionVertical, 2.0, true, false, {{0, 1}}, 0.5},
        {"discrete down 1 and 1", 1, kDirectionVertical, 2.0, true, false, {{0, 1}, {0, 1}}, 0.4},
        {"discrete right button, 7", 1, kDirectionVertical, 2.0, true, true, {{0, -7}}, 0.5},
        {"discrete right button, 7 and 1", 1, kDirectionVertical, 2.0, true, true, {{0, -7}, {0, -1}}, 0.6},
        {"discrete up and back cancel", 1, kDirectionVertical, 2.0, true, false, {{0, -1}, {0, 1}, {0, 1}}, 0.5},
        {"discrete to the top", 1, kDirectionVertical, 1.0, true, false, {{0, -9}}, 1.0},
        {"horizontal discrete right 1", 1, kDirectionHorizontal, 1.0, true, false, {{1, 0}}, 0.6},
        {"horizontal discrete left 3", 1, kDirectionHorizontal, 1.0, true, false, {{-3, 0}}, 0.2},
        {"horizontal right button, 7", 1, kDirectionHorizontal, 2.0, true, true, {{7, 0}}, 0.5},
        {"horizontal right button, 8: four steps", 1, kDirectionHorizontal, 2.0, true, true, {{7, 0}, {1, 0}}, 0.9},
        {"horizontal ignores dy", 1, kDirectionHorizontal, 1.0, true, false, {{0, -5}}, 0.5},
        {"horizontal, minimum 5", 2, kDirectionHorizontal, 1.0, true, false, {{1, 0}}, 0.6},
        {"horizontal, minimum -10", 3, kDirectionHorizontal, 1.0, true, false, {{2, 0}}, 0.6},
        {"horizontal, log law from 20",
         4,
         kDirectionHorizontal,
         1.0,
         true,
         false,
         {{2, 0}},
         0.5 + std::log(2.0) / ln1000},
    };
    // A discrete knob on a stepped parameter gathers pixels until they reach the gearing (four
    // times it with the right button) and then moves by parameter steps. At gearing 2, up 2 moves
    // one step of 0.1, and down 1 then 1 moves one step down. Seven right-button pixels move
    // nothing and the eighth makes one step. Up 9 at gearing 1 is held at 1.0.
    for (const auto& c : cases)
    {
        KnobPlugin plug;
        IKnobMultiControl* knob = MakeKnob(&plug, c.param, c.direction, c.gearing, c.discrete);
        plug.canvas->AddControl(knob);
        // Every case starts from 0.5, set directly, so nothing is sent before the drags.
        knob->Bindings().SetBindingValue(0, 0.5);
        for (const Move& m : c.moves)
            knob->MouseDrag(40, 40, m.dx, m.dy, Keys(c.right));
        EXPECT_NEAR(c.expected, knob->Bindings().BindingValue(0), 1e-12) << c.name;
        // Every drag event pushes, moved or not.
        const std::size_t pushes = c.param < 0 ? 0 : c.moves.size();
        EXPECT_EQ(pushes, plug.sent.size()) << c.name;
    }
}

TEST(IKnobControlTest, RemainderOutlivesTheDrag)
{
    KnobPlugin plug;
    // Gearing 4 on the 0..10 parameter: four pixels make one step of 0.1.
    IKnobMultiControl* knob = MakeKnob(&plug, 1, kDirectionVertical, 4.0, /*discrete=*/true);
    plug.canvas->AddControl(knob);
    knob->Bindings().SetBindingValue(0, 0.5);
    const IMouseKeys left = Keys(/*right=*/false);
    // Up 3 pixels is below the gearing, so the value holds, but VerticalSteps keeps -3 after the
    // button is released.
    plug.canvas->MouseDownAt(50, 50, left);
    plug.canvas->MouseDragAt(50, 47, left);
    plug.canvas->MouseUpAt(50, 47);
    EXPECT_EQ(0.5, knob->Bindings().BindingValue(0));
    EXPECT_EQ(-3, knob->VerticalSteps());
    // One more pixel up in a new drag brings the kept total to -4: one step up, and the remainder
    // is used up back to 0.
    plug.canvas->MouseDownAt(50, 50, left);
    plug.canvas->MouseDragAt(50, 49, left);
    plug.canvas->MouseUpAt(50, 49);
    // Four pixels of gearing 4: one step of 0..10.
    EXPECT_NEAR(0.6, knob->Bindings().BindingValue(0), 1e-12);
    EXPECT_EQ(0, knob->VerticalSteps());
}

TEST(IKnobControlTest, AltPressResetsToTheDefault)
{
    KnobPlugin plug;
    IKnobMultiControl* knob = MakeKnob(&plug, 1, kDirectionVertical, 1.0, /*discrete=*/false);
    IKnobMultiControl* unbound = MakeKnob(&plug, -1, kDirectionVertical, 1.0, /*discrete=*/false);
    plug.canvas->AddControl(knob);
    plug.canvas->AddControl(unbound);
    knob->Bindings().SetBindingValue(0, 0.9);
    // A plain press neither moves the value nor sends anything.
    knob->PressAction(5, 5, Keys(/*right=*/false));
    EXPECT_EQ(0.9, knob->Bindings().BindingValue(0));
    EXPECT_TRUE(plug.sent.empty());
    // Alt resets to the parameter's default of 3 on 0..10, normalised as 0.3, and sends it.
    knob->PressAction(5, 5, Keys(/*right=*/false, /*alt=*/true));
    EXPECT_NEAR(0.3, knob->Bindings().BindingValue(0), 1e-15); // 3 of 0..10
    ASSERT_EQ(1u, plug.sent.size());
    EXPECT_NEAR(0.3, plug.sent[0], 1e-15);

    // The unbound knob's binding reads -1.0 both before and after the alt press, and nothing more
    // is sent.
    unbound->PressAction(5, 5, Keys(/*right=*/false, /*alt=*/true));
    EXPECT_EQ(-1.0, unbound->Bindings().BindingValue(0));
    EXPECT_EQ(1u, plug.sent.size());
}

TEST(IKnobControlTest, MultiKnobShowsTheFrameForTheValue)
{
    const struct
    {
        double value;
        // Worked: 0.12 gives 4 × 0.12 + 0.5 = 0.98, so frame 1; 0.13 gives 1.02, so frame 2; 0.87
        // gives 3.98, so frame 4.
        int frame; // of 5: (int)(4 * value + 0.5) + 1
    } cases[] = {{0.0, 1}, {0.12, 1}, {0.13, 2}, {0.5, 3}, {0.87, 4}, {0.88, 5}, {1.0, 5}};
    for (const auto& c : cases)
    {
        KnobPlugin plug;
        IKnobMultiControl* knob = MakeKnob(&plug, 0, kDirectionVertical, 1.0, /*discrete=*/false);
        plug.canvas->AddControl(knob);
        // The bounds come from the position (10, 20) and one 100-pixel frame, so the bottom is 20
        // + 100.
        EXPECT_EQ(10, knob->DrawBounds().left);
        EXPECT_EQ(120, knob->DrawBounds().bottom);
        knob->Bindings().SetBindingValue(0, c.value);
        // Cleared so that only the blit from this Paint is counted.
        plug.canvas->Log().blits.clear();
        EXPECT_TRUE(knob->Paint(plug.canvas));
        ASSERT_EQ(1u, plug.canvas->Log().blits.size()) << c.value;
        // Frames stacked top to bottom: frame f starts at (f - 1) * 100.
        EXPECT_EQ((c.frame - 1) * 100, plug.canvas->Log().blits[0].sourceY) << c.value;
    }
}

TEST(IKnobLineControlTest, LinePointsAlongTheAngle)
{
    // Angles -0.75 pi .. 0.75 pi around the centre of {0, 0, 100, 80}:
    // down-left at 0, straight up at 0.5, down-right at 1.
    const double pi = std::acos(-1.0);
    // The line runs from the inner radius 10 to the outer radius 30 along the angle -0.75π + 1.5π
    // × value, with x = 50 + r × sin and y = 40 − r × cos; at 0.5 the angle is 0, so the line goes
    // from (50, 30) up to (50, 10).
    const double values[] = {0.0, 0.25, 0.5, 1.0};
    for (const double value : values)
    {
        KnobPlugin plug;
        IKnobLineControl* knob =
            new IKnobLineControl(&plug, {0, 0, 100, 80}, 0, IColour{255, 1, 2, 3}, 10.0f, 30.0f,
                                 static_cast<float>(-0.75 * pi), static_cast<float>(0.75 * pi), kDirectionVertical,
                                 /*gearing=*/1.0, /*discrete=*/false);
        plug.canvas->AddControl(knob);
        EXPECT_EQ(kBlendCopy, knob->Blend().kind);
        knob->Bindings().SetBindingValue(0, value);
        EXPECT_TRUE(knob->Paint(plug.canvas));
        ASSERT_EQ(1u, plug.canvas->Log().lines.size());
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        // The test canvas records each line as the text "x1,y1-x2,y2".
        ASSERT_EQ(4, std::sscanf(plug.canvas->Log().lines[0].c_str(), "%lf,%lf-%lf,%lf", &x1, &y1, &x2, &y2));
        const double angle = -0.75 * pi + 1.5 * pi * value;
        EXPECT_NEAR(50.0 + 10.0 * std::sin(angle), x1, 1e-3) << value;
        EXPECT_NEAR(40.0 - 10.0 * std::cos(angle), y1, 1e-3) << value;
        EXPECT_NEAR(50.0 + 30.0 * std::sin(angle), x2, 1e-3) << value;
        EXPECT_NEAR(40.0 - 30.0 * std::cos(angle), y2, 1e-3) << value;
    }
    KnobPlugin plug;
    // An outer radius of 0 comes back as 30, half of the 60-pixel width of {10, 0, 70, 80}.
    const IKnobLineControl whole(&plug, {10, 0, 70, 80}, 0, IColour(), 0.0f, /*outerRadius=*/0.0f, 0.0f, 1.0f,
                                 kDirectionVertical, /*gearing=*/1.0, /*discrete=*/false);
    EXPECT_EQ(30.0f, whole.OuterRadius());
}

TEST(IMeterControlTest, IgnoresTheMouseAndRepaintsEveryTick)
{
    KnobPlugin plug;
    IBitmapStrip image;
    image.width = 20;
    image.height = 60 * 4;
    image.frames = 4;
    // Each of the four stacked frames is 240 / 4 = 60 pixels tall; the dirty rects below place the
    // meter with left 30 and bottom 40 + 60.
    IMeterControl* meter = new IMeterControl(&plug, 0, 30, 40, image);
    plug.canvas->AddControl(meter);
    // Defaults of a meter: gearing 4, vertical, and reading A at 0.
    EXPECT_EQ(4.0, meter->Gearing());
    EXPECT_EQ(kDirectionVertical, meter->Direction());
    EXPECT_EQ(0.0, meter->ReadingA());
    meter->Bindings().SetBindingValue(0, 0.5);
    IMouseKeys alt;
    alt.left = true;
    alt.alt = true;
    // An alt press and a 40-pixel drag up must neither reset nor move the value, and nothing is
    // sent.
    plug.canvas->MouseDownAt(35, 50, alt);
    plug.canvas->MouseDragAt(35, 10, alt);
    plug.canvas->MouseUpAt(35, 10);
    EXPECT_EQ(0.5, meter->Bindings().BindingValue(0));
    EXPECT_TRUE(plug.sent.empty());

    // The meter is dirty again after every redraw: three ticks in a row each give a dirty rect
    // over its bounds.
    for (int tick = 0; tick < 3; ++tick)
    {
        IBounds rect;
        ASSERT_TRUE(plug.canvas->CollectDirtyRect(rect)) << tick;
        EXPECT_EQ(30, rect.left) << tick;
        EXPECT_EQ(100, rect.bottom) << tick;
        plug.canvas->RedrawRect(rect, nullptr);
    }
    meter->SetReadingA(0.25);
    // Both readings are stored as given, including the negative B.
    meter->SetReadingB(-3.0);
    EXPECT_EQ(0.25, meter->ReadingA());
    EXPECT_EQ(-3.0, meter->ReadingB());
}

namespace
{
// The test canvas, recording the rotated blits as well.
class RotationCanvas : public RecordingCanvas
{
public:
    explicit RotationCanvas(IPlugBase* plug) : RecordingCanvas(plug) {}
    // One record for each rotated blit; plain rotations have no mask and no top, and masked
    // rotations get yOffset 0.
    struct Rotation
    {
        IBitmapStrip* strip;
        IBitmapStrip* mask;
        IBitmapStrip* top;
        int x;
        int y;
        // Holds radians from BlitRotated and degrees from BlitRotatedMask, as the parameter names
        // of the two overrides show.
        double angle;
        int yOffset;
    };
    std::vector<Rotation> rotations;
    bool BlitRotated(IBitmapStrip* strip, int centreX, int centreY, double radians, int yOffset, IBlendMode*) override
    {
        rotations.push_back({strip, nullptr, nullptr, centreX, centreY, radians, yOffset});
        // Nothing is drawn here; the call is only recorded.
        return true;
    }
    bool BlitRotatedMask(IBitmapStrip* base, IBitmapStrip* mask, IBitmapStrip* top, int x, int y, double degrees,
                         IBlendMode*) override
    {
        rotations.push_back({base, mask, top, x, y, degrees, 0});
        return true;
    }
};

class RotationPlugin : public EditorTestPlugin
{
public:
    RotationPlugin() : EditorTestPlugin(1)
    {
        ParamAt(0)->SetupDouble("Turn", 0.0, 0.0, 1.0, 0.0001, true, false, "", "Turn");
        canvas = new RotationCanvas(this);
        AttachEditor(canvas);
    }
    RotationCanvas* canvas;
};

IBitmapStrip Strip(int width, int height, int frames)
{
    IBitmapStrip image;
    image.width = width;
    image.height = height;
    image.frames = frames;
    return image;
}
} // namespace

TEST(IKnobRotaterControlTest, TurnsTheWholeImageAboutTheCentre)
{
    // A 41 x 31 image at (10, 20): bounds {10, 20, 51, 51}, centre (30, 35)
    // with integer halving; angles -1 .. 2 radians.
    const struct
    {
        double value;
        double radians;
    } cases[] = {{0.0, -1.0}, {0.5, 0.5}, {1.0, 2.0}};
    for (const auto& c : cases)
    {
        RotationPlugin plug;
        // The centre is (10 + 41 / 2, 20 + 31 / 2) = (30, 35) by integer division, and the angle
        // is -1 + 3 × value radians, so 0.5 gives 0.5; the yOffset of 3 arrives at the canvas
        // unchanged.
        IKnobRotaterControl* knob = new IKnobRotaterControl(&plug, 10, 20, 0, Strip(41, 31, 1), -1.0, 2.0,
                                                            /*yOffset=*/3, kDirectionVertical, 1.0, false);
        plug.canvas->AddControl(knob);
        knob->Bindings().SetBindingValue(0, c.value);
        EXPECT_TRUE(knob->Paint(plug.canvas));
        ASSERT_EQ(1u, plug.canvas->rotations.size());
        const RotationCanvas::Rotation& r = plug.canvas->rotations[0];
        EXPECT_EQ(30, r.x);
        EXPECT_EQ(35, r.y);
        EXPECT_NEAR(c.radians, r.angle, 1e-12) << c.value;
        EXPECT_EQ(3, r.yOffset);
    }
}

TEST(IKnobRotatingMaskControlTest, TurnsTheMaskInDegrees)
{
    const double pi = std::acos(-1.0);
    const struct
    {
        double value;
        double degrees;
    } cases[] = {{0.0, -135.0}, {0.5, 0.0}, {1.0, 135.0}};
    for (const auto& c : cases)
    {
        RotationPlugin plug;
        // Base of two frames side by side, 2 x 30 wide: bounds 30 x 20.
        IBitmapStrip base = Strip(60, 20, 2);
        base.sideBySide = true;
        // Angles passed in radians as ±0.75π reach the canvas as ±135 degrees, and the value 0.5
        // gives 0 degrees.
        IKnobRotatingMaskControl* knob =
            new IKnobRotatingMaskControl(&plug, 5, 7, 0, base, Strip(30, 20, 1), Strip(30, 20, 1), -0.75 * pi,
                                         0.75 * pi, kDirectionVertical, 1.0, false);
        plug.canvas->AddControl(knob);
        EXPECT_EQ(35, knob->DrawBounds().right);
        EXPECT_EQ(27, knob->DrawBounds().bottom);
        knob->Bindings().SetBindingValue(0, c.value);
        EXPECT_TRUE(knob->Paint(plug.canvas));
        ASSERT_EQ(1u, plug.canvas->rotations.size());
        const RotationCanvas::Rotation& r = plug.canvas->rotations[0];
        EXPECT_NE(nullptr, r.mask);
        EXPECT_NE(nullptr, r.top);
        // The masked blit is placed at the control's top-left corner (5, 7), not at a centre.
        EXPECT_EQ(5, r.x);
        EXPECT_EQ(7, r.y);
        EXPECT_NEAR(c.degrees, r.angle, 1e-9) << c.value;
    }
}

TEST(IKnobOverlayControlTest, FrameForTheValueOverItsBounds)
{
    const struct
    {
        double value;
        int frame; // of 3: (int)(2 * value + 0.5) + 1
    } cases[] = {{0.0, 1}, {0.24, 1}, {0.26, 2}, {0.74, 2}, {0.76, 3}, {1.0, 3}};
    for (const auto& c : cases)
    {
        RotationPlugin plug;
        // Three 30-pixel frames over 200 x 100 bounds: the blit covers the whole bounds and frame
        // f starts at (f - 1) × 30; 0.24 gives 0.98 and frame 1, while 0.26 gives 1.02 and frame
        // 2.
        IKnobOverlayControl* knob = new IKnobOverlayControl(&plug, {0, 0, 200, 100}, ParamBindingSet(&plug, 0, {}),
                                                            Strip(30, 90, 3), kDirectionVertical, 1.0, false);
        plug.canvas->AddControl(knob);
        knob->Bindings().SetBindingValue(0, c.value);
        EXPECT_TRUE(knob->Paint(plug.canvas));
        ASSERT_EQ(1u, plug.canvas->Log().blits.size());
        EXPECT_EQ(200, plug.canvas->Log().blits[0].destination.right);
        EXPECT_EQ((c.frame - 1) * 30, plug.canvas->Log().blits[0].sourceY) << c.value;
    }
}
