/*
 * Knob-style controls that turn mouse drags into binding 0's value and paint it as an image frame,
 * a rotated image, a rotated masked image or a line. MouseDrag asks DraggedValue for the moved
 * value. ContinuousValue scales the drag by the draw bounds' size, the gearing and the slowdown.
 * DiscreteValue instead counts pixels per direction until they reach slowdown times gearing, then
 * moves by parameter steps and clears the count. MouseDrag clamps the result to 0..1, stores it
 * and pushes it. The meter reuses the multi-frame knob but ignores presses and drags and asks for
 * a redraw on every pass.
 */
#include "editor/controls/IKnobControls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"

namespace
{
// Drag slowdown by the right button: released, held.
constexpr double kSlowdownByRightButton[2] = {1.0, 4.0};
// The meter's fixed drag settings (it never drags).
constexpr double kMeterGearing = 4.0;

// Degrees in a radian, for the masked blit.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Draws image's frame for the control's value into its draw bounds.
bool PaintFrameForValue(IControl& control, IEditorCanvas* canvas, IBitmapStrip* image, IBlendMode* blend)
{
    // With 5 frames and value 0.6 this is (int)(4 * 0.6 + 0.5) + 1 = 3.
    const int frame = FrameForValue(image->frames, control.FirstValue());
    return canvas->DrawBitmapFrame(image, control.DrawBounds(), frame, blend);
}

// A set of one binding to paramIndex with default options: not read-only, no offset parameter,
// stride 1.
ParamBindingSet OneBinding(IPlugBase* plug, int paramIndex)
{
    return ParamBindingSet(plug, paramIndex, ParamBindingOptions());
}
} // namespace

// ---- knob ----

IKnobControl::IKnobControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings, int direction,
                           double gearing, bool discrete)
    : IControl(plug, bounds, bindings, IBlendMode()), mDirection(direction), mGearing(gearing), mDiscrete(discrete)
{
}

// Vertical example: top 0, bottom 100, dy -10 (upward), gearing 4, no slowdown gives value + (-10
// / -100) / 4 = value + 0.025. A zero-size span leaves the value as it is rather than dividing by
// zero, and the result is not clamped here.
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

// Vertical example: gearing 4, button released, so the threshold is 4. Drags of dy -3 then -2 add
// up to -5, which is 5 pixels. With range 0..10 and step 1, delta = 5 * 1 / 10 / 4 = 0.125, and
// the negative (upward) count adds it. Below the threshold it returns false and the value stays.
bool IKnobControl::DiscreteValue(const IPlugParam& p, int dx, int dy, double slowdown, double* moved)
{
    double min = 0.0;
    double max = 0.0;
    p.Range(&min, &max);
    const double value = Bindings().BindingValue(0);
    const double threshold = slowdown * mGearing;
    if (mDirection == kDirectionVertical)
    {
        // The count carries movement below the threshold across drag events; only a completed move
        // clears it, and the other direction's count is kept.
        mVerticalSteps += dy;
        const int pixels = std::abs(mVerticalSteps);
        if (pixels < threshold)
            return false;
        // A range with equal ends would divide by zero, so it moves nothing.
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
    // Holding the right button slows the drag fourfold and also raises the discrete threshold
    // fourfold.
    const double slowdown = kSlowdownByRightButton[keys.right ? 1 : 0];
    // Discrete stepping needs a real parameter for its range and step; a binding that resolves to
    // none drags continuously even when mDiscrete is set.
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
    // When no discrete step is reached the value is unchanged, yet MarkDirty still pushes the
    // current value again.
    if (DraggedValue(dx, dy, keys, &moved))
        Bindings().SetBindingValue(0, std::clamp(moved, 0.0, 1.0));
    MarkDirty(/*push=*/true);
}

void IKnobControl::PressAction(int, int, const IMouseKeys& keys)
{
    // Only an alt press acts; it resets binding 0 to its parameter's default.
    if (!keys.alt || Bindings().Count() == 0)
        return;
    // A binding that stands for no parameter gets the default -1, and PushBinding then sends
    // nothing because it resolves to none.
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
    return PaintFrameForValue(*this, canvas, &mImage, &BlendMode());
}

// ---- overlay knob ----

IKnobOverlayControl::IKnobOverlayControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings,
                                         const IBitmapStrip& image, int direction, double gearing, bool discrete)
    : IKnobControl(plug, bounds, bindings, direction, gearing, discrete), mImage(image)
{
}

bool IKnobOverlayControl::Paint(IEditorCanvas* canvas)
{
    return PaintFrameForValue(*this, canvas, &mImage, &BlendMode());
}

