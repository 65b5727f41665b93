// Plug-in base: construction and teardown, identity, parameters and the
// editor link. Channels and processing are in Channels.cpp, state and presets
// in IPlugBaseState.cpp.
#include "core/IPlugBase.h"
#include "core/Helpers.h"

#include <cmath>
#include <climits>
#include <cstring>
#include <new>

#include "core/IPlugResources.h"
#include "core/EditorLink.h"

namespace
{
// Room assumed in the text buffers the controller library hands us.
constexpr int kClientTextSize = kIdentityTextLength + 1;
constexpr int kClientValueTextSize = 33;
// Longest host product name we look at.
constexpr int kHostNameSize = 256;

// The bytes every identity of the suite starts with.
constexpr unsigned char kSuiteIdentityPrefix[8] = {'Z', 'e', 'n', 't', 'r', 'i', 'c', 'e'};

// Lowest byte first, through an unsigned copy so shifting a negative code is well defined:
// 0x01020304 is written as 04 03 02 01.
void PutLittleEndian(unsigned char* out, std::int32_t v)
{
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    out[0] = static_cast<unsigned char>(u & 0xFF);
    out[1] = static_cast<unsigned char>((u >> 8) & 0xFF);
    out[2] = static_cast<unsigned char>((u >> 16) & 0xFF);
    out[3] = static_cast<unsigned char>((u >> 24) & 0xFF);
}
} // namespace

// Sixteen bytes: the suite prefix in 0..7, the maker code in 8..11 and the plug-in code in 12..15,
// both little-endian, so the bytes match on any machine byte order.
PluginIdentity PluginIdentity::Make(std::int32_t makerCode, std::int32_t pluginCode)
{
    PluginIdentity identity;
    std::memcpy(identity.bytes, kSuiteIdentityPrefix, sizeof kSuiteIdentityPrefix);
    PutLittleEndian(identity.bytes + 8, makerCode);
    PutLittleEndian(identity.bytes + 12, pluginCode);
    return identity;
}

// Names match after lowering and only as a whole; "dynamics" and "compressor" share one category,
// and null or unknown names fall back to effect.
int CategoryFromName(const char* name)
{
    struct Entry
    {
        const char* name;
        int category;
    };
    static const Entry kCategories[] = {
        {"effect", kCategoryEffect},     {"instrument", kCategoryInstrument}, {"reverb", kCategoryReverb},
        {"dynamics", kCategoryDynamics}, {"compressor", kCategoryDynamics},   {"eq", kCategoryEq},
    };
    // Longer names than the buffer are cut and then match no entry.
    char lower[32];
    LowerCaseCopy(lower, name, static_cast<int>(sizeof lower));
    for (const Entry& entry : kCategories)
    {
        if (std::strcmp(lower, entry.name) == 0)
            return entry.category;
    }
    return kCategoryEffect;
}

IPlugBase::IPlugBase(IPlugResources* resources, int nParams, const char* channelIOString, int nPresets,
                     const char* effectName, const char* productName, const char* makerName, const char* makerUrl,
                     const char* makerEmail, int version, int uniqueId, int makerId, const PluginIdentity* identity,
                     int latency, bool /*doesMidi: kept by the host adapter*/, bool doesChunks, const char* category,
                     bool controllerMapping)
    : mCategory(CategoryFromName(category)), mResources(resources), mUniqueId(uniqueId), mMakerId(makerId),
      mVersion(version), mDoesChunks(doesChunks), mLatency(latency), mControllerMapping(controllerMapping)
{
    // Without an identity the bytes are zero-filled.
    if (identity)
        mIdentity = *identity;
    else
        std::memset(&mIdentity, 0, sizeof mIdentity);
    mEffectName[0] = mProductName[0] = mMakerName[0] = mMakerUrl[0] = mMakerEmail[0] = '\0';

    // The instance owns resources from here on, also when construction
    // fails: everything made so far is released before the failure goes on.
    try
    {
        // Negative preset counts make no slots, and a negative nParams makes no parameters since
        // the loop does not run.
        CreatePresetSlots(nPresets > 0 ? nPresets : 0);
        for (int i = 0; i < nParams; ++i)
        {
            IPlugParam* param = new IPlugParam();
            // The parameter not yet in the list is deleted here, because ReleaseOwned only frees
            // what the list holds.
            if (!mParams.Append(param))
            {
                delete param;
                throw std::bad_alloc();
            }
        }
        CopyText(mEffectName, effectName, sizeof mEffectName);
        CopyText(mProductName, productName, sizeof mProductName);
        CopyText(mMakerName, makerName, sizeof mMakerName);
        CopyText(mMakerUrl, makerUrl, sizeof mMakerUrl);
        CopyText(mMakerEmail, makerEmail, sizeof mMakerEmail);
        ParseChannelIO(channelIOString);
        // The controller connection is made, opened and started only when mapping is enabled;
        // everything else is set up first.
        if (mControllerMapping)
        {
            mConnection = CreateControllerConnection(this);
            mConnection->OpenConnection();
            mConnection->StartConnection();
        }
    }
    catch (...)
    {
        // A failed constructor runs no destructor, so this call is the only release of what was
        // made before the throw.
        ReleaseOwned();
        throw;
    }
}

