/*
 * Keeps plug-in state as a flat little-endian byte stream in a GrowBuffer. Appenders grow the
 * buffer at its end; readers take a position and return the one after the value, so a caller
 * chains reads by passing each result into the next call. Most appenders and readers go through
 * the bounds checks in AppendBytes and ReadBytes. Assign loads host-supplied bytes, even bytes
 * that already lie inside this chunk, and DataStartAfterHeader tells a loader where parameter data
 * begins. PresetSlot pairs one chunk with a bounded name.
 */
#include "core/StateChunk.h"

#include <climits>
#include <cstring>

namespace
{
// Byte order is fixed little-endian whatever the machine.
void PutLittleEndian(unsigned char* out, std::uint64_t v, int bytes)
{
    // Lowest byte first: v = 0x01020304 with 4 bytes writes 04 03 02 01.
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t GetLittleEndian(const unsigned char* in, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return v;
}
} // namespace

StateChunk::StateChunk() : mBuffer(4096)
{
}

void StateChunk::Clear()
{
    // Growing back to the same size later then needs no allocation.
    mBuffer.TryResize(0, /*allowShrink=*/false);
}

int StateChunk::AppendBytes(const void* data, int count)
{
    const int oldSize = mBuffer.Size();
    // Comparing against INT_MAX - oldSize keeps oldSize + count from overflowing int: with oldSize
    // = INT_MAX - 2, a count of 3 is refused before any resize.
    if (count < 0 || (count > 0 && !data) || count > INT_MAX - oldSize)
        return -1;
    if (count == 0)
        return oldSize;
    if (!mBuffer.TryResize(oldSize + count, /*allowShrink=*/false))
        return -1;
    // The destination is taken from Data() after TryResize, since growing may move the storage.
    std::memcpy(static_cast<unsigned char*>(mBuffer.Data()) + oldSize, data, static_cast<std::size_t>(count));
    return mBuffer.Size();
}

int StateChunk::AppendByte(unsigned char b)
{
    return AppendBytes(&b, 1);
}

int StateChunk::AppendInt32(std::int32_t v)
{
    unsigned char bytes[4];
    PutLittleEndian(bytes, static_cast<std::uint32_t>(v), 4);
    return AppendBytes(bytes, 4);
}

int StateChunk::AppendDouble(double v)
{
    std::uint64_t bits = 0;
    // Copying the bits through memcpy stores the double's exact object representation, so
    // ReadDouble gives back the same value, NaNs and signed zeros included.
    std::memcpy(&bits, &v, sizeof bits);
    unsigned char bytes[8];
    PutLittleEndian(bytes, bits, 8);
    return AppendBytes(bytes, 8);
}

int StateChunk::AppendString(const char* text)
{
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    // Checked on size_t before the cast to int, so an over-long string is refused rather than
    // wrapped to a small or negative length.
    if (length > static_cast<std::size_t>(INT_MAX - 4))
        return -1;
    const int n = static_cast<int>(length);
    const int oldSize = mBuffer.Size();
    // One resize covers both the prefix and the text, so a failure never leaves a length prefix
    // without its bytes.
    if (n + 4 > INT_MAX - oldSize || !mBuffer.TryResize(oldSize + 4 + n, /*allowShrink=*/false))
        return -1;
    unsigned char* at = static_cast<unsigned char*>(mBuffer.Data()) + oldSize;
    PutLittleEndian(at, static_cast<std::uint32_t>(n), 4);
    std::memcpy(at + 4, text, length);
    return mBuffer.Size();
}

int StateChunk::ReadBytes(void* out, int count, int pos) const
{
    // pos is checked against Size() first, which keeps Size() - pos from going negative; a zero
    // count at pos == Size() succeeds and returns Size().
    if (pos < 0 || count < 0 || pos > mBuffer.Size() || count > mBuffer.Size() - pos)
        return -1;
    if (count > 0)
        std::memcpy(out, static_cast<const unsigned char*>(mBuffer.Data()) + pos, static_cast<std::size_t>(count));
    return pos + count;
}

int StateChunk::ReadByte(unsigned char* out, int pos) const
{
    return ReadBytes(out, 1, pos);
}

int StateChunk::ReadInt32(std::int32_t* out, int pos) const
{
    unsigned char bytes[4];
    pos = ReadBytes(bytes, 4, pos);
    if (pos >= 0)
        *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLittleEndian(bytes, 4)));
    return pos;
}

