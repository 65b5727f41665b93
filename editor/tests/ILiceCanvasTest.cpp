// Drawing layer: what the blend table makes of a pixel, blits clipped to the
// paint rectangle and to the source, frame choice, the turned mask's centre,
// direct lines, the image-name hash, and the process-wide cache (one decode
// per image, the resource error each time, private records kept apart, no
// record after a failure, scaled and cropped copies, hold and drop).
#include "editor/ILiceCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/IPlugXML.h"
#include "draw/Draw.h"
#include "editor/HeadlessCanvas.h"
#include "editor/controls/IControl.h"

namespace
{

// The canvas size every CountingCanvas gets by default; the pixel loops below scan all 64 x 48
// pixels, so a stray write anywhere on the surface is caught.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Every CountingCanvas starts filled with this opaque colour. A pixel still equal to it was never
// drawn, which is how the tests tell drawn pixels from untouched ones.
constexpr std::uint32_t kBackground = 0xFF102030;

// Puts alpha in the top byte and blue in the bottom, so Argb(255, 1, 2, 3) is 0xFF010203.
// Components above 255 would spill into the next byte, so callers keep each one in 0..255.
std::uint32_t Argb(int a, int r, int g, int b)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Indexes rows by RowSpan rather than Width, so padded rows still read correctly. Nothing checks
// bounds, so callers keep x and y inside the bitmap.
std::uint32_t PixelOf(const LICE_IBitmap* bitmap, int x, int y)
{
    return bitmap->Pixels()[static_cast<std::size_t>(y) * bitmap->RowSpan() + x];
}

// Writes only the first Width entries of each row, so any padding past a row's width is left as it
// was.
void Fill(LICE_IBitmap* bitmap, std::uint32_t colour)
{
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x)
            bitmap->Pixels()[static_cast<std::size_t>(y) * bitmap->RowSpan() + x] = colour;
}

// Opaque, distinct colour of frame k (1 first).
std::uint32_t FrameColour(int k)
{
    // Frame 1 is (255, 17, 242, 47) and frame 4 is (255, 68, 203, 68). For the frame counts used
    // here, up to 5, every component stays within a byte and no two frames share a colour.
    return Argb(255, 17 * k, 255 - 13 * k, 40 + 7 * k);
}

// A strip of frames frameWidth x frameHeight, each one colour.
LICE_IBitmap* FrameStrip(int frameWidth, int frameHeight, int frames, bool sideBySide)
{
    // Side by side, the frames sit in a row: 8 x 6 frames, five of them, make a 40 x 6 bitmap.
    // Otherwise they are stacked into 8 x 30.
    auto* bitmap = new LICE_MemBitmap(sideBySide ? frameWidth * frames : frameWidth,
                                      sideBySide ? frameHeight : frameHeight * frames);
    for (int k = 1; k <= frames; ++k)
        for (int j = 0; j < frameHeight; ++j)
            for (int i = 0; i < frameWidth; ++i)
            {
                // Frame k starts at column (k - 1) * frameWidth when side by side, or at row (k -
                // 1) * frameHeight when stacked.
                const int x = sideBySide ? (k - 1) * frameWidth + i : i;
                const int y = sideBySide ? j : (k - 1) * frameHeight + j;
                bitmap->Pixels()[static_cast<std::size_t>(y) * bitmap->RowSpan() + x] = FrameColour(k);
            }
    // The caller owns the new bitmap. The tests wrap it in a unique_ptr or return it from
    // LoadPngFile for the canvas to take.
    return bitmap;
}

// Opaque pixel that tells its own position in the image.
std::uint32_t PositionCode(int x, int y)
{
    // Green holds x and blue holds y, so a drawn pixel shows where in the source it came from, for
    // images under 256 pixels on a side. Alpha 255 keeps every code, even (0, 0), distinct from a
    // zero pixel.
    return Argb(255, 1, x, y);
}

// Fills every pixel with its own PositionCode. The caller owns the result.
LICE_IBitmap* PositionStrip(int width, int height)
{
    auto* bitmap = new LICE_MemBitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->Pixels()[static_cast<std::size_t>(y) * bitmap->RowSpan() + x] = PositionCode(x, y);
    return bitmap;
}

// A headless canvas whose PNG reader makes images instead of reading them,
// and counts the reads: "missing.png" fails, "position.png" is a 40 x 30
// position strip, any other name a 4 x 4 opaque image in FrameColour(1).
class CountingCanvas : public HeadlessCanvas
{
public:
    // Creates the draw surface and fills it with kBackground, so undrawn pixels have a known
    // value. When there is no surface, the fill is skipped; the 0 x 0 canvas below depends on
    // this.
    CountingCanvas(int width = kWidth, int height = kHeight) : HeadlessCanvas(nullptr, width, height, "")
    {
        CreateDrawSurface();
        if (DrawSurface())
            Fill(DrawSurface(), kBackground);
    }
    // Stands in for the real PNG reader. The leading int argument is ignored, and only the file
    // name decides the result.
    LICE_IBitmap* LoadPngFile(int, const char* fileName) override
    {
        // The count goes up before the failure check, so failed reads are counted too. The
        // missing-file test expects six reads for six failed loads.
        ++reads;
        const std::string name = fileName;
        // While failNext is positive, every read fails whatever the name, and each such failure
        // uses up one. A read of missing.png also uses one up if any are left.
        if (name == "missing.png" || failNext > 0)
        {
            failNext = failNext > 0 ? failNext - 1 : 0;
            return nullptr;
        }
        // The strip is 40 x 30, smaller than the 64 x 48 canvas, so blits can run past the
        // source's right and bottom edges.
        if (name == "position.png")
            return PositionStrip(40, 30);
        // Every read returns a new bitmap, so two reads never share a pointer. The sharing tests
        // rely on this to tell a cache hit from a second read.
        return FrameStrip(4, 4, /*frames=*/1, /*sideBySide=*/false);
    }
    // Makes paint the paint rectangle, as a repaint of it does.
    void SetPaintRect(const IBounds& paint)
    {
        RedrawRect(paint, /*deviceContext=*/nullptr); // no controls: only sets the rectangle
    }

