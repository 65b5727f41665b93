#include "editor/controls/IBitmapControls.h"

#include <algorithm>
#include <climits>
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

ParamBindingSet OneBinding(IPlugBase* plug, int paramIndex)
{
    return ParamBindingSet(plug, paramIndex, ParamBindingOptions());
}

// How far a switch moves a press: 1 with fewer than two frames, else one
// frame's share of 0..1.
double SwitchStep(int frames)
{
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
        if (PromptDisabled())
            return;
        OpenValuePrompt();
    }
    else
    {
        SetValue(*this, FirstValue() + SwitchStep(Image().frames));
    }
    // Past the last frame, or no number at all: back to the first.
    if (!(FirstValue() <= kSwitchWrapAbove))
        SetValue(*this, 0.0);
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
    : IControl(plug, bounds, paramIndex, IBlendMode()), mImage(image)
{
    const int count = std::max(buttons, 0);
    // A count whose list cannot be held leaves the control without buttons.
    if (count > INT_MAX / static_cast<int>(sizeof(IBounds)) ||
        !mButtons.TryResize(count * static_cast<int>(sizeof(IBounds))))
        return;
    const int width = image.width;
    const int height = image.frames > 0 ? image.height / image.frames : image.height;
    const bool horizontal = direction == kDirectionHorizontal;
    IBounds* rects = static_cast<IBounds*>(mButtons.Data());
    for (int i = 0; i < count; ++i)
    {
        const long long left = bounds.left + (horizontal ? static_cast<long long>(i) * width : 0);
        const long long top = bounds.top + (horizontal ? 0 : static_cast<long long>(i) * height);
        rects[i] = IBounds::Spanning(left, top, width, height);
    }
}

int IRadioButtonsControl::ButtonCount() const
{
    return mButtons.Size() / static_cast<int>(sizeof(IBounds));
}

IBounds IRadioButtonsControl::ButtonBounds(int i) const
{
    if (i < 0 || i >= ButtonCount())
        return IBounds();
    return static_cast<const IBounds*>(mButtons.Data())[i];
}

int IRadioButtonsControl::SelectedButton(double v) const
{
    const int last = ButtonCount() - 1;
    if (last < 0)
        return -1;
    const double position = last * v + 0.5;
    if (!(position >= 0.0))
        return 0;
    return position >= last ? last : static_cast<int>(position);
}

bool IRadioButtonsControl::Paint(IEditorCanvas* canvas)
{
    const int selected = SelectedButton(FirstValue());
    for (int i = 0; i < ButtonCount(); ++i)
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
        OpenValuePrompt();
        return;
    }
    const int last = ButtonCount() - 1;
    for (int i = 0; i <= last; ++i)
    {
        const IBounds rect = ButtonBounds(i);
        if (rect.Empty() || !rect.Contains(x, y))
            continue;
        // A single button stands for 0: i / (buttons - 1) would divide by 0.
        SetValue(*this, last > 0 ? static_cast<double>(i) / last : 0.0);
        break;
    }
    MarkDirty(/*push=*/true);
}
