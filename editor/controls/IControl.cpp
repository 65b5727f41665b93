/*
 * Carries a control's link to plug-in parameters and the behaviour all controls share.
 * ParamBindingSet holds the bindings; each resolves to a parameter index either directly or
 * through an offset parameter whose value scales a stride or picks an entry of the set's shared
 * index list. Changing one binding refreshes the bindings offset by it. IControl routes mouse
 * input to PressAction and ReleaseAction, wraps presses in host gestures, and records changes with
 * MarkDirty, which with push sends every binding's clamped value and data to the plug-in; the
 * TakePlug calls mark dirty without pushing. IBitmapControl maps a value to a 1-based frame of its
 * strip.
 */
#include "editor/controls/IControl.h"

#include <cmath>
#include <string>

#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"

namespace
{
// Wheel step per notch, fine with shift or ctrl.
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.001;
// A user value this close to the binding's is no change.
constexpr double kUserValueTolerance = 1e-13;
// Blend weight of a grayed control, and of a normal one.
constexpr float kGrayedWeight = 0.25f;
constexpr float kNormalWeight = 1.0f;
// The values a bitmap control's wheel sets: a notch down, a notch up.
constexpr double kBitmapWheelDown = 1.0 / 3.0;
constexpr double kBitmapWheelUp = 2.0 / 3.0;

// The parameter index at position p, or -1 when p is NaN or outside
// 0..count - 1 (truncated toward zero first).
int IndexWithin(double p, int count)
{
    if (std::isnan(p))
        return -1;
    // Truncation comes first, so -0.5 becomes -0.0, which is not below 0 and gives index 0; 2.7
    // with three parameters gives 2.
    const double whole = std::trunc(p);
    if (whole < 0.0 || whole >= static_cast<double>(count))
        return -1;
    return static_cast<int>(whole);
}
} // namespace

// ---- binding ----

ParamBinding::ParamBinding(const ParamBinding& other)
{
    *this = other;
}

ParamBinding& ParamBinding::operator=(const ParamBinding& other)
{
    // The guard keeps data.Set from being handed its own text.
    if (this == &other)
        return *this;
    id = other.id;
    offsetId = other.offsetId;
    offsetStride = other.offsetStride;
    value = other.value;
    defaultValue = other.defaultValue;
    low = other.low;
    high = other.high;
    valueOn = other.valueOn;
    rangeOn = other.rangeOn;
    data.Set(other.data.Text());
    readOnly = other.readOnly;
    invert = other.invert;
    return *this;
}

// ---- binding set ----

ParamBindingSet::ParamBindingSet(IPlugBase* plug) : mPlug(plug)
{
}

ParamBindingSet::ParamBindingSet(IPlugBase* plug, int id, const ParamBindingOptions& options) : mPlug(plug)
{
    AddBinding(id, options);
}

void ParamBindingSet::AddBinding(int id, const ParamBindingOptions& options)
{
    // There is one index list per set: a binding added with a non-empty list replaces it for every
    // binding, and an empty list keeps the one already there.
    if (!options.indexList.empty())
        mIndexList = options.indexList;
    ParamBinding binding;
    binding.id = id;
    binding.offsetId = options.offsetId;
    binding.offsetStride = options.offsetStride;
    binding.valueOn = options.valueOn;
    binding.rangeOn = options.rangeOn;
    binding.readOnly = options.readOnly;
    binding.invert = options.invert;
    mBindings.push_back(binding);
}

bool ParamBindingSet::OffsetValue(const ParamBinding& binding, double* v) const
{
    // The offset parameter is read through Value(), while the refreshed bindings in
    // SetBindingValue take NormalizedValue().
    const IPlugParam* param = mPlug->ParamAt(binding.offsetId);
    if (!param)
        return false;
    *v = param->Value();
    return true;
}

