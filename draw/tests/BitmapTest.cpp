#include <gtest/gtest.h>

#include <memory>

#include "draw/Draw.h"

namespace
{
struct MemSizeCase
{
    int width;
    int height;
    int alignment;
    int span; // expected row span
};

// Rows are padded to the alignment; empty sizes give an empty bitmap.
TEST(BitmapTest, MemoryBitmapSizesAndRowPadding)
{
    const MemSizeCase cases[] = {
        {5, 3, 1, 5}, {5, 3, 4, 8}, {8, 2, 4, 8}, {1, 1, 16, 16}, {7, 2, 0, 7}, {7, 2, -3, 7},
    };
    for (const MemSizeCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " align " << c.alignment);
        LICE_MemBitmap bitmap(c.width, c.height, c.alignment);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.RowSpan(), c.span);
        ASSERT_NE(bitmap.Pixels(), nullptr);
        // The last pixel of the last row is writable (ASan checks the end).
        bitmap.Pixels()[(c.height - 1) * c.span + c.width - 1] = 0xFF123456u;
        EXPECT_EQ(bitmap.DeviceContext(), nullptr);
    }
}

struct ResizeCase
{
    int width;
    int height;
    bool ok;
    int expectedWidth;
    int expectedHeight;
};

// Negative or enormous sizes fail and leave the bitmap empty; zero in
// either dimension is an empty bitmap.
const ResizeCase kResizeCases[] = {
    {4, 4, true, 4, 4},
    {0, 0, true, 0, 0},
    {0, 9, true, 0, 0},
    {-1, 4, false, 0, 0},
    {4, -1, false, 0, 0},
    {1 << 20, 1 << 20, false, 0, 0},
    {100000, 100000, false, 0, 0},
};

template <class Bitmap>
void CheckResizes(Bitmap& bitmap)
{
    for (const ResizeCase& c : kResizeCases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        ASSERT_TRUE(bitmap.Resize(3, 2));
        EXPECT_EQ(bitmap.Resize(c.width, c.height), c.ok);
        EXPECT_EQ(bitmap.Width(), c.expectedWidth);
        EXPECT_EQ(bitmap.Height(), c.expectedHeight);
        EXPECT_EQ(bitmap.Pixels() == nullptr, c.expectedWidth == 0);
    }
}

TEST(BitmapTest, MemoryBitmapResize)
{
    LICE_MemBitmap bitmap;
    EXPECT_EQ(bitmap.Pixels(), nullptr);
    EXPECT_EQ(bitmap.Width(), 0);
    CheckResizes(bitmap);
}

TEST(BitmapTest, SystemBitmapResize)
{
    LICE_SysBitmap bitmap;
    EXPECT_EQ(bitmap.Pixels(), nullptr);
    CheckResizes(bitmap);
}

// A system bitmap's rows are its width apart, new pixels are zero, and the
// same size keeps the pixels.
TEST(BitmapTest, SystemBitmapPixels)
{
    LICE_SysBitmap bitmap(6, 4);
    ASSERT_NE(bitmap.Pixels(), nullptr);
    EXPECT_EQ(bitmap.RowSpan(), 6);
    for (int i = 0; i < 6 * 4; ++i)
        EXPECT_EQ(bitmap.Pixels()[i], 0u) << i;
    bitmap.Pixels()[6 * 4 - 1] = 0xFFABCDEFu;
    EXPECT_TRUE(bitmap.Resize(6, 4));
    EXPECT_EQ(bitmap.Pixels()[6 * 4 - 1], 0xFFABCDEFu);
#ifdef _WIN32
    EXPECT_NE(bitmap.DeviceContext(), nullptr);
#else
    EXPECT_EQ(bitmap.DeviceContext(), nullptr);
#endif
}

// The same size keeps the pixels; any other size makes them all zero.
template <class Bitmap>
void CheckResizeKeepsOrClears(Bitmap& bitmap)
{
    const std::pair<int, int> sizes[] = {{4, 3}, {4, 3}, {6, 3}, {2, 2}, {2, 5}, {2, 5}};
    int lastWidth = 0, lastHeight = 0;
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        const bool same = width == lastWidth && height == lastHeight;
        ASSERT_TRUE(bitmap.Resize(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint32_t& pixel = bitmap.Pixels()[y * bitmap.RowSpan() + x];
                EXPECT_EQ(pixel, same ? 0xFF000000u + static_cast<std::uint32_t>(y * 16 + x) : 0u) << x << "," << y;
                pixel = 0xFF000000u + static_cast<std::uint32_t>(y * 16 + x);
            }
        lastWidth = width;
        lastHeight = height;
    }
}

TEST(BitmapTest, ResizeKeepsOrClears)
{
    LICE_MemBitmap memory(0, 0, /*rowAlignment=*/4);
    CheckResizeKeepsOrClears(memory);
    LICE_SysBitmap system;
    CheckResizeKeepsOrClears(system);
}

// Many system bitmaps created and resized: the device contexts and
// sections are released (GDI would run out of objects otherwise).
TEST(BitmapTest, SystemBitmapsAreReleased)
{
    for (int i = 0; i < 12000; ++i)
    {
        auto bitmap = std::make_unique<LICE_SysBitmap>(8, 8);
        ASSERT_NE(bitmap->Pixels(), nullptr) << i;
        ASSERT_TRUE(bitmap->Resize(9, 3)) << i;
    }
}
} // namespace
