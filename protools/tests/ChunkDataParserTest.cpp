/*
 * Tests CheckChunkRecord's checks on a record header, and ChunkDataParser writing entries into a
 * host-sized record and reading them back from intact, damaged, truncated and randomly mutated
 * data. DataBuilder lays out expected bytes by hand, with texts padded to 4-byte boundaries and
 * numbers stored big-endian, so the writer is compared against an independent layout and not
 * against itself. MakeRecord puts data behind a header filled with 0xEE and sizes the record to
 * the byte, so stray writes and short reads show up. Reading tests first give the parser a stale
 * entry to check that each read replaces what the parser held. Round-trip tests feed one parser's
 * written record to a fresh reader.
 */
#include "protools/ChunkDataParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

constexpr FourCharCode kMaker = MakeFourCharCode("MRVT");
constexpr FourCharCode kEqualiser = MakeFourCharCode("mzeq");
constexpr FourCharCode kFirstParameterID = 0x206C6420;

// Chunk data written by hand: texts, padding and big-endian values.
class DataBuilder
{
public:
    // The four bytes the chunk data must open with: the "another marker" case shows that a
    // different first word makes the whole chunk unreadable.
    DataBuilder& Marker() { return Raw({0x01, 0x01, 0x01, 0x01}); }
    DataBuilder& Raw(const Bytes& bytes)
    {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The text and its zero byte, then zeros up to a multiple of 4.
    DataBuilder& Text(const std::string& text)
    {
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        mBytes.push_back(0);
        // Padding is counted from the start of the builder's bytes, which is the start of the
        // chunk data. After the 4-byte marker, "d_ ld " plus its zero byte takes 7 bytes, so one
        // zero follows and the value starts at data offset 12.
        while (mBytes.size() % 4 != 0)
            mBytes.push_back(0);
        return *this;
    }
    DataBuilder& Double(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // Most significant byte first, the order the chunk stores numbers in, so 0.5 becomes 3F E0
        // 00 00 00 00 00 00.
        for (int shift = 56; shift >= 0; shift -= 8)
            mBytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        return *this;
    }
    DataBuilder& Word(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            mBytes.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    const Bytes& Data() const { return mBytes; }

private:
    Bytes mBytes;
};

// A record exactly as large as its header and data, as the host hands one
// in: reading past it is caught by the address sanitizer.
Bytes MakeRecord(const Bytes& data, FourCharCode maker = kMaker, FourCharCode product = kEqualiser)
{
    // Bytes that the header fields do not set, including any padding inside the struct, keep 0xEE
    // rather than zero, so a reader cannot lean on stray zeros.
    Bytes record(kChunkHeaderSize + data.size(), 0xEE);
    SFicPlugInChunk header;
    std::memset(&header, 0xEE, sizeof header);
    header.totalSize = static_cast<std::int32_t>(record.size());
    header.version = 1;
    header.makerID = maker;
    header.productID = product;
    header.typeID = product;
    header.chunkID = kControlsChunkID;
    header.zero = 0;
    std::memcpy(record.data(), &header, sizeof header);
    std::copy(data.begin(), data.end(), record.begin() + kChunkHeaderSize);
    return record;
}

// Views the bytes in place as the record header. The size field is its first four bytes, which
// SetTotalSize and the header comparison in BytesOfTheRecord rely on.
SFicPlugInChunk* AsRecord(Bytes& bytes)
{
    return reinterpret_cast<SFicPlugInChunk*>(bytes.data());
}

void SetTotalSize(Bytes& record, std::int32_t size)
{
    // Writes the size straight over the first four bytes, in native byte order. This lets a test
    // try sizes that disagree with the real buffer length, including zero and negative ones.
    std::memcpy(record.data(), &size, sizeof size);
}

// A parser holding one double per parameter control, as an instance with
// that many parameters saves its controls.
void AddParameters(ChunkDataParser& parser, int count)
{
    // Values run -1.0, -0.75, -0.5 and on in steps of 0.25. All are exact in binary, so read-back
    // values are compared with EXPECT_EQ and no tolerance. IDs step by one from kFirstParameterID.
    for (int i = 0; i < count; ++i)
        parser.AddDouble(ControlEntryName(kFirstParameterID + i).c_str(), 0.25 * i - 1.0);
}

// The record the parser writes, sized by ChunkDataSize.
Bytes Written(ChunkDataParser& parser)
{
    // The record is sized exactly to header plus ChunkDataSize, so the write succeeds only if
    // ChunkDataSize covers what WriteChunkData needs. The 0xEE fill shows any byte the writer
    // leaves unset.
    Bytes record(kChunkHeaderSize + parser.ChunkDataSize(), 0xEE);
    EXPECT_EQ(parser.WriteChunkData(AsRecord(record), static_cast<std::int32_t>(record.size())), 0);
    return record;
}

double Found(ChunkDataParser& parser, const std::string& name)
{
    // Starting from NaN means a failed lookup can never compare equal to an expected value, since
    // NaN equals nothing.
    double value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(parser.FindDouble(name.c_str(), &value)) << name;
    return value;
}
} // namespace

TEST(ChunkRecord, HeaderAndEntryNames)
{
    EXPECT_EQ(ControlEntryName(kFirstParameterID), " ld ");
    EXPECT_EQ(ControlEntryName(kFirstParameterID + 16), " ld0");
    EXPECT_EQ(ControlEntryName(MakeFourCharCode("bypa")), "bypa");

    struct Case
    {
        const char* what;
        std::int32_t totalSize;
        FourCharCode maker;
        FourCharCode product;
        std::int32_t code;
    };
    // A size of 56, exactly the header, is accepted and 55 is not. Every rejection, whatever field
    // causes it, returns the same code.
    const Case cases[] = {
        {"ours", 60, kMaker, kEqualiser, 0},
        {"header only", 56, kMaker, kEqualiser, 0},
        {"smaller than its header", 55, kMaker, kEqualiser, -7157},
        {"size 0", 0, kMaker, kEqualiser, -7157},
        {"negative size", INT32_MIN, kMaker, kEqualiser, -7157},
        {"another maker", 60, MakeFourCharCode("ABCD"), kEqualiser, -7157},
        {"another product", 60, kMaker, MakeFourCharCode("mzgt"), -7157},
    };
    for (const Case& c : cases)
    {
        Bytes record = MakeRecord(Bytes(4, 0), c.maker, c.product);
        SetTotalSize(record, c.totalSize);
        EXPECT_EQ(CheckChunkRecord(AsRecord(record), kMaker, kEqualiser), c.code) << c.what;
    }
    // A null record is rejected with the same code as a bad header.
    EXPECT_EQ(CheckChunkRecord(nullptr, kMaker, kEqualiser), -7157);

    // The mono type's chunk (type id = code + 1) is the stereo type's too.
    Bytes mono = MakeRecord(Bytes(4, 0));
    AsRecord(mono)->typeID = kEqualiser + 1;
    EXPECT_EQ(CheckChunkRecord(AsRecord(mono), kMaker, kEqualiser), 0);
}

TEST(ChunkWriting, TheControlsChunkOfEachEffect)
{
    struct Effect
    {
        const char* name;
        int parameters;
        std::int32_t totalSize;
    };
    for (const Effect& e :
         {Effect{"equaliser", 17, 332}, Effect{"gate", 7, 172}, Effect{"compressor", 8, 188}, Effect{"reverb", 5, 140}})
    {
        ChunkDataParser parser;
        AddParameters(parser, e.parameters);
        // Each entry takes 16 bytes: the 6-character prefixed name plus its zero is 7 bytes,
        // padded to 8, then an 8-byte double. With the 4-byte marker and the 56-byte header, the
        // equaliser's 17 entries give 56 + 4 + 17 × 16 = 332, and the reverb's 5 give 140.
        EXPECT_EQ(parser.ChunkDataSize() + kChunkHeaderSize, e.totalSize) << e.name;
        Bytes record = Written(parser);
        EXPECT_EQ(AsRecord(record)->totalSize, e.totalSize) << e.name;

        // Read back in control order: every value found.
        ChunkDataParser reader;
        reader.ReadChunkData(AsRecord(record));
        EXPECT_EQ(reader.EntryCount(), e.parameters) << e.name;
        for (int i = 0; i < e.parameters; ++i)
            EXPECT_EQ(Found(reader, ControlEntryName(kFirstParameterID + i)), 0.25 * i - 1.0) << e.name << " " << i;
    }
}

TEST(ChunkWriting, BytesOfTheRecord)
{
    ChunkDataParser parser;
    parser.AddDouble(" ld ", 0.5);
    parser.AddLong("bypa", -2);
    parser.AddLong("longer name", 0x01020304);
    const Bytes expected = DataBuilder()
                               .Marker()
                               .Text("d_ ld ")
                               .Double(0.5)
                               .Text("l_bypa")
                               .Word(0xFFFFFFFEu)
                               .Text("l_longer name")
                               .Word(0x01020304u)
                               .Data();
    // ASSERT rather than EXPECT: if the size differed, the capacity and byte comparisons below
    // would be meaningless.
    ASSERT_EQ(parser.ChunkDataSize(), static_cast<std::int32_t>(expected.size()));

    // One byte more than the record: the writer must leave it alone.
    Bytes record(kChunkHeaderSize + expected.size() + 1, 0xEE);
    // The capacity stops one byte short of the buffer, so the last byte must stay 0xEE. The writer
    // stores the capacity it was given as totalSize, which here equals the exact size needed.
    const std::int32_t capacity = static_cast<std::int32_t>(record.size() - 1);
    ASSERT_EQ(parser.WriteChunkData(AsRecord(record), capacity), 0);
    EXPECT_EQ(AsRecord(record)->totalSize, capacity);
    // The header beyond the size is the group's, the type's and the host's.
    EXPECT_EQ(Bytes(record.begin() + 4, record.begin() + kChunkHeaderSize), Bytes(kChunkHeaderSize - 4, 0xEE));
    EXPECT_EQ(Bytes(record.begin() + kChunkHeaderSize, record.end() - 1), expected);
    EXPECT_EQ(record.back(), 0xEE);
    // The first entry at data offset 4, its double at 12.
    EXPECT_EQ(std::memcmp(record.data() + kChunkHeaderSize + 4, "d_ ld \0", 7), 0);
    // 0.5 as an IEEE double is 0x3FE0000000000000, so its first two bytes in big-endian order are
    // 3F and E0.
    EXPECT_EQ(record[kChunkHeaderSize + 12], 0x3F);
    EXPECT_EQ(record[kChunkHeaderSize + 13], 0xE0);
}

TEST(ChunkWriting, RecordsTooSmallAreLeftAlone)
{
    ChunkDataParser parser;
    AddParameters(parser, 3);
    const std::int32_t needed = parser.ChunkDataSize() + kChunkHeaderSize;
    // Every capacity below header plus data fails, including the header size alone, zero and a
    // negative value. The buffer itself always has room, so only the capacity argument causes the
    // refusal.
    for (const std::int32_t capacity : {needed - 1, kChunkHeaderSize, 0, -1})
    {
        Bytes record(static_cast<std::size_t>(needed), 0xEE);
        EXPECT_EQ(parser.WriteChunkData(AsRecord(record), capacity), -333) << capacity;
        // A refused write changes nothing, not even the size field.
        EXPECT_EQ(record, Bytes(static_cast<std::size_t>(needed), 0xEE)) << capacity;
    }
    // A null record gets a code of its own, distinct from the too-small one.
    EXPECT_EQ(parser.WriteChunkData(nullptr, needed), -7053);

    // No entries: the marker alone.
    ChunkDataParser empty;
    // With no entries the data is only the 4-byte marker, so header plus 4 is both needed and
    // enough.
    Bytes record(kChunkHeaderSize + 4, 0xEE);
    EXPECT_EQ(empty.WriteChunkData(AsRecord(record), kChunkHeaderSize + 4), 0);
    EXPECT_EQ(AsRecord(record)->totalSize, kChunkHeaderSize + 4);
}

TEST(ChunkReading, EveryKindOfEntryReadsBackToTheSameBytes)
{
    // Floats and shorts are never written by the suite but may be read.
    const Bytes data = DataBuilder()
                           .Marker()
                           .Text("f_gain")
                           .Word(0x3FC00000u) // 1.5f
                           .Text("s_mode")
                           .Raw({0xFF, 0xFD, 0x00, 0x00}) // -3
                           .Text("l_x")
                           .Word(0x80000000u)
                           .Text("d_freq")
                           .Double(-440.25)
                           .Data();
    Bytes record = MakeRecord(data);
    ChunkDataParser parser;
    parser.ReadChunkData(AsRecord(record));
    EXPECT_EQ(parser.EntryCount(), 4);
    EXPECT_EQ(Found(parser, "freq"), -440.25);
    std::int32_t whole = 0;
    EXPECT_TRUE(parser.FindLong("x", &whole));
    EXPECT_EQ(whole, INT32_MIN);
    // A float is no double, a short no long.
    double real = 0.0;
    EXPECT_FALSE(parser.FindDouble("gain", &real));
    EXPECT_FALSE(parser.FindLong("mode", &whole));

    // Rewriting reproduces the input byte for byte, so the float and short entries keep their kind
    // and bits even though neither Find call returns them.
    const Bytes rewritten = Written(parser);
    EXPECT_EQ(Bytes(rewritten.begin() + kChunkHeaderSize, rewritten.end()), data);
}

TEST(ChunkReading, LookUpResumesAfterTheLastHit)
{
    ChunkDataParser parser;
    parser.AddDouble("a", 1.0);
    parser.AddDouble("b", 2.0);
    parser.AddDouble("a", 3.0);
    parser.AddLong("c", 4);
    // Each search starts after the last hit and wraps round.
    EXPECT_EQ(Found(parser, "a"), 1.0);
    // The first search for "a" hit index 0, so this search starts at index 1 and finds "b" there.
    EXPECT_EQ(Found(parser, "b"), 2.0);
    // Starting after "b" at index 1, the next "a" is at index 2, holding 3.0.
    EXPECT_EQ(Found(parser, "a"), 3.0);
    // From index 3 the long "c" is skipped, the search wraps to index 0 and finds 1.0 again.
    EXPECT_EQ(Found(parser, "a"), 1.0);
    // A name of another type is not found, nor a name that only begins alike.
    double real = 0.0;
    // A match needs the same kind and the whole name; an empty or null name finds nothing.
    EXPECT_FALSE(parser.FindDouble("c", &real));
    EXPECT_FALSE(parser.FindDouble("", &real));
    EXPECT_FALSE(parser.FindDouble("aa", &real));
    EXPECT_FALSE(parser.FindDouble(nullptr, &real));
    std::int32_t whole = 0;
    EXPECT_TRUE(parser.FindLong("c", &whole));
    EXPECT_EQ(whole, 4);
    EXPECT_FALSE(parser.FindLong("a", &whole));

    // Clearing drops every entry, and the written size falls back to the marker's 4 bytes, not
    // zero.
    parser.ClearChunkData();
    EXPECT_EQ(parser.EntryCount(), 0);
    EXPECT_FALSE(parser.FindDouble("a", &real));
    EXPECT_EQ(parser.ChunkDataSize(), 4);
}

TEST(ChunkReading, DamagedAndForeignData)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    const std::string longName(300, 'n');
    struct Case
    {
        const char* what;
        Bytes data;
        std::vector<std::string> names; // the doubles read, each holding 7.0
    };
    // Damage to the structure (a bad marker, an unterminated name, a short or missing value, an
    // unknown kind) voids the whole chunk, even when good entries come before it. A NaN or
    // infinite value, or a text too short to hold its prefix, drops only that entry. Zeros after
    // the last entry are ignored. A bare prefix gives an entry with an empty name, and a name over
    // 255 characters is kept cut to its first 253.
    const Case cases[] = {
        {"no data", {}, {}},
        {"the marker alone", DataBuilder().Marker().Data(), {}},
        {"another marker", DataBuilder().Raw({1, 1, 1, 2}).Text("d_good").Double(7.0).Data(), {}},
        {"name without terminator", DataBuilder().Marker().Raw({'d', '_', 'a', 'b', 'c'}).Data(), {}},
        {"name running to the end",
         DataBuilder().Marker().Text("d_good").Double(7.0).Raw({'d', '_', 'x', 'y', 'z', 'w', 'v', 'u'}).Data(),
         {}},
        {"value cut short", DataBuilder().Marker().Text("d_good").Double(7.0).Text("d_cut").Word(0).Data(), {}},
        {"value missing", DataBuilder().Marker().Text("d_good").Double(7.0).Text("l_cut").Data(), {}},
        {"unknown type", DataBuilder().Marker().Text("d_good").Double(7.0).Text("x_what").Double(7.0).Data(), {}},
        {"text shorter than its prefix",
         DataBuilder().Marker().Text("d").Double(1.0).Text("d_good").Double(7.0).Data(),
         {"good"}},
        {"prefix only", DataBuilder().Marker().Text("d_").Double(7.0).Data(), {""}},
        {"not a number", DataBuilder().Marker().Text("d_nan").Double(kNaN).Text("d_good").Double(7.0).Data(), {"good"}},
        {"infinite", DataBuilder().Marker().Text("d_inf").Double(-kInf).Text("d_good").Double(7.0).Data(), {"good"}},
        {"float not a number",
         DataBuilder().Marker().Text("f_nan").Word(0x7FC00000u).Text("d_good").Double(7.0).Data(),
         {"good"}},
        {"zeros after the entries",
         DataBuilder().Marker().Text("d_good").Double(7.0).Raw(Bytes(12, 0)).Data(),
         {"good"}},
        {"a name longer than 255 characters",
         DataBuilder().Marker().Text("d_" + longName).Double(7.0).Text("d_good").Double(7.0).Data(),
         {longName.substr(0, 253), "good"}},
    };
    for (const Case& c : cases)
    {
        Bytes record = MakeRecord(c.data);
        const Bytes before = record;
        ChunkDataParser parser;
        // The stale entry shows that each read starts from an empty parser, even when the data is
        // rejected.
        parser.AddDouble("stale", 1.0);
        parser.ReadChunkData(AsRecord(record));
        // Reading leaves the record untouched.
        EXPECT_EQ(record, before) << c.what;
        EXPECT_EQ(parser.EntryCount(), static_cast<int>(c.names.size())) << c.what;
        for (const std::string& name : c.names)
            EXPECT_EQ(Found(parser, name), 7.0) << c.what;
        double real = 0.0;
        EXPECT_FALSE(parser.FindDouble("stale", &real)) << c.what;
    }