    // Counts every call to LoadPngFile on this canvas, failed ones included.
    int reads = 0;
    // How many of the following reads to fail whatever the name. Zero means only missing.png
    // fails.
    int failNext = 0;
};

// The image cache is process-wide: its records and held bitmaps outlive any canvas. Clearing it
// before and after each test keeps one test's counts and pointers out of the next.
class LiceCanvas : public ::testing::Test
{
protected:
    void SetUp() override { ILiceCanvas::ReleaseAllBitmaps(); }
    void TearDown() override { ILiceCanvas::ReleaseAllBitmaps(); }
};

// ---- the name hash ----

TEST(ImageNameHash, SignedBytesTimes101Wrapping)
{
    // Each name is checked against a fixed expected id and printed when it fails. A change in how
    // ImageId treats bytes above 0x7F, or how it wraps on overflow, shows up here.
    const struct
    {
        const char* name;
        int id;
    } cases[] = {
        {"knob.png", -802863267},
        {"\xE9", -23},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, IPlugXML::ImageId(c.name)) << c.name;
}

// ---- blend and colour mapping ----

TEST(BlendMapping, TableOfKindsToModeAndAlpha)
{
    // Null and kinds 0, 4 and -1 all fall back to a copy that uses source alpha. Kind 1 is a plain
    // copy without it, and kinds 2 and 3 add the low bits 1 and 2 to the source-alpha flag.
    // PointBlendToDraw keeps those low bits but never sets the flag. In every case the blend's
    // weight passes through unchanged as alpha, and null gives 1.
    const int sourceAlpha = DrawMode::kSourceAlpha;
    const struct
    {
        bool null;
        IBlendMode blend;
        int mode;
        float alpha;
        int pointMode;
    } cases[] = {
        {true, {}, sourceAlpha | 0, 1.0f, 0},
        {false, {1, 0.75f}, 0, 0.75f, 0},
        {false, {2, 0.5f}, sourceAlpha | 1, 0.5f, 1},
        {false, {3, 0.25f}, sourceAlpha | 2, 0.25f, 2},
        {false, {0, 0.5f}, sourceAlpha | 0, 0.5f, 0},
        {false, {4, 1.0f}, sourceAlpha | 0, 1.0f, 0},
        {false, {-1, 0.25f}, sourceAlpha | 0, 0.25f, 0},
    };
    for (const auto& c : cases)
    {
        // The null cases still print c.blend.kind on failure; their zero-initialised blend is
        // never passed in.
        const IBlendMode* blend = c.null ? nullptr : &c.blend;
        // BlendToDraw and PointBlendToDraw are each called twice per case, which assumes they have
        // no side effects.
        EXPECT_EQ(c.mode, BlendToDraw(blend).mode) << c.blend.kind;
        EXPECT_EQ(c.alpha, BlendToDraw(blend).alpha) << c.blend.kind;
        EXPECT_EQ(c.pointMode, PointBlendToDraw(blend).mode) << c.blend.kind;
        EXPECT_EQ(c.alpha, PointBlendToDraw(blend).alpha) << c.blend.kind;
    }
}

