// Fader: bounds from the handle and the travel, where a press or a drag puts
// the handle, where the handle is drawn, the right-button prompt, and a
// fader with no room to move.
#include "editor/controls/IFaderControl.h"

#include <gtest/gtest.h>

#include "editor/tests/RecordingCanvas.h"

namespace
{
// Parameter 0: 0..1 step 0.0001, the test canvas attached.
class FaderPlugin : public EditorTestPlugin
{
public:
    FaderPlugin() : EditorTestPlugin(1)
    {
        ParamAt(0)->SetupDouble("Level", 0.0, 0.0, 1.0, 0.0001, true, false, "", "Level");
        canvas = new RecordingCanvas(this);
        AttachEditor(canvas);
    }
    RecordingCanvas* canvas;
};

// A handle image of width x height, two frames stacked (the fader uses it
// whole).
IBitmapStrip Handle(int width, int height)
{
    IBitmapStrip image;
    image.width = width;
    image.height = height;
    image.frames = 2;
    return image;
}

IMouseKeys Button(bool right)
{
    IMouseKeys keys;
    keys.left = !right;
    keys.right = right;
    return keys;
}
} // namespace

TEST(IFaderControlTest, BoundsFromTravelAndHandle)
{
    FaderPlugin plug;
    const IFaderControl vertical(&plug, 10, 20, 100, 0, Handle(30, 20), kDirectionVertical);
    EXPECT_EQ(20, vertical.HandleLength());
    EXPECT_EQ(40, vertical.DrawBounds().right);
    EXPECT_EQ(120, vertical.DrawBounds().bottom);
    EXPECT_EQ(120, vertical.TargetBounds().bottom);
    const IFaderControl horizontal(&plug, 10, 20, 100, 0, Handle(30, 20), kDirectionHorizontal);
    EXPECT_EQ(30, horizontal.HandleLength());
    EXPECT_EQ(110, horizontal.DrawBounds().right);
    EXPECT_EQ(40, horizontal.DrawBounds().bottom);
}

TEST(IFaderControlTest, PressPositions)
{
    // Travel 100 at (10, 20); handle 20 long vertically, 21 horizontally
    // (half of it 10 either way).
    const struct
    {
        int direction;
        int x;
        int y;
        double sent;
    } cases[] = {
        {kDirectionVertical, 15, 30, 1.0},                                                // top + 10
        {kDirectionVertical, 15, 70, 0.5},                                                // top + 50
        {kDirectionVertical, 15, 110, 0.0},                                               // top + 90
        {kDirectionVertical, 15, 90, 0.25},                                               // top + 70: 1 - 60 / 80
        {kDirectionVertical, 15, 21, 1.0},                                                // above the travel: clamped
        {kDirectionVertical, 15, 119, 0.0},                                               // below it: clamped
        {kDirectionHorizontal, 20, 25, 0.0},                                              // left + 10
        {kDirectionHorizontal, 60, 25, 40.0 / 79.0}, {kDirectionHorizontal, 99, 25, 1.0}, // left + 89
    };
    for (const auto& c : cases)
    {
        FaderPlugin plug;
        const int width = c.direction == kDirectionHorizontal ? 21 : 30;
        IFaderControl* fader = new IFaderControl(&plug, 10, 20, 100, 0, Handle(width, 20), c.direction);
        plug.canvas->AddControl(fader);
        plug.canvas->MouseDownAt(c.x, c.y, Button(/*right=*/false));
        ASSERT_EQ(1u, plug.sent.size()) << c.x << "," << c.y;
        EXPECT_NEAR(c.sent, plug.sent[0], 1e-12) << c.x << "," << c.y;
        // The drag follows the pointer the same way.
        plug.canvas->MouseDragAt(c.x, c.y + 1, Button(/*right=*/false));
        plug.canvas->MouseUpAt(c.x, c.y + 1);
        EXPECT_EQ(2u, plug.sent.size()) << c.x << "," << c.y;
    }
}

