#include "editor/controls/IFaderControl.h"

#include "editor/IEditorCanvas.h"

namespace
{
// The whole handle image at (x, y), stretched to travel along direction.
IBounds TrackBounds(int x, int y, int travel, const IBitmapStrip& handle, int direction)
{
    IBounds bounds;
    bounds.left = x;
    bounds.top = y;
    const bool horizontal = direction == kDirectionHorizontal;
    bounds.right = x + (horizontal ? travel : handle.width);
    bounds.bottom = y + (horizontal ? handle.height : travel);
    return bounds;
}
} // namespace

IFaderControl::IFaderControl(IPlugBase* plug, int x, int y, int travel, int paramIndex, const IBitmapStrip& handle,
                             int direction)
    : IControl(plug, TrackBounds(x, y, travel, handle, direction), paramIndex, IBlendMode()), mTravel(travel),
      mHandleLength(direction == kDirectionHorizontal ? handle.width : handle.height), mHandle(handle),
      mDirection(direction)
{
}

IBounds IFaderControl::FaderHandleBounds(double v) const
{
    if (v < 0.0)
        v = Bindings().BindingValue(0);
    const IBounds& track = DrawBounds();
    IBounds bounds = {track.left, track.top, track.left + mHandle.width, track.top + mHandle.height};
    const int room = mTravel - mHandleLength;
    const int shiftRight = mDirection == kDirectionHorizontal ? static_cast<int>(room * v) : 0;
    const int shiftDown = mDirection == kDirectionVertical ? static_cast<int>(room * (1.0 - v)) : 0;
    bounds.left += shiftRight;
    bounds.right += shiftRight;
    bounds.top += shiftDown;
    bounds.bottom += shiftDown;
    return bounds;
}

void IFaderControl::MoveFaderTo(int x, int y)
{
    if (!HasTravel())
        return;
    const IBounds& track = DrawBounds();
    const double room = mTravel - mHandleLength;
    const int halfHandle = mHandleLength / 2;
    if (mDirection == kDirectionHorizontal)
        Bindings().SetBindingValue(0, (x - halfHandle - track.left) / room);
    else if (mDirection == kDirectionVertical)
        Bindings().SetBindingValue(0, 1.0 - (y - halfHandle - track.top) / room);
    MarkDirty(/*push=*/true);
}

bool IFaderControl::Paint(IEditorCanvas* canvas)
{
    return canvas->DrawBitmapFrame(&mHandle, FaderHandleBounds(-1.0), /*frame=*/1, &BlendMode());
}

void IFaderControl::PressAction(int x, int y, const IMouseKeys& keys)
{
    if (keys.right)
    {
        OpenValuePrompt();
        return;
    }
    MoveFaderTo(x, y);
}

void IFaderControl::MouseDrag(int x, int y, int, int, const IMouseKeys&)
{
    MoveFaderTo(x, y);
}
