// The editor window in real windows (under Wine, on a display of the
// test's own): mouse messages become parameter values and balanced
// gestures, the repaint timer puts the controls' images on the screen, the
// value menu sends each entry's own value and the text box a typed one, a
// lost press still ends its gesture, the window classes live as long as a
// window needs them, a host main window that is gone is not used, and web
// pages open only for web addresses.
#include "editor/win32/IWin32Canvas.h"

#include <windows.h>

#include <windowsx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/IPlugResources.h"
#include "core/tests/TestPlugin.h"
#include "draw/Draw.h"
#include "editor/controls/IKnobControls.h"
#include "editor/win32/tests/WindowPixels.h"

namespace
{
// Dispatches this thread's messages until done() holds, at most ms
// milliseconds (a busy machine may delay the timers); whether it held.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000)
{
    const DWORD start = GetTickCount();
    MSG message;
    while (!done())
    {
        if (GetTickCount() - start >= ms)
            return false;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
    return true;
}

// Dispatches this thread's messages for ms milliseconds.
void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// The host's main window, shared by every test: with no window manager,
// Wine waits two seconds for a top-level window to go.
HWND MainWindow()
{
    static HWND window = [] {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ZentriceTestHost";
        RegisterClassExA(&windowClass);
        return CreateWindowExA(0, "ZentriceTestHost", "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    }();
    return window;
}

// A child window of the host, in parent or the main window.
class HostWindow
{
public:
    explicit HostWindow(HWND parent = nullptr, int width = 600, int height = 400)
    {
        hwnd = CreateWindowExA(0, "ZentriceTestHost", "host", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                               parent ? parent : MainWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~HostWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
};

// The test's Resources folder.
class FolderResources : public IPlugResources
{
public:
    explicit FolderResources(const std::string& folder) : IPlugResources(nullptr, nullptr, nullptr), mFolder(folder) {}
    int ResourcesFolder(char* out) override
    {
        std::snprintf(out, kResourcesFolderSize, "%s", mFolder.c_str());
        return 0;
    }

private:
    std::string mFolder;
};

// Parameter 0: 0..1, default 0.25, shown as "Full" at 1. 1: 0..5 with
// display texts at 0, 2 and 5 only. 2: off / on. Records what the editor sends: "begin I",
// "end I", "set I V" (V printed with %g), "resize W H".
class WindowPlugin : public TestPlugin
{
public:
    explicit WindowPlugin(IPlugResources* resources = nullptr)
        : TestPlugin(3, kTestChannelIO, /*nPresets=*/1, resources)
    {
        ParamAt(0)->SetupDouble("Level", 0.25, 0.0, 1.0, 0.0001, true, false, "", "Level");
        ParamAt(0)->AddDisplayText(1.0, "Full", false);
        ParamAt(1)->SetupInt("Range", 0, 0, 5, true, false, "", "Range");
        ParamAt(1)->AddDisplayText(0, "Low", false);
        ParamAt(1)->AddDisplayText(2, "Mid", false);
        ParamAt(1)->AddDisplayText(5, "High", false);
        ParamAt(2)->SetupEnum("Switch", 0, 1, true, false, "", "Switch");
        ParamAt(2)->AddDisplayText(0, "Off", false);
        ParamAt(2)->AddDisplayText(1, "On", false);
    }

    std::vector<std::string> events;
    std::vector<IBounds> drawn;

    void BeginParamGesture(int index) override { events.push_back("begin " + std::to_string(index)); }
    void EndParamGesture(int index) override { events.push_back("end " + std::to_string(index)); }
    void SetParameterFromGUI(int index, double normalised, GrowBuffer* data) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "set %d %g", index, normalised);
        events.push_back(text);
        IPlugBase::SetParameterFromGUI(index, normalised, data);
    }
    void ResizeEditorArea(int width, int height) override
    {
        events.push_back("resize " + std::to_string(width) + " " + std::to_string(height));
    }
    void OnEditorRectDrawn(const IBounds& rect) override { drawn.push_back(rect); }

    std::vector<std::string> Sent() const
    {
        std::vector<std::string> sent;
        std::copy_if(events.begin(), events.end(), std::back_inserter(sent),
                     [](const std::string& event) { return event.compare(0, 4, "set ") == 0; });
        return sent;
    }
    int Count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const std::string& event) {
            return event.compare(0, prefix.size(), prefix) == 0;
        }));
    }
};

// A control that opens the value prompt for its parameter on a press.
class PromptControl : public IControl
{
public:
    PromptControl(IPlugBase* plug, const IBounds& bounds, int param)
        : IControl(plug, bounds, param, IBlendMode{kBlendCopy, 1.0f})
    {
    }
    bool Paint(IEditorCanvas*) override { return true; }
    void PressAction(int, int, const IMouseKeys&) override { OpenValuePrompt(); }
};

