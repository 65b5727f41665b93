#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "draw/Draw.h"

namespace
{
constexpr std::uint32_t kBackground = 0xFF102030u;
constexpr std::uint32_t kPoison = 0xFF00FF00u; // pixels no operation may read

void Fill(LICE_IBitmap& bitmap, std::uint32_t colour)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.RowSpan(); ++x)
            bitmap.Pixels()[y * bitmap.RowSpan() + x] = colour;
}

// Every pixel names its place: opaque, red = x + 1, blue = y + 1.
std::uint32_t Coded(int x, int y)
{
    return 0xFF000000u | static_cast<std::uint32_t>(x + 1) << 16 | static_cast<std::uint32_t>(y + 1);
}

// A bitmap of coded pixels whose row padding is poison (rows padded to 8).
LICE_MemBitmap CodedImage(int width, int height)
{
    LICE_MemBitmap image(width, height, /*rowAlignment=*/8);
    Fill(image, kPoison);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Pixels()[y * image.RowSpan() + x] = Coded(x, y);
    return image;
}

// A target of the background colour whose row padding is poison: writes
// beyond a row's end show there.
LICE_MemBitmap Target(int width, int height)
{
    LICE_MemBitmap target(width, height, /*rowAlignment=*/8);
    Fill(target, kPoison);
    DrawMaskedClear(&target, 0, 0, width, height, /*andMask=*/0, kBackground);
    return target;
}

void ExpectPaddingUntouched(const LICE_IBitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = bitmap.Width(); x < bitmap.RowSpan(); ++x)
            EXPECT_EQ(bitmap.Pixels()[y * bitmap.RowSpan() + x], kPoison) << x << "," << y;
}

// ---- The blend table ----

struct BlendCase
{
    int mode;
    float alpha;
    std::uint32_t expected;
};

// target 0x401080F0 and source 0xCC C04020 (source alpha 204 = 0.8), each
// channel t + (op(t, s) - t) x a rounded to nearest, worked out by hand:
// e.g. copy with source alpha at 1: red 16 + (192 - 16) x 0.8 = 156.8 -> 157.
constexpr std::uint32_t kBlendTarget = 0x401080F0u;
constexpr std::uint32_t kBlendSource = 0xCCC04020u;
constexpr int kSa = DrawMode::kSourceAlpha;
const BlendCase kBlendCases[] = {
    {DrawMode::kCopy, 1.0f, 0xCCC04020u},
    {DrawMode::kCopy, 0.5f, 0x86686088u},
    {DrawMode::kCopy, 0.25f, 0x633C70BCu},
    {DrawMode::kCopy, 0.0f, 0x401080F0u},
    {DrawMode::kCopy, 0.3f, 0x6A456DB1u}, // 0.3 taken as 77 / 256
    {DrawMode::kCopy | kSa, 1.0f, 0xB09D4D4Au},
    {DrawMode::kCopy | kSa, 0.5f, 0x7856669Du},
    {DrawMode::kCopy | kSa, 0.25f, 0x5C3373C6u},
    {DrawMode::kCopy | kSa, 0.0f, 0x401080F0u},
    {DrawMode::kCopy | kSa, 0.3f, 0x623A71BEu},
    {DrawMode::kAdd, 1.0f, 0xFFD0C0FFu},
    {DrawMode::kAdd, 0.5f, 0xA070A0F8u},
    {DrawMode::kAdd, 0.25f, 0x704090F4u},
    {DrawMode::kAdd, 0.0f, 0x401080F0u},
    {DrawMode::kAdd, 0.3f, 0x794A93F5u},
    {DrawMode::kAdd | kSa, 1.0f, 0xD9AAB3FCu},
    {DrawMode::kAdd | kSa, 0.5f, 0x8C5D9AF6u},
    {DrawMode::kAdd | kSa, 0.25f, 0x66368DF3u},
    {DrawMode::kAdd | kSa, 0.0f, 0x401080F0u},
    {DrawMode::kAdd | kSa, 0.3f, 0x6E3E8FF4u},
    {DrawMode::kDodge, 1.0f, 0xFF40AAFFu}, // green 128 x 256 / 192 = 170.7 -> 170
    {DrawMode::kDodge, 0.5f, 0xA02895F8u},
    {DrawMode::kDodge, 0.25f, 0x701C8BF4u},
    {DrawMode::kDodge, 0.0f, 0x401080F0u},
    {DrawMode::kDodge, 0.3f, 0x791E8DF5u},
    {DrawMode::kDodge | kSa, 1.0f, 0xD936A2FCu},
    {DrawMode::kDodge | kSa, 0.5f, 0x8C2391F6u},
    {DrawMode::kDodge | kSa, 0.25f, 0x661A88F3u},
    {DrawMode::kDodge | kSa, 0.0f, 0x401080F0u},
    {DrawMode::kDodge | kSa, 0.3f, 0x6E1C8AF4u},
    // Flags that do not change a blit of a whole pixel: bilinear.
    {DrawMode::kCopy | kSa | DrawMode::kBilinear, 1.0f, 0xB09D4D4Au},
    // Alpha beyond 0..1 is clamped.
    {DrawMode::kCopy, 2.0f, 0xCCC04020u},
    {DrawMode::kCopy, -1.0f, 0x401080F0u},
};

