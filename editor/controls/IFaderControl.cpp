#include "editor/controls/IFaderControl.h"

#include "core/Helpers.h"
#include "editor/IEditorCanvas.h"

namespace
{
// The whole handle image at (x, y), stretched to travel along direction;
// the far edges saturate at the int range.
IBounds TrackBounds(int x, int y, int travel, const IBitmapStrip& handle, int direction)
{
    const bool horizontal = direction == kDirectionHorizontal;
    return IBounds::Spanning(x, y, horizontal ? travel : handle.width, horizontal ? handle.height : travel);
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
    // The handle's place in 64 bits: a track may reach the end of the int
    // range, and the handle's edges saturate there.
    const long long room = static_cast<long long>(mTravel) - mHandleLength;
    const long long shiftRight = mDirection == kDirectionHorizontal ? TruncateToInt(room * v) : 0;
    const long long shiftDown = mDirection == kDirectionVertical ? TruncateToInt(room * (1.0 - v)) : 0;
    return IBounds::Spanning(track.left + shiftRight, track.top + shiftDown, mHandle.width, mHandle.height);
}

void IFaderControl::MoveFaderTo(int x, int y)
{
    if (!HasTravel())
        return;
    const IBounds& track = DrawBounds();
    // In double: the distances may exceed the int range.
    const double room = static_cast<double>(mTravel) - mHandleLength;
    const double halfHandle = mHandleLength / 2;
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
