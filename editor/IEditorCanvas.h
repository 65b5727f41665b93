// A plug-in's editor apart from the window system and the drawing kit: it
// owns the controls (index 0 the background), routes mouse events to them,
// collects the controls that need repainting and repaints them in attach
// order, pushes parameter values from the plug-in into the controls bound
// to them, and keeps a queue of parameter changes for a later flush.
//
// It declares every virtual operation of an editor. The drawing operations
// belong to the drawing layer and the window, prompt and dialog operations
// to the window layer; they are abstract here. Those the plug-in base and
// the host adapters call come first, from EditorLink (core/EditorLink.h).
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>
#include <vector>

#include "core/EditorLink.h"
#include "core/GrowBuffer.h"
#include "editor/EditorTypes.h"

class IControl;
class IPlugBase;
class IPlugParam;

// A popup menu handed out by the canvas, owned by the caller.
class IEditorMenu
{
public:
    virtual ~IEditorMenu() {} // 0 [editor]
    // Appends an item (ids from 1 in order), checked when asked. [editor]
    virtual void AddItem(const TextBuffer* text, bool checkMark) = 0; // 1
    // Shows the menu at the cursor; the chosen id, 0 when dismissed.
    // [editor]
    virtual int ShowAtCursor(void* ownerWindow) = 0; // 2
    virtual void Clear() = 0;                        // 3 [editor]
};

// Answers the canvases' message boxes in place of the window system when
// installed (tests); it returns what the box would.
using MessageDialogHook = int (*)(const char* caption, const char* text, int boxType);
// Installs hook, null restoring the window system's boxes; the previous
// one. [host]
MessageDialogHook SetMessageDialogHook(MessageDialogHook hook);
// The installed hook, or null. [editor]
MessageDialogHook InstalledMessageDialogHook();

// Frames per second of the repaint timer when the constructor gets none.
constexpr int kDefaultFramesPerSecond = 24;
// Consecutive clean timer ticks after which every control gets IdleTick.
constexpr int kCleanPassesBeforeIdle = 21;

class IEditorCanvas : public EditorLink
{
public:
    // frames per second <= 0 becomes 24. [host][allocates]
    IEditorCanvas(IPlugBase* plug, int width, int height, int framesPerSecond);
    IEditorCanvas(const IEditorCanvas&) = delete;
    IEditorCanvas& operator=(const IEditorCanvas&) = delete;