// Every operation that blends a source pixel blends as the table says.
using BlendOperation = std::function<void(LICE_IBitmap*, const LICE_IBitmap*, float, int)>;
const std::pair<const char*, BlendOperation> kBlendOperations[] = {
    {"blit", [](LICE_IBitmap* d, const LICE_IBitmap* s, float a, int m) { DrawBlit(d, s, 0, 0, 0, 0, 2, 2, a, m); }},
    {"scaled 1:1", [](LICE_IBitmap* d, const LICE_IBitmap* s, float a,
                      int m) { DrawScaledBlit(d, s, 0, 0, 2, 2, 0.0f, 0.0f, 2.0f, 2.0f, a, m); }},
    {"rotated by 0",
     [](LICE_IBitmap* d, const LICE_IBitmap* s, float a, int m) {
         DrawRotatedBlit(d, s, 0, 0, 2, 2, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, /*clipToSource=*/true, a, m, 0.0f, 0.0f);
     }},
    {"put pixel",
     [](LICE_IBitmap* d, const LICE_IBitmap* s, float a, int m) {
         for (int i = 0; i < 4; ++i)
             DrawPutPixel(d, i % 2, i / 2, DrawGetPixel(s, i % 2, i / 2), a, m);
     }},
};

TEST(BlitTest, BlendTable)
{
    for (const auto& [name, operation] : kBlendOperations)
    {
        for (const BlendCase& c : kBlendCases)
        {
            SCOPED_TRACE(::testing::Message() << name << " mode " << std::hex << c.mode << " alpha " << c.alpha);
            LICE_MemBitmap target(2, 2), source(2, 2);
            Fill(target, kBlendTarget);
            Fill(source, kBlendSource);
            operation(&target, &source, c.alpha, c.mode);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(target.Pixels()[i], c.expected) << std::hex << target.Pixels()[i];
        }
    }
}

// Halves round up: each channel 0 or 1 halfway to the other.
TEST(BlitTest, BlendRoundsHalvesUp)
{
    LICE_MemBitmap target(1, 1), source(1, 1);
    target.Pixels()[0] = 0x01000100u;
    source.Pixels()[0] = 0x00010001u;
    DrawBlit(&target, &source, 0, 0, 0, 0, 1, 1, /*alpha=*/0.5f, DrawMode::kCopy);
    EXPECT_EQ(target.Pixels()[0], 0x01010101u);
}

// ---- Clipping ----

struct ClipCase
{
    const char* what;
    int dx, dy, sx, sy, w, h;
};

const ClipCase kClipCases[] = {
    {"inside", 1, 2, 0, 0, 3, 2},
    {"target left and top", -2, -1, 0, 0, 4, 3},
    {"target right and bottom", 5, 4, 0, 0, 4, 3},
    {"source left and top", 1, 1, -2, -1, 4, 4},
    {"source right and bottom", 0, 0, 3, 2, 4, 4},
    {"box larger than both", -3, -3, -3, -3, 100, 100},
    {"zero width", 1, 1, 0, 0, 0, 3},
    {"negative height", 1, 1, 0, 0, 3, -2},
    {"wholly outside the target", 7, 0, 0, 0, 3, 3},
    {"wholly outside the source", 0, 0, 5, 0, 3, 3},
    {"extreme offsets", INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX},
    {"extreme size", -5, -5, 0, 0, INT_MAX, INT_MAX},
};

