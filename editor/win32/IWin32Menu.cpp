/*
 * Wraps a popup menu: items get ids from their position, ShowAtCursor returns the chosen one (0 on
 * cancel), and Clear starts an empty menu.
 */
#include "editor/win32/IWin32Menu.h"

#include <windows.h>

#include "editor/win32/IWin32Canvas.h"

IWin32Menu::IWin32Menu(IWin32Canvas* canvas) : mMenu(CreatePopupMenu()), mCanvas(canvas)
{
}

IWin32Menu::~IWin32Menu()
{
    if (mMenu)
        DestroyMenu(static_cast<HMENU>(mMenu));
}

void IWin32Menu::AddItem(const TextBuffer* text, bool checkMark)
{
    HMENU menu = static_cast<HMENU>(mMenu);
    if (!menu)
        return;
    // Ids start at 1 so that 0 means no choice; the third item added gets id 3.
    const int id = GetMenuItemCount(menu) + 1;
    const UINT flags = MF_STRING | (checkMark ? MF_CHECKED : MF_UNCHECKED);
    AppendMenuA(menu, flags, static_cast<UINT_PTR>(id), text ? text->Text() : "");
}

int IWin32Menu::ShowAtCursor(void* ownerWindow)
{
    if (!mMenu)
        return 0;
    // The menu's modal loop takes the mouse, so a running press gets its end first.
    if (mCanvas)
        mCanvas->EndInterruptedPress();
    POINT cursor = {};
    GetCursorPos(&cursor);
    return static_cast<int>(TrackPopupMenu(static_cast<HMENU>(mMenu), TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                           cursor.x, cursor.y, /*reserved=*/0, static_cast<HWND>(ownerWindow),
                                           /*rect=*/nullptr));
}

void IWin32Menu::Clear()
{
    if (mMenu)
        DestroyMenu(static_cast<HMENU>(mMenu));
    // The new empty menu restarts item ids at 1.
    mMenu = CreatePopupMenu();
}