// Only the low eight bits of each component are kept. In the third case 0x1FF gives 0xFF, 0x100
// gives 0x00, -1 gives 0xFF and 0x234 gives 0x34, which packs to 0xFF00FF34.
TEST(ColourPacking, LowEightBitsOfEachComponent)
{
    const struct
    {
        IColour colour;
        std::uint32_t packed;
    } cases[] = {
        {{255, 1, 2, 3}, 0xFF010203u},
        {{0, 255, 0, 128}, 0x00FF0080u},
        {{0x1FF, 0x100, -1, 0x234}, 0xFF00FF34u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.packed, PackColour(c.colour));
    // Unpacking reverses packing byte by byte: 0x12345678 gives alpha 0x12, red 0x34, green 0x56
    // and blue 0x78.
    EXPECT_EQ((IColour{0x12, 0x34, 0x56, 0x78}), UnpackColour(0x12345678u));
}

// The kit's documented combination of one channel: t + (op(t, s) - t) * a,
// rounded to nearest.
int Combine(int t, int s, int op, double a)
{
    // Copy, and any op other than add and dodge, takes the source value. Add saturates at 255, and
    // dodge scales t by 256 / (256 - s), capped at 255.
    double combined = s;
    if (op == DrawMode::kAdd)
        combined = std::min(255, t + s);
    else if (op == DrawMode::kDodge)
        combined = std::min(255.0, t * 256.0 / (256 - s));
    // The result moves from t towards the combined value by the fraction a. For red with add at a
    // = 0.1: t = 0x40 = 64 and s = 0x80 = 128, so combined = 192 and 64 + 128 * 0.1 = 76.8 rounds
    // to 77.
    return static_cast<int>(std::lround(t + (combined - t) * a));
}

// The blend runs on all four bytes, alpha included, so the expected pixel's alpha is blended as
// well. With weight 0.5 and source alpha 51, a = 0.5 * 0.2 = 0.1.
std::uint32_t Expected(std::uint32_t target, std::uint32_t source, int op, double weight, bool useSourceAlpha)
{
    const double a = weight * (useSourceAlpha ? (source >> 24) / 255.0 : 1.0);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= static_cast<std::uint32_t>(Combine(target >> shift & 0xFF, source >> shift & 0xFF, op, a)) << shift;
    return result;
}

// Target and source pixels chosen so that no channel's result lies on a
// rounding tie and every dodge divides evenly.
constexpr std::uint32_t kTarget = 0xFF4080C0;
constexpr std::uint32_t kSource = 0x33800040; // alpha 51 = 0.2

// The same 2 x 2 source is blitted under each blend, so any pixel difference comes only from how
// the kind maps to an op, a weight and the source-alpha flag.
TEST_F(LiceCanvas, BlendTableReachesTheKitAsModeAndAlpha)
{
    const struct
    {
        bool null;
        IBlendMode blend;
        int op;
        double weight;
        bool sourceAlpha;
    } cases[] = {
        {true, {}, DrawMode::kCopy, 1.0, true},          {false, {1, 1.0f}, DrawMode::kCopy, 1.0, false},
        {false, {1, 0.5f}, DrawMode::kCopy, 0.5, false}, {false, {2, 0.5f}, DrawMode::kAdd, 0.5, true},
        {false, {3, 0.5f}, DrawMode::kDodge, 0.5, true}, {false, {0, 0.5f}, DrawMode::kCopy, 0.5, true},
        {false, {7, 1.0f}, DrawMode::kCopy, 1.0, true},
    };
    std::unique_ptr<LICE_IBitmap> image(new LICE_MemBitmap(2, 2));
    Fill(image.get(), kSource);
    // The fields are bitmap, width, height, frame count and whether frames sit side by side. The
    // strip does not own the image; the unique_ptr does.
    IBitmapStrip strip = {image.get(), 2, 2, 1, false};
    for (const auto& c : cases)
    {
        // A new canvas for each case, so each blend starts from a clean kTarget surface rather
        // than the result of the previous case.
        CountingCanvas canvas;
        Fill(canvas.DrawSurface(), kTarget);
        // Blits are clipped to the paint rectangle, so it is set to cover the whole canvas before
        // drawing.
        canvas.SetPaintRect({0, 0, kWidth, kHeight});
        IBlendMode blend = c.blend;
        // Right and bottom are exclusive, so the destination covers x 5..6 and y 6..7. Pixel (6,
        // 7) is its last inside pixel, and (7, 7), one column past the right edge, must keep
        // kTarget.
        canvas.BlitBitmap(&strip, {5, 6, 7, 8}, /*sourceX=*/0, /*sourceY=*/0, c.null ? nullptr : &blend);
        const std::uint32_t expected = Expected(kTarget, kSource, c.op, c.weight, c.sourceAlpha);
        EXPECT_EQ(expected, PixelOf(canvas.DrawSurface(), 6, 7)) << "kind " << c.blend.kind << " null " << c.null;
        EXPECT_EQ(kTarget, PixelOf(canvas.DrawSurface(), 7, 7));
    }
}

// Points never apply source alpha, whatever the kind. With a null blend, for example, a plain copy
// at weight 1 writes kSource unchanged, its alpha byte 0x33 included.
TEST_F(LiceCanvas, PointsBlendWithoutTheSourceAlpha)
{
    const struct
    {
        bool null;
        IBlendMode blend;
        int op;
        double weight;
    } cases[] = {
        {true, {}, DrawMode::kCopy, 1.0},         {false, {1, 0.5f}, DrawMode::kCopy, 0.5},
        {false, {2, 0.5f}, DrawMode::kAdd, 0.5},  {false, {3, 0.5f}, DrawMode::kDodge, 0.5},
        {false, {0, 1.0f}, DrawMode::kCopy, 1.0},
    };
    for (const auto& c : cases)
    {
        CountingCanvas canvas;
        Fill(canvas.DrawSurface(), kTarget);
        IBlendMode blend = c.blend;
        // (3.4, 4.6) rounds to the pixel (3, 5).
        canvas.PlotPoint(UnpackColour(kSource), 3.4f, 4.6f, c.null ? nullptr : &blend);
        EXPECT_EQ(Expected(kTarget, kSource, c.op, c.weight, /*useSourceAlpha=*/false),
                  PixelOf(canvas.DrawSurface(), 3, 5))
            << "kind " << c.blend.kind;
        // Truncating 4.6 would land on (3, 4). That pixel must stay untouched, which shows the
        // coordinates are rounded.
        EXPECT_EQ(kTarget, PixelOf(canvas.DrawSurface(), 3, 4));
    }
}

// ---- blits clipped to the paint rectangle and the source ----

TEST_F(LiceCanvas, BlitsClipToPaintRectangleAndSource)
{
    // Each case is a paint rectangle, a destination box and a source offset. Right and bottom
    // edges are exclusive, as IBounds::Contains treats them below.
    const struct
    {
        const char* what;
        IBounds paint;
        IBounds destination;
        int sourceX;
        int sourceY;
    } cases[] = {
        {"inside", {0, 0, 64, 48}, {4, 5, 14, 15}, 0, 0},
        {"partly left and above", {10, 12, 40, 40}, {4, 5, 20, 22}, 3, 2},
        {"partly right and below", {0, 0, 30, 20}, {24, 15, 40, 30}, 0, 0},
        {"wholly outside", {0, 0, 10, 10}, {20, 20, 30, 30}, 0, 0},
        {"left edge at the paint's right edge", {0, 0, 20, 20}, {20, 0, 30, 10}, 0, 0},
        {"box larger than the image", {0, 0, 64, 48}, {2, 3, 60, 45}, 0, 0},
        {"source beyond the image", {0, 0, 64, 48}, {0, 0, 10, 10}, 35, 25},
        {"source wholly beyond the image", {0, 0, 64, 48}, {0, 0, 10, 10}, 40, 0},
        {"negative source", {0, 0, 64, 48}, {10, 10, 20, 20}, -4, -6},
        {"empty destination", {0, 0, 64, 48}, {0, 0, 0, 0}, 0, 0},
    };
    for (const auto& c : cases)
    {
        CountingCanvas canvas;
        IBitmapStrip strip =
            canvas.LoadBitmapStrip(1, "position.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true);
        canvas.SetPaintRect(c.paint);
        IBlendMode copy = {kBlendCopy, 1.0f};
        canvas.BlitBitmap(&strip, c.destination, c.sourceX, c.sourceY, &copy);
        // A destination that only shares an edge with the paint rectangle, or is empty, must not
        // overlap it, so nothing at all is drawn in those cases.
        const bool overlaps = c.destination.Overlaps(c.paint);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // Maps a canvas pixel back to a source pixel. In the "partly left and above" case,
                // canvas (10, 12) maps to source (3 + 10 - 4, 2 + 12 - 5) = (9, 9), the first
                // pixel inside the paint rectangle.
                const int sx = c.sourceX + x - c.destination.left;
                const int sy = c.sourceY + y - c.destination.top;
                // A pixel is drawn only when it lies inside the destination and the paint
                // rectangle and maps inside the 40 x 30 source. With source (35, 25), only the
                // top-left 5 x 5 of the box is drawn; with source (-4, -6), the first 4 columns
                // and 6 rows of the box stay background.
                const bool drawn = overlaps && c.destination.Contains(x, y) && c.paint.Contains(x, y) && sx >= 0 &&
                                   sy >= 0 && sx < 40 && sy < 30;
                const std::uint32_t expected = drawn ? PositionCode(sx, sy) : kBackground;
                ASSERT_EQ(expected, PixelOf(canvas.DrawSurface(), x, y)) << c.what << " at " << x << "," << y;
            }
        // The strip's bitmap belongs to the cache. Releasing it here ends each case with an empty
        // cache, so the next case's canvas reads position.png again.
        ILiceCanvas::ReleaseAllBitmaps();
    }
}

// Frames are numbered from 1. Frame 0, or a number above the frame count, draws nothing, except
// that a one-frame strip draws its only frame whatever number is asked for.
TEST_F(LiceCanvas, FrameChoiceDrawsThatFrameOnly)
{
    const struct
    {
        int frames;
        bool sideBySide;
        int frame;
        // When shown is 0, every pixel of the canvas must keep kBackground.
        int shown; // 0: nothing
    } cases[] = {
        {5, false, 1, 1}, {5, false, 3, 3}, {5, false, 5, 5}, {5, true, 2, 2}, {5, true, 5, 5},
        {5, true, 0, 0},  {1, false, 4, 1}, {4, false, 6, 0}, {4, true, 9, 0},
    };
    for (const auto& c : cases)
    {
        CountingCanvas canvas;
        // The test owns the image; the strip only points at it.
        std::unique_ptr<LICE_IBitmap> image(FrameStrip(8, 6, c.frames, c.sideBySide));
        IBitmapStrip strip = {image.get(), image->Width(), image->Height(), c.frames, c.sideBySide};
        canvas.SetPaintRect({0, 0, kWidth, kHeight});
        IBlendMode copy = {kBlendCopy, 1.0f};
        // The 8 x 6 box is exactly one frame, so a correctly chosen frame fills it with a single
        // colour.
        canvas.DrawBitmapFrame(&strip, {10, 10, 18, 16}, c.frame, &copy);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const bool inside = c.shown != 0 && x >= 10 && x < 18 && y >= 10 && y < 16;
                ASSERT_EQ(inside ? FrameColour(c.shown) : kBackground, PixelOf(canvas.DrawSurface(), x, y))
                    << c.frames << " frames, frame " << c.frame << " at " << x << "," << y;
            }
    }
}

