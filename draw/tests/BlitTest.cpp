#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "draw/Blend.h"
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

std::uint32_t At(const LICE_IBitmap& bitmap, int x, int y)
{
    return bitmap.Pixels()[y * bitmap.RowSpan() + x];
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

struct FrameCase
{
    bool stacked;
    int frame; // 4 is beyond the strip
    int shift; // source rows (stacked) or columns beyond the frame's start
};

const FrameCase kFrameCases[] = {
    {true, 0, 0},  {true, 1, 0},  {true, 2, 0},  {true, 3, 0},  {true, 4, 0},  {true, 3, 1},
    {false, 0, 0}, {false, 1, 0}, {false, 2, 0}, {false, 3, 0}, {false, 4, 0}, {false, 3, 2},
};

// A frame of a strip of four 4 x 3 frames, each one colour, stacked or side
// by side, blitted by its source offset gives that frame's colour; offsets
// beyond the strip draw only what lies in it.
TEST(BlitTest, FrameChoiceFromStrips)
{
    const std::uint32_t frameColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    LICE_MemBitmap stacked(4, 12), sideBySide(16, 3);
    for (int frame = 0; frame < 4; ++frame)
    {
        DrawMaskedClear(&stacked, 0, frame * 3, 4, 3, /*andMask=*/0, frameColours[frame]);
        DrawMaskedClear(&sideBySide, frame * 4, 0, 4, 3, /*andMask=*/0, frameColours[frame]);
    }
    for (const FrameCase& c : kFrameCases)
    {
        SCOPED_TRACE(::testing::Message() << (c.stacked ? "stacked" : "side by side") << " frame " << c.frame);
        const int sx = c.stacked ? 0 : c.frame * 4 + c.shift, sy = c.stacked ? c.frame * 3 + c.shift : 0;
        LICE_MemBitmap target = Target(6, 5);
        DrawBlit(&target, c.stacked ? &stacked : &sideBySide, 1, 1, sx, sy, 4, 3, 1.0f, DrawMode::kCopy);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
            {
                // The strip pixel this target pixel shows, if any, and its frame.
                const int fx = sx + x - 1, fy = sy + y - 1;
                const bool inBox = x >= 1 && x < 5 && y >= 1 && y < 4;
                const int frame = c.stacked ? fy / 3 : fx / 4;
                const bool inStrip = c.stacked ? fy < 12 : fx < 16;
                EXPECT_EQ(At(target, x, y), inBox && inStrip ? frameColours[frame] : kBackground) << x << "," << y;
            }
    }
}

// ---- Scaled and rotated blits ----

// At 1:1 a scaled blit, nearest or bilinear, is the plain blit, also with
// the box partly outside the source (those target pixels stay).
TEST(BlitTest, ScaledOneToOneIsThePlainBlit)
{
    const LICE_MemBitmap source = CodedImage(5, 4);
    for (int mode : {DrawMode::kCopy, DrawMode::kCopy | DrawMode::kBilinear})
    {
        for (const ClipCase& c : kClipCases)
        {
            if (c.w <= 0 || c.h <= 0 || c.w > 100 || c.dx < -100 || c.dx > 100 || c.sx > 100 || c.sx < -100)
                continue; // float source positions are exact only for small ones
            SCOPED_TRACE(::testing::Message() << c.what << " mode " << mode);
            LICE_MemBitmap plain = Target(7, 5), scaled = Target(7, 5);
            DrawBlit(&plain, &source, c.dx, c.dy, c.sx, c.sy, c.w, c.h, 1.0f, DrawMode::kCopy);
            DrawScaledBlit(&scaled, &source, c.dx, c.dy, c.w, c.h, float(c.sx), float(c.sy), float(c.w), float(c.h),
                           1.0f, mode);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    EXPECT_EQ(At(scaled, x, y), At(plain, x, y)) << x << "," << y;
            ExpectPaddingUntouched(scaled);
        }
    }
}

// Nearest: doubling turns each pixel into a 2 x 2 block; halving takes
// every second pixel, the one under each target pixel's centre.
TEST(BlitTest, ScaledNearest)
{
    const LICE_MemBitmap source = CodedImage(4, 4);
    LICE_MemBitmap doubled = Target(8, 8), halved = Target(2, 2);
    DrawScaledBlit(&doubled, &source, 0, 0, 8, 8, 0.0f, 0.0f, 4.0f, 4.0f, 1.0f, DrawMode::kCopy);
    DrawScaledBlit(&halved, &source, 0, 0, 2, 2, 0.0f, 0.0f, 4.0f, 4.0f, 1.0f, DrawMode::kCopy);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(At(doubled, x, y), Coded(x / 2, y / 2)) << x << "," << y;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(At(halved, x, y), Coded(2 * x + 1, 2 * y + 1)) << x << "," << y;
}

// Bilinear: black and white stretched to four pixels sample at 0.25, 0.75,
// 1.25, 1.75 (pixel centres at +0.5): 0, 255 x 1/4, 255 x 3/4, 255, the
// edges repeating.
TEST(BlitTest, ScaledBilinear)
{
    LICE_MemBitmap source(2, 1), target = Target(4, 1);
    source.Pixels()[0] = 0xFF000000u;
    source.Pixels()[1] = 0xFFFFFFFFu;
    DrawScaledBlit(&target, &source, 0, 0, 4, 1, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f, DrawMode::kCopy | DrawMode::kBilinear);
    const std::uint32_t expected[] = {0xFF000000u, 0xFF404040u, 0xFFBFBFBFu, 0xFFFFFFFFu};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(target, x, 0), expected[x]) << x;
}