// Target 7 x 5, source 5 x 4: each target pixel (x, y) takes source pixel
// (x - dx + sx, y - dy + sy) when that lies in the box and in the source.
TEST(BlitTest, BlitClipsToBothBitmaps)
{
    const LICE_MemBitmap source = CodedImage(5, 4);
    for (const ClipCase& c : kClipCases)
    {
        SCOPED_TRACE(c.what);
        LICE_MemBitmap target = Target(7, 5);
        DrawBlit(&target, &source, c.dx, c.dy, c.sx, c.sy, c.w, c.h, /*alpha=*/1.0f, DrawMode::kCopy);
        for (int y = 0; y < 5; ++y)
        {
            for (int x = 0; x < 7; ++x)
            {
                const long long bx = static_cast<long long>(x) - c.dx, by = static_cast<long long>(y) - c.dy;
                const long long fx = bx + c.sx, fy = by + c.sy;
                const bool taken = bx >= 0 && bx < c.w && by >= 0 && by < c.h && fx >= 0 && fx < 5 && fy >= 0 && fy < 4;
                const std::uint32_t expected = taken ? Coded(static_cast<int>(fx), static_cast<int>(fy)) : kBackground;
                EXPECT_EQ(target.Pixels()[y * target.RowSpan() + x], expected) << x << "," << y;
            }
        }
        ExpectPaddingUntouched(target);
    }
}

// Null or empty bitmaps draw nothing and do not crash.
TEST(BlitTest, NullAndEmptyBitmaps)
{
    LICE_MemBitmap target = Target(3, 3), empty;
    const LICE_MemBitmap source = CodedImage(3, 3);
    DrawBlit(&target, nullptr, 0, 0, 0, 0, 3, 3, 1.0f, DrawMode::kCopy);
    DrawBlit(&target, &empty, 0, 0, 0, 0, 3, 3, 1.0f, DrawMode::kCopy);
    DrawBlit(nullptr, &source, 0, 0, 0, 0, 3, 3, 1.0f, DrawMode::kCopy);
    DrawBlit(&empty, &source, 0, 0, 0, 0, 3, 3, 1.0f, DrawMode::kCopy);
    DrawScaledBlit(&target, &empty, 0, 0, 3, 3, 0.0f, 0.0f, 3.0f, 3.0f, 1.0f, DrawMode::kCopy);
    DrawRotatedBlit(&target, nullptr, 0, 0, 3, 3, 0.0f, 0.0f, 3.0f, 3.0f, 1.0f, true, 1.0f, DrawMode::kCopy, 0, 0);
    DrawMaskedClear(nullptr, 0, 0, 3, 3, 0, 0);
    DrawAdjustHsv(&empty, 10.0f, 0.0f, 0.0f);
    EXPECT_EQ(DrawGetPixel(nullptr, 0, 0), 0u);
    EXPECT_FALSE(DrawCopy(nullptr, &source));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(target.Pixels()[i / 3 * target.RowSpan() + i % 3], kBackground);
}

// Blitting a bitmap onto itself with overlapping areas reads the source as
// it was before.
TEST(BlitTest, OverlappingBlitWithinOneBitmap)
{
    LICE_MemBitmap image = CodedImage(5, 4);
    DrawBlit(&image, &image, 1, 1, 0, 0, 4, 3, 1.0f, DrawMode::kCopy | DrawMode::kSourceAlpha);
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(image.Pixels()[y * image.RowSpan() + x], Coded(x - 1, y - 1)) << x << "," << y;
}

// A frame of a stacked strip (four 4 x 3 frames, each one colour) blitted
// by its source offset gives that frame's colour and nothing else.
TEST(BlitTest, FrameChoiceFromStackedStrip)
{
    const std::uint32_t frameColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    LICE_MemBitmap strip(4, 12);
    for (int frame = 0; frame < 4; ++frame)
        DrawMaskedClear(&strip, 0, frame * 3, 4, 3, /*andMask=*/0, frameColours[frame]);
    for (int frame = 0; frame < 4; ++frame)
    {
        LICE_MemBitmap target = Target(6, 5);
        DrawBlit(&target, &strip, 1, 1, 0, frame * 3, 4, 3, 1.0f, DrawMode::kCopy);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
            {
                const bool inFrame = x >= 1 && x < 5 && y >= 1 && y < 4;
                EXPECT_EQ(target.Pixels()[y * target.RowSpan() + x], inFrame ? frameColours[frame] : kBackground)
                    << "frame " << frame << " at " << x << "," << y;
            }
    }
}
} // namespace
