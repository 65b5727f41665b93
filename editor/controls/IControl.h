// Base of every editor control: a rectangle on the canvas bound to zero or
// more plug-in parameters. Values travel from the plug-in into the control
// (TakePlugValue), from the user into the control and on to the plug-in
// (TakeUserValue, MarkDirty with push); a press and its release frame one
// host edit gesture. ParamBindingSet holds the bindings.
//
// Calling contexts as defined in core/IPlugBase.h. The controls live on the
// editor's thread; TakePlugValue and TakePlugData also arrive from the
// thread on which the host sets parameters, under the plug-in's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "core/GrowBuffer.h"
#include "editor/EditorTypes.h"

class IPlugBase;
class IEditorCanvas;

// One binding of a control to a parameter.
struct ParamBinding
{
    ParamBinding() = default;
    ParamBinding(const ParamBinding& other); // copies the data too
    ParamBinding& operator=(const ParamBinding& other);

    std::int32_t id = -1;       // parameter index, or the base index
    std::int32_t offsetId = -1; // parameter whose value selects; -1 none
    std::int32_t offsetStride = 1;
    double value = 0.0;         // normalised 0..1
    double defaultValue = -1.0; // cached by BindingDefault; -1 none
    double low = 0.0;           // ValueToSend clamps to [low, high]
    double high = 1.0;
    double valueOn = 0.0;  // carried as the layout gives it
    double rangeOn = 1.0;  // carried as the layout gives it
    TextBuffer data;       // text carried with the value
    bool readOnly = false; // never pushed to the plug-in
    bool invert = false;   // carried as the layout gives it
};

// What AddBinding takes beside the parameter index.
struct ParamBindingOptions
{
    double valueOn = 0.0;
    double rangeOn = 1.0;
    std::int32_t offsetId = -1;
    std::int32_t offsetStride = 1;
    bool readOnly = false;
    std::vector<std::int32_t> indexList; // non-empty replaces the set's list
    bool invert = false;
};

// The parameters a control is bound to. Binding positions are 0 first; a
// position beyond the bindings is a caller error.
class ParamBindingSet
{
public:
    explicit ParamBindingSet(IPlugBase* plug); // [editor]
    // An empty set, then AddBinding. [editor][allocates]
    ParamBindingSet(IPlugBase* plug, int id, const ParamBindingOptions& options);

    // Appends a binding with value 0, default -1, bounds 0..1 and no data.
    // [editor][allocates]
    void AddBinding(int id, const ParamBindingOptions& options);

    // The parameter binding i stands for now, or -1 when none: the id; or,
    // through parameter offset_id's plain value v, the index list's entry
    // at v (a negative stride) or stride * v + id truncated. A result
    // resolves only when it names a parameter (0 <= index < count); NaN,
    // negative and huge positions resolve to none. [any thread, lock-free]
    int EffectiveParamIndex(int i) const;
    // The bound parameter's default, normalised, cached in the binding;
    // -1 when the binding stands for no parameter. [host, editor]
    double BindingDefault(int i);
    // The value clamped to [low, high]; NaN sends low. [editor]
    double ValueToSend(int i) const;
    // Dependent bindings (offset_id = binding i's id) re-read the parameter
    // they point at, then binding i takes v. [host, editor]
    void SetBindingValue(int i, double v);
    // The same with the data text. [host, editor][allocates]
    void SetBindingData(int i, const TextBuffer* data);

    // Plain reads. [any thread, lock-free]
    double BindingValue(int i) const { return mBindings[i].value; }
    TextBuffer* BindingData(int i) { return &mBindings[i].data; }
    bool IsReadOnly(int i) const { return mBindings[i].readOnly; }
    int Count() const { return static_cast<int>(mBindings.size()); }
    const ParamBinding& Binding(int i) const { return mBindings[i]; }
    IPlugBase* Plug() const { return mPlug; }

private:
    // Parameter offset_id's plain value, or false when it names none.
    bool OffsetValue(const ParamBinding& binding, double* v) const;

    IPlugBase* mPlug = nullptr; // not owned
    std::vector<ParamBinding> mBindings;
    std::vector<std::int32_t> mIndexList;
};

