/*
 * Runs GoogleTest checks on the plug-in view tree, the custom views and the process's root-view
 * routines, each against a FakeHost that records what the views ask of it. Fixtures reset
 * module-wide state before and after each test and build TestView trees that log focus, key, draw,
 * move and idle notices into a shared ViewLog. Tests then compare that log and the host's records
 * (invalidations, clips, erasures, waits, live regions, current port) with the tree's own answers.
 * Several tests delete a view, the whole tree or the process from the host's wait callback, to
 * check that tracking and idling touch nothing afterwards.
 */
#include "protools/CPlugInView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protools/CCustomView.h"
#include "protools/CDAEError.h"
#include "protools/CProcessGroup.h"
#include "protools/CProcess.h"
#include "protools/CProcessGroupInterface.h"
#include "protools/GroupLock.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"
#include "protools/ViewDescription.h"
#include "protools/tests/FakeHost.h"

namespace
{
// What the test views saw.
struct ViewLog
{
    // Notices in the order they arrived; tests compare the whole vector, so both order and count
    // matter.
    std::vector<std::string> events;
    // Raised by TestView's destructor, so a test can count what one delete or reset tore down: a
    // view with two subviews gives 3.
    int deleted = 0;
};

// A view that records its notices; it accepts focus when told to.
class TestView : public CPlugInView
{
public:
    // Bounds are set and the view is enabled here because a disabled view passes clicks to its
    // enabled ancestor rather than taking them.
    TestView(ViewLog& log, std::string name, const Rect& bounds, bool focusable = false)
        : mLog(log), mName(std::move(name)), mFocusable(focusable)
    {
        SetBounds(bounds);
        SetEnabled(true);
    }
    ~TestView() override { ++mLog.deleted; }

    // Tab walking and click focus skip views that answer false, such as the fixtures' "label".
    bool CanFocus() override { return mFocusable; }
    void FocusStarted() override { mLog.events.push_back(mName + " started"); }
    // Return and tab end focus with accepted true and escape or a click elsewhere end it with
    // false, so the log tells which path ended it.
    void FocusEnded(bool accepted) override { mLog.events.push_back(mName + (accepted ? " accepted" : " dropped")); }
    // Marks every key as handled, so a 1 from Press means the focused view took the key.
    void KeyDown(std::int16_t character, std::uint8_t* handled) override
    {
        mLog.events.push_back(mName + " key " + std::to_string(character));
        *handled = 1;
    }
    // Calls the base after logging so the base's drawing, such as the root erasing its background,
    // still takes place.
    void DrawContent(const Rect& rect) override
    {
        mLog.events.push_back(mName + " draw " + std::to_string(rect.top) + "," + std::to_string(rect.left) + "," +
                              std::to_string(rect.bottom) + "," + std::to_string(rect.right));
        CPlugInView::DrawContent(rect);
    }
    void SubviewMoved(CPlugInView* view) override
    {
        // The cast holds only because every subview in these trees is a TestView made by Add or
        // the fixtures.
        mLog.events.push_back(mName + " moved " + static_cast<TestView*>(view)->mName);
    }
    bool IdleViews(std::int32_t value) override
    {
        mLog.events.push_back(mName + " idle");
        // Defers to the base so idling still goes on into subviews and through the host's wait.
        return CPlugInView::IdleViews(value);
    }

private:
    ViewLog& mLog;
    std::string mName;
    bool mFocusable;
};

// A group with the host's lock around it, as the dispatcher holds it.
class Group : public CProcessGroupInterface
{
public:
    // The fixtures acquire this lock before each mouse or process test, so its nesting starts at 1
    // and must be 1 again afterwards.
    Group() { mLock.Create(reinterpret_cast<const unsigned char*>("\x05Suite")); }
    std::int32_t GetTypeInfoByIndex(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint32_t*) override
    {
        // Throws on every call; no test here needs type information from the group.
        throw CDAEError(kErrNoSuchType);
    }
    // The three lock routines forward to mLock, so any release and reacquire around a host wait
    // shows up in Lock().Nesting().
    std::int32_t AcquireGroupLock() override { return mLock.Acquire(); }
    std::int32_t TryAcquireGroupLock() override { return mLock.TryAcquire(); }
    std::int32_t ReleaseGroupLock() override { return mLock.Release(); }
    const GroupLock& Lock() const { return mLock; }

private:
    GroupLock mLock;
};

// Compares field by field; the tests use this for every rectangle check.
bool SameRect(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Writes top,left,bottom,right, the same order TestView::DrawContent logs, so failure messages
// line up with draw notices.
std::string Text(const Rect& rect)
{
    return std::to_string(rect.top) + "," + std::to_string(rect.left) + "," + std::to_string(rect.bottom) + "," +
           std::to_string(rect.right);
}

// where is {v, h}, vertical first. A message of 0 lets MouseDown track the mouse;
// kNoTrackingMessage makes the click do no tracking.
EventRecord Click(std::int16_t v, std::int16_t h, std::uint32_t message = 0)
{
    EventRecord event{};
    event.message = message;
    event.where = {v, h};
    return event;
}

// The character travels in message and the modifier bits in modifiers, as HandleKey reads them.
EventRecord Key(std::uint8_t character, std::uint16_t modifiers = 0)
{
    EventRecord event{};
    event.message = character;
    event.modifiers = modifiers;
    return event;
}

// Gives the code of a thrown CDAEError, or kNoErr when the call returns; any other exception
// passes through to the test.
std::int32_t ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const CDAEError& error)
    {
        return error.Code();
    }
    return kNoErr;
}

class PlugInViewTest : public testing::Test
{
protected:
    // Resetting first keeps a deferred queue or shared patterns from an earlier test out of this
    // one. The root is 100 tall and 200 wide.
    PlugInViewTest()
    {
        ResetModuleWideState();
        root = std::make_unique<TestView>(log, "root", Rect{0, 0, 100, 200});
    }
    // Order matters: the tree goes first so its views leave any deferred queue, then ending the
    // deferred update flushes whatever is left, then the module state is cleared.
    ~PlugInViewTest() override
    {
        root.reset();
        CPlugInView::BeginDeferredUpdate(nullptr, nullptr);
        ResetModuleWideState();
    }

    // Placement false appends the view straight to parent. The parent then owns it: deleting or
    // resetting the parent deletes it.
    TestView* Add(CPlugInView* parent, const char* name, const Rect& bounds, bool focusable = false)
    {
        auto* view = new TestView(log, name, bounds, focusable);
        parent->AddSubview(view, /*placement=*/false);
        return view;
    }
    // Ports are addresses the fake host never reads through.
    OpaqueGrafPtr* PortAt(int index) { return reinterpret_cast<OpaqueGrafPtr*>(&ports[index]); }
    // The root's port reaches every view already in the tree. Views added after this need their
    // own SetPort, as the deferred queue test does.
    void Show()
    {
        root->SetPort(PortAt(0));
        root->Activate();
    }

    FakeHost host;
    ViewLog log;
    std::unique_ptr<TestView> root;
    // Only the addresses of these four ints are used, as four distinct port pointers.
    int ports[4] = {};
};

// ---- the tree

