// The knobs: the drag rule they share (gearing, a four times slower drag
// with the right button, discrete stepping through remainder-keeping
// accumulators, alt-click to the default) and the knob that shows one frame
// of an image strip, the knobs that turn an image or draw a line, and the
// meter.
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

// A knob that shows the strip's frame for the value stretched over any
// bounds.
class IKnobOverlayControl : public IKnobControl
{
public:
    // [editor][allocates]
    IKnobOverlayControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings,
                        const IBitmapStrip& image, int direction, double gearing, bool discrete);

    bool Paint(IEditorCanvas* canvas) override; // [editor]

private:
    IBitmapStrip mImage;
};

// A knob that turns its whole image about the centre of its bounds (moved
// down by the y offset) by start + (end - start) * value radians.
class IKnobRotaterControl : public IKnobControl
{
public:
    // Bounds of one frame's size at (x, y). [editor][allocates]
    IKnobRotaterControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image, double startAngle,
                        double endAngle, int yOffset, int direction, double gearing, bool discrete);

    bool Paint(IEditorCanvas* canvas) override; // [editor]

private:
    IBitmapStrip mImage;
    double mStartAngle = 0.0; // radians
    double mEndAngle = 0.0;   // radians
    std::int32_t mYOffset = 0;
};

// A knob that turns its mask and top images over a fixed base image by
// start + (end - start) * value radians.
class IKnobRotatingMaskControl : public IKnobControl
{
public:
    // Bounds of one frame of the base image at (x, y). [editor][allocates]
    IKnobRotatingMaskControl(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& base,
                             const IBitmapStrip& mask, const IBitmapStrip& top, double startAngle, double endAngle,
                             int direction, double gearing, bool discrete);

    bool Paint(IEditorCanvas* canvas) override; // [editor]

private:
    IBitmapStrip mBase;
    IBitmapStrip mMask;
    IBitmapStrip mTop;
    double mStartAngle = 0.0; // radians
    double mEndAngle = 0.0;   // radians
};

// A knob drawn as a line from the inner to the outer radius around the
// centre of its bounds, at start + (end - start) * value radians: 0 points
// straight up, growing angles turn clockwise. Blend kind 1 (copy), weight 1.
class IKnobLineControl : public IKnobControl
{
public:
    // An outer radius of 0 becomes half the bounds' width.
    // [editor][allocates]
    IKnobLineControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, const IColour& colour, float innerRadius,
                     float outerRadius, float startAngle, float endAngle, int direction, double gearing, bool discrete);

    bool Paint(IEditorCanvas* canvas) override; // [editor]

    // [editor]
    float InnerRadius() const { return mInnerRadius; }
    float OuterRadius() const { return mOuterRadius; }

private:
    IColour mColour;
    float mStartAngle = 0.0f; // radians
    float mEndAngle = 0.0f;   // radians
    float mInnerRadius = 0.0f;
    float mOuterRadius = 0.0f;
};

// A display-only strip of frames: ignores presses and drags, repaints on
// every timer tick, and keeps two readings for classes that show them.
class IMeterControl : public IKnobMultiControl
{
public:
    // Vertical, gearing 4, continuous, readings 0. [editor][allocates]
    IMeterControl(IPlugBase* plug, int paramIndex, int x, int y, const IBitmapStrip& image);

    void MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys) override; // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override;               // [editor]
    bool NeedsRedraw() override;                                                   // [editor]
    // Store the readings. [editor]
    virtual void SetReadingA(double reading);
    virtual void SetReadingB(double reading);

    // [editor]
    double ReadingA() const { return mReadingA; }
    double ReadingB() const { return mReadingB; }

private:
    double mReadingA = 0.0;
    double mReadingB = 0.0;
};
