#include "editor/controls/SuiteControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"
#include "editor/presets/FactoryPresetTable.h"

namespace
{
// Where the meter's overlay sits, from the meter's top left corner.
constexpr int kOverlayInsetX = 33;
constexpr int kOverlayInsetY = 53;

// The gate selector's zones: the first's offset from the top left corner,
// the size of each and the distance from one to the next.
constexpr int kZoneLeft = 12;
constexpr int kZoneTop = 77;
constexpr int kZoneWidth = 30;
constexpr int kZoneHeight = 16;
constexpr int kZonePitch = 33;
// The value that zone i selects is i times this.
constexpr double kGateModeStep = 0.25;

// The name of the preset that the menu lists first.
constexpr const char* kDefaultPresetName = "Default";

// The state a meter shows for a scale position s over n frames: s
// truncated below n - 1, else n - 1. Positions of -1 or less, NaN and
// -infinity give -1 (drawn as the first frame); they are caught before the
// conversion, which is undefined for them.
int MeterState(double s, int n)
{
    if (!(s > -1.0))
        return -1;
    if (s < n - 1)
        return static_cast<int>(s);
    return n - 1;
}
} // namespace

// ---- power switch ----

PowerSwitch::PowerSwitch(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image, int onFrame,
                         int offFrame)
    : ISwitchControl(plug, x, y, paramIndex, image, IBlendMode()), mCurrentFrame(offFrame), mOnFrame(onFrame),
      mOffFrame(offFrame)
{
}

void PowerSwitch::StepFrame()
{
    // Compared before the step, so that no frame number can overflow.
    mCurrentFrame = mCurrentFrame >= Image().frames ? mOffFrame : mCurrentFrame + 1;
}

void PowerSwitch::TakePlugValue(double normalised, int binding)
{
    mCurrentFrame = normalised > 0.5 ? mOnFrame : mOffFrame;
    ISwitchControl::TakePlugValue(normalised, binding);
}

bool PowerSwitch::Paint(IEditorCanvas* canvas)
{
    if (mCurrentFrame > Image().frames)
        mCurrentFrame = mOffFrame;
    canvas->DrawBitmapFrame(ImageForDrawing(), DrawBounds(), mCurrentFrame, &BlendMode());
    return true;
}

void PowerSwitch::PressAction(int, int, const IMouseKeys&)
{
    StepFrame();
    MarkDirty(/*push=*/true);
}

void PowerSwitch::ReleaseAction(int, int)
{
    StepFrame();
    double value = Bindings().BindingValue(0) + 1.0;
    if (!(value <= kSwitchWrapAbove))
        value = 0.0;
    Bindings().SetBindingValue(0, value);
    MarkDirty(/*push=*/true);
}

// ---- level meter ----

VUMeter::VUMeter(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings, const IBitmapStrip& image,
                 const IBitmapStrip& overlay, bool invert, double rangeDb)
    : IBitmapControl(plug, x, y, bindings, image, IBlendMode()), mRangeDb(rangeDb), mInvert(invert), mOverlay(overlay)
{
}

void VUMeter::SetLevelSource(const std::atomic<float>* level)
{
    mLevelSource = level;
}

int VUMeter::StateForLevel(float level) const
{
    // The scale in single precision: 0 dB at 1, -range dB at 0.
    float x = 20.0f * std::log10(level);
    x = static_cast<float>(x / mRangeDb + 1.0);
    if (mInvert)
        x = 1.0f - x;
    const int n = Image().frames;
    const float s = static_cast<float>(n) * x + 1.0f;
    return MeterState(s, n);
}

int VUMeter::OverlayState(double v) const
{
    const int k = mOverlay.frames;
    return MeterState(v * k + 1.0, k);
}

IBounds VUMeter::OverlayBounds() const
{
    const IBounds& bounds = DrawBounds();
    return FrameBoundsAt(static_cast<long long>(bounds.left) + kOverlayInsetX,
                         static_cast<long long>(bounds.top) + kOverlayInsetY, mOverlay);
}