TEST_F(PlugInViewTest, PlacementPutsAViewIntoTheFirstSubviewThatHoldsIt)
{
    // left and alsoLeft share bounds; placement takes the first subview that holds a view, so left
    // wins.
    TestView* left = Add(root.get(), "left", {0, 0, 100, 100});
    TestView* alsoLeft = Add(root.get(), "alsoLeft", {0, 0, 100, 100});
    auto* inner = new TestView(log, "inner", {10, 10, 20, 20});
    root->AddSubview(inner, /*placement=*/true);
    EXPECT_EQ(inner->Parent(), left);
    // Placement recurses: deeper fits inside inner, which is inside left, so inner becomes its
    // parent.
    auto* deeper = new TestView(log, "deeper", {12, 12, 18, 18});
    root->AddSubview(deeper, /*placement=*/true);
    EXPECT_EQ(deeper->Parent(), inner);
    // Held by no subview entirely: the last subview of the root.
    auto* across = new TestView(log, "across", {50, 50, 60, 150});
    root->AddSubview(across, /*placement=*/true);
    EXPECT_EQ(across->Parent(), root.get());
    EXPECT_EQ(alsoLeft->NextSibling(), across);
    EXPECT_EQ(across->NextSibling(), nullptr);
}

TEST_F(PlugInViewTest, FindViewAtAnswersTheFirstAddedOfOverlappingViews)
{
    TestView* first = Add(root.get(), "first", {10, 10, 50, 50});
    Add(root.get(), "second", {10, 10, 50, 50});
    TestView* inner = Add(first, "inner", {20, 20, 30, 30});
    // {15, 15} lies in both first and second; the earlier sibling answers. {25, 25} goes down to
    // inner.
    EXPECT_EQ(root->FindViewAt({15, 15}), first);
    EXPECT_EQ(root->FindViewAt({25, 25}), inner);
    EXPECT_EQ(root->FindViewAt({80, 150}), root.get());
    // Bounds are half-open: row 100 is the root's bottom edge and lies outside it.
    EXPECT_EQ(root->FindViewAt({100, 10}), nullptr); // bottom edge is outside
    EXPECT_EQ(root->FindViewAt({-1, 10}), nullptr);
}

TEST_F(PlugInViewTest, FindViewByIDPrefersADirectSubviewAndNeverFindsNone)
{
    const FourCharCode id = MakeFourCharCode("abcd");
    TestView* holder = Add(root.get(), "holder", {0, 0, 10, 10});
    TestView* deep = Add(holder, "deep", {0, 0, 5, 5});
    deep->SetViewID(id);
    EXPECT_EQ(root->FindViewByID(id), deep);
    TestView* direct = Add(root.get(), "direct", {20, 20, 30, 30});
    direct->SetViewID(id);
    // direct is a subview of the root and wins over deep, even though deep was given the ID first.
    EXPECT_EQ(root->FindViewByID(id), direct);
    // Every view here but two carries 'NONE'.
    EXPECT_EQ(root->FindViewByID(MakeFourCharCode("NONE")), nullptr);
    EXPECT_EQ(root->FindViewByID(MakeFourCharCode("zzzz")), nullptr);
}

TEST_F(PlugInViewTest, DeletingAViewTakesItOutOfItsParentAndDeletesItsTree)
{
    TestView* a = Add(root.get(), "a", {0, 0, 10, 10});
    TestView* b = Add(root.get(), "b", {0, 0, 10, 10});
    TestView* c = Add(root.get(), "c", {0, 0, 10, 10});
    Add(b, "b1", {0, 0, 5, 5});
    Add(b, "b2", {0, 0, 5, 5});
    // Removes b and its two subviews (3 deletions) and joins a straight to c.
    delete b;
    EXPECT_EQ(log.deleted, 3);
    EXPECT_EQ(root->FirstSubview(), a);
    EXPECT_EQ(a->NextSibling(), c);
    // The root, a and c bring the count to 6.
    root.reset();
    EXPECT_EQ(log.deleted, 6);
}

TEST_F(PlugInViewTest, AddingAViewToAnotherParentTakesItFromTheFirst)
{
    TestView* a = Add(root.get(), "a", {0, 0, 10, 10});
    TestView* b = Add(root.get(), "b", {0, 0, 10, 10});
    TestView* moving = Add(a, "moving", {0, 0, 5, 5});
    // Adding a view that already has a parent unlinks it from that parent first, leaving a with no
    // subviews.
    b->AddSubview(moving, /*placement=*/false);
    EXPECT_EQ(a->FirstSubview(), nullptr);
    EXPECT_EQ(b->FirstSubview(), moving);
    EXPECT_EQ(moving->Parent(), b);
}

TEST_F(PlugInViewTest, AViewCannotHoldItselfOrAnAncestor)
{
    TestView* a = Add(root.get(), "a", {0, 0, 10, 10});
    TestView* a1 = Add(a, "a1", {0, 0, 5, 5});
    // A cycle is refused with kErrHostAnsweredFalse and a null view with kErrMissingObject; the
    // tree stays as it was.
    EXPECT_EQ(ErrorOf([&] { a1->AddSubview(root.get(), false); }), kErrHostAnsweredFalse);
    EXPECT_EQ(ErrorOf([&] { a->AddSubview(a, false); }), kErrHostAnsweredFalse);
    EXPECT_EQ(ErrorOf([&] { a->AddSubview(nullptr, false); }), kErrMissingObject);
    EXPECT_EQ(a1->Parent(), a);
    EXPECT_EQ(root->Parent(), nullptr);
}

// ---- geometry

TEST_F(PlugInViewTest, VisibleRectangleIsBoundsLimitsAndTheParentsVisibleRectangle)
{
    // The visible rectangle is the intersection of the bounds, the view's own limits and the
    // parent's visible rectangle, which is the parent's bounds cut by the parent's limits. An
    // empty intersection comes back as all zeros.
    struct Case
    {
        Rect parentLimits;
        Rect bounds;
        Rect limits;
        Rect visible;
    };
    // Limits this wide cut nothing, so a case shows only the constraint it varies.
    const Rect open = {-32000, -32000, 32000, 32000};
    // Last case: parent limits {0,0,20,20}, bounds {10,10,50,50}, own limits {15,15,60,60}; the
    // intersection is {15,15,20,20}.
    const Case cases[] = {
        {open, {10, 10, 50, 50}, open, {10, 10, 50, 50}},
        {open, {90, 150, 150, 250}, open, {90, 150, 100, 200}},      // cut by the parent's bounds
        {{0, 0, 40, 40}, {10, 10, 50, 50}, open, {10, 10, 40, 40}},  // the parent's limits
        {open, {10, 10, 50, 50}, {20, 0, 30, 45}, {20, 10, 30, 45}}, // its own limits
        {open, {120, 10, 150, 50}, open, {0, 0, 0, 0}},              // outside the parent
        {{0, 0, 20, 20}, {10, 10, 50, 50}, {15, 15, 60, 60}, {15, 15, 20, 20}},
    };
    for (const Case& c : cases)
    {
        // The root's limits are set anew for each case, so one case's limits never carry into the
        // next.
        root->SetLimits(c.parentLimits);
        // The child is owned by the unique_ptr and only linked into the root; at the end of each
        // iteration its destruction unlinks it, so the root never deletes it as well.
        auto child = std::make_unique<TestView>(log, "child", c.bounds);
        child->SetLimits(c.limits);
        root->AddSubview(child.get(), false);
        const Rect visible = child->GetVisibleRect();
        EXPECT_TRUE(SameRect(visible, c.visible)) << Text(c.bounds) << " -> " << Text(visible);
    }
}

