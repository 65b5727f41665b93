/*
 * Connects an editor canvas to Win32 windows. A message-only window of the canvas's own class has
 * a timer that flushes queued parameter changes. An editor child window inside the host's parent
 * turns timer ticks, paint, key and mouse messages into canvas calls. Mouse handlers run through
 * DispatchMouse, so a press that loses the mouse in the middle of a handler is finished only after
 * the handler returns. A value prompt is either a popup menu of display texts or a subclassed EDIT
 * box. Each modal dialog first ends any pending press, and every canvas in the module shares one
 * editor window class, counted by gOpenEditorWindows.
 */
#include "editor/win32/IWin32Canvas.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <rpc.h>
#include <shellapi.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/IPlugBase.h"
#include "core/IPlugResources.h"
#include "draw/Draw.h"
#include "editor/controls/IControl.h"
#include "editor/win32/IWin32Menu.h"

// One class name for every canvas's editor window. OpenEditorWindow registers it when the first
// editor opens, and DestroyEditorWindow unregisters it when the last one goes.
const char* const kEditorWindowClass = "IPlugWndClass";

namespace
{
// The editor window is a visible child of the host's window. Its painting
// leaves its own children alone: the value prompt's text box stays whole
// above the readout while the timer repaints the controls under it.
constexpr DWORD kEditorWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
// The timer of both windows.
constexpr UINT_PTR kTimerId = 2;
// Control id of the text box.
constexpr int kTextEntryId = 99;
// Size of the text box beside the control's width, and its height.
constexpr int kTextEntryMargin = 36;
constexpr int kTextEntryHeight = 16;
// Font of the text box.
constexpr int kTextEntryFontHeight = 14;
// What the common controls are initialised with: every class.
constexpr DWORD kAllCommonControls = 0xFF;
// Wheel delta of one notch.
constexpr int kWheelNotch = 120;
// Icon size when none is asked for.
constexpr int kDefaultIconSize = 16;
// The file dialogs' file name buffer, the terminator included.
static_assert(kFileNameSize == 256, "file dialogs take 256 characters");

// Editor windows open in this module; the class is registered while
// there is one.
int gOpenEditorWindows = 0;

// The default launcher. It returns false without trying when the system reports no internet
// connection.
bool DefaultWebPageLauncher(const char* url)
{
    DWORD state = 0;
    if (!InternetGetConnectedState(&state, 0))
        return false;
    const INT_PTR result =
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute signals success with a value above 32. Smaller values are error codes, so they
    // count as failure.
    return result > 32;
}

// Module-wide, so it is shared by every canvas. SetWebPageLauncher replaces it, and OpenWebPage
// calls it only for addresses that IsWebAddress accepts.
WebPageLauncher gWebPageLauncher = DefaultWebPageLauncher;

// The module that holds this code: its window classes and windows are
// its own, whatever module or executable hosts it.
HINSTANCE OwnModule()
{
    HMODULE module = nullptr;
    // Looks up the module by the address of this function, without raising its reference count, so
    // nothing needs freeing afterwards.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModule), &module);
    return module;
}

int TimerPeriod(int framesPerSecond)
{
    // Integer milliseconds per frame. For example, 30 frames per second gives a 33 ms timer.
    return 1000 / framesPerSecond;
}

HWND Hwnd(void* window)
{
    return static_cast<HWND>(window);
}

RECT ToRect(const IBounds& bounds)
{
    return {bounds.left, bounds.top, bounds.right, bounds.bottom};
}

IBounds ToBounds(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Mouse keys of a mouse message's wparam; alt from the keyboard state.
IMouseKeys MouseKeys(WPARAM wparam)
{
    IMouseKeys keys;
    keys.left = (wparam & MK_LBUTTON) != 0;
    keys.right = (wparam & MK_RBUTTON) != 0;
    keys.shift = (wparam & MK_SHIFT) != 0;
    keys.ctrl = (wparam & MK_CONTROL) != 0;
    keys.alt = GetKeyState(VK_MENU) < 0;
    return keys;
}

int MouseX(LPARAM lparam)
{
    // The signed short cast keeps positions left of or above the window negative while the mouse
    // is captured. For example, a low word of 0xFFFF gives -1, not 65535.
    return static_cast<short>(LOWORD(lparam));
}

int MouseY(LPARAM lparam)
{
    return static_cast<short>(HIWORD(lparam));
}

// The press of the mouse message being handled, to window.
PressStamp StampOf(HWND window, LPARAM lparam)
{
    POINT point = {MouseX(lparam), MouseY(lparam)};
    // Screen coordinates let a stamp taken in the editor window be compared with a stamp taken in
    // the text box.
    ClientToScreen(window, &point);
    return {GetMessageTime(), point.x, point.y};
}

// Whether second is within the system's double-click time and distance of
// first.
bool WithinDoubleClick(const PressStamp& first, const PressStamp& second)
{
    // Unsigned subtraction keeps the elapsed time right when the message clock wraps between the
    // two presses.
    const DWORD elapsed = static_cast<DWORD>(second.time) - static_cast<DWORD>(first.time);
    // The system's double-click rectangle is centred on the first press, so each axis allows half
    // its width or height. With SM_CXDOUBLECLK of 4, x may differ by at most 2.
    return elapsed <= GetDoubleClickTime() && std::abs(second.x - first.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
           std::abs(second.y - first.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

// DrawText's horizontal alignment for a text style's align value.
struct AlignFlag
{
    std::int32_t align;
    UINT flag;
};
constexpr AlignFlag kAlignFlags[] = {{kAlignCentre, DT_CENTER}, {kAlignRight, DT_RIGHT}};

UINT AlignmentFlag(std::int32_t align)
{
    // Any align value not in the table draws left-aligned.
    for (const AlignFlag& entry : kAlignFlags)
        if (entry.align == align)
            return entry.flag;
    return DT_LEFT;
}

// The folder of a module's file, with its last backslash; "" when the name
// is unknown or ends in its only backslash.
void ModuleFolder(HMODULE module, TextBuffer* out)
{
    out->Set("");
    char path[MAX_PATH + 1] = {};
    // A length of MAX_PATH or more means the name was cut short, so the folder is left empty
    // rather than taken from a truncated path.
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const char* last = std::strrchr(path, '\\');
    // For example, "C:\Plugins\synth.dll" gives "C:\Plugins\".
    if (last && last[1] != '\0')
        out->AppendCount(path, static_cast<int>(last - path) + 1);
}

// The words of a space-separated extension list.
std::string FirstWord(const char* list)
{
    std::string text = list ? list : "";
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    // Returns only the first word, used as the default extension. For example, " wav aif" gives
    // "wav".
    return text.substr(start, text.find(' ', start) - start);
}

// "*.a;*.b" twice, each terminated, then a final terminator; empty for
// no extensions.
std::string FileFilter(const char* list)
{
    std::string patterns;
    std::string text = list ? list : "";
    std::size_t at = 0;
    // Finding from npos returns npos, so the loop also ends after the last word.
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos)
    {
        const std::size_t end = text.find(' ', at);
        const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // For example, "wav aif" builds "*.wav;*.aif".
        patterns += (patterns.empty() ? "*." : ";*.") + word;
        at = end;
    }
    if (patterns.empty())
        return "";
    // The file dialog reads the filter as pairs of a shown name and a pattern, so the patterns
    // serve as both. For example, "*.wav;*.aif\0*.wav;*.aif\0\0".
    return patterns + '\0' + patterns + '\0' + '\0';
}

// Schemes a web page may have: the browser opens them, nothing else runs.
constexpr const char* kWebSchemes[] = {"http://", "https://", "mailto:"};

bool IsWebAddress(const char* url)
{
    if (!url)
        return false;
    // Any control character rejects the address before it is handed to the shell.
    for (const char* c = url; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20)
            return false;
    for (const char* scheme : kWebSchemes)
        if (_strnicmp(url, scheme, std::strlen(scheme)) == 0 && url[std::strlen(scheme)] != '\0')
            return true;
    return false;
}

UINT_PTR CALLBACK ColourHook(HWND dialog, UINT message, WPARAM, LPARAM lparam)
{
    if (message == WM_INITDIALOG)
    {
        // For a hook, WM_INITDIALOG's lparam is the CHOOSECOLOR structure itself. Its lCustData
        // carries the title that AskForColour put there.
        const CHOOSECOLORA* choice = reinterpret_cast<const CHOOSECOLORA*>(lparam);
        const char* title = reinterpret_cast<const char*>(choice->lCustData);
        if (title)
            SetWindowTextA(dialog, title);
    }
    // Returning 0 leaves every message to the dialog's own handling.
    return 0;
}

struct HostWindowSearch
{
    // The process the window must belong to.
    DWORD processId;
    // The class name the window must have.
    const char* className;
    // The first matching window, or null.
    HWND found;
};

// Whether window exists, belongs to the process and is of the class.
bool IsWindowOf(HWND window, DWORD processId, const char* className)
{
    DWORD process = 0;
    char name[256] = {};
    // Checks the process and the class, not just that the handle is alive, because a handle can be
    // reused for an unrelated window.
    return IsWindow(window) && GetWindowThreadProcessId(window, &process) != 0 && process == processId &&
           GetClassNameA(window, name, sizeof name) != 0 && std::strcmp(name, className) == 0;
}

BOOL CALLBACK FindHostWindow(HWND window, LPARAM lparam)
{
    HostWindowSearch* search = reinterpret_cast<HostWindowSearch*>(lparam);
    if (!IsWindowOf(window, search->processId, search->className))
        return TRUE;
    search->found = window;
    // FALSE stops EnumWindows at the first match.
    return FALSE;
}
} // namespace

// ---- window procedures ----

struct IWin32Canvas::WindowProcs
{
    // The canvas a window stores, or null.
    static IWin32Canvas* CanvasOf(HWND window)
    {
        // Null until WM_CREATE stores the canvas, and again after WM_NCDESTROY clears it.
        return reinterpret_cast<IWin32Canvas*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }

    // Stores the creation parameter and starts the timer.
    static void Attach(HWND window, LPARAM lparam)
    {
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        IWin32Canvas* canvas = static_cast<IWin32Canvas*>(create->lpCreateParams);
        // Both window kinds keep their canvas here, and both run a timer under the same id at the
        // canvas's frame rate.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(canvas));
        if (canvas)
            SetTimer(window, kTimerId, TimerPeriod(canvas->FramesPerSecond()), nullptr);
    }

    static LRESULT CALLBACK Editor(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_CREATE)
        {
            Attach(window, lparam);
            return 0;
        }
        // WM_NCDESTROY is a window's last message. Clearing the pointer means nothing later
        // reaches the canvas through this window.
        if (message == WM_NCDESTROY)
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        IWin32Canvas* canvas = CanvasOf(window);
        // Destroyed while still the canvas's: with the host's window.
        if (message == WM_DESTROY && canvas && canvas->mWindow == window)
            canvas->EditorWindowLost();
        // Messages of a window that is no longer the canvas's current editor go to default
        // handling.
        if (canvas && canvas->mWindow == window && canvas->HandleEditorMessage(message, wparam, lparam))
            return 0;
        return DefWindowProcA(window, message, wparam, lparam);
    }

    static LRESULT CALLBACK Message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_CREATE)
        {
            Attach(window, lparam);
            return 0;
        }
        if (message == WM_NCDESTROY)
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        IWin32Canvas* canvas = CanvasOf(window);
        // Only the canvas's current message window flushes parameters on its timer.
        if (message == WM_TIMER && wparam == kTimerId && canvas && canvas->mMessageWindow == window)
        {
            canvas->FlushQueuedParameters();
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }

    static LRESULT CALLBACK TextEntry(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        IWin32Canvas* canvas = CanvasOf(window);
        // Before the canvas subclasses the box, or after it restores the edit procedure, messages
        // get default handling.
        if (!canvas || canvas->mTextEntry != window || !canvas->mSavedEditProc)
            return DefWindowProcA(window, message, wparam, lparam);
        return canvas->TextEntryMessage(window, message, wparam, lparam);
    }

    // Registers a class of ours under instance; false when it cannot.
    static bool RegisterWindowClass(HINSTANCE instance, const char* name, WNDPROC procedure, UINT style, HCURSOR cursor)
    {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = style;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.hCursor = cursor;
        windowClass.lpszClassName = name;
        // Fails, for example, when a class of that name is already registered in the module.
        return RegisterClassExA(&windowClass) != 0;
    }
};

// ---- construction ----

IWin32Canvas* CreateEditorWindow(IPlugBase* plug, int width, int height)
{
    // The message window exists from creation on, so queued parameters are flushed even while no
    // editor is open.
    IWin32Canvas* canvas = new IWin32Canvas(plug, width, height, /*framesPerSecond=*/0, kFocusOnClick);
    canvas->CreateMessageWindow();
    return canvas;
}

IWin32Canvas::IWin32Canvas(IPlugBase* plug, int width, int height, int framesPerSecond, bool focusOnClick)
    : ILiceCanvas(plug, width, height, framesPerSecond), mInstance(OwnModule()), mFocusOnClick(focusOnClick)
{
    UUID uuid = {};
    RPC_CSTR text = nullptr;
    // A UUID gives each canvas a message class name of its own, so unregistering one canvas's
    // class never removes another's. A UUID that is only locally unique is not used.
    if (UuidCreate(&uuid) != RPC_S_UUID_NO_ADDRESS && UuidToStringA(&uuid, &text) == RPC_S_OK)
    {
        std::snprintf(mMessageClassName, sizeof mMessageClassName, "IPlugParameterWndClass-%s",
                      reinterpret_cast<const char*>(text));
        RpcStringFreeA(&text);
    }
    else
    {
        // Still one name per canvas in the process.
        std::snprintf(mMessageClassName, sizeof mMessageClassName, "IPlugParameterWndClass-%p", this);
    }
}

IWin32Canvas::~IWin32Canvas()
{
    // The editor goes first, then the message window. The Now variant leaves the parameter queue
    // as it is, unlike DestroyMessageWindow.
    DestroyEditorWindow();
    DestroyMessageWindowNow();
}

void IWin32Canvas::SetWebPageLauncher(WebPageLauncher launcher)
{
    // Null restores the default launcher.
    gWebPageLauncher = launcher ? launcher : DefaultWebPageLauncher;
}

// ---- message window ----

void IWin32Canvas::CreateMessageWindow()
{
    // Calling again while the window exists does nothing.
    if (mMessageWindow)
        return;
    HINSTANCE instance = static_cast<HINSTANCE>(mInstance);
    if (!WindowProcs::RegisterWindowClass(instance, mMessageClassName, WindowProcs::Message, /*style=*/0,
                                          /*cursor=*/nullptr))
        return;
    // HWND_MESSAGE makes a message-only window: it is never shown and only runs the timer. Passing
    // this makes Attach store the canvas.
    mMessageWindow =
        CreateWindowExA(0, mMessageClassName, "IPlugMsg", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
    if (!mMessageWindow)
        UnregisterClassA(mMessageClassName, instance);
}

void IWin32Canvas::DestroyMessageWindow()
{
    ClearQueuedParameters();
    DestroyMessageWindowNow();
}

void IWin32Canvas::DestroyMessageWindowNow()
{
    HWND window = Hwnd(mMessageWindow);
    if (!window)
        return;
    // Cleared before DestroyWindow, so the Message procedure's check no longer matches while the
    // window is being destroyed.
    mMessageWindow = nullptr;
    KillTimer(window, kTimerId);
    DestroyWindow(window);
    UnregisterClassA(mMessageClassName, static_cast<HINSTANCE>(mInstance));
}

// ---- editor window ----

void* IWin32Canvas::OpenEditorWindow(void* parentWindow)
{
    HWND parent = Hwnd(parentWindow);
    mParentWindow = parentWindow;
    RECT place = {0, 0, Width(), Height()};
    // Reopening while a window is open keeps its position relative to the new parent and its
    // current size.
    if (mWindow)
    {
        RECT old = {};
        RECT parentRect = {};
        GetWindowRect(Hwnd(mWindow), &old);
        GetWindowRect(parent, &parentRect);
        // The right and bottom fields carry width and height here. For example, an old window at
        // screen (110,220)-(510,520) under a parent at (100,200) gives {10, 20, 400, 300}.
        place = {old.left - parentRect.left, old.top - parentRect.top, old.right - old.left, old.bottom - old.top};
        CloseEditorWindow();
    }
    else if (mWindowLost)
        DestroyEditorWindow();
    HINSTANCE instance = static_cast<HINSTANCE>(mInstance);
    // Only the first open editor in the module registers the class, and every open editor counts.
    if (gOpenEditorWindows++ == 0)
        WindowProcs::RegisterWindowClass(instance, kEditorWindowClass, WindowProcs::Editor, CS_DBLCLKS,
                                         LoadCursor(nullptr, IDC_ARROW));
    // Passing this lets Attach store the canvas and start the repaint timer at WM_CREATE.
    HWND window = CreateWindowExA(0, kEditorWindowClass, "IPlug", kEditorWindowStyle, place.left, place.top,
                                  place.right, place.bottom, parent, nullptr, instance, this);
    if (!window)
    {
        // Gives back the count taken above, so a failed open leaves the class count as it was.
        if (--gOpenEditorWindows == 0)
            UnregisterClassA(kEditorWindowClass, instance);
        return nullptr;
    }
    mWindow = window;
    // A new window starts blank, so every control is drawn into it.
    MarkAllControlsDirty();
    CreateTooltip();
    return mWindow;
}

void IWin32Canvas::CreateTooltip()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, kAllCommonControls};
    InitCommonControlsEx(&controls);
    // A topmost popup owned by the editor window, so it is destroyed along with the editor.
    mTooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Hwnd(mWindow), nullptr,
                               static_cast<HINSTANCE>(mInstance), nullptr);
    if (mTooltip)
        SendMessageA(Hwnd(mTooltip), TTM_ACTIVATE, TRUE, 0);
}

