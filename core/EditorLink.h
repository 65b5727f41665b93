// What the plug-in base and the host adapters ask of the editor that the
// base holds: its drawing surface, its windows, the controls that show a
// parameter, and its size. The editor canvas (editor/IEditorCanvas.h)
// implements it as its first and only base, in the canvas's order; the core
// and the adapters reach the editor through nothing else, so they build and
// link without the editor's library.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

class EditorLink
{
public:
    // Makes the off-screen surface the editor paints into. [host]
    virtual void CreateDrawSurface() = 0;
    // Opens the editor's window inside the host's parentWindow; its handle,
    // null when no window could be made. [host]
    virtual void* OpenEditorWindow(void* parentWindow) = 0;
    // Ends the hidden message window and drops what it had queued. [host]
    virtual void DestroyMessageWindow() = 0;
    // Closes the editor's window, if open. [host]
    virtual void CloseEditorWindow() = 0;
    // Deletes the editor with its controls and windows. [host]
    virtual ~EditorLink() = default;
    // The controls bound to parameter index show value (plain, or a
    // position when normalised is set). [host, editor, audio][caller locks]
    virtual void UpdateControlsFromPlug(int index, double value, bool normalised) = 0;
    // The editor's size in pixels. [host]
    virtual void EditorSize(int* width, int* height) const = 0;
};
