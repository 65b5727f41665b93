/*
 * Turns the parser's named entries into the data of a chunk record and rebuilds them from one.
 * Writing sizes the entries with DataSize, checks the record's capacity, then WriteEntries lays
 * down the marker and, for each entry, a two-character type prefix, the name, a zero terminator,
 * padding to a multiple of 4 and a big-endian value slot. Reading clears the entries, checks the
 * marker, then calls ReadEntry until the data ends, a zero byte ends the entries, or damage clears
 * everything. Both directions use the kEntryFormats table, so the offsets the writer produces are
 * the offsets the reader finds.
 */
#include "protools/ChunkDataParser.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "protools/CDAEError.h"

namespace
{
// How each entry type is written: its prefix, the bytes of its value slot
// and the bytes of the value in it.
struct EntryFormat
{
    ChunkDataParser::EntryType type;
    char prefix[3];
    int slotBytes;
    int valueBytes;
};

// One row per type, searched by FormatOf and FormatOfPrefix, so each type and each first prefix
// character should appear only once. kShort keeps a 4-byte slot but writes only 2 value bytes; the
// other 2 stay zero.
constexpr EntryFormat kEntryFormats[] = {
    {ChunkDataParser::kFloat, "f_", 4, 4},
    {ChunkDataParser::kLong, "l_", 4, 4},
    {ChunkDataParser::kDouble, "d_", 8, 8},
    {ChunkDataParser::kShort, "s_", 4, 2},
};

const EntryFormat& FormatOf(ChunkDataParser::EntryType type)
{
    for (const EntryFormat& format : kEntryFormats)
        if (format.type == type)
            return format;
    // A type missing from the table falls back to the float row.
    return kEntryFormats[0];
}

// The format whose prefix starts with the character; null when none does.
const EntryFormat* FormatOfPrefix(std::uint8_t first)
{
    // Only the first character picks the format, so a text starting with 'd' reads as a double
    // whatever its second character is.
    for (const EntryFormat& format : kEntryFormats)
        if (static_cast<std::uint8_t>(format.prefix[0]) == first)
            return &format;
    return nullptr;
}

constexpr std::int64_t kMarkerBytes = 4;
// Caps the data size so that data plus the 56-byte header still fits the 32-bit totalSize field.
constexpr std::int64_t kMaxDataSize = INT32_MAX - kChunkHeaderSize;

std::int64_t RoundUp4(std::int64_t n)
{
    return (n + 3) / 4 * 4;
}

// Bytes of an entry with a name of nameLength characters.
std::int64_t EntryBytes(std::int64_t nameLength, const EntryFormat& format)
{
    // The 3 covers the two prefix characters and the zero terminator. For a 4-character name and a
    // double, RoundUp4(7) = 8 text bytes plus an 8-byte slot gives 16 bytes.
    return RoundUp4(nameLength + 3) + format.slotBytes;
}

void WriteBigEndian(std::uint8_t* out, std::uint64_t value, int bytes)
{
    // Fills from the last byte backwards, so the least significant byte lands at out[bytes - 1].
    // With bytes 2, only the low 16 bits of value are written.
    for (int i = bytes - 1; i >= 0; --i)
    {
        out[i] = static_cast<std::uint8_t>(value & 0xFFu);
        value >>= 8;
    }
}

std::uint64_t ReadBigEndian(const std::uint8_t* in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | in[i];
    return value;
}

std::uint64_t DoubleBits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double DoubleFromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string EntryName(const char* name)
{
    // A null name becomes empty. A longer name keeps its first kChunkNameLength (253) characters,
    // so with its 2-character prefix it fits the reader's 255-character text limit.
    std::string text = name ? name : "";
    if (text.size() > static_cast<std::size_t>(kChunkNameLength))
        text.resize(kChunkNameLength);
    return text;
}
} // namespace

std::int64_t ChunkRecordDataSize(const SFicPlugInChunk* record)
{
    return static_cast<std::int64_t>(record ? record->totalSize : 0) - kChunkHeaderSize;
}