bool VUMeter::Paint(IEditorCanvas* canvas)
{
    if (!mLevelSource)
        return true;
    // One read of the float the audio thread writes.
    const float level = mLevelSource->load(std::memory_order_relaxed);
    canvas->DrawBitmapFrame(ImageForDrawing(), DrawBounds(), StateForLevel(level), /*blend=*/nullptr);
    if (Bindings().Count() >= 2)
        canvas->DrawBitmapFrame(&mOverlay, OverlayBounds(), OverlayState(Bindings().BindingValue(0)),
                                /*blend=*/nullptr);
    return true;
}

// ---- preset menu ----

PresetMenu::PresetMenu(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings)
    : IControl(plug, bounds, bindings, IBlendMode())
{
    mEntryNames.push_back(kDefaultPresetName);
    mEntryRows.push_back(nullptr);
    const auto code = static_cast<std::uint32_t>(plug->UniqueId());
    for (const FactoryPresetRow* row = FactoryPresetTable; row->code != 0; ++row)
    {
        if (row->code != code)
            continue;
        if (std::strcmp(row->name, kDefaultPresetName) == 0)
        {
            mEntryRows[0] = row;
        }
        else
        {
            mEntryNames.push_back(row->name);
            mEntryRows.push_back(row);
        }
        mValueCount = row->count;
    }
    if (mEntryNames.size() == 1 && !mEntryRows[0])
    {
        mEntryNames.clear();
        mEntryRows.clear();
    }
}

PresetMenu::~PresetMenu() = default;

void PresetMenu::PressAction(int, int, const IMouseKeys&)
{
    mArmed = true;
    MarkDirty(/*push=*/true);
}

bool PresetMenu::Paint(IEditorCanvas* canvas)
{
    // The window system repaints while the menu is open: such a paint must
    // not open a second menu.
    if (!mArmed || mMenuOpen)
        return true;
    mArmed = false;
    mMenuOpen = true;
    const int chosen = ChooseEntry(canvas);
    mMenuOpen = false;
    if (chosen >= 0)
        ApplyPreset(chosen);
    return true;
}

int PresetMenu::ChooseEntry(IEditorCanvas* canvas)
{
    std::unique_ptr<IEditorMenu> menu(canvas->NewMenu());
    if (!menu)
        return -1;
    TextBuffer name;
    for (int i = 0; i < EntryCount(); ++i)
    {
        name.Set(mEntryNames[i].c_str());
        menu->AddItem(&name, /*checkMark=*/i == mCurrentRow);
    }
    // Item ids count from 1; 0 is a dismissed menu.
    const int chosen = menu->ShowAtCursor(canvas->WindowHandle()) - 1;
    return chosen >= 0 && chosen < EntryCount() ? chosen : -1;
}

void PresetMenu::ApplyPreset(int entry)
{
    // Choosing the "Default" entry of a code that has no "Default" row
    // changes nothing.
    if (entry < 0 || entry >= EntryCount() || !mEntryRows[entry])
        return;
    const FactoryPresetRow& row = *mEntryRows[entry];
    mCurrentRow = entry;
    // Parameters 1 to the count: no more than a row holds, and only
    // parameters the plug-in has.
    IPlugBase* plug = Plug();
    const int count = std::min({mValueCount, kFactoryPresetValues, plug->NParams() - 1});
    TextBuffer noData;
    for (int i = 1; i <= count; ++i)
    {
        const double v = row.values[i - 1];
        if (plug->Editor())
            plug->Editor()->UpdateControlsFromPlug(i, v, /*normalised=*/true);
        plug->SetParameterFromGUI(i, v, noData.Bytes());
    }
}

// ---- gate mode switch ----

GateModeSwitch::GateModeSwitch(IPlugBase* plug, int x, int y, int paramIndex, const IBitmapStrip& image)
    : ISwitchControl(plug, x, y, paramIndex, image, IBlendMode())
{
    const IBounds& bounds = DrawBounds();
    for (int i = 0; i < kGateModeZones; ++i)
    {
        mZones[i] = IBounds::Spanning(static_cast<long long>(bounds.left) + kZoneLeft + kZonePitch * i,
                                      static_cast<long long>(bounds.top) + kZoneTop, kZoneWidth, kZoneHeight);
    }
}

