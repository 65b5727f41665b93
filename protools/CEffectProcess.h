// The process instance of an effect: the master bypass, the instance's
// chunks with the controls chunk 'elck' "Complete Controls State", the
// channel counts taken from its type, meters, stems and the sidechain
// flag. The suite's instances build on it and add their controls in
// CreateEffectControls.
//
// Chunks come from session files on disk: a record is checked against the
// instance's maker and product before it is read, every read stays inside
// the data the record announces, and a damaged record changes nothing.
//
// Every operation runs on [host] calls under the group lock the dispatcher
// holds ([caller locks]).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protools/CDSPProcess.h"
#include "protools/ChunkDataParser.h"

class CPluginControl;

class CEffectProcess : public CDSPProcess
{
public:
    // [host, allocates] The chunk list holds the controls chunk.
    CEffectProcess();
    ~CEffectProcess() override;

    // [host, allocates] Channel counts, kind and sidechain input from the
    // type; the controls (CreateEffectControls); then the base's control
    // names and listeners, which see every control.
    void InitializeProcess() override;

    // ---- operations appended for effects
    virtual std::int32_t Routine17() { return 0; } // [host] 0
    // [host, allocates] Adds the instance's controls; none here.
    virtual void CreateEffectControls() {}
    // [host] Whether the instance uses a key the view left; false.
    virtual bool HandleKey(EventRecord* /*event*/) { return false; }
    // [host] The control's value from the read chunk, applied directly or
    // set as the host would: 0 and nothing changed when the chunk has no
    // entry for it; kErrUnknown for a control neither continuous nor discrete.
    virtual std::int32_t ApplyChunkControl(std::int32_t control, bool applyDirectly);
    // [host, allocates] The record's entries into the parser; 0.
    virtual std::int32_t ReadControlsChunk(const SFicPlugInChunk* record);
    virtual void SidechainConnected() { mSidechainConnected = true; }     // [host]
    virtual void SidechainDisconnected() { mSidechainConnected = false; } // [host]

    // ---- bypass
    // [host] Control 1 is the master bypass; a discrete one is kept out of
    // the controls chunk.
    void DefineMasterBypass();
    std::int32_t BypassControlIndex(std::int32_t* out) override;
    // [host] Engaged when the bypass control's value reads as on.
    std::int32_t BypassEngaged(std::int32_t control, std::uint8_t* out) override;
    std::int32_t SetMasterBypass(std::int32_t control, std::uint8_t on) override;

    std::int32_t ViewKeyDown(EventRecord* event, std::uint8_t* handled) override;

    // ---- meters and stems: none in the suite
    std::int32_t GetNumMeters(std::int32_t* out) override;
    std::int32_t HasClipped(std::uint8_t* out) override;
    std::int32_t ClearClip() override;
    std::int32_t GetNumStems(std::int32_t* out) override;
    std::int32_t GetStemInfo(std::int32_t index, SFicPlugInStemInfo* out) override;

    // ---- chunks, numbered from 1; the controls chunk is hidden when no
    // control is saved in it
    // [host, allocates] Appends a chunk to the list.
    void RegisterChunk(FourCharCode id, const char* name);
    std::int32_t GetNumChunks(std::int32_t* out) override;
    std::int32_t GetChunkID(std::int32_t index, std::uint32_t* out) override;
    // [host] The chunk's name as a length-prefixed text (at most 255
    // characters); an unknown id leaves out alone.
    std::int32_t GetChunkName(std::uint32_t chunk, std::uint8_t* out) override;
    std::int32_t Routine108(std::int32_t selector, std::uint8_t* text) override;
    std::int32_t GetChunkSize(std::uint32_t chunk, std::int32_t* out) override;
    // [host] Writes the controls chunk into a record of the size
    // GetChunkSize answered.
    std::int32_t GetChunk(std::uint32_t chunk, SFicPlugInChunk* record) override;
    // [host] Applies the record's values to every control but the bypass;
    // kErrForeignChunk for a record of another maker or product or smaller than its
    // header.
    std::int32_t SetChunk(std::uint32_t chunk, SFicPlugInChunk* record) override;
    // [host] Equal when every saved control displays the record's value.
    std::int32_t CompareChunk(SFicPlugInChunk* record, std::uint8_t* out) override;
    // [host, allocates] The parser filled with the saved controls' values.
    void BuildControlsChunk();

    // [host] The base name the host knows the instance by: empty until the
    // effect group gives one.
    std::string GetBaseName() override;

    // [host] For the host and tests.
    bool IsSidechainConnected() const { return mSidechainConnected; }
    std::int32_t SavedControlCount() const { return mSavedControlCount; }
    std::int32_t SidechainInput() const { return mSidechainInput; }

protected:
    // [host, allocates] Keeps a control id out of the controls chunk.
    void ExcludeFromChunk(FourCharCode id) { mExcludedIDs.insert(id); }

private:
    struct Chunk
    {
        FourCharCode id;
        std::string name;
    };
    // Whether the controls chunk is left out of the numbering.
    bool ControlsChunkHidden() const { return mSavedControlCount <= 0; }
    // The chunk with this id, or null.
    const Chunk* FindChunk(FourCharCode id) const;
    // Whether control n is kept in the controls chunk.
    bool IsSaved(std::int32_t control) const;
    // 0, or kErrForeignChunk when the record is not the instance's.
    std::int32_t CheckRecord(const SFicPlugInChunk* record) const;
    std::int32_t ControlsChunkSize();
    bool ControlMatches(std::int32_t control);

    ChunkDataParser mParser;
    bool mSidechainConnected = false;
    std::int32_t mSidechainInput = 0;
    std::int32_t mBypassControl = 0;
    std::vector<Chunk> mChunks;
    std::vector<std::int32_t> mChunkSizeSlots;
    bool mCustomChunk = false;
    std::int32_t mControlsChunkSize = 0;
    std::set<FourCharCode> mExcludedIDs;
    std::int32_t mSavedControlCount = 0;
    std::int32_t mKind = 0;
    SFicPlugInStemFormats mStemFormats = {};
};
