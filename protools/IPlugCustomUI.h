// The custom user interface of the suite's process instances: a child
// window of the host's window, bottom-aligned and centred in its client
// area, in which the plug-in's editor window opens. The host's draw
// requests mark every control of the editor dirty (the editor repaints on
// its own timer), idle ticks the controls, and mouse and keys reach the
// editor window straight from the window system.
//
// The window calls go through a small table of functions: the Windows build
// binds the real ones; natively the table is absent (no window system:
// nothing is registered or opened) until a test installs a fake. Placement
// and the open / close / reopen states are plain code above the table.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>

#include "protools/ITemplateCustomUI.h"

class IEditorCanvas;
class IPlugBase;
class ITemplateProcess;

// A rectangle in window coordinates (right and bottom exclusive).
struct CustomUIRect
{
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// Where the hosting window goes in the host window's client area.
struct CustomUIPlacement
{
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// The window system as the custom UI uses it. A table is either absent
// (every function null) or complete.
struct CustomUIWindowSystem
{
    // Registers a window class under instance: redrawn on horizontal and
    // vertical resizing, the system's default window procedure, the
    // application icon, the arrow cursor, a black background, no menu and
    // no extra bytes. Its atom, 0 on failure.
    std::uint16_t (*registerClass)(const char* className, void* instance);
    // The calling thread's last error code.
    std::uint32_t (*lastError)();
    // The client rectangle of window; false when it cannot be read.
    bool (*clientRect)(void* window, CustomUIRect* out);
    // A visible child window of parent, of the class registered under
    // instance, named title, at the place; null on failure.
    void* (*createChild)(const char* className, const char* title, void* parent, void* instance,
                         const CustomUIPlacement& place);
    // Shows the window normally.
    void (*show)(void* window);
    // Invalidates the whole window without erasing.
    void (*invalidate)(void* window);
    // Paints what is invalid now.
    void (*update)(void* window);
    // Destroys the window; whether it was destroyed.
    bool (*destroy)(void* window);
};

// The system's code for a class registered twice.
constexpr std::uint32_t kWindowClassAlreadyExists = 1410;
// The hosting window's class and name.
constexpr char kCustomUIClassName[] = "TemplateLocal";
constexpr char kCustomUIWindowName[] = "TemplateCustomUI";

// A window-system failure: the system's error code.
struct CustomUIWindowError
{
    std::uint32_t code;
};

// [host] The table in force: the Windows one in the Windows build, the
// absent one natively until a test installs another.
const CustomUIWindowSystem& CustomUIWindows();
// [host] Installs table (null: the built-in one); it must outlive its use.
void SetCustomUIWindows(const CustomUIWindowSystem* table);

// [any thread, lock-free] The hosting window's place for an editor
// rectangle in a host client rectangle: bottom-aligned, centred
// horizontally (the halving rounds toward zero), flush with the editor's
// left when the widths are equal; a negative x when the editor is wider.
CustomUIPlacement PlaceCustomUI(const CustomUIRect& client, const CustomUIRect& editor);

class IPlugCustomUI : public ITemplateCustomUI
{
public:
    // Takes the module instance, plug-in and editor canvas from process
    // (null: the module instance remembered last, no plug-in, no canvas),
    // then registers the window class. Throws CustomUIWindowError when
    // registration fails. [host][allocates]
    explicit IPlugCustomUI(ITemplateProcess* process);
    // Closes the editor and destroys the hosting window when it is open:
    // the canvas must still exist (the process deletes its custom UI
    // before its plug-in). [host]
    ~IPlugCustomUI() override;
    IPlugCustomUI(const IPlugCustomUI&) = delete;
    IPlugCustomUI& operator=(const IPlugCustomUI&) = delete;

    // ---- ITemplateCustomUI ----
    // Throws CustomUIWindowError on a failure other than the class being
    // there already; false without a window system. [host]
    bool RegisterWindowClass() override;
    // Destroys a hosting window still open, then creates one in window and
    // opens the editor in it with the module's resource file current.
    // Throws CustomUIWindowError when the window cannot be created; false
    // for a null window or without a window system. [host][allocates]
    bool OpenCustomUI(void* window) override;
    // Closes the editor (with a canvas) and destroys the hosting window
    // when there is one; whether a window was destroyed. [host]
    bool CloseCustomUI() override;
    // 0: the editor follows parameter changes itself. [host]
    std::int32_t ControlChanged(std::int32_t index, std::int32_t value) override;
    // Every control's idle tick. [host]
    void IdleCustomUI() override;
    // Marks every control dirty; the editor window repaints them at its
    // next timer tick. The rectangle is not used. [host]
    void DrawCustomUI(int left, int top, int right, int bottom) override;
    // 0, 0, the editor's width and height (0 without a canvas); kept as the
    // editor rectangle. [host]
    void GetCustomUIRect(std::int16_t* left, std::int16_t* top, std::int16_t* right, std::int16_t* bottom) override;
    void CustomUIHook8(std::int32_t, std::int32_t, std::int32_t) override {} // [host]
    void CustomUIHook9(std::int32_t, std::int32_t) override {}               // [host]
    // out := 0. [host]
    void CustomUIOption(std::int32_t a, std::int32_t b, std::int32_t* out) override;

    // ---- state ----
    // [host]
    void* ModuleInstance() const { return mModuleInstance; }
    void* HostWindow() const { return mHostWindow; }
    // The hosting window while open, else null.
    void* ChildWindow() const { return mChildWindow; }
    std::uint16_t ClassAtom() const { return mClassAtom; }
    std::int32_t ChildTop() const { return mChildTop; }
    std::int32_t HostWidth() const { return mHostWidth; }
    IPlugBase* Plugin() const { return mPlugin; }
    IEditorCanvas* Canvas() const { return mCanvas; }

private:
    // Opens the editor in the hosting window, the module's resource file
    // current meanwhile.
    void OpenEditor();

    ITemplateProcess* mOwnerProcess = nullptr; // not owned
    void* mModuleInstance = nullptr;
    void* mHostWindow = nullptr;
    void* mChildWindow = nullptr; // owned while open
    std::uint16_t mClassAtom = 0;
    CustomUIRect mEditor = {0, 0, 0, 0};
    std::int32_t mChildTop = 0;
    std::int32_t mHostWidth = 0;
    IPlugBase* mPlugin = nullptr;     // not owned
    IEditorCanvas* mCanvas = nullptr; // not owned
};

// [host][allocates] A new custom UI of process, or null when memory runs
// out. Window-class registration failures pass on as CustomUIWindowError.
ITemplateCustomUI* CreateCustomUI(ITemplateProcess* process);