// A control that runs an action of the test's on a press.
class ActionControl : public IControl
{
public:
    ActionControl(IPlugBase* plug, const IBounds& bounds, int param)
        : IControl(plug, bounds, param, IBlendMode{kBlendCopy, 1.0f})
    {
    }
    bool Paint(IEditorCanvas*) override { return true; }
    void PressAction(int, int, const IMouseKeys&) override
    {
        if (action)
            action();
    }
    std::function<void()> action;
};

// The knob's image: five frames of 40 x 40, frame k (1 first) filled with
// kFrameColours[k - 1], written as a PNG into a Resources folder.
constexpr int kKnobSize = 40;
constexpr int kKnobFrames = 5;
constexpr std::uint32_t kFrameColours[kKnobFrames] = {0x102030, 0x28C850, 0xE01870, 0x3060F0, 0xF0E010};
// Where the knob sits in the editor, and the background's colour.
constexpr int kKnobX = 60;
constexpr int kKnobY = 50;
constexpr std::uint32_t kBackgroundColour = 0x404040;
constexpr int kEditorWidth = 320;
constexpr int kEditorHeight = 200;

std::string MakeResources()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "zentrice-window-test\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    LICE_MemBitmap knob(kKnobSize, kKnobSize * kKnobFrames);
    for (int k = 0; k < kKnobFrames; ++k)
        DrawFillRect(&knob, 0, k * kKnobSize, kKnobSize, kKnobSize, 0xFF000000 | kFrameColours[k], 1.0f,
                     DrawMode::kCopy);
    LICE_MemBitmap background(kEditorWidth, kEditorHeight);
    DrawFillRect(&background, 0, 0, kEditorWidth, kEditorHeight, 0xFF000000 | kBackgroundColour, 1.0f, DrawMode::kCopy);
    EXPECT_TRUE(DrawSavePng(&knob, (folder + "knob.png").c_str()));
    EXPECT_TRUE(DrawSavePng(&background, (folder + "background.png").c_str()));
    return folder;
}

// A plug-in with its canvas: background, the knob on parameter 0, prompt
// controls on parameters 1 and 2 and two text prompts on parameter 0.
struct Editor
{
    Editor() : plug(new WindowPlugin(new FolderResources(MakeResources())))
    {
        canvas = CreateEditorWindow(plug.get(), kEditorWidth, kEditorHeight);
        canvas->AddBackground(1, "background.png", -1, 1, false);
        const IBitmapStrip strip = canvas->LoadBitmapStrip(2, "knob.png", kKnobFrames, false, true);
        canvas->AddControl(new IKnobMultiControl(plug.get(), kKnobX, kKnobY,
                                                 ParamBindingSet(plug.get(), 0, ParamBindingOptions()), strip,
                                                 kDirectionVertical, /*gearing=*/1.0, /*discrete=*/false));
        canvas->AddControl(new PromptControl(plug.get(), {200, 20, 240, 40}, 1));
        canvas->AddControl(new PromptControl(plug.get(), {200, 60, 240, 80}, 2));
        textPrompt = new PromptControl(plug.get(), {200, 100, 240, 120}, 0);
        canvas->AddControl(textPrompt);
        actionControl = new ActionControl(plug.get(), {200, 140, 240, 160}, 0);
        canvas->AddControl(actionControl);
        canvas->AddControl(new PromptControl(plug.get(), {260, 100, 300, 120}, 0));
        plug->AttachEditor(canvas);
    }
    // Opens the editor in parent and lets it paint.
    HWND Open(HWND parent)
    {
        window = static_cast<HWND>(canvas->OpenEditorWindow(parent));
        const std::size_t drawn = plug->drawn.size();
        if (window)
            PumpUntil([&] { return plug->drawn.size() > drawn; });
        return window;
    }

    std::unique_ptr<WindowPlugin> plug;
    IWin32Canvas* canvas = nullptr; // the plug-in's
    PromptControl* textPrompt = nullptr;
    ActionControl* actionControl = nullptr;
    HWND window = nullptr;
};

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

std::uint32_t RgbAt(LICE_IBitmap* bitmap, int x, int y)
{
    return DrawGetPixel(bitmap, x, y) & 0xFFFFFF;
}

bool ClassRegistered(HINSTANCE module, const char* name)
{
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    return GetClassInfoExA(module, name, &info) != 0;
}

const LPARAM kKnobCentre = At(kKnobX + kKnobSize / 2, kKnobY + kKnobSize / 2);
} // namespace