TEST_F(PlugInViewTest, MoveByInvalidatesTheOldAndTheNewArea)
{
    TestView* view = Add(root.get(), "view", {10, 20, 30, 40});
    TestView* inner = Add(view, "inner", {12, 22, 14, 24});
    Show();
    // A move of zero invalidates nothing.
    view->MoveBy(0, 0);
    EXPECT_TRUE(host.invalidated.empty());
    // The first argument moves left and right, the second top and bottom: {10,20,30,40} becomes
    // {7,25,27,45}. The old area is invalidated, then the new one, both in the view's port.
    view->MoveBy(5, -3);
    ASSERT_EQ(host.invalidated.size(), 2u);
    EXPECT_EQ(host.invalidated[0].first, PortAt(0));
    EXPECT_TRUE(SameRect(host.invalidated[0].second, {10, 20, 30, 40}));
    EXPECT_TRUE(SameRect(host.invalidated[1].second, {7, 25, 27, 45}));
    // Subviews move with their parent: inner goes from {12,22,14,24} to {9,27,11,29}.
    EXPECT_TRUE(SameRect(inner->Bounds(), {9, 27, 11, 29}));
}

TEST_F(PlugInViewTest, HidingParksTheViewOnceAndShowingBringsItBack)
{
    TestView* view = Add(root.get(), "view", {10, 20, 30, 40});
    // Hiding shifts left and right by 16384 (20 becomes 16404); the second hide shifts nothing
    // further.
    view->HideView();
    view->HideView();
    EXPECT_TRUE(SameRect(view->Bounds(), {10, 16404, 30, 16424}));
    // Showing undoes the shift once; the second show leaves the bounds alone.
    view->ShowView();
    view->ShowView();
    EXPECT_TRUE(SameRect(view->Bounds(), {10, 20, 30, 40}));
}

// ---- focus and keys

class FocusTest : public PlugInViewTest
{
protected:
    FocusTest()
    {
        Show();
        // The label lies between first and second but refuses focus, so tab has to skip it.
        first = Add(root.get(), "first", {0, 0, 10, 10}, /*focusable=*/true);
        Add(root.get(), "label", {0, 20, 10, 30});
        second = Add(root.get(), "second", {0, 40, 10, 50}, true);
        third = Add(root.get(), "third", {0, 60, 10, 70}, true);
    }
    void Focus(TestView* view)
    {
        // Clicks the view's top-left corner with no tracking, so the click only moves focus.
        // Clearing the log afterwards leaves just what the test does next.
        const EventRecord click = Click(view->Bounds().top, view->Bounds().left, CPlugInView::kNoTrackingMessage);
        root->MouseDown(&click);
        log.events.clear();
    }
    std::uint8_t Press(std::uint8_t character, std::uint16_t modifiers = 0)
    {
        const EventRecord key = Key(character, modifiers);
        // Neither 0 nor 1, so the result shows that HandleKey wrote handled.
        std::uint8_t handled = 0xEE;
        root->HandleKey(&key, &handled);
        return handled;
    }

    TestView* first = nullptr;
    TestView* second = nullptr;
    TestView* third = nullptr;
};

TEST_F(FocusTest, TabWalksTheSiblingsThatAcceptFocusAndWrapsRound)
{
    // On each tab the old view ends focus as accepted before the new one starts. From third, tab
    // wraps to first.
    Focus(second);
    EXPECT_EQ(Press(9), 1);
    EXPECT_EQ(root->Focus(), third);
    EXPECT_EQ(Press(9), 1);
    EXPECT_EQ(root->Focus(), first);
    EXPECT_EQ(Press(9, 0x200), 1); // shift-tab from the first: the last after it
    EXPECT_EQ(root->Focus(), third);
    EXPECT_EQ(Press(9, 0x200), 1);
    EXPECT_EQ(root->Focus(), second);
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"second accepted", "third started", "third accepted", "first started",
                                        "first accepted", "third started", "third accepted", "second started"}));
}

TEST_F(FocusTest, EnterReturnEscapeAndOtherKeys)
{
    struct Case
    {
        std::uint8_t character;
        bool keepsFocus;
        std::vector<std::string> events;
    };
    // Per the test's name, 3 (enter) accepts and restarts focus on the same view, 13 (return)
    // accepts and clears focus, 27 (escape) drops it, and any other key goes to the focused view's
    // KeyDown.
    const Case cases[] = {
        {3, true, {"second accepted", "second started"}},
        {13, false, {"second accepted"}},
        {27, false, {"second dropped"}},
        {'a', true, {"second key 97"}},
    };
    for (const Case& c : cases)
    {
        Focus(second);
        EXPECT_EQ(Press(c.character), 1) << int(c.character);
        EXPECT_EQ(root->Focus(), c.keepsFocus ? second : nullptr) << int(c.character);
        EXPECT_EQ(log.events, c.events) << int(c.character);
    }
    Focus(second);
    Press(27);
    // After escape nothing has focus, so the key is not handled and handled becomes 0.
    EXPECT_EQ(Press('a'), 0); // no focus: not handled
}

TEST_F(FocusTest, ClickingMovesTheFocusOnlyInAnActiveTree)
{
    Focus(second);
    EXPECT_EQ(root->Focus(), second);
    // A click on a view that refuses focus ends the current focus as dropped and leaves none.
    const EventRecord onLabel = Click(5, 25, CPlugInView::kNoTrackingMessage);
    root->MouseDown(&onLabel);
    EXPECT_EQ(root->Focus(), nullptr);
    EXPECT_EQ(log.events, std::vector<std::string>{"second dropped"});
    // Once deactivated, a click on a focusable view gives no focus.
    root->Deactivate();
    const EventRecord onThird = Click(5, 65, CPlugInView::kNoTrackingMessage);
    root->MouseDown(&onThird);
    EXPECT_EQ(root->Focus(), nullptr);
}

TEST_F(FocusTest, NoFocusIsLeftOnADeletedOrUnportedView)
{
    Focus(second);
    // Deleting the focused view clears the root's focus, so keys afterwards go unhandled.
    delete second;
    EXPECT_EQ(root->Focus(), nullptr);
    EXPECT_EQ(Press('a'), 0);
    Focus(third);
    // Taking away the port drops focus and clears the port of every subview too.
    root->SetPort(nullptr);
    EXPECT_EQ(root->Focus(), nullptr);
    EXPECT_EQ(log.events, std::vector<std::string>{"third dropped"});
    EXPECT_EQ(third->Port(), nullptr);
}

// ---- drawing

