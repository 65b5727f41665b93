// Test fixtures for the editor: a canvas whose drawing and window
// operations record what they are asked (presents, blits, texts, menus,
// prompts, dialogs) and answer menus, prompts and dialogs from a script,
// and a plug-in that records the gestures and values the editor sends.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "core/IPlugParam.h"
#include "core/tests/TestPlugin.h"
#include "editor/IEditorCanvas.h"
#include "editor/controls/IControl.h"

// What the canvas was asked, in order, and its scripted answers.
struct CanvasLog
{
    // One present request: the rectangle and the device context it was asked for, or null when it
    // came through PresentToWindow.
    struct Present
    {
        IBounds rect;
        void* deviceContext;
    };
    // One blit: the strip pointer as passed, the destination, and the source offset within the
    // strip; for a vertically stacked strip, sourceY divided by the frame height gives the
    // zero-based frame.
    struct Blit
    {
        IBitmapStrip* strip;
        IBounds destination;
        int sourceX;
        int sourceY;
    };
    struct Text
    {
        std::string text;
        IBounds rect;
    };
    // The control and parameter handed to PromptControlValue, whether or not an answer was queued.
    struct Prompt
    {
        IControl* control;
        IPlugParam* param;
    };

    std::vector<Present> presents;
    std::vector<Blit> blits;
    std::vector<Text> texts;
    // Each entry holds the items as they stood when the menu was shown, with "* " before checked
    // items.
    std::vector<std::vector<std::string>> menus; // items of each menu shown
    std::vector<Prompt> prompts;
    std::vector<std::string> dialogs; // caption + ": " + text
    std::vector<std::string> lines;   // "x1,y1-x2,y2" of StrokeLine
    int surfacesCreated = 0;
    int windowsOpened = 0;
    int windowsClosed = 0;
    int messageWindowsDestroyed = 0;
    // Set by the canvas destructor; only a log supplied from outside outlives the canvas, so only
    // such a log can show this flag after deletion.
    bool deleted = false;

    // Scripted answers, taken first to last; when empty a menu is
    // dismissed (0), a prompt changes nothing, a dialog answers 0.
    std::deque<int> menuAnswers;
    // Each answer is passed to the prompted control's TakeUserValue.
    std::deque<double> promptAnswers;
    std::deque<int> dialogAnswers;
};

// A popup menu that records its items into the log when shown.
class RecordingMenu : public IEditorMenu
{
public:
    // The log must outlive the menu, since showing it writes there.
    explicit RecordingMenu(CanvasLog* log) : mLog(log) {}
    void AddItem(const TextBuffer* text, bool checkMark) override
    {
        // A checked item "Clicky Kick" is stored as "* Clicky Kick"; a null text gives an empty
        // label.
        mItems.push_back(std::string(checkMark ? "* " : "") + (text ? text->Text() : ""));
    }
    // The items are logged before any answer is taken, so a dismissed menu still appears in menus;
    // answers are consumed front first.
    int ShowAtCursor(void*) override
    {
        mLog->menus.push_back(mItems);
        if (mLog->menuAnswers.empty())
            return 0;
        const int answer = mLog->menuAnswers.front();
        mLog->menuAnswers.pop_front();
        return answer;
    }
    // Empties only this menu's items; menus already logged stay in the log.
    void Clear() override { mItems.clear(); }

private:
    CanvasLog* mLog;
    std::vector<std::string> mItems;
};

// Records drawing and window requests into a CanvasLog and answers menus, prompts and dialogs from
// its queues; draw calls not logged just report success.
class RecordingCanvas : public IEditorCanvas
{
public:
    // Without a log the canvas keeps one of its own (Log()).
    explicit RecordingCanvas(IPlugBase* plug, CanvasLog* log = nullptr, int width = 400, int height = 300,
                             int framesPerSecond = 0)
        : IEditorCanvas(plug, width, height, framesPerSecond), mLog(log ? log : &mOwnLog)
    {
    }
    // With the canvas's own log this flag is destroyed along with it.
    ~RecordingCanvas() override { mLog->deleted = true; }

