/*
 * Tests GrowBuffer's growth and shrink rule, the reuse and copying of its memory, and how it
 * fails, then the PointerList and TextBuffer built on it. The AllocationFailure fixture swaps the
 * global gGrowBufferAllocator for FailingAllocator in SetUp and puts it back in TearDown. Tests
 * then make allocation fail only after the buffer's first allocations by setting the static flags.
 * Fill writes a byte pattern and Holds checks it, so a lost, shifted or partial copy shows up as a
 * mismatch.
 */
#include "core/GrowBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Simulates an exhausted heap for the allocation paths chosen by the test.
struct FailingAllocator
{
    // When set, Reallocate returns null without calling realloc, which forces the buffer onto its
    // fresh-block path.
    static bool failRealloc;
    static bool failMalloc;
    // Counts every request on either path, whether it fails or not, so a test can prove that a
    // refused size never reached the allocator.
    static int calls;

    static void* Reallocate(void* block, std::size_t bytes)
    {
        ++calls;
        return failRealloc ? nullptr : std::realloc(block, bytes);
    }
    static void* Allocate(std::size_t bytes)
    {
        ++calls;
        return failMalloc ? nullptr : std::malloc(bytes);
    }
};
bool FailingAllocator::failRealloc = false;
bool FailingAllocator::failMalloc = false;
int FailingAllocator::calls = 0;

class AllocationFailure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous allocator is saved so that TearDown can restore it; otherwise the tests
        // that follow in the same binary would keep failing allocations.
        saved = gGrowBufferAllocator;
        gGrowBufferAllocator = {FailingAllocator::Reallocate, FailingAllocator::Allocate};
        // The flags and the counter are static and outlive each test, so they are reset here
        // before every test body runs.
        FailingAllocator::failRealloc = false;
        FailingAllocator::failMalloc = false;
        FailingAllocator::calls = 0;
    }
    void TearDown() override { gGrowBufferAllocator = saved; }

    // With both paths failing, no allocation can succeed, so any resize that needs new memory must
    // be refused.
    static void FailAll()
    {
        FailingAllocator::failRealloc = true;
        FailingAllocator::failMalloc = true;
    }

    GrowBufferAllocator saved{};
};

// Byte i holds i * 7 + 1 truncated to a byte, so byte 40 holds 281 mod 256 = 25. Neighbouring
// bytes differ, so a copy taken from the wrong offset does not match. count must not exceed the
// buffer's Size.
void Fill(GrowBuffer& buffer, int count)
{
    unsigned char* bytes = static_cast<unsigned char*>(buffer.Data());
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
}

