/*
 * Manages a heap block through one growth rule: TryResize changes the logical size and reallocates
 * only when the size passes the allocation or, on request, falls far below it, keeping the bytes
 * up to the smaller of old and new size. Blocks come from the replaceable gGrowBufferAllocator but
 * are always released with std::free, so a replacement must hand out memory std::free accepts.
 * PointerList keeps pointer-sized slots in a GrowBuffer, its count being the byte size divided by
 * the pointer size. TextBuffer keeps NUL-terminated text whose byte size counts the terminator,
 * and grows without shrinking so pointers into its own text stay usable.
 */
#include "core/GrowBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Default hooks: realloc for resizing in place, malloc for the fresh block tried when realloc
// fails.
GrowBufferAllocator gGrowBufferAllocator = {std::realloc, std::malloc};

namespace
{
// Allocation the growth rule gives for newSize; may exceed INT_MAX.
std::int64_t AllocationFor(std::int64_t newSize, std::int64_t granularity)
{
    // Headroom is at least the granularity and at least half the new size, so each reallocation
    // adds at least half again; 64-bit arithmetic keeps newSize + g from overflowing, and the
    // caller refuses results above INT_MAX.
    std::int64_t g = std::max(granularity, newSize / 2);
    // Small granularities skip page rounding: granularity 128 and newSize 10 give 10 + 128 = 138
    // bytes.
    if (granularity < 4096)
        return newSize + g;
    // Page-sized steps less 96 bytes of allocator overhead.
    g = g / 4096 * 4096;
    g = std::min<std::int64_t>(std::max<std::int64_t>(g, 4096), 4194304);
    // Example, granularity 4096 and newSize 10000: g = 5000, cut down to 4096, and (10000 + 4096 +
    // 96) / 4096 * 4096 - 96 = 12192. With g at least 4096 the result always exceeds newSize;
    // newSize 0 gives 4000.
    return (newSize + g + 96) / 4096 * 4096 - 96;
}
} // namespace

GrowBuffer::GrowBuffer(int granularity) : mGranularity(granularity)
{
}

GrowBuffer::~GrowBuffer()
{
    Free();
}

void* GrowBuffer::Resize(int newSize, bool allowShrink)
{
    if (!TryResize(newSize, allowShrink))
        return nullptr;
    // A successful resize to 0 still returns null, even when a block stays allocated.
    return mSize ? mData : nullptr;
}

bool GrowBuffer::TryResize(int newSize, bool allowShrink)
{
    if (newSize < 0)
        return false;
    if (newSize == mSize)
        return true;

    const std::int64_t allocated = mAllocated;
    const bool grow = newSize > mAllocated;
    // Shrinking needs three margins at once (below the old size, below half the allocation, more
    // than four granularities under it), so sizes hovering just under the allocation do not
    // reallocate every call.
    const bool shrink = allowShrink && newSize < mSize && newSize < mAllocated / 2 &&
                        newSize < allocated - 4 * static_cast<std::int64_t>(mGranularity);
    if (grow || shrink)
    {
        const std::int64_t wanted = AllocationFor(newSize, mGranularity);
        // Refused before anything changes, so the buffer keeps its block and size.
        if (wanted > INT_MAX)
            return false;
        const int newAllocation = static_cast<int>(wanted);
        if (newAllocation != mAllocated)
        {
            void* block = nullptr;
            // When the rule gives 0 the block is released and mData becomes null.
            if (newAllocation == 0)
            {
                std::free(mData);
            }
            else
            {
                block = gGrowBufferAllocator.reallocate(mData, static_cast<std::size_t>(newAllocation));
                if (!block)
                {
                    // Realloc failed: try a fresh block; the old one is still ours.
                    block = gGrowBufferAllocator.allocate(static_cast<std::size_t>(newAllocation));
                    if (!block)
                        return false;
                    if (mData)
                        std::memcpy(block, mData, static_cast<std::size_t>(std::min(newSize, mSize)));
                    std::free(mData);
                }
            }
            mData = block;
            mAllocated = newAllocation;
        }
    }
    // Within the allocation only the logical size moves; bytes past it keep whatever they held.
    mSize = newSize;
    return true;
}

bool GrowBuffer::CopyFrom(const GrowBuffer& other)
{
    if (&other == this)
        return true;
    // Freed first, so a failed allocation below leaves this buffer empty but already with other's
    // granularity.
    Free();
    mGranularity = other.mGranularity;
    if (other.mData && other.mAllocated > 0)
    {
        // The copy takes other's whole allocation, not only its size, so later resizes follow the
        // same steps as other's.
        void* block = gGrowBufferAllocator.allocate(static_cast<std::size_t>(other.mAllocated));
        if (!block)
            return false;
        if (other.mSize > 0)
            std::memcpy(block, other.mData, static_cast<std::size_t>(other.mSize));
        mData = block;
        mAllocated = other.mAllocated;
        mSize = other.mSize;
    }
    return true;
}