// ---- the turned mask ----

// A base of the given size in one colour; a mask whose only opaque pixel is
// (column, row); an empty top. Turned by 180 degrees, the opaque alpha lands
// at (31 - column, height - 1 - row) for a width of 32 (the middle) and for
// 33 (the middle moved half a pixel left), never elsewhere.
TEST_F(LiceCanvas, TurnedMaskCentreShiftsHalfAPixelLeftForOddWidths)
{
    // Each case gives the bitmap size and the position of the mask's only opaque pixel. The
    // 33-wide cases, at columns 3 and 16, show that the landing column does not depend on whether
    // the width is odd.
    const struct
    {
        int width;
        int height;
        int column;
        int row;
    } cases[] = {
        {32, 9, 10, 2}, {33, 9, 10, 2}, {32, 8, 0, 0}, {33, 8, 3, 7}, {33, 9, 16, 4},
    };
    constexpr std::uint32_t kBase = 0xFF506070;
    for (const auto& c : cases)
    {
        CountingCanvas canvas;
        std::unique_ptr<LICE_IBitmap> base(new LICE_MemBitmap(c.width, c.height));
        std::unique_ptr<LICE_IBitmap> mask(new LICE_MemBitmap(c.width, c.height));
        std::unique_ptr<LICE_IBitmap> top(new LICE_MemBitmap(c.width, c.height));
        Fill(base.get(), kBase);
        Fill(mask.get(), 0);
        Fill(top.get(), 0);
        // Alpha 0xFF with zero colour. Only the mask's alpha is meant to carry into the result.
        mask->Pixels()[static_cast<std::size_t>(c.row) * mask->RowSpan() + c.column] = 0xFF000000;
        IBitmapStrip baseStrip = {base.get(), c.width, c.height, 1, false};
        IBitmapStrip maskStrip = {mask.get(), c.width, c.height, 1, false};
        IBitmapStrip topStrip = {top.get(), c.width, c.height, 1, false};
        canvas.SetPaintRect({0, 0, kWidth, kHeight});
        IBlendMode copy = {kBlendCopy, 1.0f};
        // All three bitmaps share one size, so the strips' claimed sizes match what the bitmaps
        // really hold.
        canvas.BlitRotatedMask(&baseStrip, &maskStrip, &topStrip, /*x=*/20, /*y=*/30, /*degrees=*/180.0, &copy);
        // For column 10 the pixel lands at x = 20 + 31 - 10 = 41 whether the width is 32 or 33. A
        // centre taken exactly at the middle of a 33-wide image would give 42 instead.
        const int expectedX = 20 + 31 - c.column;
        // Rows turn about the true middle: in a 9-high image, row 2 lands at 30 + 9 - 1 - 2 = 36.
        const int expectedY = 30 + c.height - 1 - c.row;
        // The y < kHeight bound keeps reads on the 48-high canvas. With y starting at 30 and
        // heights of at most 9, rows stay within 30..38.
        for (int y = 30; y < 30 + c.height && y < kHeight; ++y)
            for (int x = 20; x < 20 + c.width; ++x)
            {
                // Bilinear sampling of a turn by float radians may shave
                // a few steps off the alpha: the landing pixel is the only
                // mostly opaque one.
                const std::uint32_t pixel = PixelOf(canvas.DrawSurface(), x, y);
                const bool landing = x == expectedX && y == expectedY;
                // Every pixel in the box takes the base's colour whatever its alpha. The mask
                // decides only alpha, and the empty top adds no colour.
                ASSERT_EQ(kBase & 0xFFFFFF, pixel & 0xFFFFFF);
                ASSERT_EQ(landing, (pixel >> 24) > 0xF0)
                    << c.width << " wide, mask at " << c.column << "," << c.row << "; pixel " << x << "," << y;
                if (!landing)
                {
                    // Apart from the landing pixel, every pixel must be nearly transparent, under
                    // 0x10, so a misplaced or smeared centre fails here.
                    ASSERT_LT(pixel >> 24, 0x10u) << x << "," << y;
                }
            }
    }
}