struct MarkerCase
{
    double degrees;
    int x, y; // where the marker at (1, 0) of a 4 x 4 image lands
};

// Turned clockwise about the middle (2, 2): the marker's centre (1.5, 0.5)
// is at (-0.5, -1.5) from it; a quarter turn takes (u, v) to (-v, u).
const MarkerCase kMarkerCases[] = {
    {0.0, 1, 0}, {90.0, 3, 1}, {180.0, 2, 3}, {270.0, 0, 2}, {-90.0, 0, 2}, {450.0, 3, 1},
};

TEST(BlitTest, RotatedMarkerLands)
{
    constexpr std::uint32_t kImage = 0xFF0000FFu, kMarker = 0xFFFF0000u;
    LICE_MemBitmap source(4, 4);
    Fill(source, kImage);
    source.Pixels()[1] = kMarker;
    for (const MarkerCase& c : kMarkerCases)
    {
        for (int bilinear : {0, DrawMode::kBilinear})
        {
            SCOPED_TRACE(::testing::Message() << c.degrees << " degrees, mode " << bilinear);
            LICE_MemBitmap target = Target(6, 6);
            const float angle = static_cast<float>(c.degrees * 3.14159265358979323846 / 180.0);
            DrawRotatedBlit(&target, &source, 1, 1, 4, 4, 0.0f, 0.0f, 4.0f, 4.0f, angle, /*clipToSource=*/false, 1.0f,
                            DrawMode::kCopy | bilinear, /*centreX=*/0.0f, /*centreY=*/0.0f);
            for (int y = 0; y < 6; ++y)
            {
                for (int x = 0; x < 6; ++x)
                {
                    const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
                    const bool marker = x == c.x + 1 && y == c.y + 1;
                    const std::uint32_t expected = marker ? kMarker : (inside ? kImage : kBackground);
                    if (bilinear && inside)
                        EXPECT_EQ(At(target, x, y) >> 24, 0xFFu) << x << "," << y; // a blend, opaque
                    else
                        EXPECT_EQ(At(target, x, y), expected)
                            << std::hex << At(target, x, y) << " at " << x << "," << y;
                }
            }
            if (bilinear)
            {
                EXPECT_GT(At(target, c.x + 1, c.y + 1) >> 16 & 0xFF, 0xF0u); // nearly all marker
            }
        }
    }
}

// A quarter turn of a coded square: target (x, y) shows source (y, 3 - x).
TEST(BlitTest, RotatedQuarterTurnMovesEveryPixel)
{
    const LICE_MemBitmap source = CodedImage(4, 4);
    LICE_MemBitmap target = Target(4, 4);
    DrawRotatedBlit(&target, &source, 0, 0, 4, 4, 0.0f, 0.0f, 4.0f, 4.0f, 1.5707963705062866f, false, 1.0f,
                    DrawMode::kCopy, 0.0f, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(target, x, y), Coded(y, 3 - x)) << x << "," << y;
}

struct RotatedCase
{
    const char* what;
    int dx, dy, dw, dh;
    float sx, sy, sw, sh;
    bool clipToSource;
};