// ---- rotating knobs ----

IKnobRotaterControl::IKnobRotaterControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image,
                                         double startAngle, double endAngle, int yOffset, int direction, double gearing,
                                         bool discrete)
    : IKnobControl(plug, FrameBoundsAt(x, y, image), OneBinding(plug, paramIndex), direction, gearing, discrete),
      mImage(image), mStartAngle(startAngle), mEndAngle(endAngle), mYOffset(yOffset)
{
}

bool IKnobRotaterControl::Paint(IEditorCanvas* canvas)
{
    const IBounds& b = DrawBounds();
    // The angle runs linearly with the value; start -2, end 2 and value 0.25 give -1.
    const double angle = mStartAngle + (mEndAngle - mStartAngle) * FirstValue();
    // The centre uses integer division, so odd widths round toward zero.
    return canvas->BlitRotated(&mImage, (b.left + b.right) / 2, (b.top + b.bottom) / 2, angle, mYOffset, &BlendMode());
}

IKnobRotatingMaskControl::IKnobRotatingMaskControl(IPlugBase* plug, int x, int y, int paramIndex,
                                                   const IBitmapStrip& base, const IBitmapStrip& mask,
                                                   const IBitmapStrip& top, double startAngle, double endAngle,
                                                   int direction, double gearing, bool discrete)
    : IKnobControl(plug, FrameBoundsAt(x, y, base), OneBinding(plug, paramIndex), direction, gearing, discrete),
      mBase(base), mMask(mask), mTop(top), mStartAngle(startAngle), mEndAngle(endAngle)
{
}

bool IKnobRotatingMaskControl::Paint(IEditorCanvas* canvas)
{
    const IBounds& b = DrawBounds();
    const double angle = mStartAngle + (mEndAngle - mStartAngle) * FirstValue();
    // The masked blit takes degrees.
    return canvas->BlitRotatedMask(&mBase, &mMask, &mTop, b.left, b.top, angle * kDegreesPerRadian, &BlendMode());
}

// ---- line knob ----

IKnobLineControl::IKnobLineControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, const IColour& colour,
                                   float innerRadius, float outerRadius, float startAngle, float endAngle,
                                   int direction, double gearing, bool discrete)
    : IKnobControl(plug, bounds, OneBinding(plug, paramIndex), direction, gearing, discrete), mColour(colour),
      mStartAngle(startAngle), mEndAngle(endAngle), mInnerRadius(innerRadius),
      mOuterRadius(outerRadius == 0.0f ? (bounds.right - bounds.left) * 0.5f : outerRadius)
{
    // The line knob always draws with copy blending at weight 1. An outer radius of 0 was replaced
    // above by half the bounds' width, so a width of 40 gives 20.
    BlendMode() = {kBlendCopy, 1.0f};
}

bool IKnobLineControl::Paint(IEditorCanvas* canvas)
{
    const IBounds& b = DrawBounds();
    const float value = static_cast<float>(FirstValue());
    const float angle = mStartAngle + (mEndAngle - mStartAngle) * value;
    const float cx = (b.left + b.right) * 0.5f;
    const float cy = (b.top + b.bottom) * 0.5f;
    // Angle 0 points straight up: sin 0 = 0 and cos 0 = 1 put the end at cy - r. Growing angles
    // turn clockwise on screen.
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    return canvas->StrokeLine(mColour, cx + mInnerRadius * s, cy - mInnerRadius * c, cx + mOuterRadius * s,
                              cy - mOuterRadius * c, &BlendMode(), /*antialias=*/true);
}

// ---- meter ----

IMeterControl::IMeterControl(IPlugBase* plug, int paramIndex, int x, int y, const IBitmapStrip& image)
    : IKnobMultiControl(plug, x, y, OneBinding(plug, paramIndex), image, kDirectionVertical, kMeterGearing,
                        /*discrete=*/false)
{
}

// A meter only displays; dragging never changes its value.
void IMeterControl::MouseDrag(int, int, int, int, const IMouseKeys&)
{
}

// Presses are ignored as well, so the alt reset of the knob base does not apply.
void IMeterControl::PressAction(int, int, const IMouseKeys&)
{
}

bool IMeterControl::NeedsRedraw()
{
    // Always true, so the meter is repainted on every pass whether or not its value changed.
    return true;
}

void IMeterControl::SetReadingA(double reading)
{
    // Only stored; the painted frame still comes from binding 0's value.
    mReadingA = reading;
}

void IMeterControl::SetReadingB(double reading)
{
    mReadingB = reading;
}