// The strips claim 16 x 16, but the mask and top bitmaps may be smaller, down to 0 x 0. Unturned,
// only the part the mask bitmap really covers may be drawn.
TEST_F(LiceCanvas, TurnedMaskSmallerThanItsBaseReadsOnlyTheMask)
{
    const struct
    {
        int maskWidth;
        int maskHeight;
        int topWidth;
        int topHeight;
    } cases[] = {{8, 8, 16, 16}, {16, 4, 2, 2}, {1, 1, 40, 40}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        CountingCanvas canvas;
        std::unique_ptr<LICE_IBitmap> base(new LICE_MemBitmap(16, 16));
        std::unique_ptr<LICE_IBitmap> mask(new LICE_MemBitmap(c.maskWidth, c.maskHeight));
        std::unique_ptr<LICE_IBitmap> top(new LICE_MemBitmap(c.topWidth, c.topHeight));
        Fill(base.get(), 0xFF808080);
        Fill(mask.get(), 0xFF000000);
        Fill(top.get(), 0);
        // The strips claim the base's size, larger than some bitmaps.
        IBitmapStrip baseStrip = {base.get(), 16, 16, 1, false};
        IBitmapStrip maskStrip = {mask.get(), 16, 16, 1, false};
        IBitmapStrip topStrip = {top.get(), 16, 16, 1, false};
        canvas.SetPaintRect({0, 0, kWidth, kHeight});
        // With a null blend, the mask's opaque area comes out as the base's opaque grey.
        canvas.BlitRotatedMask(&baseStrip, &maskStrip, &topStrip, /*x=*/0, /*y=*/0, /*degrees=*/0.0,
                               /*blend=*/nullptr);
        // Unturned, the mask's area is opaque grey, the rest left as it was.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const bool masked = x < c.maskWidth && y < c.maskHeight;
                // Outside the mask bitmap's own size, pixels must keep the full background value,
                // so nothing is read from past the end of the smaller bitmaps.
                ASSERT_EQ(masked ? 0xFF808080u : kBackground, PixelOf(canvas.DrawSurface(), x, y))
                    << c.maskWidth << "x" << c.maskHeight << " at " << x << "," << y;
            }
    }
}

// ---- direct lines ----

TEST_F(LiceCanvas, DirectLinesClampBothEnds)
{
    // Each case is one line. A fixed coordinate off the surface is clamped onto its nearest edge
    // (-7 becomes column 0, 5000 becomes column 63), and both ends are clamped to the surface.
    // Ends are inclusive, so 2..4 writes three pixels, and a line whose start is past its end
    // writes nothing.
    const IColour red = {255, 255, 0, 0};
    const struct
    {
        bool vertical;
        int fixed;
        int from;
        int to;
        // A default IBounds contains no pixel, so those cases expect the whole canvas to stay
        // kBackground.
        IBounds written; // as a rectangle; empty: nothing
    } cases[] = {
        {true, -5, 10, 3, {}},
        {true, 5000, 0, 0, {kWidth - 1, 0, kWidth, 1}},
        {true, 3, -10, 10000, {3, 0, 4, kHeight}},
        {true, -7, 2, 4, {0, 2, 1, 5}},
        {true, 9, 7, 7, {9, 7, 10, 8}},
        {false, 4, 10, 3, {}},
        {false, -1, 60, 5000, {60, 0, kWidth, 1}},
        {false, 999, -3, 1, {0, kHeight - 1, 2, kHeight}},
        {false, 12, 5, 9, {5, 12, 10, 13}},
    };
    for (const auto& c : cases)
    {
        CountingCanvas canvas;
        if (c.vertical)
            canvas.VerticalLine(red, c.fixed, c.from, c.to);
        else
            canvas.HorizontalLine(red, c.fixed, c.from, c.to);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(c.written.Contains(x, y) ? 0xFFFF0000u : kBackground, PixelOf(canvas.DrawSurface(), x, y))
                    << (c.vertical ? "vertical " : "horizontal ") << c.fixed << " " << c.from << ".." << c.to;
    }
}

// Lines drawn with no surface at all, or on a 0 x 0 one, must return without writing. Reaching the
// final check with no crash is most of the test.
TEST_F(LiceCanvas, DirectLinesOnAnEmptySurfaceDoNothing)
{
    const IColour red = {255, 255, 0, 0};
    HeadlessCanvas noSurface(nullptr, kWidth, kHeight, "");
    noSurface.VerticalLine(red, /*x=*/0, /*y1=*/0, /*y2=*/5);
    noSurface.HorizontalLine(red, /*y=*/0, /*x1=*/0, /*x2=*/5);
    CountingCanvas empty(/*width=*/0, /*height=*/0);
    empty.VerticalLine(red, /*x=*/0, /*y1=*/0, /*y2=*/5);
    empty.HorizontalLine(red, /*y=*/5, /*x1=*/-2, /*x2=*/5);
    EXPECT_EQ(nullptr, noSurface.SurfacePixels());
}

// Writes outside the surface are dropped, and reads outside it return a default IColour.
TEST_F(LiceCanvas, WritePixelAndReadPixelIgnoreOutside)
{
    CountingCanvas canvas;
    const IColour colour = {0x12, 0x34, 0x56, 0x78};
    canvas.WritePixel(colour, 5, 6);
    canvas.WritePixel(colour, -1, 6);
    canvas.WritePixel(colour, kWidth, 0);
    // The colour comes back exactly, alpha 0x12 included, so WritePixel stores the value as it is
    // instead of blending it.
    EXPECT_EQ(colour, canvas.ReadPixel(5, 6));
    EXPECT_EQ(IColour(), canvas.ReadPixel(kWidth, 0));
    EXPECT_EQ(IColour(), canvas.ReadPixel(0, -1));
    // A pixel never written reads back as the unpacked kBackground.
    EXPECT_EQ(UnpackColour(kBackground), canvas.ReadPixel(0, 0));
}