TEST_F(PlugInViewTest, DrawingBracketsNestFourDeepAndRestoreThePort)
{
    const Rect area = {10, 20, 30, 40};
    // BeginDrawing needs a port, otherwise it fails with kErrMissingObject.
    EXPECT_EQ(ErrorOf([&] { root->BeginDrawing(nullptr); }), kErrMissingObject);
    // The host's own origin for port 0 is saved by the outermost bracket and put back by the last
    // end.
    host.portOrigins[PortAt(0)] = {-5, -7};
    root->SetPort(PortAt(0));
    root->SetPortOrigin({3, 4});
    host.currentPort = PortAt(1);
    // The outermost bracket makes the view's port current, installs the view's origin {3, 4} and
    // clips to area; it also keeps the host's current port to restore.
    root->BeginDrawing(&area);
    EXPECT_EQ(host.currentPort, PortAt(0));
    EXPECT_EQ(host.portOrigins[PortAt(0)].v, 3);
    EXPECT_EQ(host.portOrigins[PortAt(0)].h, 4);
    EXPECT_TRUE(SameRect(host.clips[PortAt(0)].area, area));
    for (int depth = 2; depth <= 4; ++depth)
        root->BeginDrawing(nullptr);
    EXPECT_EQ(root->DrawDepth(), 4);
    // The fifth nested BeginDrawing is refused and leaves the depth at 4.
    EXPECT_EQ(ErrorOf([&] { root->BeginDrawing(nullptr); }), kErrHostAnsweredFalse);
    EXPECT_EQ(root->DrawDepth(), 4);
    for (int depth = 4; depth >= 1; --depth)
        root->EndDrawing();
    // Ending with depth 0 does nothing rather than fail.
    root->EndDrawing(); // one end too many does nothing
    EXPECT_EQ(root->DrawDepth(), 0);
    EXPECT_EQ(host.currentPort, PortAt(1));
    EXPECT_EQ(host.portOrigins[PortAt(0)].v, -5);
    EXPECT_EQ(host.portOrigins[PortAt(0)].h, -7);
    // Every clip region made by the brackets has been freed.
    EXPECT_EQ(host.liveRegions, 0);
}

TEST_F(PlugInViewTest, DeletingAViewInsideItsBracketsGivesThePortBack)
{
    host.currentPort = PortAt(1);
    TestView* view = Add(root.get(), "view", {0, 0, 10, 10});
    root->SetPort(PortAt(0));
    view->BeginDrawing(nullptr);
    view->BeginDrawing(nullptr);
    // Deleting a view with two brackets open closes them: the host's port comes back and no
    // regions are left.
    delete view;
    EXPECT_EQ(host.currentPort, PortAt(1));
    EXPECT_EQ(host.liveRegions, 0);
}

TEST_F(PlugInViewTest, RedrawDrawsTheTreeWhereItMeetsTheRectangle)
{
    Add(root.get(), "a", {10, 10, 20, 20});
    Add(root.get(), "b", {50, 50, 60, 60});
    const Rect away = {200, 200, 210, 210};
    // With no port, Redraw draws nothing and does not fail.
    root->Redraw(nullptr); // no port: nothing
    Show();
    // Nothing in the tree meets this rectangle, so nothing draws.
    root->Redraw(&away);
    EXPECT_TRUE(log.events.empty());
    const Rect corner = {0, 0, 15, 15};
    root->Redraw(&corner);
    // The tree is drawn over the visible rectangle, clipped to the request.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"root draw 0,0,100,200", "a draw 10,10,20,20", "b draw 50,50,60,60"}));
    // Only the root erases, once, under a clip equal to the requested rectangle.
    ASSERT_EQ(host.erasedClips.size(), 1u);
    EXPECT_TRUE(SameRect(host.erasedClips[0].area, corner));
    EXPECT_EQ(root->DrawDepth(), 0);
}

TEST_F(PlugInViewTest, RootErasesItsBackgroundInItsBackColour)
{
    const RGBColor back = {0x1111, 0x2222, 0x3333};
    root->SetBackColour(back);
    TestView* child = Add(root.get(), "child", {0, 0, 10, 10});
    RGBColor seen = {};
    // A child with no colour of its own reports its parent's.
    child->GetBackColour(&seen);
    EXPECT_EQ(seen.green, 0x2222); // a child answers its parent's
    Show();
    host.backColour = {7, 7, 7};
    const Rect part = {0, 0, 50, 300};
    // The erased area is the request cut to the root's bounds: {0,0,50,300} gives {0,0,50,200}.
    // The host's back colour is put back afterwards.
    root->DrawTree(part);
    // Only the root erases; the port's colour is put back.
    ASSERT_EQ(host.erased.size(), 1u);
    EXPECT_TRUE(SameRect(host.erased[0], {0, 0, 50, 200}));
    EXPECT_EQ(host.backColour.red, 7);
}

TEST_F(PlugInViewTest, HighlightingShowsTheHighlightColour)
{
    const RGBColor fore = {1, 2, 3};
    root->SetForeColour(fore);
    RGBColor seen = {};
    root->GetForeColour(&seen);
    EXPECT_EQ(seen.blue, 3);
    // While highlighted, the reported fore colour differs from the set one; clearing the highlight
    // restores the set colour.
    root->SetHighlight(true);
    root->GetForeColour(&seen);
    EXPECT_NE(seen.blue, 3);
    root->SetHighlight(false);
    root->GetForeColour(&seen);
    EXPECT_EQ(seen.blue, 3);
}

// ---- deferred updates

class DeferredTest : public PlugInViewTest
{
protected:
    DeferredTest()
    {
        a = Add(root.get(), "a", {10, 10, 20, 20});
        b = Add(root.get(), "b", {50, 50, 60, 60});
        // Show comes after the subviews are added, so a and b get port 0 from the root.
        Show();
        // The view's port sits at (100, 100) in global coordinates.
        host.portPlaces[PortAt(0)] = {100, 100};
    }
    TestView* a = nullptr;
    TestView* b = nullptr;
};

TEST_F(DeferredTest, DrawingUnderAnotherPortsUpdateIsHeldBackAndRedrawnLastFirst)
{
    // With port 0 at global (100, 100), this is {5,5,15,15} locally; it overlaps a at
    // {10,10,20,20} but not b at {50,50,60,60}.
    const Rect held = {105, 105, 115, 115}; // global: over a only
    // While another port's update is deferred, drawing in port 0 that meets the held rectangle is
    // queued to be redrawn later.
    CPlugInView::BeginDeferredUpdate(PortAt(1), &held);
    a->Redraw(nullptr);
    EXPECT_EQ(CPlugInView::QueuedViewCount(), 1);
    // The clip is a's visible rectangle less the held one, in a's port.
    a->BeginDrawing(nullptr);
    EXPECT_TRUE(SameRect(host.clips[PortAt(0)].area, {10, 10, 20, 20}));
    EXPECT_TRUE(SameRect(host.clips[PortAt(0)].hole, {5, 5, 15, 15}));
    a->EndDrawing();
    b->Redraw(nullptr); // not under the held rectangle
    EXPECT_EQ(CPlugInView::QueuedViewCount(), 1);
    const Rect wide = {0, 0, 200, 200};
    // A second BeginDeferredUpdate replaces the held rectangle but keeps the queue: a stays queued
    // and b joins it.
    CPlugInView::BeginDeferredUpdate(PortAt(1), &wide);
    b->Redraw(nullptr);
    EXPECT_EQ(CPlugInView::QueuedViewCount(), 2);
    log.events.clear();
    // Ending the deferred update empties the queue and redraws the queued views in reverse order,
    // b before a.
    CPlugInView::BeginDeferredUpdate(nullptr, nullptr);
    EXPECT_EQ(CPlugInView::QueuedViewCount(), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"b draw 50,50,60,60", "a draw 10,10,20,20"}));
}