void IWin32Canvas::CloseEditorWindow()
{
    // The text box is closed and a captured control is released before the window is destroyed.
    CloseTextEntry();
    if (mWindow)
        FinishPress();
    DestroyEditorWindow();
}

void IWin32Canvas::DestroyEditorWindow()
{
    CloseTextEntry();
    if (mTooltip)
        DestroyWindow(Hwnd(mTooltip));
    mTooltip = nullptr;
    HWND window = Hwnd(mWindow);
    // Neither an open window nor a lost one: there is no count to give back, so returning early
    // keeps gOpenEditorWindows balanced when this is called twice.
    if (!window && !mWindowLost)
        return;
    // Forgotten first: messages sent while it goes reach no canvas.
    mWindow = nullptr;
    mWindowLost = false;
    if (window)
    {
        KillTimer(window, kTimerId);
        DestroyWindow(window);
    }
    // The last editor in the module unregisters the shared class.
    if (--gOpenEditorWindows == 0)
        UnregisterClassA(kEditorWindowClass, static_cast<HINSTANCE>(mInstance));
}

void IWin32Canvas::EditorWindowLost()
{
    // Runs while the host destroys the window. The handle is dropped, but mWindowLost keeps the
    // class count held until DestroyEditorWindow or OpenEditorWindow gives it back.
    FinishPress();
    CloseTextEntry();
    if (mTooltip)
        DestroyWindow(Hwnd(mTooltip));
    mTooltip = nullptr;
    mWindow = nullptr;
    mWindowLost = true;
}

