// Growable byte buffer with a fixed growth rule, and the pointer list and
// text buffer built on it.
#pragma once

#include <cstddef>

// Allocation functions GrowBuffer uses: std::realloc and std::malloc unless a
// test replaces them to simulate an exhausted heap. Memory is freed with
// std::free.
struct GrowBufferAllocator
{
    void* (*reallocate)(void* block, std::size_t bytes);
    void* (*allocate)(std::size_t bytes);
};
extern GrowBufferAllocator gGrowBufferAllocator;

class GrowBuffer
{
public:
    explicit GrowBuffer(int granularity = 4096);
    ~GrowBuffer();
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;

    // Returns the data pointer; null both on failure (buffer unchanged) and
    // for size 0: use TryResize, or Size() afterwards, to tell them apart.
    void* Resize(int newSize, bool allowShrink = true);
    // Same rule; false when newSize is negative, too large or cannot be
    // allocated, in which case the buffer is unchanged.
    bool TryResize(int newSize, bool allowShrink = true);

    // Replaces the contents with a copy of other's (granularity, allocation,
    // bytes). On failure the buffer ends empty and false is returned.
    bool CopyFrom(const GrowBuffer& other);
    void Free();

    void* Data() const { return mData; }
    int Size() const { return mSize; }
    int Allocated() const { return mAllocated; }
    int Granularity() const { return mGranularity; }
    void SetGranularity(int granularity) { mGranularity = granularity; }

private:
    void* mData = nullptr;
    int mGranularity;
    int mAllocated = 0;
    int mSize = 0;
};

// List of pointers it does not own; the owner deletes the objects.
class PointerList
{
public:
    // Stores p at the end; false (and nothing stored) when the list cannot grow.
    bool Append(void* p);
    // Null when index is out of range.
    void* Get(int index) const;
    int Count() const;
    // Unchecked, inline forms for per-block loops: index must lie in
    // 0 .. Count() - 1.
    int CountInline() const { return mBuffer.Size() / static_cast<int>(sizeof(void*)); }
    void* At(int index) const { return static_cast<void* const*>(mBuffer.Data())[index]; }
    // Stores p at index (0 .. Count()), moving the following pointers up by
    // one; false (nothing stored) when out of range or the list cannot grow.
    bool InsertAt(int index, void* p);
    // Moves the following pointers down by one; out of range does nothing.
    void DeleteAt(int index);

private:
    GrowBuffer mBuffer;
};

// PointerList that hands out typed pointers.
template <class T>
class PointerListOf : public PointerList
{
public:
    bool Append(T* p) { return PointerList::Append(p); }
    bool InsertAt(int index, T* p) { return PointerList::InsertAt(index, p); }
    T* Get(int index) const { return static_cast<T*>(PointerList::Get(index)); }
    T* At(int index) const { return static_cast<T*>(PointerList::At(index)); }
};

// NUL-terminated text; an empty buffer reads as "".
class TextBuffer
{
public:
    TextBuffer();

    int Length() const;
    const char* Text() const;
    // Appends the first n characters of text; all of it when n <= 0 or n is
    // not below its length; nothing when text is empty or null.
    // False (text unchanged) when the buffer cannot grow.
    bool AppendCount(const char* text, int n);
    // Replaces the whole text (null sets ""); false (unchanged) on failure.
    bool Set(const char* text);
    // The bytes, terminator included: what travels with a parameter value.
    GrowBuffer* Bytes() { return &mBuffer; }

private:
    GrowBuffer mBuffer;
};
