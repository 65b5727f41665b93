// A plug-in module of its own for the window tests: a second module in the
// test's process that opens an editor with this framework, as a second
// plug-in in a host would.
#include <windows.h>

#include <memory>

#include "core/tests/TestPlugin.h"
#include "editor/win32/IWin32Canvas.h"

namespace
{
std::unique_ptr<TestPlugin> gPlug;
IWin32Canvas* gCanvas = nullptr; // the plug-in's
} // namespace

// Creates the plug-in and its canvas and opens the editor in parent; the
// editor window.
extern "C" __declspec(dllexport) void* OpenProbeEditor(void* parent)
{
    gPlug.reset(new TestPlugin(1));
    gCanvas = CreateEditorWindow(gPlug.get(), 200, 100);
    gPlug->AttachEditor(gCanvas);
    return gCanvas->OpenEditorWindow(parent);
}

// The module the canvas registers its classes under.
extern "C" __declspec(dllexport) void* ProbeCanvasModule()
{
    return gCanvas ? gCanvas->ModuleInstance() : nullptr;
}

// Deletes the plug-in, which deletes the canvas.
extern "C" __declspec(dllexport) void CloseProbeEditor()
{
    gCanvas = nullptr;
    gPlug.reset();
}