    // Records that announce less than their header, or nothing at all.
    ChunkDataParser parser;
    // Sizes below 60 leave no room for the marker, and 60 holds the marker alone. Zero and
    // negative sizes read nothing either, though the buffer holds a good entry.
    for (const std::int32_t size : {0, 1, 55, 56, 60, INT32_MIN, -56})
    {
        Bytes record = MakeRecord(DataBuilder().Marker().Text("d_good").Double(7.0).Data());
        SetTotalSize(record, size);
        parser.AddDouble("stale", 1.0);
        parser.ReadChunkData(AsRecord(record));
        EXPECT_EQ(parser.EntryCount(), 0) << size;
    }
    parser.AddDouble("stale", 1.0);
    // A null record likewise clears the parser.
    parser.ReadChunkData(nullptr);
    EXPECT_EQ(parser.EntryCount(), 0);
}

TEST(ChunkReading, TruncatedAnywhere)
{
    ChunkDataParser writer;
    AddParameters(writer, 17);
    const Bytes whole = Written(writer);
    const std::size_t dataSize = whole.size() - kChunkHeaderSize;
    // Every data length from 0 up to one byte short of the full data.
    for (std::size_t kept = 0; kept < dataSize; ++kept)
    {
        // A record that really ends where its size says.
        Bytes record(whole.begin(), whole.begin() + kChunkHeaderSize + kept);
        // totalSize must match the shortened buffer, or the reader would be told of bytes that are
        // not there.
        SetTotalSize(record, static_cast<std::int32_t>(record.size()));
        ChunkDataParser parser;
        parser.ReadChunkData(AsRecord(record));
        // Cut between entries the chunk is just shorter; cut inside one it
        // is damaged and gives nothing.
        const bool betweenEntries = kept > 4 && (kept - 4) % 16 == 0;
        // Entries follow the 4-byte marker at 16 bytes each. A cut at 20 keeps one whole entry and
        // a cut at 36 keeps two, while a cut at 21 splits the second entry and the whole chunk is
        // rejected. A cut at 4 leaves the marker alone, which also gives 0.
        const int expected = betweenEntries ? static_cast<int>((kept - 4) / 16) : 0;
        ASSERT_EQ(parser.EntryCount(), expected) << kept;
        for (int i = 0; i < expected; ++i)
            EXPECT_EQ(Found(parser, ControlEntryName(kFirstParameterID + i)), 0.25 * i - 1.0);
    }
}

