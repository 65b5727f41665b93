// Byte chunk in which a plug-in's state travels: little-endian 8-byte
// doubles, 32-bit ints and length-prefixed strings appended at the end, read
// back at a position the reader carries along. A read that runs out of data
// answers -1, and every later read at -1 answers -1 again.
#pragma once

#include <cstdint>

#include "core/GrowBuffer.h"

// Header in front of the parameter chunk in VST 2 chunk requests.
constexpr std::int32_t kVstChunkMagic = 0x70666674;   // the bytes "tffp"
constexpr std::int32_t kVstChunkVersion = 0x00010000; // the bytes 00 00 01 00
constexpr int kVstChunkHeaderSize = 8;

struct VstChunkHeader
{
    std::int32_t magic;
    std::int32_t version;
};

class StateChunk
{
public:
    StateChunk();
    StateChunk(const StateChunk&) = delete;
    StateChunk& operator=(const StateChunk&) = delete;

    int Size() const { return mBuffer.Size(); }
    // Null while the chunk is empty.
    unsigned char* Data() { return mBuffer.Size() ? static_cast<unsigned char*>(mBuffer.Data()) : nullptr; }
    const unsigned char* Data() const
    {
        return mBuffer.Size() ? static_cast<const unsigned char*>(mBuffer.Data()) : nullptr;
    }

    // Empties the chunk; the memory stays for the next write.
    void Clear();

    // Appenders return the new size, or -1 when the chunk cannot grow (it is
    // then unchanged).
    int AppendBytes(const void* data, int count);
    int AppendByte(unsigned char b);
    int AppendInt32(std::int32_t v);
    int AppendDouble(double v);
    // int32 length, then the bytes without terminator; null appends "".
    int AppendString(const char* text);

    // Readers return the position after the value, or -1 when pos is
    // negative or the value's bytes are not all inside the chunk (out is
    // then untouched).
    int ReadBytes(void* out, int count, int pos) const;
    int ReadByte(unsigned char* out, int pos) const;
    int ReadInt32(std::int32_t* out, int pos) const;
    int ReadDouble(double* out, int pos) const;
    // Reads a chunk string into out (outSize bytes): always terminated, cut
    // at outSize - 1 characters and at an embedded zero byte. A negative
    // length or one beyond the remaining data is a failure (-1; out is then
    // set to "" when it has room).
    int ReadString(char* out, int outSize, int pos) const;

    // Resizes (shrinking allowed) and zero-fills any bytes added. Returns the
    // old size, or -1 (chunk unchanged) for a negative size or one that
    // cannot be allocated.
    int ResizeZeroFilled(int size);
    // Replaces the contents with size bytes copied from data (a null data
    // with size 0 empties it). False, chunk unchanged, for a negative or
    // unallocatable size or null data with a positive size.
    bool Assign(const void* data, int size);

    // Empties the chunk and appends the VST 2 header; false when it cannot grow.
    bool WriteChunkHeader();
    // Where a chunk handed in by a host keeps its parameter data: 8 after a
    // full header, -1 for the magic without a whole header (nothing to read),
    // 0 without the magic. The version found goes to *version (0 without a
    // header) when version is not null.
    int DataStartAfterHeader(std::int32_t* version) const;

private:
    GrowBuffer mBuffer;
};

// Longest preset name, in characters.
constexpr int kPresetNameLength = 255;

// One preset: a name, whether it holds values, and its parameter chunk.
struct PresetSlot
{
    PresetSlot();
    // Copies at most kPresetNameLength characters of name (null reads as "").
    void SetName(const char* name);

    bool initialised;
    char name[kPresetNameLength + 1];
    StateChunk chunk;
};
