// The custom UI that hosts the editor in the host's view, behind a
// recording window system: where the hosting window goes, the order of
// open and close, the window destroyed whenever it exists (close, a second
// open, deletion with the view open) and created under the module's
// instance handle, and the requests it relays to the editor; and the view
// that stands for the editor in the host's view tree.
#include "protools/IPlugCustomUI.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/tests/RecordingCanvas.h"
#include "protools/IPlugNoUIView.h"
#include "rtas/IPlugRTAS.h"
#include "protools/ITemplateProcess.h"
#include "protools/ViewDescription.h"
#include "protools/ViewRegistry.h"

namespace
{
// Everything the window system, the process, the canvas and the plug-in
// were asked, in order.
std::vector<std::string> gEvents;

// ---- the window system ----

// A fake window. Its first byte is a terminator: natively a handle that
// reaches a headless editor reads as an empty path, which it refuses.
struct FakeWindow
{
    // Must stay the first member, so that the byte at a window handle's address is this
    // terminator.
    char noPath = '\0';
    // One-based and taken from the deque's size at creation; destroyed windows stay in the deque,
    // so ids are never reused and the first window of a test is always w1.
    int id = 0;
    void* parent = nullptr;
    void* instance = nullptr;
    std::string className;
    std::string title;
    // The placement the custom UI passed at creation, checked against what PlaceCustomUI gives for
    // the host's client rectangle.
    CustomUIPlacement place = {0, 0, 0, 0};
    // Cleared by FakeDestroy instead of removing the window, so stale handles still resolve and
    // AliveCount can tell live windows from destroyed ones.
    bool alive = true;
};

// The state behind the fake function table; the free functions reach it only through gSystem.
struct FakeWindowSystem
{
    // Handles are raw pointers to these windows; owning each through unique_ptr keeps its address
    // fixed as later windows are pushed.
    std::deque<std::unique_ptr<FakeWindow>> windows;
    std::vector<std::string> registeredClasses;
    std::vector<void*> registeredInstances;
    // Reported for every host window; against the 500 by 300 editor it yields the placement 50,
    // 100.
    CustomUIRect hostClient = {0, 0, 600, 400};
    std::uint32_t registerError = 0; // 0: registration works
    // When set, FakeCreateChild returns null and copies creationError into lastError.
    bool failCreation = false;
    std::uint32_t creationError = 0;
    // What FakeLastError returns; only failing calls set it and nothing resets it.
    std::uint32_t lastError = 0;

