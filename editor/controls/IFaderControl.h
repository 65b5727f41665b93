// A fader: a handle image that travels along a track, its position the
// value (1 at the right end or at the top). A press puts the handle under
// the pointer, a drag follows it, the right button prompts for a value.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>

#include "editor/controls/IKnobControls.h"

class IFaderControl : public IControl
{
public:
    // Bounds of the whole handle image across, travel pixels along the
    // direction (edges saturating at the int range); the handle's length is
    // the image's along it. A travel not longer than the handle leaves no
    // room to move: such a fader ignores the pointer (HasTravel). Blend
    // kind 0, weight 1. [editor][allocates]
    IFaderControl(IPlugBase* plug, int x, int y, int travel, int paramIndex, const IBitmapStrip& handle, int direction);

    bool Paint(IEditorCanvas* canvas) override; // [editor]
    // Right button: the value prompt; otherwise the handle jumps to the
    // pointer. [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override;
    // The handle follows the pointer. [editor]
    void MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys) override;

    // The handle's rectangle at value v (negative: the current value).
    // [editor]
    IBounds FaderHandleBounds(double v) const;
    // Value := the pointer's place along the track, not clamped (the binding
    // clamps what it sends), pushed. [editor]
    void MoveFaderTo(int x, int y);

    // [editor]
    bool HasTravel() const { return mTravel > mHandleLength; }
    int Travel() const { return mTravel; }
    int HandleLength() const { return mHandleLength; }
    int Direction() const { return mDirection; }

private:
    std::int32_t mTravel = 0;       // pixels
    std::int32_t mHandleLength = 0; // pixels along the travel
    IBitmapStrip mHandle;
    std::int32_t mDirection = kDirectionVertical;
};
