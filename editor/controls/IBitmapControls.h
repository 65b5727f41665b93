// The built-in bitmap controls: switches that step through the frames of an
// image strip, a momentary contact, an overlay that is clicked through
// another area while off, a bitmap that opens the value menu, a bitmap
// revealed from the bottom up; invisible areas bound to a parameter; radio
// buttons drawn from a two-frame image.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>

#include "editor/controls/IControl.h"
#include "editor/controls/IKnobControls.h"

// A switch's value wraps to 0 once it passes this (1.0 itself is a frame).
constexpr double kSwitchWrapAbove = 1.001;

// A bitmap control that steps to the next frame on every press and wraps to
// the first after the last; a one-frame switch alternates 0 and 1. The
// right button prompts for the value unless prompts are disabled. A double
// click is a second press.
class ISwitchControl : public IBitmapControl
{
public:
    // Bounds of one frame's size at (x, y). [editor][allocates]
    ISwitchControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image, const IBlendMode& blend);

    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]
};

// A momentary button: a press steps as a switch does, the release sets 0.
class IContactControl : public ISwitchControl
{
public:
    // [editor][allocates]
    IContactControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image, const IBlendMode& blend);

    void ReleaseAction(int x, int y) override; // [editor]
};

// A switch that below 0.5 draws nothing and takes the mouse in its target
// area instead of its own bounds; from 0.5 up it shows its frame and takes
// the mouse there.
class IBitmapOverlayControl : public ISwitchControl
{
public:
    // [editor][allocates]
    IBitmapOverlayControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                          const IBounds& targetArea, const IBlendMode& blend);

    bool Paint(IEditorCanvas* canvas) override; // [editor]

    const IBounds& TargetArea() const { return mTargetArea; } // [editor]

private:
    IBounds mTargetArea;
};

// A bitmap control whose press (left or right) opens the value prompt: the
// parameter's display texts as a menu. A double click is a second press.
class IBitmapMenuControl : public IBitmapControl
{
public:
    // [editor][allocates]
    IBitmapMenuControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                       const IBlendMode& blend);

    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]
};

// A bitmap uncovered from the bottom up: value 0 shows nothing, 1 the whole
// image. Shows the image's first frame, whatever its frame count. A double
// click is a second press.
class IMaskedVerticalBitmapControl : public IBitmapControl
{
public:
    // Bounds of one frame's size at (x, y). [editor][allocates]
    IMaskedVerticalBitmapControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                                 const IBlendMode& blend);

    bool Paint(IEditorCanvas* canvas) override; // [editor]

    // The rectangle of the bounds that value v uncovers. [editor]
    IBounds UncoveredBounds(double v) const;
};

// An invisible area that toggles its parameter between 0 and 1 on any press.
// Blend kind 1 (copy), weight 1; prompts disabled.
class IInvisibleSwitchControl : public IControl
{
public:
    // [editor][allocates]
    IInvisibleSwitchControl(IPlugBase* plug, const IBounds& bounds, int paramIndex);

    bool Paint(IEditorCanvas* canvas) override;                      // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]
};

// An invisible area bound to a parameter: the base's press gestures, wheel
// and double click, nothing else. Blend kind 1 (copy), weight 1; prompts
// disabled.
class ITooltipControl : public IControl
{
public:
    // [editor][allocates]
    ITooltipControl(IPlugBase* plug, const IBounds& bounds, int paramIndex);

    bool Paint(IEditorCanvas* canvas) override; // [editor]
};

// A row or column of buttons, one of them on: button i stands for the value
// i / (buttons - 1). Each button is one frame of the image (frame 1 off,
// frame 2 on), the image's width wide and its height / frames high, the
// first at the bounds' top-left. The right button prompts for the value.
// A button's place follows from its number, so no count costs memory, and
// a paint or a press reaches only the buttons on the editor or under the
// pointer.
class IRadioButtonsControl : public IControl
{
public:
    // direction: kDirectionVertical (top to bottom) or kDirectionHorizontal
    // (left to right). A count below 1 makes no buttons. [editor][allocates]
    IRadioButtonsControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, int buttons, const IBitmapStrip& image,
                         int direction);

    bool Paint(IEditorCanvas* canvas) override;                      // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]

    // [editor]
    int ButtonCount() const;
    // Button i's rectangle; empty for i outside 0..ButtonCount() - 1.
    IBounds ButtonBounds(int i) const;
    // The button that is on for value v: (int)((buttons - 1) * v + 0.5)
    // within 0..buttons - 1; -1 without buttons.
    int SelectedButton(double v) const;

private:
    // A button's size along the row or column, the step between buttons.
    long long Pitch() const;
    // The buttons [*first, *end) that meet 0..extent along the row or
    // column.
    void ButtonsWithin(long long extent, int* first, int* end) const;
    // The button whose rectangle holds the point, or -1.
    int ButtonAt(int x, int y) const;

    IBitmapStrip mImage;
    std::int32_t mLeft = 0; // the first button's top-left
    std::int32_t mTop = 0;
    std::int32_t mButtonWidth = 0;
    std::int32_t mButtonHeight = 0;
    std::int32_t mCount = 0;
    bool mHorizontal = false;
};