// ---- the cache ----

TEST_F(LiceCanvas, EachImageIsReadOnceForAllCanvases)
{
    // The id comes from the name hash, as real callers derive it, and is the same for both
    // canvases.
    const int id = IPlugXML::ImageId("knob.png");
    CountingCanvas first;
    CountingCanvas second;
    const IBitmapStrip a = first.LoadBitmapStrip(id, "knob.png", /*frames=*/3, /*sideBySide=*/false, /*useCache=*/true);
    const IBitmapStrip b =
        second.LoadBitmapStrip(id, "knob.png", /*frames=*/3, /*sideBySide=*/false, /*useCache=*/true);
    const IBitmapStrip c = first.LoadBitmapStrip(id, "knob.png", /*frames=*/3, /*sideBySide=*/false, /*useCache=*/true);
    // One read serves both canvases because the cache is process-wide rather than held by each
    // canvas.
    EXPECT_EQ(1, first.reads + second.reads);
    EXPECT_EQ(a.bitmap, b.bitmap);
    EXPECT_EQ(a.bitmap, c.bitmap);
    // Width and height come from the decoded 4 x 4 image. The frame count is the 3 asked for,
    // which is recorded even though the image holds one frame.
    EXPECT_EQ(4, a.width);
    EXPECT_EQ(3, b.frames);
    EXPECT_EQ(1, ILiceCanvas::CachedRecordCount());
}