int ParamBindingSet::EffectiveParamIndex(int i) const
{
    if (!mPlug)
        return -1;
    const ParamBinding& binding = mBindings[i];
    const int count = mPlug->NParams();
    if (binding.offsetId < 0)
        return IndexWithin(binding.id, count);
    double v = 0.0;
    if (!OffsetValue(binding, &v))
        return -1;
    // A negative stride makes the offset value pick an entry of the index list; otherwise the
    // index is id + stride * value. Example: id 10, stride 4 and offset value 2 give 18; the list
    // {5, 9, 12} with value 1 gives 9.
    if (binding.offsetStride < 0)
    {
        const int position = IndexWithin(v, static_cast<int>(mIndexList.size()));
        return position < 0 ? -1 : IndexWithin(mIndexList[position], count);
    }
    return IndexWithin(static_cast<double>(binding.offsetStride) * v + binding.id, count);
}

double ParamBindingSet::BindingDefault(int i)
{
    const int index = EffectiveParamIndex(i);
    if (index < 0)
        return -1.0;
    const IPlugParam* param = mPlug->ParamAt(index);
    // The normalised default is cached in the binding on every call; callers read a negative
    // result as a binding with no parameter.
    mBindings[i].defaultValue = param->ToNormalized(param->DefaultValue());
    return mBindings[i].defaultValue;
}

double ParamBindingSet::ValueToSend(int i) const
{
    const ParamBinding& binding = mBindings[i];
    // NaN is sent as low, and out-of-range values are sent as the nearer bound.
    if (std::isnan(binding.value))
        return binding.low;
    if (binding.value < binding.low)
        return binding.low;
    if (binding.value > binding.high)
        return binding.high;
    return binding.value;
}

void ParamBindingSet::SetBindingValue(int i, double v)
{
    const int changedId = mBindings[i].id;
    // Bindings whose offset parameter is this binding's id resolve again and take the normalised
    // value of the parameter they now reach. The resolution reads the offset parameter from the
    // plug, not v.
    for (int k = 0; k < Count(); ++k)
    {
        if (mBindings[k].offsetId != changedId)
            continue;
        const int index = EffectiveParamIndex(k);
        if (index >= 0)
            mBindings[k].value = mPlug->ParamAt(index)->NormalizedValue();
    }
    mBindings[i].value = v;
}

void ParamBindingSet::SetBindingData(int i, const TextBuffer* data)
{
    const int changedId = mBindings[i].id;
    for (int k = 0; k < Count(); ++k)
    {
        if (mBindings[k].offsetId != changedId)
            continue;
        const int index = EffectiveParamIndex(k);
        if (index < 0)
            continue;
        // The parameter's data blob, read up to its size or its first NUL.
        const GrowBuffer& blob = mPlug->ParamAt(index)->DataBlob();
        const char* bytes = static_cast<const char*>(blob.Data());
        mBindings[k].data.Set(bytes ? std::string(bytes, static_cast<std::size_t>(blob.Size())).c_str() : "");
    }
    mBindings[i].data.Set(data ? data->Text() : "");
}

// ---- control ----

IControl::IControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, const IBlendMode& blend)
    : mPlug(plug), mDrawBounds(bounds), mTargetBounds(bounds), mBindings(plug, paramIndex, ParamBindingOptions()),
      mBlend(blend)
{
}

IControl::IControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings, const IBlendMode& blend)
    : mPlug(plug), mDrawBounds(bounds), mTargetBounds(bounds), mBindings(bindings), mBlend(blend)
{
}

IControl::~IControl()
{
}

void IControl::MouseDown(int x, int y, const IMouseKeys& keys)
{
    PressAction(x, y, keys);
    // The press runs first. The gesture then begins on binding 0's parameter as it resolves now,
    // and the index is kept so that MouseUp ends that same parameter even if the offset moves in
    // between.
    mGestureParam = mBindings.Count() > 0 ? mBindings.EffectiveParamIndex(0) : -1;
    if (mGestureParam >= 0)
        mPlug->BeginParamGesture(mGestureParam);
}

void IControl::MouseUp(int x, int y)
{
    ReleaseAction(x, y);
    const int index = mGestureParam;
    // Clearing it before the call means a second MouseUp without a press ends no gesture.
    mGestureParam = -1;
    if (index >= 0)
        mPlug->EndParamGesture(index);
}