void IPlugBase::DeleteClient()
{
    // The object is gone on return; the caller must not touch it afterwards.
    delete this;
}

IPlugBase::~IPlugBase()
{
    ReleaseOwned();
}

void IPlugBase::ReleaseOwned()
{
    // Called by the destructor and by the failed constructor; the editor goes first, while
    // parameters and resources still exist, and the pointers are nulled as they go.
    delete mEditor;
    mEditor = nullptr;
    delete mResources;
    mResources = nullptr;
    for (int i = mParams.Count() - 1; i >= 0; --i)
        delete mParams.Get(i);
    FreePresetSlots();
    FreeChannels();
    if (mConnection)
        DestroyControllerConnection(mConnection);
    mConnection = nullptr;
}

// ---- controller-mapping client ----

void IPlugBase::ClientEffectName(char* out)
{
    // At most kClientTextSize - 1 characters reach out.
    CopyText(out, mEffectName, kClientTextSize);
}

void IPlugBase::ClientMakerName(char* out)
{
    CopyText(out, mMakerName, kClientTextSize);
}

void IPlugBase::ClientKindText(char* out)
{
    // Instruments read "Inst", every other category "FX".
    CopyText(out, mCategory == kCategoryInstrument ? "Inst" : "FX", kClientTextSize);
}

ControllerGuid IPlugBase::ClientIdentity()
{
    ControllerGuid guid;
    static_assert(sizeof guid.bytes == sizeof mIdentity.bytes, "identity is 16 bytes");
    // The identity bytes pass through unchanged.
    std::memcpy(guid.bytes, mIdentity.bytes, sizeof guid.bytes);
    return guid;
}

void IPlugBase::ClientLongName(char* out)
{
    if (!out)
        return;
    // Maker, " - ", effect, cut to the text size.
    char text[2 * kIdentityTextLength + 4];
    // Built as maker, separator, effect: maker "M" and effect "Echo" give "M - Echo", then
    // CopyText cuts it to the client size.
    const std::size_t maker = std::strlen(mMakerName);
    std::memcpy(text, mMakerName, maker);
    std::memcpy(text + maker, " - ", 3);
    std::strcpy(text + maker + 3, mEffectName);
    CopyText(out, text, kClientTextSize);
}

void IPlugBase::ClientShortName(char* out)
{
    ClientEffectName(out);
}

int IPlugBase::ClientParamCount()
{
    return NParams();
}

bool IPlugBase::ClientParamInfo(int index, ControllerParamInfo* out)
{
    IPlugParam* param = ParamAt(index);
    if (!param || !out)
        return false;
    CopyText(out->name, param->Name(), static_cast<int>(sizeof out->name));
    // Bounds and step are truncated toward zero: a step of 0.5 is reported as 0.
    out->min = TruncateToInt(param->Min());
    out->max = TruncateToInt(param->Max());
    out->step = TruncateToInt(param->Step());
    return true;
}

float IPlugBase::ClientParamText(int index, char* out)
{
    IPlugParam* param = ParamAt(index);
    if (!param)
        return 0.0f;
    if (out)
        param->FormatValue(param->Value(), /*normalised=*/false, out, kClientValueTextSize);
    // The text shows the plain value, while the return is the normalised position in single
    // precision.
    return static_cast<float>(param->NormalizedValue());
}

void IPlugBase::ClientSetParam(int index, float normalised)
{
    IPlugParam* param = ParamAt(index);
    if (!param)
        return;
    // Applied as given, without snapping to the host grid; then the editor, the host and the
    // change hook hear of it, in that order.
    param->SetFromNormalized(normalised);
    if (mEditor)
        mEditor->UpdateControlsFromPlug(index, normalised, /*normalised=*/true);
    NotifyHostParamChange(index, normalised);
    OnParameterChanged(index);
}

Vorrikt::Connection* IPlugBase::ClientConnection()
{
    return mControllerMapping ? mConnection : nullptr;
}

int IPlugBase::ClientParamKind(int index)
{
    IPlugParam* param = ParamAt(index);
    if (!param)
        return 0;
    switch (param->Kind())
    {
    case kParamBool:
        return 2;
    case kParamInt:
    case kParamEnum:
    case kParamDouble:
    {
        // Two positions when the range holds exactly one whole step.
        const double steps = (param->Max() - param->Min()) / param->Step();
        return (std::isfinite(steps) && steps >= 1.0 && steps < 2.0) ? 2 : 1;
    }
    default:
        return 0;
    }
}