std::int32_t CheckChunkRecord(const SFicPlugInChunk* record, FourCharCode makerID, FourCharCode productID)
{
    if (!record || ChunkRecordDataSize(record) < 0 || record->makerID != makerID || record->productID != productID)
        return kErrForeignChunk;
    return kNoErr;
}

std::string ControlEntryName(FourCharCode id)
{
    std::string name(4, '\0');
    // Shifts by 24, 16, 8 and 0, so the most significant byte becomes the first character. Zero
    // bytes stay in the string, which is always 4 characters long.
    for (int i = 0; i < 4; ++i)
        name[i] = static_cast<char>((id >> (8 * (3 - i))) & 0xFFu);
    return name;
}

void ChunkDataParser::ClearChunkData()
{
    mEntries.clear();
    mCursor = -1;
}

void ChunkDataParser::AddDouble(const char* name, double value)
{
    mEntries.push_back(Entry{EntryName(name), kDouble, value, 0});
}

void ChunkDataParser::AddLong(const char* name, std::int32_t value)
{
    mEntries.push_back(Entry{EntryName(name), kLong, 0.0, value});
}

int ChunkDataParser::FindEntry(const char* name)
{
    const int count = EntryCount();
    // A cursor on the last entry, or out of range, restarts the search at index 0.
    if (mCursor >= count - 1 || mCursor < -1)
        mCursor = -1;
    const std::string wanted = name ? name : "";
    // Steps 1 to count visit every entry once, starting just after the cursor: with 3 entries and
    // the cursor at 1, the order is 2, 0, 1. With no entries the loop never runs, so the modulo
    // never divides by zero.
    for (int step = 1; step <= count; ++step)
    {
        const int i = (mCursor + step) % count;
        if (mEntries[i].name == wanted)
        {
            mCursor = i;
            return i;
        }
    }
    return -1;
}

bool ChunkDataParser::FindDouble(const char* name, double* out)
{
    const int i = FindEntry(name);
    // A name found with another type still moves the cursor, but the answer is false.
    if (i < 0 || mEntries[i].type != kDouble)
        return false;
    if (out)
        *out = mEntries[i].real;
    return true;
}

bool ChunkDataParser::FindLong(const char* name, std::int32_t* out)
{
    const int i = FindEntry(name);
    if (i < 0 || mEntries[i].type != kLong)
        return false;
    if (out)
        *out = mEntries[i].whole;
    return true;
}

std::int64_t ChunkDataParser::DataSize() const
{
    std::int64_t size = kMarkerBytes;
    for (const Entry& entry : mEntries)
        size += EntryBytes(static_cast<std::int64_t>(entry.name.size()), FormatOf(entry.type));
    return size;
}

std::int32_t ChunkDataParser::ChunkDataSize() const
{
    const std::int64_t size = DataSize();
    return static_cast<std::int32_t>(size < kMaxDataSize ? size : kMaxDataSize);
}

std::int16_t ChunkDataParser::WriteChunkData(SFicPlugInChunk* record, std::int32_t capacity)
{
    if (!record)
        return kErrMissingObject;
    const std::int64_t size = DataSize();
    // Compared in 64 bits, so a large entry list cannot wrap past capacity; nothing is written on
    // this path.
    if (size + kChunkHeaderSize > capacity)
        return kErrChunkWriteFailed;
    record->totalSize = static_cast<std::int32_t>(size + kChunkHeaderSize);
    try
    {
        WriteEntries(ChunkRecordData(record), static_cast<std::int32_t>(size));
    }
    catch (...)
    {
        return kErrChunkWriteFailed;
    }
    return kNoErr;
}

