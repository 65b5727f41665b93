/*
 * Tests the byte chunk that holds state and presets. Appends write little-endian values after an
 * optional eight-byte header. Reads move a position forward and turn it to -1 once the data runs
 * out. The sizing calls (resize, assign, header) refuse bad input and leave the chunk as it was,
 * even when ExhaustedHeap makes every allocation fail. The last test covers the preset slot's
 * name, which is cut to kPresetNameLength characters.
 */
#include "core/StateChunk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/tests/StateTestHelpers.h"

namespace
{
// ASSERT_TRUE in a void helper returns only from the helper, so a refused Assign marks the test
// failed while the caller goes on with the chunk as it stands.
void Load(StateChunk& chunk, const Bytes& bytes)
{
    ASSERT_TRUE(chunk.Assign(bytes.data(), static_cast<int>(bytes.size())));
}
} // namespace

TEST(StateChunk, WritesHeaderValuesAndStringsLittleEndian)
{
    StateChunk chunk;
    ASSERT_TRUE(chunk.WriteChunkHeader());
    // Each append returns the chunk's size after it: 8 header bytes plus an 8-byte double give 16.
    // A string adds a 4-byte length before its characters, so "ab" goes from 24 to 30 and "" adds
    // only the length, from 30 to 34.
    EXPECT_EQ(chunk.AppendDouble(1.0), 16);
    EXPECT_EQ(chunk.AppendDouble(-2.5), 24);
    EXPECT_EQ(chunk.AppendString("ab"), 30);
    EXPECT_EQ(chunk.AppendString(""), 34);
    EXPECT_EQ(chunk.AppendInt32(-2), 38);
    EXPECT_EQ(chunk.AppendByte(7), 39);

    const Bytes expected = {
        't',  'f',  'f',  'p',  0x00, 0x00, 0x01, 0x00, // magic, version 0x10000
        0,    0,    0,    0,    0,    0,    0xF0, 0x3F, // 1.0 = 0x3FF0000000000000
        0,    0,    0,    0,    0,    0,    0x04, 0xC0, // -2.5 = 0xC004000000000000
        0x02, 0,    0,    0,    'a',  'b',              // "ab", no terminator
        0,    0,    0,    0,                            // ""
        0xFE, 0xFF, 0xFF, 0xFF,                         // -2
        0x07,
    };
    EXPECT_EQ(ContentOf(chunk), expected);

    // The header empties what was there before.
    ASSERT_TRUE(chunk.WriteChunkHeader());
    EXPECT_EQ(ContentOf(chunk), Bytes(expected.begin(), expected.begin() + 8));
}

TEST(StateChunk, ReadsBackAndTurnsToMinusOneWhenDataRunsOut)
{
    StateChunk chunk;
    chunk.AppendDouble(1.0);
    chunk.AppendInt32(-2);
    chunk.AppendString("preset");
    chunk.AppendByte(1);

    double d = 0.0;
    std::int32_t i = 0;
    char text[16] = "x";
    unsigned char b = 0;
    // Each read returns the position just past its value: 8 after the double, 12 after the int,
    // and 22 after the string, which is its 4-byte length plus six characters.
    int pos = chunk.ReadDouble(&d, 0);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(d, 1.0);
    pos = chunk.ReadInt32(&i, pos);
    EXPECT_EQ(pos, 12);
    EXPECT_EQ(i, -2);
    pos = chunk.ReadString(text, sizeof text, pos);
    EXPECT_EQ(pos, 22);
    EXPECT_STREQ(text, "preset");
    pos = chunk.ReadByte(&b, pos);
    EXPECT_EQ(pos, 23);
    EXPECT_EQ(b, 1);

    // Nothing left: -1, the value untouched, and -1 stays -1.
    d = 42.0;
    pos = chunk.ReadDouble(&d, pos);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(d, 42.0);
    EXPECT_EQ(chunk.ReadByte(&b, pos), -1);

    // A double that starts inside the chunk but does not fit is not read.
    EXPECT_EQ(chunk.ReadDouble(&d, 16), -1);
    // The double at 16 would need bytes 16 to 23 of a 23-byte chunk, one byte too many. Starting
    // at the very end, starting far past it, and asking for a negative byte count are also
    // refused, with d left alone.
    EXPECT_EQ(chunk.ReadDouble(&d, 23), -1);
    EXPECT_EQ(chunk.ReadDouble(&d, 1000), -1);
    EXPECT_EQ(chunk.ReadBytes(&b, -1, 0), -1);
    EXPECT_EQ(d, 42.0);
}