TEST_F(DeferredTest, AnUpdateOfTheSamePortHoldsNothingBack)
{
    const Rect wide = {0, 0, 200, 200};
    // Deferring port 0's own update queues nothing for views drawing in port 0.
    CPlugInView::BeginDeferredUpdate(PortAt(0), &wide);
    a->Redraw(nullptr);
    EXPECT_EQ(CPlugInView::QueuedViewCount(), 0);
}

TEST_F(DeferredTest, TheQueueHoldsEachViewOnceAndAtMost128)
{
    const Rect wide = {0, 0, 300, 300};
    CPlugInView::BeginDeferredUpdate(PortAt(1), &wide);
    a->Redraw(nullptr);
    // Redrawing a view already in the queue does not add it again.
    a->Redraw(nullptr);
    EXPECT_EQ(CPlugInView::QueuedViewCount(), 1);
    std::vector<TestView*> more;
    // Adds 127 views; with a already queued, the queue reaches kMaxQueuedViews, 128.
    for (int i = 1; i < CPlugInView::kMaxQueuedViews; ++i)
    {
        more.push_back(Add(root.get(), "more", {0, 0, 5, 5}));
        // These views are added after Show, so each needs its port set here.
        more.back()->SetPort(PortAt(0));
        more.back()->Redraw(nullptr);
    }
    EXPECT_EQ(CPlugInView::QueuedViewCount(), CPlugInView::kMaxQueuedViews);
    // The 129th: refused, and its bracket is not left open.
    EXPECT_EQ(ErrorOf([&] { b->Redraw(nullptr); }), kErrHostAnsweredFalse);
    EXPECT_EQ(b->DrawDepth(), 0);
    EXPECT_EQ(host.currentPort, nullptr);
    EXPECT_EQ(host.liveRegions, 0);
    // A queued view that goes leaves the queue: the end redraws only the
    // live ones.
    delete more.back();
    // Deleting a queued view takes it out of the queue.
    EXPECT_EQ(CPlugInView::QueuedViewCount(), CPlugInView::kMaxQueuedViews - 1);
    log.events.clear();
    // The flush redraws the 127 views left, so 127 draw notices.
    CPlugInView::BeginDeferredUpdate(nullptr, nullptr);
    EXPECT_EQ(log.events.size(), static_cast<std::size_t>(CPlugInView::kMaxQueuedViews - 1));
}

// ---- the bevel's state colours

TEST(CustomViewColours, BevelledViewsFillInTheColourOfTheirState)
{
    FakeHost host;
    // The fake host is made first so the reset runs with a host in place.
    ResetModuleWideState();
    // The fill (third colour) of each state's row.
    const RGBColor fills[7] = {{0xAAAA, 0xAAAA, 0xAAAA}, {0xEEEE, 0xEEEE, 0xEEEE}, {0xFFFF, 0x9999, 0x9999},
                               {0x9999, 0xCCCC, 0x9999}, {0xDDDD, 0xDDDD, 0xDDDD}, {0x9999, 0xCCCC, 0xFFFF},
                               {0xCCCC, 0xCCCC, 0x6666}};
    struct Case
    {
        std::int16_t stateValue;
        bool highlighted;
        int row;
    };
    // Out-of-range state values clamp to the table: 7, 99 and 32767 use row 6, while -1 and -32768
    // use row 0. Highlighting uses row 1 whatever the state: 4 and 0, highlighted, both give row
    // 1.
    const Case cases[] = {{0, false, 0},      {3, false, 3},     {6, false, 6},  {1, false, 1},
                          {4, true, 1},       {7, false, 6},     {99, false, 6}, {-1, false, 0},
                          {-32768, false, 0}, {32767, false, 6}, {0, true, 1}};
    for (const Case& c : cases)
    {
        CCustomView view;
        view.SetStyle(/*bevelled=*/true, c.stateValue, /*flags=*/0);
        view.SetHighlight(c.highlighted);
        RGBColor colour = {};
        view.GetBackColour(&colour);
        EXPECT_EQ(colour.red, fills[c.row].red) << c.stateValue;
        EXPECT_EQ(colour.green, fills[c.row].green) << c.stateValue;
        EXPECT_EQ(colour.blue, fills[c.row].blue) << c.stateValue;
    }
    // A view that is not bevelled reports the base class's colour.
    CCustomView plain;
    RGBColor colour = {};
    plain.GetBackColour(&colour);
    EXPECT_EQ(colour.red, 0xFFFF); // not bevelled: the base's colour
}

// A parent linked to a host control with a given value.
class LinkedParent : public CCustomView
{
public:
    std::int32_t value = 0;
    // Answering true makes a bevelled subview take its state from this parent's control value.
    bool HasLinkedControl() override { return true; }
    void GetLinkedControlValue(std::int32_t* out, unsigned char* text, std::int32_t) override
    {
        *out = value;
        // Writes an empty counted string; the first byte is its length.
        text[0] = 0;
    }
};

TEST(CustomViewColours, ALinkedControlsValueChoosesTheState)
{
    FakeHost host;
    ResetModuleWideState();
    LinkedParent parent;
    auto* view = new CCustomView();
    parent.AddSubview(view, false);
    view->SetStyle(true, 4, 0);
    // With a style state of 4, control values 0 to 3 map to states 2, 5, 3 and 6; 4 and -1 both
    // give 4, the value set by SetStyle.
    const std::pair<std::int32_t, std::int16_t> cases[] = {{0, 2}, {1, 5}, {2, 3}, {3, 6}, {4, 4}, {-1, 4}};
    for (const auto& [value, state] : cases)
    {
        parent.value = value;
        EXPECT_EQ(view->GetState(), state) << value;
    }
}

TEST(CustomViewColours, DrawingAnOutOfRangeStateStaysInTheTable)
{
    FakeHost host;
    ResetModuleWideState();
    int port = 0;
    CCustomView view;
    view.SetBounds({0, 0, 20, 40});
    view.SetPort(reinterpret_cast<OpaqueGrafPtr*>(&port));
    host.foreColour = {5, 5, 5};
    // Setting the style draws at once: state 1000 clamps to row 6, and the grip flags add lines.
    view.SetStyle(/*bevelled=*/true, /*stateValue=*/1000, CCustomView::kHorizontalGrips | CCustomView::kVerticalGrips);
    ASSERT_EQ(host.painted.size(), 1u);
    // The fill is the bounds {0,0,20,40} inset by 2 on each side.
    EXPECT_TRUE(SameRect(host.painted[0], {2, 2, 18, 38}));
    EXPECT_EQ(host.paintColours[0].blue, 0x6666); // state 6's fill
    EXPECT_GT(host.lines, 0);
    // The pen colour the host had before drawing is put back.
    EXPECT_EQ(host.foreColour.red, 5); // the pen colour is put back
}

// ---- reading a description