// The source's rectangle (2, 2, 5, 4) lies in a 9 x 8 bitmap whose other
// pixels (and row padding) are poison; turned by many angles and scales.
const RotatedCase kRotatedCases[] = {
    {"same size, clipped", 3, 3, 5, 4, 2.0f, 2.0f, 5.0f, 4.0f, true},
    {"doubled, clipped", 1, 2, 10, 8, 2.0f, 2.0f, 5.0f, 4.0f, true},
    {"halved, clipped", 6, 6, 3, 2, 2.0f, 2.0f, 5.0f, 4.0f, true},
    {"mirrored, clipped", 3, 3, 5, 4, 7.0f, 2.0f, -5.0f, 4.0f, true},
    {"fractional, clipped", 3, 3, 5, 4, 2.25f, 2.5f, 4.5f, 3.25f, true},
    {"partly off the target", -2, 9, 6, 6, 2.0f, 2.0f, 5.0f, 4.0f, true},
    {"whole bitmap, unclipped", 2, 2, 9, 8, 0.0f, 0.0f, 9.0f, 8.0f, false},
    {"beyond the bitmap, unclipped", 0, 0, 14, 12, -3.0f, -3.0f, 15.0f, 14.0f, false},
};

TEST(BlitTest, RotatedTouchesOnlyItsRectangleAndReadsOnlyItsSource)
{
    LICE_MemBitmap source(9, 8, /*rowAlignment=*/16);
    Fill(source, kPoison);
    DrawMaskedClear(&source, 2, 2, 5, 4, /*andMask=*/0, 0xFFFF0000u);
    // Unclipped cases may read the whole bitmap: a second one, all red.
    LICE_MemBitmap wholeRed(9, 8, /*rowAlignment=*/16);
    Fill(wholeRed, kPoison);
    DrawMaskedClear(&wholeRed, 0, 0, 9, 8, /*andMask=*/0, 0xFFFF0000u);
    for (const RotatedCase& c : kRotatedCases)
    {
        for (int mode : {DrawMode::kCopy, DrawMode::kCopy | DrawMode::kBilinear, DrawMode::kAdd | DrawMode::kBilinear})
        {
            for (int step = 0; step < 24; ++step)
            {
                SCOPED_TRACE(::testing::Message() << c.what << " mode " << mode << " step " << step);
                LICE_MemBitmap target = Target(16, 14);
                DrawRotatedBlit(&target, c.clipToSource ? &source : &wholeRed, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw,
                                c.sh, step * 0.2731f, c.clipToSource, 1.0f, mode, step % 3 * 0.5f, -0.25f);
                for (int y = 0; y < 14; ++y)
                    for (int x = 0; x < 16; ++x)
                    {
                        const bool inside = x >= c.dx && x < c.dx + c.dw && y >= c.dy && y < c.dy + c.dh;
                        const std::uint32_t pixel = At(target, x, y);
                        if (!inside)
                        {
                            ASSERT_EQ(pixel, kBackground) << x << "," << y;
                        }
                        const std::uint32_t green = pixel >> 8 & 0xFF; // red source: 0; background: 0x20; poison: more
                        ASSERT_TRUE(green == 0 || green == (kBackground >> 8 & 0xFF)) << x << "," << y;
                    }
                ExpectPaddingUntouched(target);
            }
        }
    }
}

// Extreme target rectangles and source rectangles neither overflow nor
// write outside the target; a rectangle all outside draws nothing.
TEST(BlitTest, MappedBlitsWithExtremeRectangles)
{
    const LICE_MemBitmap source = CodedImage(4, 4);
    struct Extreme
    {
        int dx, dy, dw, dh;
        float sx, sw;
    };
    const Extreme cases[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0.0f, 4.0f},
        {-5, -5, INT_MAX, INT_MAX, 0.0f, 4.0f},
        {INT_MAX, 0, INT_MAX, 4, 0.0f, 4.0f},
        {0, 0, 4, 4, -1e30f, 2e30f},
        {0, 0, 4, 4, 1e30f, 4.0f},
        {INT_MIN, 0, 3, 3, 0.0f, 4.0f},
    };
    for (const Extreme& c : cases)
    {
        for (int mode : {DrawMode::kCopy, DrawMode::kCopy | DrawMode::kBilinear})
        {
            LICE_MemBitmap target = Target(6, 6);
            DrawScaledBlit(&target, &source, c.dx, c.dy, c.dw, c.dh, c.sx, 0.0f, c.sw, 4.0f, 1.0f, mode);
            DrawRotatedBlit(&target, &source, c.dx, c.dy, c.dw, c.dh, c.sx, 0.0f, c.sw, 4.0f, 1.0f, false, 1.0f, mode,
                            0.0f, 0.0f);
            ExpectPaddingUntouched(target);
        }
    }
}

