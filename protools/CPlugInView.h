// The views of a plug-in's user interface in the host's view tree. Every
// view is a rectangle in the host port's coordinates with a parent, an
// ordered list of subviews it owns, colours, a view ID and keyboard focus;
// it draws through the host's drawing port inside drawing brackets. The
// process keeps one root view and passes the host's draw, mouse, key and
// port calls to it.
//
// Calling contexts as defined in core/IPlugBase.h. Views live on the host's
// user-interface thread inside host routines [host] under the group lock
// the dispatcher holds ([caller locks]). Mouse tracking, dragging and idle
// hand the group lock to the host once per pass ([yields]): afterwards a
// view, its tree or its process may be gone, so the code checks its view
// tokens again before it touches them. [caller brackets]: runs inside a
// drawing bracket its caller opened (Redraw opens one).
#pragma once

#include <cstdint>
#include <memory>

#include "protools/HostLibraries.h"

class CPlugInView;

// A token that expires when its view is deleted.
using ViewLifeToken = std::weak_ptr<const int>;

// value held inside the 16-bit range of coordinates and view states.
// [any thread, lock-free]
std::int16_t Clamp16(std::int32_t value);

// Rectangle arithmetic of the drawing model (empty: bottom <= top or
// right <= left). [any thread, lock-free]
namespace ViewRect
{
bool IsEmpty(const Rect& rect);
bool Contains(const Rect& outer, const Rect& inner);
bool Contains(const Rect& rect, Point point);
// The intersection; an empty rectangle when the two do not meet.
Rect Intersect(const Rect& a, const Rect& b);
bool Meet(const Rect& a, const Rect& b);
Rect Union(const Rect& a, const Rect& b);
// Moved by h and v, every coordinate held inside the 16-bit range.
Rect Offset(const Rect& rect, std::int32_t h, std::int32_t v);
Rect Inset(const Rect& rect, std::int16_t dh, std::int16_t dv);
// The parts of area that cover does not cover, as at most four strips
// (above, below, left, right); answers their count.
int Subtract(const Rect& area, const Rect& cover, Rect strips[4]);
} // namespace ViewRect

// The view record the registry reads a description from (see
// ViewDescription.h); views only hold it.
struct ViewItem;

class CPlugInView
{
public:
    // Nested drawing brackets a view may open, and queued deferred redraws.
    static constexpr std::int16_t kMaxDrawDepth = 4;
    static constexpr int kMaxQueuedViews = 128;
    // A hidden view is parked this far to the right.
    static constexpr std::int16_t kParkingOffset = 16384;
    // The mouse-down message word that asks for no tracking.
    static constexpr std::uint32_t kNoTrackingMessage = 0x12345678;

    // [host, allocates] Default colours, limits {-32000, -32000, 32000,
    // 32000}, view ID 'NONE', everything else off.
    CPlugInView();
    CPlugInView(const CPlugInView&) = delete;
    CPlugInView& operator=(const CPlugInView&) = delete;
    // [host] Ends its open drawing brackets, leaves the deferred queue,
    // deletes its subviews and leaves its parent; no ancestor keeps focus
    // on it.
    virtual ~CPlugInView();

