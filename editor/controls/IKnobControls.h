// The knobs: the drag rule they share (gearing, a four times slower drag
// with the right button, discrete stepping through remainder-keeping
// accumulators, alt-click to the default) and the knob that shows one frame
// of an image strip.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>

#include "editor/controls/IControl.h"

class IPlugParam;

// The axis a knob or a fader follows.
enum IControlDirection : std::int32_t
{
    kDirectionVertical = 0,
    kDirectionHorizontal = 1
};

class IKnobControl : public IControl
{
public:
    // Accumulators 0; blend kind 0, weight 1. [editor][allocates]
    IKnobControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings, int direction, double gearing,
                 bool discrete);

    // Moves binding 0 as DraggedValue says, clamped to 0..1, then pushes
    // every binding (also when nothing moved). [editor]
    void MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys) override;
    // Alt: binding 0 to its default (-1 without a parameter), pushed.
    // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override;

    // [editor]
    int Direction() const { return mDirection; }
    double Gearing() const { return mGearing; }
    bool Discrete() const { return mDiscrete; }
    int VerticalSteps() const { return mVerticalSteps; }
    int HorizontalSteps() const { return mHorizontalSteps; }

protected:
    // Binding 0's value moved by a drag of (dx, dy), not clamped; false when
    // it does not move (a discrete drag below its threshold). Feeds the
    // accumulators. [editor]
    bool DraggedValue(int dx, int dy, const IMouseKeys& keys, double* moved);

private:
    // The value moved continuously: up and right raise it.
    double ContinuousValue(int dx, int dy, double slowdown) const;
    // The value moved by whole steps of parameter p once an accumulator
    // reaches its threshold; false below it.
    bool DiscreteValue(const IPlugParam& p, int dx, int dy, double slowdown, double* moved);

    std::int32_t mDirection = kDirectionVertical;
    double mGearing = 1.0;
    std::int32_t mVerticalSteps = 0;   // pixels not yet turned into a step
    std::int32_t mHorizontalSteps = 0; // the same, horizontally
    bool mDiscrete = false;
};

// A knob that shows the frame of its image strip for the value, as
// IBitmapControl does; bounds of one frame's size at (x, y).
class IKnobMultiControl : public IKnobControl
{
public:
    // [editor][allocates]
    IKnobMultiControl(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings, const IBitmapStrip& image,
                      int direction, double gearing, bool discrete);

    bool Paint(IEditorCanvas* canvas) override; // [editor]

    const IBitmapStrip& Image() const { return mImage; } // [editor]

private:
    IBitmapStrip mImage;
};