TEST(ChunkReading, RandomDamageNeverReadsOutsideTheRecord)
{
    ChunkDataParser writer;
    AddParameters(writer, 17);
    writer.AddLong("bypa", 1);
    writer.AddLong("a longer name than the others", -7);
    const Bytes original = Written(writer);

    // A fixed seed makes every round repeatable, so a failing round number can be rerun.
    std::mt19937 random(20261213u);
    const std::uint8_t interesting[] = {0, 1, 'd', 'f', 'l', 's', '_', 0x7F, 0x80, 0xFF};
    for (int round = 0; round < 3000; ++round)
    {
        Bytes data(original.begin() + kChunkHeaderSize, original.end());
        // Each round makes one to eight edits: overwrite a byte with a random value, overwrite it
        // with a value meaningful to the layout, truncate, insert or erase. The loop stops early
        // once the data is empty.
        const int mutations = 1 + static_cast<int>(random() % 8);
        for (int m = 0; m < mutations && !data.empty(); ++m)
        {
            const std::size_t at = random() % data.size();
            switch (random() % 5)
            {
            case 0:
                data[at] = static_cast<std::uint8_t>(random());
                break;
            case 1:
                data[at] = interesting[random() % sizeof interesting];
                break;
            case 2:
                data.resize(at);
                break;
            case 3:
                data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random()));
                break;
            default:
                data.erase(data.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
        }
        // The record is sized to the mutated data exactly, so any read past its end falls outside
        // the vector's buffer.
        Bytes record = MakeRecord(data);
        ChunkDataParser parser;
        parser.ReadChunkData(AsRecord(record));

        // Whatever was read is a chunk of its own: written and read again it
        // gives the same entries.
        const Bytes rewritten = Written(parser);
        // The cast replaces AsRecord because rewritten is const. Reading the parser's own output
        // back is the round trip.
        ChunkDataParser again;
        again.ReadChunkData(reinterpret_cast<const SFicPlugInChunk*>(rewritten.data()));
        // Equal counts and byte-identical rewrites show that whatever survived the damage forms a
        // chunk the reader takes back whole.
        ASSERT_EQ(again.EntryCount(), parser.EntryCount()) << "round " << round;
        EXPECT_EQ(Written(again), rewritten) << "round " << round;
    }
}