    // [host] AttachHook: a root lets its tree attach.
    virtual void Attach();
    // [host] The description record the view was made from; nothing here.
    virtual void SetItem(const ViewItem* item);
    // [host] Takes ownership of view (taken from its former parent): with
    // placement into the first subview whose bounds contain it entirely
    // (recursively), else at the end of the list. Raises kErrMissingObject for a null
    // view and kErrHostAnsweredFalse for this view or one of its ancestors.
    virtual void AddSubview(CPlugInView* view, bool placement);
    // [host] Appends view after the last of this view's siblings.
    virtual void AppendSibling(CPlugInView* view);
    // [host] Sets the parent link only; AddSubview keeps the list.
    virtual void SetParent(CPlugInView* view);
    // [host] Null outside the bounds; else the deepest view under the point,
    // the first subview that contains it winning.
    virtual CPlugInView* FindViewAt(Point point);
    // [host] A subview was dragged; nothing here.
    virtual void SubviewMoved(CPlugInView* view);
    // [host] Clear / set Active on the view and its tree.
    virtual void Deactivate();
    virtual void Activate();
    // [host] The tree's port; a null port also ends the focus.
    virtual void SetPort(OpaqueGrafPtr* port);
    // [host] out := the bounds.
    virtual void GetBounds(Rect* out);
    // [host] Park the view 16384 pixels to the right, or bring it back.
    virtual void ShowView();
    virtual void HideView();
    // [host] A key for the focused view: handled := 0 here.
    virtual void KeyDown(std::int16_t character, std::uint8_t* handled);
    // [host] Focus notices; nothing here. A view accepts focus when
    // CanFocus answers true (false here).
    virtual void FocusEnded(bool accepted);
    virtual void FocusStarted();
    virtual bool CanFocus();
    // [host] Enter, tab, return and escape move or end the focus; other
    // keys go to the focused view. handled := 0 without focus.
    virtual void HandleKey(const EventRecord* event, std::uint8_t* handled);
    // [host, yields] Inside a drawing bracket: moves the focus and lets the
    // enabled view under the point take the click. Answers 0; raises kErrMissingObject
    // without a port.
    virtual std::int32_t MouseDown(const EventRecord* event);
    // [host, yields] Tracks the pressed button, highlighting the view while
    // the mouse is inside. False when the view was deleted meanwhile.
    virtual bool TrackMouse(const EventRecord* event, bool onlyWhileInside);
    // [host, yields] Drags view inside this view's bounds (inset by 1)
    // while the button is down. False when this view was deleted meanwhile.
    virtual bool DragSubview(const EventRecord* event, CPlugInView* view);
    // [host] Draws the view and the subviews that meet rect.
    virtual void DrawTree(const Rect& rect);
    // [host] With a port, when rect is null or meets the visible rectangle:
    // draws the tree inside a drawing bracket.
    virtual void Redraw(const Rect* rect);
    // [host, yields] Every subview idles, then the host runs once. False
    // when the view was deleted meanwhile.
    virtual bool IdleViews(std::int32_t value);
    // [host] Highlight redraws the view when it changes.
    virtual void SetHighlight(bool on);
    virtual void SetEnabled(bool on);
    virtual bool IsEnabled();
    // [host] Moves the bounds and the subviews' bounds; no drawing.
    virtual void Offset(std::int16_t h, std::int16_t v);
    // [host] The fore colour (the highlight colour while highlighted) and
    // the back colour (the parent's for a view with a parent).
    virtual void GetForeColour(RGBColor* out);
    virtual void GetBackColour(RGBColor* out);
    virtual void SetForeColour(const RGBColor& colour);
    virtual void SetBackColour(const RGBColor& colour);
    // [host] The background pattern: the parent's, none for a root. Begin
    // installs it in the port (the plain background without one), End puts
    // the port's previous pattern back.
    virtual HostPattern GetBackPattern();
    virtual void BeginBackPattern();
    virtual void EndBackPattern();
    // [host] Links to host controls: none here; the parent is asked, a root
    // answers false, value 0 and an empty length-prefixed text.
    virtual void GetLinkedControl(std::int32_t* out);
    virtual bool IsLinkedToControl();
    virtual bool HasLinkedControl();
    virtual void GetLinkedControlValue(std::int32_t* value, unsigned char* text, std::int32_t extra);
    // [host, allocates] The 'ppat' resource id of the current resource
    // file as a pattern, or null.
    virtual HostPattern LoadPattern(std::int16_t id);
    // [host] Attaching and detaching a tree: a root runs AttachChildren /
    // DetachChildren over its subviews.
    virtual CPlugInView* AttachHook();
    virtual void AttachChildren();
    virtual void DetachChildren();
    // [host, caller brackets] Draws the view's own content inside rect; the
    // base erases a root's background.
    virtual void DrawContent(const Rect& rect);
    virtual void Draw(const Rect& rect);
    // [host, yields] A click on this view: a draggable view is dragged by
    // its parent, an enabled one tracks the mouse. False when the view was
    // deleted meanwhile.
    virtual bool ClickInside(const EventRecord* event);

