/*
 * Implements a tree of plug-in views drawn into a host port through a table of host drawing calls,
 * each call skipped when the host lacks it. Views link through parent, first-subview and
 * next-sibling pointers, and geometry, port and activation changes recurse down the tree. A view's
 * mFocus names the view in its subtree that holds keyboard focus. Drawing runs between
 * BeginDrawing and EndDrawing, a fixed-depth stack of saved port, clip and origin, usually through
 * the DrawingBracket scope object. Mouse tracking and dragging loop while the button is down,
 * yielding the group lock each pass and using life tokens to stop when a view is deleted
 * meanwhile.
 */
#include "protools/CPlugInView.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "protools/CDAEError.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/ModuleState.h"

namespace
{
// FindViewByID rejects this ID up front, so a view carrying it is never found.
constexpr FourCharCode kNoViewID = MakeFourCharCode("NONE");
// The pen and text modes a bracket starts with.
constexpr std::int16_t kCopyMode = 8;
// Coordinates at which a view counts as parked.
constexpr std::int16_t kParkedRight = 8192;
// Host key characters and the shift modifier.
constexpr std::uint8_t kEnterKey = 3;
constexpr std::uint8_t kTabKey = 9;
constexpr std::uint8_t kReturnKey = 13;
constexpr std::uint8_t kEscapeKey = 27;
// Bit tested in the event modifiers to make Tab move backwards.
constexpr std::uint16_t kShiftModifier = 0x200;

// The module's default view colours and its highlight colour.
constexpr RGBColor kDefaultForeColour = {0x0000, 0x0000, 0x0000};
constexpr RGBColor kDefaultBackColour = {0xFFFF, 0xFFFF, 0xFFFF};
// Replaces the fore colour that GetForeColour reports while a view is highlighted.
constexpr RGBColor kHighlightColour = {0x3333, 0x6666, 0x9999};

// ---- the host's drawing, each call skipped when the host lacks it
const HostLibraryTable& Host()
{
    return HostLibraries();
}

// Answers null when the host lacks GetPort.
OpaqueGrafPtr* CurrentPort()
{
    OpaqueGrafPtr* port = nullptr;
    if (Host().GetPort)
        Host().GetPort(&port);
    return port;
}

void SelectPort(OpaqueGrafPtr* port)
{
    if (Host().SetPort)
        Host().SetPort(port);
}

// The port bounds' top-left, or (0,0) without GetPortBounds. Point is built as {v, h}, so top
// comes first.
Point PortOriginOf(OpaqueGrafPtr* port)
{
    Rect bounds = {0, 0, 0, 0};
    if (Host().GetPortBounds)
        Host().GetPortBounds(port, &bounds);
    return {bounds.top, bounds.left};
}

void SetOrigin(Point origin)
{
    if (Host().SetOrigin)
        Host().SetOrigin(origin.h, origin.v);
}

void ResetModes()
{
    if (Host().PenMode)
        Host().PenMode(kCopyMode);
    if (Host().TextMode)
        Host().TextMode(kCopyMode);
}

HostRegion NewRegion()
{
    return Host().NewRegion ? Host().NewRegion() : nullptr;
}

void DisposeRegion(HostRegion region)
{
    if (region && Host().DisposeRegion)
        Host().DisposeRegion(region);
}

// The new region holds a copy of the current clip and must go to RestoreClip, which reinstates and
// disposes it. It is null if the host cannot make regions.
HostRegion SaveClip()
{
    HostRegion clip = NewRegion();
    if (clip && Host().GetClip)
        Host().GetClip(clip);
    return clip;
}

void RestoreClip(HostRegion clip)
{
    // The region is disposed even when SetClip is missing, so each saved clip region is freed.
    if (clip && Host().SetClip)
        Host().SetClip(clip);
    DisposeRegion(clip);
}

void ClipTo(const Rect& rect)
{
    if (Host().ClipRect)
        Host().ClipRect(&rect);
}

// Clips to area minus hole.
void ClipToDifference(const Rect& area, const Rect& hole)
{
    // Needs both regions and all three host calls. Without any of them it falls back to clipping
    // to the whole area, hole included.
    HostRegion kept = NewRegion();
    HostRegion cut = NewRegion();
    if (kept && cut && Host().RectRegion && Host().DiffRegion && Host().SetClip)
    {
        Host().RectRegion(kept, &area);
        Host().RectRegion(cut, &hole);
        // DiffRegion writes area minus hole back into kept.
        Host().DiffRegion(kept, cut, kept);
        Host().SetClip(kept);
    }
    else
        ClipTo(area);
    DisposeRegion(kept);
    DisposeRegion(cut);
}

// A global rectangle in the selected port's coordinates.
Rect GlobalToLocal(const Rect& rect)
{
    Point topLeft = {rect.top, rect.left};
    Point bottomRight = {rect.bottom, rect.right};
    // Without GlobalToLocal the rectangle comes back unchanged.
    if (Host().GlobalToLocal)
    {
        Host().GlobalToLocal(&topLeft);
        Host().GlobalToLocal(&bottomRight);
    }
    return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

void Invalidate(OpaqueGrafPtr* port, const Rect& rect)
{
    // Does nothing without a port or either host call.
    if (!port || !Host().GetPortWindow || !Host().InvalidateWindowRect)
        return;
    Host().InvalidateWindowRect(Host().GetPortWindow(port), &rect);
}

bool ButtonStillDown()
{
    // False when the host lacks StillDown, which ends every tracking loop at once.
    return Host().StillDown && Host().StillDown() != 0;
}

Point MousePosition(Point fallback)
{
    // Keeps the previous position when the host lacks GetMouse.
    if (Host().GetMouse)
        Host().GetMouse(&fallback);
    return fallback;
}

// Hands the group lock to the host for one wait. True when the view behind
// token still exists afterwards; the group is looked up again every time,
// since the module may have closed it meanwhile.
bool YieldGroupLock(const ViewLifeToken& token)
{
    if (CProcessGroupInterface* group = PlugInGroup())
        group->YieldGroupLock();
    return !token.expired();
}

// ---- deferred updates
struct QueuedView
{
    CPlugInView* view;
    Rect rect;
};

// One shared record holding the port of a deferred update, its rectangle in global coordinates,
// and up to kMaxQueuedViews views waiting to redraw.
struct DeferredUpdate
{
    OpaqueGrafPtr* port = nullptr;
    Rect rect = {0, 0, 0, 0};
    std::array<QueuedView, CPlugInView::kMaxQueuedViews> queue = {};
    int count = 0;
};

DeferredUpdate& Deferred()
{
    // A function-local static created on first use and shared by all views.
    static DeferredUpdate deferred;
    return deferred;
}

void Enqueue(CPlugInView* view, const Rect& rect)
{
    DeferredUpdate& deferred = Deferred();
    // A view already queued has its rectangle grown to the union instead of taking a second slot:
    // {0,0,10,10} then {5,5,20,20} leaves {0,0,20,20}.
    for (int i = 0; i < deferred.count; ++i)
    {
        if (deferred.queue[i].view == view)
        {
            deferred.queue[i].rect = ViewRect::Union(deferred.queue[i].rect, rect);
            return;
        }
    }
    // A new view beyond kMaxQueuedViews throws kErrHostAnsweredFalse.
    if (deferred.count >= CPlugInView::kMaxQueuedViews)
        throw CDAEError(kErrHostAnsweredFalse);
    deferred.queue[deferred.count++] = {view, rect};
}

void Dequeue(const CPlugInView* view)
{
    DeferredUpdate& deferred = Deferred();
    // Removes every entry for the view and keeps the others in order; the destructor calls this so
    // no deleted view stays queued.
    auto* end = std::remove_if(deferred.queue.begin(), deferred.queue.begin() + deferred.count,
                               [view](const QueuedView& entry) { return entry.view == view; });
    deferred.count = static_cast<int>(end - deferred.queue.begin());
}
} // namespace

// ---- rectangles

std::int16_t Clamp16(std::int32_t value)
{
    // Saturates instead of wrapping: 40000 becomes 32767 and -40000 becomes -32768.
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

namespace ViewRect
{
bool IsEmpty(const Rect& rect)
{
    // Zero or negative height or width counts as empty.
    return rect.bottom <= rect.top || rect.right <= rect.left;
}

bool Contains(const Rect& outer, const Rect& inner)
{
    // Edges compare inclusively, so a rectangle contains itself.
    return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
           inner.right <= outer.right;
}

bool Contains(const Rect& rect, Point point)
{
    // Half-open: {0,0,10,10} holds (9,9) but not (10,10).
    return point.v >= rect.top && point.v < rect.bottom && point.h >= rect.left && point.h < rect.right;
}

Rect Intersect(const Rect& a, const Rect& b)
{
    // Example: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}, while {0,0,10,10} and {10,0,20,10}
    // give {0,0,0,0}, because every empty overlap is normalised to the zero rectangle.
    Rect out = {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
    if (IsEmpty(out))
        return {0, 0, 0, 0};
    return out;
}

bool Meet(const Rect& a, const Rect& b)
{
    return !IsEmpty(Intersect(a, b));
}

Rect Union(const Rect& a, const Rect& b)
{
    // An empty side is ignored rather than stretching the result toward its coordinates, such as
    // toward {0,0,0,0}.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

Rect Offset(const Rect& rect, std::int32_t h, std::int32_t v)
{
    // Each edge is clamped separately, so a rectangle moved near the coordinate limit can shrink.
    return {Clamp16(rect.top + v), Clamp16(rect.left + h), Clamp16(rect.bottom + v), Clamp16(rect.right + h)};
}

Rect Inset(const Rect& rect, std::int16_t dh, std::int16_t dv)
{
    return {Clamp16(rect.top + dv), Clamp16(rect.left + dh), Clamp16(rect.bottom - dv), Clamp16(rect.right - dh)};
}

int Subtract(const Rect& area, const Rect& cover, Rect strips[4])
{
    // Splits area minus cover into up to four non-overlapping strips in strips, which must hold
    // four: full-width bands above and below the overlap, then the pieces left and right of it.
    // Example: {0,0,10,10} minus {2,2,5,5} gives {0,0,2,10}, {5,0,10,10}, {2,0,5,2} and
    // {2,5,5,10}.
    const Rect overlap = Intersect(area, cover);
    if (IsEmpty(overlap))
    {
        strips[0] = area;
        return IsEmpty(area) ? 0 : 1;
    }
    const Rect candidates[4] = {{area.top, area.left, overlap.top, area.right},
                                {overlap.bottom, area.left, area.bottom, area.right},
                                {overlap.top, area.left, overlap.bottom, overlap.left},
                                {overlap.top, overlap.right, overlap.bottom, area.right}};
    int count = 0;
    for (const Rect& strip : candidates)
    {
        if (!IsEmpty(strip))
            strips[count++] = strip;
    }
    return count;
}
} // namespace ViewRect

// ---- construction and the tree

CPlugInView::CPlugInView()
    : mForeColour(kDefaultForeColour), mBackColour(kDefaultBackColour), mViewID(kNoViewID),
      mLife(std::make_shared<const int>(0))
{
}

CPlugInView::~CPlugInView()
{
    // Order matters. Open drawing brackets are unwound so port, clip and origin are restored, and
    // the back pattern is restored. The view then leaves the deferred queue and its subviews are
    // deleted.
    while (mDrawDepth > 0)
        EndDrawing();
    EndBackPattern();
    Dequeue(this);
    // Each subview's destructor unlinks it through LeaveParent, which is what advances
    // mFirstSubview in this loop.
    while (mFirstSubview)
        delete mFirstSubview;
    LeaveParent();
}

bool CPlugInView::IsInTree(const CPlugInView* view) const
{
    // Walks up from view through its parents: true when this view is view itself or one of its
    // ancestors.
    for (; view; view = view->mParent)
    {
        if (view == this)
            return true;
    }
    return false;
}

void CPlugInView::LeaveParent()
{
    // Each ancestor whose focus lies in this view's subtree drops that focus, without FocusEnded
    // being called.
    for (CPlugInView* above = mParent; above; above = above->mParent)
    {
        if (above->mFocus && IsInTree(above->mFocus))
            above->mFocus = nullptr;
    }
    if (mParent)
    {
        // Walks the sibling chain through a pointer to the link, so unlinking the first subview
        // and unlinking a later one are the same step. If this view is not found, the chain is
        // left alone.
        CPlugInView** link = &mParent->mFirstSubview;
        while (*link && *link != this)
            link = &(*link)->mNextSibling;
        if (*link)
            *link = mNextSibling;
    }
    mParent = nullptr;
    mNextSibling = nullptr;
}

CPlugInView* CPlugInView::Root()
{
    CPlugInView* root = this;
    while (root->mParent)
        root = root->mParent;
    return root;
}

void CPlugInView::Attach()
{
    AttachHook();
}

void CPlugInView::SetItem(const ViewItem* /*item*/)
{
}

void CPlugInView::AddSubview(CPlugInView* view, bool placement)
{
    ThrowIfNull(view);
    // Rejects a view that is this view or one of its ancestors, since adding it would make a
    // cycle.
    if (view->IsInTree(this))
        throw CDAEError(kErrHostAnsweredFalse);
    // With placement, the view sinks into the first subview whose bounds fully contain it,
    // recursively, so it ends up under the deepest enclosing view.
    if (placement)
    {
        for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        {
            if (sub != view && ViewRect::Contains(sub->mBounds, view->mBounds))
            {
                sub->AddSubview(view, /*placement=*/true);
                return;
            }
        }
    }
    // The view is detached from any previous parent first, then appended at the end of the chain.
    // It is therefore drawn after its earlier siblings and hit-tested after them.
    view->LeaveParent();
    if (mFirstSubview)
        mFirstSubview->AppendSibling(view);
    else
        mFirstSubview = view;
    view->SetParent(this);
    view->mNextSibling = nullptr;
}

void CPlugInView::AppendSibling(CPlugInView* view)
{
    CPlugInView* last = this;
    while (last->mNextSibling)
        last = last->mNextSibling;
    last->mNextSibling = view;
}

void CPlugInView::SetParent(CPlugInView* view)
{
    mParent = view;
}

CPlugInView* CPlugInView::FindViewAt(Point point)
{
    // Descends into the first subview in chain order whose bounds hold the point, so among
    // overlapping siblings the earlier one wins. Answers this view when no subview holds the
    // point, and null when this view does not.
    if (!ViewRect::Contains(mBounds, point))
        return nullptr;
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
    {
        if (ViewRect::Contains(sub->mBounds, point))
            return sub->FindViewAt(point);
    }
    return this;
}

CPlugInView* CPlugInView::FindViewByID(FourCharCode id)
{
    // Each level's direct subviews are checked before any deeper view, then each subtree in chain
    // order. This view's own ID is never compared.
    if (id == kNoViewID)
        return nullptr;
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
    {
        if (sub->mViewID == id)
            return sub;
    }
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
    {
        if (CPlugInView* found = sub->FindViewByID(id))
            return found;
    }
    return nullptr;
}

void CPlugInView::SubviewMoved(CPlugInView* /*view*/)
{
}

void CPlugInView::Deactivate()
{
    mActive = false;
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        sub->Deactivate();
}

void CPlugInView::Activate()
{
    mActive = true;
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        sub->Activate();
}

void CPlugInView::SetPort(OpaqueGrafPtr* port)
{
    mPort = port;
    // A new port records its current top-left as the origin. Clearing the port while a focus is
    // held clears the focus's port too (unless the focus is this view) and ends the focus
    // unaccepted.
    if (port)
        mPortOrigin = PortOriginOf(port);
    else if (mFocus)
    {
        if (mFocus != this)
            mFocus->SetPort(nullptr);
        EndFocus(/*accepted=*/false);
    }
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        sub->SetPort(port);
}

void CPlugInView::SetPortOrigin(Point origin)
{
    mPortOrigin = origin;
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        sub->SetPortOrigin(origin);
}

void CPlugInView::GetBounds(Rect* out)
{
    if (out)
        *out = mBounds;
}

Rect CPlugInView::GetVisibleRect() const
{
    // The bounds are cut down by mLimits and by every ancestor's visible rect, so a view outside
    // any ancestor answers the zero rectangle.
    Rect visible = ViewRect::Intersect(mBounds, mLimits);
    if (mParent)
        visible = ViewRect::Intersect(visible, mParent->GetVisibleRect());
    return visible;
}

void CPlugInView::Offset(std::int16_t h, std::int16_t v)
{
    // Moves the whole subtree without invalidating anything; MoveBy adds the invalidation.
    mBounds = ViewRect::Offset(mBounds, h, v);
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        sub->Offset(h, v);
}

void CPlugInView::MoveBy(std::int16_t h, std::int16_t v)
{
    if (h == 0 && v == 0)
        return;
    // Both the old and the new position are invalidated so both get redrawn.
    Invalidate(mPort, mBounds);
    Offset(h, v);
    Invalidate(mPort, mBounds);
}

void CPlugInView::ShowView()
{
    // A view counts as parked when its right edge is at or past kParkedRight. Showing moves it
    // left by kParkingOffset and hiding moves it right, and each tests first, so repeating a call
    // changes nothing.
    if (mBounds.right >= kParkedRight)
        MoveBy(-kParkingOffset, 0);
}

void CPlugInView::HideView()
{
    if (mBounds.right < kParkedRight)
        MoveBy(kParkingOffset, 0);
}

// ---- focus and keys

void CPlugInView::KeyDown(std::int16_t /*character*/, std::uint8_t* handled)
{
    if (handled)
        *handled = 0;
}

void CPlugInView::FocusEnded(bool /*accepted*/)
{
}

void CPlugInView::FocusStarted()
{
}

bool CPlugInView::CanFocus()
{
    return false;
}

void CPlugInView::EndFocus(bool accepted)
{
    // mFocus is cleared before FocusEnded runs, so a FocusEnded that reaches back into this view
    // sees no focus.
    CPlugInView* focus = std::exchange(mFocus, nullptr);
    if (focus)
        focus->FocusEnded(accepted);
}

CPlugInView* CPlugInView::NextFocus(CPlugInView* focus, bool backwards)
{
    // Only the focus's own siblings that answer CanFocus are considered, in chain order. Forwards
    // takes the first one after the focus, else wraps to the first before it. Backwards takes the
    // last one before it, else the last one after it.
    CPlugInView* first = focus->mParent ? focus->mParent->mFirstSubview : focus;
    CPlugInView* before = nullptr; // last accepting sibling before focus
    CPlugInView* after = nullptr;  // first (forwards) or last (backwards) after it
    CPlugInView* wrapped = nullptr;
    bool passed = false;
    for (CPlugInView* sibling = first; sibling; sibling = sibling->mNextSibling)
    {
        if (sibling == focus)
        {
            passed = true;
            continue;
        }
        if (!sibling->CanFocus())
            continue;
        if (!passed)
        {
            before = sibling;
            if (!wrapped)
                wrapped = sibling;
        }
        else if (backwards || !after)
            after = sibling;
    }
    // Example: with siblings A, B, F (the focus), C and D all focusable, forwards gives C and
    // backwards gives B. With only A and B focusable, forwards wraps to A.
    CPlugInView* found = backwards ? (before ? before : after) : (after ? after : wrapped);
    // Falls back to the focus itself when it accepts focus, otherwise null.
    if (!found && focus->CanFocus())
        found = focus;
    return found;
}

void CPlugInView::HandleKey(const EventRecord* event, std::uint8_t* handled)
{
    // A scratch byte lets the rest of the method write through handled even when the caller passed
    // null.
    std::uint8_t scratch = 0;
    if (!handled)
        handled = &scratch;
    *handled = 0;
    if (!mFocus || !event)
        return;
    // Only the low byte of the event message is taken as the character.
    const std::uint8_t character = static_cast<std::uint8_t>(event->message & 0xFF);
    CPlugInView* focus = mFocus;
    switch (character)
    {
    case kEnterKey:
        // Enter accepts the edit and restarts it on the same focus, leaving mFocus unchanged.
        focus->FocusEnded(/*accepted=*/true);
        focus->FocusStarted();
        *handled = 1;
        break;
    case kTabKey:
    {
        focus->FocusEnded(/*accepted=*/true);
        *handled = 1;
        // Tab accepts the edit and moves to the next focusable sibling, or the previous one with
        // shift; mFocus may become null.
        mFocus = NextFocus(focus, (event->modifiers & kShiftModifier) != 0);
        if (mFocus)
            mFocus->FocusStarted();
        break;
    }
    case kReturnKey:
        // Return accepts and Escape cancels, and both drop the focus.
        EndFocus(/*accepted=*/true);
        *handled = 1;
        break;
    case kEscapeKey:
        EndFocus(/*accepted=*/false);
        *handled = 1;
        break;
    default:
        // Any other key goes to the focus's KeyDown, which decides handled.
        focus->KeyDown(character, handled);
        break;
    }
}

// ---- the mouse

std::int32_t CPlugInView::MouseDown(const EventRecord* event)
{
    if (!event)
        return kNoErr;
    // The whole click runs inside one drawing bracket on this view, so drawing during tracking
    // stacks on top of it.
    DrawingBracket bracket(*this, nullptr);
    CPlugInView* target = FindViewAt(event->where);
    // A click on a disabled view goes to its nearest enabled ancestor, or to nothing.
    while (target && !target->mEnabled)
        target = target->mParent;
    // Clicking anything but the focused view cancels the focus. The target takes focus only when
    // it accepts focus and this view is active.
    if (mFocus && mFocus != target)
        EndFocus(/*accepted=*/false);
    if (target && target->CanFocus() && mActive)
        mFocus = target;
    if (target)
        target->ClickInside(event);
    return kNoErr;
}

bool CPlugInView::ClickInside(const EventRecord* event)
{
    const ViewLifeToken self = Token();
    // A draggable view highlights and lets its parent drag it. If the drag deletes it, the method
    // answers false without touching it again.
    if (mDraggable)
    {
        SetHighlight(true);
        if (mParent)
            mParent->DragSubview(event, this);
        if (self.expired())
            return false;
        SetHighlight(false);
        return true;
    }
    if (mEnabled)
        return TrackMouse(event, event->message == kNoTrackingMessage);
    return true;
}

bool CPlugInView::TrackMouse(const EventRecord* event, bool onlyWhileInside)
{
    if (onlyWhileInside || !ButtonStillDown())
        return true;
    // The loop follows the mouse until the button is released, highlighting the view while the
    // pointer is inside. It answers false, touching no members, if the view is deleted while the
    // lock is yielded.
    const ViewLifeToken self = Token();
    Point mouse = event->where;
    while (ButtonStillDown())
    {
        mouse = MousePosition(mouse);
        const bool inside = ViewRect::Contains(mBounds, mouse);
        if (inside != mHighlighted)
            SetHighlight(inside);
        if (!YieldGroupLock(self))
            return false;
    }
    SetHighlight(false);
    return true;
}

bool CPlugInView::DragSubview(const EventRecord* event, CPlugInView* view)
{
    // Only a direct subview is dragged.
    if (!view || view->mParent != this)
        return true;
    const ViewLifeToken self = Token();
    const ViewLifeToken dragged = view->Token();
    // The mouse is clamped to the parent's bounds inset by one pixel: in a parent {0,0,100,100}
    // the tracked point stays between 1 and 98.
    const Rect area = ViewRect::Inset(mBounds, 1, 1);
    // The last row and column inside the area.
    auto clamp = [&area](Point point) -> Point {
        // std::max keeps the clamp's upper bound at or above its lower one when the area has no
        // size, as std::clamp requires.
        return {std::clamp<std::int16_t>(point.v, area.top, std::max<std::int16_t>(area.top, area.bottom - 1)),
                std::clamp<std::int16_t>(point.h, area.left, std::max<std::int16_t>(area.left, area.right - 1))};
    };
    Point last = clamp(event->where);
    view->mDragging = true;
    while (ButtonStillDown())
    {
        const Point now = clamp(MousePosition(last));
        if (now.h != last.h || now.v != last.v)
        {
            const Rect old = view->mBounds;
            {
                DrawingBracket bracket(*this, nullptr);
                view->Offset(Clamp16(now.h - last.h), Clamp16(now.v - last.v));
            }
            // After moving, the view is redrawn, then the root redraws each strip of the old place
            // the view no longer covers.
            view->Redraw(nullptr);
            Rect strips[4];
            const int count = ViewRect::Subtract(old, view->mBounds, strips);
            for (int i = 0; i < count; ++i)
                Root()->Redraw(&strips[i]);
            last = now;
        }
        // After yielding there are three outcomes. A deleted parent answers false, a deleted
        // dragged view answers true at once, and a view moved to another parent ends the drag
        // without SubviewMoved.
        if (!YieldGroupLock(self))
            return false;
        if (dragged.expired())
            return true;
        if (view->mParent != this)
            break;
    }
    view->mDragging = false;
    if (view->mParent == this)
        SubviewMoved(view);
    return true;
}

// ---- drawing

void CPlugInView::BeginDrawing(const Rect* area)
{
    // Throws kErrMissingObject without a port and kErrHostAnsweredFalse once kMaxDrawDepth
    // brackets are open.
    if (!mPort)
        throw CDAEError(kErrMissingObject);
    if (mDrawDepth >= kMaxDrawDepth)
        throw CDAEError(kErrHostAnsweredFalse);
    // Saves the current port, clip and this port's origin, then selects mPort, resets the modes
    // and sets mPortOrigin.
    DrawState& saved = mDrawStack[mDrawDepth];
    saved.port = CurrentPort();
    SelectPort(mPort);
    ResetModes();
    saved.clip = SaveClip();
    saved.origin = PortOriginOf(mPort);
    SetOrigin(mPortOrigin);
    // Depth rises before clipping, so the EndDrawing in the handler below pops this very entry if
    // clipping throws.
    ++mDrawDepth;
    const Rect visible = GetVisibleRect();
    try
    {
        // Clips to the visible rect, narrowed by area when one is given.
        ClipForDrawing(area ? ViewRect::Intersect(visible, *area) : visible, visible);
    }
    catch (...)
    {
        EndDrawing();
        throw;
    }
}

void CPlugInView::ClipForDrawing(const Rect& clip, const Rect& visible)
{
    const DeferredUpdate& deferred = Deferred();
    // While a deferred update holds a different port, a view whose visible rect meets the held
    // rectangle is queued to redraw later and clipped around that rectangle now.
    if (deferred.port && deferred.port != mPort)
    {
        const Rect held = GlobalToLocal(deferred.rect);
        if (ViewRect::Meet(held, visible))
        {
            Enqueue(this, visible);
            ClipToDifference(clip, held);
            return;
        }
    }
    ClipTo(clip);
}

void CPlugInView::EndDrawing()
{
    // Unbalanced calls are ignored. Steps are undone in reverse order of BeginDrawing: origin,
    // clip, then port.
    if (mDrawDepth <= 0)
        return;
    DrawState& saved = mDrawStack[--mDrawDepth];
    SetOrigin(saved.origin);
    // std::exchange leaves null in the slot, so the clip region is disposed only once.
    RestoreClip(std::exchange(saved.clip, nullptr));
    SelectPort(saved.port);
}

void CPlugInView::BeginDeferredUpdate(OpaqueGrafPtr* port, const Rect* rect)
{
    DeferredUpdate& deferred = Deferred();
    // A non-null port starts holding that port and rectangle; a null rectangle holds {0,0,0,0},
    // which meets nothing.
    if (port)
    {
        deferred.port = port;
        deferred.rect = rect ? *rect : Rect{0, 0, 0, 0};
        return;
    }
    // The port is cleared before the queue is drained, so these redraws are not deferred and
    // queued again.
    deferred.port = nullptr;
    // Taken one at a time from the end: a redraw that deletes a queued view
    // takes that view out of the queue.
    while (deferred.count > 0)
    {
        const QueuedView entry = deferred.queue[--deferred.count];
        entry.view->Redraw(&entry.rect);
    }
}

int CPlugInView::QueuedViewCount()
{
    return Deferred().count;
}

void CPlugInView::Redraw(const Rect* rect)
{
    // Skipped without a port or when rect misses the visible area; a null rect redraws the whole
    // visible rect.
    if (!mPort)
        return;
    const Rect visible = GetVisibleRect();
    if (rect && !ViewRect::Meet(*rect, visible))
        return;
    DrawingBracket bracket(*this, rect);
    DrawTree(visible);
}

void CPlugInView::DrawTree(const Rect& rect)
{
    // Draws this view, then each subview meeting rect in chain order, so later siblings paint over
    // earlier ones. Each subview gets rect cut to its own bounds.
    Draw(rect);
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
    {
        if (ViewRect::Meet(sub->mBounds, rect))
            sub->DrawTree(ViewRect::Intersect(sub->mBounds, rect));
    }
}

void CPlugInView::Draw(const Rect& rect)
{
    DrawContent(rect);
}

void CPlugInView::DrawContent(const Rect& rect)
{
    // Only a root view paints. It erases its bounds within rect using the tree's back colour and
    // pattern, then restores the host's previous back colour.
    if (mParent)
        return;
    RGBColor saved = kDefaultBackColour;
    if (Host().GetBackColour)
        Host().GetBackColour(&saved);
    RGBColor back = kDefaultBackColour;
    GetBackColour(&back);
    if (Host().SetBackColour)
        Host().SetBackColour(&back);
    BeginBackPattern();
    const Rect erased = ViewRect::Intersect(mBounds, rect);
    if (Host().EraseRect)
        Host().EraseRect(&erased);
    EndBackPattern();
    if (Host().SetBackColour)
        Host().SetBackColour(&saved);
}

bool CPlugInView::IdleViews(std::int32_t value)
{
    const ViewLifeToken self = Token();
    // The subviews as they are now: one of them may go while another idles.
    std::vector<std::pair<CPlugInView*, ViewLifeToken>> subviews;
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        subviews.emplace_back(sub, sub->Token());
    for (const auto& [sub, token] : subviews)
    {
        // A subview idles only while it is still alive and still a child of this view. The method
        // answers false as soon as this view is gone.
        if (!token.expired() && sub->mParent == this)
            sub->IdleViews(value);
        if (self.expired())
            return false;
    }
    return YieldGroupLock(self);
}

void CPlugInView::SetHighlight(bool on)
{
    // Redraws only on a real change, so tracking loops can call this every pass.
    if (mHighlighted == on)
        return;
    mHighlighted = on;
    Redraw(nullptr);
}

void CPlugInView::SetEnabled(bool on)
{
    mEnabled = on;
}

bool CPlugInView::IsEnabled()
{
    return mEnabled;
}

// ---- colours and patterns

void CPlugInView::GetForeColour(RGBColor* out)
{
    if (out)
        *out = mHighlighted ? kHighlightColour : mForeColour;
}

void CPlugInView::GetBackColour(RGBColor* out)
{
    // Only the root's colour is reported: subviews ask their parent, so a subview's own back
    // colour is never returned.
    if (mParent)
        mParent->GetBackColour(out);
    else if (out)
        *out = mBackColour;
}

void CPlugInView::SetForeColour(const RGBColor& colour)
{
    mForeColour = colour;
}

void CPlugInView::SetBackColour(const RGBColor& colour)
{
    mBackColour = colour;
}

HostPattern CPlugInView::GetBackPattern()
{
    // Also resolved at the root, where the base answers null.
    return mParent ? mParent->GetBackPattern() : nullptr;
}

void CPlugInView::BeginBackPattern()
{
    // Does nothing while a pattern is already saved, so begin and end do not nest. Otherwise it
    // saves the port's back pattern into a new holder, then installs the tree's pattern or else
    // the host's plain pattern.
    if (mSavedBackPattern || !Host().NewPatternHolder || !Host().GetPortBackPattern)
        return;
    mSavedBackPattern = Host().NewPatternHolder();
    if (!mSavedBackPattern)
        return;
    Host().GetPortBackPattern(mPort, mSavedBackPattern);
    if (HostPattern pattern = GetBackPattern())
    {
        if (Host().SetBackPattern)
            Host().SetBackPattern(pattern);
    }
    else if (Host().GetPlainPattern && Host().SetPlainBackPattern)
    {
        // The host's plain pattern: eight bytes.
        unsigned char plain[8] = {};
        Host().SetPlainBackPattern(Host().GetPlainPattern(plain));
    }
}

void CPlugInView::EndBackPattern()
{
    // Restores and disposes the saved pattern once; the destructor calls this to release a pattern
    // left open.
    HostPattern saved = std::exchange(mSavedBackPattern, nullptr);
    if (!saved)
        return;
    if (Host().SetBackPattern)
        Host().SetBackPattern(saved);
    if (Host().DisposePattern)
        Host().DisposePattern(saved);
}

HostPattern CPlugInView::LoadPattern(std::int16_t id)
{
    // Answers null when the host lacks GetPattern.
    return Host().GetPattern ? Host().GetPattern(id) : nullptr;
}

// ---- linked controls and attaching

void CPlugInView::GetLinkedControl(std::int32_t* out)
{
    if (out)
        *out = 0;
}

bool CPlugInView::IsLinkedToControl()
{
    return false;
}

bool CPlugInView::HasLinkedControl()
{
    // Answered by the root, where the base answers false.
    return mParent ? mParent->HasLinkedControl() : false;
}

void CPlugInView::GetLinkedControlValue(std::int32_t* value, unsigned char* text, std::int32_t extra)
{
    // Delegates to the root, which in the base answers 0 and sets the text's first byte to 0.
    if (mParent)
    {
        mParent->GetLinkedControlValue(value, text, extra);
        return;
    }
    if (value)
        *value = 0;
    if (text)
        text[0] = 0;
}

CPlugInView* CPlugInView::AttachHook()
{
    // Only a root attaches its children; the method answers the parent, which is null for the
    // root.
    if (!mParent)
        AttachChildren();
    return mParent;
}

void CPlugInView::AttachChildren()
{
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        sub->AttachChildren();
}

void CPlugInView::DetachChildren()
{
    for (CPlugInView* sub = mFirstSubview; sub; sub = sub->mNextSibling)
        sub->DetachChildren();
}

// ---- a scoped bracket

DrawingBracket::DrawingBracket(CPlugInView& view, const Rect* area) : mView(view), mToken(view.Token())
{
    // The token is taken before BeginDrawing. If BeginDrawing throws, construction fails and no
    // EndDrawing runs from here.
    view.BeginDrawing(area);
}

DrawingBracket::~DrawingBracket()
{
    // Skips EndDrawing when the view was deleted inside the bracket, since its destructor already
    // unwound the stack.
    if (!mToken.expired())
        mView.EndDrawing();
}