    // ---- virtual operations, numbered in the editor's own order (those of
    // EditorLink, marked override, come first in the table) ----
    void CreateDrawSurface() override = 0;                                  // 0 [host]
    virtual bool PresentRect(void* deviceContext, const IBounds& rect) = 0; // 1 [editor]
    virtual bool PresentToWindow(const IBounds& rect) = 0;                  // 2 [editor]
    virtual bool BlitBitmap(IBitmapStrip* strip, const IBounds& destination, int sourceX, int sourceY,
                            IBlendMode* blend) = 0; // 3 [editor]
    virtual bool BlitRotated(IBitmapStrip* strip, int centreX, int centreY, double radians, int centreYOffset,
                             IBlendMode* blend) = 0; // 4 [editor]
    virtual bool BlitRotatedMask(IBitmapStrip* base, IBitmapStrip* mask, IBitmapStrip* top, int x, int y,
                                 double degrees, IBlendMode* blend) = 0;                    // 5 [editor]
    virtual bool PlotPoint(const IColour& colour, float x, float y, IBlendMode* blend) = 0; // 6 [editor]
    virtual bool WritePixel(const IColour& colour, int x, int y) = 0;                       // 7 [editor]
    virtual bool StrokeLine(const IColour& colour, float x1, float y1, float x2, float y2, IBlendMode* blend,
                            bool antialias) = 0; // 8 [editor]
    virtual bool StrokeBlendedLine(IBitmapStrip* target, const IColour& colour, float x1, float y1, float x2, float y2,
                                   IBlendMode* blend) = 0;                                     // 9 [editor]
    virtual void AdjustHsv(IBitmapStrip* strip, float hue, float saturation, float value) = 0; // 10 [editor]
    virtual bool StrokeArc(const IColour& colour, float centreX, float centreY, float radius, float startAngle,
                           float endAngle, IBlendMode* blend, bool antialias) = 0; // 11 [editor]
    virtual bool StrokeCircle(const IColour& colour, float centreX, float centreY, float radius, IBlendMode* blend,
                              bool antialias) = 0;                                                 // 12 [editor]
    virtual bool FillRectangle(const IColour& colour, const IBounds& rect, IBlendMode* blend) = 0; // 13 [editor]
    virtual bool RenderText(ITextStyle* style, const char* text, const IBounds& rect) = 0;         // 14 [editor]
    virtual int TextWidth(ITextStyle* style, const char* text) = 0;                                // 15 [editor]
    virtual IColour ReadPixel(int x, int y) = 0;                                                   // 16 [editor]
    virtual std::uint32_t* SurfacePixels() = 0;                                                    // 17 [editor]
    // Stores the size, drops the capture (ending an open press) and tells
    // the plug-in.
    virtual void ResizeEditor(int width, int height) { Resize(width, height); } // 18 [editor]
    virtual bool HasWindow() { return WindowHandle() != nullptr; }              // 19 [host, editor]
    virtual void PromptControlValue(IControl* control, IPlugParam* param) = 0;  // 20 [editor]
    virtual void RegisterTooltip(IControl* control, const char* text) = 0;      // 21 [editor]
    virtual void HostFolder(TextBuffer* out) = 0;                               // 22 [editor]
    virtual void PluginFolder(TextBuffer* out) = 0;                             // 23 [editor]
    virtual bool AskForFile(TextBuffer* result, int action, const char* initialFolder,
                            const char* extensions) = 0; // 24 [editor]
    virtual void AskForSaveFile(TextBuffer* result, const char* initialFolder,
                                const char* extensions) = 0;           // 25 [editor]
    virtual bool AskForColour(IColour* colour, const char* title) = 0; // 26 [editor]
    virtual bool OpenWebPage(const char* url, const char* caption, const char* confirmText,
                             const char* errorText) = 0;     // 27 [editor]
    virtual bool SpareQuery() { return false; }              // 28, never called
    void* OpenEditorWindow(void* parentWindow) override = 0; // 29 [host]
    virtual void SpareHookA() {}                             // 30, never called
    virtual void SpareHookB() {}                             // 31, never called
    virtual void CreateMessageWindow() {}                    // 32 [host]
    void DestroyMessageWindow() override;                    // 33 [host]
    void CloseEditorWindow() override = 0;                   // 34 [host]
    virtual void* WindowHandle() = 0;                        // 35 [host, editor]
    // Deletes the controls, the last attached first.
    ~IEditorCanvas() override; // 36 [host]
    virtual IBitmapStrip LoadBitmapStrip(int id, const char* fileName, int frames, bool sideBySide,
                                         bool useCache) = 0;                                    // 37 [host, editor]
    virtual IBitmapStrip LoadIconStrip(int id, const char* fileName, int size) = 0;             // 38 [editor]
    virtual IBitmapStrip LoadModuleIconStrip(int id, const char* moduleFileName, int size) = 0; // 39 [editor]
    virtual IBitmapStrip ScaledBitmap(const IBitmapStrip& strip, int width, int height) = 0;    // 40 [editor]
    virtual IBitmapStrip CroppedBitmap(const IBitmapStrip& strip, const IBounds& rect) = 0;     // 41 [editor]
    // Inserts the background bitmap control at index 0; returns 0.
    virtual int AddBackground(int id, const char* fileName, int paramIndex, int frames, bool wheelOverride)
    {
        return InsertBackground(id, fileName, paramIndex, frames, wheelOverride);
    } // 42 [host][allocates]
    virtual void QueueParameterFromGUI(int index, double normalised)
    {
        QueueParameter(index, normalised);
    }                                                      // 43 [editor][allocates]
    virtual void FlushQueuedParameters() { FlushQueue(); } // 44 [editor]
    // Lines as StrokeLine with an opaque copy, no antialiasing.
    virtual void VerticalLine(const IColour& colour, int x, int y1, int y2)
    {
        IBlendMode blend = {kBlendCopy, 1.0f};
        StrokeLine(colour, x, y1, x, y2, &blend, /*antialias=*/false);
    } // 45 [editor]
    virtual void HorizontalLine(const IColour& colour, int y, int x1, int x2)
    {
        IBlendMode blend = {kBlendCopy, 1.0f};
        StrokeLine(colour, x1, y, x2, y, &blend, /*antialias=*/false);
    } // 46 [editor]
    virtual bool QuadraticCurve(const IColour& colour, float x0, float y0, float x1, float y1, float x2, float y2,
                                IBlendMode* blend, bool antialias) = 0; // 47 [editor]
    virtual bool CubicCurve(const IColour& colour, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                            float y3, IBlendMode* blend, bool antialias) = 0;                      // 48 [editor]
    virtual void HideCursor() = 0;                                                                 // 49 [editor]
    virtual void RestoreCursor() = 0;                                                              // 50 [editor]
    virtual IEditorMenu* NewMenu() = 0;                                                            // 51 [editor]
    virtual int MessageDialog(const TextBuffer& caption, const TextBuffer& text, int boxType) = 0; // 52 [editor]
    virtual void HoldBitmap(IBitmapStrip* strip) = 0;                                              // 53 [editor]
    virtual void DropBitmap(IBitmapStrip* strip) = 0;                                              // 54 [editor]
    // Converts a plain value to normalised unless normalised is set; an
    // index naming no parameter does nothing; then UpdateControlsNormalized.
    // [host, editor, audio][caller locks]
    void UpdateControlsFromPlug(int index, double value, bool normalised) override; // 55
    void EditorSize(int* width, int* height) const override;                        // 56 [host]