void GrowBuffer::Free()
{
    std::free(mData);
    mData = nullptr;
    mAllocated = 0;
    mSize = 0;
}

// ---------------------------------------------------------------------------

bool PointerList::Append(void* p)
{
    const int count = Count();
    // Each append grows the byte size by one pointer: 3 entries on a 64-bit build become 32 bytes.
    // The 64-bit product rules out int overflow before the resize.
    const std::int64_t bytes = (static_cast<std::int64_t>(count) + 1) * static_cast<std::int64_t>(sizeof(void*));
    if (bytes > INT_MAX || !mBuffer.TryResize(static_cast<int>(bytes), /*allowShrink=*/false))
        return false;
    static_cast<void**>(mBuffer.Data())[count] = p;
    return true;
}

void* PointerList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return static_cast<void**>(mBuffer.Data())[index];
}

int PointerList::Count() const
{
    return mBuffer.Size() / static_cast<int>(sizeof(void*));
}

bool PointerList::InsertAt(int index, void* p)
{
    const int count = Count();
    if (index < 0 || index > count || !Append(p))
        return false;
    void** items = static_cast<void**>(mBuffer.Data());
    // Append has already stored p in the new last slot; the count - index pointers from index move
    // up one, then p overwrites slot index. With index == count nothing moves.
    std::memmove(items + index + 1, items + index, static_cast<std::size_t>(count - index) * sizeof(void*));
    items[index] = p;
    return true;
}

void PointerList::DeleteAt(int index)
{
    const int count = Count();
    if (index < 0 || index >= count)
        return;
    void** items = static_cast<void**>(mBuffer.Data());
    std::memmove(items + index, items + index + 1, static_cast<std::size_t>(count - index - 1) * sizeof(void*));
    const int newSize = (count - 1) * static_cast<int>(sizeof(void*));
    // A shrink that cannot reallocate keeps the memory instead; that never fails.
    if (!mBuffer.TryResize(newSize))
        mBuffer.TryResize(newSize, /*allowShrink=*/false);
}

// ---------------------------------------------------------------------------

TextBuffer::TextBuffer() : mBuffer(128)
{
}

int TextBuffer::Length() const
{
    // The length is measured with strlen up to the first NUL.
    return mBuffer.Size() ? static_cast<int>(std::strlen(static_cast<const char*>(mBuffer.Data()))) : 0;
}

const char* TextBuffer::Text() const
{
    return mBuffer.Size() ? static_cast<const char*>(mBuffer.Data()) : "";
}

bool TextBuffer::AppendCount(const char* text, int n)
{
    if (!text || !*text)
        return true;
    const std::size_t available = std::strlen(text);
    std::size_t count = available;
    // n counts characters: with text "hello", n 3 appends "hel", while n 0 or 9 appends all five.
    if (n > 0 && static_cast<std::size_t>(n) < available)
        count = static_cast<std::size_t>(n);

    const int oldLength = Length();
    const std::int64_t newSize = static_cast<std::int64_t>(oldLength) + static_cast<std::int64_t>(count) + 1;
    if (newSize > INT_MAX)
        return false;

    // The text may lie in this buffer, which the resize can move.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(mBuffer.Data());
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(text);
    const bool inside = mBuffer.Data() && at >= begin && at < begin + static_cast<std::uintptr_t>(mBuffer.Size());
    const std::size_t offset = inside ? static_cast<std::size_t>(at - begin) : 0;

    if (!mBuffer.TryResize(static_cast<int>(newSize), /*allowShrink=*/false))
        return false;
    char* data = static_cast<char*>(mBuffer.Data());
    // Self-append example: "abc" with text = Text() keeps offset 0 across the resize and ends as
    // "abcabc".
    if (inside)
        text = data + offset;
    std::memmove(data + oldLength, text, count);
    data[static_cast<std::size_t>(oldLength) + count] = '\0';
    return true;
}

bool TextBuffer::Set(const char* text)
{
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    if (length >= static_cast<std::size_t>(INT_MAX))
        return false;
    // No shrinking: a text taken from this buffer fits and stays in place.
    if (!mBuffer.TryResize(static_cast<int>(length) + 1, /*allowShrink=*/false))
        return false;
    char* data = static_cast<char*>(mBuffer.Data());
    // memmove, because text may overlap the destination: Set(Text() + 1) on "abcd" leaves "bcd".
    std::memmove(data, text, length);
    data[length] = '\0';
    return true;
}