TEST(CustomViewDescription, TheFirstArgumentGroupGivesTheIDAndTheLook)
{
    FakeHost host;
    ResetModuleWideState();
    struct Case
    {
        const char* text;
        std::int32_t error;
        bool bevelled;
        bool inverse;
        std::int16_t stateValue;
    };
    // The first group's first token is the ID. plate N makes the view bevelled with state N;
    // inversePlate makes it bevelled and inverse. Bare numbers set the state without bevelling: of
    // -2 7, the 7 is kept, and 99999 clamps to 32767. An empty group gives kErrMissingObject; an
    // ID out of first place, an unknown word, a fraction or a string gives kErrHostAnsweredFalse.
    const Case cases[] = {
        {"!Background[('abcd' plate 3)]", kNoErr, true, false, 3},
        {"!Background[('abcd' inversePlate)]", kNoErr, true, true, 0},
        {"!Background[('abcd')]", kNoErr, false, false, 0},
        {"!Background[('abcd' -2 7)]", kNoErr, false, false, 7},
        {"!Background[('abcd' 99999)]", kNoErr, false, false, 32767},
        {"!Background[('abcd')('wxyz' plate 1)]", kNoErr, false, false, 0}, // later groups ignored
        {"!Background[()]", kErrMissingObject, false, false, 0},
        {"!Background[(plate 'abcd')]", kErrHostAnsweredFalse, false, false, 0},
        {"!Background[('abcd' left)]", kErrHostAnsweredFalse, false, false, 0},
        {"!Background[('abcd' 1.5)]", kErrHostAnsweredFalse, false, false, 0},
        {"!Background[('abcd' \"text\")]", kErrHostAnsweredFalse, false, false, 0},
    };
    for (const Case& c : cases)
    {
        CViewTokenizer tokenizer;
        // The tokens are used only in this iteration, while the tokenizer that made them is alive.
        const ViewToken* tokens = tokenizer.Tokenize(c.text, std::strlen(c.text));
        CCustomView view;
        EXPECT_EQ(ErrorOf([&] { view.ApplyDescription(tokens); }), c.error) << c.text;
        // When a description fails, the view's fields are not checked.
        if (c.error != kNoErr)
            continue;
        EXPECT_EQ(view.ViewID(), MakeFourCharCode("abcd")) << c.text;
        EXPECT_EQ(view.IsBevelled(), c.bevelled) << c.text;
        EXPECT_EQ(view.IsInverse(), c.inverse) << c.text;
        EXPECT_EQ(view.StateValue(), c.stateValue) << c.text;
    }
}

TEST(CustomViewDescription, ADescriptionThatBuildsNothingShowsAsText)
{
    FakeHost host;
    ResetModuleWideState();
    CNoResourceView root;
    SetViewSize(&root, 200, 100);
    // The four numbers give left 10, top 20, width 30 and height 40, hence bounds {20,10,60,40}.
    CPlugInView* built = AddViewFromDescription(&root, "!Background[('abcd' plate 3)]", 10, 20, 30, 40, true);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->ViewID(), MakeFourCharCode("abcd"));
    EXPECT_TRUE(SameRect(built->Bounds(), {20, 10, 60, 40}));
    const char* bad = "!Background[('abcd' left)]";
    // A description that fails still adds a view to root: a CStaticTextView whose counted text,
    // first byte the length, is the description itself.
    auto* shown = dynamic_cast<CStaticTextView*>(AddViewFromDescription(&root, bad, 0, 0, 5, 5, true));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown->Text() + 1), shown->Text()[0]), bad);
    EXPECT_EQ(shown->Parent(), &root);
}

// ---- the shared patterns

class PatternTest : public testing::Test
{
protected:
    PatternTest()
    {
        ResetModuleWideState();
        // Both pattern resources are present unless a test clears them before making a view.
        host.patternResources = {kPlainPatternID, kStatePatternID};
    }
    ~PatternTest() override { ResetModuleWideState(); }
    FakeHost host;
};

TEST_F(PatternTest, ViewsShareThePatternsAndTheLastOneDisposesAndForgetsThem)
{
    auto first = std::make_unique<CCustomView>();
    auto second = std::make_unique<CCustomView>();
    // Two views share one load of each pattern, and each counts as a user.
    EXPECT_EQ(host.patternLoads[kPlainPatternID], 1);
    EXPECT_EQ(host.patternLoads[kStatePatternID], 1);
    EXPECT_EQ(CCustomView::SharedPatternUsers(), 2);
    // Loaded from the module's file, which is closed again and the host's
    // current file made current.
    EXPECT_EQ(host.resourceFileOpens, 1);
    EXPECT_EQ(host.resourceFileCloses, 1);
    EXPECT_EQ(host.currentResourceFile, 1);
    first.reset();
    // Patterns stay while any user is left.
    EXPECT_TRUE(host.disposedPatterns.empty());
    // The last user disposes both patterns and forgets them, so SharedPattern answers null.
    second.reset();
    EXPECT_EQ(CCustomView::SharedPatternUsers(), 0);
    EXPECT_EQ(CCustomView::SharedPattern(kPlainPatternID), nullptr);
    EXPECT_EQ(CCustomView::SharedPattern(kStatePatternID), nullptr);
    EXPECT_EQ(host.disposedPatterns.size(), 2u);
    // A later view loads them afresh rather than using disposed ones.
    CCustomView third;
    third.SetStyle(/*bevelled=*/true, /*stateValue=*/0, 0);
    HostPattern pattern = third.GetBackPattern();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(host.disposedPatterns.count(pattern), 0u);
    EXPECT_EQ(host.livePatterns.count(pattern), 1u);
    EXPECT_EQ(host.patternLoads[kPlainPatternID], 2);
}

TEST_F(PatternTest, AViewCountsOnceWhenItsDescriptionLoadsThePatterns)
{
    // With no resources, constructing a view loads nothing and adds no user.
    host.patternResources.clear();
    CCustomView view;
    EXPECT_EQ(CCustomView::SharedPatternUsers(), 0);
    host.patternResources = {kPlainPatternID, kStatePatternID};
    const char text[] = "!Background[('abcd' plate)]";
    CViewTokenizer tokenizer;
    const ViewToken* tokens = tokenizer.Tokenize(text, sizeof text - 1);
    // The plate description loads the patterns; applying it twice still counts the view as one
    // user with one load.
    view.ApplyDescription(tokens);
    view.ApplyDescription(tokens);
    EXPECT_EQ(CCustomView::SharedPatternUsers(), 1);
    EXPECT_EQ(host.patternLoads[kPlainPatternID], 1);
    EXPECT_NE(view.GetBackPattern(), nullptr);
}

TEST_F(PatternTest, ABevelledViewsPatternFollowsItsStateValue)
{
    CCustomView view;
    // Not bevelled and with no parent, the view has no back pattern.
    EXPECT_EQ(view.GetBackPattern(), nullptr); // not bevelled, no parent
    view.SetStyle(true, 0, 0);
    EXPECT_EQ(view.GetBackPattern(), CCustomView::SharedPattern(kPlainPatternID));
    // State 0 uses the plain pattern; state 2 uses the state pattern.
    view.SetStyle(true, 2, 0);
    EXPECT_EQ(view.GetBackPattern(), CCustomView::SharedPattern(kStatePatternID));
}