void IWin32Canvas::ResizeEditor(int width, int height)
{
    // The deltas are taken before the base class changes Width and Height. Going from 400x300 to
    // 500x350 grows each window by 100 by 50.
    const int dw = width - Width();
    const int dh = height - Height();
    ILiceCanvas::ResizeEditor(width, height);
    HWND window = Hwnd(mWindow);
    if (!window)
        return;
    RECT former = {};
    GetWindowRect(window, &former);
    constexpr UINT kSizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // The window, then each ancestor while the one below is a child window
    // that is not an MDI child: the parent and at most the grandparent.
    HWND grow = window;
    for (int level = 0; level < 3 && grow; ++level)
    {
        RECT rect = {};
        GetWindowRect(grow, &rect);
        // Each window keeps its position and grows by the same amount, so the host's frame keeps
        // its margin around the editor.
        SetWindowPos(grow, nullptr, 0, 0, rect.right - rect.left + dw, rect.bottom - rect.top + dh, kSizeOnly);
        const bool child = (GetWindowLongA(grow, GWL_STYLE) & WS_CHILD) != 0;
        const bool mdiChild = (GetWindowLongA(grow, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
        grow = child && !mdiChild ? GetParent(grow) : nullptr;
    }
    // A client-area rectangle the size of the window before the resize, at the origin.
    const RECT invalid = {0, 0, former.right - former.left, former.bottom - former.top};
    InvalidateRect(window, &invalid, FALSE);
}

void* IWin32Canvas::HostMainWindow()
{
    // The host may have destroyed the cached window since, and its handle
    // may name another window by now.
    mProcessId = GetCurrentProcessId();
    // A stale cached handle is dropped, then looked up again.
    if (mHostMainWindow && !IsWindowOf(Hwnd(mHostMainWindow), mProcessId, mHostClassName.Text()))
        mHostMainWindow = nullptr;
    if (mHostMainWindow)
        return mHostMainWindow;
    if (mWindow)
    {
        // The root of the editor's chain of parents. Its class name is kept so the window can be
        // found again after the editor closes.
        HWND top = GetAncestor(Hwnd(mWindow), GA_ROOT);
        char name[256] = {};
        if (top && GetClassNameA(top, name, sizeof name))
            mHostClassName.Set(name);
        mHostMainWindow = top;
    }
    else if (mHostClassName.Length() > 0)
    {
        HostWindowSearch search = {mProcessId, mHostClassName.Text(), nullptr};
        // Takes the first top-level window of this process with that class.
        EnumWindows(FindHostWindow, reinterpret_cast<LPARAM>(&search));
        mHostMainWindow = search.found;
    }
    return mHostMainWindow;
}

// ---- editor window messages ----

bool IWin32Canvas::HandleEditorMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    HWND window = Hwnd(mWindow);
    switch (message)
    {
    case WM_KEYDOWN:
    {
        IMouseKeys keys;
        keys.alt = GetKeyState(VK_MENU) < 0;
        // Only the low byte of the virtual key is passed, and only alt is filled in the key state.
        Plug()->OnEditorKey(static_cast<int>(wparam & 0xFF), &keys);
        return true;
    }
    case WM_TIMER:
        if (wparam != kTimerId)
            return false;
        // Each tick redraws what controls marked dirty since the last one.
        RepaintDirtyControls();
        return true;
    case WM_PAINT:
        PaintUpdateRect();
        return true;
    case WM_CLOSE:
        // The canvas closes its own window; no default handling runs.
        CloseEditorWindow();
        return true;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the press ends.
        if (reinterpret_cast<HWND>(lparam) != window)
            EndInterruptedPress();
        return true;
    case WM_CANCELMODE:
        // Sent, for example, when a modal dialog or menu takes over; a press in progress is ended.
        EndInterruptedPress();
        return true;
    default:
        return HandleMouseMessage(message, wparam, lparam);
    }
}

bool IWin32Canvas::HandleMouseMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    HWND window = Hwnd(mWindow);
    const int x = MouseX(lparam);
    const int y = MouseY(lparam);
    const IMouseKeys keys = MouseKeys(wparam);
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        HandlePress(message, wparam, lparam);
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // The release first: the capture's end then finds no press.
        DispatchMouse([&] { MouseUpAt(x, y); });
        ::ReleaseCapture();
        return true;
    case WM_LBUTTONDBLCLK:
        // After a press that opened or closed the text box, the system's
        // double-click is a press of its own.
        if (mPressTookTextEntry)
        {
            HandlePress(WM_LBUTTONDOWN, wparam, lparam);
            return true;
        }
        DispatchMouse([&] {
            if (DoubleClickAt(x, y, keys))
                SetCapture(window);
        });
        return true;
    case WM_MOUSEMOVE:
        // A drag reaches the controls only while this window holds the capture, so a button held
        // down outside the editor moves nothing.
        if (keys.left || keys.right)
        {
            if (GetCapture() == window)
                DispatchMouse([&] { MouseDragAt(x, y, keys); });
        }
        else if (MouseHoverAt(x, y, keys))
        {
            // The leave notification is requested again after each hover the controls accept,
            // since a TME_LEAVE request is used up by one WM_MOUSELEAVE.
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, HOVER_DEFAULT};
            TrackMouseEvent(&track);
        }
        return true;
    case WM_MOUSELEAVE:
        MouseLeftEditor();
        // A cursor hidden for a drag comes back once the mouse leaves.
        RestoreCursor();
        return true;
    case WM_MOUSEWHEEL:
    {
        RECT origin = {};
        // Wheel positions arrive in screen coordinates, so the window's screen origin is
        // subtracted.
        GetWindowRect(window, &origin);
        // 120 units make one notch, with integer division. For example, -240 gives -2, and a
        // fine-wheel delta of 60 gives 0.
        const int notches = static_cast<short>(HIWORD(wparam)) / kWheelNotch;
        DispatchMouse([&] { MouseWheelAt(x - origin.left, y - origin.top, keys, notches); });
        return true;
    }
    default:
        return false;
    }
}

