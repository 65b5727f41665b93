/*
 * A canvas that never shows a window. Its image readers join a file name to the Resources folder
 * and load through the drawing kit. Presents only count, and the text, prompt, file and colour
 * operations do nothing or report no choice. OpenEditorWindow treats the parent window pointer as
 * a PNG path: it repaints every control into the draw surface through RedrawRect and writes the
 * result with SavePng.
 */
#include "editor/HeadlessCanvas.h"

#include <cstdio>

#include "core/IPlugBase.h"
#include "core/IPlugResources.h"
#include "draw/Draw.h"
#include "editor/EditorWindow.h"
#include "platform/FileSystem.h"

namespace
{
// A menu that is dismissed whenever shown.
class SilentMenu : public IEditorMenu
{
public:
    void AddItem(const TextBuffer*, bool) override {}
    // Returning 0 reports every menu as dismissed, so callers never see a chosen item.
    int ShowAtCursor(void*) override { return 0; }
    void Clear() override {}
};

// The plug-in's Resources folder, or fallback when it has none.
std::string ImageFolder(IPlugBase* plug, const char* fallback)
{
    IPlugResources* resources = plug ? plug->Resources() : nullptr;
    char folder[kResourcesFolderSize] = {};
    // A zero return from ResourcesFolder is taken as success; any other result, or a plug-in
    // without resources, falls back to the given folder.
    if (resources && resources->ResourcesFolder(folder) == 0)
        return folder;
    return fallback ? fallback : "";
}
} // namespace

HeadlessCanvas::HeadlessCanvas(IPlugBase* plug, int width, int height, const char* folder, int framesPerSecond)
    : ILiceCanvas(plug, width, height, framesPerSecond), mFolder(ImageFolder(plug, folder))
{
}

#ifndef _WIN32
HeadlessCanvas* CreateEditorWindow(IPlugBase* plug, int width, int height)
{
    return new HeadlessCanvas(plug, width, height, /*folder=*/"");
}
#endif

std::string HeadlessCanvas::ResourcePath(const char* fileName) const
{
    // Joins with a backslash and leaves any conversion to NativePath; a null name yields the
    // folder followed by the separator.
    return NativePath((mFolder + "\\" + (fileName ? fileName : "")).c_str());
}

bool HeadlessCanvas::SavePng(const char* path) const
{
    const LICE_IBitmap* surface = DrawSurface();
    if (!surface)
        return false;
    // A window shows no alpha: blending leaves the surface's alpha below 255
    // where translucent images were drawn, which a PNG would keep.
    LICE_MemBitmap opaque;
    // The alpha is forced on a copy, so the live draw surface keeps its own alpha for further
    // blending.
    if (!DrawCopy(&opaque, surface))
        return false;
    DrawMaskedClear(&opaque, 0, 0, opaque.Width(), opaque.Height(), /*andMask=*/0x00FFFFFFu, /*orBits=*/0xFF000000u);
    return DrawSavePng(&opaque, path);
}

LICE_IBitmap* HeadlessCanvas::LoadPngFile(int, const char* fileName)
{
    return DrawLoadPng(ResourcePath(fileName).c_str());
}

LICE_IBitmap* HeadlessCanvas::LoadIconFile(int, int size, const char* fileName)
{
    return DrawLoadIconFile(ResourcePath(fileName).c_str(), size);
}

LICE_IBitmap* HeadlessCanvas::LoadModuleIcon(int, int size, const char* moduleFileName)
{
    return DrawLoadModuleIcon(moduleFileName, size);
}

bool HeadlessCanvas::PresentRect(void*, const IBounds&)
{
    // Every RedrawRect ends here or in PresentToWindow, so PresentCount counts repaints.
    ++mPresents;
    return true;
}

bool HeadlessCanvas::PresentToWindow(const IBounds&)
{
    ++mPresents;
    return true;
}

bool HeadlessCanvas::RenderText(ITextStyle*, const char*, const IBounds&)
{
    return true;
}

int HeadlessCanvas::TextWidth(ITextStyle*, const char*)
{
    // Every string measures zero wide here, whatever its length.
    return 0;
}

void HeadlessCanvas::PromptControlValue(IControl*, IPlugParam*)
{
}

void HeadlessCanvas::RegisterTooltip(IControl*, const char*)
{
}

void HeadlessCanvas::HostFolder(TextBuffer* out)
{
    out->Set("");
}

void HeadlessCanvas::PluginFolder(TextBuffer* out)
{
    out->Set("");
}

bool HeadlessCanvas::AskForFile(TextBuffer*, int, const char*, const char*)
{
    return false;
}

void HeadlessCanvas::AskForSaveFile(TextBuffer*, const char*, const char*)
{
}

bool HeadlessCanvas::AskForColour(IColour*, const char*)
{
    return false;
}

bool HeadlessCanvas::OpenWebPage(const char*, const char*, const char*, const char*)
{
    return false;
}

void* HeadlessCanvas::OpenEditorWindow(void* parentWindow)
{
    // Cleared first, so a failed open leaves WindowHandle null and HasWindow false.
    mWindow = nullptr;
    const char* path = static_cast<const char*>(parentWindow);
    if (!path || !DrawSurface())
        return nullptr;
    // Every control is dirtied and the full editor rectangle repainted, so every visible control
    // is painted; the null device context routes the present to PresentToWindow, which only counts
    // it.
    MarkAllControlsDirty();
    RedrawRect({0, 0, Width(), Height()}, /*deviceContext=*/nullptr);
    if (!SavePng(path))
        return nullptr;
    // The caller's pointer is stored as it is, not copied, so the path string must outlive the
    // open editor.
    mWindow = parentWindow;
    return mWindow;
}

void HeadlessCanvas::CloseEditorWindow()
{
    mWindow = nullptr;
}

void* HeadlessCanvas::WindowHandle()
{
    return mWindow;
}

void HeadlessCanvas::HideCursor()
{
}

void HeadlessCanvas::RestoreCursor()
{
}

IEditorMenu* HeadlessCanvas::NewMenu()
{
    return new SilentMenu();
}

int HeadlessCanvas::MessageDialog(const TextBuffer& caption, const TextBuffer& text, int boxType)
{
    if (const MessageDialogHook hook = InstalledMessageDialogHook())
        return hook(caption.Text(), text.Text(), boxType);
    // Without a window the message goes where a command-line user sees it.
    std::fprintf(stderr, "%s: %s\n", caption.Text(), text.Text());
    // Without a hook the answer is 0, whatever the box type.
    return 0;
}
