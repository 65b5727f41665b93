/*
 * The platform-free part of the editor: an owning, ordered control list with the background at
 * index 0, mouse routing through one captured control, dirty-rectangle collection and repaint,
 * parameter values pushed into bound controls, and a queue of GUI parameter changes. A press
 * records the captured index and pointer position, drags report deltas from that position, and the
 * release clears both. Painting runs in list order, so later controls cover earlier ones, and
 * hit-testing runs the other way.
 */
#include "editor/IEditorCanvas.h"

#include <new>

#include "core/IPlugBase.h"
#include "editor/controls/IControl.h"

namespace
{
// The press that captures a control without MouseDown: both buttons with
// ctrl and alt.
bool IsFourKeyPress(const IMouseKeys& keys)
{
    return keys.left && keys.right && keys.ctrl && keys.alt;
}

// Blend of the background: copy, opaque.
constexpr IBlendMode kOpaqueCopy = {kBlendCopy, 1.0f};
MessageDialogHook gMessageDialogHook = nullptr;

} // namespace

MessageDialogHook SetMessageDialogHook(MessageDialogHook hook)
{
    const MessageDialogHook previous = gMessageDialogHook;
    gMessageDialogHook = hook;
    return previous;
}

MessageDialogHook InstalledMessageDialogHook()
{
    return gMessageDialogHook;
}

IEditorCanvas::IEditorCanvas(IPlugBase* plug, int width, int height, int framesPerSecond)
    : mPlug(plug), mWidth(width), mHeight(height),
      mFramesPerSecond(framesPerSecond > 0 ? framesPerSecond : kDefaultFramesPerSecond)
{
}

void IEditorCanvas::EditorSize(int* width, int* height) const
{
    if (width)
        *width = mWidth;
    if (height)
        *height = mHeight;
}

IEditorCanvas* CanvasOf(const IPlugBase* plug)
{
    return plug ? static_cast<IEditorCanvas*>(plug->Editor()) : nullptr;
}

IEditorCanvas::~IEditorCanvas()
{
    // Deleting from the end keeps the lower indices valid while the loop runs.
    for (int i = mControls.Count() - 1; i >= 0; --i)
    {
        delete mControls.Get(i);
        mControls.DeleteAt(i);
    }
}

// ---- control list ----

int IEditorCanvas::AddControl(IControl* control)
{
    if (!mControls.Append(control))
    {
        delete control;
        return -1;
    }
    return mControls.Count() - 1;
}

IControl* IEditorCanvas::MakeBackground(const IBitmapStrip& strip, int paramIndex)
{
    const ParamBindingSet bindings(mPlug, paramIndex < 0 ? -1 : paramIndex, ParamBindingOptions());
    return new IBitmapControl(mPlug, /*x=*/0, /*y=*/0, bindings, strip, kOpaqueCopy);
}

int IEditorCanvas::InsertBackground(int id, const char* fileName, int paramIndex, int frames, bool wheelOverride)
{
    const IBitmapStrip strip = LoadBitmapStrip(id, fileName, frames, /*sideBySide=*/false, /*useCache=*/true);
    mWheelOverride = wheelOverride;
    // The background goes to index 0, so an overriding wheel always reaches it; controls already
    // attached move up one index.
    mWheelTarget = 0;
    IControl* background = MakeBackground(strip, paramIndex);
    if (!mControls.InsertAt(0, background))
    {
        delete background;
        throw std::bad_alloc();
    }
    return 0;
}

// ---- mouse ----

int IEditorCanvas::ControlIndexAt(int x, int y) const
{
    // Control gives null for -1 or any index outside the list, so without a capture the search
    // falls through to hit-testing.
    if (Control(mCaptured))
        return mCaptured;
    // Walks from the last attached down, since later controls are painted over earlier ones.
    for (int i = mControls.Count() - 1; i >= 0; --i)
    {
        IControl* control = mControls.Get(i);
        if (!control->IsHidden() && !control->IsGrayed() && control->ContainsPoint(x, y))
            return i;
    }
    return -1;
}

void IEditorCanvas::ReleaseCapture(int x, int y, bool sendMouseUp)
{
    IControl* control = Control(mCaptured);
    // The capture is cleared before MouseUp is sent, so a call from MouseUp back into the canvas
    // finds no capture and no second MouseUp follows.
    mCaptured = -1;
    mLastX = -1;
    mLastY = -1;
    if (control && sendMouseUp)
        control->MouseUp(x, y);
}

