// An effect type: one registrable variant of an effect as the host lists
// it (the suite's group registers a mono and a stereo one per effect). It
// adds to the DSP process type the effect's identity, its gestalts and its
// input and output description. CEffectTypeRTAS is the native-processing
// variant: its instances are CEffectProcessRTAS objects that publish
// themselves to the host's native engine when they are created.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]). Out-arguments come from the host: a null one is
// left alone.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "protools/CDSPProcessType.h"

class CEffectType : public CDSPProcessType
{
public:
    // Makes a new instance of the type (as its process part), or null.
    using CreateProcFunction = CProcess* (*)();

    // The gestalt codes the type answers itself or adds with others.
    static constexpr std::int32_t kGestaltSidechain = 5;
    static constexpr std::int32_t kGestaltEffect = 7;
    static constexpr std::int32_t kGestaltCategory = 21;
    static constexpr std::int32_t kGestaltStemFormats = 29;
    static constexpr std::int32_t kGestalt30 = 30;
    static constexpr std::int32_t kGestalt32 = 32;
    static constexpr std::int32_t kGestalt38 = 38;
    static constexpr std::int32_t kGestaltStems = 41;
    // The process-type kind of an effect type.
    static constexpr std::int32_t kEffectKind = 3;
    // Every effect type's plug-in ID.
    static constexpr FourCharCode kPlugInID = MakeFourCharCode("grID");

    // [host, allocates] Plug-in ID 'grID', channel counts 0, gestalt 32's
    // answer 1, kind 3 (effect), gestalt 7 declared.
    CEffectType(FourCharCode typeID, FourCharCode productID, std::uint32_t category);
    ~CEffectType() override;

    // ---- the type's answers
    // [host] TypeID; also the engine's slot.
    std::int32_t PT_THISCALL GetTypeID(::TypeID* out) override;
    // [host] Name cut to maxLength, length-prefixed.
    std::int32_t GetTypeName(std::int32_t maxLength, unsigned char* out) override;
    // [host] Input, output and extra stem formats.
    std::int32_t GetStemFormats(SFicPlugInStemFormats* out) override;
    // [host] The channel counts, 16-bit.
    std::int32_t GetInputChannelCount(std::int16_t* out) override;
    std::int32_t GetOutputChannelCount(std::int16_t* out) override;
    // [host] 21: the category; 32: Gestalt32Answer; else 1 for a declared
    // code (5: the input count + 1), 0 otherwise. Always 0.
    std::int32_t GetGestalt(std::int32_t code, std::int32_t* out) override;
    // [host] ResourceName when set, else the type ID's four characters.
    std::int32_t GetResourceName(unsigned char* out) override;
    // [host] kErrNoSuchProcess without such an effect instance, else 0.
    std::int32_t Routine15(InstanceID instance, EventRecord* event) override;
    // [host] Product, type and chunk ID stamped into the record, then the
    // instance's chunk.
    std::int32_t GetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record) override;
    // [host] kErrForeignChunk for a record of another product (or none); else the
    // instance's answer. The variants of one effect share their product.
    std::int32_t SetChunk(InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record) override;
    std::int32_t CompareChunk(InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out) override;
    // [host, allocates] Declares a gestalt; 41 also declares 30.
    virtual void AddGestalt(std::int32_t code);
    // [host, allocates] CreateProc's instance, or null.
    CProcess* PT_THISCALL NewProcessObject() override;

    // ---- set by the group when it registers the type ([host, allocates])
    void SetName(const char* name);
    void SetGestalt32Answer(std::int32_t answer) { mGestalt32Answer = answer; }
    void SetStemFormats(std::int32_t input, std::int32_t output, std::int32_t extra);
    void SetChannelCounts(std::int32_t inputs, std::int32_t outputs);
    void SetCreateProc(CreateProcFunction create) { mCreateProc = create; }
    // The address of the group's host data (the field the host's value is
    // kept in): its first word goes to every new native instance. Not
    // owned.
    void SetHostData(const void* data) { mHostData = data; }

    // ---- [host] the fields
    const std::set<std::int32_t>& Gestalts() const { return mGestalts; }
    bool HasGestalt(std::int32_t code) const { return mGestalts.count(code) != 0; }
    const std::string& Name() const { return mName; }
    FourCharCode TypeID() const { return mTypeID; }
    FourCharCode ProductID() const { return mProductID; }
    FourCharCode PlugInID() const { return mPlugInID; }
    std::uint32_t Category() const { return mCategory; }
    std::int32_t InputChannels() const { return mInputChannels; }
    std::int32_t OutputChannels() const { return mOutputChannels; }
    std::int32_t InputStemFormat() const { return mInputStemFormat; }
    std::int32_t OutputStemFormat() const { return mOutputStemFormat; }
    std::int32_t ExtraStemFormat() const { return mExtraStemFormat; }
    CreateProcFunction CreateProc() const { return mCreateProc; }
    const std::string& ResourceName() const { return mResourceName; }
    std::int32_t Gestalt32Answer() const { return mGestalt32Answer; }
    const void* HostData() const { return mHostData; }
    // [host] The first word at HostData, 0 without one.
    std::uint32_t HostDataWord() const;

protected:
    // [host, allocates] The name the type's resources are kept under.
    void SetResourceName(const char* name);
    // [host, allocates] Inserts code, and 30 with 41.
    void InsertGestalt(std::int32_t code);

private:
    std::set<std::int32_t> mGestalts;
    std::string mName;
    FourCharCode mTypeID;
    FourCharCode mProductID;
    FourCharCode mPlugInID = kPlugInID;
    std::uint32_t mCategory;
    std::int32_t mInputChannels = 0;
    std::int32_t mOutputChannels = 0;
    std::int32_t mInputStemFormat = 0;
    std::int32_t mOutputStemFormat = 0;
    std::int32_t mExtraStemFormat = 0;
    CreateProcFunction mCreateProc = nullptr;
    std::string mResourceName;
    std::int32_t mGestalt32Answer = 1;
    const void* mHostData = nullptr;
};

// The native-processing effect type.
class CEffectTypeRTAS : public CEffectType, public virtual CProcessType
{
public:
    // [host, allocates] As an effect type.
    CEffectTypeRTAS(FourCharCode typeID, FourCharCode productID, std::uint32_t category);
    ~CEffectTypeRTAS() override;

    // [host, allocates] 41 also declares 30 and 38.
    void AddGestalt(std::int32_t code) override;
    // [host, allocates] The process type's creation, then the new instance
    // publishes itself to the native engine (CreateNativeAdaptor) with the
    // type's identity. -77 for an instance that is no native effect
    // instance; an instance whose publishing fails is removed and released
    // again, and the failure answered.
    std::int32_t CreateProcess(std::int32_t* outInstance) override;
    // [host] The process type's plain removal: no DSP to release.
    std::int32_t DeleteProcess(InstanceID instance) override;

    // The answer for a new instance that is no native effect instance.
    static constexpr std::int32_t kErrNotNativeInstance = -77;

private:
    // [host, allocates] The instance's native adaptor made and published
    // with the type's identity; -77 for an instance that is no native
    // effect instance.
    std::int32_t PublishProcess(InstanceID instance);
};