    // Unchecked cast: the handle must be one FakeCreateChild returned.
    FakeWindow* Window(void* handle) { return static_cast<FakeWindow*>(handle); }
    // Windows created and not yet destroyed; each bool adds 0 or 1.
    int AliveCount() const
    {
        int n = 0;
        for (const auto& window : windows)
            n += window->alive;
        return n;
    }
};
// Set by the fixture's constructor and cleared by its destructor; the fakes dereference it
// unchecked, so they must only run while a CustomUITest exists.
FakeWindowSystem* gSystem = nullptr;

std::string Name(void* window)
{
    // Gives the "w<id>" form used in the expected event lists, or "null" for a null handle.
    return window ? "w" + std::to_string(static_cast<FakeWindow*>(window)->id) : "null";
}

// Logs every attempt, even a failing one. A repeated name fails with kWindowClassAlreadyExists
// before the injected registerError is looked at.
std::uint16_t FakeRegisterClass(const char* className, void* instance)
{
    gEvents.push_back(std::string("register ") + className);
    for (const std::string& name : gSystem->registeredClasses)
    {
        if (name == className)
        {
            gSystem->lastError = kWindowClassAlreadyExists;
            return 0;
        }
    }
    if (gSystem->registerError != 0)
    {
        gSystem->lastError = gSystem->registerError;
        return 0;
    }
    gSystem->registeredClasses.push_back(className);
    gSystem->registeredInstances.push_back(instance);
    // A nonzero value derived from the count: the first class registered returns 0xC000 + 1.
    return static_cast<std::uint16_t>(0xC000 + gSystem->registeredClasses.size());
}

std::uint32_t FakeLastError()
{
    return gSystem->lastError;
}

// Ignores which window is asked about and always succeeds.
bool FakeClientRect(void*, CustomUIRect* out)
{
    *out = gSystem->hostClient;
    return true;
}

// A failed creation logs "create failed" and adds no window, so ids count successful creations
// only.
void* FakeCreateChild(const char* className, const char* title, void* parent, void* instance,
                      const CustomUIPlacement& place)
{
    if (gSystem->failCreation)
    {
        gSystem->lastError = gSystem->creationError;
        gEvents.push_back("create failed");
        return nullptr;
    }
    std::unique_ptr<FakeWindow> window(new FakeWindow);
    // Computed before the push, so the first window gets size 0 + 1.
    window->id = static_cast<int>(gSystem->windows.size()) + 1;
    window->parent = parent;
    window->instance = instance;
    window->className = className;
    window->title = title;
    window->place = place;
    gSystem->windows.push_back(std::move(window));
    // Read back from the deque after the move, since the local unique_ptr is empty by now.
    void* handle = gSystem->windows.back().get();
    gEvents.push_back("create " + Name(handle));
    return handle;
}

void FakeShow(void* window)
{
    gEvents.push_back("show " + Name(window));
}

void FakeInvalidate(void* window)
{
    gEvents.push_back("invalidate " + Name(window));
}

void FakeUpdate(void* window)
{
    gEvents.push_back("update " + Name(window));
}

// Logs even a repeated destroy; the return value says whether the window was still live, so
// destroying the same handle twice returns false the second time.
bool FakeDestroy(void* window)
{
    gEvents.push_back("destroy " + Name(window));
    FakeWindow* fake = gSystem->Window(window);
    const bool wasAlive = fake->alive;
    fake->alive = false;
    return wasAlive;
}

// Aggregate initialisation is positional, so this order must match the member order of
// CustomUIWindowSystem.
const CustomUIWindowSystem kFakeWindows = {&FakeRegisterClass, &FakeLastError,  &FakeClientRect, &FakeCreateChild,
                                           &FakeShow,          &FakeInvalidate, &FakeUpdate,     &FakeDestroy};

// ---- the plug-in, its editor and the process ----

class RecordingPlugin : public IPlugRTAS
{
public:
    // One parameter, with no host and no resources.
    RecordingPlugin()
        : IPlugRTAS(/*host=*/nullptr, /*resources=*/nullptr, /*nParams=*/1, "Recorder",
                    /*uniqueId=*/0x72656331, PluginIdentity::Make(1, 2), "Effect")
    {
    }
    // Logged so the event lists show the editor opening after the canvas has opened its window.
    void OnEditorOpened() override { gEvents.push_back("editor opened"); }
};

class LoggingCanvas : public RecordingCanvas
{
public:
    LoggingCanvas(IPlugBase* plug, int width, int height) : RecordingCanvas(plug, nullptr, width, height) {}
    // Logs the parent before delegating, which shows the editor opening inside the hosting window
    // and not the host's.
    void* OpenEditorWindow(void* parent) override
    {
        gEvents.push_back("open editor in " + Name(parent));
        return RecordingCanvas::OpenEditorWindow(parent);
    }
    void CloseEditorWindow() override
    {
        // Logged before the base call, so "close editor" precedes the window's destroy in the
        // event lists.
        gEvents.push_back("close editor");
        RecordingCanvas::CloseEditorWindow();
    }
};

// A control that counts its idle ticks.
class TickingControl : public IControl
{
public:
    // A parameter index of -1 binds the control to no parameter.
    TickingControl(IPlugBase* plug, const IBounds& bounds) : IControl(plug, bounds, /*paramIndex=*/-1, {}) {}
    bool Paint(IEditorCanvas*) override { return true; }
    // Counts calls, so one IdleCustomUI should show as exactly one tick per control.
    void IdleTick() override { ++idleTicks; }
    int idleTicks = 0;
};

// Only their addresses are used, as two distinct module instance handles.
int gModuleHandle = 0;
int gOtherModuleHandle = 0;

class FakeProcess : public ITemplateProcess
{
public:
    // Unless told otherwise, the process reports gModuleHandle's address as its module.
    FakeProcess(IPlugRTAS* plugin, IEditorCanvas* canvas, void* module = &gModuleHandle)
        : mPlugin(plugin), mCanvas(canvas), mModule(module)
    {
    }
    std::int32_t SetControlValue(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t GetControlValue(std::int32_t, std::int32_t*) override { return 0; }
    std::int32_t GetControlDefaultValue(std::int32_t, std::int32_t*) override { return 0; }
    void SetCustomUI(ITemplateCustomUI*) override {}
    std::int32_t BeginControlGesture(std::int32_t) override { return 0; }
    std::int32_t EndControlGesture(std::int32_t) override { return 0; }
    void RequestIdle() override {}
    void* GetModuleInstance() override { return mModule; }
    std::int16_t OpenModuleResourceFile() override
    {
        gEvents.push_back("resource file current");
        // The value handed back as the "previous" file, so "resource file back to 7" shows the
        // custom UI returns what it was given.
        return 7;
    }
    void CloseModuleResourceFile(std::int16_t previous) override
    {
        gEvents.push_back("resource file back to " + std::to_string(previous));
    }
    IPlugRTAS* GetPlugin() override { return mPlugin; }
    IEditorCanvas* GetEditorCanvas() override { return mCanvas; }

private:
    IPlugRTAS* mPlugin;
    IEditorCanvas* mCanvas;
    void* mModule;
};

int gHostWindowObject = 0;
// Never dereferenced by the fakes; FakeClientRect ignores its window argument.
void* const kHostWindow = &gHostWindowObject;

class CustomUITest : public ::testing::Test
{
protected:
    // plugin is declared before canvas, so it exists when the canvas is built with it; the canvas
    // passes to the plug-in in SetUp.
    CustomUITest() : canvas(new LoggingCanvas(&plugin, 500, 300)), process(&plugin, canvas)
    {
        gEvents.clear();
        // Point the fakes at this test's system before installing the table that calls them.
        gSystem = &system;
        SetCustomUIWindows(&kFakeWindows);
    }
    ~CustomUITest() override
    {
        // Uninstall the table before clearing gSystem, so no fake can run against a null system.
        SetCustomUIWindows(nullptr);
        gSystem = nullptr;
    }

