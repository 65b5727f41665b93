// The editor in Windows: the drawing layer with two windows and what the
// controls ask of the system. A message-only window, created with the
// canvas, flushes queued parameter changes on its timer; the editor window
// proper ("IPlug", a child of the window the host hands over) repaints on
// its timer and turns mouse, key and paint messages into canvas calls. It
// also draws text with a style's font, prompts for values (a menu of
// display texts or a small text box), shows menus, tooltips, message boxes,
// file and colour dialogs, opens web pages and reads image files from the
// suite's Resources folder.
//
// Window classes are registered under the handle of the module that holds
// this code, so that two plug-ins built on this framework in one host never
// share a window procedure. Every press that a modal loop (menu, prompt,
// dialog) or a lost mouse capture interrupts is ended, so each begin
// gesture gets its end. Destroying the canvas destroys its windows and
// their timers.
//
// Calling contexts as defined in core/IPlugBase.h; everything here runs on
// the host's user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "editor/ILiceCanvas.h"

class IWin32Canvas;

// Focus on click: the 64-bit plug-ins give the editor window the keyboard
// focus on a press, the 32-bit Pro Tools module does not.
constexpr bool kFocusOnClick = sizeof(void*) == 8;

// Creates the canvas of a plug-in (24 frames per second) with its message
// window, under this module's handle. [host][allocates]
IWin32Canvas* CreateEditorWindow(IPlugBase* plug, int width, int height);

// Opens url in the system's browser; true when it was opened.
using WebPageLauncher = bool (*)(const char* url);

// The name of the editor windows' class.
extern const char* const kEditorWindowClass;
// Size of the message window's class name, its terminator included.
constexpr int kMessageClassNameSize = 128;
// Longest text of the value prompt's text box.
constexpr int kTextEntryLength = 31;
// Size of the file dialogs' file name buffer, its terminator included.
constexpr int kFileNameSize = 256;

// A mouse press as the system stamped it: its message time and its point
// on the screen.
struct PressStamp
{
    long time = 0;
    int x = 0;
    int y = 0;
};

class IWin32Canvas : public ILiceCanvas
{
public:
    // No windows yet; the message window's class name from a new UUID.
    // [host][allocates]
    IWin32Canvas(IPlugBase* plug, int width, int height, int framesPerSecond, bool focusOnClick);
    // Destroys the tooltip, the editor and the message window and kills
    // their timers, sending no gestures (the plug-in may be going too).
    // [host]
    ~IWin32Canvas() override;

    // ---- windows ----
    // Registers the class and creates the message window with its flush
    // timer; nothing when it exists. [host][allocates]
    void CreateMessageWindow() override;
    // Empties the queue; destroys the message window and its class. [host]
    void DestroyMessageWindow() override;
    // Creates the editor window in parent (replacing an open one at its
    // place and size); null when it cannot be created. [host][allocates]
    void* OpenEditorWindow(void* parentWindow) override;
    // Ends a press, closes the text box and destroys the tooltip and the
    // editor window. [host, editor]
    void CloseEditorWindow() override;
    void* WindowHandle() override { return mWindow; } // [host, editor]
    bool HasWindow() override { return mWindow != nullptr; }
    // The canvas's size and surface, then the window (and the parent and
    // grandparent child windows) grown by the same amounts. [editor]
    void ResizeEditor(int width, int height) override;

    // ---- presenting ----
    // Copies rect from the draw surface to deviceContext, then tells the
    // plug-in (OnEditorRectDrawn). [editor]
    bool PresentRect(void* deviceContext, const IBounds& rect) override;
    // PresentRect inside BeginPaint and EndPaint of the editor window.
    // [editor]
    bool PresentToWindow(const IBounds& rect) override;

    // ---- text ----
    // Draws text in the style's font and colour, one line centred
    // vertically; null draws nothing (true). [editor]
    bool RenderText(ITextStyle* style, const char* text, const IBounds& rect) override;
    // Width in pixels of text in the style's font. [editor]
    int TextWidth(ITextStyle* style, const char* text) override;

    // ---- prompts, menus, tooltips ----
    // A menu of the parameter's display texts, or the text box; nothing
    // without a control or while a text box is open. [editor]
    void PromptControlValue(IControl* control, IPlugParam* param) override;
    // A tool over the control's draw bounds, while the window is open.
    // [editor]
    void RegisterTooltip(IControl* control, const char* text) override;
    IEditorMenu* NewMenu() override; // [editor][allocates]

    // ---- dialogs ----
    // A message box owned by the host's main window. [host, editor]
    int MessageDialog(const TextBuffer& caption, const TextBuffer& text, int boxType) override;
    // action 1 saves, any other opens; false without an editor window.
    // [editor]
    bool AskForFile(TextBuffer* result, int action, const char* initialFolder, const char* extensions) override;
    // result's text is the initial name; "" on cancel. [editor]
    void AskForSaveFile(TextBuffer* result, const char* initialFolder, const char* extensions) override;
    // R, G and B take the choice; false on cancel or without a window.
    // [editor]
    bool AskForColour(IColour* colour, const char* title) override;
    // Opens only http, https and mailto addresses; anything else, a
    // refused confirmation or a failed launch is false (the error text
    // shown when given). [editor]
    bool OpenWebPage(const char* url, const char* caption, const char* confirmText, const char* errorText) override;