TEST(IWin32CanvasTest, MouseMessagesSetValuesAndTheTimerPaintsThem)
{
    HostWindow host;
    Editor editor;
    ASSERT_NE(editor.Open(host.hwnd), nullptr);
    EXPECT_EQ(GetParent(editor.window), host.hwnd);
    RECT client = {};
    GetClientRect(editor.window, &client);
    EXPECT_EQ(client.right, kEditorWidth);
    EXPECT_EQ(client.bottom, kEditorHeight);

    // The first paint: the background, and the knob's frame for 0.25,
    // (int)(4 x 0.25 + 0.5) + 1 = 2.
    ASSERT_FALSE(editor.plug->drawn.empty());
    std::unique_ptr<LICE_SysBitmap> shot = Screenshot(editor.window);
    EXPECT_EQ(RgbAt(shot.get(), 5, 5), kBackgroundColour);
    EXPECT_EQ(RgbAt(shot.get(), kKnobX + 20, kKnobY + 20), kFrameColours[1]);

    // Dragging up by half the knob's height adds 0.5; the release ends the
    // gesture.
    SendMessageA(editor.window, WM_LBUTTONDOWN, MK_LBUTTON, kKnobCentre);
    EXPECT_EQ(GetCapture(), editor.window);
    SendMessageA(editor.window, WM_MOUSEMOVE, MK_LBUTTON, At(kKnobX + 20, kKnobY + 20 - 20));
    SendMessageA(editor.window, WM_MOUSEMOVE, MK_LBUTTON, At(kKnobX + 20, kKnobY + 20 - 20));
    SendMessageA(editor.window, WM_LBUTTONUP, 0, At(kKnobX + 20, kKnobY));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"begin 0", "set 0 0.75", "end 0"}));

    // The timer repaints the knob: 0.75 shows frame (int)(3 + 0.5) + 1 = 4.
    PumpUntil([&] { return RgbAt(Screenshot(editor.window).get(), kKnobX + 1, kKnobY + 1) == kFrameColours[3]; });
    shot = Screenshot(editor.window);
    EXPECT_EQ(RgbAt(shot.get(), kKnobX + 1, kKnobY + 1), kFrameColours[3]);
    EXPECT_EQ(RgbAt(shot.get(), kKnobX + kKnobSize - 1, kKnobY + kKnobSize - 1), kFrameColours[3]);
    EXPECT_EQ(RgbAt(shot.get(), kKnobX - 1, kKnobY), kBackgroundColour);
    EXPECT_TRUE(DrawSavePng(shot.get(), ZENTRICE_TEST_OUTPUT_DIR "/win32_canvas_knob.png"));

    // The wheel's point is on the screen: +240 is two notches (0.02 up),
    // -119 none (the value is sent again unchanged).
    RECT origin = {};
    GetWindowRect(editor.window, &origin);
    const LPARAM onScreen = At(origin.left + kKnobX + 20, origin.top + kKnobY + 20);
    editor.plug->events.clear();
    SendMessageA(editor.window, WM_MOUSEWHEEL, MAKEWPARAM(0, 240), onScreen);
    SendMessageA(editor.window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-119)), onScreen);
    EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"set 0 0.77", "set 0 0.77"}));

    // A double click resets to the default.
    editor.plug->events.clear();
    SendMessageA(editor.window, WM_LBUTTONDBLCLK, MK_LBUTTON, kKnobCentre);
    EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"set 0 0.25"}));
    EXPECT_TRUE(PumpUntil(
        [&] { return RgbAt(Screenshot(editor.window).get(), kKnobX + 20, kKnobY + 20) == kFrameColours[1]; }));
}

namespace
{
// Keys the popup menu gets once it shows: down to the item, then return.
int gMenuItem = 0;
void CALLBACK ChooseMenuItem(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND focus = GetCapture() ? GetCapture() : GetActiveWindow();
    for (int i = 0; i < gMenuItem; ++i)
        PostMessageA(focus, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
}
// Closes a menu that did not take the keys.
void CALLBACK DismissMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    EndMenu();
}
} // namespace

TEST(IWin32CanvasTest, ValueMenuSendsTheChosenEntrysValueAndEndsThePress)
{
    HostWindow host;
    Editor editor;
    ASSERT_NE(editor.Open(host.hwnd), nullptr);
    const struct
    {
        const char* entry;
        LPARAM press; // on the prompt control of the parameter
        int item;     // 1 first
        const char* sent;
    } cases[] = {
        // Display texts at 0, 2 and 5 of 0..5: "Mid" is 2, normalised 0.4.
        {"Mid", At(210, 30), 2, "set 1 0.4"},
        {"High", At(210, 30), 3, "set 1 1"},
        {"On", At(210, 70), 2, "set 2 1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entry);
        editor.plug->events.clear();
        gMenuItem = c.item;
        const UINT_PTR choose = SetTimer(nullptr, 0, 100, ChooseMenuItem);
        const UINT_PTR dismiss = SetTimer(nullptr, 0, 5000, DismissMenu);
        SendMessageA(editor.window, WM_RBUTTONDOWN, MK_RBUTTON, c.press);
        KillTimer(nullptr, choose);
        KillTimer(nullptr, dismiss);
        // The menu took the release: the press ends when the menu closes.
        const std::string index = std::string(c.sent).substr(4, 1);
        EXPECT_EQ(editor.plug->events, (std::vector<std::string>{c.sent, "begin " + index, "end " + index}));
        EXPECT_EQ(editor.canvas->CapturedControl(), -1);
        EXPECT_NE(GetCapture(), editor.window);
    }
}

namespace
{
BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    char name[16] = {};
    if (!IsWindowVisible(window) || !GetClassNameA(window, name, sizeof name) || std::strcmp(name, "#32770") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}
// Cancels this thread's dialog once it shows.
void CALLBACK CancelDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    KillTimer(nullptr, id);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}
} // namespace

