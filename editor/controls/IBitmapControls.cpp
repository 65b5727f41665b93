/*
 * Implements the built-in bitmap and invisible controls on top of IControl and IBitmapControl.
 * Each control reads its value through binding 0 (FirstValue), changes it through SetValue, and
 * calls MarkDirty with push so the new value reaches the plug-in. Switch, contact and overlay
 * share ISwitchControl's stepping press, and the overlay also moves its mouse target as it paints.
 * Radio buttons place every button arithmetically from the first one's corner, using floor and
 * ceiling division so that paint and press visit only the buttons that can be seen or hit.
 */
#include "editor/controls/IBitmapControls.h"

#include <algorithm>
#include <cmath>

#include "editor/IEditorCanvas.h"

namespace
{
// Below this an overlay is off and an invisible switch turns on.
constexpr double kHalfway = 0.5;
// The frames of a radio button: off, on.
constexpr int kButtonOffFrame = 1;
constexpr int kButtonOnFrame = 2;
// The frame a masked bitmap shows.
constexpr int kMaskedFrame = 1;

// Binding 0 takes v; nothing without bindings.
void SetValue(IControl& control, double v)
{
    if (control.Bindings().Count() > 0)
        control.Bindings().SetBindingValue(0, v);
}

// Floor and ceiling of a / b, for b > 0.
long long FloorDivide(long long a, long long b)
{
    // Truncating division already floors for a >= 0; for negative a, (b - 1 - a) / b is the
    // ceiling of -a / b. Example: a = -5, b = 4 gives -((3 + 5) / 4) = -2, the floor of -1.25.
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}
long long CeilDivide(long long a, long long b)
{
    // This is the negated floor of the negation: a = 5, b = 4 gives -FloorDivide(-5, 4) = -(-2) =
    // 2.
    return -FloorDivide(-a, b);
}

ParamBindingSet OneBinding(IPlugBase* plug, int paramIndex)
{
    return ParamBindingSet(plug, paramIndex, ParamBindingOptions());
}

// How far a switch moves a press: 1 with fewer than two frames, else one
// frame's share of 0..1.
double SwitchStep(int frames)
{
    // Five frames step by 0.25, so presses visit 0, 0.25, 0.5, 0.75 and 1, one value per frame.
    return frames < 2 ? 1.0 : 1.0 / (frames - 1);
}
} // namespace

// ---- switch ----

ISwitchControl::ISwitchControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                               const IBlendMode& blend)
    : IBitmapControl(plug, x, y, OneBinding(plug, paramIndex), image, blend)
{
    SetDoubleClickAsPress(true);
}

void ISwitchControl::PressAction(int, int, const IMouseKeys& keys)
{
    if (keys.right)
    {
        // A disabled prompt ends the press here, with no wrap check and no push.
        if (PromptDisabled())
            return;
        OpenValuePrompt();
    }
    else
    {
        // A one-frame strip steps by 1: 0 goes to 1, and 1 goes to 2, which the wrap below returns
        // to 0.
        SetValue(*this, FirstValue() + SwitchStep(Image().frames));
    }
    // Past the last frame, or no number at all: back to the first.
    if (!(FirstValue() <= kSwitchWrapAbove))
        SetValue(*this, 0.0);
    // The push also follows a right-button prompt, sending the current, possibly wrapped, value.
    MarkDirty(/*push=*/true);
}

// ---- contact ----

IContactControl::IContactControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                                 const IBlendMode& blend)
    : ISwitchControl(plug, x, y, paramIndex, image, blend)
{
}

void IContactControl::ReleaseAction(int, int)
{
    // Release always returns to 0, whatever the press stepped to, and pushes it.
    SetValue(*this, 0.0);
    MarkDirty(/*push=*/true);
}

// ---- overlay ----

IBitmapOverlayControl::IBitmapOverlayControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                                             const IBounds& targetArea, const IBlendMode& blend)
    : ISwitchControl(plug, x, y, paramIndex, image, blend), mTargetArea(targetArea)
{
}