TEST(StateChunk, StringReadsAreBoundedWhateverTheLengthPrefixSays)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int outSize;
        int expectedPos;
        std::string expectedText;
    };
    // The position moves past the whole length prefix even when the text is cut short, giving 7
    // for the embedded zero and 9 for the small output. Every refused case still leaves an empty
    // string in the output.
    const Case cases[] = {
        {"whole text", {3, 0, 0, 0, 'a', 'b', 'c', 'z'}, 16, 7, "abc"},
        {"zero length", {0, 0, 0, 0}, 16, 4, ""},
        {"cut at embedded zero", {3, 0, 0, 0, 'a', 0, 'c'}, 16, 7, "a"},
        {"cut to the output", {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'}, 3, 9, "ab"},
        {"length beyond the data", {9, 0, 0, 0, 'a', 'b'}, 16, -1, ""},
        {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 16, -1, ""},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 16, -1, ""},
        {"prefix cut off", {3, 0, 0}, 16, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StateChunk chunk;
        Load(chunk, c.bytes);
        // A guard byte after the output shows any write past outSize.
        std::vector<char> out(static_cast<std::size_t>(c.outSize) + 1, '#');
        EXPECT_EQ(chunk.ReadString(out.data(), c.outSize, 0), c.expectedPos);
        EXPECT_EQ(std::string(out.data()), c.expectedText);
        EXPECT_EQ(out[static_cast<std::size_t>(c.outSize)], '#');
    }
}

TEST(StateChunk, ResizeZeroFilledAndAssignRefuseBadSizes)
{
    StateChunk chunk;
    chunk.AppendInt32(-1);
    // ResizeZeroFilled returns the size before the change: 4 after the int, then 10. Growing pads
    // with zero bytes, and shrinking keeps the leading bytes.
    EXPECT_EQ(chunk.ResizeZeroFilled(10), 4);
    EXPECT_EQ(ContentOf(chunk), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(chunk.ResizeZeroFilled(2), 10);
    EXPECT_EQ(ContentOf(chunk), (Bytes{0xFF, 0xFF}));

    // A negative size is refused with -1, and the content stays as it was.
    EXPECT_EQ(chunk.ResizeZeroFilled(-8), -1);
    EXPECT_EQ(ContentOf(chunk), (Bytes{0xFF, 0xFF}));

    const unsigned char host[3] = {1, 2, 3};
    // A negative size, or a null pointer with a non-zero size, is refused without touching the
    // content. A null pointer with size 0 is accepted, empties the chunk and makes Data give null.
    EXPECT_FALSE(chunk.Assign(host, -1));
    EXPECT_FALSE(chunk.Assign(nullptr, 3));
    EXPECT_EQ(ContentOf(chunk), (Bytes{0xFF, 0xFF}));
    EXPECT_TRUE(chunk.Assign(host, 3));
    EXPECT_EQ(ContentOf(chunk), (Bytes{1, 2, 3}));
    EXPECT_TRUE(chunk.Assign(nullptr, 0));
    EXPECT_EQ(chunk.Size(), 0);
    EXPECT_EQ(chunk.Data(), nullptr);
}

TEST(StateChunk, AssignTakesBackItsOwnBytes)
{
    // A host may hand the chunk it got from us straight back, or a tail of it.
    StateChunk chunk;
    // The 3000 bytes go in as i modulo 256, so a tail taken at 1000 does not match the head.
    for (int i = 0; i < 3000; ++i)
        chunk.AppendByte(static_cast<unsigned char>(i));
    const Bytes before = ContentOf(chunk);
    EXPECT_TRUE(chunk.Assign(chunk.Data(), chunk.Size()));
    EXPECT_EQ(ContentOf(chunk), before);

    // The source of this copy is the chunk's own last 2000 bytes, so source and destination are
    // the same storage.
    EXPECT_TRUE(chunk.Assign(chunk.Data() + 1000, 2000));
    EXPECT_EQ(ContentOf(chunk), Bytes(before.begin() + 1000, before.end()));
    // A size running past our own bytes is refused.
    EXPECT_FALSE(chunk.Assign(chunk.Data() + 10, 2000));
    // 10 plus 2000 reaches past the 2000 bytes now held, so the chunk keeps its size.
    EXPECT_EQ(chunk.Size(), 2000);
}

TEST(StateChunk, HeaderDecidesWhereDataStart)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int expectedStart;
        std::int32_t expectedVersion;
    };
    // The data start is 8 after a complete header and -1 when the magic is there but the eight
    // bytes are not. It is 0 otherwise, including a reversed magic or fewer than four bytes. The
    // version is the little-endian int32 after the magic, so 0x34, 0x12, 0, 0 gives 0x1234.
    const Case cases[] = {
        {"full header", {'t', 'f', 'f', 'p', 0, 0, 1, 0, 1}, 8, 0x10000},
        {"header alone", {'t', 'f', 'f', 'p', 0x34, 0x12, 0, 0}, 8, 0x1234},
        {"magic and 6 bytes", {'t', 'f', 'f', 'p', 0, 0}, -1, 0},
        {"magic alone", {'t', 'f', 'f', 'p'}, -1, 0},
        {"bare values", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 0, 0},
        {"magic reversed", {'p', 'f', 'f', 't', 0, 0, 1, 0}, 0, 0},
        {"three bytes", {'t', 'f', 'f'}, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StateChunk chunk;
        Load(chunk, c.bytes);
        // Starting at -7 shows the version is always written, as 0 whenever no complete header is
        // found.
        std::int32_t version = -7;
        EXPECT_EQ(chunk.DataStartAfterHeader(&version), c.expectedStart);
        EXPECT_EQ(version, c.expectedVersion);
    }
}

TEST(StateChunk, FailedGrowthLeavesTheChunkAsItWas)
{
    StateChunk chunk;
    chunk.AppendInt32(5);
    const Bytes before = ContentOf(chunk);
    {
        // 4 bytes sit in an allocation of about 4 KiB: ask for more than that.
        ExhaustedHeap heap;
        const std::string longText(5000, 'x');
        EXPECT_EQ(chunk.AppendString(longText.c_str()), -1);
        EXPECT_EQ(chunk.AppendBytes(longText.data(), 5000), -1);
        EXPECT_EQ(chunk.ResizeZeroFilled(10000), -1);
        EXPECT_FALSE(chunk.Assign(longText.data(), 5000));
    }
    // The heap's destructor has restored the allocator by here, and the chunk still holds only the
    // four bytes of 5.
    EXPECT_EQ(ContentOf(chunk), before);
}

TEST(PresetSlot, StartsEmptyAndCutsLongNames)
{
    PresetSlot slot;
    // A new slot is not initialised and has an empty name and an empty chunk.
    EXPECT_FALSE(slot.initialised);
    EXPECT_STREQ(slot.name, "");
    EXPECT_EQ(slot.chunk.Size(), 0);

    const std::string longName(400, 'n');
    slot.SetName(longName.c_str());
    EXPECT_EQ(std::string(slot.name), std::string(kPresetNameLength, 'n'));
    // The source here lies inside the slot's own name. The expected five characters mean the name
    // holds 255, and the tail from 250 is its last five.
    slot.SetName(slot.name + 250);
    EXPECT_STREQ(slot.name, "nnnnn");
    // A null name leaves the name empty.
    slot.SetName(nullptr);
    EXPECT_STREQ(slot.name, "");
}