void IWin32Canvas::HandlePress(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    HWND window = Hwnd(mWindow);
    const bool boxBefore = mTextEntry != nullptr;
    // A press that closes the text box is used up by closing it and reaches no control.
    if (!PressClosesTextEntry(message, lparam))
    {
        SetCapture(window);
        if (mFocusOnClick)
            SetFocus(window);
        // MouseDownAt may open the text box, which is how boxAfter below can differ from
        // boxBefore.
        DispatchMouse([&] { MouseDownAt(MouseX(lparam), MouseY(lparam), MouseKeys(wparam)); });
    }
    if (message != WM_LBUTTONDOWN)
        return;
    const bool boxAfter = mTextEntry != nullptr;
    // Only left presses update this. A press that opened or closed the box makes the next
    // WM_LBUTTONDBLCLK act as a fresh press.
    mPressTookTextEntry = boxBefore != boxAfter;
    if (boxAfter && !boxBefore)
        mTextEntryPress = StampOf(window, lparam);
}

bool IWin32Canvas::PressClosesTextEntry(unsigned message, std::intptr_t lparam)
{
    if (!mTextEntry)
        return false;
    if (message == WM_LBUTTONDOWN)
    {
        POINT point = {MouseX(lparam), MouseY(lparam)};
        ClientToScreen(Hwnd(mWindow), &point);
        RECT box = {};
        GetWindowRect(Hwnd(mTextEntry), &box);
        // A left press inside the box's screen rectangle leaves the box open. Any other press
        // closes it.
        if (PtInRect(&box, point))
            return false;
    }
    CloseTextEntry();
    return true;
}