void IEditorCanvas::PressControl(int i, int x, int y, const IMouseKeys& keys)
{
    mCaptured = i;
    mLastX = x;
    mLastY = y;
    if (!IsFourKeyPress(keys))
        Control(i)->MouseDown(x, y, keys);
}

void IEditorCanvas::MouseDownAt(int x, int y, const IMouseKeys& keys)
{
    // A second button during a press: the first press keeps the capture
    // and its gesture.
    if (Control(mCaptured))
        return;
    // No captured control exists at this point, so this only resets the capture index and last
    // position to -1.
    ReleaseCapture(x, y, /*sendMouseUp=*/false);
    const int i = ControlIndexAt(x, y);
    if (i >= 0)
        PressControl(i, x, y, keys);
}

void IEditorCanvas::MouseUpAt(int x, int y)
{
    ReleaseCapture(x, y, /*sendMouseUp=*/true);
}

void IEditorCanvas::MouseDragAt(int x, int y, const IMouseKeys& keys)
{
    IControl* control = Control(mCaptured);
    if (!control || (x == mLastX && y == mLastY))
        return;
    // Deltas are from the last reported position: from (10, 20) to (13, 18) gives dx 3 and dy -2.
    const int dx = x - mLastX;
    const int dy = y - mLastY;
    mLastX = x;
    mLastY = y;
    control->MouseDrag(x, y, dx, dy, keys);
}

bool IEditorCanvas::DoubleClickAt(int x, int y, const IMouseKeys& keys)
{
    if (Control(mCaptured))
        return false;
    ReleaseCapture(x, y, /*sendMouseUp=*/false);
    const int i = ControlIndexAt(x, y);
    if (i < 0)
        return false;
    IControl* control = Control(i);
    // A control that does not take the double click as a press gets MouseDoubleClick and stays
    // uncaptured.
    if (!control->DoubleClickAsPress())
    {
        control->MouseDoubleClick(x, y, keys);
        return false;
    }
    mCaptured = i;
    mLastX = x;
    mLastY = y;
    // Unlike PressControl, MouseDown is sent even for the four-key press.
    control->MouseDown(x, y, keys);
    return true;
}

void IEditorCanvas::MouseWheelAt(int x, int y, const IMouseKeys& keys, int notches)
{
    // With the override every wheel goes to index 0 wherever the pointer is; with an empty list
    // Control gives null and nothing is sent.
    IControl* control = mWheelOverride ? Control(mWheelTarget) : Control(ControlIndexAt(x, y));
    if (control)
        control->MouseWheel(x, y, keys, notches);
}

bool IEditorCanvas::MouseHoverAt(int x, int y, const IMouseKeys& keys)
{
    if (!mHoverHandling)
        return false;
    const int i = ControlIndexAt(x, y);
    IControl* previous = Control(mHovered);
    if (i >= 0)
    {
        mLastX = x;
        mLastY = y;
        // The new control is hovered before the previous one is told it was left; staying on one
        // control sends no MouseLeave.
        Control(i)->MouseHover(x, y, keys);
        if (previous && mHovered != i)
            previous->MouseLeave();
        mHovered = i;
    }
    else if (previous)
    {
        previous->MouseLeave();
        mHovered = -1;
    }
    return true;
}

void IEditorCanvas::MouseLeftEditor()
{
    for (int i = 0; i < mControls.Count(); ++i)
        mControls.Get(i)->MouseLeave();
    mHovered = -1;
}

// ---- repainting ----

bool IEditorCanvas::CollectDirtyRect(IBounds& rect)
{
    bool dirty = false;
    for (int i = 0; i < mControls.Count(); ++i)
    {
        IControl* control = mControls.Get(i);
        if (!control->NeedsRedraw())
            continue;
        dirty = true;
        const IBounds& bounds = control->DrawBounds();
        // A dirty control with empty bounds still makes the pass dirty but adds no area, so rect
        // can come back empty with true.
        if (bounds.Empty())
            continue;
        // The first non-empty bounds are taken as they are: {0,0,10,10} then {5,5,20,15} give
        // {0,0,20,15}.
        rect = rect.Empty() ? bounds : rect.Union(bounds);
    }
    if (dirty)
    {
        mCleanPasses = 0;
        return true;
    }
    // Any dirty pass resets the count; 21 clean passes in a row give one IdleTick round and
    // counting starts again.
    if (++mCleanPasses >= kCleanPassesBeforeIdle)
    {
        TickAllControls();
        mCleanPasses = 0;
    }
    return false;
}