    // ---- folders and cursor ----
    // The folder (with its last backslash) of the host's executable and of
    // this module; "" when unknown. [editor]
    void HostFolder(TextBuffer* out) override;
    void PluginFolder(TextBuffer* out) override;
    void HideCursor() override;    // [editor]
    void RestoreCursor() override; // [editor]

    // ---- image files from the Resources folder ----
    // A new bitmap, or null when there is no Resources folder or the file
    // cannot be read; sizes <= 0 read 16 x 16. [host, editor][allocates]
    LICE_IBitmap* LoadPngFile(int id, const char* fileName) override;
    LICE_IBitmap* LoadIconFile(int id, int size, const char* fileName) override;
    LICE_IBitmap* LoadModuleIcon(int id, int size, const char* moduleFileName) override;

    // ---- for the window layer's callers ----
    // The host's top-level window (cached once found), or null.
    // [host, editor]
    void* HostMainWindow();
    // Ends the current press (the control's release and end gesture, the
    // mouse capture) because a modal loop takes the mouse; during the
    // press's own dispatch the end follows when that returns. [editor]
    void EndInterruptedPress();
    // The module (HINSTANCE) the window classes are registered under.
    // [any thread, lock-free]
    void* ModuleInstance() const { return mInstance; }
    // [host, editor]
    void* MessageWindow() const { return mMessageWindow; }
    const char* MessageClassName() const { return mMessageClassName; }
    void* TextEntryWindow() const { return mTextEntry; }
    void* TooltipWindow() const { return mTooltip; }
    // Every canvas's web pages go to launcher; null restores the system's
    // browser. [editor]
    static void SetWebPageLauncher(WebPageLauncher launcher);

private:
    struct WindowProcs; // the window procedures
    friend struct WindowProcs;

    // Message handlers of the editor window; false passes the message on.
    bool HandleEditorMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
    bool HandleMouseMessage(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
    // A left or right press on the editor window.
    void HandlePress(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
    // True when a press closes the open text box instead of reaching the
    // canvas: a right press, or a left press outside the box.
    bool PressClosesTextEntry(unsigned message, std::intptr_t lparam);
    void PaintUpdateRect();
    void RepaintDirtyControls();
    // Runs a mouse handler; a press it started that a modal loop
    // interrupted ends when it returns.
    template <typename Handler>
    void DispatchMouse(Handler handler);
    // Ends the captured press at the cursor and releases the capture.
    void FinishPress();
    // The window operations without gestures (destructor); also settles a
    // window lost to the host.
    void DestroyEditorWindow();
    // The host destroyed the editor window (with its own): the press ends
    // and the window is forgotten; it stays counted as a user of the class
    // until it is gone (DestroyEditorWindow).
    void EditorWindowLost();
    void DestroyMessageWindowNow();

    void PromptWithMenu(IControl* control, IPlugParam* param);
    // The box opens holding param's current value as a readout shows it,
    // all selected, so that Return at once changes nothing and typing
    // replaces it.
    void OpenTextEntry(IControl* control, IPlugParam* param);
    // Closes the box and hands its text, when edited, to its control
    // (TakeTypedText).
    void CommitTextEntry();
    void CloseTextEntry();
    std::intptr_t TextEntryMessage(void* window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
    // True for the box's first press when it is the second half of a
    // double-click whose first press opened the box.
    bool PressEndsOpeningDoubleClick(void* box, std::intptr_t lparam);
    void CreateTooltip();
    // The file dialog; true with result holding the path when one was
    // chosen.
    bool RunFileDialog(TextBuffer* result, bool save, unsigned flags, const char* initialName,
                       const char* initialFolder, const char* extensions);

    IColour mTextColour = {255, 0, 0, 0}; // last given to the surface's device context
    void* mInstance = nullptr;            // HINSTANCE of this module
    void* mWindow = nullptr;              // the editor window
    bool mWindowLost = false;             // destroyed by the host, still counted
    void* mTextEntry = nullptr;           // the open text box
    IControl* mTextEntryControl = nullptr;
    IPlugParam* mTextEntryParam = nullptr;
    char mTextEntryInitial[kTextEntryLength + 1] = {}; // the text it opened with
    std::intptr_t mSavedEditProc = 0;                  // the text box's own procedure
    void* mTextEntryFont = nullptr;                    // the text box's font, owned
    bool mFocusOnClick = false;
    // Whether the last left press on the editor window opened or closed the
    // text box: such a press is no first half of a double-click.
    bool mPressTookTextEntry = false;
    // The left press that opened the text box, until the box's first press.
    std::optional<PressStamp> mTextEntryPress;
    std::unique_ptr<std::uint32_t[]> mCustomColours; // sixteen, on first use
    unsigned long mProcessId = 0;
    void* mParentWindow = nullptr;
    void* mHostMainWindow = nullptr;
    void* mTooltip = nullptr;
    void* mMessageWindow = nullptr;
    TextBuffer mHostClassName;
    char mMessageClassName[kMessageClassNameSize] = {};
    // Mouse handlers running, and whether a modal loop interrupted a press
    // one of them started.
    int mMouseDispatch = 0;
    bool mPressInterrupted = false;
};