TEST_F(PatternTest, WithoutPatternResourcesAViewUsesNone)
{
    host.patternResources.clear();
    CCustomView view;
    EXPECT_EQ(CCustomView::SharedPatternUsers(), 0);
    // Even with resources present, a file that cannot be opened leaves the view with no patterns
    // and no user.
    host.resourceFileReference = 0; // the file cannot be opened
    CCustomView other;
    EXPECT_EQ(CCustomView::SharedPatternUsers(), 0);
}

TEST_F(PatternTest, ErasingInstallsThePatternAndPutsThePortsOwnBack)
{
    int port = 0;
    OpaqueGrafPtr* grafPort = reinterpret_cast<OpaqueGrafPtr*>(&port);
    // The address of port stands for the port's own back pattern, so the test can see it come
    // back.
    HostPattern previous = reinterpret_cast<HostPattern>(&port);
    host.backPatterns[grafPort] = previous;
    CCustomView view;
    view.SetBounds({0, 0, 10, 10});
    view.SetPort(grafPort);
    // The new style redraws: a root that is not bevelled erases with no
    // pattern of its own (the plain background), then the port's own again.
    view.SetStyle(/*bevelled=*/false, 1, 0);
    EXPECT_EQ(host.backPatterns[grafPort], previous);
    // No pattern holder is left after the erase.
    EXPECT_EQ(host.holders.size(), 0u);
    ASSERT_EQ(host.erased.size(), 1u);
}

// ---- the mouse and the lock yield

class MouseTest : public PlugInViewTest
{
protected:
    MouseTest()
    {
        button = Add(root.get(), "button", {10, 10, 30, 30});
        Show();
        // The lock is held for each test, so nesting starts at 1.
        group.AcquireGroupLock(); // as the dispatcher holds it
    }
    ~MouseTest() override { group.ReleaseGroupLock(); }

    Group group;
    // Declared after group, so it is built after the group it names and destroyed before it.
    const ScopedPlugInGroup current{&group};
    TestView* button = nullptr;
};

TEST_F(MouseTest, TrackingHighlightsWhileInsideAndYieldsTheLockEachPass)
{
    // The host waits once per point: inside, outside, inside, inside, which gives four waits and
    // the button highlighted in three. After the last point the mouse is up.
    host.mousePath = {{15, 15}, {50, 50}, {20, 20}, {20, 20}};
    int highlightedWaits = 0;
    host.duringWait = [&] { highlightedWaits += button->IsHighlighted() ? 1 : 0; };
    const EventRecord click = Click(15, 15);
    EXPECT_EQ(root->MouseDown(&click), kNoErr);
    EXPECT_EQ(host.waits, 4);
    EXPECT_EQ(highlightedWaits, 3);
    // No drawing bracket is open while the host waits.
    EXPECT_EQ(host.depthDuringWait, 0);
    // The lock is back at the nesting it had before the click.
    EXPECT_EQ(group.Lock().Nesting(), 1);
    EXPECT_FALSE(button->IsHighlighted());
    EXPECT_EQ(root->DrawDepth(), 0);
}

TEST_F(MouseTest, TheNoTrackingMessageAndAReleasedButtonTrackNothing)
{
    // A no-tracking click reads no mouse state and waits for nothing.
    host.mousePath = {{15, 15}, {15, 15}};
    const EventRecord quiet = Click(15, 15, CPlugInView::kNoTrackingMessage);
    root->MouseDown(&quiet);
    EXPECT_EQ(host.waits, 0);
    EXPECT_EQ(host.mouseReads, 0u);
    // An empty path means the button is already up, so tracking ends without a wait.
    host.mousePath.clear();
    const EventRecord released = Click(15, 15);
    root->MouseDown(&released);
    EXPECT_EQ(host.waits, 0);
}

TEST_F(MouseTest, ADisabledViewPassesTheClickToItsEnabledAncestor)
{
    TestView* label = Add(button, "label", {12, 12, 14, 14});
    // The disabled label passes the click to the button, which tracks it.
    label->SetEnabled(false);
    host.mousePath = {{13, 13}};
    const EventRecord click = Click(13, 13);
    root->MouseDown(&click);
    // The button tracked: it saw the mouse inside its own bounds.
    EXPECT_EQ(host.waits, 1);
    EXPECT_FALSE(button->IsHighlighted());
}

TEST_F(MouseTest, AViewDeletedDuringTheYieldIsNotTouchedAgain)
{
    host.mousePath = {{15, 15}, {15, 15}, {15, 15}};
    host.duringWait = [&] {
        // Deleting the tracked view ends tracking after this first wait, with brackets closed and
        // regions freed.
        delete button;
        button = nullptr;
    };
    const EventRecord click = Click(15, 15);
    EXPECT_EQ(root->MouseDown(&click), kNoErr);
    EXPECT_EQ(host.waits, 1); // tracking stopped with the view
    EXPECT_EQ(root->FirstSubview(), nullptr);
    EXPECT_EQ(root->DrawDepth(), 0);
    EXPECT_EQ(host.liveRegions, 0);
}

TEST_F(MouseTest, TheWholeTreeDeletedDuringTheYieldLeavesThePortAsItWas)
{
    int hostPort = 0;
    host.currentPort = reinterpret_cast<OpaqueGrafPtr*>(&hostPort);
    host.mousePath = {{15, 15}, {15, 15}};
    host.duringWait = [&] { root.reset(); };
    const EventRecord click = Click(15, 15);
    // Kept as a raw pointer because root is reset during the call; only the call already running
    // may use it.
    CPlugInView* tree = root.get();
    EXPECT_EQ(tree->MouseDown(&click), kNoErr);
    // The root and the button were both deleted.
    EXPECT_EQ(log.deleted, 2);
    // The host's current port is the one it had before the click.
    EXPECT_EQ(host.currentPort, reinterpret_cast<OpaqueGrafPtr*>(&hostPort));
    EXPECT_EQ(host.liveRegions, 0);
    EXPECT_EQ(group.Lock().Nesting(), 1);
}

TEST_F(MouseTest, DraggingMovesTheViewInsideItsParentAndRedrawsWhatItLeft)
{
    button->SetDraggable(true);
    // Moves by (+5, +5), then far beyond the root: held inside its bounds
    // inset by 1 (the mouse at most 98 down and 198 across).
    host.mousePath = {{20, 20}, {500, 500}};
    bool draggingSeen = false;
    // True at some wait while the drag is on; after the drag, dragging and highlight are both
    // false.
    host.duringWait = [&] { draggingSeen = draggingSeen || button->IsDragging(); };
    const EventRecord click = Click(15, 15);
    log.events.clear();
    root->MouseDown(&click);
    EXPECT_TRUE(draggingSeen);
    EXPECT_FALSE(button->IsDragging());
    EXPECT_FALSE(button->IsHighlighted());
    EXPECT_TRUE(SameRect(button->Bounds(), {93, 193, 113, 213}));
    EXPECT_NE(std::find(log.events.begin(), log.events.end(), "root moved button"), log.events.end());
    EXPECT_EQ(host.waits, 2);
    EXPECT_EQ(root->DrawDepth(), 0);
    // The first move redrew, through the root, the strips of the old area
    // the view left: the root erased under those clips.
    const auto erasedUnder = [&](const Rect& strip) {
        return std::any_of(host.erasedClips.begin(), host.erasedClips.end(),
                           [&](const FakeHost::Clip& clip) { return SameRect(clip.area, strip); });
    };
    // The first move takes the button from {10,10,30,30} to {15,15,35,35}. The old area it left is
    // the top strip {10,10,15,30} and the left strip {15,10,30,15}.
    EXPECT_TRUE(erasedUnder({10, 10, 15, 30}));
    EXPECT_TRUE(erasedUnder({15, 10, 30, 15}));
}

