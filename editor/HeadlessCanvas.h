// A canvas without a window: the drawing layer with image readers that read
// from the suite's Resources folder through the drawing kit, and text and
// dialog operations that do nothing (presents are counted). With it a whole
// editor is painted into the memory surface and written to a PNG file,
// natively and in tests.
//
// Natively the editor's window is a PNG file: the "parent window" a host
// hands to the editor's open request is the path of that file (a
// const char*). Opening paints the whole editor and writes it there; the
// path then stands as the window's handle until the editor is closed.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <string>

#include "editor/ILiceCanvas.h"

class HeadlessCanvas : public ILiceCanvas
{
public:
    // Images are read from the plug-in's Resources folder when the plug-in
    // has resources that name one, else from folder. [host][allocates]
    HeadlessCanvas(IPlugBase* plug, int width, int height, const char* folder, int framesPerSecond = 0);

    // Folder + name, as the readers open it. [host, editor]
    std::string ResourcePath(const char* fileName) const;
    // Writes the draw surface to a PNG file, opaque as a window shows it;
    // false when it cannot. [editor]
    bool SavePng(const char* path) const;
    // Rectangles presented so far. [editor]
    int PresentCount() const { return mPresents; }

    // ---- the readers ----
    LICE_IBitmap* LoadPngFile(int id, const char* fileName) override;                    // [host, editor]
    LICE_IBitmap* LoadIconFile(int id, int size, const char* fileName) override;         // [host, editor]
    LICE_IBitmap* LoadModuleIcon(int id, int size, const char* moduleFileName) override; // [host, editor]

    // ---- window, text and dialogs: nothing to show ----
    bool PresentRect(void* deviceContext, const IBounds& rect) override;                // [editor]
    bool PresentToWindow(const IBounds& rect) override;                                 // [editor]
    bool RenderText(ITextStyle* style, const char* text, const IBounds& rect) override; // [editor]
    int TextWidth(ITextStyle* style, const char* text) override;                        // [editor]
    void PromptControlValue(IControl* control, IPlugParam* param) override;             // [editor]
    void RegisterTooltip(IControl* control, const char* text) override;                 // [editor]
    void HostFolder(TextBuffer* out) override;                                          // [editor]
    void PluginFolder(TextBuffer* out) override;                                        // [editor]
    bool AskForFile(TextBuffer* result, int action, const char* initialFolder,
                    const char* extensions) override;                                                    // [editor]
    void AskForSaveFile(TextBuffer* result, const char* initialFolder, const char* extensions) override; // [editor]
    bool AskForColour(IColour* colour, const char* title) override;                                      // [editor]
    bool OpenWebPage(const char* url, const char* caption, const char* confirmText,
                     const char* errorText) override; // [editor]
    // parentWindow is the path (const char*) of a PNG file: paints the whole
    // editor and writes it there. Returns parentWindow, or null (and no
    // file) when it is null or the file cannot be written. [host]
    void* OpenEditorWindow(void* parentWindow) override;
    // Forgets the file. [host]
    void CloseEditorWindow() override;
    // The open file's path, or null. [host, editor]
    void* WindowHandle() override;
    void HideCursor() override;      // [editor]
    void RestoreCursor() override;   // [editor]
    IEditorMenu* NewMenu() override; // [editor]
    // The installed hook answers; without one the message goes to stderr.
    int MessageDialog(const TextBuffer& caption, const TextBuffer& text, int boxType) override; // [editor]

private:
    std::string mFolder;
    int mPresents = 0;
    void* mWindow = nullptr; // the open editor's PNG path, not owned
};