// ---- hooks with defaults ----

void IPlugBase::OnProcessingReset()
{
    // The default only takes and drops the lock.
    LockGuard lock(&mLock);
}

void IPlugBase::OnParameterChanged(int index)
{
    LockGuard lock(&mLock);
    // With mapping enabled, the connection is told which parameter changed.
    if (mControllerMapping && mConnection)
        mConnection->ControllerParamChanged(index, 0);
}

void IPlugBase::OnActiveChanged(bool)
{
    LockGuard lock(&mLock);
}

void IPlugBase::OnMidiMessage(MidiMessage* message)
{
    // By default MIDI passes straight through to the output.
    SendMidiMessage(message);
}

bool IPlugBase::NoteNameFor(int, char* out)
{
    // An empty name and false mean the note has none.
    if (out)
        out[0] = '\0';
    return false;
}

void IPlugBase::SetParameterFromGUI(int index, double normalised, GrowBuffer* data)
{
    LockGuard lock(&mLock);
    IPlugParam* param = ParamAt(index);
    if (!param)
        return;
    // Every editor change lands where the host keeps it: the host's copy,
    // handed back, is then the same setting.
    const double position = HostGrid().Nearest(normalised);
    param->SetFromNormalized(position);
    const GrowBuffer empty(4096);
    // A failed copy leaves the blob empty.
    param->DataBlob().CopyFrom(data ? *data : empty);
    NotifyHostParamChange(index, position);
    if (mEditor)
        mEditor->UpdateControlsFromPlug(index, position, /*normalised=*/true);
    OnParameterChanged(index);
}

void IPlugBase::OnSampleRateChanged(double)
{
}

int IPlugBase::HostId()
{
    return mHostKind;
}

void IPlugBase::OnEditorRectDrawn(const IBounds&)
{
}

bool IPlugBase::OnEditorKey(int, IMouseKeys*)
{
    return false;
}

void IPlugBase::AttachEditor(EditorLink* editor)
{
    if (!editor)
        return;
    // Each control is moved to its parameter's normalised position under the lock; only then is
    // the draw surface made, outside the lock, once the controls hold their values.
    mEditor = editor;
    {
        LockGuard lock(&mLock);
        for (int i = 0; i < NParams(); ++i)
            editor->UpdateControlsFromPlug(i, mParams.Get(i)->NormalizedValue(), /*normalised=*/true);
    }
    editor->CreateDrawSurface();
}

void IPlugBase::SetLatencyFrames(int frames)
{
    mLatency = frames;
}

// ---- parameters and identity ----

IPlugParam* IPlugBase::ParamAt(int index) const
{
    return mParams.Get(index);
}

int IPlugBase::NParams() const
{
    return mParams.Count();
}

int IPlugBase::PluginVersion(bool decimal) const
{
    if (!decimal)
        return mVersion;
    // The decimal form uses only the low two bytes: 0x0102 gives 1 * 1000 + 2 * 100 = 1200; higher
    // bits are ignored.
    const int major = (mVersion >> 8) & 0xFF;
    const int minor = mVersion & 0xFF;
    return major * 1000 + minor * 100;
}

void IPlugBase::ChangeSampleRate(double rate)
{
    // The hook fires only when the rate differs exactly; a NaN never compares equal, so it fires
    // on every such call.
    if (rate == mSampleRate)
        return;
    mSampleRate = rate;
    OnSampleRateChanged(rate);
}

void IPlugBase::AnnounceAllParams()
{
    // Every parameter is announced through the change hook before the processing reset hook runs.
    for (int i = 0; i < NParams(); ++i)
        OnParameterChanged(i);
    OnProcessingReset();
}

void IPlugBase::MoveParamsOntoHostGrid()
{
    LockGuard lock(&mLock);
    for (int i = 0; i < NParams(); ++i)
    {
        IPlugParam* param = mParams.Get(i);
        // Each parameter is snapped under the lock; neither the host nor the editor is notified
        // here.
        param->SetFromNormalized(HostGrid().Nearest(param->NormalizedValue()));
    }
}

void IPlugBase::RefreshEditorParams()
{
    if (!mEditor)
        return;
    for (int i = 0; i < NParams(); ++i)
        mEditor->UpdateControlsFromPlug(i, mParams.Get(i)->Value(), /*normalised=*/false);
}

void IPlugBase::SetHost(const char* name, int version)
{
    char bounded[kHostNameSize];
    // At most 255 characters reach the host lookup; a null name becomes "" and identifies as
    // unknown.
    CopyText(bounded, name, kHostNameSize);
    mHostKind = IdentifyHost(bounded);
    mHostVersion = version;
}
