#include "editor/controls/IKnobControls.h"

#include <algorithm>
#include <cstdlib>

#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"

namespace
{
// Drag slowdown by the right button: released, held.
constexpr double kSlowdownByRightButton[2] = {1.0, 4.0};
} // namespace

// ---- knob ----

IKnobControl::IKnobControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings, int direction,
                           double gearing, bool discrete)
    : IControl(plug, bounds, bindings, IBlendMode()), mDirection(direction), mGearing(gearing), mDiscrete(discrete)
{
}

double IKnobControl::ContinuousValue(int dx, int dy, double slowdown) const
{
    const IBounds& b = DrawBounds();
    const double value = Bindings().BindingValue(0);
    // Screen y grows downwards: top - bottom makes an upward drag positive.
    if (mDirection == kDirectionVertical && b.top != b.bottom)
        return value + dy / static_cast<double>(b.top - b.bottom) / mGearing / slowdown;
    if (mDirection == kDirectionHorizontal && b.right != b.left)
        return value + dx / static_cast<double>(b.right - b.left) / mGearing / slowdown;
    return value;
}

bool IKnobControl::DiscreteValue(const IPlugParam& p, int dx, int dy, double slowdown, double* moved)
{
    double min = 0.0;
    double max = 0.0;
    p.Range(&min, &max);
    const double value = Bindings().BindingValue(0);
    const double threshold = slowdown * mGearing;
    if (mDirection == kDirectionVertical)
    {
        mVerticalSteps += dy;
        const int pixels = std::abs(mVerticalSteps);
        if (pixels < threshold)
            return false;
        const double delta = max == min ? 0.0 : pixels * p.Step() / (max - min) / mGearing / slowdown;
        *moved = mVerticalSteps < 0 ? value + delta : value - delta;
        mVerticalSteps = 0;
        return true;
    }
    if (mDirection == kDirectionHorizontal)
    {
        mHorizontalSteps += dx;
        const int pixels = std::abs(mHorizontalSteps);
        if (pixels < threshold)
            return false;
        // The plain distance measured from the minimum through the law: the
        // law clamps to the range, so a distance alone is right only at 0.
        const double delta = p.ToNormalized(min + pixels * p.Step() / mGearing) - p.ToNormalized(min);
        *moved = mHorizontalSteps > 0 ? value + delta : value - delta;
        mHorizontalSteps = 0;
        return true;
    }
    return false;
}

bool IKnobControl::DraggedValue(int dx, int dy, const IMouseKeys& keys, double* moved)
{
    const double slowdown = kSlowdownByRightButton[keys.right ? 1 : 0];
    const int index = Bindings().EffectiveParamIndex(0);
    if (mDiscrete && index >= 0)
        return DiscreteValue(*Plug()->ParamAt(index), dx, dy, slowdown, moved);
    *moved = ContinuousValue(dx, dy, slowdown);
    return true;
}

void IKnobControl::MouseDrag(int, int, int dx, int dy, const IMouseKeys& keys)
{
    if (Bindings().Count() == 0)
        return;
    double moved = 0.0;
    if (DraggedValue(dx, dy, keys, &moved))
        Bindings().SetBindingValue(0, std::clamp(moved, 0.0, 1.0));
    MarkDirty(/*push=*/true);
}

void IKnobControl::PressAction(int, int, const IMouseKeys& keys)
{
    if (!keys.alt || Bindings().Count() == 0)
        return;
    Bindings().SetBindingValue(0, Bindings().BindingDefault(0));
    MarkDirty(/*push=*/true);
}

// ---- multi-frame knob ----

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings,
                                     const IBitmapStrip& image, int direction, double gearing, bool discrete)
    : IKnobControl(plug, FrameBoundsAt(x, y, image), bindings, direction, gearing, discrete), mImage(image)
{
}

bool IKnobMultiControl::Paint(IEditorCanvas* canvas)
{
    const double value = Bindings().Count() > 0 ? Bindings().BindingValue(0) : 0.0;
    return canvas->DrawBitmapFrame(&mImage, DrawBounds(), FrameForValue(mImage.frames, value), &BlendMode());
}