// Target pixels whose source point falls outside are left alone: the
// corners of a 45-degree turn, and all of a turn of a rectangle outside
// the source.
TEST(BlitTest, RotatedLeavesPixelsWithoutSourceAlone)
{
    const LICE_MemBitmap source = CodedImage(8, 8);
    LICE_MemBitmap target = Target(8, 8);
    DrawRotatedBlit(&target, &source, 0, 0, 8, 8, 0.0f, 0.0f, 8.0f, 8.0f, 0.7853981852531433f, false, 1.0f,
                    DrawMode::kCopy, 0.0f, 0.0f);
    for (const auto& [x, y] : {std::pair{0, 0}, {7, 0}, {0, 7}, {7, 7}})
        EXPECT_EQ(At(target, x, y), kBackground) << x << "," << y;
    EXPECT_NE(At(target, 4, 4), kBackground);

    LICE_MemBitmap untouched = Target(8, 8);
    DrawRotatedBlit(&untouched, &source, 0, 0, 8, 8, 20.0f, 0.0f, 8.0f, 8.0f, 0.3f, true, 1.0f, DrawMode::kCopy, 0.0f,
                    0.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(At(untouched, i % 8, i / 8), kBackground) << i;
}

// ---- Masked clear, copy, pixels ----

TEST(BlitTest, MaskedClearKeepsToItsArea)
{
    const ClipCase areas[] = {
        {"inside", 1, 1, 0, 0, 3, 2},  {"partly outside", -2, 3, 0, 0, 4, 9},
        {"zero", 2, 2, 0, 0, 0, 5},    {"everything and more", INT_MIN, INT_MIN, 0, 0, INT_MAX, INT_MAX},
        {"outside", 5, 0, 0, 0, 2, 2},
    };
    for (const ClipCase& c : areas)
    {
        SCOPED_TRACE(c.what);
        LICE_MemBitmap bitmap = Target(5, 4);
        DrawMaskedClear(&bitmap, c.dx, c.dy, c.w, c.h, /*andMask=*/0x00FFFFFFu, /*orBits=*/0x40000001u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const long long bx = static_cast<long long>(x) - c.dx, by = static_cast<long long>(y) - c.dy;
                const bool inArea = bx >= 0 && bx < c.w && by >= 0 && by < c.h;
                EXPECT_EQ(At(bitmap, x, y), inArea ? 0x40102031u : kBackground) << x << "," << y;
            }
        ExpectPaddingUntouched(bitmap);
    }
}

TEST(BlitTest, CopyTakesSizeAndPixels)
{
    const LICE_MemBitmap source = CodedImage(5, 3); // rows padded to 8
    LICE_SysBitmap system(2, 9);
    LICE_MemBitmap memory(1, 1, /*rowAlignment=*/4);
    for (LICE_IBitmap* target : std::initializer_list<LICE_IBitmap*>{&system, &memory})
    {
        ASSERT_TRUE(DrawCopy(target, &source));
        ASSERT_EQ(target->Width(), 5);
        ASSERT_EQ(target->Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(At(*target, x, y), Coded(x, y)) << x << "," << y;
    }
    LICE_MemBitmap empty;
    EXPECT_TRUE(DrawCopy(&memory, &empty));
    EXPECT_EQ(memory.Width(), 0);
    EXPECT_EQ(memory.Pixels(), nullptr);
}

TEST(BlitTest, PixelsOutsideTheBitmap)
{
    LICE_MemBitmap bitmap = CodedImage(3, 2);
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT_MIN, INT_MAX}};
    for (const auto& [x, y] : outside)
    {
        EXPECT_EQ(DrawGetPixel(&bitmap, x, y), 0u) << x << "," << y;
        DrawPutPixel(&bitmap, x, y, 0xFFFFFFFFu, 1.0f, DrawMode::kCopy);
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(DrawGetPixel(&bitmap, x, y), Coded(x, y));
    ExpectPaddingUntouched(bitmap);
}

// ---- HSV ----

struct HsvCase
{
    std::uint32_t colour;
    float hue, saturation, value;
    std::uint32_t expected;
};

// Worked out in HSV by hand: red is hue 0, green 120, blue 240.
const HsvCase kHsvCases[] = {
    {0xFFFF0000u, 120.0f, 0.0f, 0.0f, 0xFF00FF00u},  // red + 120 = green
    {0x80FF0000u, 240.0f, 0.0f, 0.0f, 0x800000FFu},  // blue, alpha kept
    {0xFF00FF00u, 120.0f, 0.0f, 0.0f, 0xFF0000FFu},  // green + 120 = blue
    {0xFFFF0000u, -120.0f, 0.0f, 0.0f, 0xFF0000FFu}, // wraps below 0
    {0xFFFF0000u, 480.0f, 0.0f, 0.0f, 0xFF00FF00u},  // wraps above 360
    {0xFFFF0000u, 60.0f, 0.0f, 0.0f, 0xFFFFFF00u},   // yellow
    {0xFFFF0000u, 0.0f, -1.0f, 0.0f, 0xFFFFFFFFu},   // no saturation: white
    {0xFFFF0000u, 0.0f, -0.5f, 0.0f, 0xFFFF8080u},   // 255 x 0.5 = 127.5 -> 128
    {0xFFFF0000u, 0.0f, 0.0f, -0.5f, 0xFF800000u},   // value 0.5
    {0xFFFF0000u, 0.0f, 0.0f, -2.0f, 0xFF000000u},   // value clamped at 0
    {0xFF800000u, 0.0f, 0.0f, 3.0f, 0xFFFF0000u},    // value clamped at 1
    {0xFF808080u, 90.0f, 0.0f, 0.0f, 0xFF808080u},   // grey has no hue
};

TEST(BlitTest, AdjustHsvKnownShifts)
{
    for (const HsvCase& c : kHsvCases)
    {
        LICE_MemBitmap bitmap(1, 1);
        bitmap.Pixels()[0] = c.colour;
        DrawAdjustHsv(&bitmap, c.hue, c.saturation, c.value);
        EXPECT_EQ(bitmap.Pixels()[0], c.expected)
            << std::hex << c.colour << " by " << c.hue << "," << c.saturation << "," << c.value;
    }
}

// 0, 0, 0 changes no pixel; a full turn of hue keeps the primaries.
TEST(BlitTest, AdjustHsvIdentity)
{
    LICE_MemBitmap bitmap(256, 3, /*rowAlignment=*/8);
    Fill(bitmap, kPoison);
    for (int i = 0; i < 256 * 3; ++i)
        bitmap.Pixels()[i / 256 * 256 + i % 256] =
            0x01000000u * (i % 256) + 0x00010307u * static_cast<std::uint32_t>(i);
    const LICE_MemBitmap before = bitmap;
    DrawAdjustHsv(&bitmap, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 256 * 3; ++i)
        EXPECT_EQ(bitmap.Pixels()[i], before.Pixels()[i]) << i;
}
} // namespace

