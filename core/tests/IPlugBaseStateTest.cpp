/*
 * Tests how the plug-in base writes its parameters into a state chunk and reads them back, and how
 * it manages preset slots. TestPlug sets up doubles in -10..10 and records, through Recorder,
 * every OnParameterChanged and OnProcessingReset and each plain-value push to its RecordingEditor.
 * Expected chunks are built byte by byte from kEncoded, whose doubles have nonzero bytes only at
 * the top. RestoreFromHost follows a host's set-chunk path: Assign copies the bytes,
 * DataStartAfterHeader finds the values, and ReadState parses them. The tests compare exact bytes,
 * returned positions, final values and what was announced.
 */
#include "core/IPlugBase.h"
#include "core/StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/tests/StateTestHelpers.h"
#include "core/tests/TestPlugin.h"
#include "editor/tests/RecordingCanvas.h"

namespace
{
// Records what the base announces and pushes to its editor.
struct Recorder
{
    std::vector<int> changed; // OnParameterChanged indexes, in order
    int resets = 0;           // OnProcessingReset calls
    int editorUpdates = 0;    // plain-value pushes to the editor
};

class RecordingEditor : public RecordingCanvas
{
public:
    RecordingEditor(IPlugBase* plug, Recorder* recorder) : RecordingCanvas(plug), mRecorder(recorder) {}
    void UpdateControlsFromPlug(int, double, bool normalised) override
    {
        // Only plain, non-normalised updates are counted, so editorUpdates counts one push per
        // parameter that a preset load restores.
        if (!normalised)
            ++mRecorder->editorUpdates;
    }

private:
    Recorder* mRecorder;
};

// A plug-in with nParams doubles in -10..10 and nPresets slots.
class TestPlug : public TestPlugin
{
public:
    // Each parameter has a default of 0 and a range of -10..10. Values read from a chunk are
    // clamped to that range.
    TestPlug(int nParams, int nPresets) : TestPlugin(nParams, kTestChannelIO, nPresets)
    {
        for (int i = 0; i < nParams; ++i)
            ParamAt(i)->SetupDouble("p", 0.0, -10.0, 10.0, 0.01, true, false, "", "");
        AttachEditor(new RecordingEditor(this, &recorder));
        // Clears whatever construction and attaching the editor recorded, so each test's counts
        // start at zero.
        recorder = Recorder();
    }

    void OnParameterChanged(int index) override
    {
        // The base handler runs first, so the record is added only after the base has reacted to
        // the change.
        IPlugBase::OnParameterChanged(index);
        recorder.changed.push_back(index);
    }
    void OnProcessingReset() override
    {
        IPlugBase::OnProcessingReset();
        ++recorder.resets;
    }

    void SetValues(const std::vector<double>& values)
    {
        // Extra values are ignored, and parameters past the end of the vector keep their current
        // value.
        for (int i = 0; i < NParams() && i < static_cast<int>(values.size()); ++i)
            ParamAt(i)->SetValue(values[static_cast<std::size_t>(i)]);
    }
    std::vector<double> Values() const
    {
        std::vector<double> values;
        for (int i = 0; i < NParams(); ++i)
            values.push_back(ParamAt(i)->Value());
        return values;
    }
    // True only when every index 0..NParams()-1 was announced exactly once and in order, followed
    // by exactly one reset.
    bool AnnouncedAllOnce() const
    {
        std::vector<int> all;
        for (int i = 0; i < NParams(); ++i)
            all.push_back(i);
        return recorder.changed == all && recorder.resets == 1;
    }