bool IBitmapOverlayControl::Paint(IEditorCanvas* canvas)
{
    // NaN is not below 0.5, so a NaN value shows the frame. The mouse target is switched only
    // here, so it follows a value change once the control has been painted.
    if (FirstValue() < kHalfway)
    {
        SetTargetBounds(mTargetArea);
        return true;
    }
    SetTargetBounds(DrawBounds());
    return IBitmapControl::Paint(canvas);
}

// ---- menu bitmap ----

IBitmapMenuControl::IBitmapMenuControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                                       const IBlendMode& blend)
    : IBitmapControl(plug, x, y, OneBinding(plug, paramIndex), image, blend)
{
    SetDoubleClickAsPress(true);
}

void IBitmapMenuControl::PressAction(int, int, const IMouseKeys& keys)
{
    // A press with neither of these buttons does nothing.
    if (keys.left || keys.right)
        OpenValuePrompt();
}

// ---- masked vertical bitmap ----

IMaskedVerticalBitmapControl::IMaskedVerticalBitmapControl(IPlugBase* plug, int x, int y, int paramIndex,
                                                           const IBitmapStrip& image, const IBlendMode& blend)
    : IBitmapControl(plug, x, y, OneBinding(plug, paramIndex), image, blend)
{
    SetDoubleClickAsPress(true);
}

IBounds IMaskedVerticalBitmapControl::UncoveredBounds(double v) const
{
    // Values outside 0..1 (or none) would move the edge out of the bounds.
    const double shown = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    IBounds rect = DrawBounds();
    // The top edge rises from the bottom by the shown share of the height, truncated. Bounds
    // 10..110 at v = 0.25 give top (int)(110 - 25) = 85, and v = 0 leaves an empty rectangle.
    rect.top = static_cast<int>(rect.bottom - (rect.bottom - rect.top) * shown);
    return rect;
}

bool IMaskedVerticalBitmapControl::Paint(IEditorCanvas* canvas)
{
    return canvas->DrawBitmapFrame(ImageForDrawing(), UncoveredBounds(FirstValue()), kMaskedFrame, &BlendMode());
}

// ---- invisible areas ----

IInvisibleSwitchControl::IInvisibleSwitchControl(IPlugBase* plug, const IBounds& bounds, int paramIndex)
    : IControl(plug, bounds, paramIndex, IBlendMode{kBlendCopy, 1.0f})
{
    SetPromptDisabled(true);
}

bool IInvisibleSwitchControl::Paint(IEditorCanvas*)
{
    return true;
}

void IInvisibleSwitchControl::PressAction(int, int, const IMouseKeys&)
{
    SetValue(*this, FirstValue() < kHalfway ? 1.0 : 0.0);
    MarkDirty(/*push=*/true);
}

ITooltipControl::ITooltipControl(IPlugBase* plug, const IBounds& bounds, int paramIndex)
    : IControl(plug, bounds, paramIndex, IBlendMode{kBlendCopy, 1.0f})
{
    SetPromptDisabled(true);
}

bool ITooltipControl::Paint(IEditorCanvas*)
{
    return true;
}

// ---- radio buttons ----

IRadioButtonsControl::IRadioButtonsControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, int buttons,
                                           const IBitmapStrip& image, int direction)
    : IControl(plug, bounds, paramIndex, IBlendMode()), mImage(image), mLeft(bounds.left), mTop(bounds.top),
      mButtonWidth(image.width), mButtonHeight(image.frames > 0 ? image.height / image.frames : image.height),
      mCount(std::max(buttons, 0)), mHorizontal(direction == kDirectionHorizontal)
{
}

int IRadioButtonsControl::ButtonCount() const
{
    return mCount;
}

long long IRadioButtonsControl::Pitch() const
{
    return mHorizontal ? mButtonWidth : mButtonHeight;
}

