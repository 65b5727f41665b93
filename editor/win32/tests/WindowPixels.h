// What a window shows, for the tests of the Windows editor.
#pragma once

#include <windows.h>

#include <memory>

#include "draw/Bitmap.h"
#include "draw/Draw.h"

// The window's client pixels, opaque.
inline std::unique_ptr<LICE_SysBitmap> Screenshot(HWND window)
{
    RECT rect = {};
    GetClientRect(window, &rect);
    std::unique_ptr<LICE_SysBitmap> shot(new LICE_SysBitmap(rect.right, rect.bottom));
    HDC screen = GetDC(window);
    BitBlt(static_cast<HDC>(shot->DeviceContext()), 0, 0, rect.right, rect.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(window, screen);
    DrawMaskedClear(shot.get(), 0, 0, rect.right, rect.bottom, 0xFFFFFF, 0xFF000000);
    return shot;
}