    // The strip LoadBitmapStrip hands out (its frames and layout as asked).
    IBitmapStrip loadedStrip;
    // The editor window while open.
    void* window = nullptr;

    void CreateDrawSurface() override { ++mLog->surfacesCreated; }
    bool PresentRect(void* deviceContext, const IBounds& rect) override
    {
        mLog->presents.push_back({rect, deviceContext});
        return true;
    }
    bool PresentToWindow(const IBounds& rect) override
    {
        mLog->presents.push_back({rect, nullptr});
        return true;
    }
    // The blend mode is ignored; only the strip, destination and source offset are kept.
    bool BlitBitmap(IBitmapStrip* strip, const IBounds& destination, int sourceX, int sourceY, IBlendMode*) override
    {
        mLog->blits.push_back({strip, destination, sourceX, sourceY});
        return true;
    }
    bool BlitRotated(IBitmapStrip*, int, int, double, int, IBlendMode*) override { return true; }
    bool BlitRotatedMask(IBitmapStrip*, IBitmapStrip*, IBitmapStrip*, int, int, double, IBlendMode*) override
    {
        return true;
    }
    bool PlotPoint(const IColour&, float, float, IBlendMode*) override { return true; }
    bool WritePixel(const IColour&, int, int) override { return true; }
    // Coordinates are printed with %g, so a line from (1, 2) to (3.5, 4) is logged as "1,2-3.5,4".
    bool StrokeLine(const IColour&, float x1, float y1, float x2, float y2, IBlendMode*, bool) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g,%g-%g,%g", x1, y1, x2, y2);
        mLog->lines.push_back(text);
        return true;
    }
    bool StrokeBlendedLine(IBitmapStrip*, const IColour&, float, float, float, float, IBlendMode*) override
    {
        return true;
    }
    void AdjustHsv(IBitmapStrip*, float, float, float) override {}
    bool StrokeArc(const IColour&, float, float, float, float, float, IBlendMode*, bool) override { return true; }
    bool StrokeCircle(const IColour&, float, float, float, IBlendMode*, bool) override { return true; }
    bool FillRectangle(const IColour&, const IBounds&, IBlendMode*) override { return true; }
    bool RenderText(ITextStyle*, const char* text, const IBounds& rect) override
    {
        mLog->texts.push_back({text ? text : "", rect});
        return true;
    }
    // A fixed 7 pixels per character: "abc" measures 21, and a null text measures 0.
    int TextWidth(ITextStyle*, const char* text) override
    {
        return text ? 7 * static_cast<int>(std::string(text).size()) : 0;
    }
    IColour ReadPixel(int, int) override { return IColour(); }
    std::uint32_t* SurfacePixels() override { return nullptr; }
    // The prompt is logged even with no answer queued; a queued answer requires a non-null
    // control, since it is passed to TakeUserValue.
    void PromptControlValue(IControl* control, IPlugParam* param) override
    {
        mLog->prompts.push_back({control, param});
        if (mLog->promptAnswers.empty())
            return;
        const double answer = mLog->promptAnswers.front();
        mLog->promptAnswers.pop_front();
        control->TakeUserValue(answer, 0);
    }
    void RegisterTooltip(IControl*, const char*) override {}
    // Both folder queries give empty text, and the file, colour and web requests below all refuse.
    void HostFolder(TextBuffer* out) override { out->Set(""); }
    void PluginFolder(TextBuffer* out) override { out->Set(""); }
    bool AskForFile(TextBuffer*, int, const char*, const char*) override { return false; }
    void AskForSaveFile(TextBuffer*, const char*, const char*) override {}
    bool AskForColour(IColour*, const char*) override { return false; }
    bool OpenWebPage(const char*, const char*, const char*, const char*) override { return false; }
    // The parent handle doubles as the window, so WindowHandle returns it until CloseEditorWindow
    // clears it.
    void* OpenEditorWindow(void* parent) override
    {
        ++mLog->windowsOpened;
        window = parent;
        return parent;
    }
    // Counts the call, then lets IEditorCanvas do its own teardown.
    void DestroyMessageWindow() override
    {
        ++mLog->messageWindowsDestroyed;
        IEditorCanvas::DestroyMessageWindow();
    }
    void CloseEditorWindow() override
    {
        ++mLog->windowsClosed;
        window = nullptr;
    }
    void* WindowHandle() override { return window; }
    // A copy of loadedStrip, with frames and sideBySide taken from the call; the resource id and
    // name are ignored.
    IBitmapStrip LoadBitmapStrip(int, const char*, int frames, bool sideBySide, bool) override
    {
        IBitmapStrip strip = loadedStrip;
        strip.frames = frames;
        strip.sideBySide = sideBySide;
        return strip;
    }
    IBitmapStrip LoadIconStrip(int, const char*, int) override { return IBitmapStrip(); }
    IBitmapStrip LoadModuleIconStrip(int, const char*, int) override { return IBitmapStrip(); }
    // Scaling and cropping return the strip unchanged, so its size stays whatever loadedStrip
    // gave.
    IBitmapStrip ScaledBitmap(const IBitmapStrip& strip, int, int) override { return strip; }
    IBitmapStrip CroppedBitmap(const IBitmapStrip& strip, const IBounds&) override { return strip; }
    bool QuadraticCurve(const IColour&, float, float, float, float, float, float, IBlendMode*, bool) override
    {
        return true;
    }
    bool CubicCurve(const IColour&, float, float, float, float, float, float, float, float, IBlendMode*, bool) override
    {
        return true;
    }
    void HideCursor() override {}
    void RestoreCursor() override {}
    // Each menu is allocated with new and writes into the same log as the canvas; the canvas keeps
    // no pointer to it.
    IEditorMenu* NewMenu() override { return new RecordingMenu(mLog); }
    // Logged as caption + ": " + text, then answered from dialogAnswers, or 0 when that queue is
    // empty.
    int MessageDialog(const TextBuffer& caption, const TextBuffer& text, int) override
    {
        mLog->dialogs.push_back(std::string(caption.Text()) + ": " + text.Text());
        if (mLog->dialogAnswers.empty())
            return 0;
        const int answer = mLog->dialogAnswers.front();
        mLog->dialogAnswers.pop_front();
        return answer;
    }
    void HoldBitmap(IBitmapStrip*) override {}
    void DropBitmap(IBitmapStrip*) override {}

    // Either the log given to the constructor or the canvas's own.
    CanvasLog& Log() { return *mLog; }

