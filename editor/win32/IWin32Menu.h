// A popup menu of the editor on a Windows popup menu: items numbered from
// 1 in the order added, shown at the cursor until the user chooses or
// dismisses it.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include "editor/IEditorCanvas.h"

class IWin32Canvas;

class IWin32Menu : public IEditorMenu
{
public:
    // An empty popup menu. The canvas (may be null) ends the press that
    // showing the menu interrupts. [editor][allocates]
    explicit IWin32Menu(IWin32Canvas* canvas = nullptr);
    IWin32Menu(const IWin32Menu&) = delete;
    IWin32Menu& operator=(const IWin32Menu&) = delete;
    // Destroys the popup menu. [editor]
    ~IWin32Menu() override;

    // Appends an item whose id is the item count before it plus 1; an
    // empty or null text gives an empty item. [editor][allocates]
    void AddItem(const TextBuffer* text, bool checkMark) override;
    // Shows the menu at the cursor, owned by ownerWindow, and waits: the
    // chosen id, 0 when dismissed. [editor]
    int ShowAtCursor(void* ownerWindow) override;
    // Replaces the popup menu with an empty one. [editor][allocates]
    void Clear() override;

    // The popup menu (HMENU). [editor]
    void* MenuHandle() const { return mMenu; }

private:
    void* mMenu = nullptr;
    IWin32Canvas* mCanvas = nullptr; // not owned
};