    // [host] Null for 'NONE'; a direct subview with the ID, else the first
    // match in each subview's tree in order.
    CPlugInView* FindViewByID(FourCharCode id);
    // [host] Bounds ∩ limits ∩ the parent's visible rectangle.
    Rect GetVisibleRect() const;
    // [host] Invalidates the old area, moves, invalidates the new area.
    void MoveBy(std::int16_t h, std::int16_t v);
    // [host] Drawing brackets: select the view's port and origin, clip to
    // the visible rectangle (and area when given). Begin raises kErrMissingObject
    // without a port and kErrHostAnsweredFalse past kMaxDrawDepth nested brackets or when
    // the deferred queue is full; End undoes the last Begin.
    void BeginDrawing(const Rect* area);
    void EndDrawing();
    // [host] Deferred update of another port: while one is active, drawing
    // that overlaps rect (global coordinates) is held back and queued; a
    // null port ends the mode and redraws the queued views, last queued
    // first.
    static void BeginDeferredUpdate(OpaqueGrafPtr* port, const Rect* rect);
    // [host] Views waiting for a deferred redraw.
    static int QueuedViewCount();

    // [host] The token of this view, for code that yields the group lock.
    ViewLifeToken Token() const { return mLife; }
    // [host] Where the tree's port origin is set inside its brackets.
    void SetPortOrigin(Point origin);

    // [host] Fields.
    CPlugInView* Parent() const { return mParent; }
    CPlugInView* FirstSubview() const { return mFirstSubview; }
    CPlugInView* NextSibling() const { return mNextSibling; }
    CPlugInView* Focus() const { return mFocus; }
    OpaqueGrafPtr* Port() const { return mPort; }
    Point PortOrigin() const { return mPortOrigin; }
    const Rect& Bounds() const { return mBounds; }
    void SetBounds(const Rect& bounds) { mBounds = bounds; }
    const Rect& Limits() const { return mLimits; }
    void SetLimits(const Rect& limits) { mLimits = limits; }
    std::int16_t DrawDepth() const { return mDrawDepth; }
    bool IsHighlighted() const { return mHighlighted; }
    bool IsDraggable() const { return mDraggable; }
    void SetDraggable(bool on) { mDraggable = on; }
    bool IsDragging() const { return mDragging; }
    bool IsActive() const { return mActive; }
    FourCharCode ViewID() const { return mViewID; }
    void SetViewID(FourCharCode id) { mViewID = id; }

protected:
    // [host] The view at the top of this view's tree.
    CPlugInView* Root();

private:
    struct DrawState
    {
        OpaqueGrafPtr* port;
        Point origin;
        HostRegion clip;
    };

    void LeaveParent();
    bool IsInTree(const CPlugInView* view) const;
    void ClipForDrawing(const Rect& clip, const Rect& visible);
    CPlugInView* NextFocus(CPlugInView* focus, bool backwards);
    void EndFocus(bool accepted);

    RGBColor mForeColour;
    RGBColor mBackColour;
    OpaqueGrafPtr* mPort = nullptr;
    CPlugInView* mParent = nullptr;
    CPlugInView* mFocus = nullptr;
    std::int16_t mDrawDepth = 0;
    Point mPortOrigin = {0, 0};
    Rect mBounds = {0, 0, 0, 0};
    Rect mLimits = {-32000, -32000, 32000, 32000};
    bool mEnabled = false;
    bool mHighlighted = false;
    bool mDraggable = false;
    bool mDragging = false;
    FourCharCode mViewID;
    CPlugInView* mFirstSubview = nullptr;
    CPlugInView* mNextSibling = nullptr;
    bool mActive = false;
    DrawState mDrawStack[kMaxDrawDepth] = {};
    // The port's background pattern saved by BeginBackPattern.
    HostPattern mSavedBackPattern = nullptr;
    std::shared_ptr<const int> mLife;
};

// [host] A drawing bracket for a scope: ends at the end of the scope unless
// its view was deleted meanwhile (the view then ended it).
class DrawingBracket
{
public:
    DrawingBracket(CPlugInView& view, const Rect* area);
    ~DrawingBracket();
    DrawingBracket(const DrawingBracket&) = delete;
    DrawingBracket& operator=(const DrawingBracket&) = delete;

private:
    CPlugInView& mView;
    ViewLifeToken mToken;
};