void IControl::MouseDrag(int, int, int, int, const IMouseKeys&)
{
}

void IControl::MouseDoubleClick(int, int, const IMouseKeys&)
{
    for (int i = 0; i < mBindings.Count(); ++i)
    {
        const double defaultValue = mBindings.BindingDefault(i);
        if (defaultValue < 0.0)
            continue;
        // Bindings without a parameter are skipped, and each reset pushes every binding again
        // through MarkDirty.
        mBindings.SetBindingValue(i, defaultValue);
        MarkDirty(/*push=*/true);
    }
}

double IControl::WheelStep(const IMouseKeys& keys)
{
    return (keys.shift || keys.ctrl) ? kFineWheelStep : kWheelStep;
}

void IControl::MouseWheel(int, int, const IMouseKeys& keys, int notches)
{
    if (mBindings.Count() == 0)
        return;
    // No clamp is applied here, since ValueToSend clamps on push. Three notches with shift add
    // 0.003.
    mBindings.SetBindingValue(0, mBindings.BindingValue(0) + notches * WheelStep(keys));
    MarkDirty(/*push=*/true);
}

void IControl::MouseHover(int, int, const IMouseKeys&)
{
}

void IControl::TakePlugData(const TextBuffer* data, int binding)
{
    mBindings.SetBindingData(binding, data);
    MarkDirty(/*push=*/false);
    mChangedSincePaint = true;
}

void IControl::TakePlugValue(double normalised, int binding)
{
    const double defaultValue = mBindings.BindingDefault(binding);
    // BindingDefault also tells whether a parameter resolves; without one, the value is stored
    // even when it is unchanged.
    if (defaultValue >= 0.0 && normalised == mBindings.BindingValue(binding))
        return;
    mBindings.SetBindingValue(binding, normalised);
    // It is marked dirty without push, so the value is not sent back to the plug-in.
    MarkDirty(/*push=*/false);
    mChangedSincePaint = true;
}

void IControl::AttachTooltip(const TextBuffer* text)
{
    mTooltip.Set(text ? text->Text() : "");
    if (IEditorCanvas* canvas = CanvasOf(mPlug))
        canvas->RegisterTooltip(this, mTooltip.Text());
}

void IControl::TakeUserData(const TextBuffer* data, int binding)
{
    mBindings.SetBindingData(binding, data);
    MarkDirty(/*push=*/true);
    mChangedSincePaint = true;
}

void IControl::TakeUserValue(double normalised, int binding)
{
    const double value = mBindings.BindingValue(binding);
    if (value >= normalised - kUserValueTolerance && value <= normalised + kUserValueTolerance)
        return;
    mBindings.SetBindingValue(binding, normalised);
    MarkDirty(/*push=*/true);
    mChangedSincePaint = true;
}

void IControl::SetHidden(bool hide)
{
    mHidden = hide;
    mChangedSincePaint = true;
    MarkDirty(/*push=*/false);
}

void IControl::SetGrayed(bool gray)
{
    mGrayed = gray;
    // This overwrites whatever weight the blend had at construction, and ungraying always restores
    // 1.
    mBlend.weight = gray ? kGrayedWeight : kNormalWeight;
    MarkDirty(/*push=*/false);
}

bool IControl::ContainsPoint(int x, int y)
{
    // The test uses the target bounds, which may differ from the drawn ones, and an empty target
    // takes no point.
    return !mTargetBounds.Empty() && mTargetBounds.Contains(x, y);
}

void IControl::MarkDirty(bool push)
{
    mDirty = true;
    if (!push)
        return;
    for (int i = 0; i < mBindings.Count(); ++i)
        PushBinding(i);
}

void IControl::MarkClean()
{
    // A Take call sets both flags, so the first MarkClean leaves mDirty true and only the second
    // clears it; a changed control is redrawn once more.
    mDirty = mChangedSincePaint;
    mChangedSincePaint = false;
}

bool IControl::NeedsRedraw()
{
    return mDirty;
}