void ChunkDataParser::WriteEntries(std::uint8_t* data, std::int32_t size) const
{
    // Zeroing first provides each name's terminator, its padding and the unused half of a short
    // slot.
    std::memset(data, 0, static_cast<std::size_t>(size));
    WriteBigEndian(data, kControlsChunkMarker, 4);
    std::int64_t pos = kMarkerBytes;
    for (const Entry& entry : mEntries)
    {
        const EntryFormat& format = FormatOf(entry.type);
        std::memcpy(data + pos, format.prefix, 2);
        std::memcpy(data + pos + 2, entry.name.data(), entry.name.size());
        // pos stays a multiple of 4, so this skips exactly the RoundUp4(name + 3) bytes that
        // EntryBytes counted: a 4-character name at pos 4 puts its value at 12.
        pos = RoundUp4(pos + static_cast<std::int64_t>(entry.name.size()) + 3);
        switch (entry.type)
        {
        case kDouble:
            WriteBigEndian(data + pos, DoubleBits(entry.real), format.valueBytes);
            break;
        case kFloat:
            WriteBigEndian(data + pos, FloatBits(static_cast<float>(entry.real)), format.valueBytes);
            break;
        case kLong:
        case kShort:
            WriteBigEndian(data + pos, static_cast<std::uint32_t>(entry.whole), format.valueBytes);
            break;
        }
        pos += format.slotBytes;
    }
}

void ChunkDataParser::ReadChunkData(const SFicPlugInChunk* record)
{
    ClearChunkData();
    const std::int64_t size = ChunkRecordDataSize(record);
    if (size <= kMarkerBytes)
        return;
    const std::uint8_t* data = ChunkRecordData(record);
    if (ReadBigEndian(data, 4) != kControlsChunkMarker)
        return;
    std::int64_t pos = kMarkerBytes;
    while (pos < size)
    {
        const ReadResult result = ReadEntry(data, size, &pos);
        if (result == ReadResult::kEnd)
            return;
        if (result == ReadResult::kDamaged)
        {
            ClearChunkData();
            return;
        }
    }
}

ChunkDataParser::ReadResult ChunkDataParser::ReadEntry(const std::uint8_t* data, std::int64_t size, std::int64_t* pos)
{
    const std::uint8_t* text = data + *pos;
    const std::int64_t left = size - *pos;
    const void* terminator = std::memchr(text, 0, static_cast<std::size_t>(left));
    if (!terminator)
        return ReadResult::kDamaged;
    const std::int64_t length = static_cast<const std::uint8_t*>(terminator) - text;
    if (length == 0)
        return ReadResult::kEnd;
    const EntryFormat* format = FormatOfPrefix(text[0]);
    if (!format)
        return ReadResult::kDamaged;
    // length includes the prefix, and the 1 is the terminator: the text "d_gain" at pos 4 gives
    // RoundUp4(11) = 12.
    const std::int64_t valuePos = RoundUp4(*pos + length + 1);
    if (valuePos + format->slotBytes > size)
        return ReadResult::kDamaged;
    *pos = valuePos + format->slotBytes;

    if (length < 2)
        return ReadResult::kEntry; // no name after the prefix
    const std::uint8_t* value = data + valuePos;
    // The text is cut to kChunkEntryTextLength before the 2 prefix characters are dropped, so a
    // name keeps at most 253 characters while pos already points past the full text.
    Entry entry{
        std::string(reinterpret_cast<const char*>(text) + 2,
                    static_cast<std::size_t>((length < kChunkEntryTextLength ? length : kChunkEntryTextLength) - 2)),
        format->type, 0.0, 0};
    switch (format->type)
    {
    case kDouble:
        entry.real = DoubleFromBits(ReadBigEndian(value, format->valueBytes));
        break;
    case kFloat:
        entry.real = FloatFromBits(static_cast<std::uint32_t>(ReadBigEndian(value, format->valueBytes)));
        break;
    case kLong:
        entry.whole = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadBigEndian(value, format->valueBytes)));
        break;
    case kShort:
        // Two bytes are sign-extended, so FF FE gives -2.
        entry.whole = static_cast<std::int16_t>(static_cast<std::uint16_t>(ReadBigEndian(value, format->valueBytes)));
        break;
    }
    // real stays 0.0 for kLong and kShort, so only a NaN or infinite double or float is dropped,
    // and its bytes are still consumed.
    if (!std::isfinite(entry.real))
        return ReadResult::kEntry; // not a setting
    mEntries.push_back(std::move(entry));
    return ReadResult::kEntry;
}