// The vector form of the copy with the source's alpha at full weight gives
// the plain rule's pixels for every row length, alpha and colour, and writes
// nothing past the row.
TEST(DrawBlendRow, SourceAlphaVectorFormMatchesThePlainRule)
{
    std::uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    constexpr std::uint32_t kGuard = 0xDEADBEEFu;
    for (int n = 0; n <= 67; ++n)
    {
        std::vector<std::uint32_t> source(static_cast<std::size_t>(n));
        std::vector<std::uint32_t> target(static_cast<std::size_t>(n) + 2, kGuard);
        for (int i = 0; i < n; ++i)
        {
            source[static_cast<std::size_t>(i)] = next();
            target[static_cast<std::size_t>(i) + 1] = next();
        }
        // Alphas at the ends of their range too.
        if (n > 0)
            source[0] |= 0xFF000000u;
        if (n > 1)
            source[1] &= 0x00FFFFFFu;
        std::vector<std::uint32_t> expected(target);
        for (int i = 0; i < n; ++i)
        {
            const std::uint32_t s = source[static_cast<std::size_t>(i)];
            std::uint32_t& t = expected[static_cast<std::size_t>(i) + 1];
            t = DrawBlend::BlendPixel<DrawMode::kCopy>(t, s, 256 * static_cast<int>(s >> 24));
        }
        DrawBlend::BlendRowSourceAlphaSse2(target.data() + 1, source.data(), n);
        ASSERT_EQ(target, expected) << "row of " << n;
    }
}