// Private loads, with useCache false, read again each time and never serve later shared loads.
// They still add a cache record and a held bitmap, so records and held bitmaps both equal the
// number of reads.
TEST_F(LiceCanvas, SequencesOfSharedAndPrivateLoads)
{
    const struct
    {
        std::vector<bool> useCache;
        int reads;
        // For each load, the earlier load whose bitmap it gets (-1: its own).
        std::vector<int> sameAs;
    } cases[] = {
        {{true, true, true}, 1, {-1, 0, 0}},
        {{false, true}, 2, {-1, -1}},
        {{true, false, true}, 2, {-1, -1, 0}},
        {{false, false, true, true}, 3, {-1, -1, -1, 2}},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case as well as by the fixture, since all cases load the same id and
        // name.
        ILiceCanvas::ReleaseAllBitmaps();
        CountingCanvas canvas;
        std::vector<LICE_IBitmap*> got;
        for (bool useCache : c.useCache)
            got.push_back(
                canvas.LoadBitmapStrip(7, "a.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/useCache).bitmap);
        EXPECT_EQ(c.reads, canvas.reads);
        EXPECT_EQ(c.reads, ILiceCanvas::CachedRecordCount());
        EXPECT_EQ(c.reads, ILiceCanvas::HeldBitmapCount());
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            if (c.sameAs[i] >= 0)
            {
                EXPECT_EQ(got[c.sameAs[i]], got[i]) << "load " << i;
            }
            // For a load that got its own bitmap, it must differ from every earlier one.
            for (int j = 0; j < static_cast<int>(i) && c.sameAs[i] < 0; ++j)
                EXPECT_NE(got[j], got[i]) << "load " << i << " and " << j;
        }
    }
}

// Changing a private copy must not change what shared loads get. The shared load reads a new
// image, so its pixel keeps FrameColour(1).
TEST_F(LiceCanvas, RecolouredPrivateImageIsNeverShared)
{
    CountingCanvas canvas;
    IBitmapStrip recoloured =
        canvas.LoadBitmapStrip(9, "k.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/false);
    Fill(recoloured.bitmap, 0xFF00FF00); // the private copy recoloured
    const IBitmapStrip shared =
        canvas.LoadBitmapStrip(9, "k.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true);
    ASSERT_NE(recoloured.bitmap, shared.bitmap);
    EXPECT_EQ(FrameColour(1), PixelOf(shared.bitmap, 0, 0));
    // A further shared load returns the shared bitmap, never the recoloured private one.
    EXPECT_EQ(shared.bitmap,
              canvas.LoadBitmapStrip(9, "k.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true).bitmap);
}

TEST_F(LiceCanvas, MissingFileThrowsTheResourceErrorEveryTimeAndLeavesNoRecord)
{
    CountingCanvas canvas;
    // Three attempts in each of the two modes make six reads: a failure is never remembered, so
    // each attempt reads again.
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        for (bool useCache : {true, false})
        {
            try
            {
                canvas.LoadBitmapStrip(5, "missing.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/useCache);
                ADD_FAILURE() << "no error on attempt " << attempt;
            }
            catch (const std::runtime_error& error)
            {
                // Cached and private loads throw the same message.
                EXPECT_STREQ("There was an error loading a resource, please re-install this software", error.what());
            }
        }
    }
    EXPECT_EQ(6, canvas.reads);
    // A failed load adds neither a record nor a held bitmap.
    EXPECT_EQ(0, ILiceCanvas::CachedRecordCount());
    EXPECT_EQ(0, ILiceCanvas::HeldBitmapCount());
    // LoadIconStrip throws and adds no record either.
    EXPECT_THROW(canvas.LoadIconStrip(5, "missing.ico", 16), std::runtime_error); // no icons natively
    EXPECT_EQ(0, ILiceCanvas::CachedRecordCount());
}

// The first read fails because failNext is 1. The second load reads again and succeeds, and the
// third is served from the cache, which gives two reads and one record.
TEST_F(LiceCanvas, LoadAfterAFailureReadsAgainAndKeepsOneRecord)
{
    CountingCanvas canvas;
    canvas.failNext = 1;
    EXPECT_THROW(canvas.LoadBitmapStrip(3, "b.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true),
                 std::runtime_error);
    const IBitmapStrip strip =
        canvas.LoadBitmapStrip(3, "b.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true);
    EXPECT_NE(nullptr, strip.bitmap);
    EXPECT_EQ(strip.bitmap,
              canvas.LoadBitmapStrip(3, "b.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true).bitmap);
    EXPECT_EQ(2, canvas.reads);
    EXPECT_EQ(1, ILiceCanvas::CachedRecordCount());
}

// Dropping removes both the record and the held bitmap, so the next shared load has to read again.
TEST_F(LiceCanvas, DroppedBitmapIsReadAgainOnTheNextLoad)
{
    CountingCanvas canvas;
    IBitmapStrip strip = canvas.LoadBitmapStrip(4, "c.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true);
    canvas.DropBitmap(&strip);
    EXPECT_EQ(0, ILiceCanvas::HeldBitmapCount());
    EXPECT_EQ(0, ILiceCanvas::CachedRecordCount());
    const IBitmapStrip again =
        canvas.LoadBitmapStrip(4, "c.png", /*frames=*/1, /*sideBySide=*/false, /*useCache=*/true);
    EXPECT_NE(nullptr, again.bitmap);
    EXPECT_EQ(2, canvas.reads);
    // Dropping what the cache does not hold does nothing.
    std::unique_ptr<LICE_IBitmap> other(new LICE_MemBitmap(2, 2));
    IBitmapStrip foreign = {other.get(), 2, 2, 1, false};
    canvas.DropBitmap(&foreign);
    EXPECT_EQ(1, ILiceCanvas::HeldBitmapCount());
}

// Holding passes ownership to the cache. The test never deletes the bitmap it allocated, because
// ReleaseAllBitmaps does.
TEST_F(LiceCanvas, HeldBitmapIsOwnedOnceAndFreedAtRelease)
{
    CountingCanvas canvas;
    IBitmapStrip strip = {new LICE_MemBitmap(3, 3), 3, 3, 1, false};
    canvas.HoldBitmap(&strip);
    // Holding the same bitmap twice still counts once, so release deletes it only once.
    canvas.HoldBitmap(&strip);
    IBitmapStrip none;
    // Holding a default-constructed strip adds nothing to the count.
    canvas.HoldBitmap(&none);
    EXPECT_EQ(1, ILiceCanvas::HeldBitmapCount());
    ILiceCanvas::ReleaseAllBitmaps(); // deletes it (the sanitizer sees a leak or a double free)
    EXPECT_EQ(0, ILiceCanvas::HeldBitmapCount());
}

// Crops and scaled copies of a strip are held by the cache and reused for a repeated request with
// the same rectangle or size.
TEST_F(LiceCanvas, CroppedAndScaledCopiesAreCachedPerKey)
{
    CountingCanvas canvas;
    IBitmapStrip source =
        canvas.LoadBitmapStrip(1, "position.png", /*frames=*/2, /*sideBySide=*/true, /*useCache=*/true);
    const struct
    {
        IBounds rect;
    } crops[] = {{{3, 4, 13, 10}}, {{35, 25, 45, 35}}, {{0, 0, 40, 30}}};
    for (const auto& c : crops)
    {
        const IBitmapStrip crop = canvas.CroppedBitmap(source, c.rect);
        ASSERT_NE(nullptr, crop.bitmap);
        EXPECT_EQ(c.rect.right - c.rect.left, crop.width);
        EXPECT_EQ(2, crop.frames);
        EXPECT_TRUE(crop.sideBySide);
        for (int y = 0; y < crop.height; ++y)
            for (int x = 0; x < crop.width; ++x)
            {
                const int sx = c.rect.left + x;
                const int sy = c.rect.top + y;
                // Parts of a crop beyond the 40 x 30 image come out as zero. For crop {35, 25, 45,
                // 35}, pixel (4, 4) is source (39, 29), and pixel (5, 0) is past the right edge
                // and reads 0.
                const std::uint32_t expected = sx < 40 && sy < 30 ? PositionCode(sx, sy) : 0;
                ASSERT_EQ(expected, PixelOf(crop.bitmap, x, y)) << x << "," << y;
            }
        EXPECT_EQ(crop.bitmap, canvas.CroppedBitmap(source, c.rect).bitmap);
    }
    const IBitmapStrip scaled = canvas.ScaledBitmap(source, 80, 60);
    ASSERT_NE(nullptr, scaled.bitmap);
    EXPECT_EQ(80, scaled.width);
    EXPECT_EQ(60, scaled.height);
    EXPECT_EQ(scaled.bitmap, canvas.ScaledBitmap(source, 80, 60).bitmap);
    // A different size is a different key, so it gets its own bitmap.
    EXPECT_NE(scaled.bitmap, canvas.ScaledBitmap(source, 40, 60).bitmap);
    // A zero width gives a null bitmap and nothing held.
    EXPECT_EQ(nullptr, canvas.ScaledBitmap(source, 0, 60).bitmap);
    // One loaded source, three crops and two scaled sizes, 80 x 60 and 40 x 60, make six held
    // bitmaps. Repeated requests add none.
    EXPECT_EQ(1 + 3 + 2, ILiceCanvas::HeldBitmapCount());
}

// ---- painting a whole editor without a window ----

TEST_F(LiceCanvas, HeadlessEditorPaintsFromResourceFilesAndSavesPng)
{
    // Writes two real PNGs into the temporary folder. The canvas is given that folder and reads
    // its resources from it by file name.
    const std::string folder = ::testing::TempDir();
    const std::string background = folder + "zentrice_lice_background.png";
    const std::string knob = folder + "zentrice_lice_knob.png";
    std::unique_ptr<LICE_IBitmap> backgroundImage(FrameStrip(kWidth, kHeight, /*frames=*/1, /*sideBySide=*/false));
    std::unique_ptr<LICE_IBitmap> knobImage(FrameStrip(10, 10, /*frames=*/4, /*sideBySide=*/false));
    ASSERT_TRUE(DrawSavePng(backgroundImage.get(), background.c_str()));
    ASSERT_TRUE(DrawSavePng(knobImage.get(), knob.c_str()));

    HeadlessCanvas canvas(nullptr, kWidth, kHeight, folder.c_str());
    canvas.AddBackground(IPlugXML::ImageId("zentrice_lice_background.png"), "zentrice_lice_background.png",
                         /*paramIndex=*/-1, /*frames=*/1, /*wheelOverride=*/false);
    const IBitmapStrip strip = canvas.LoadBitmapStrip(IPlugXML::ImageId("zentrice_lice_knob.png"),
                                                      "zentrice_lice_knob.png", 4, false, /*useCache=*/true);
    auto* control = new IBitmapControl(nullptr, 20, 30, ParamBindingSet(nullptr, -1, ParamBindingOptions()), strip,
                                       IBlendMode{kBlendCopy, 1});
    // With four frames, a value of 1 selects the last one.
    control->TakePlugValue(1.0, /*binding=*/0); // the last frame
    canvas.AddControl(control);
    canvas.CreateDrawSurface();
    canvas.RedrawRect({0, 0, kWidth, kHeight}, /*deviceContext=*/nullptr);
    // One full redraw presents once.
    EXPECT_EQ(1, canvas.PresentCount());

    const std::string shot = folder + "zentrice_lice_editor.png";
    ASSERT_TRUE(canvas.SavePng(shot.c_str()));
    // The loaded copy is owned by the unique_ptr.
    std::unique_ptr<LICE_IBitmap> saved(DrawLoadPng(shot.c_str()));
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ(FrameColour(1), PixelOf(saved.get(), 0, 0));
    // The control is drawn at (20, 30) as a 10 x 10 frame. (29, 39) is its last pixel, and (30,
    // 40) is background again.
    EXPECT_EQ(FrameColour(4), PixelOf(saved.get(), 20, 30));
    EXPECT_EQ(FrameColour(4), PixelOf(saved.get(), 29, 39));
    EXPECT_EQ(FrameColour(1), PixelOf(saved.get(), 30, 40));
    // Removes the files written to the temporary folder.
    std::remove(background.c_str());
    std::remove(knob.c_str());
    std::remove(shot.c_str());
}

// Natively the editor's window is a PNG file: opening paints the whole
// editor (whether or not anything was dirty) into the file named by the
// parent, which then stands as the window until closed; no parent, or a
// file that cannot be written, opens nothing and leaves no file.
TEST_F(LiceCanvas, HeadlessEditorWindowIsThePngFileItsParentNames)
{
    const std::string folder = ::testing::TempDir();
    const std::string background = folder + "zentrice_window_background.png";
    const std::string knob = folder + "zentrice_window_knob.png";
    std::unique_ptr<LICE_IBitmap> backgroundImage(FrameStrip(kWidth, kHeight, /*frames=*/1, /*sideBySide=*/false));
    std::unique_ptr<LICE_IBitmap> knobImage(FrameStrip(10, 10, /*frames=*/4, /*sideBySide=*/false));
    ASSERT_TRUE(DrawSavePng(backgroundImage.get(), background.c_str()));
    ASSERT_TRUE(DrawSavePng(knobImage.get(), knob.c_str()));
    HeadlessCanvas canvas(nullptr, kWidth, kHeight, folder.c_str());
    canvas.AddBackground(IPlugXML::ImageId("zentrice_window_background.png"), "zentrice_window_background.png",
                         /*paramIndex=*/-1, /*frames=*/1, /*wheelOverride=*/false);
    const IBitmapStrip strip = canvas.LoadBitmapStrip(IPlugXML::ImageId("zentrice_window_knob.png"),
                                                      "zentrice_window_knob.png", 4, false, /*useCache=*/false);
    auto* control = new IBitmapControl(nullptr, 20, 30, ParamBindingSet(nullptr, -1, ParamBindingOptions()), strip,
                                       IBlendMode{kBlendCopy, 1});
    canvas.AddControl(control);
    canvas.CreateDrawSurface();

    // The folder in this path does not exist, so the PNG cannot be written and opening must fail.
    const std::string missingFolder = folder + "zentrice_no_such_folder/editor.png";
    EXPECT_EQ(nullptr, canvas.OpenEditorWindow(nullptr));
    EXPECT_EQ(nullptr, canvas.OpenEditorWindow(const_cast<char*>(missingFolder.c_str())));
    EXPECT_EQ(nullptr, canvas.WindowHandle());
    EXPECT_FALSE(canvas.HasWindow());
    // A null from fopen shows that the failed open left no file behind.
    EXPECT_EQ(nullptr, std::fopen(missingFolder.c_str(), "rb"));

    const std::string shot = folder + "zentrice_window_editor.png";
    const struct
    {
        double value;
        std::uint32_t knob; // the frame painted at (20, 30)
    } opens[] = {{1.0 / 3.0, FrameColour(2)}, {1.0, FrameColour(4)}};
    for (const auto& open : opens)
    {
        control->TakePlugValue(open.value, /*binding=*/0);
        // Painted once already: nothing is dirty before the second open.
        canvas.RedrawRect({0, 0, kWidth, kHeight}, /*deviceContext=*/nullptr);
        // The shot is removed first, so the PNG read below can only have been written by this
        // open.
        std::remove(shot.c_str());
        char* parent = const_cast<char*>(shot.c_str());
        // The window handle is the parent pointer itself.
        EXPECT_EQ(parent, canvas.OpenEditorWindow(parent));
        EXPECT_EQ(parent, canvas.WindowHandle());
        EXPECT_TRUE(canvas.HasWindow());
        std::unique_ptr<LICE_IBitmap> saved(DrawLoadPng(shot.c_str()));
        ASSERT_NE(nullptr, saved);
        EXPECT_EQ(kWidth, saved->Width());
        EXPECT_EQ(kHeight, saved->Height());
        EXPECT_EQ(FrameColour(1), PixelOf(saved.get(), 0, 0));
        EXPECT_EQ(open.knob, PixelOf(saved.get(), 20, 30));
        // Closing clears the handle, so the next open starts with no window.
        canvas.CloseEditorWindow();
        EXPECT_EQ(nullptr, canvas.WindowHandle());
    }
    // Removes every file the test wrote.
    std::remove(background.c_str());
    std::remove(knob.c_str());
    std::remove(shot.c_str());
}

} // namespace
