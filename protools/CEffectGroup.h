// The group of effect plug-ins: the DSP process group with the group's
// identity (maker name and ID, product name, version), the gestalt codes
// the group answers for every type, the base name the instances' control
// names hang under, the search for the mono or stereo variant of a
// plug-in, and the maker check on chunk records. A group class derived
// from it registers its effect types in RegisterEffectTypes.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]); construction and Initialize run before the lock
// exists. Out-arguments and records come from the host: a null one is left
// alone (a null chunk record is refused as a foreign one).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "protools/CDSPProcessGroup.h"

class CEffectType;

class CEffectGroup : public CDSPProcessGroup
{
public:
    // Gestalt 28 answers 2 for a value of 'midi' on entry, else 0.
    static constexpr std::int32_t kGestaltMidi = 28;
    // GetTypeInfoByIndex for a type that is no effect type.
    static constexpr std::int32_t kErrNotAnEffect = -77;
    // FindMatchingType: a first argument of -3 takes the type's own channel
    // counts.
    static constexpr std::int32_t kMatchOwnChannels = -3;
    // FindMatchingTypeForFormats: a stereo flag that leaves the format open.
    static constexpr std::int32_t kAnyStem = -1;
    // Room GetBaseName writes: 255 characters and a terminator.
    static constexpr std::size_t kBaseNameSize = 256;

    // [host, allocates] Empty names, maker ID and version 0, no gestalts.
    CEffectGroup();
    // [host] Names and gestalts freed, then the DSP group's teardown.
    ~CEffectGroup() override;

    // ---- identity
    // [host] The version.
    std::int32_t GetGroupVersion() override;
    // [host] The maker name fitted to maxLength, length-prefixed.
    std::int32_t GetManufacturerName(std::int16_t maxLength, char* out) override;
    // [host] The product name fitted to maxLength, length-prefixed.
    std::int32_t GroupProductName(unsigned char* out, std::int32_t maxLength) override;
    // [host] The group's maker ID and the product and type IDs of the
    // effect type at that 1-based position; kErrNoSuchType (thrown) without one,
    // -77 for a type that is no effect type.
    std::int32_t GetTypeInfoByIndex(std::int32_t index, std::uint32_t* outMaker, std::uint32_t* outProduct,
                                    std::uint32_t* outType) override;
    // [host] 3.
    std::int32_t HostRoutine75() override;

    // ---- chunks: the record's group fields
    // [host] The version and maker ID stamped into the record, then the
    // type's and instance's chunk.
    std::int32_t GetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record) override;
    // [host] kErrForeignChunk for a record of another maker; else the type's answer.
    std::int32_t SetChunk(TypeID type, InstanceID instance, std::uint32_t chunk, SFicPlugInChunk* record) override;
    std::int32_t CompareChunk(TypeID type, InstanceID instance, SFicPlugInChunk* record, std::uint8_t* out) override;

    // ---- matching variants
    // [host] The effect type that serves a channel layout for the plug-in
    // the record names: a of -3 takes the named type's kind b and channel
    // counts, else kind and counts come from the type and a, b. Counts
    // other than 1 or 2 answer 0 and change nothing. kErrNoSuchType (thrown) for an
    // unknown type, kErrNotEffectType for one that is no effect type.
    std::int32_t FindMatchingType(SFicPlugInSpec* plugIn, std::int32_t a, std::int32_t b) override;
    // [host] Walks the listed types, writing each effect type's type and
    // product ID into the record, until a variant of the same effect (plug-in
    // and product ID) matches the kind and stereo flags (a flag of -1 leaves
    // that side open, and the channel counts must match): 0, else kErrNotEffectType.
    // kErrNotEffectType also for another maker or a named type that is no effect type;
    // kErrNoSuchType (thrown) for an unknown one.
    std::int32_t FindMatchingTypeForFormats(SFicPlugInSpec* plugIn, std::int32_t x, std::int32_t inCount,
                                            std::int32_t outCount, std::int32_t inStereo,
                                            std::int32_t outStereo) override;

    // ---- gestalts
    // [host] 28: 2 for 'midi' on entry, else 0; a group gestalt: 1 for any
    // type; otherwise 0, then the type's answer (kErrNoSuchType without the type).
    std::int32_t GetGestalt(TypeID type, std::int32_t code, std::int32_t* inOut) override;

    // ---- types
    // [host, allocates] RegisterEffectTypes.
    void CreateTypes() override;
    // [host, allocates] Registers the group's effect types.
    virtual void RegisterEffectTypes() = 0;

    // [host, allocates] "Plug-Ins/" + maker + "/" + product + "/" + the
    // version's low byte, built on first use and kept; at most 255
    // characters of it copied into out (kBaseNameSize bytes), terminated.
    void GetBaseName(char* out);

    // [host] The identity, for the group's own use and tests.
    const std::string& MakerName() const { return mMakerName; }
    FourCharCode MakerID() const { return mMakerID; }
    const std::string& ProductName() const { return mProductName; }
    std::int32_t Version() const { return mVersion; }
    const std::set<std::int32_t>& GroupGestalts() const { return mGroupGestalts; }

protected:
    // [host, allocates] Set by the derived group's constructor.
    void SetIdentity(const char* makerName, FourCharCode makerID, const char* productName, std::int32_t version);
    void AddGroupGestalt(std::int32_t code) { mGroupGestalts.insert(code); }

private:
    // The effect type named by the record's type ID: kErrNoSuchType (thrown) without
    // one, null when it is no effect type.
    CEffectType* NamedType(const SFicPlugInSpec* plugIn);
    // Whether type serves kind x with the formats asked for.
    static bool ServesFormats(CEffectType& type, std::int32_t x, std::int32_t inCount, std::int32_t outCount,
                              std::int32_t inStereo, std::int32_t outStereo);
    // kErrForeignChunk unless the record carries the group's maker.
    std::int32_t CheckMaker(const SFicPlugInChunk* record) const;

    std::string mMakerName;
    FourCharCode mMakerID = 0;
    std::string mProductName;
    std::int32_t mVersion = 0;
    std::set<std::int32_t> mGroupGestalts;
    std::string mBaseName;
};
