/*
 * Hosts the plug-in's editor in a child window of the host's window, making every window call
 * through a swappable table of functions. The constructor takes the module instance, plug-in and
 * canvas from the process and registers the window class. GetCustomUIRect stores the editor
 * rectangle, which OpenCustomUI then uses to place the child window, so a call made before it
 * places a zero-sized window. OpenCustomUI closes any earlier window, creates and paints the
 * child, and then opens the editor inside it. CloseCustomUI and the destructor close the editor
 * and destroy the child.
 */
#include "protools/IPlugCustomUI.h"

#include <new>

#include "editor/IEditorCanvas.h"
#include "protools/GroupRoutines.h"
#include "rtas/IPlugRTAS.h"
#include "protools/ITemplateProcess.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace
{
// Every function in this table is null, and WindowSystemPresent treats that as having no window
// system.
const CustomUIWindowSystem kAbsentWindows = {};

#ifdef _WIN32
HWND Window(void* window)
{
    return static_cast<HWND>(window);
}

// Returns atom 0 on failure; the caller then reads the error code through lastError.
std::uint16_t RegisterClassOfWindows(const char* className, void* instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = static_cast<HINSTANCE>(instance);
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass);
}

std::uint32_t LastErrorOfWindows()
{
    return GetLastError();
}

bool ClientRectOfWindows(void* window, CustomUIRect* out)
{
    RECT rect = {};
    if (!GetClientRect(Window(window), &rect))
        return false;
    *out = {rect.left, rect.top, rect.right, rect.bottom};
    return true;
}

void* CreateChildOfWindows(const char* className, const char* title, void* parent, void* instance,
                           const CustomUIPlacement& place)
{
    // The child window is created visible at the computed place, under the module instance the
    // class was registered with.
    return CreateWindowExA(/*dwExStyle=*/0, className, title, WS_CHILD | WS_VISIBLE, place.x, place.y, place.width,
                           place.height, Window(parent), /*hMenu=*/nullptr, static_cast<HINSTANCE>(instance),
                           /*lpParam=*/nullptr);
}

void ShowOfWindows(void* window)
{
    ShowWindow(Window(window), SW_SHOWNORMAL);
}

void InvalidateOfWindows(void* window)
{
    InvalidateRect(Window(window), /*lpRect=*/nullptr, /*bErase=*/FALSE);
}

void UpdateOfWindows(void* window)
{
    UpdateWindow(Window(window));
}

bool DestroyOfWindows(void* window)
{
    return DestroyWindow(Window(window)) != 0;
}

const CustomUIWindowSystem kWindowsWindows = {&RegisterClassOfWindows, &LastErrorOfWindows, &ClientRectOfWindows,
                                              &CreateChildOfWindows,   &ShowOfWindows,      &InvalidateOfWindows,
                                              &UpdateOfWindows,        &DestroyOfWindows};
const CustomUIWindowSystem* const kBuiltInWindows = &kWindowsWindows;
#else
const CustomUIWindowSystem* const kBuiltInWindows = &kAbsentWindows;
#endif

// The table in force; SetCustomUIWindows with null restores this built-in one.
const CustomUIWindowSystem* gWindows = kBuiltInWindows;

// The module instance handle the last custom UI was given.
void* gRememberedModuleInstance = nullptr;

// Checking registerClass is enough because a table is either absent or complete.
bool WindowSystemPresent()
{
    return CustomUIWindows().registerClass != nullptr;
}
} // namespace

const CustomUIWindowSystem& CustomUIWindows()
{
    return *gWindows;
}

void SetCustomUIWindows(const CustomUIWindowSystem* table)
{
    gWindows = table ? table : kBuiltInWindows;
}

// For client {0,0,400,300} and editor {0,0,200,100}: width 200, height 100, hostWidth 400,
// childTop 200, so x = 100 and y = 200. A 201-wide editor in a 100-wide client gives x = -101/2 =
// -50.
CustomUIPlacement PlaceCustomUI(const CustomUIRect& client, const CustomUIRect& editor)
{
    const std::int32_t width = editor.right - editor.left;
    const std::int32_t height = editor.bottom - editor.top;
    const std::int32_t hostWidth = client.right - client.left;
    // This offset bottom-aligns the child window, and it is negative when the editor is taller
    // than the client area.
    const std::int32_t childTop = (client.bottom - client.top) - height;
    // Integer division rounds toward zero, also for a wider editor.
    const std::int32_t x = width == hostWidth ? editor.left : (hostWidth - width) / 2;
    return {x, client.top + childTop, width, height};
}

IPlugCustomUI::IPlugCustomUI(ITemplateProcess* process) : mOwnerProcess(process)
{
    if (process)
    {
        // The remembered instance lets a later custom UI built with a null process still register
        // and create windows under the module instance.
        gRememberedModuleInstance = process->GetModuleInstance();
        mPlugin = process->GetPlugin();
        mCanvas = process->GetEditorCanvas();
    }
    mModuleInstance = gRememberedModuleInstance;
    // A registration failure propagates out of the constructor, so the object is never completed.
    RegisterWindowClass();
}