TEST(IFaderControlTest, HandleBounds)
{
    const struct
    {
        int direction;
        double value;
        int left;
        int top;
    } cases[] = {
        {kDirectionVertical, 1.0, 10, 20},   {kDirectionVertical, 0.5, 10, 60},    {kDirectionVertical, 0.0, 10, 100},
        {kDirectionVertical, 0.33, 10, 73},  {kDirectionHorizontal, 0.0, 10, 20},  {kDirectionHorizontal, 0.5, 50, 20},
        {kDirectionHorizontal, 1.0, 90, 20}, {kDirectionHorizontal, 0.33, 36, 20},
    };
    for (const auto& c : cases)
    {
        FaderPlugin plug;
        // Handle 20 x 20, travel 100: room 80.
        IFaderControl* fader = new IFaderControl(&plug, 10, 20, 100, 0, Handle(20, 20), c.direction);
        plug.canvas->AddControl(fader);
        const IBounds at = fader->FaderHandleBounds(c.value);
        EXPECT_EQ(c.left, at.left) << c.value;
        EXPECT_EQ(c.top, at.top) << c.value;
        EXPECT_EQ(c.left + 20, at.right) << c.value;
        EXPECT_EQ(c.top + 20, at.bottom) << c.value;
        // Painting draws the handle's first frame where the value puts it.
        fader->Bindings().SetBindingValue(0, c.value);
        EXPECT_TRUE(fader->Paint(plug.canvas));
        ASSERT_EQ(1u, plug.canvas->Log().blits.size());
        EXPECT_EQ(c.top, plug.canvas->Log().blits[0].destination.top) << c.value;
        EXPECT_EQ(c.left, plug.canvas->Log().blits[0].destination.left) << c.value;
        EXPECT_EQ(0, plug.canvas->Log().blits[0].sourceY) << c.value;
    }
}

TEST(IFaderControlTest, RightButtonPrompts)
{
    FaderPlugin plug;
    IFaderControl* fader = new IFaderControl(&plug, 10, 20, 100, 0, Handle(30, 20), kDirectionVertical);
    plug.canvas->AddControl(fader);
    plug.canvas->Log().promptAnswers.push_back(0.75);
    plug.canvas->MouseDownAt(15, 110, Button(/*right=*/true));
    plug.canvas->MouseUpAt(15, 110);
    ASSERT_EQ(1u, plug.canvas->Log().prompts.size());
    EXPECT_EQ(plug.ParamAt(0), plug.canvas->Log().prompts[0].param);
    // Only the answer is sent, not the press position.
    ASSERT_EQ(1u, plug.sent.size());
    EXPECT_EQ(0.75, plug.sent[0]);

    fader->SetPromptDisabled(true);
    plug.canvas->MouseDownAt(15, 110, Button(/*right=*/true));
    plug.canvas->MouseUpAt(15, 110);
    EXPECT_EQ(1u, plug.canvas->Log().prompts.size());
    EXPECT_EQ(1u, plug.sent.size());
}

TEST(IFaderControlTest, NoRoomToMoveIgnoresThePointer)
{
    const struct
    {
        int travel;
        int handle;
    } cases[] = {{20, 20}, {10, 20}, {0, 20}, {0, 0}};
    for (const auto& c : cases)
    {
        FaderPlugin plug;
        IFaderControl* fader = new IFaderControl(&plug, 0, 0, c.travel, 0, Handle(5, c.handle), kDirectionVertical);
        plug.canvas->AddControl(fader);
        EXPECT_FALSE(fader->HasTravel()) << c.travel;
        fader->Bindings().SetBindingValue(0, 0.5);
        fader->MoveFaderTo(2, 3);
        EXPECT_EQ(0.5, fader->Bindings().BindingValue(0)) << c.travel;
        EXPECT_TRUE(plug.sent.empty()) << c.travel;
    }
}