// Stops at the first byte that breaks the Fill pattern, so a true result means the whole prefix of
// count bytes survived.
bool Holds(const GrowBuffer& buffer, int count)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer.Data());
    for (int i = 0; i < count; ++i)
    {
        if (bytes[i] != static_cast<unsigned char>(i * 7 + 1))
            return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Growth rule

struct ResizeStep
{
    int newSize;
    bool allowShrink;
    // The value Allocated() must report after this step. It reflects all the earlier steps of the
    // same case, because the buffer is reused.
    int allocated;
};

struct ResizeCase
{
    const char* name;
    int granularity;
    std::vector<ResizeStep> steps;
};

TEST(GrowBufferResize, FollowsGrowthRule)
{
    // Expected allocations worked by hand:
    // granularity < 4096: newSize + max(granularity, newSize / 2).
    // granularity >= 4096: g = max(4096, newSize / 2) rounded down to 4096s and
    // clamped to 4096..4194304; floor((newSize + g + 96) / 4096) * 4096 - 96.
    const ResizeCase cases[] = {
        // 8192 + 4096 + 96 = 12384 -> 12288 - 96 = 12192. Shrinking to 4096:
        // 4096 < 6096 but not < 12192 - 16384, so the memory is kept.
        {"page rule, shrink kept", 4096, {{8192, true, 12192}, {4096, true, 12192}}},
        // 10 + 128 = 138; 300 > 138: 300 + max(128, 150) = 450.
        {"small granularity", 128, {{10, true, 138}, {300, true, 450}}},
        // Growing within the allocation, and shrinking without permission,
        // keep it.
        {"no reallocation needed", 128, {{10, true, 138}, {100, true, 138}, {20, false, 138}}},
        // 1000 + 500 = 1500. 100 < 1000, < 750, < 1500 - 512: 100 + 128 = 228.
        {"shrink reallocates", 128, {{1000, true, 1500}, {100, true, 228}}},
        // Shrinking is not taken when the new size is not below half the allocation.
        {"shrink needs half", 128, {{1000, true, 1500}, {800, true, 1500}}},
        // 1 + 4096 + 96 = 4193 -> 4096 - 96 = 4000.
        {"page rule minimum", 4096, {{1, true, 4000}}},
        // g = 50000 -> 49152; 100000 + 49152 + 96 = 149248 -> 36 * 4096 = 147456 - 96.
        // Shrink to 1000: < 73680 and < 147360 - 16384; 1000 + 4096 + 96 -> 4000.
        {"page rule rounding and shrink", 4096, {{100000, true, 147360}, {1000, true, 4000}}},
        // g = 5000000 -> 4997120 -> clamped 4194304; 14194400 -> 3465 * 4096
        // = 14192640 - 96.
        {"page rule clamp", 4096, {{10000000, true, 14192544}}},
        // Granularity 8192: g = max(8192, 5000) = 8192; 10000 + 8192 + 96 =
        // 18288 -> 16384 - 96.
        {"larger granularity", 8192, {{10000, true, 16288}}},
    };
    // Each case starts with a fresh buffer, so the worked allocations above chain only within one
    // case.
    for (const ResizeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GrowBuffer buffer(c.granularity);
        for (const ResizeStep& step : c.steps)
        {
            SCOPED_TRACE(step.newSize);
            // ASSERT ends the case at the first refused step, because every later expected
            // allocation depends on the earlier ones.
            ASSERT_TRUE(buffer.TryResize(step.newSize, step.allowShrink));
            EXPECT_EQ(buffer.Size(), step.newSize);
            EXPECT_EQ(buffer.Allocated(), step.allocated);
        }
    }
}

TEST(GrowBufferResize, KeepsPointerAndBytesWhenNotReallocating)
{
    GrowBuffer buffer(128);
    // Resize returns the data pointer, so comparing it with the later results shows whether any
    // reallocation took place.
    void* first = buffer.Resize(10);
    ASSERT_NE(first, nullptr);
    Fill(buffer, 10);
    EXPECT_EQ(buffer.Resize(10), first);  // same size: nothing happens
    EXPECT_EQ(buffer.Resize(100), first); // within 138
    EXPECT_EQ(buffer.Allocated(), 138);
    EXPECT_TRUE(Holds(buffer, 10));
}

TEST(GrowBufferResize, GrowingKeepsContents)
{
    GrowBuffer buffer(128);
    buffer.Resize(100);
    Fill(buffer, 100);
    // Growing from 100 to 100000 with granularity 128 needs a new block of 100000 + 50000 bytes.
    // The first 100 bytes must move with it.
    ASSERT_NE(buffer.Resize(100000), nullptr);
    EXPECT_TRUE(Holds(buffer, 100));
}

TEST(GrowBufferResize, SizeZeroGivesNullButSucceeds)
{
    GrowBuffer buffer(128);
    buffer.Resize(50);
    EXPECT_EQ(buffer.Resize(0, false), nullptr);
    EXPECT_EQ(buffer.Size(), 0);
    // 50 + max(128, 25) = 178 was allocated by the first resize, and allowShrink false keeps it
    // even at size zero.
    EXPECT_EQ(buffer.Allocated(), 178); // kept: shrinking not allowed
    // Size zero reports success here, even though Resize returned null, so only TryResize can tell
    // a failure at zero apart.
    EXPECT_TRUE(buffer.TryResize(0));
}

TEST(GrowBufferResize, FreeReleasesEverything)
{
    GrowBuffer buffer;
    buffer.Resize(5000);
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(buffer.Allocated(), 0);
    // Free releases the memory but keeps the granularity, which for a default-constructed buffer
    // is 4096.
    EXPECT_EQ(buffer.Granularity(), 4096);
}

TEST_F(AllocationFailure, ResizeFallsBackToFreshBlock)
{
    GrowBuffer buffer(128);
    buffer.Resize(100);
    Fill(buffer, 100);
    // Only realloc fails, so growing to 1000 must allocate a fresh block of 1000 + max(128, 500) =
    // 1500 and copy the old 100 bytes into it.
    FailingAllocator::failRealloc = true;
    ASSERT_NE(buffer.Resize(1000), nullptr);
    EXPECT_EQ(buffer.Size(), 1000);
    EXPECT_EQ(buffer.Allocated(), 1500);
    EXPECT_TRUE(Holds(buffer, 100));
}

TEST_F(AllocationFailure, ShrinkFallbackCopiesOnlyNewSize)
{
    GrowBuffer buffer(128);
    buffer.Resize(1000);
    Fill(buffer, 1000);
    FailingAllocator::failRealloc = true;
    // 100 is below 1000, below 750 and below 1500 - 512, so the shrink reallocates to 100 + 128
    // through the fresh-block path. The new block holds only 100 bytes.
    ASSERT_NE(buffer.Resize(100), nullptr); // reallocates to 228 bytes
    EXPECT_EQ(buffer.Allocated(), 228);
    EXPECT_TRUE(Holds(buffer, 100)); // ASan reports an over-long copy
}

TEST_F(AllocationFailure, ResizeLeavesBufferUnchanged)
{
    GrowBuffer buffer(128);
    buffer.Resize(100);
    Fill(buffer, 100);
    void* data = buffer.Data();
    FailAll();
    // Both paths fail, so growing past the 228 allocated is refused, and the old block, size and
    // contents must stay exactly as they were.
    EXPECT_EQ(buffer.Resize(1000), nullptr);
    EXPECT_FALSE(buffer.TryResize(1000));
    EXPECT_EQ(buffer.Data(), data);
    EXPECT_EQ(buffer.Size(), 100);
    EXPECT_EQ(buffer.Allocated(), 228);
    EXPECT_TRUE(Holds(buffer, 100));
}

TEST_F(AllocationFailure, RefusesNegativeAndOverflowingSizes)
{
    struct Case
    {
        int granularity;
        int newSize;
    };
    // 1.5 * INT_MAX and INT_MAX + 4194304 both exceed INT_MAX.
    const Case cases[] = {{128, -1}, {4096, INT_MIN}, {128, INT_MAX}, {4096, INT_MAX}, {128, INT_MAX / 3 * 2 + 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.newSize);
        GrowBuffer buffer(c.granularity);
        buffer.Resize(10);
        Fill(buffer, 10);
        const int allocated = buffer.Allocated();
        EXPECT_FALSE(buffer.TryResize(c.newSize));
        EXPECT_EQ(buffer.Resize(c.newSize), nullptr);
        EXPECT_EQ(buffer.Size(), 10);
        EXPECT_EQ(buffer.Allocated(), allocated);
        EXPECT_TRUE(Holds(buffer, 10));
    }
    // Each of the five cases made exactly one allocator call, for its 10-byte resize. A refused
    // size must be rejected before any request reaches the allocator.
    EXPECT_EQ(FailingAllocator::calls, 5); // only the five 10-byte resizes allocated
}

// ---------------------------------------------------------------------------
// CopyFrom

TEST(GrowBufferCopy, CopiesGranularityAllocationAndBytes)
{
    // 300 + max(128, 150) = 450, the allocation the copy is expected to reproduce exactly,
    // together with the granularity.
    GrowBuffer source(128);
    source.Resize(300);
    Fill(source, 300);
    // The copy's own 20 bytes and its granularity must be replaced, not merged with the source's.
    GrowBuffer copy; // granularity 4096, with data of its own
    copy.Resize(20);
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.Granularity(), 128);
    EXPECT_EQ(copy.Allocated(), 450);
    EXPECT_EQ(copy.Size(), 300);
    EXPECT_NE(copy.Data(), source.Data());
    EXPECT_TRUE(Holds(copy, 300));

    // Copying an empty buffer releases the target's memory and still takes the source's
    // granularity.
    GrowBuffer empty(64);
    ASSERT_TRUE(copy.CopyFrom(empty));
    EXPECT_EQ(copy.Data(), nullptr);
    EXPECT_EQ(copy.Size(), 0);
    EXPECT_EQ(copy.Allocated(), 0);
    EXPECT_EQ(copy.Granularity(), 64);

    // A self-copy must not free the source before reading it.
    ASSERT_TRUE(source.CopyFrom(source));
    EXPECT_TRUE(Holds(source, 300));
}