bool IEditorCanvas::RedrawRect(const IBounds& rect, void* deviceContext)
{
    mPaintRect = rect;
    if (mControls.Count() == 0)
        return true;
    std::vector<IControl*> painted;
    for (int i = 0; i < mControls.Count(); ++i)
    {
        IControl* control = mControls.Get(i);
        if (!control->IsHidden() && control->DrawBounds().Overlaps(rect))
            painted.push_back(control);
        // Every control, hidden or outside rect too, is marked clean before any Paint runs, so a
        // control that dirties itself while painting stays dirty for the next pass.
        control->MarkClean();
    }
    for (IControl* control : painted)
        control->Paint(this);
    return deviceContext ? PresentRect(deviceContext, rect) : PresentToWindow(rect);
}

void IEditorCanvas::MarkAllControlsDirty()
{
    for (int i = 0; i < mControls.Count(); ++i)
        mControls.Get(i)->MarkDirty(/*push=*/false);
}

void IEditorCanvas::TickAllControls()
{
    for (int i = 0; i < mControls.Count(); ++i)
        mControls.Get(i)->IdleTick();
}

// ---- drawing ----

bool IEditorCanvas::DrawBitmapFrame(IBitmapStrip* strip, const IBounds& destination, int frame, IBlendMode* blend)
{
    if (frame == 0)
        return true;
    int sourceX = 0;
    int sourceY = 0;
    if (strip->frames >= 2 && frame >= 1)
    {
        // The frame's start along the stacking direction, rounded.
        const double whole = strip->sideBySide ? strip->width : strip->height;
        // Offsets are spaced by whole / frames and rounded: in a 100-high strip of 3 frames, frame
        // 3 starts at 200 / 3 + 0.5, truncated to 67.
        const int offset = static_cast<int>(whole * (frame - 1) / strip->frames + 0.5);
        (strip->sideBySide ? sourceX : sourceY) = offset;
    }
    return BlitBitmap(strip, destination, sourceX, sourceY, blend);
}

// ---- other operations of this layer ----

void IEditorCanvas::Resize(int width, int height)
{
    mWidth = width;
    mHeight = height;
    // A press in progress gets its release, so its gesture ends.
    ReleaseCapture(mLastX, mLastY, /*sendMouseUp=*/true);
    mPlug->ResizeEditorArea(width, height);
}

// ---- parameter values ----

void IEditorCanvas::UpdateControlsFromPlug(int index, double value, bool normalised)
{
    const IPlugParam* param = mPlug->ParamAt(index);
    if (!param)
        return;
    UpdateControlsNormalized(index, normalised ? value : param->ToNormalized(value));
}

void IEditorCanvas::UpdateControlsNormalized(int index, double normalised)
{
    for (int i = 0; i < mControls.Count(); ++i)
    {
        IControl* control = mControls.Get(i);
        for (int j = 0; j < control->Bindings().Count(); ++j)
            if (control->Bindings().EffectiveParamIndex(j) == index)
                control->TakePlugValue(normalised, j);
    }
}

void IEditorCanvas::QueueParameter(int index, double normalised)
{
    IPlugParam* param = mPlug->ParamAt(index);
    // An unchanged value is neither set nor queued; a repeated change queues the same index again.
    if (!param || normalised == param->NormalizedValue())
        return;
    param->SetFromNormalized(normalised);
    mQueued.push_back(index);
}

void IEditorCanvas::FlushQueue()
{
    // Taken out first: what the flush queues waits for the next one.
    std::vector<std::int32_t> pending;
    pending.swap(mQueued);
    TextBuffer empty;
    for (const std::int32_t index : pending)
    {
        const IPlugParam* param = mPlug->ParamAt(index);
        // Sends the parameter's value at flush time, not the queued one; an index queued twice is
        // sent twice.
        if (param)
            mPlug->SetParameterFromGUI(index, param->NormalizedValue(), empty.Bytes());
    }
}

void IEditorCanvas::DestroyMessageWindow()
{
    // Pending changes are dropped, not flushed.
    ClearQueuedParameters();
}

void IEditorCanvas::ClearQueuedParameters()
{
    mQueued.clear();
}