    // ---- control list ----
    // Appends the control, which the canvas then owns; its index, or -1
    // (the control deleted) when the list cannot grow. [host][allocates]
    int AddControl(IControl* control);
    // [any thread, lock-free]
    int ControlCount() const { return mControls.Count(); }
    IControl* ControlAt(int index) const { return mControls.Get(index); }
    IPlugBase* Plug() const { return mPlug; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int FramesPerSecond() const { return mFramesPerSecond; }

    // ---- mouse (client coordinates) ----
    // The captured control, else the topmost visible, ungrayed control
    // under the point; -1 for none. [editor]
    int ControlIndexAt(int x, int y) const;
    // A press, a release, a drag. Every control a press captured gets
    // exactly one MouseUp, so every begin gesture its end: also after a
    // press with both buttons, ctrl and alt, which captures the control
    // without MouseDown. A further press during a capture is ignored.
    // [editor]
    void MouseDownAt(int x, int y, const IMouseKeys& keys);
    void MouseUpAt(int x, int y);
    void MouseDragAt(int x, int y, const IMouseKeys& keys);
    // True when the window must capture the mouse (the control took the
    // double click as a press). [editor]
    bool DoubleClickAt(int x, int y, const IMouseKeys& keys);
    void MouseWheelAt(int x, int y, const IMouseKeys& keys, int notches); // [editor]
    // True when the window must ask to hear when the pointer leaves.
    // [editor]
    bool MouseHoverAt(int x, int y, const IMouseKeys& keys);
    void MouseLeftEditor();                                 // [editor]
    void SetHoverHandling(bool on) { mHoverHandling = on; } // [editor]
    int CapturedControl() const { return mCaptured; }       // [editor]

    // ---- repainting ----
    // rect comes in empty; true when something must be repainted, rect
    // then holding the union of the dirty controls' draw bounds. After
    // kCleanPassesBeforeIdle clean passes every control gets IdleTick.
    // [editor]
    bool CollectDirtyRect(IBounds& rect);
    // Paints the visible controls touching rect, marks every control clean,
    // presents rect to deviceContext or, when null, to the window. [editor]
    bool RedrawRect(const IBounds& rect, void* deviceContext);
    void MarkAllControlsDirty(); // [editor]
    void TickAllControls();      // [editor]
    // The rectangle being repainted. [editor]
    const IBounds& PaintRect() const { return mPaintRect; }

    // ---- drawing for controls ----
    // Draws frame (1 first; 0 draws nothing) of strip into destination.
    // [editor]
    bool DrawBitmapFrame(IBitmapStrip* strip, const IBounds& destination, int frame, IBlendMode* blend);

    // ---- parameter values into controls ----
    // TakePlugValue on every binding that stands for index now.
    // [host, editor, audio][caller locks]
    void UpdateControlsNormalized(int index, double normalised);

    // ---- queued parameter changes ----
    void ClearQueuedParameters();                                                 // [editor]
    const std::vector<std::int32_t>& QueuedParameters() const { return mQueued; } // [editor]

protected:
    // Fields the window layer uses. [editor]
    bool mCursorHidden = false;
    std::int32_t mSavedCursorX = -1;
    std::int32_t mSavedCursorY = -1;

private:
    // The bodies of the virtual operations above.
    void Resize(int width, int height);
    int InsertBackground(int id, const char* fileName, int paramIndex, int frames, bool wheelOverride);
    void QueueParameter(int index, double normalised);
    void FlushQueue();
    // The control at index, or null for an index outside the list.
    IControl* Control(int index) const { return mControls.Get(index); }
    // Forgets the capture; a control that a press captured gets MouseUp.
    void ReleaseCapture(int x, int y, bool sendMouseUp);
    // Captures control i for a press at (x, y) and sends MouseDown, unless
    // the press has both buttons with ctrl and alt.
    void PressControl(int i, int x, int y, const IMouseKeys& keys);
    // The background control for AddBackground.
    IControl* MakeBackground(const IBitmapStrip& strip, int paramIndex);

    PointerListOf<IControl> mControls; // granularity 4096
    IPlugBase* mPlug = nullptr;        // not owned
    IBounds mPaintRect;
    bool mWheelOverride = false;
    std::int32_t mWheelTarget = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    std::int32_t mFramesPerSecond = kDefaultFramesPerSecond;
    std::int32_t mCleanPasses = 0;
    std::int32_t mCaptured = -1; // the control a press captured, owed a MouseUp
    std::int32_t mHovered = -1;
    std::int32_t mLastX = 0;
    std::int32_t mLastY = 0;
    bool mHoverHandling = false;
    std::vector<std::int32_t> mQueued;
};

// The editor canvas a plug-in holds, or null (also for a null plug-in).
// Every editor a plug-in of this framework holds is a canvas. [any thread]
IEditorCanvas* CanvasOf(const IPlugBase* plug);