IPlugCustomUI::~IPlugCustomUI()
{
    // A host may delete the instance with its view still open: the hosting
    // window must not outlive the editor it shows.
    CloseCustomUI();
}

bool IPlugCustomUI::RegisterWindowClass()
{
    if (!WindowSystemPresent())
        return false;
    // When the class already exists, the method returns true but the stored atom stays 0.
    mClassAtom = CustomUIWindows().registerClass(kCustomUIClassName, mModuleInstance);
    if (mClassAtom != 0)
        return true;
    const std::uint32_t error = CustomUIWindows().lastError();
    if (error == kWindowClassAlreadyExists)
        return true;
    mHostWindow = nullptr;
    throw CustomUIWindowError{error};
}

bool IPlugCustomUI::OpenCustomUI(void* window)
{
    // The host window is recorded even when the call then returns false.
    mHostWindow = window;
    if (!window || !WindowSystemPresent())
        return false;
    // A second open without a close would leave the first window behind.
    CloseCustomUI();

    CustomUIRect client = {0, 0, 0, 0};
    // The result is ignored; if the rectangle cannot be read, the client stays all zero and
    // placement is computed from zeros.
    CustomUIWindows().clientRect(window, &client);
    const CustomUIPlacement place = PlaceCustomUI(client, mEditor);
    mHostWidth = client.right - client.left;
    // The stored top is relative to the client area's top, for example 200 in the example at
    // PlaceCustomUI.
    mChildTop = place.y - client.top;

    // The class was registered under the module's instance; a child window
    // finds its class only through that instance.
    mChildWindow =
        CustomUIWindows().createChild(kCustomUIClassName, kCustomUIWindowName, window, mModuleInstance, place);
    // The host window is cleared before the throw, so a failed open leaves no recorded host
    // window.
    if (!mChildWindow)
    {
        const std::uint32_t error = CustomUIWindows().lastError();
        mHostWindow = nullptr;
        throw CustomUIWindowError{error};
    }
    // The child window is shown, fully invalidated and painted right away, all before the editor
    // opens inside it.
    CustomUIWindows().show(mChildWindow);
    CustomUIWindows().invalidate(mChildWindow);
    CustomUIWindows().update(mChildWindow);
    OpenEditor();
    return true;
}

void IPlugCustomUI::OpenEditor()
{
    // The resource file that was current before is handed back to CloseModuleResourceFile; without
    // a process, none is switched.
    const std::int16_t previous = mOwnerProcess ? mOwnerProcess->OpenModuleResourceFile() : 0;
    if (mCanvas)
    {
        mCanvas->OpenEditorWindow(mChildWindow);
        if (mPlugin)
            mPlugin->OnEditorOpened();
    }
    if (mOwnerProcess)
        mOwnerProcess->CloseModuleResourceFile(previous);
}

bool IPlugCustomUI::CloseCustomUI()
{
    // When nothing is open this returns false, so closing twice, or destroying after a close, does
    // nothing.
    if (!mChildWindow)
        return false;
    if (mCanvas)
        mCanvas->CloseEditorWindow();
    // The handle is cleared before destroy, so the state reads closed even if destruction fails;
    // the return value reports destroy's result.
    void* child = mChildWindow;
    mChildWindow = nullptr;
    return CustomUIWindows().destroy(child);
}

std::int32_t IPlugCustomUI::ControlChanged(std::int32_t, std::int32_t)
{
    return 0;
}

void IPlugCustomUI::IdleCustomUI()
{
    if (mCanvas)
        mCanvas->TickAllControls();
}

void IPlugCustomUI::DrawCustomUI(int, int, int, int)
{
    if (mCanvas)
        mCanvas->MarkAllControlsDirty();
}

void IPlugCustomUI::GetCustomUIRect(std::int16_t* left, std::int16_t* top, std::int16_t* right, std::int16_t* bottom)
{
    // Canvas sizes are narrowed to 16 bits, and the rectangle stored here is the one the next
    // OpenCustomUI places.
    const std::int16_t width = static_cast<std::int16_t>(mCanvas ? mCanvas->Width() : 0);
    const std::int16_t height = static_cast<std::int16_t>(mCanvas ? mCanvas->Height() : 0);
    mEditor = {0, 0, width, height};
    SetOut<std::int16_t>(left, 0);
    SetOut<std::int16_t>(top, 0);
    SetOut(right, width);
    SetOut(bottom, height);
}

void IPlugCustomUI::CustomUIOption(std::int32_t, std::int32_t, std::int32_t* out)
{
    SetOut(out, 0);
}

ITemplateCustomUI* CreateCustomUI(ITemplateProcess* process)
{
    // Nothrow new covers only allocation; a CustomUIWindowError thrown by the constructor still
    // reaches the caller.
    return new (std::nothrow) IPlugCustomUI(process);
}