int StateChunk::ReadDouble(double* out, int pos) const
{
    unsigned char bytes[8];
    pos = ReadBytes(bytes, 8, pos);
    if (pos >= 0)
    {
        const std::uint64_t bits = GetLittleEndian(bytes, 8);
        std::memcpy(out, &bits, sizeof bits);
    }
    return pos;
}

int StateChunk::ReadString(char* out, int outSize, int pos) const
{
    if (out && outSize > 0)
        out[0] = '\0';
    std::int32_t length = 0;
    pos = ReadInt32(&length, pos);
    if (pos < 0 || length < 0 || length > mBuffer.Size() - pos)
        return -1;
    if (out && outSize > 0)
    {
        const char* text = static_cast<const char*>(mBuffer.Data()) + pos;
        // With length 10 and outSize 4, three characters are copied and terminated, yet the return
        // still skips all ten bytes so the next read lands after the string.
        int n = length < outSize - 1 ? length : outSize - 1;
        const void* zero = n > 0 ? std::memchr(text, '\0', static_cast<std::size_t>(n)) : nullptr;
        if (zero)
            n = static_cast<int>(static_cast<const char*>(zero) - text);
        if (n > 0)
            std::memcpy(out, text, static_cast<std::size_t>(n));
        out[n] = '\0';
    }
    return pos + length;
}

int StateChunk::ResizeZeroFilled(int size)
{
    const int oldSize = mBuffer.Size();
    if (!mBuffer.TryResize(size))
        return -1;
    if (size > oldSize)
        std::memset(static_cast<unsigned char*>(mBuffer.Data()) + oldSize, 0, static_cast<std::size_t>(size - oldSize));
    return oldSize;
}

bool StateChunk::Assign(const void* data, int size)
{
    if (size < 0 || (size > 0 && !data))
        return false;
    // A host may hand back the very bytes we gave it; a resize could move them.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(mBuffer.Data());
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(data);
    // Source inside our own storage: the range from offset must fit in the current size, then
    // memmove shifts it to the front and the size is cut to size without reallocating.
    if (mBuffer.Data() && at >= begin && at < begin + static_cast<std::uintptr_t>(mBuffer.Size()))
    {
        const std::uintptr_t offset = at - begin;
        if (static_cast<std::uintptr_t>(size) > static_cast<std::uintptr_t>(mBuffer.Size()) - offset)
            return false;
        std::memmove(mBuffer.Data(), data, static_cast<std::size_t>(size));
        return mBuffer.TryResize(size, /*allowShrink=*/false);
    }
    // Source elsewhere: resize first (a failure leaves the chunk as it was), then overwrite the
    // zero-filled bytes.
    if (ResizeZeroFilled(size) < 0)
        return false;
    if (size > 0)
        std::memcpy(mBuffer.Data(), data, static_cast<std::size_t>(size));
    return true;
}

bool StateChunk::WriteChunkHeader()
{
    Clear();
    return AppendInt32(kVstChunkMagic) >= 0 && AppendInt32(kVstChunkVersion) >= 0;
}

int StateChunk::DataStartAfterHeader(std::int32_t* version) const
{
    if (version)
        *version = 0;
    std::int32_t magic = 0;
    // Fewer than 4 bytes or a different first int: the chunk is taken as headerless and read from
    // 0.
    if (ReadInt32(&magic, 0) < 0 || magic != kVstChunkMagic)
        return 0;
    std::int32_t found = 0;
    if (ReadInt32(&found, 4) < 0)
        return -1;
    if (version)
        *version = found;
    return kVstChunkHeaderSize;
}

// ---------------------------------------------------------------------------

PresetSlot::PresetSlot() : initialised(false), name()
{
}

void PresetSlot::SetName(const char* text)
{
    if (!text)
        text = "";
    std::size_t n = 0;
    // Stops at kPresetNameLength characters or at the terminator, so a longer text is cut and
    // name[n] stays within the array.
    while (n < static_cast<std::size_t>(kPresetNameLength) && text[n])
        ++n;
    // The text may be this slot's own name.
    std::memmove(name, text, n);
    name[n] = '\0';
}