TEST(IWin32CanvasTest, DialogsEndThePressTheyInterrupt)
{
    HostWindow host;
    Editor editor;
    ASSERT_NE(editor.Open(host.hwnd), nullptr);
    IWin32Canvas* canvas = editor.canvas;
    TextBuffer result;
    IColour colour = {255, 10, 20, 30};
    const struct
    {
        const char* dialog;
        std::function<void()> run;
    } cases[] = {
        {"open file",
         [&] {
             result.Set("old");
             EXPECT_FALSE(canvas->AskForFile(&result, 0, nullptr, "png xml"));
             EXPECT_STREQ(result.Text(), "");
         }},
        {"save file",
         [&] {
             result.Set("preset.fxp");
             canvas->AskForSaveFile(&result, nullptr, "fxp");
             EXPECT_STREQ(result.Text(), "");
         }},
        {"colour",
         [&] {
             EXPECT_FALSE(canvas->AskForColour(&colour, "Colour"));
             EXPECT_EQ(colour, (IColour{255, 10, 20, 30}));
         }},
        {"message box",
         [&] {
             TextBuffer caption;
             TextBuffer text;
             caption.Set("Zentrice");
             text.Set("A message");
             canvas->MessageDialog(caption, text, MB_OK);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dialog);
        editor.plug->events.clear();
        editor.actionControl->action = c.run;
        const UINT_PTR cancel = SetTimer(nullptr, 0, 100, CancelDialog);
        SendMessageA(editor.window, WM_LBUTTONDOWN, MK_LBUTTON, At(210, 150));
        KillTimer(nullptr, cancel);
        EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"begin 0", "end 0"}));
        EXPECT_EQ(editor.canvas->CapturedControl(), -1);
        EXPECT_NE(GetCapture(), editor.window);
    }
}

TEST(IWin32CanvasTest, TextPromptTakesTheTypedTextAndClosesAsPressesSay)
{
    HostWindow host;
    Editor editor;
    ASSERT_NE(editor.Open(host.hwnd), nullptr);
    auto openBox = [&] {
        SendMessageA(editor.window, WM_LBUTTONDOWN, MK_LBUTTON, At(210, 110));
        SendMessageA(editor.window, WM_LBUTTONUP, 0, At(210, 110));
        editor.plug->events.clear();
        return static_cast<HWND>(editor.canvas->TextEntryWindow());
    };
    auto pressKnob = [&](UINT down, UINT up, WPARAM keys) {
        SendMessageA(editor.window, down, keys, kKnobCentre);
        SendMessageA(editor.window, up, 0, kKnobCentre);
    };
    HWND box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetParent(box), editor.window);
    EXPECT_EQ(GetDlgCtrlID(box), 99);

    // The box opens holding the value as it shows, in its wide form.
    char text[64] = {};
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "0.2500");
    RECT rect = {};
    GetWindowRect(box, &rect);
    EXPECT_EQ(rect.right - rect.left, 40 + 36);

    // Before any text was typed as after, a click elsewhere closes the box
    // and goes no further; Escape closes it unchanged, and so does Return
    // on the text it opened with.
    pressKnob(WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(editor.canvas->TextEntryWindow(), nullptr);
    EXPECT_EQ(editor.plug->events, std::vector<std::string>());
    for (const WPARAM key : {VK_ESCAPE, VK_RETURN})
    {
        box = openBox();
        ASSERT_NE(box, nullptr);
        SendMessageA(box, WM_KEYDOWN, key, 0);
        EXPECT_FALSE(IsWindow(box));
        EXPECT_EQ(editor.plug->events, std::vector<std::string>());
        EXPECT_STREQ(editor.textPrompt->Bindings().BindingData(0)->Text(), "");
        EXPECT_EQ(editor.plug->ParamAt(0)->Value(), 0.25);
    }

    // Return takes at most 31 characters; a text that is no value sends
    // nothing.
    box = openBox();
    SetWindowTextA(box, "0.5 and a text longer than the box can hold");
    SendMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(editor.canvas->TextEntryWindow(), nullptr);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_STREQ(editor.textPrompt->Bindings().BindingData(0)->Text(), "0.5 and a text longer than the ");
    EXPECT_EQ(editor.plug->events, std::vector<std::string>());
    EXPECT_EQ(editor.plug->ParamAt(0)->Value(), 0.25);

    // A number sets the parameter, inside one gesture.
    box = openBox();
    SetWindowTextA(box, "0.75");
    SendMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"begin 0", "set 0 0.75", "end 0"}));
    EXPECT_DOUBLE_EQ(editor.plug->ParamAt(0)->Value(), 0.75);

    // A continuous value with a named point still gets the box, which reads
    // the name too.
    box = openBox();
    ASSERT_NE(box, nullptr);
    SetWindowTextA(box, "full");
    SendMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"begin 0", "set 0 1", "end 0"}));

    // With a text too, a click outside closes the box and goes no further;
    // so does a right press.
    const struct
    {
        const char* press;
        UINT down;
        UINT up;
        WPARAM keys;
    } closing[] = {{"left", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                   {"right", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}};
    for (const auto& c : closing)
    {
        SCOPED_TRACE(c.press);
        box = openBox();
        ASSERT_NE(box, nullptr);
        pressKnob(c.down, c.up, c.keys);
        EXPECT_FALSE(IsWindow(box));
        EXPECT_EQ(editor.canvas->TextEntryWindow(), nullptr);
        EXPECT_EQ(editor.plug->events, std::vector<std::string>());
    }
}

