/*
 * Implements the two bitmap kinds: a heap bitmap whose rows are padded to an alignment, and a
 * system bitmap that is a DIB section on Windows and calloc memory elsewhere. Both Resize methods
 * check the size with SizeFits and keep the pixels when nothing changes. Otherwise they give
 * zeroed pixels or, on failure, an empty 0 x 0 bitmap. The system bitmap frees its pixels through
 * Release before every new allocation and in its destructor.
 */
#include "draw/Bitmap.h"

#include <cstdlib>
#include <limits>
#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

namespace
{
// The most pixels a bitmap may hold: its bytes must fit in an int.
constexpr long long kMaxPixels = std::numeric_limits<int>::max() / 4;

bool SizeFits(int width, int height, long long span)
{
    // 64-bit, so span * height cannot overflow before the comparison.
    return width >= 0 && height >= 0 && span * height <= kMaxPixels;
}
} // namespace

LICE_MemBitmap::LICE_MemBitmap(int width, int height, int rowAlignment)
    : mAlignment(rowAlignment > 1 ? rowAlignment : 1)
{
    Resize(width, height);
}

bool LICE_MemBitmap::Resize(int width, int height)
{
    // Rounds the width up to a multiple of the alignment: width 10 with alignment 4 gives (10 + 3)
    // / 4 * 4 = 12.
    const long long span = width < 0 ? 0 : (width + mAlignment - 1LL) / mAlignment * mAlignment;
    if (!SizeFits(width, height, span))
    {
        // Empties the bitmap, as a failed Resize must.
        Resize(0, 0);
        return false;
    }
    if (width == mWidth && height == mHeight && span == mSpan)
        return true;
    try
    {
        mPixels.assign(static_cast<std::size_t>(span * height), 0u);
    }
    catch (const std::bad_alloc&)
    {
        mPixels.clear();
        // Frees the old buffer's memory, not just its contents.
        mPixels.shrink_to_fit();
        mWidth = mHeight = mSpan = 0;
        return false;
    }
    // A zero width or height allocates nothing, so 5 x 0 is stored as 0 x 0.
    const bool empty = mPixels.empty();
    mWidth = empty ? 0 : width;
    mHeight = empty ? 0 : height;
    mSpan = empty ? 0 : static_cast<int>(span);
    return true;
}

LICE_SysBitmap::LICE_SysBitmap(int width, int height)
{
#ifdef _WIN32
    mDeviceContext = CreateCompatibleDC(nullptr);
#endif
    // The device context must already exist, because Resize on Windows fails without one.
    Resize(width, height);
}

LICE_SysBitmap::~LICE_SysBitmap()
{
    // Deselects and deletes the section before the device context itself goes.
    Release();
#ifdef _WIN32
    if (mDeviceContext)
        DeleteDC(static_cast<HDC>(mDeviceContext));
#endif
}

// Frees the pixels (the device context stays); the bitmap is then empty.
void LICE_SysBitmap::Release()
{
#ifdef _WIN32
    if (mSection)
    {
        // Puts back the earlier object first, because GDI cannot delete a bitmap that is still
        // selected into a device context.
        SelectObject(static_cast<HDC>(mDeviceContext), static_cast<HGDIOBJ>(mOldObject));
        DeleteObject(static_cast<HGDIOBJ>(mSection));
    }
#else
    std::free(mSection);
#endif
    mSection = mOldObject = nullptr;
    mPixels = nullptr;
    mWidth = mHeight = 0;
}

bool LICE_SysBitmap::Resize(int width, int height)
{
    if (width == mWidth && height == mHeight && (mPixels || width == 0 || height == 0))
        return true;
    // Releasing first leaves the bitmap empty whenever the new size fails.
    Release();
    // These rows have no padding, so the span is the width.
    if (!SizeFits(width, height, width))
        return false;
    if (width == 0 || height == 0)
        return true;
#ifdef _WIN32
    if (!mDeviceContext)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(static_cast<HDC>(mDeviceContext), &info, DIB_RGB_COLORS, &bits,
                                       /*hSection=*/nullptr, /*offset=*/0);
    if (!section || !bits)
    {
        if (section)
            DeleteObject(section);
        return false;
    }
    mSection = section;
    mOldObject = SelectObject(static_cast<HDC>(mDeviceContext), section);
#else
    void* bits = std::calloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), sizeof(std::uint32_t));
    if (!bits)
        return false;
    mSection = bits;
#endif
    mPixels = static_cast<std::uint32_t*>(bits);
    mWidth = width;
    mHeight = height;
    return true;
}