    Recorder recorder;
};

// Values with short exact encodings; the high two bytes of each double
// (little-endian: bytes 6 and 7), the six low bytes being zero.
struct Encoded
{
    double value;
    unsigned char byte6;
    unsigned char byte7;
};
const Encoded kEncoded[] = {
    {1.0, 0xF0, 0x3F},                      // 0x3FF0000000000000
    {0.5, 0xE0, 0x3F},                      // 0x3FE0000000000000
    {-2.5, 0x04, 0xC0},                     // 0xC004000000000000
    {2.0, 0x00, 0x40},                      // 0x4000000000000000
    {0.0, 0x00, 0x00},  {-1.0, 0xF0, 0xBF}, // 0xBFF0000000000000
    {4.0, 0x10, 0x40},                      // 0x4010000000000000
    {0.25, 0xD0, 0x3F},                     // 0x3FD0000000000000
};
// 17 is not a multiple of 8, so kEncoded wraps around and parameter 16 takes the first entry
// again, 1.0.
constexpr int kParams = 17;

std::vector<double> ChunkValues()
{
    std::vector<double> values;
    for (int i = 0; i < kParams; ++i)
        values.push_back(kEncoded[i % 8].value);
    return values;
}

// The chunk of ChunkValues(), written byte by byte.
Bytes ExpectedValueBytes(int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
    {
        const Encoded& e = kEncoded[i % 8];
        // A double is eight little-endian bytes: the six zero low bytes first, then the two high
        // bytes from the table.
        const unsigned char b[8] = {0, 0, 0, 0, 0, 0, e.byte6, e.byte7};
        bytes.insert(bytes.end(), b, b + 8);
    }
    return bytes;
}

// The eight bytes that WriteChunkHeader puts before the values, as the first test checks.
const Bytes kHeader = {'t', 'f', 'f', 'p', 0x00, 0x00, 0x01, 0x00};

Bytes Join(const Bytes& a, const Bytes& b)
{
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

// Encodes through StateChunk itself, so values like NaN and infinity get whatever bytes the chunk
// writes.
Bytes DoubleBytes(double v)
{
    StateChunk chunk;
    chunk.AppendDouble(v);
    return ContentOf(chunk);
}

// A host's set-chunk: copy the bytes in, find the data after the header and
// read the state. The position read to, or -2 when the bytes were refused.
int RestoreFromHost(TestPlug& plug, StateChunk& buffer, const void* data, int size)
{
    // -2 is kept apart from ReadState's -1, so a test can tell refused bytes from a short read.
    if (!buffer.Assign(data, size))
        return -2;
    // The cases show that values are found with or without the header: 17 bare values read to 136,
    // and with the header to 8 + 136 = 144.
    return plug.ReadState(&buffer, buffer.DataStartAfterHeader(nullptr), true);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(ParamChunk, WritesHeaderAndValuesAsTheHostGetsThem)
{
    TestPlug plug(kParams, 1);
    plug.SetValues(ChunkValues());
    StateChunk chunk;
    ASSERT_TRUE(chunk.WriteChunkHeader());
    ASSERT_TRUE(plug.WriteState(&chunk, true));
    // 8 header bytes plus 17 values of 8 bytes each.
    EXPECT_EQ(chunk.Size(), 144); // 8 + 8 * 17
    EXPECT_EQ(ContentOf(chunk), Join(kHeader, ExpectedValueBytes(kParams)));

    // Without the parameters nothing is added.
    EXPECT_TRUE(plug.WriteState(&chunk, false));
    // Writing without the parameters neither appends to the chunk nor fails.
    EXPECT_EQ(chunk.Size(), 144);
    // No parameters: nothing to write, still a success.
    TestPlug empty(0, 1);
    StateChunk none;
    // With no parameters, WriteState reports success and writes nothing.
    EXPECT_TRUE(empty.WriteState(&none, true));
    EXPECT_EQ(none.Size(), 0);
}

TEST(ParamChunk, RestoresWhatTheChunkHoldsAndLeavesTheRest)
{
    // Every parameter starts at 3.0, so any parameter left unread shows up in the expected values.
    const std::vector<double> before(kParams, 3.0);
    std::vector<double> all = ChunkValues();
    std::vector<double> first16 = all;
    first16[16] = 3.0; // no data for it: kept

    // Out-of-range and non-finite values, in parameter order 0..5.
    const double odd[] = {kNaN, kInf, -kInf, 1e300, -1e300, 10.5};
    Bytes oddBytes;
    for (double v : odd)
        oddBytes = Join(oddBytes, DoubleBytes(v));
    std::vector<double> oddValues = before;
    // Each value is clamped to -10..10: NaN and both signs of 1e300 and of infinity land on a
    // bound, and 10.5 becomes 10.
    const double oddExpected[] = {-10.0, 10.0, -10.0, 10.0, -10.0, 10.0};
    for (int i = 0; i < 6; ++i)
        oddValues[static_cast<std::size_t>(i)] = oddExpected[i];

    struct Case
    {
        const char* what;
        Bytes bytes;
        int expectedPos;
        std::vector<double> expectedValues;
    };
    // A full read returns the position it reached. A short read returns -1, but the values read
    // before it still apply.
    const Case cases[] = {
        {"header and 17 values", Join(kHeader, ExpectedValueBytes(17)), 144, all},
        {"17 bare values", ExpectedValueBytes(17), 136, all},
        {"header and 16 values", Join(kHeader, ExpectedValueBytes(16)), -1, first16},
        {"header and 16.5 values", Join(Join(kHeader, ExpectedValueBytes(16)), Bytes(4, 0)), -1, first16},
        {"magic and 2 bytes", {'t', 'f', 'f', 'p', 0, 0}, -1, before},
        {"header alone", kHeader, -1, before},
        {"7 bare bytes", Bytes(7, 0x11), -1, before},
        {"empty", {}, -1, before},
        {"NaN and out of range", Join(oddBytes, ExpectedValueBytes(0)), -1, oddValues},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestPlug plug(kParams, 1);
        plug.SetValues(before);
        StateChunk buffer;
        EXPECT_EQ(RestoreFromHost(plug, buffer, c.bytes.data(), static_cast<int>(c.bytes.size())), c.expectedPos);
        EXPECT_EQ(plug.Values(), c.expectedValues);
        // Every parameter is announced, read or not, then one reset.
        EXPECT_TRUE(plug.AnnouncedAllOnce());
    }
}

TEST(ParamChunk, RefusesANegativeSizeBeforeTouchingAnything)
{
    TestPlug plug(kParams, 1);
    plug.SetValues(ChunkValues());
    StateChunk buffer;
    const Bytes data = Join(kHeader, ExpectedValueBytes(17));
    // The negative size is refused before any copy, so the buffer stays empty and nothing is
    // announced.
    EXPECT_EQ(RestoreFromHost(plug, buffer, data.data(), -144), -2);
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(plug.Values(), ChunkValues());
    EXPECT_TRUE(plug.recorder.changed.empty());
}

TEST(ParamChunk, ReadStateWithoutParamsReadsNothing)
{
    TestPlug plug(kParams, 1);
    StateChunk chunk;
    chunk.AppendDouble(1.0);
    // Without the parameters, ReadState returns the given position unchanged and neither announces
    // nor resets.
    EXPECT_EQ(plug.ReadState(&chunk, 5, false), 5);
    EXPECT_TRUE(plug.recorder.changed.empty());
    EXPECT_EQ(plug.recorder.resets, 0);
    // A position past the end, or negative, reads nothing either.
    plug.SetValues(ChunkValues());
    // Positions past the end of the chunk, negative positions and a null chunk all return -1 and
    // leave every value as it was.
    EXPECT_EQ(plug.UnserializeParams(&chunk, 4000), -1);
    EXPECT_EQ(plug.UnserializeParams(&chunk, -1), -1);
    EXPECT_EQ(plug.UnserializeParams(nullptr, 0), -1);
    EXPECT_EQ(plug.Values(), ChunkValues());
}

TEST(ParamChunk, AFailedWriteIsReportedAndLeavesNoHalfChunk)
{
    TestPlug plug(kParams, 1);
    StateChunk chunk;
    // 3990 bytes fill the first 4000-byte allocation; 136 more need another.
    ASSERT_EQ(chunk.ResizeZeroFilled(3990), 0);
    ExhaustedHeap heap;
    EXPECT_FALSE(plug.WriteState(&chunk, true));
    // The chunk keeps its old size, with no partly written run of values.
    EXPECT_EQ(chunk.Size(), 3990);
}

// ---- presets ----

TEST(Presets, SlotsAfterConstruction)
{
    // Each unloaded slot is named "- n -" after its index, and the first slot is current.
    TestPlug plug(2, 3);
    EXPECT_EQ(plug.PresetCount(), 3);
    EXPECT_EQ(plug.CurrentPresetIndex(), 0);
    EXPECT_STREQ(plug.PresetName(0), "- 0 -");
    EXPECT_STREQ(plug.PresetName(1), "- 1 -");
    EXPECT_STREQ(plug.PresetName(2), "- 2 -");
    // Indexes outside 0..PresetCount()-1 read as an empty name.
    EXPECT_STREQ(plug.PresetName(3), "");
    EXPECT_STREQ(plug.PresetName(-1), "");
    TestPlug one(2, 1);
    EXPECT_STREQ(one.PresetName(5), "");
}

TEST(Presets, LoadingAFreshSlotCapturesAndLaterRestores)
{
    TestPlug plug(3, 2);
    plug.SetValues({1.0, -2.0, 3.5});
    // Loading a fresh slot captures the current values into it and names it. Each of the three
    // parameters is pushed once to the editor.
    EXPECT_TRUE(plug.LoadPreset(0));
    EXPECT_STREQ(plug.PresetName(0), "user preset 1");
    EXPECT_EQ(plug.recorder.editorUpdates, 3);

    plug.SetValues({0.0, 0.0, 0.0});
    // The recorder is cleared so that only this second load is checked.
    plug.recorder = Recorder();
    EXPECT_TRUE(plug.LoadPreset(0));
    EXPECT_EQ(plug.Values(), (std::vector<double>{1.0, -2.0, 3.5}));
    EXPECT_TRUE(plug.AnnouncedAllOnce());
    EXPECT_EQ(plug.recorder.editorUpdates, 3);
    EXPECT_STREQ(plug.PresetName(0), "user preset 1");

    // The next fresh slot counts the names holding "user preset".
    EXPECT_TRUE(plug.LoadPreset(1));
    // This is the second name holding "user preset", so the slot is numbered 2.
    EXPECT_STREQ(plug.PresetName(1), "user preset 2");
    EXPECT_EQ(plug.CurrentPresetIndex(), 1);

    // Index 2 is past the two slots, and -1 is negative; both are refused, and the current slot
    // stays 1.
    EXPECT_FALSE(plug.LoadPreset(2));
    EXPECT_FALSE(plug.LoadPreset(-1));
    EXPECT_EQ(plug.CurrentPresetIndex(), 1);
}

TEST(Presets, SetProgramStoresThenLoadsTheSlot)
{
    // What a host's set-program does for a plug-in without chunks.
    TestPlug plug(2, 1);
    plug.SetValues({1.0, 2.0});
    // Storing with a null name keeps the default name. The load that follows gives the slot its
    // user preset name.
    plug.StoreCurrentPreset(nullptr);
    EXPECT_STREQ(plug.PresetName(0), "- 0 -");
    EXPECT_TRUE(plug.LoadPreset(0));
    EXPECT_STREQ(plug.PresetName(0), "user preset 1");

    plug.SetValues({5.0, 6.0});
    plug.recorder = Recorder();
    plug.StoreCurrentPreset(nullptr);
    EXPECT_TRUE(plug.LoadPreset(0));
    // The second store overwrote the slot, so loading it brings back 5 and 6 and keeps its name.
    EXPECT_EQ(plug.Values(), (std::vector<double>{5.0, 6.0}));
    EXPECT_TRUE(plug.AnnouncedAllOnce());
    EXPECT_STREQ(plug.PresetName(0), "user preset 1");
}

TEST(Presets, StoreRenamesOnlyWithANonEmptyName)
{
    TestPlug plug(1, 1);
    plug.StoreCurrentPreset("Warm room");
    EXPECT_STREQ(plug.PresetName(0), "Warm room");
    // An empty name leaves the stored name as it was.
    plug.StoreCurrentPreset("");
    EXPECT_STREQ(plug.PresetName(0), "Warm room");
    const std::string longName(1000, 'h');
    plug.StoreCurrentPreset(longName.c_str());
    // Longer names are cut to kPresetNameLength characters.
    EXPECT_EQ(std::string(plug.PresetName(0)), std::string(kPresetNameLength, 'h'));

    // Renamed slots holding the words count for the next user preset name.
    plug.StoreCurrentPreset("old user preset");
    // One extra byte holds the terminator after a name of the full length.
    char name[kPresetNameLength + 1];
    plug.NextUserPresetName(name);
    // Slot 0's name contains "user preset", which counts as one, so the next number is 2.
    EXPECT_STREQ(name, "user preset 2");
}

TEST(Presets, LoadByName)
{
    TestPlug plug(1, 3);
    plug.SetValues({7.0});
    // Slot 2 is the first slot captured, so it gets number 1, whatever its index.
    ASSERT_TRUE(plug.LoadPreset(2)); // "user preset 1"
    plug.SetValues({0.0});
    EXPECT_FALSE(plug.LoadPresetByName(nullptr));
    EXPECT_FALSE(plug.LoadPresetByName(""));
    // Names must match exactly, including case. A prefix or a differently capitalised name loads
    // nothing and keeps the values.
    EXPECT_FALSE(plug.LoadPresetByName("user preset"));
    EXPECT_FALSE(plug.LoadPresetByName("User preset 1"));
    EXPECT_EQ(plug.Values(), (std::vector<double>{0.0}));
    EXPECT_TRUE(plug.LoadPresetByName("user preset 1"));
    EXPECT_EQ(plug.Values(), (std::vector<double>{7.0}));
    EXPECT_EQ(plug.CurrentPresetIndex(), 2);
    // A fresh slot found by name is captured like any fresh slot.
    EXPECT_TRUE(plug.LoadPresetByName("- 1 -"));
    // Slot 1 is the second slot captured, so it becomes "user preset 2".
    EXPECT_STREQ(plug.PresetName(1), "user preset 2");
}

TEST(Presets, RemoveUninitialisedKeepsTheOthersInOrder)
{
    TestPlug plug(1, 4);
    ASSERT_TRUE(plug.LoadPreset(1));
    ASSERT_TRUE(plug.LoadPreset(3));
    // Slots 0 and 2 were never loaded and are removed; the captured slots keep their relative
    // order.
    plug.RemoveUninitialisedPresets();
    EXPECT_EQ(plug.PresetCount(), 2);
    EXPECT_STREQ(plug.PresetName(0), "user preset 1");
    EXPECT_STREQ(plug.PresetName(1), "user preset 2");
}

TEST(Presets, AFreshSlotThatCannotCaptureStaysFresh)
{
    TestPlug plug(2, 1);
    {
        ExhaustedHeap heap;
        // The capture cannot allocate, so the load fails and the slot keeps its fresh name, which
        // lets a later load capture it.
        EXPECT_FALSE(plug.LoadPreset(0));
    }
    EXPECT_STREQ(plug.PresetName(0), "- 0 -");
    EXPECT_TRUE(plug.LoadPreset(0));
    EXPECT_STREQ(plug.PresetName(0), "user preset 1");
}

TEST(PresetList, FreshSlotIsItsNameAndAZeroByte)
{
    TestPlug plug(2, 1);
    StateChunk list;
    EXPECT_TRUE(plug.WritePresetList(&list));
    // A record is a four-byte little-endian name length, the name without terminator, and a flag
    // byte that is 0 when no values follow.
    EXPECT_EQ(ContentOf(list), (Bytes{5, 0, 0, 0, '-', ' ', '0', ' ', '-', 0}));
}

TEST(PresetList, RoundTrip)
{
    TestPlug source(2, 2);
    source.SetValues({1.0, 0.5});
    ASSERT_TRUE(source.LoadPreset(0));
    StateChunk list;
    ASSERT_TRUE(source.WritePresetList(&list));
    // "user preset 1" (13), flag 1, two doubles; "- 1 -" (5), flag 0.
    Bytes expected = {13, 0, 0, 0};
    for (char ch : std::string("user preset 1"))
        expected.push_back(static_cast<unsigned char>(ch));
    expected.push_back(1);
    expected = Join(expected, ExpectedValueBytes(2));
    expected = Join(expected, Bytes{5, 0, 0, 0, '-', ' ', '1', ' ', '-', 0});
    ASSERT_EQ(ContentOf(list), expected);

    TestPlug target(2, 2);
    target.SetValues({-3.0, -3.0});
    // A complete read returns the position at the end of the list.
    EXPECT_EQ(target.ReadPresetList(&list, 0), list.Size());
    EXPECT_STREQ(target.PresetName(0), "user preset 1");
    EXPECT_STREQ(target.PresetName(1), "- 1 -");
    // Slot 0 is current in the target, and its values from the list are applied.
    EXPECT_EQ(target.Values(), (std::vector<double>{1.0, 0.5}));
    // Slot 0 now holds the values: loading it later restores them.
    target.SetValues({0.0, 0.0});
    EXPECT_TRUE(target.LoadPreset(0));
    EXPECT_EQ(target.Values(), (std::vector<double>{1.0, 0.5}));
}

TEST(PresetList, CutOffRecordsStopTheReadSafely)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::string expectedName;
    };
    // A length that runs past the data or is negative stops the read before the name. When the
    // values are cut off, the name "a" has already been applied.
    const Case cases[] = {
        {"cut inside the name", {5, 0, 0, 0, 'a', 'b'}, "- 0 -"},
        {"length beyond the data", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}, "- 0 -"},
        {"negative length", {0xFE, 0xFF, 0xFF, 0xFF, 'a', 0}, "- 0 -"},
        {"no flag", {1, 0, 0, 0, 'a'}, "- 0 -"},
        {"values cut off", {1, 0, 0, 0, 'a', 1, 0, 0, 0}, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Slot 1 is current and holds values, so the closing load of the
        // current slot changes neither slot 0 nor the values.
        TestPlug plug(2, 2);
        plug.SetValues({4.0, 4.0});
        // Loading slot 1 captures 4.0 and 4.0 into it and makes it the current slot.
        ASSERT_TRUE(plug.LoadPreset(1));
        StateChunk list;
        ASSERT_TRUE(list.Assign(c.bytes.data(), static_cast<int>(c.bytes.size())));
        EXPECT_EQ(plug.ReadPresetList(&list, 0), -1);
        EXPECT_EQ(std::string(plug.PresetName(0)), c.expectedName);
        EXPECT_EQ(plug.Values(), (std::vector<double>{4.0, 4.0}));
    }
}