private:
    CanvasLog mOwnLog;
    // Set in the constructor to the given log or to mOwnLog; every recording method writes through
    // it.
    CanvasLog* mLog;
};

// A plug-in that records what the editor sends it: "begin I", "end I",
// "set I V" (V printed with %g), "resize W H".
class EditorTestPlugin : public TestPlugin
{
public:
    // Builds a TestPlugin with one preset and the names "Test" and "Effect", keeping the given
    // parameter count and unique id.
    explicit EditorTestPlugin(int nParams, int uniqueId = kTestUniqueId)
        : TestPlugin(nParams, kTestChannelIO, /*nPresets=*/1, /*resources=*/nullptr, "Test", "Effect",
                     /*identity=*/nullptr, uniqueId)
    {
    }

    // Editor calls in order, in the formats listed above the class.
    std::vector<std::string> events;
    std::vector<double> sent; // the values of SetParameterFromGUI, in order

    void BeginParamGesture(int index) override { events.push_back("begin " + std::to_string(index)); }
    void EndParamGesture(int index) override { events.push_back("end " + std::to_string(index)); }
    // Index 3 with 0.25 is logged as "set 3 0.25"; the call is then forwarded to IPlugBase, so the
    // plug-in's own handling of the value still runs.
    void SetParameterFromGUI(int index, double normalised, GrowBuffer* data) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "set %d %g", index, normalised);
        events.push_back(text);
        sent.push_back(normalised);
        IPlugBase::SetParameterFromGUI(index, normalised, data);
    }
    // Only recorded; IPlugBase is not called, so the resize has no further effect.
    void ResizeEditorArea(int width, int height) override
    {
        events.push_back("resize " + std::to_string(width) + " " + std::to_string(height));
    }
};