TEST_F(AllocationFailure, CopyFromEndsEmpty)
{
    GrowBuffer source(128);
    source.Resize(300);
    GrowBuffer copy(128);
    copy.Resize(20);
    FailAll();
    // A failed copy leaves the target empty rather than holding its old 20 bytes, so callers
    // cannot mistake stale data for the copy.
    EXPECT_FALSE(copy.CopyFrom(source));
    EXPECT_EQ(copy.Data(), nullptr);
    EXPECT_EQ(copy.Size(), 0);
    EXPECT_EQ(copy.Allocated(), 0);
}

// ---------------------------------------------------------------------------
// PointerList

TEST(PointerList, AppendGetDelete)
{
    int items[5] = {};
    PointerList list;
    for (int& item : items)
        ASSERT_TRUE(list.Append(&item));
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Get(0), &items[0]);
    EXPECT_EQ(list.Get(4), &items[4]);
    // Indexes outside 0..Count()-1 return null rather than reading past the stored pointers.
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(5), nullptr);

    list.DeleteAt(1); // 0 2 3 4
    list.DeleteAt(3); // 0 2 3
    // Deleting at an out-of-range index, here -1 and then 3 with only three items, changes
    // nothing.
    list.DeleteAt(-1);
    list.DeleteAt(3);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), &items[0]);
    EXPECT_EQ(list.Get(1), &items[2]);
    EXPECT_EQ(list.Get(2), &items[3]);
    EXPECT_EQ(list.Get(3), nullptr);

    list.DeleteAt(0);
    list.DeleteAt(0);
    list.DeleteAt(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(0), nullptr);
}