void IWin32Canvas::RepaintDirtyControls()
{
    IBounds dirty;
    // Nothing is dirty: no repaint.
    if (!CollectDirtyRect(dirty))
        return;
    const RECT rect = ToRect(dirty);
    InvalidateRect(Hwnd(mWindow), &rect, FALSE);
    // Paints now rather than waiting for the next WM_PAINT in the queue.
    UpdateWindow(Hwnd(mWindow));
}

void IWin32Canvas::PaintUpdateRect()
{
    HWND window = Hwnd(mWindow);
    RECT update = {};
    // False when nothing needs painting.
    if (!GetUpdateRect(window, &update, FALSE))
        return;
    RedrawRect(ToBounds(update), /*deviceContext=*/nullptr);
    // Painted or not (no controls, no surface): the area is done.
    ValidateRect(window, nullptr);
}

template <typename Handler>
void IWin32Canvas::DispatchMouse(Handler handler)
{
    // Counts nested handlers. A capture loss while one runs is only recorded, so FinishPress never
    // sends a release in the middle of a control's own mouse handling.
    ++mMouseDispatch;
    handler();
    --mMouseDispatch;
    if (mMouseDispatch == 0 && mPressInterrupted)
    {
        mPressInterrupted = false;
        // The outermost handler has returned, so the deferred release is sent now.
        FinishPress();
    }
}

void IWin32Canvas::EndInterruptedPress()
{
    if (mMouseDispatch > 0)
        mPressInterrupted = true;
    else
        FinishPress();
}

void IWin32Canvas::FinishPress()
{
    HWND window = Hwnd(mWindow);
    // A control that still holds the mouse gets a release at the cursor's current position.
    if (CapturedControl() >= 0)
    {
        POINT cursor = {};
        GetCursorPos(&cursor);
        // Without a window, the release position stays in screen coordinates.
        if (window)
            ScreenToClient(window, &cursor);
        MouseUpAt(cursor.x, cursor.y);
    }
    if (window && GetCapture() == window)
        ::ReleaseCapture();
}

// ---- presenting ----

bool IWin32Canvas::PresentRect(void* deviceContext, const IBounds& rect)
{
    LICE_IBitmap* surface = DrawSurface();
    // Copies the same rectangle from the drawing surface's device context. Without a target or a
    // surface, only the plug is told.
    if (deviceContext && surface && surface->DeviceContext())
        BitBlt(static_cast<HDC>(deviceContext), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               static_cast<HDC>(surface->DeviceContext()), rect.left, rect.top, SRCCOPY);
    Plug()->OnEditorRectDrawn(rect);
    // Always true, whether or not anything was copied.
    return true;
}

