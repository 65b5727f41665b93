// Real windows for the programs that show an editor in a host's view under
// Wine: messages pumped, a plain top-level window standing for the host's
// view window, where a window sits in its parent, and what the host window
// shows.
#pragma once

#include <windows.h>

#include <memory>

#include "draw/Draw.h"

namespace HostWindows
{
// Dispatches the messages that arrive for ms milliseconds.
inline void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    MSG message;
    do
    {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// A plain visible top-level window of the class className (registered
// here) with a client area of width x height; it is kept for the whole run
// (with no window manager, Wine waits for a top-level window to go).
inline HWND MakeHostWindow(const char* className, const char* title, int width, int height)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = className;
    RegisterClassExA(&windowClass);
    return CreateWindowExA(0, className, title, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

// The window's place within its parent's client area.
inline RECT PlaceInParent(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline int ChildCount(HWND parent)
{
    int n = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ++n;
    return n;
}

// The window's client area as it shows on the screen, opaque.
inline std::unique_ptr<LICE_SysBitmap> Screenshot(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    std::unique_ptr<LICE_SysBitmap> shot(new LICE_SysBitmap(client.right, client.bottom));
    HDC screen = GetDC(window);
    BitBlt(static_cast<HDC>(shot->DeviceContext()), 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    DrawMaskedClear(shot.get(), 0, 0, client.right, client.bottom, 0xFFFFFF, 0xFF000000);
    return shot;
}

// Of every step-th pixel in both directions within place, those that are
// not black.
inline int ColouredPixels(const LICE_IBitmap* shot, const RECT& place, int step)
{
    int coloured = 0;
    for (int y = place.top; y < place.bottom; y += step)
    {
        for (int x = place.left; x < place.right; x += step)
            coloured += (DrawGetPixel(shot, x, y) & 0xFFFFFF) != 0;
    }
    return coloured;
}
} // namespace HostWindows