namespace
{
// Posts a mouse or key message as the system queues input, stamped with
// the time of posting, and dispatches it.
void Deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    PostMessageA(window, message, wparam, lparam);
    MSG queued;
    while (PeekMessageA(&queued, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&queued);
}

// A press and its release as the system delivers them: the press a
// double-click's second half when told so.
void PressAt(HWND window, LPARAM point, bool secondOfDoubleClick = false)
{
    Deliver(window, secondOfDoubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, point);
    Deliver(window, WM_LBUTTONUP, 0, point);
}

// A press at a point of the editor that the open text box covers: it goes
// to the box, at the same place on the screen.
void PressInBox(Editor& editor, LPARAM point)
{
    HWND box = static_cast<HWND>(editor.canvas->TextEntryWindow());
    POINT inBox = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    MapWindowPoints(editor.window, box, &inBox, 1);
    PressAt(box, At(inBox.x, inBox.y));
}

const LPARAM kTextPrompt = At(210, 110);
const LPARAM kOtherTextPrompt = At(270, 110);
} // namespace

// A press that opened or closed the text box begins no double-click: the
// system's double-click that follows is a press of its own. The second
// press of a double-click that opened the box, in the box, at the spot and
// within the time of the first, leaves its text all selected; any other
// press in the box places the caret.
TEST(IWin32CanvasTest, DoubleClicksAroundTheTextBox)
{
    const std::vector<std::string> nothing;
    const struct
    {
        const char* presses;
        std::function<void(Editor&)> run;
        LPARAM box;                    // a point the open box covers; 0: no box open
        bool wholeSelected;            // the open box's text
        std::vector<std::string> sent; // the values sent, in order
    } cases[] = {
        {"box open, another readout pressed twice",
         [](Editor& e) {
             PressAt(e.window, kTextPrompt);
             PressAt(e.window, kOtherTextPrompt);
             PressAt(e.window, kOtherTextPrompt, /*secondOfDoubleClick=*/true);
         },
         kOtherTextPrompt, true, nothing},
        {"box open, the knob pressed, then pressed again and dragged",
         [](Editor& e) {
             PressAt(e.window, kTextPrompt);
             PressAt(e.window, kKnobCentre);
             Deliver(e.window, WM_LBUTTONDBLCLK, MK_LBUTTON, kKnobCentre);
             Deliver(e.window, WM_MOUSEMOVE, MK_LBUTTON, At(kKnobX + 20, kKnobY));
             Deliver(e.window, WM_LBUTTONUP, 0, At(kKnobX + 20, kKnobY));
         },
         0,
         false,
         {"set 0 0.75"}},
        {"a readout pressed, Return, pressed again at once",
         [](Editor& e) {
             PressAt(e.window, kTextPrompt);
             Deliver(static_cast<HWND>(e.canvas->TextEntryWindow()), WM_KEYDOWN, VK_RETURN, 0);
             PressAt(e.window, kTextPrompt, /*secondOfDoubleClick=*/true);
         },
         kTextPrompt, true, nothing},
        {"a readout double-clicked, then a value typed",
         [](Editor& e) {
             PressAt(e.window, kTextPrompt);
             PressInBox(e, kTextPrompt);
             HWND box = static_cast<HWND>(e.canvas->TextEntryWindow());
             for (const char c : std::string("0.5"))
                 Deliver(box, WM_CHAR, static_cast<WPARAM>(c), 0);
             Deliver(box, WM_KEYDOWN, VK_RETURN, 0);
         },
         0,
         false,
         {"set 0 0.5"}},
        {"a readout pressed, then in its box after the double-click time",
         [](Editor& e) {
             PressAt(e.window, kTextPrompt);
             Sleep(GetDoubleClickTime() + 50);
             PressInBox(e, kTextPrompt);
         },
         kTextPrompt, false, nothing},
        {"a readout pressed, then in its box away from the first press",
         [](Editor& e) {
             PressAt(e.window, kTextPrompt);
             PressInBox(e, At(240, 110));
         },
         kTextPrompt, false, nothing},
        {"the knob double-clicked with no box",
         [](Editor& e) {
             PressAt(e.window, kKnobCentre);
             PressAt(e.window, kKnobCentre, /*secondOfDoubleClick=*/true);
         },
         0,
         false,
         {"set 0 0.25"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.presses);
        HostWindow host;
        Editor editor;
        ASSERT_NE(editor.Open(host.hwnd), nullptr);
        c.run(editor);
        EXPECT_EQ(editor.plug->Sent(), c.sent);
        HWND box = static_cast<HWND>(editor.canvas->TextEntryWindow());
        EXPECT_EQ(box != nullptr, c.box != 0);
        if (!box || !c.box)
            continue;
        RECT rect = {};
        GetWindowRect(box, &rect);
        MapWindowPoints(nullptr, editor.window, reinterpret_cast<POINT*>(&rect), 2);
        EXPECT_TRUE(PtInRect(&rect, POINT{GET_X_LPARAM(c.box), GET_Y_LPARAM(c.box)}));
        char text[64] = {};
        GetWindowTextA(box, text, sizeof text);
        EXPECT_STREQ(text, "0.2500");
        DWORD start = 1;
        DWORD end = 0;
        SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start == 0 && end == std::strlen(text), c.wholeSelected) << start << ".." << end;
        EXPECT_EQ(GetFocus(), box);
    }
}