TEST(PointerList, ManyItemsSurviveGrowthAndShrink)
{
    // 3000 pointers cross several reallocations; deleting from the front
    // shrinks the buffer again.
    std::vector<int> items(3000);
    // The typed list stores the same pointers; Get returns them as int pointers, so the comparison
    // needs no cast.
    PointerListOf<int> list;
    for (int& item : items)
        ASSERT_TRUE(list.Append(&item));
    // Each DeleteAt(0) shifts all the later pointers down by one, so the last 100 must come out in
    // their original order.
    for (int i = 0; i < 2900; ++i)
        list.DeleteAt(0);
    ASSERT_EQ(list.Count(), 100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(list.Get(i), &items[2900 + i]);
}

TEST_F(AllocationFailure, PointerListAppendStoresNothing)
{
    int item = 0;
    PointerList list;
    FailAll();
    // A failed Append leaves the count at zero, so no stale slot becomes readable.
    EXPECT_FALSE(list.Append(&item));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(0), nullptr);
}

// ---------------------------------------------------------------------------
// TextBuffer

TEST(TextBuffer, EmptyReadsAsEmptyString)
{
    TextBuffer text;
    EXPECT_EQ(text.Length(), 0);
    // An empty TextBuffer still yields a readable empty string, never null, so callers can print
    // it without a check.
    ASSERT_NE(text.Text(), nullptr);
    EXPECT_STREQ(text.Text(), "");
}

TEST(TextBuffer, AppendCount)
{
    struct Case
    {
        const char* text;
        int n;
        const char* expected;
    };
    // A count of zero, a negative count or one at least the text's length appends the whole text;
    // empty or null text appends nothing.
    const Case cases[] = {
        {"bcdefg", 3, "abcd"},    // first three of six
        {"bcdefg", 0, "abcdefg"}, // 0: all
        {"bcdefg", 6, "abcdefg"}, // n = length: all
        {"bcdefg", 9, "abcdefg"}, // n > length: all
        {"bcdefg", -2, "abcdefg"}, {"", 3, "a"}, {nullptr, 0, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        TextBuffer text;
        ASSERT_TRUE(text.Set("a"));
        ASSERT_TRUE(text.AppendCount(c.text, c.n));
        EXPECT_STREQ(text.Text(), c.expected);
        EXPECT_EQ(text.Length(), static_cast<int>(std::strlen(c.expected)));
    }

    TextBuffer empty;
    // On an empty buffer AppendCount starts the text itself and still stops after n characters.
    ASSERT_TRUE(empty.AppendCount("xyz", 2));
    EXPECT_STREQ(empty.Text(), "xy");
}

TEST(TextBuffer, SetReplacesWholeText)
{
    TextBuffer text;
    ASSERT_TRUE(text.Set("a longer text"));
    ASSERT_TRUE(text.Set("short"));
    EXPECT_STREQ(text.Text(), "short");
    EXPECT_EQ(text.Length(), 5);
    // The source points into the buffer's own storage, so Set has to cope with overlapping source
    // and destination.
    ASSERT_TRUE(text.Set(text.Text() + 2)); // its own tail
    EXPECT_STREQ(text.Text(), "ort");
    ASSERT_TRUE(text.Set(nullptr));
    EXPECT_STREQ(text.Text(), "");
}

TEST(TextBuffer, AppendOfOwnTextSurvivesReallocation)
{
    TextBuffer text;
    std::string expected(100, 'q');
    ASSERT_TRUE(text.Set(expected.c_str()));
    for (int i = 0; i < 4; ++i) // 100 -> 200 -> ... -> 1600 characters
    {
        // The appended text is the buffer's own storage, which the growth may move; the doubled
        // text must still be complete.
        ASSERT_TRUE(text.AppendCount(text.Text(), 0));
        expected += expected;
    }
    EXPECT_EQ(text.Text(), expected);
}

TEST_F(AllocationFailure, TextBufferKeepsTextOnFailure)
{
    TextBuffer text;
    ASSERT_TRUE(text.Set("abc"));
    FailAll();
    const std::string longText(500, 'x'); // beyond the 132 bytes allocated
    // Both growths are refused, so the old text and its terminator stay readable.
    EXPECT_FALSE(text.AppendCount(longText.c_str(), 0));
    EXPECT_STREQ(text.Text(), "abc");
    EXPECT_FALSE(text.Set(longText.c_str()));
    EXPECT_STREQ(text.Text(), "abc");
}