bool IWin32Canvas::PresentToWindow(const IBounds& rect)
{
    HWND window = Hwnd(mWindow);
    if (!window)
        return false;
    PAINTSTRUCT paint = {};
    // BeginPaint and EndPaint are paired around the copy.
    HDC deviceContext = BeginPaint(window, &paint);
    PresentRect(deviceContext, rect);
    EndPaint(window, &paint);
    return true;
}

// ---- text ----

bool IWin32Canvas::RenderText(ITextStyle* style, const char* text, const IBounds& rect)
{
    // A null text counts as drawn.
    if (!text)
        return true;
    LICE_IBitmap* surface = DrawSurface();
    HDC deviceContext = surface ? static_cast<HDC>(surface->DeviceContext()) : nullptr;
    if (!deviceContext || !style)
        return false;
    HGDIOBJ oldFont = style->Font() ? SelectObject(deviceContext, static_cast<HFONT>(style->Font())) : nullptr;
    SetBkMode(deviceContext, TRANSPARENT);
    // The colour last set is cached, so SetTextColor runs only when a style asks for a different
    // one.
    if (!(style->colour == mTextColour))
    {
        // Each channel is masked to one byte before RGB packs it.
        SetTextColor(deviceContext, RGB(style->colour.R & 0xFF, style->colour.G & 0xFF, style->colour.B & 0xFF));
        mTextColour = style->colour;
    }
    RECT box = ToRect(rect);
    // One line, vertically centred in the rectangle, drawn without clipping and with '&' shown as
    // is.
    const UINT flags = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER | AlignmentFlag(style->align);
    // DrawText returns 0 on failure, and its text height otherwise.
    const bool drawn = DrawTextA(deviceContext, text, -1, &box, flags) != 0;
    // The surface's previous font is put back, so the style's font is not left selected.
    if (oldFont)
        SelectObject(deviceContext, oldFont);
    return drawn;
}

int IWin32Canvas::TextWidth(ITextStyle* style, const char* text)
{
    LICE_IBitmap* surface = DrawSurface();
    HDC deviceContext = surface ? static_cast<HDC>(surface->DeviceContext()) : nullptr;
    if (!deviceContext || !text)
        return 0;
    // A null style or a style without a font measures with whatever font the device context holds.
    HGDIOBJ oldFont = style && style->Font() ? SelectObject(deviceContext, static_cast<HFONT>(style->Font())) : nullptr;
    SIZE size = {};
    GetTextExtentPoint32A(deviceContext, text, static_cast<int>(std::strlen(text)), &size);
    if (oldFont)
        SelectObject(deviceContext, oldFont);
    // Width in pixels. 0 without a surface or text.
    return size.cx;
}

// ---- prompts and menus ----

IEditorMenu* IWin32Canvas::NewMenu()
{
    // The caller owns the new menu.
    return new IWin32Menu(this);
}

void IWin32Canvas::PromptControlValue(IControl* control, IPlugParam* param)
{
    // One prompt at a time: while the box is open, further requests are ignored.
    if (!control || mTextEntry)
        return;
    // A switch or mode chooses among its display texts. A continuous value
    // with a few named points (the ratio's "OO:1") is typed instead: the box
    // reads those names as well as numbers.
    if (param && param->DisplayTextCount() > 0 && param->Kind() != kParamDouble)
        PromptWithMenu(control, param);
    else
        OpenTextEntry(control, param);
}

void IWin32Canvas::PromptWithMenu(IControl* control, IPlugParam* param)
{
    std::unique_ptr<IEditorMenu> menu(NewMenu());
    for (int i = 0; i < param->DisplayTextCount(); ++i)
    {
        TextBuffer text;
        text.Set(param->DisplayTextAt(i)->text);
        menu->AddItem(&text, /*checkMark=*/false);
    }
    // A return of k means the k-th item, so a result of 3 selects DisplayTextAt(2). Zero or less
    // selects nothing.
    const int chosen = menu->ShowAtCursor(mWindow);
    // Each entry stands for its own value, wherever it sits in the list.
    const DisplayText* entry = chosen > 0 ? param->DisplayTextAt(chosen - 1) : nullptr;
    if (entry)
        control->TakeUserValue(param->ToNormalized(entry->value), 0);
}

void IWin32Canvas::OpenTextEntry(IControl* control, IPlugParam* param)
{
    HWND window = Hwnd(mWindow);
    if (!window)
        return;
    char initial[kTextEntryLength + 1] = {};
    if (param)
    {
        // The number with its unit, or bare when both would not fit.
        char shown[kReadoutTextSize];
        param->FormatValueWithUnit(param->Value(), shown, sizeof shown);
        // Falls back to the bare number when the value with its unit would not fit the box's text
        // limit.
        if (std::strlen(shown) > static_cast<std::size_t>(kTextEntryLength))
            param->FormatValue(param->Value(), /*normalised=*/false, shown, sizeof shown);
        CopyText(initial, shown, static_cast<int>(sizeof initial));
    }
    const IBounds& bounds = control->DrawBounds();
    // An empty box is only margin wide. For example, a control spanning x 40 to 100 gets 60 + 36 =
    // 96 pixels.
    const int width = initial[0] ? bounds.right - bounds.left + kTextEntryMargin : kTextEntryMargin;
    // Centred on the control. In the example above, x = 70 - 48 = 22.
    const int x = static_cast<int>((bounds.left + bounds.right) * 0.5f) - width / 2;
    const int y = static_cast<int>((bounds.top + bounds.bottom) * 0.5f) - kTextEntryHeight / 2;
    HWND box = CreateWindowExA(0, "EDIT", initial, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                               x, y, width, kTextEntryHeight, window, reinterpret_cast<HMENU>(kTextEntryId),
                               static_cast<HINSTANCE>(mInstance), nullptr);
    if (!box)
        return;
    SendMessageA(box, EM_LIMITTEXT, kTextEntryLength, 0);
    SetFocus(box);
    mTextEntry = box;
    mTextEntryControl = control;
    mTextEntryParam = param;
    CopyText(mTextEntryInitial, initial, static_cast<int>(sizeof mTextEntryInitial));
    // Set before the procedure is swapped, so the subclassed box finds its canvas from its first
    // message on.
    SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The edit's own procedure is saved. TextEntry hands every message it does not handle to it,
    // and CloseTextEntry puts it back.
    mSavedEditProc =
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IWin32Canvas::WindowProcs::TextEntry));
    mTextEntryFont = CreateFontA(kTextEntryFontHeight, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(mTextEntryFont), /*redraw=*/FALSE);
    // Selects all the text, so typing replaces the shown value.
    SendMessageA(box, EM_SETSEL, 0, -1);
}