void IControl::PressAction(int, int, const IMouseKeys&)
{
}

void IControl::ReleaseAction(int, int)
{
}

void IControl::PushBinding(int i)
{
    // Read-only bindings and controls without a plug never send.
    if (!mPlug || mBindings.IsReadOnly(i))
        return;
    const int index = mBindings.EffectiveParamIndex(i);
    if (index < 0)
        return;
    mPlug->SetParameterFromGUI(index, mBindings.ValueToSend(i), mBindings.BindingData(i)->Bytes());
}

void IControl::OpenValuePrompt()
{
    const int index = mBindings.Count() > 0 ? mBindings.EffectiveParamIndex(0) : -1;
    IEditorCanvas* canvas = CanvasOf(mPlug);
    if (index < 0 || mPromptDisabled || !canvas)
        return;
    canvas->PromptControlValue(this, mPlug->ParamAt(index));
    mChangedSincePaint = true;
}

bool IControl::TakeTypedText(const char* text)
{
    if (mBindings.Count() == 0)
        return false;
    TextBuffer typed;
    typed.Set(text ? text : "");
    // The typed text is stored as binding 0's data before parsing, so it stays even when parsing
    // fails and false is returned.
    TakePlugData(&typed, /*binding=*/0);

    const int index = mBindings.EffectiveParamIndex(0);
    const IPlugParam* param = index >= 0 ? mPlug->ParamAt(index) : nullptr;
    double value = 0.0;
    if (!param || !param->ValueFromDisplay(typed.Text(), &value))
        return false;
    // The parsed value is snapped by TypedPosition against the host grid and set inside its own
    // gesture.
    mPlug->BeginParamGesture(index);
    mBindings.SetBindingValue(0, param->TypedPosition(value, mPlug->HostGrid()));
    MarkDirty(/*push=*/true);
    mPlug->EndParamGesture(index);
    return true;
}

// ---- bitmap control ----

IBounds FrameBoundsAt(long long x, long long y, const IBitmapStrip& image)
{
    return IBounds::Spanning(x, y, image.FrameWidth(), image.FrameHeight());
}

int FrameForValue(int frames, double value)
{
    if (frames < 2)
        return 1;
    // Rounds to the nearest of frames 1..frames: 64 frames at v = 0.5 give 63 * 0.5 + 0.5 = 32,
    // frame 33. NaN and negatives give frame 1, and values past 1 give the last frame.
    const double position = (frames - 1) * value + 0.5;
    if (!(position >= 0.0))
        return 1;
    const int frame = (position >= frames ? frames : static_cast<int>(position)) + 1;
    return frame > frames ? frames : frame;
}

// The control's bounds are one frame of the strip, placed at (x, y).
IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, const ParamBindingSet& bindings,
                               const IBitmapStrip& image, const IBlendMode& blend)
    : IControl(plug, FrameBoundsAt(x, y, image), bindings, blend), mImage(image)
{
}

int IBitmapControl::FrameFor(double value) const
{
    return FrameForValue(mImage.frames, value);
}

bool IBitmapControl::Paint(IEditorCanvas* canvas)
{
    canvas->DrawBitmapFrame(&mImage, DrawBounds(), FrameFor(FirstValue()), &BlendMode());
    return true;
}

void IBitmapControl::PressAction(int, int, const IMouseKeys& keys)
{
    if (Bindings().Count() == 0)
        return;
    // A right click, or a left click with ctrl, sets 1; any other press sets 0.
    const bool on = keys.right || (keys.left && keys.ctrl);
    Bindings().SetBindingValue(0, on ? 1.0 : 0.0);
    MarkDirty(/*push=*/true);
}

void IBitmapControl::MouseWheel(int, int, const IMouseKeys&, int notches)
{
    if (notches == 0 || Bindings().Count() == 0)
        return;
    // The wheel sets a fixed value rather than stepping: any notch down gives 1/3 and any notch up
    // gives 2/3.
    Bindings().SetBindingValue(0, notches > 0 ? kBitmapWheelUp : kBitmapWheelDown);
    MarkDirty(/*push=*/true);
}