GateModeSwitch::~GateModeSwitch() = default;

void GateModeSwitch::PressAction(int x, int y, const IMouseKeys&)
{
    for (int i = 0; i < kGateModeZones; ++i)
    {
        if (!mZones[i].Empty() && mZones[i].Contains(x, y))
        {
            Bindings().SetBindingValue(0, i * kGateModeStep);
            break;
        }
    }
    MarkDirty(/*push=*/true);
}

// ---- warped knob ----

WarpedKnobControl::WarpedKnobControl(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings,
                                     const IBitmapStrip& image, ParamLaw law, int direction, double gearing,
                                     bool discrete)
    : IKnobMultiControl(plug, x, y, bindings, image, direction, gearing, discrete)
{
    const IPlugParam* p = BoundParam();
    if (!p)
        return;
    double min = 0.0;
    double max = 0.0;
    p->Range(&min, &max);
    mWarp.SetupDouble(p->Name(), p->DefaultValue(), min, max, p->Step(), p->Automate(), p->Meta(), /*label=*/"",
                      /*shortName=*/"");
    // A law that cannot serve the range (a log law reaching 0) leaves the
    // knob's travel linear.
    mWarp.SetLaw(law);
}

WarpedKnobControl::~WarpedKnobControl() = default;

IPlugParam* WarpedKnobControl::BoundParam() const
{
    const int index = Bindings().Count() > 0 ? Bindings().EffectiveParamIndex(0) : -1;
    return index >= 0 ? Plug()->ParamAt(index) : nullptr;
}

double WarpedKnobControl::KnobPosition(const IPlugParam& p) const
{
    return mWarp.ToNormalized(p.Value());
}

void WarpedKnobControl::TakePlugValue(double normalised, int binding)
{
    // Only binding 0 is warped: the position belongs to its parameter, and
    // any other binding would push it to a parameter of its own.
    const IPlugParam* p = binding == 0 ? BoundParam() : nullptr;
    IKnobMultiControl::TakePlugValue(p ? KnobPosition(*p) : normalised, binding);
}

bool WarpedKnobControl::Paint(IEditorCanvas* canvas)
{
    const IPlugParam* p = BoundParam();
    if (!p)
        return IKnobMultiControl::Paint(canvas);
    IBitmapStrip image = Image();
    const int frame = FrameForValue(image.frames, KnobPosition(*p));
    return canvas->DrawBitmapFrame(&image, DrawBounds(), frame, &BlendMode());
}

void WarpedKnobControl::MouseDrag(int x, int y, int dx, int dy, const IMouseKeys& keys)
{
    const IPlugParam* p = BoundParam();
    if (!p)
    {
        IKnobMultiControl::MouseDrag(x, y, dx, dy, keys);
        return;
    }
    double moved = 0.0;
    if (DraggedValue(dx, dy, keys, &moved))
        SetFromKnobPosition(moved);
    else
        Bindings().SetBindingValue(0, p->NormalizedValue()); // not the knob's position
    MarkDirty(/*push=*/true);
}

void WarpedKnobControl::MouseWheel(int x, int y, const IMouseKeys& keys, int notches)
{
    const IPlugParam* p = BoundParam();
    if (!p)
    {
        IKnobMultiControl::MouseWheel(x, y, keys, notches);
        return;
    }
    SetFromKnobPosition(KnobPosition(*p) + notches * WheelStep(keys));
    MarkDirty(/*push=*/true);
}

void WarpedKnobControl::SetFromKnobPosition(double position)
{
    if (Bindings().Count() == 0)
        return;
    const IPlugParam* p = BoundParam();
    double value = position;
    if (p)
    {
        mWarp.SetFromNormalized(position);
        value = p->ToNormalized(mWarp.Value());
    }
    Bindings().SetBindingValue(0, std::clamp(value, 0.0, 1.0));
}