std::intptr_t IWin32Canvas::TextEntryMessage(void* window, unsigned message, std::uintptr_t wparam,
                                             std::intptr_t lparam)
{
    WNDPROC saved = reinterpret_cast<WNDPROC>(mSavedEditProc);
    HWND box = Hwnd(window);
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The box stays as it opened, its text all selected.
        if (PressEndsOpeningDoubleClick(box, lparam))
            return 0;
        break;
    case WM_KEYDOWN:
        if (wparam == VK_RETURN)
        {
            CommitTextEntry();
            return 0;
        }
        if (wparam == VK_ESCAPE)
        {
            CloseTextEntry();
            return 0;
        }
        break;
    case WM_COMMAND:
        // A WM_COMMAND with 1 in the high word commits as Return does.
        if (HIWORD(wparam) == 1)
        {
            CommitTextEntry();
            return 0;
        }
        break;
    case WM_GETDLGCODE:
    {
        // The edit's own answer is kept, and Return is claimed as well when the box has no
        // parameter, so a dialog host does not take that key. The MSG pointer may be null.
        LRESULT code = CallWindowProcA(saved, box, message, wparam, lparam);
        const MSG* pending = reinterpret_cast<const MSG*>(lparam);
        if (!mTextEntryParam && pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    default:
        break;
    }
    return CallWindowProcA(saved, box, message, wparam, lparam);
}

bool IWin32Canvas::PressEndsOpeningDoubleClick(void* box, std::intptr_t lparam)
{
    // Only the first press after the box opened is checked. Resetting the stamp means later clicks
    // in the box behave normally.
    if (!mTextEntryPress)
        return false;
    const PressStamp opening = *mTextEntryPress;
    mTextEntryPress.reset();
    // For example, with a 500 ms double-click time, a click in the box 300 ms after the opening
    // press, and within the distance, is swallowed.
    return WithinDoubleClick(opening, StampOf(Hwnd(box), lparam));
}

void IWin32Canvas::CommitTextEntry()
{
    if (!mTextEntry)
        return;
    char text[kTextEntryLength + 1] = {};
    GetWindowTextA(Hwnd(mTextEntry), text, sizeof text);
    // Kept before CloseTextEntry clears the member.
    IControl* control = mTextEntryControl;
    // Return on the text the box opened with leaves the value as it is.
    const bool edited = std::strcmp(text, mTextEntryInitial) != 0;
    // The box is gone before the control handles the text.
    CloseTextEntry();
    if (edited)
        control->TakeTypedText(text);
}

void IWin32Canvas::CloseTextEntry()
{
    HWND box = Hwnd(mTextEntry);
    if (!box)
        return;
    // Cleared first, so the TextEntry procedure falls back to default handling for the rest of the
    // box's life.
    mTextEntry = nullptr;
    // The edit's own procedure is back in place before DestroyWindow, so it handles its own
    // destruction.
    SetWindowLongPtrA(box, GWLP_WNDPROC, mSavedEditProc);
    mSavedEditProc = 0;
    DestroyWindow(box);
    // The font is deleted only once the box that uses it has been destroyed.
    if (mTextEntryFont)
        DeleteObject(static_cast<HFONT>(mTextEntryFont));
    mTextEntryFont = nullptr;
    mTextEntryControl = nullptr;
    mTextEntryParam = nullptr;
    mTextEntryPress.reset();
}

void IWin32Canvas::RegisterTooltip(IControl* control, const char* text)
{
    if (!mTooltip || !control)
        return;
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    // The tooltip watches the editor's mouse messages itself.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = Hwnd(mWindow);
    // The tool id is the effective parameter index of the control's first binding, or -1 when it
    // has no bindings.
    tool.uId = static_cast<UINT_PTR>(control->Bindings().Count() > 0 ? control->Bindings().EffectiveParamIndex(0) : -1);
    // The control's bounds in editor client coordinates.
    tool.rect = ToRect(control->DrawBounds());
    tool.hinst = static_cast<HINSTANCE>(mInstance);
    tool.lpszText = const_cast<char*>(text ? text : "");
    SendMessageA(Hwnd(mTooltip), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---- dialogs ----

int IWin32Canvas::MessageDialog(const TextBuffer& caption, const TextBuffer& text, int boxType)
{
    // The press ends before a modal box runs. An installed hook replaces the system message box.
    EndInterruptedPress();
    if (const MessageDialogHook hook = InstalledMessageDialogHook())
        return hook(caption.Text(), text.Text(), boxType);
    // Owned by the host's main window, found or looked up again by HostMainWindow.
    return MessageBoxA(Hwnd(HostMainWindow()), text.Text(), caption.Text(), static_cast<UINT>(boxType));
}

bool IWin32Canvas::RunFileDialog(TextBuffer* result, bool save, unsigned flags, const char* initialName,
                                 const char* initialFolder, const char* extensions)
{
    char file[kFileNameSize] = {};
    // The initial name is cut to fit the buffer.
    std::snprintf(file, sizeof file, "%s", initialName ? initialName : "");
    const std::string filter = FileFilter(extensions);
    const std::string defaultExtension = FirstWord(extensions);
    TextBuffer hostFolder;
    // With no folder given, the dialog opens in the host executable's folder.
    if (!initialFolder)
        HostFolder(&hostFolder);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Hwnd(mWindow);
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    dialog.lpstrFile = file;
    // In characters. For this char buffer, that is its size in bytes.
    dialog.nMaxFile = sizeof file;
    dialog.lpstrInitialDir = initialFolder ? initialFolder : hostFolder.Text();
    dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    dialog.Flags = flags;
    EndInterruptedPress();
    const bool chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    // The terminator is forced, so the name copied out is always terminated.
    file[sizeof file - 1] = '\0';
    // Cancelling leaves an empty result.
    result->Set(chosen ? file : "");
    return chosen;
}

bool IWin32Canvas::AskForFile(TextBuffer* result, int action, const char* initialFolder, const char* extensions)
{
    result->Set("");
    if (!mWindow)
        return false;
    // Action 1 saves. Any other value opens.
    const bool save = action == 1;
    const unsigned flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    return RunFileDialog(result, save, flags, /*initialName=*/"", initialFolder, extensions);
}

void IWin32Canvas::AskForSaveFile(TextBuffer* result, const char* initialFolder, const char* extensions)
{
    // Copied because RunFileDialog overwrites the result it was given.
    const std::string initial = result->Text();
    RunFileDialog(result, /*save=*/true, OFN_OVERWRITEPROMPT, initial.c_str(), initialFolder, extensions);
}

bool IWin32Canvas::AskForColour(IColour* colour, const char* title)
{
    if (!mWindow || !colour)
        return false;
    // Sixteen custom colours are allocated on first use and kept for the canvas's lifetime, so the
    // user's choices carry over between dialogs.
    if (!mCustomColours)
        mCustomColours.reset(new std::uint32_t[16]());
    CHOOSECOLORA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Hwnd(mWindow);
    dialog.rgbResult = RGB(colour->R & 0xFF, colour->G & 0xFF, colour->B & 0xFF);
    dialog.lpCustColors = reinterpret_cast<COLORREF*>(mCustomColours.get());
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_SOLIDCOLOR | CC_ANYCOLOR;
    // ColourHook reads the title from here when the dialog opens.
    dialog.lCustData = reinterpret_cast<LPARAM>(title);
    dialog.lpfnHook = ColourHook;
    EndInterruptedPress();
    if (!ChooseColorA(&dialog))
        return false;
    // Only a confirmed choice changes the colour.
    colour->R = GetRValue(dialog.rgbResult);
    colour->G = GetGValue(dialog.rgbResult);
    colour->B = GetBValue(dialog.rgbResult);
    return true;
}

bool IWin32Canvas::OpenWebPage(const char* url, const char* caption, const char* confirmText, const char* errorText)
{
    const char* title = caption ? caption : "";
    // Only an address that passes IsWebAddress is offered for confirmation and handed to the
    // launcher.
    if (IsWebAddress(url))
    {
        if (confirmText)
        {
            EndInterruptedPress();
            if (MessageBoxA(Hwnd(mWindow), confirmText, title, MB_YESNO) != IDYES)
                return false;
        }
        if (gWebPageLauncher(url))
            return true;
    }
    // Reached when the address is rejected or the launcher fails.
    if (errorText)
    {
        EndInterruptedPress();
        MessageBoxA(Hwnd(mWindow), errorText, title, MB_OK);
    }
    return false;
}

// ---- folders and cursor ----

void IWin32Canvas::HostFolder(TextBuffer* out)
{
    // A null module names the executable, so this is the host's folder.
    ModuleFolder(nullptr, out);
}

void IWin32Canvas::PluginFolder(TextBuffer* out)
{
    // The module that holds this code, which may be a plug-in library rather than the host.
    ModuleFolder(static_cast<HMODULE>(mInstance), out);
}

void IWin32Canvas::HideCursor()
{
    // ShowCursor keeps a display count, so hiding twice would need two restores. The flag keeps it
    // to one.
    if (mCursorHidden)
        return;
    POINT cursor = {};
    GetCursorPos(&cursor);
    mSavedCursorX = cursor.x;
    mSavedCursorY = cursor.y;
    ShowCursor(FALSE);
    mCursorHidden = true;
}

void IWin32Canvas::RestoreCursor()
{
    if (!mCursorHidden)
        return;
    // The cursor comes back where it was hidden.
    SetCursorPos(mSavedCursorX, mSavedCursorY);
    ShowCursor(TRUE);
    mCursorHidden = false;
}

// ---- image files ----

namespace
{
// The Resources folder + "\\" + name, or "" without a folder or a name.
std::string ResourcePath(IPlugBase* plug, const char* fileName)
{
    IPlugResources* resources = plug ? plug->Resources() : nullptr;
    char folder[kResourcesFolderSize] = {};
    // A nonzero return from ResourcesFolder counts as failure.
    if (!fileName || !resources || resources->ResourcesFolder(folder) != 0)
        return "";
    // The folder is forced to be terminated before it is used.
    folder[sizeof folder - 1] = '\0';
    if (!folder[0])
        return "";
    return std::string(folder) + "\\" + fileName;
}

int IconSize(int size)
{
    // Zero or a negative size gives 16.
    return size > 0 ? size : kDefaultIconSize;
}
} // namespace

LICE_IBitmap* IWin32Canvas::LoadPngFile(int, const char* fileName)
{
    const std::string path = ResourcePath(Plug(), fileName);
    // Null when no path can be formed.
    return path.empty() ? nullptr : DrawLoadPng(path.c_str());
}

LICE_IBitmap* IWin32Canvas::LoadIconFile(int, int size, const char* fileName)
{
    const std::string path = ResourcePath(Plug(), fileName);
    return path.empty() ? nullptr : DrawLoadIconFile(path.c_str(), IconSize(size));
}

LICE_IBitmap* IWin32Canvas::LoadModuleIcon(int, int size, const char* moduleFileName)
{
    // Null without a module file name.
    return moduleFileName ? DrawLoadModuleIcon(moduleFileName, IconSize(size)) : nullptr;
}