TEST(IWin32CanvasTest, LostPressEndsItsGesture)
{
    const struct
    {
        const char* how;
        void (*lose)(Editor&, HWND host);
    } cases[] = {
        {"editor closed", [](Editor& e, HWND) { e.canvas->CloseEditorWindow(); }},
        {"mode cancelled", [](Editor& e, HWND) { SendMessageA(e.window, WM_CANCELMODE, 0, 0); }},
        {"capture taken", [](Editor&, HWND host) { SetCapture(host); }},
        {"host window destroyed", [](Editor&, HWND host) { DestroyWindow(host); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        HostWindow host;
        Editor editor;
        ASSERT_NE(editor.Open(host.hwnd), nullptr);
        SendMessageA(editor.window, WM_LBUTTONDOWN, MK_LBUTTON, kKnobCentre);
        SendMessageA(editor.window, WM_MOUSEMOVE, MK_LBUTTON, At(kKnobX + 20, kKnobY + 10));
        c.lose(editor, host.hwnd);
        ReleaseCapture();
        EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"begin 0", "set 0 0.5", "end 0"}));
        EXPECT_EQ(editor.canvas->CapturedControl(), -1);
    }
}

TEST(IWin32CanvasTest, EditorClassLivesWhileAnyEditorIsOpen)
{
    HostWindow host;
    Editor first;
    Editor second;
    HINSTANCE module = static_cast<HINSTANCE>(first.canvas->ModuleInstance());
    // This program holds the code, so its classes are the program's.
    EXPECT_EQ(module, GetModuleHandleA(nullptr));
    EXPECT_FALSE(ClassRegistered(module, kEditorWindowClass));

    // Each canvas has a message window of a class of its own.
    const std::string prefix = "IPlugParameterWndClass-";
    for (IWin32Canvas* canvas : {first.canvas, second.canvas})
    {
        EXPECT_EQ(std::string(canvas->MessageClassName()).compare(0, prefix.size(), prefix), 0);
        EXPECT_TRUE(ClassRegistered(module, canvas->MessageClassName()));
        EXPECT_NE(canvas->MessageWindow(), nullptr);
    }
    EXPECT_STRNE(first.canvas->MessageClassName(), second.canvas->MessageClassName());

    // A window that cannot be created leaves nothing registered.
    EXPECT_EQ(first.canvas->OpenEditorWindow(reinterpret_cast<void*>(0x12340)), nullptr);
    EXPECT_FALSE(first.canvas->HasWindow());
    EXPECT_FALSE(ClassRegistered(module, kEditorWindowClass));

    first.Open(host.hwnd);
    second.Open(host.hwnd);
    EXPECT_TRUE(ClassRegistered(module, kEditorWindowClass));
    first.canvas->CloseEditorWindow();
    EXPECT_TRUE(ClassRegistered(module, kEditorWindowClass));
    second.canvas->CloseEditorWindow();
    EXPECT_FALSE(ClassRegistered(module, kEditorWindowClass));

    // Opened again while open: a new window at the old one's place and
    // size within a borderless parent.
    HostWindow frame(host.hwnd, 500, 300);
    HWND old = first.Open(frame.hwnd);
    SetWindowPos(old, nullptr, 15, 25, 100, 90, SWP_NOZORDER | SWP_NOACTIVATE);
    HWND replaced = static_cast<HWND>(first.canvas->OpenEditorWindow(frame.hwnd));
    EXPECT_FALSE(IsWindow(old));
    RECT rect = {};
    GetWindowRect(replaced, &rect);
    MapWindowPoints(nullptr, frame.hwnd, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 25);
    EXPECT_EQ(rect.right - rect.left, 100);
    EXPECT_EQ(rect.bottom - rect.top, 90);
}