    // A custom UI of the process with its editor rectangle fetched, as the
    // process makes it.
    std::unique_ptr<IPlugCustomUI> Make()
    {
        std::unique_ptr<IPlugCustomUI> ui(new IPlugCustomUI(&process));
        // Null outputs are accepted; the call still fetches the editor rectangle, which later
        // opens use for placement.
        ui->GetCustomUIRect(nullptr, nullptr, nullptr, nullptr);
        // Cleared so a test sees only the events its own calls cause.
        gEvents.clear();
        return ui;
    }

    FakeWindowSystem system;
    RecordingPlugin plugin;
    LoggingCanvas* canvas; // owned by the plug-in once attached
    FakeProcess process;

public:
    // Attaching here hands the canvas to the plug-in, after both are fully constructed.
    void SetUp() override { plugin.AttachEditor(canvas); }
};

using Events = std::vector<std::string>;

// ---- placement ----

struct PlacementCase
{
    const char* name;
    CustomUIRect client;
    CustomUIRect editor;
    CustomUIPlacement expected;
};

// Each entry is client, editor, then expected placement; for the first, x = (600 - 500) / 2 = 50
// and y = 400 - 300 = 100.
const PlacementCase kPlacements[] = {
    // Bottom-aligned, centred.
    {"centred", {0, 0, 600, 400}, {0, 0, 500, 300}, {50, 100, 500, 300}},
    // Equal widths: flush left.
    {"equal widths", {0, 0, 500, 400}, {0, 0, 500, 300}, {0, 100, 500, 300}},
    // (499 - 500) / 2 rounds toward zero.
    {"one narrower", {0, 0, 499, 300}, {0, 0, 500, 300}, {0, 0, 500, 300}},
    // A wider editor hangs out on both sides; -101 / 2 rounds to -50.
    {"editor wider", {0, 0, 400, 300}, {0, 0, 501, 300}, {-50, 0, 501, 300}},
    // A taller editor hangs out at the top.
    {"editor taller", {0, 0, 500, 200}, {0, 0, 500, 300}, {0, -100, 500, 300}},
    // The client's top offsets the bottom alignment.
    {"client offset", {0, 20, 600, 420}, {0, 0, 500, 300}, {50, 120, 500, 300}},
};

TEST(CustomUIPlacement, BottomAlignedAndCentred)
{
    for (const PlacementCase& c : kPlacements)
    {
        const CustomUIPlacement place = PlaceCustomUI(c.client, c.editor);
        // Each expectation carries the case's name, so a failure says which row broke.
        EXPECT_EQ(c.expected.x, place.x) << c.name;
        EXPECT_EQ(c.expected.y, place.y) << c.name;
        EXPECT_EQ(c.expected.width, place.width) << c.name;
        EXPECT_EQ(c.expected.height, place.height) << c.name;
    }
}

// ---- construction and the window class ----

TEST_F(CustomUITest, TakesWhatItNeedsFromTheProcessAndRegistersTheClassOnce)
{
    std::unique_ptr<ITemplateCustomUI> first(CreateCustomUI(&process));
    ASSERT_NE(nullptr, first);
    // CreateCustomUI returns the interface; the static_cast relies on it building an
    // IPlugCustomUI.
    IPlugCustomUI* ui = static_cast<IPlugCustomUI*>(first.get());
    EXPECT_EQ(&gModuleHandle, ui->ModuleInstance());
    EXPECT_EQ(&plugin, ui->Plugin());
    EXPECT_EQ(canvas, ui->Canvas());
    ASSERT_EQ(1u, system.registeredClasses.size());
    EXPECT_EQ("TemplateLocal", system.registeredClasses[0]);
    EXPECT_EQ(&gModuleHandle, system.registeredInstances[0]);
    // FakeRegisterClass's return value kept as the atom, 0xC001 here.
    EXPECT_NE(0, ui->ClassAtom());

    // A later one finds the class there, which counts as registered.
    std::unique_ptr<IPlugCustomUI> second(new IPlugCustomUI(&process));
    // This registration fails with kWindowClassAlreadyExists yet returns true, and the class list
    // stays at one entry.
    EXPECT_TRUE(second->RegisterWindowClass());
    EXPECT_EQ(1u, system.registeredClasses.size());

    // Without a process: the module handle remembered last, no editor.
    FakeProcess other(nullptr, nullptr, &gOtherModuleHandle);
    // Constructed only so that its module handle becomes the remembered one; it is not used
    // afterwards.
    IPlugCustomUI fromOther(&other);
    IPlugCustomUI orphan(nullptr);
    EXPECT_EQ(&gOtherModuleHandle, orphan.ModuleInstance());
    EXPECT_EQ(nullptr, orphan.Plugin());
    EXPECT_EQ(nullptr, orphan.Canvas());
}

TEST_F(CustomUITest, ARegistrationFailurePassesTheSystemCodeOn)
{
    system.registerError = 8; // not enough memory
    try
    {
        // Must throw CustomUIWindowError; reaching the next line means it returned.
        std::unique_ptr<ITemplateCustomUI> ui(CreateCustomUI(&process));
        ADD_FAILURE() << "no failure reported";
    }
    catch (const CustomUIWindowError& error)
    {
        EXPECT_EQ(8u, error.code);
    }
}

// ---- open, close, reopen ----

TEST_F(CustomUITest, OpenPlacesTheWindowAndOpensTheEditorInItUnderTheModuleHandle)
{
    std::unique_ptr<IPlugCustomUI> ui = Make();
    // An assertion, since the next lines index windows[0].
    ASSERT_TRUE(ui->OpenCustomUI(kHostWindow));

    ASSERT_EQ(1u, system.windows.size());
    const FakeWindow& child = *system.windows[0];
    EXPECT_EQ(ui->ChildWindow(), &child);
    EXPECT_EQ(kHostWindow, child.parent);
    EXPECT_EQ(&gModuleHandle, child.instance); // the class's instance, or its lookup fails
    EXPECT_EQ("TemplateLocal", child.className);
    EXPECT_EQ("TemplateCustomUI", child.title);
    // 50 and 100 follow from the 600 by 400 client and the 500 by 300 editor, centred and
    // bottom-aligned.
    EXPECT_EQ(50, child.place.x);
    EXPECT_EQ(100, child.place.y);
    EXPECT_EQ(500, child.place.width);
    EXPECT_EQ(300, child.place.height);
    EXPECT_EQ(kHostWindow, ui->HostWindow());
    // HostWidth comes from the client rectangle; ChildTop matches place.y.
    EXPECT_EQ(600, ui->HostWidth());
    EXPECT_EQ(100, ui->ChildTop());

    // The window is created, shown, invalidated and updated before the resource file is made
    // current; the editor opens in w1 while it is current, and the previous file is restored last.
    const Events expected = {
        "create w1",         "show w1",       "invalidate w1",          "update w1", "resource file current",
        "open editor in w1", "editor opened", "resource file back to 7"};
    EXPECT_EQ(expected, gEvents);
    EXPECT_EQ(&child, canvas->WindowHandle());
}

TEST_F(CustomUITest, CloseEndsTheEditorAndDestroysTheWindowOnce)
{
    std::unique_ptr<IPlugCustomUI> ui = Make();
    ASSERT_TRUE(ui->OpenCustomUI(kHostWindow));
    gEvents.clear();

    EXPECT_TRUE(ui->CloseCustomUI());
    // The editor closes before its parent window is destroyed.
    EXPECT_EQ(Events({"close editor", "destroy w1"}), gEvents);
    EXPECT_EQ(nullptr, ui->ChildWindow());
    EXPECT_EQ(kHostWindow, ui->HostWindow()); // kept
    EXPECT_EQ(0, system.AliveCount());

    // Nothing left to close.
    gEvents.clear();
    // With no window left, close returns false and calls nothing in the window system.
    EXPECT_FALSE(ui->CloseCustomUI());
    EXPECT_TRUE(gEvents.empty());

    // Open again on the next port.
    ASSERT_TRUE(ui->OpenCustomUI(kHostWindow));
    EXPECT_EQ(1, system.AliveCount());
    EXPECT_EQ(system.windows.back().get(), canvas->WindowHandle());
}

TEST_F(CustomUITest, ASecondOpenDestroysTheFirstWindowBeforeMakingAnother)
{
    std::unique_ptr<IPlugCustomUI> ui = Make();
    ASSERT_TRUE(ui->OpenCustomUI(kHostWindow));
    gEvents.clear();

    ASSERT_TRUE(ui->OpenCustomUI(kHostWindow));
    ASSERT_GE(gEvents.size(), 3u);
    // Only the first three events are pinned: the old editor and window go before the new window
    // is created.
    EXPECT_EQ(Events({"close editor", "destroy w1", "create w2"}), Events(gEvents.begin(), gEvents.begin() + 3));
    EXPECT_EQ(1, system.AliveCount());
    EXPECT_TRUE(system.windows.back()->alive);
    EXPECT_EQ(system.windows.back().get(), ui->ChildWindow());
}

TEST_F(CustomUITest, DeletingItWithTheViewOpenLeavesNoWindow)
{
    std::unique_ptr<IPlugCustomUI> ui = Make();
    ASSERT_TRUE(ui->OpenCustomUI(kHostWindow));
    gEvents.clear();

    // Destroying the custom UI while open does what a close does.
    ui.reset();
    EXPECT_EQ(Events({"close editor", "destroy w1"}), gEvents);
    EXPECT_EQ(0, system.AliveCount());
    // The canvas no longer holds the destroyed window's handle.
    EXPECT_EQ(nullptr, canvas->WindowHandle());

    // Closed first: nothing more to destroy.
    std::unique_ptr<IPlugCustomUI> closed = Make();
    ASSERT_TRUE(closed->OpenCustomUI(kHostWindow));
    closed->CloseCustomUI();
    gEvents.clear();
    // After a close the destructor finds no window and calls nothing.
    closed.reset();
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(CustomUITest, ANullWindowOpensNothing)
{
    std::unique_ptr<IPlugCustomUI> ui = Make();
    // A null parent returns false before any window-system call.
    EXPECT_FALSE(ui->OpenCustomUI(nullptr));
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(nullptr, ui->ChildWindow());
}

TEST_F(CustomUITest, ACreationFailurePassesTheCodeOnAndALaterOpenStillWorks)
{
    std::unique_ptr<IPlugCustomUI> ui = Make();
    system.failCreation = true;
    system.creationError = 1407; // class not found
    try
    {
        // Must throw; reaching ADD_FAILURE means it returned.
        ui->OpenCustomUI(kHostWindow);
        ADD_FAILURE() << "no failure reported";
    }
    catch (const CustomUIWindowError& error)
    {
        EXPECT_EQ(1407u, error.code);
    }
    // After the failure no host window is recorded and the editor never opened a window.
    EXPECT_EQ(nullptr, ui->HostWindow());
    EXPECT_EQ(nullptr, ui->ChildWindow());
    EXPECT_EQ(0, canvas->Log().windowsOpened);

    // The module handle stays: the next port creates under it again.
    system.failCreation = false;
    ASSERT_TRUE(ui->OpenCustomUI(kHostWindow));
    EXPECT_EQ(&gModuleHandle, system.windows.back()->instance);
}

TEST_F(CustomUITest, WithoutAnEditorTheWindowIsStillMadeAndDestroyed)
{
    // A process with a plug-in but no editor canvas.
    FakeProcess bare(&plugin, /*canvas=*/nullptr);
    IPlugCustomUI ui(&bare);
    std::int16_t right = -1;
    std::int16_t bottom = -1;
    ui.GetCustomUIRect(nullptr, nullptr, &right, &bottom);
    // With no canvas the reported right and bottom are 0.
    EXPECT_EQ(0, right);
    EXPECT_EQ(0, bottom);
    gEvents.clear();

    ASSERT_TRUE(ui.OpenCustomUI(kHostWindow));
    // The same order as with an editor, minus the editor's open events.
    EXPECT_EQ(Events({"create w1", "show w1", "invalidate w1", "update w1", "resource file current",
                      "resource file back to 7"}),
              gEvents);
    // Drawing and idling with no canvas must not fail.
    ui.DrawCustomUI(0, 0, 10, 10);
    ui.IdleCustomUI();
    gEvents.clear();
    EXPECT_TRUE(ui.CloseCustomUI());
    // Only the window is destroyed; there is no editor to close.
    EXPECT_EQ(Events({"destroy w1"}), gEvents);
    EXPECT_EQ(0, system.AliveCount());
}

// ---- what it relays ----

TEST_F(CustomUITest, ReportsTheEditorRectangle)
{
    IPlugCustomUI ui(&process);
    std::int16_t rect[4] = {-1, -1, -1, -1};
    // Filled as left, top, right, bottom: 0, 0 and the canvas's 500 by 300.
    ui.GetCustomUIRect(&rect[0], &rect[1], &rect[2], &rect[3]);
    EXPECT_EQ(0, rect[0]);
    EXPECT_EQ(0, rect[1]);
    EXPECT_EQ(500, rect[2]);
    EXPECT_EQ(300, rect[3]);

    std::int32_t out = -1;
    ui.CustomUIOption(1, 2, &out);
    // CustomUIOption writes 0 and ControlChanged returns 0.
    EXPECT_EQ(0, out);
    EXPECT_EQ(0, ui.ControlChanged(3, 12345));
}

TEST_F(CustomUITest, DrawMarksEveryControlDirtyAndIdleTicksThem)
{
    TickingControl* a = new TickingControl(&plugin, {0, 0, 10, 10});
    TickingControl* b = new TickingControl(&plugin, {100, 100, 150, 120});
    canvas->AddControl(a);
    canvas->AddControl(b);
    IBounds rect;
    // Drains and paints every pending dirty rectangle, so both controls start clean and the later
    // IsDirty checks reflect DrawCustomUI alone.
    while (canvas->CollectDirtyRect(rect))
    {
        canvas->RedrawRect(rect, nullptr);
        // The rectangle is emptied before each collection.
        rect = IBounds();
    }
    std::unique_ptr<IPlugCustomUI> ui = Make();
    // Taken after draining, so the comparison after the draw counts only new presents.
    const std::size_t presents = canvas->Log().presents.size();

    // This rectangle lies inside a's bounds and outside b's, so b turning dirty shows every
    // control is marked, not only those hit.
    ui->DrawCustomUI(/*left=*/5, /*top=*/5, /*right=*/6, /*bottom=*/6);
    EXPECT_TRUE(a->IsDirty());
    EXPECT_TRUE(b->IsDirty());
    EXPECT_EQ(presents, canvas->Log().presents.size()); // painted at the next tick, not now

    ui->IdleCustomUI();
    EXPECT_EQ(1, a->idleTicks);
    EXPECT_EQ(1, b->idleTicks);
}

TEST(CustomUIWithoutWindowSystem, RegistersAndOpensNothing)
{
    // Removes any table, then skips if the build still supplies one.
    SetCustomUIWindows(nullptr);
    RecordingPlugin plugin;
    RecordingCanvas* canvas = new RecordingCanvas(&plugin, nullptr, 200, 100);
    plugin.AttachEditor(canvas);
    FakeProcess process(&plugin, canvas);
    // A non-null registerClass means a window system is in place even without the fake.
    if (CustomUIWindows().registerClass)
        GTEST_SKIP() << "this build has a window system";
    IPlugCustomUI ui(&process);
    // With no window system, registration and open both return false, and close finds nothing.
    EXPECT_FALSE(ui.RegisterWindowClass());
    ui.GetCustomUIRect(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(ui.OpenCustomUI(kHostWindow));
    EXPECT_EQ(nullptr, ui.ChildWindow());
    EXPECT_EQ(0, canvas->Log().windowsOpened);
    EXPECT_FALSE(ui.CloseCustomUI());
}

// ---- the view that stands for the editor ----

// A custom UI that records the rectangles it is asked to draw.
class DrawRecordingUI : public ITemplateCustomUI
{
public:
    // Every hook but drawing is a no-op.
    bool RegisterWindowClass() override { return true; }
    bool OpenCustomUI(void*) override { return true; }
    bool CloseCustomUI() override { return true; }
    std::int32_t ControlChanged(std::int32_t, std::int32_t) override { return 0; }
    void IdleCustomUI() override {}
    void DrawCustomUI(int left, int top, int right, int bottom) override
    {
        // Recorded as left, top, right, bottom.
        draws.push_back(std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
                        std::to_string(bottom));
    }
    void GetCustomUIRect(std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*) override {}
    void CustomUIHook8(std::int32_t, std::int32_t, std::int32_t) override {}
    void CustomUIHook9(std::int32_t, std::int32_t) override {}
    void CustomUIOption(std::int32_t, std::int32_t, std::int32_t*) override {}

    Events draws;
};

TEST(NoUIView, BothDrawingOperationsGoToTheCustomUIWhenItIsSet)
{
    std::unique_ptr<CCustomView> made(CreateNoUIView());
    IPlugNoUIView* view = dynamic_cast<IPlugNoUIView*>(made.get());
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(nullptr, view->CustomUI());

    // Without a custom UI nothing is drawn (and no port is needed).
    const Rect rect = {/*top=*/2, /*left=*/1, /*bottom=*/4, /*right=*/3};
    // With no custom UI set, both calls run without a port.
    view->Draw(rect);
    view->DrawContent(rect);

    DrawRecordingUI ui;
    view->SetCustomUI(&ui);
    view->Draw(rect);
    // DrawContent is forwarded too, giving "10,20,500,300".
    view->DrawContent({/*top=*/20, /*left=*/10, /*bottom=*/300, /*right=*/500});
    EXPECT_EQ(Events({"1,2,3,4", "10,20,500,300"}), ui.draws);
}

TEST(NoUIView, TheDescriptionBuildsADisabledViewNamedNoID)
{
    // The creator must be registered under kNoUIViewName before a description can name the view.
    RegisterViewCreator(kNoUIViewName, &CreateNoUIView);
    CNoResourceView root;
    SetViewSize(&root, /*width=*/500, /*height=*/300);
    // The view is added disabled with ID NoID, covering the root's full 500 by 300.
    CPlugInView* made = AddViewFromDescription(&root, "!NoUIView[('NoID')]", /*x=*/0, /*y=*/0, /*width=*/500,
                                               /*height=*/300, /*enabled=*/false);
    IPlugNoUIView* view = dynamic_cast<IPlugNoUIView*>(made);
    ASSERT_NE(nullptr, view);
    EXPECT_FALSE(view->IsEnabled());
    // The quoted four characters become the view's ID.
    EXPECT_EQ(MakeFourCharCode("NoID"), view->ViewID());
    EXPECT_EQ(0, view->Bounds().left);
    EXPECT_EQ(0, view->Bounds().top);
    EXPECT_EQ(500, view->Bounds().right);
    EXPECT_EQ(300, view->Bounds().bottom);
}
} // namespace
