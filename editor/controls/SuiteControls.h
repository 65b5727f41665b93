// The suite's own controls: the effect's on/off switch, the level and
// gain-reduction meter fed by the plug-in, the menu of built-in presets, the
// gate's five-way key-channel selector, and the knob whose travel follows a
// law of its own.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/IPlugParam.h"
#include "editor/controls/IBitmapControls.h"
#include "editor/controls/IControl.h"
#include "editor/controls/IKnobControls.h"

struct FactoryPresetRow;

// The effect's on/off switch: toggles its parameter between 0 and 1 on the
// release, and shows the on frame while the plug-in's value is above 0.5,
// the off frame otherwise. Frames are 1 first; a frame past the strip's
// last shows the off frame.
class PowerSwitch : public ISwitchControl
{
public:
    // Shows the off frame until a value arrives. Blend kind 0, weight 1.
    // [editor][allocates]
    PowerSwitch(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image, int onFrame, int offFrame);

    void MouseDoubleClick(int, int, const IMouseKeys&) override {} // [editor]
    bool Paint(IEditorCanvas* canvas) override;                    // [editor]
    // The on or the off frame for the value, then as the base.
    // [host, editor][caller locks]
    void TakePlugValue(double normalised, int binding) override;
    // Steps the frame and pushes the value unchanged. [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override;
    // Steps the frame and toggles the value, pushed. [editor]
    void ReleaseAction(int x, int y) override;

    // [editor]
    int CurrentFrame() const { return mCurrentFrame; }
    int OnFrame() const { return mOnFrame; }
    int OffFrame() const { return mOffFrame; }

private:
    // The next frame; past the strip's last, the off frame.
    void StepFrame();

    std::int32_t mCurrentFrame = 0;
    std::int32_t mOnFrame = 0;
    std::int32_t mOffFrame = 0;
};

// A meter that shows a level in decibels as one frame of its image strip,
// read from a float the plug-in publishes. With two or more bindings it
// also shows an overlay strip whose frame follows binding 0's value.
// Repainted on every timer tick.
class VUMeter : public IBitmapControl
{
public:
    // Range in dB of the scale below 0 dB; invert turns the scale over
    // (for gain reduction). Blend kind 0, weight 1. [editor][allocates]
    VUMeter(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings, const IBitmapStrip& image,
            const IBitmapStrip& overlay, bool invert, double rangeDb);

    // Nothing without a level source. [editor]
    bool Paint(IEditorCanvas* canvas) override;
    bool NeedsRedraw() override { return true; } // [editor]

    // The level read at every paint (written by the audio thread, read
    // without a lock); null draws nothing. [host, editor]
    virtual void SetLevelSource(const std::atomic<float>* level);

    // The frame the main strip shows for a level: never the last frame;
    // silence, negative and NaN levels give a negative frame (drawn as the
    // first). [any thread, lock-free]
    int StateForLevel(float level) const;
    // The frame the overlay shows for binding 0's value v.
    // [any thread, lock-free]
    int OverlayState(double v) const;

    // [editor]
    const std::atomic<float>* LevelSource() const { return mLevelSource; }
    double RangeDb() const { return mRangeDb; }
    bool Inverted() const { return mInvert; }
    // Where the overlay is drawn: its frame size, inset from the top left.
    IBounds OverlayBounds() const;

private:
    const std::atomic<float>* mLevelSource = nullptr; // not owned
    double mRangeDb = 42.0;
    bool mInvert = false;
    IBitmapStrip mOverlay;
};

// A menu of the built-in presets of the plug-in: "Default" first, then the
// plug-in's other presets in table order. A press arms it; the next paint
// opens the menu and applies the choice.
class PresetMenu : public IControl
{
public:
    // Collects the plug-in's rows of the preset table; a plug-in without
    // rows gets no entries. Blend kind 0, weight 1. [editor][allocates]
    PresetMenu(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings);
    ~PresetMenu() override;

