#include "tools/zentrice-host/EditorSession.h"

#include <cstdio>
#include <memory>

#include "draw/Bitmap.h"
#include "draw/Draw.h"
#include "tools/zentrice-host/PluginHost.h"

#ifdef _WIN32
#include <windows.h>

namespace
{
const char kWindowClass[] = "ZentriceHostEditorWindow";
const UINT_PTR kIdleTimer = 1;
// Hosts send the editor's idle request about twenty times a second.
const UINT kIdleMilliseconds = 50;
// Long enough for the editor's repaint timer (about 41 ms) to run a few
// times before the picture is taken.
const DWORD kPaintMilliseconds = 400;
// A fixed-size window: no sizing border, no maximise box.
const DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE)
    {
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    PluginHost* host = reinterpret_cast<PluginHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message)
    {
    case WM_TIMER:
        if (wparam != kIdleTimer || !host)
            break;
        host->IdleEditor();
        return 0;
    case WM_CLOSE:
        // The editor goes first, while its parent still exists.
        KillTimer(window, kIdleTimer);
        if (host)
            host->CloseEditor();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Dispatches messages until the window's loop ends.
void RunUntilQuit()
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Dispatches messages for the given time (less when the loop ends).
void RunFor(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
            {
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

// The pixels of the window's client area as the screen shows them, written
// to a PNG file.
bool WriteWindowPicture(HWND window, const std::string& png, std::string& error)
{
    RECT client = {};
    GetClientRect(window, &client);
    LICE_SysBitmap picture(client.right, client.bottom);
    HDC screen = GetDC(window);
    bool copied = false;
    if (screen && picture.DeviceContext() && picture.Pixels())
    {
        copied = BitBlt(static_cast<HDC>(picture.DeviceContext()), 0, 0, picture.Width(), picture.Height(), screen, 0,
                        0, SRCCOPY) != FALSE;
        GdiFlush();
    }
    if (screen)
        ReleaseDC(window, screen);
    if (!copied)
    {
        error = "cannot read the editor window's pixels";
        return false;
    }
    // The screen has no alpha: every pixel is opaque.
    DrawMaskedClear(&picture, 0, 0, picture.Width(), picture.Height(), /*andMask=*/0x00FFFFFFu,
                    /*orBits=*/0xFF000000u);
    if (!DrawSavePng(&picture, png.c_str()))
    {
        error = "cannot write " + png;
        return false;
    }
    return true;
}

bool RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
} // namespace

bool ShowEditor(PluginHost& host, int width, int height, const std::string& title, const std::string& png,
                std::string& error)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, kWindowStyle, /*menu=*/FALSE, /*exStyle=*/0);
    HWND window =
        RegisterWindowClass(instance)
            ? CreateWindowExA(0, kWindowClass, title.c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, &host)
            : nullptr;
    if (!window)
    {
        error = "cannot create the editor's window";
        return false;
    }
    host.OpenEditor(window);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetTimer(window, kIdleTimer, kIdleMilliseconds, nullptr);
    if (png.empty())
    {
        RunUntilQuit();
        return true;
    }

    RunFor(kPaintMilliseconds);
    // The editor's window is the only child of ours.
    HWND editor = IsWindow(window) ? GetWindow(window, GW_CHILD) : nullptr;
    bool written = false;
    if (!editor)
        error = "the editor opened no window";
    else
    {
        UpdateWindow(editor);
        written = WriteWindowPicture(editor, png, error);
    }
    if (IsWindow(window))
        SendMessageA(window, WM_CLOSE, 0, 0);
    RunUntilQuit();
    return written;
}

#else
#include <sys/stat.h>

bool ShowEditor(PluginHost& host, int width, int height, const std::string&, const std::string& png, std::string& error)
{
    // A picture left from before must not pass for the new one.
    struct stat status = {};
    if (stat(png.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        std::remove(png.c_str());
    // The editor's window here is the PNG file: its path is the parent.
    host.OpenEditor(const_cast<char*>(png.c_str()));
    host.IdleEditor();
    host.CloseEditor();
    std::unique_ptr<LICE_IBitmap> picture(DrawLoadPng(png.c_str()));
    if (!picture)
    {
        error = "the editor wrote no picture to " + png;
        return false;
    }
    if (picture->Width() != width || picture->Height() != height)
    {
        error = "the editor's picture is " + std::to_string(picture->Width()) + " x " +
                std::to_string(picture->Height()) + ", its rectangle " + std::to_string(width) + " x " +
                std::to_string(height);
        return false;
    }
    return true;
}
#endif