TEST_F(MouseTest, AViewDeletedDuringADragEndsTheDrag)
{
    button->SetDraggable(true);
    host.mousePath = {{20, 20}, {25, 25}, {30, 30}};
    host.duringWait = [&] {
        delete button;
        button = nullptr;
    };
    const EventRecord click = Click(15, 15);
    log.events.clear();
    root->MouseDown(&click);
    // Deleting the dragged view ends the drag after one wait, and no moved notice reaches the
    // parent.
    EXPECT_EQ(host.waits, 1);
    for (const std::string& event : log.events)
        EXPECT_EQ(event.find("moved"), std::string::npos);
}

TEST_F(MouseTest, IdleSurvivesASiblingDeletedWhileAnotherIdles)
{
    // other is deleted in the first wait, so the walk must not go on to it.
    TestView* other = Add(root.get(), "other", {40, 40, 50, 50});
    host.duringWait = [&] {
        if (other)
        {
            delete other;
            other = nullptr;
        }
    };
    // IdleViews answers true while the tree lives through the whole pass.
    EXPECT_TRUE(root->IdleViews(0));
    // The button idled and yielded; the deleted sibling did not idle.
    EXPECT_EQ(log.events, (std::vector<std::string>{"root idle", "button idle"}));
    EXPECT_EQ(host.waits, 2);
}

TEST_F(MouseTest, IdleAnswersFalseWhenTheTreeGoesDuringItsYield)
{
    host.duringWait = [&] { root.reset(); };
    CPlugInView* tree = root.get();
    // When the tree is deleted during the first wait, IdleViews answers false and stops there.
    EXPECT_FALSE(tree->IdleViews(0));
    EXPECT_EQ(host.waits, 1);
}
// ---- the process's root view

// An instance whose root view is a recording tree: the root and a button.
class ViewProcess : public CProcess
{
public:
    // makesView decides whether CreateView builds a tree or answers null.
    ViewProcess(ViewLog& log, bool makesView) : mLog(log), mMakesView(makesView) {}
    CPlugInView* CreateView() override
    {
        if (!mMakesView)
            return nullptr;
        auto* root = new TestView(mLog, "root", {0, 0, 100, 200});
        auto* button = new TestView(mLog, "button", {10, 10, 30, 30});
        // The root has no subviews yet, so placement puts the button straight in the root.
        root->AddSubview(button, /*placement=*/true);
        return root;
    }

private:
    ViewLog& mLog;
    bool mMakesView;
};

class ProcessViewTest : public testing::Test
{
protected:
    ProcessViewTest()
    {
        ResetModuleWideState();
        // Held as the dispatcher holds it, balanced by the release in the destructor.
        group.AcquireGroupLock();
    }
    ~ProcessViewTest() override
    {
        group.ReleaseGroupLock();
        ResetModuleWideState();
    }
    FakeHost host;
    Group group;
    const ScopedPlugInGroup current{&group};
    ViewLog log;
    int port = 0;
};

TEST_F(ProcessViewTest, TheViewRoutinesReachTheRootViewUntilTerminate)
{
    ViewProcess process(log, /*makesView=*/true);
    // Initialisation calls CreateView and keeps the tree it returns as the root view.
    process.InitializeProcess();
    CPlugInView* root = process.RootView();
    ASSERT_NE(root, nullptr);
    Rect bounds = {1, 1, 1, 1};
    // Overwrites the placeholder with the root's bounds.
    process.GetViewRect(&bounds);
    EXPECT_TRUE(SameRect(bounds, {0, 0, 100, 200}));
    // The port reaches the subviews through the root.
    process.SetViewPort(reinterpret_cast<OpaqueGrafPtr*>(&port));
    EXPECT_EQ(root->FirstSubview()->Port(), reinterpret_cast<OpaqueGrafPtr*>(&port));
    process.ActivateView();
    EXPECT_TRUE(root->FirstSubview()->IsActive());
    process.SetViewOrigin({7, 9});
    EXPECT_EQ(root->FirstSubview()->PortOrigin().h, 9);
    Rect area = {0, 0, 5, 5};
    // DrawView draws the whole tree; each view logs its own bounds.
    EXPECT_EQ(process.DrawView(&area), kNoErr);
    EXPECT_EQ(log.events, (std::vector<std::string>{"root draw 0,0,100,200", "button draw 10,10,30,30"}));
    EventRecord key = Key('x');
    std::uint8_t handled = 0xEE;
    EXPECT_EQ(process.ViewKeyDown(&key, &handled), kNoErr);
    EXPECT_EQ(handled, 0); // nothing has focus
    // Terminate deletes the tree (2 views) and clears the root; DrawView afterwards still answers
    // kNoErr.
    process.Terminate();
    EXPECT_EQ(process.RootView(), nullptr);
    EXPECT_EQ(log.deleted, 2);
    EXPECT_EQ(process.DrawView(&area), kNoErr);
}

TEST_F(ProcessViewTest, AnInstanceWithoutAViewFailsItsInitialisation)
{
    ViewProcess process(log, /*makesView=*/false);
    // An instance whose CreateView gives null fails to initialise with kErrMissingObject.
    EXPECT_EQ(ErrorOf([&] { process.InitializeProcess(); }), kErrMissingObject);
    EXPECT_EQ(process.RootView(), nullptr);
}

TEST_F(ProcessViewTest, OpenedThroughWinPlugInOpenAnInstanceHasNoView)
{
    // While this scope is live, initialisation needs no view and succeeds without one.
    const ScopedOpenedByWinPlugInOpen opened(/*opened=*/true);
    ViewProcess process(log, /*makesView=*/false);
    process.InitializeProcess();
    EXPECT_EQ(process.RootView(), nullptr);
    // With no view, SetViewOrigin answers 1 and keys go unhandled.
    EXPECT_EQ(process.SetViewOrigin({1, 1}), 1);
    EventRecord key = Key('x');
    std::uint8_t handled = 0xEE;
    EXPECT_EQ(process.ViewKeyDown(&key, &handled), kNoErr);
    EXPECT_EQ(handled, 0);
}

TEST_F(ProcessViewTest, AnInstanceDeletedWhileTheMouseIsHeldIsNotTouchedAgain)
{
    auto* process = new ViewProcess(log, /*makesView=*/true);
    process->InitializeProcess();
    process->SetViewPort(reinterpret_cast<OpaqueGrafPtr*>(&port));
    host.mousePath = {{15, 15}, {15, 15}, {15, 15}};
    host.duringWait = [&] {
        process->TerminateOnce();
        delete process;
        process = nullptr;
    };
    EventRecord click = Click(15, 15);
    EXPECT_EQ(process->ViewMouseDown(&click), kNoErr);
    EXPECT_EQ(process, nullptr);
    EXPECT_EQ(log.deleted, 2);
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.liveRegions, 0);
}
} // namespace