IBounds IRadioButtonsControl::ButtonBounds(int i) const
{
    if (i < 0 || i >= mCount)
        return IBounds();
    // The product is computed in long long because Pitch() is long long, so a large index times
    // the pitch cannot overflow int.
    const long long step = i * Pitch();
    return IBounds::Spanning(mLeft + (mHorizontal ? step : 0), mTop + (mHorizontal ? 0 : step), mButtonWidth,
                             mButtonHeight);
}

void IRadioButtonsControl::ButtonsWithin(long long extent, int* first, int* end) const
{
    // Buttons without size along the row have no area to draw.
    const long long pitch = Pitch();
    // Example: start = -100, pitch = 30 and extent = 600 give first = floor(100 / 30) = 3 (button
    // 3 spans -10..20) and end = ceil(700 / 30) = 24, capped at the count, so a long row costs
    // only the buttons that are visible.
    const long long start = mHorizontal ? mLeft : mTop;
    *first = *end = 0;
    if (pitch <= 0)
        return;
    // Button i spans start + i * pitch .. start + (i + 1) * pitch.
    *first = static_cast<int>(std::clamp<long long>(FloorDivide(-start, pitch), 0, mCount));
    *end = static_cast<int>(std::clamp<long long>(CeilDivide(extent - start, pitch), *first, mCount));
}

int IRadioButtonsControl::ButtonAt(int x, int y) const
{
    const long long pitch = Pitch();
    if (pitch <= 0)
        return -1;
    const long long along = mHorizontal ? static_cast<long long>(x) - mLeft : static_cast<long long>(y) - mTop;
    // Floor rather than truncation, so a point just before the first button (along = -1) gives -1
    // instead of button 0.
    const long long i = FloorDivide(along, pitch);
    if (i < 0 || i >= mCount)
        return -1;
    const IBounds rect = ButtonBounds(static_cast<int>(i));
    // The index settles only the axis along the row; the rectangle test also rejects points beside
    // the row and buttons of zero size.
    return !rect.Empty() && rect.Contains(x, y) ? static_cast<int>(i) : -1;
}

int IRadioButtonsControl::SelectedButton(double v) const
{
    const int last = ButtonCount() - 1;
    if (last < 0)
        return -1;
    // Rounds to the nearest button: five buttons at v = 0.6 give 4 * 0.6 + 0.5 = 2.9, button 2.
    // NaN and negative positions fall to 0, and anything at or past the end gives the last button.
    const double position = last * v + 0.5;
    if (!(position >= 0.0))
        return 0;
    return position >= last ? last : static_cast<int>(position);
}

bool IRadioButtonsControl::Paint(IEditorCanvas* canvas)
{
    const int selected = SelectedButton(FirstValue());
    int first = 0, end = 0;
    // Clipping uses the canvas size along the row only, so buttons past that edge are neither
    // drawn nor visited.
    ButtonsWithin(mHorizontal ? canvas->Width() : canvas->Height(), &first, &end);
    for (int i = first; i < end; ++i)
    {
        const int frame = i == selected ? kButtonOnFrame : kButtonOffFrame;
        canvas->DrawBitmapFrame(&mImage, ButtonBounds(i), frame, &BlendMode());
    }
    return true;
}

void IRadioButtonsControl::PressAction(int x, int y, const IMouseKeys& keys)
{
    if (keys.right)
    {
        // Returning before MarkDirty means a right click pushes nothing.
        OpenValuePrompt();
        return;
    }
    // With four buttons, a press on button 2 sets 2 / 3.
    const int i = ButtonAt(x, y);
    // A single button stands for 0: i / (buttons - 1) would divide by 0.
    if (i >= 0)
        SetValue(*this, mCount > 1 ? static_cast<double>(i) / (mCount - 1) : 0.0);
    // This runs even when the press hit no button, so the unchanged value is pushed again.
    MarkDirty(/*push=*/true);
}
