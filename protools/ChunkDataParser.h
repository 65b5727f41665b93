// Chunks: the record in which Pro Tools keeps one saved chunk of an
// instance (a 56-byte header, then the data), and the reader and writer of
// the controls chunk 'elck' "Complete Controls State": a marker, then one
// entry per control (type prefix and name, padding, a big-endian value).
//
// Records come from session files on disk: every read is bounded by the
// data the record's own size announces, and a damaged or foreign record
// yields no entries rather than a crash.
//
// Calling contexts as defined in core/IPlugBase.h. The parser belongs to
// one process instance and runs on its [host] calls under the group lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protools/HostCall.h"

// The host's chunk record. Header fields are 32-bit words in the machine's
// byte order; the data follows the header.
struct SFicPlugInChunk
{
    std::int32_t totalSize; // header + data, in bytes
    std::int32_t version;   // the group's version
    FourCharCode makerID;   // 'MRVT'
    FourCharCode productID; // the plug-in's code
    FourCharCode typeID;    // the code (stereo) or the code + 1 (mono)
    FourCharCode chunkID;   // which chunk
    std::int32_t zero;      // 0
    std::uint8_t host[28];  // the host's, neither written nor read
};

constexpr std::int32_t kChunkHeaderSize = 56;
static_assert(sizeof(SFicPlugInChunk) == kChunkHeaderSize, "the data starts at byte 56");
static_assert(offsetof(SFicPlugInChunk, totalSize) == 0 && offsetof(SFicPlugInChunk, version) == 4 &&
                  offsetof(SFicPlugInChunk, makerID) == 8 && offsetof(SFicPlugInChunk, productID) == 12 &&
                  offsetof(SFicPlugInChunk, typeID) == 16 && offsetof(SFicPlugInChunk, chunkID) == 20 &&
                  offsetof(SFicPlugInChunk, zero) == 24 && offsetof(SFicPlugInChunk, host) == 28,
              "chunk record header fields at the host's offsets");

// [any thread, lock-free] The data bytes behind the header.
inline std::uint8_t* ChunkRecordData(SFicPlugInChunk* record)
{
    return reinterpret_cast<std::uint8_t*>(record) + kChunkHeaderSize;
}
inline const std::uint8_t* ChunkRecordData(const SFicPlugInChunk* record)
{
    return reinterpret_cast<const std::uint8_t*>(record) + kChunkHeaderSize;
}

// [any thread, lock-free] The data size the record announces (total size -
// 56, negative for a record smaller than its header); -56 for a null one.
std::int64_t ChunkRecordDataSize(const SFicPlugInChunk* record);

// [any thread, lock-free] Whether a record handed in to be set or compared
// is ours: 0, or kErrForeignChunk for a null record, one smaller than its header, or
// another maker's or product's.
std::int32_t CheckChunkRecord(const SFicPlugInChunk* record, FourCharCode makerID, FourCharCode productID);

// The controls chunk.
constexpr FourCharCode kControlsChunkID = MakeFourCharCode("elck");
constexpr const char* kControlsChunkName = "Complete Controls State";
constexpr std::uint32_t kControlsChunkMarker = 0x01010101u;
// Longest entry text (type prefix and name) read from or written to a
// chunk, and so the longest name.
constexpr int kChunkEntryTextLength = 255;
constexpr int kChunkNameLength = kChunkEntryTextLength - 2;

// [host][allocates] A control's entry name: the four characters of its id,
// the most significant first.
std::string ControlEntryName(FourCharCode id);

class ChunkDataParser
{
public:
    // Entry types as the parser keeps them.
    enum EntryType : std::int32_t
    {
        kFloat = 1,
        kLong = 2,
        kDouble = 3,
        kShort = 4
    };

    ChunkDataParser() = default;
    ChunkDataParser(const ChunkDataParser&) = delete;
    ChunkDataParser& operator=(const ChunkDataParser&) = delete;
    virtual ~ChunkDataParser() = default; // [host]

    // [host] No entries, search cursor reset.
    void ClearChunkData();
    // [host][allocates] Append an entry; a null name is empty, a longer one
    // than kChunkNameLength is cut (as a reader would cut it).
    void AddDouble(const char* name, double value);
    void AddLong(const char* name, std::int32_t value);

    // [host] True and the value when an entry has exactly this name and the
    // type asked for; false otherwise (also for a name of another type). The
    // search resumes after the last hit, so entries asked for in their
    // order are found at the first comparison.
    bool FindDouble(const char* name, double* out);
    bool FindLong(const char* name, std::int32_t* out);

    // [host] The data size of the entries: the marker, then per entry its
    // padded prefix and name and its value. At most 2^31 - 1 - 56.
    std::int32_t ChunkDataSize() const;
    // [host] Writes the total size, the marker and the entries (big-endian)
    // into a record of capacity bytes (header included): 0; kErrChunkWriteFailed when the
    // record cannot hold them (nothing written) or the writing failed;
    // kErrMissingObject for a null record.
    std::int16_t WriteChunkData(SFicPlugInChunk* record, std::int32_t capacity);
    // [host][allocates] Replaces the entries with those of the record.
    // Nothing is read outside the data the record announces. None for a
    // null record, data of 4 bytes or less or no marker; none either for
    // damaged data: an entry cut off by the end of the data (its name
    // without terminator, its value short) or of an unknown type. A zero
    // byte where an entry would start ends the entries. An entry whose text
    // is shorter than its prefix, or whose value is not finite, is skipped;
    // a text longer than kChunkEntryTextLength is cut, and the next entry is
    // found past its real end.
    void ReadChunkData(const SFicPlugInChunk* record);

    // [host] The number of entries.
    int EntryCount() const { return static_cast<int>(mEntries.size()); }

private:
    struct Entry
    {
        std::string name;
        EntryType type;
        double real;        // kDouble, kFloat
        std::int32_t whole; // kLong, kShort
    };

    // The data size of the entries, however large.
    std::int64_t DataSize() const;
    // Index of the entry with this name, searched from after the cursor
    // round to it; the cursor moves to a hit. -1 when none.
    int FindEntry(const char* name);
    void WriteEntries(std::uint8_t* data, std::int32_t size) const;
    // What reading one entry found.
    enum class ReadResult
    {
        kEntry,  // appended or skipped; *pos after it
        kEnd,    // the entries end here
        kDamaged // the data is not a chunk we can read
    };
    // Reads the entry at *pos of the data (size bytes).
    ReadResult ReadEntry(const std::uint8_t* data, std::int64_t size, std::int64_t* pos);

    std::int32_t mCursor = -1; // index of the last entry found
    std::vector<Entry> mEntries;
};