class IControl
{
public:
    // One binding to index (-1: no parameter). [editor][allocates]
    IControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, const IBlendMode& blend);
    // A copy of bindings. [editor][allocates]
    IControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings, const IBlendMode& blend);
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~IControl(); // 0 [editor]
    // PressAction, then a begin gesture on binding 0's parameter.
    virtual void MouseDown(int x, int y, const IMouseKeys& keys); // 1 [editor]
    // ReleaseAction, then the end gesture matching the press's begin.
    virtual void MouseUp(int x, int y);                                           // 2 [editor]
    virtual void MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys); // 3 [editor]
    // Resets every binding that has a default.
    virtual void MouseDoubleClick(int x, int y, const IMouseKeys& keys); // 4 [editor]
    // Binding 0 steps 0.01 a notch (0.001 with shift or ctrl).
    virtual void MouseWheel(int x, int y, const IMouseKeys& keys, int notches); // 5 [editor]
    virtual void MouseReserved() {}                                             // 6, never called
    virtual void MouseHover(int x, int y, const IMouseKeys& keys);              // 7 [editor]
    virtual void MouseLeave() {}                                                // 8 [editor]
    virtual bool Paint(IEditorCanvas* canvas) = 0;                              // 9 [editor]
    virtual void TakePlugData(const TextBuffer* data, int binding);             // 10 [host, editor][caller locks]
    virtual void TakePlugValue(double normalised, int binding);                 // 11 [host, editor][caller locks]
    virtual void AttachTooltip(const TextBuffer* text);                         // 12 [editor][allocates]
    virtual void TakeUserData(const TextBuffer* data, int binding);             // 13 [editor]
    virtual void TakeUserValue(double normalised, int binding);                 // 14 [editor]
    virtual void SetHidden(bool hide);                                          // 15 [editor]
    virtual void SetGrayed(bool gray);                                          // 16 [editor]
    virtual bool ContainsPoint(int x, int y);                                   // 17 [editor]
    // Dirty; with push every binding goes to the plug-in.
    virtual void MarkDirty(bool push);                              // 18 [host, editor]
    virtual void MarkClean();                                       // 19 [editor]
    virtual bool NeedsRedraw();                                     // 20 [editor]
    virtual void IdleTick() {}                                      // 21 [editor]
    virtual void PressAction(int x, int y, const IMouseKeys& keys); // 22 [editor]
    virtual void ReleaseAction(int x, int y);                       // 23 [editor]

    // Sends binding i when it resolves to a parameter and is not read-only.
    // [editor]
    void PushBinding(int i);
    // Asks the canvas to prompt for binding 0's parameter, unless there is
    // none or prompts are disabled; the answer comes through TakeUserValue
    // or TakeTypedText. [editor]
    void OpenValuePrompt();
    // A text typed into the value prompt: kept as binding 0's data; when it
    // reads as a value of binding 0's parameter, the way its readout shows
    // it, that value is sent as a drag sends one (begin gesture, value, end
    // gesture). A text that is no value sends nothing. True when a value
    // was sent. [editor]
    bool TakeTypedText(const char* text);

    // Binding 0's value, 0 without bindings. [editor]
    double FirstValue() const { return mBindings.Count() > 0 ? mBindings.BindingValue(0) : 0.0; }
    // [editor]
    const IBounds& DrawBounds() const { return mDrawBounds; }
    const IBounds& TargetBounds() const { return mTargetBounds; }
    void SetDrawBounds(const IBounds& bounds) { mDrawBounds = bounds; }
    void SetTargetBounds(const IBounds& bounds) { mTargetBounds = bounds; }
    ParamBindingSet& Bindings() { return mBindings; }
    const ParamBindingSet& Bindings() const { return mBindings; }
    IPlugBase* Plug() const { return mPlug; }
    const TextBuffer& Tooltip() const { return mTooltip; }
    const IBlendMode& Blend() const { return mBlend; }
    bool IsDirty() const { return mDirty; }
    bool IsHidden() const { return mHidden; }
    bool IsGrayed() const { return mGrayed; }
    bool ChangedSincePaint() const { return mChangedSincePaint; }
    bool PromptDisabled() const { return mPromptDisabled; }
    void SetPromptDisabled(bool disabled) { mPromptDisabled = disabled; }
    bool DoubleClickAsPress() const { return mDoubleClickAsPress; }

protected:
    // What one wheel notch moves a value by: 0.01, or 0.001 with shift or
    // ctrl held. [any thread, lock-free]
    static double WheelStep(const IMouseKeys& keys);
    void SetDoubleClickAsPress(bool asPress) { mDoubleClickAsPress = asPress; }
    IBlendMode& BlendMode() { return mBlend; }
    void SetChangedSincePaint() { mChangedSincePaint = true; }

private:
    IPlugBase* mPlug = nullptr; // not owned
    IBounds mDrawBounds;
    IBounds mTargetBounds;
    ParamBindingSet mBindings;
    TextBuffer mTooltip;
    bool mDirty = true;
    bool mHidden = false;
    bool mGrayed = false;
    bool mChangedSincePaint = false;
    bool mPromptDisabled = false;
    bool mDoubleClickAsPress = false;
    IBlendMode mBlend;
    // The parameter whose begin gesture the press sent, -1 for none: the
    // release ends that one, whatever binding 0 resolves to by then.
    std::int32_t mGestureParam = -1;
};

// The frame (1 first) of a strip of frames that value shows: frame 1 with
// fewer than two frames, otherwise (int)((frames - 1) * value + 0.5) + 1
// within 1..frames. [any thread, lock-free]
int FrameForValue(int frames, double value);
// Bounds of one frame of image at (x, y), each edge saturated at the int
// range. [any thread, lock-free]
IBounds FrameBoundsAt(long long x, long long y, const IBitmapStrip& image);

// A control that shows one frame of an image strip, chosen by binding 0's
// value: frame 1 with fewer than two frames, otherwise
// (int)((frames - 1) * value + 0.5) + 1 within 1..frames. Bounds of one
// frame's size at (x, y).
class IBitmapControl : public IControl
{
public:
    // [editor][allocates]
    IBitmapControl(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings, const IBitmapStrip& image,
                   const IBlendMode& blend);

    // Any press: value 1 with the right button or with left and ctrl, else
    // 0; pushed. [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override;
    // A notch up sets 2/3, down 1/3 (not steps), pushed; 0 notches nothing.
    // [editor]
    void MouseWheel(int x, int y, const IMouseKeys& keys, int notches) override;
    bool Paint(IEditorCanvas* canvas) override; // [editor]

    // The frame (1 first) that value shows. [any thread, lock-free]
    int FrameFor(double value) const;
    const IBitmapStrip& Image() const { return mImage; }

protected:
    // The image as the canvas's drawing operations take it. [editor]
    IBitmapStrip* ImageForDrawing() { return &mImage; }

private:
    IBitmapStrip mImage;
};