TEST(IWin32CanvasTest, EditorDestroyedWithTheHostWindowOpensWholeAgain)
{
    Editor editor;
    HINSTANCE module = static_cast<HINSTANCE>(editor.canvas->ModuleInstance());
    {
        HostWindow gone;
        ASSERT_NE(editor.Open(gone.hwnd), nullptr);
    }
    EXPECT_FALSE(IsWindow(editor.window));
    EXPECT_FALSE(editor.canvas->HasWindow());

    // Opened again without a close between: at the corner, at full size.
    HostWindow host;
    ASSERT_NE(editor.Open(host.hwnd), nullptr);
    RECT rect = {};
    GetWindowRect(editor.window, &rect);
    MapWindowPoints(nullptr, host.hwnd, reinterpret_cast<POINT*>(&rect), 2);
    const RECT whole = {0, 0, kEditorWidth, kEditorHeight};
    EXPECT_TRUE(EqualRect(&rect, &whole));
    editor.canvas->CloseEditorWindow();
    EXPECT_FALSE(ClassRegistered(module, kEditorWindowClass));
}

TEST(IWin32CanvasTest, HostMainWindowIsCheckedBeforeUse)
{
    // Top-level windows of a class of their own, hidden (so that Wine does
    // not wait for them to go).
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ZentriceTestMainHost";
    RegisterClassExA(&windowClass);
    auto makeMain = [&] {
        return CreateWindowExA(0, windowClass.lpszClassName, "main", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    };

    Editor editor;
    HWND main = makeMain();
    {
        HostWindow host(main);
        ASSERT_NE(editor.canvas->OpenEditorWindow(host.hwnd), nullptr);
        EXPECT_EQ(editor.canvas->HostMainWindow(), main);
        editor.canvas->CloseEditorWindow();
    }
    // The host destroys its main window: the cached one is not used.
    DestroyWindow(main);
    EXPECT_EQ(editor.canvas->HostMainWindow(), nullptr);
    // A new one of the host's class is found.
    HWND next = makeMain();
    EXPECT_EQ(editor.canvas->HostMainWindow(), next);
    DestroyWindow(next);
    EXPECT_EQ(editor.canvas->HostMainWindow(), nullptr);
}

TEST(IWin32CanvasTest, ResizeGrowsTheWindowAndItsChildAncestors)
{
    HostWindow host;
    HostWindow frame(host.hwnd, 500, 300);
    Editor editor;
    ASSERT_NE(editor.Open(frame.hwnd), nullptr);
    auto size = [](HWND window) {
        RECT rect = {};
        GetWindowRect(window, &rect);
        return std::make_pair(static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
    };
    editor.canvas->ResizeEditor(kEditorWidth + 20, kEditorHeight + 10);
    EXPECT_EQ(size(editor.window), std::make_pair(kEditorWidth + 20, kEditorHeight + 10));
    EXPECT_EQ(size(frame.hwnd), std::make_pair(520, 310));
    // The grandparent is a child window too; its own parent stays.
    EXPECT_EQ(size(host.hwnd), std::make_pair(620, 410));
    EXPECT_EQ(size(MainWindow()), std::make_pair(800, 600));
    EXPECT_EQ(editor.plug->events.back(), "resize 340 210");
}

namespace
{
std::vector<std::string> gLaunched;
bool gLaunchWorks = true;
bool RecordLaunch(const char* url)
{
    gLaunched.push_back(url);
    return gLaunchWorks;
}
} // namespace

TEST(IWin32CanvasTest, WebPagesOpenOnlyForWebAddresses)
{
    Editor editor;
    IWin32Canvas::SetWebPageLauncher(RecordLaunch);
    const struct
    {
        const char* url;
        bool opens;
    } cases[] = {
        {"http://zentrice.example/manual", true},
        {"https://zentrice.example/", true},
        {"HTTPS://zentrice.example/", true},
        {"mailto:support@zentrice.example", true},
        {"file:///C:/windows/system32/calc.exe", false},
        {"C:\\x.exe", false},
        {"http:", false},
        {"javascript:alert(1)", false},
        {"http://zentrice.example/\r\nC:\\x.exe", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        gLaunched.clear();
        EXPECT_EQ(editor.canvas->OpenWebPage(c.url, "Zentrice", nullptr, nullptr), c.opens);
        EXPECT_EQ(gLaunched.size(), c.opens ? 1u : 0u);
    }
    EXPECT_FALSE(editor.canvas->OpenWebPage(nullptr, "Zentrice", nullptr, nullptr));
    gLaunchWorks = false;
    EXPECT_FALSE(editor.canvas->OpenWebPage("https://zentrice.example/", "Zentrice", nullptr, nullptr));
    gLaunchWorks = true;
    IWin32Canvas::SetWebPageLauncher(nullptr);
}

TEST(IWin32CanvasTest, DeletingTheCanvasEndsItsWindowsAndTimers)
{
    HostWindow host;
    Editor editor;
    ASSERT_NE(editor.Open(host.hwnd), nullptr);
    // The message window's timer flushes queued changes.
    editor.canvas->QueueParameterFromGUI(0, 0.5);
    PumpUntil([&] { return !editor.plug->events.empty(); });
    EXPECT_EQ(editor.plug->events, (std::vector<std::string>{"set 0 0.5"}));

    HINSTANCE module = static_cast<HINSTANCE>(editor.canvas->ModuleInstance());
    const std::string messageClass = editor.canvas->MessageClassName();
    HWND messageWindow = static_cast<HWND>(editor.canvas->MessageWindow());
    // Without DestroyMessageWindow first: the plug-in deletes the canvas.
    editor.canvas->QueueParameterFromGUI(0, 0.75);
    editor.plug.reset();
    EXPECT_FALSE(IsWindow(editor.window));
    EXPECT_FALSE(IsWindow(messageWindow));
    EXPECT_FALSE(ClassRegistered(module, messageClass.c_str()));
    EXPECT_FALSE(ClassRegistered(module, kEditorWindowClass));
    Pump(200); // no timer reaches the freed canvas
}

TEST(IWin32CanvasTest, EachModuleHasItsOwnEditorClass)
{
    HostWindow host;
    Editor here;
    here.Open(host.hwnd);
    HMODULE probe = LoadLibraryA(ZENTRICE_PROBE_MODULE);
    ASSERT_NE(probe, nullptr);
    using Open = void* (*)(void*);
    using Module = void* (*)();
    using Close = void (*)();
    Open openProbe = reinterpret_cast<Open>(reinterpret_cast<void*>(GetProcAddress(probe, "OpenProbeEditor")));
    Module probeModule = reinterpret_cast<Module>(reinterpret_cast<void*>(GetProcAddress(probe, "ProbeCanvasModule")));
    Close closeProbe = reinterpret_cast<Close>(reinterpret_cast<void*>(GetProcAddress(probe, "CloseProbeEditor")));
    ASSERT_TRUE(openProbe && probeModule && closeProbe);

    // The module's canvas registers under the module, whatever process
    // hosts it; each editor window runs its own module's procedure.
    HWND there = static_cast<HWND>(openProbe(host.hwnd));
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(probeModule(), probe);
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrA(there, GWLP_HINSTANCE)), probe);
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrA(here.window, GWLP_HINSTANCE)), GetModuleHandleA(nullptr));
    EXPECT_NE(GetClassLongPtrA(there, GCLP_WNDPROC), GetClassLongPtrA(here.window, GCLP_WNDPROC));
    EXPECT_TRUE(ClassRegistered(probe, kEditorWindowClass));
    Pump(200);

    // Closed and unloaded with its editor open: nothing of it stays
    // registered or runs on.
    closeProbe();
    EXPECT_FALSE(IsWindow(there));
    EXPECT_FALSE(ClassRegistered(probe, kEditorWindowClass));
    FreeLibrary(probe);
    EXPECT_TRUE(ClassRegistered(GetModuleHandleA(nullptr), kEditorWindowClass));
    Pump(200);
    SendMessageA(here.window, WM_LBUTTONDOWN, MK_LBUTTON, kKnobCentre);
    SendMessageA(here.window, WM_LBUTTONUP, 0, kKnobCentre);
    EXPECT_EQ(here.plug->events, (std::vector<std::string>{"begin 0", "end 0"}));
}