    // Opens the menu when armed: disarmed first, and never a second menu
    // from a paint that runs while the menu is open. [editor]
    bool Paint(IEditorCanvas* canvas) override;
    // Arms the menu and pushes the bindings, if any. [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override;

    // Entry's row values go to parameters 1 to the value count (never
    // parameter 0; at most the values a row holds and the parameters the
    // plug-in has), controls first, without gestures; entry becomes the
    // current row. An entry outside the list, or one without a row, does
    // nothing. [editor]
    void ApplyPreset(int entry);

    // [editor]
    int EntryCount() const { return static_cast<int>(mEntryNames.size()); }
    const std::string& EntryName(int entry) const { return mEntryNames[entry]; }
    // Null for the "Default" entry of a code without a "Default" row.
    const FactoryPresetRow* EntryRow(int entry) const { return mEntryRows[entry]; }
    // The last applied entry, -1 before any.
    int CurrentRow() const { return mCurrentRow; }
    bool Armed() const { return mArmed; }
    // The count of the plug-in's last row in the table.
    int ValueCount() const { return mValueCount; }

private:
    // Shows the entries, the current one checked; the chosen entry or -1.
    int ChooseEntry(IEditorCanvas* canvas);

    bool mArmed = false;
    bool mMenuOpen = false; // a paint during the open menu opens nothing
    std::int32_t mCurrentRow = -1;
    std::int32_t mValueCount = 0;
    std::vector<std::string> mEntryNames;
    std::vector<const FactoryPresetRow*> mEntryRows; // null: no row
};

// Hot zones of the gate's key-channel selector.
constexpr int kGateModeZones = 5;

// The gate's key-channel selector: a press in one of five zones along its
// image selects that mode (zone i: value i / 4); a press elsewhere pushes
// the value unchanged. Ignores the wheel.
class GateModeSwitch : public ISwitchControl
{
public:
    // Blend kind 0, weight 1. [editor][allocates]
    GateModeSwitch(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image);
    ~GateModeSwitch() override;

    void MouseWheel(int, int, const IMouseKeys&, int) override {}    // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]

    // Zone i (0 first), in the canvas's coordinates. [editor]
    const IBounds& Zone(int i) const { return mZones[i]; }

private:
    std::array<IBounds, kGateModeZones> mZones;
};

// A multi-frame knob whose travel follows a law of its own: a private
// parameter with the bound parameter's range and the knob's law turns the
// knob's position into a plain value, which goes to the bound parameter.
// Without a parameter at binding 0 it is a plain multi-frame knob.
class WarpedKnobControl : public IKnobMultiControl
{
public:
    // [editor][allocates]
    WarpedKnobControl(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings, const IBitmapStrip& image,
                      ParamLaw law, int direction, double gearing, bool discrete);
    ~WarpedKnobControl() override;

    // The knob drag; the moved position goes through SetFromKnobPosition.
    // A discrete drag below its step sends the parameter's value unchanged.
    // [editor]
    void MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys) override;
    // Each notch moves the knob's position by the wheel step, through
    // SetFromKnobPosition as a drag does. [editor]
    void MouseWheel(int x, int y, const IMouseKeys& keys, int notches) override;
    // The frame of the parameter's position under the knob's law. [editor]
    bool Paint(IEditorCanvas* canvas) override;
    // Binding 0 takes the parameter's position under the knob's law in
    // place of the value. [host, editor][caller locks]
    void TakePlugValue(double normalised, int binding) override;

    // Binding 0 := the bound parameter's own normalised value of the plain
    // value that position gives under the knob's law, within 0..1; not
    // pushed. [editor]
    void SetFromKnobPosition(double position);

    // The knob's own law and range. [editor]
    const IPlugParam& WarpParam() const { return mWarp; }

private:
    // Binding 0's parameter now, or null.
    IPlugParam* BoundParam() const;
    // The knob's position for p's current value, under the knob's law.
    double KnobPosition(const IPlugParam& p) const;

    IPlugParam mWarp;
};
