/*
 * Tests for the line, filled rectangle, circle, arc and Bezier drawing functions and their blend
 * modes. Each test draws into a GuardedBitmap, an LICE_IBitmap whose image sits inside a border of
 * guard pixels that doubles as row padding. It then compares the changed pixels, or exact pixel
 * values, against results worked out independently: hand-written tables, the nearest-pixel
 * definition of a line, de Casteljau's construction and a convex hull. GuardsIntact catches any
 * write outside the image. ExpectEachPixelBlendedOnce draws a shape in copy and in add mode, so a
 * pixel blended twice makes the two results differ.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw/Draw.h"
#include <gtest/gtest.h>

namespace
{
constexpr double kPi = 3.141592653589793;
// Every guard pixel holds this value, and GuardsIntact compares against it.
constexpr std::uint32_t kGuard = 0xA5C3E1F7u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Close to the float maximum, so the sum of two such values overflows to infinity in float
// arithmetic.
constexpr float kHuge = 3e38f;

using Point = std::pair<int, int>; // (x, y)
using Points = std::set<Point>;

// A bitmap over a vector, surrounded by a border of guard pixels (which is
// also its row padding), so that a write outside the image shows.
class GuardedBitmap : public LICE_IBitmap
{
public:
    // Fill clamps a negative size to 0, fills the image with fill and every border pixel with
    // kGuard.
    GuardedBitmap(int width, int height, std::uint32_t fill = 0) { Fill(width, height, fill); }

    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    // Points at image pixel (0, 0), which lies kBorder rows and kBorder columns into the store. A
    // zero width gives null, so callers see no pixels.
    std::uint32_t* Pixels() override { return mWidth > 0 ? &mStore[Index(0, 0)] : nullptr; }
    const std::uint32_t* Pixels() const override { return mWidth > 0 ? &mStore[Index(0, 0)] : nullptr; }
    // The row span includes both side borders, so the drawing code steps over them as padding. For
    // example, width 8 gives a span of 14.
    int RowSpan() const override { return mWidth + 2 * kBorder; }
    // Resizing clears the image to 0 and rebuilds the guards around the new size. It always
    // reports success.
    bool Resize(int width, int height) override
    {
        Fill(width, height, /*fill=*/0);
        return true;
    }

    // Coordinates from -kBorder up to width + kBorder - 1 reach the guard pixels as well as the
    // image, and nothing checks them beyond that.
    std::uint32_t At(int x, int y) const { return mStore[Index(x, y)]; }
    void Set(int x, int y, std::uint32_t pixel) { mStore[Index(x, y)] = pixel; }

    // The image's pixels that differ from the fill.
    Points Changed() const
    {
        Points changed;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                if (At(x, y) != mFill)
                    changed.insert({x, y});
        return changed;
    }

    // Scans the whole store, corners included, and returns false on the first border pixel that no
    // longer holds kGuard.
    bool GuardsIntact() const
    {
        for (int y = -kBorder; y < mHeight + kBorder; ++y)
            for (int x = -kBorder; x < mWidth + kBorder; ++x)
            {
                const bool inside = x >= 0 && y >= 0 && x < mWidth && y < mHeight;
                if (!inside && At(x, y) != kGuard)
                    return false;
            }
        return true;
    }

    // Compares every stored value, guards included. The fill is not compared, so two bitmaps match
    // when their pixels and borders match.
    bool operator==(const GuardedBitmap& other) const { return mStore == other.mStore; }

private:
    static constexpr int kBorder = 3;

    // Fills the whole store with guards first, then overwrites the image area, which leaves only
    // the border holding kGuard.
    void Fill(int width, int height, std::uint32_t fill)
    {
        mWidth = std::max(width, 0);
        mHeight = std::max(height, 0);
        mFill = fill;
        mStore.assign(static_cast<std::size_t>(mWidth + 2 * kBorder) * (mHeight + 2 * kBorder), kGuard);
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                Set(x, y, fill);
    }
    // Shifts both coordinates by the border. For example, width 8 and pixel (0, 0) give 3 * 14 + 3
    // = 45.
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y + kBorder) * (mWidth + 2 * kBorder) + (x + kBorder);
    }

    int mWidth = 0;
    int mHeight = 0;
    std::uint32_t mFill = 0;
    std::vector<std::uint32_t> mStore;
};

// The tests draw white or grey on black, where all colour channels are equal, so the low byte
// stands for the drawn coverage.
int Blue(std::uint32_t pixel)
{
    return static_cast<int>(pixel & 0xFF);
}

// A sorted set, so the order and any repeats in a table do not matter when sets are compared.
Points PointsOf(std::initializer_list<Point> points)
{
    return Points(points);
}

// ---- Lines ----

struct LineCase
{
    int x1, y1, x2, y2;
    Points expected;
};

// Draws a white line of width 1 in copy mode onto a fresh black size x size bitmap and checks the
// guards. It optionally hands the bitmap back through out for exact value checks, and returns the
// changed pixels.
Points DrawnLine(const LineCase& line, int size, bool antialias, GuardedBitmap* out = nullptr)
{
    GuardedBitmap bitmap(size, size);
    DrawLine(&bitmap, line.x1, line.y1, line.x2, line.y2, kWhite, 1.0f, DrawMode::kCopy, antialias);
    EXPECT_TRUE(bitmap.GuardsIntact());
    if (out != nullptr)
        *out = bitmap;
    return bitmap.Changed();
}

// Nearest pixel on each column (rows for steep lines), halves up; by hand.
TEST(DrawLineTest, DrawsTheNearestPixelOnEachStepOfItsLongerAxis)
{
    const std::vector<LineCase> cases = {
        {3, 4, 3, 4, PointsOf({{3, 4}})},
        {1, 2, 6, 2, PointsOf({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}})},
        {5, 6, 5, 1, PointsOf({{5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}})},
        {0, 0, 3, 3, PointsOf({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {0, 5, 3, 2, PointsOf({{0, 5}, {1, 4}, {2, 3}, {3, 2}})},
        {0, 0, 4, 2, PointsOf({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}})},
        {4, 2, 0, 0, PointsOf({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}})},
        {0, 0, 5, 2, PointsOf({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}})},
        {1, 0, 0, 5, PointsOf({{1, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}, {0, 5}})},
        {6, 1, 0, 3, PointsOf({{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {6, 1}})},
        {2, 7, 3, 0, PointsOf({{3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}})},
        {0, 0, 1, 2, PointsOf({{0, 0}, {1, 1}, {1, 2}})},
        {0, 2, 2, 1, PointsOf({{0, 2}, {1, 2}, {2, 1}})},
    };
    for (const LineCase& line : cases)
    {
        SCOPED_TRACE(::testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2);
        EXPECT_EQ(DrawnLine(line, /*size=*/8, /*antialias=*/false), line.expected);
    }
}

// Every line between points of a small grid against the definition: on
// each step of the longer axis the pixel whose distance to the line along
// the other axis is least, halves going to the larger coordinate.
TEST(DrawLineTest, MatchesTheNearestPixelDefinitionOnAGrid)
{
    constexpr int kGrid = 6;
    for (int x1 = 0; x1 < kGrid; ++x1)
        for (int y1 = 0; y1 < kGrid; ++y1)
            for (int x2 = 0; x2 < kGrid; ++x2)
                for (int y2 = 0; y2 < kGrid; ++y2)
                {
                    // A 45-degree line counts as not steep, so x is the longer axis whenever |dy|
                    // equals |dx|.
                    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
                    // Renames the coordinates so that a runs along the longer axis and b along the
                    // other. The expected set is built in these terms and swapped back afterwards.
                    const int a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
                    const int a2 = steep ? y2 : x2, b2 = steep ? x2 : y2;
                    Points expected;
                    for (int a = std::min(a1, a2); a <= std::max(a1, a2); ++a)
                    {
                        // Line at a: b1 + (a - a1) * (b2 - b1) / (a2 - a1); compare
                        // |b - line| scaled by 2 |a2 - a1| to stay in integers.
                        const int da = a2 - a1;
                        // When da is 0 both ends are the same point, because a non-steep line with
                        // dx 0 also has dy 0. The cost is then the plain distance to b1.
                        const auto cost = [&](int b) {
                            return da == 0 ? std::abs(b - b1)
                                           : std::abs(2 * (b * da - (b1 * da + (a - a1) * (b2 - b1))));
                        };
                        // Using <= lets a later, larger b win a tie. For example, 0,0 - 4,2 at a =
                        // 1: cost(0) = 2 * |0 - 2| = 4 and cost(1) = 2 * |4 - 2| = 4, so b = 1 is
                        // chosen.
                        int best = 0;
                        for (int b = 0; b < kGrid; ++b)
                            if (cost(b) <= cost(best))
                                best = b;
                        expected.insert(steep ? Point{best, a} : Point{a, best});
                    }
                    const LineCase line{x1, y1, x2, y2, expected};
                    SCOPED_TRACE(::testing::Message() << x1 << "," << y1 << " - " << x2 << "," << y2);
                    // ASSERT stops at the first wrong line out of the 6^4 pairs of grid points,
                    // rather than reporting every mismatch.
                    ASSERT_EQ(DrawnLine(line, /*size=*/kGrid, /*antialias=*/false), expected);
                }
}

// Ends far outside: the visible part is still exact (y = x / 2 has ties
// on odd columns), and nothing outside is written.
TEST(DrawLineTest, ClipsEndsOfAnySize)
{
    // Several ends sit at the int limits, where the differences between coordinates do not fit in
    // an int. For example, INT_MIN + 7, INT_MAX - INT_MAX, INT_MIN + 7 lies on x + y = 6. The
    // ±2e9, ±1e9 case is y = x / 2, which passes through the origin, so column 1 ties and gives
    // (1, 1). The last four cases lie wholly outside and must draw nothing.
    const std::vector<LineCase> cases = {
        {-3, -3, 5, 5, PointsOf({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}})},
        {-4, 2, 12, 2, PointsOf({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}})},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX,
         PointsOf({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}})},
        {INT_MIN + 7, INT_MAX, INT_MAX, INT_MIN + 7,
         PointsOf({{0, 6}, {1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}})},
        {-2000000000, -1000000000, 2000000000, 1000000000,
         PointsOf({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}})},
        {-1000000000, -2000000000, 1000000000, 2000000000,
         PointsOf({{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}, {4, 7}})},
        {INT_MIN, -1, INT_MAX, 1, PointsOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}})},
        {5, INT_MIN, 5, INT_MAX, PointsOf({{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}})},
        {-10, -10, -1, 20, Points()},
        {20, 0, 20, 7, Points()},
        {0, -5, 7, -1, Points()},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, Points()},
    };
    for (const LineCase& line : cases)
    {
        SCOPED_TRACE(::testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2);
        EXPECT_EQ(DrawnLine(line, /*size=*/8, /*antialias=*/false), line.expected);
        // Antialiased, these lines meet pixel centres exactly or not at all
        // (the ties lie between two pixels, which then share).
        const Points antialiased = DrawnLine(line, /*size=*/8, /*antialias=*/true);
        // An exact tie sits between pixels y - 1 and y, so each expected pixel must be drawn
        // itself or have its upper neighbour drawn.
        for (const Point& point : line.expected)
            EXPECT_TRUE(antialiased.count(point) == 1 || antialiased.count({point.first, point.second - 1}) == 1);
    }
}

// Equality covers the stored values, so antialiased coverage must also be identical in both
// directions, not just the set of pixels.
TEST(DrawLineTest, ALineAndItsReverseDrawTheSamePixels)
{
    const std::vector<LineCase> cases = {
        {0, 0, 9, 4, {}}, {1, 8, 7, 0, {}}, {2, 3, 9, 4, {}}, {0, 9, 9, 0, {}}, {5, 0, 6, 9, {}}, {-5, 3, 14, 6, {}},
    };
    for (const LineCase& line : cases)
        for (const bool antialias : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2
                                              << (antialias ? " antialiased" : ""));
            GuardedBitmap forward(10, 10);
            GuardedBitmap backward(10, 10);
            DrawnLine(line, /*size=*/10, antialias, &forward);
            DrawnLine({line.x2, line.y2, line.x1, line.y1, {}}, /*size=*/10, antialias, &backward);
            EXPECT_TRUE(forward == backward);
        }
}

// Antialiased: on each step the pixels on either side of the line share
// the coverage by their distance to it, 255 * (1 - distance) each.
TEST(DrawLineTest, AntialiasedStepsShareTheCoverageBetweenTheTwoNearestPixels)
{
    // Includes vertical, horizontal and 45-degree lines, ends outside the canvas, and ends near
    // the int limits whose visible part still has to be shared exactly.
    const std::vector<LineCase> cases = {
        {0, 0, 7, 3, {}}, {0, 7, 7, 0, {}},    {1, 6, 6, 0, {}},
        {2, 1, 2, 6, {}}, {0, 3, 7, 3, {}},    {3, 0, 5, 7, {}},
        {7, 6, 0, 4, {}}, {-20, 1, 30, 6, {}}, {-2000000000, -1000000000, 2000000000, 1000000000, {}},
    };
    for (const LineCase& line : cases)
    {
        SCOPED_TRACE(::testing::Message() << line.x1 << "," << line.y1 << " - " << line.x2 << "," << line.y2);
        GuardedBitmap bitmap(8, 8);
        DrawnLine(line, /*size=*/8, /*antialias=*/true, &bitmap);
        // The steepness test uses 64-bit differences so that the ±2e9 case does not overflow.
        const bool steep = std::llabs(std::int64_t{line.y2} - line.y1) > std::llabs(std::int64_t{line.x2} - line.x1);
        const double a1 = steep ? line.y1 : line.x1, b1 = steep ? line.x1 : line.y1;
        const double a2 = steep ? line.y2 : line.x2, b2 = steep ? line.x2 : line.y2;
        for (int a = 0; a < 8; ++a)
        {
            // Steps beyond either end of the line expect no coverage at all.
            const bool onLine = a >= std::min(a1, a2) && a <= std::max(a1, a2);
            const double exact = a1 == a2 ? b1 : b1 + (a - a1) * (b2 - b1) / (a2 - a1);
            for (int b = 0; b < 8; ++b)
            {
                const double distance = std::fabs(b - exact);
                // For example, an exact b of 1.25 gives pixel 1 a value of 255 * 0.75 + 0.5, which
                // rounds down to 191, and pixel 2 a value of 255 * 0.25 + 0.5, which gives 64.
                // Pixels one or more away expect 0.
                const int expected = onLine && distance < 1.0 ? static_cast<int>(255 * (1.0 - distance) + 0.5) : 0;
                const int got = Blue(steep ? bitmap.At(b, a) : bitmap.At(a, b));
                // Allows one step of rounding difference between the drawing code and this
                // double-precision reference.
                EXPECT_NEAR(got, expected, 1) << "step " << a << ", pixel " << b;
            }
        }
    }
}

// ---- Blending and filled rectangles ----

struct BlendCase
{
    const char* name;
    std::uint32_t target, colour;
    float alpha;
    int mode;
    std::uint32_t expected;
};

// Expected values by the blend rule: target + (op - target) * weight,
// rounded to nearest.
TEST(DrawFillRectTest, BlendsAsTheModeAndAlphaSay)
{
    // Weights follow the rule above. "copy at half" gives 0 + 255 * 0.5 = 127.5, rounded to 0x80
    // in every channel. "add saturates" gives 0xF0 + 0x20 = 0x110, clamped to 0xFF. A zero or NaN
    // alpha, and a zero source alpha under kSourceAlpha, leave the target as it was. kBilinear
    // acts like copy here.
    const std::vector<BlendCase> cases = {
        {"copy", 0x12345678u, 0x80FF4020u, 1.0f, DrawMode::kCopy, 0x80FF4020u},
        {"copy at half", 0x00000000u, 0xFFFFFFFFu, 0.5f, DrawMode::kCopy, 0x80808080u},
        {"add", 0x10203040u, 0x01010101u, 1.0f, DrawMode::kAdd, 0x11213141u},
        {"add saturates", 0xF0F0F0F0u, 0x20202020u, 1.0f, DrawMode::kAdd, 0xFFFFFFFFu},
        {"dodge", 0x40404040u, 0x80808080u, 1.0f, DrawMode::kDodge, 0x80808080u},
        {"source alpha 0", 0x12345678u, 0x00FFFFFFu, 1.0f, DrawMode::kCopy | DrawMode::kSourceAlpha, 0x12345678u},
        {"alpha 0", 0x12345678u, 0xFFFFFFFFu, 0.0f, DrawMode::kCopy, 0x12345678u},
        {"alpha NaN", 0x12345678u, 0xFFFFFFFFu, kNaN, DrawMode::kCopy, 0x12345678u},
        {"bilinear means nothing", 0x12345678u, 0x80FF4020u, 1.0f, DrawMode::kBilinear, 0x80FF4020u},
    };
    for (const BlendCase& blend : cases)
    {
        SCOPED_TRACE(blend.name);
        // A 4 x 3 bitmap whose rectangle covers only (1, 1) and (2, 1), so the pixels beside and
        // above it check that nothing spills over.
        GuardedBitmap bitmap(4, 3, blend.target);
        DrawFillRect(&bitmap, 1, 1, 2, 1, blend.colour, blend.alpha, blend.mode);
        EXPECT_EQ(bitmap.At(1, 1), blend.expected);
        EXPECT_EQ(bitmap.At(2, 1), blend.expected);
        EXPECT_EQ(bitmap.At(0, 1), blend.target);
        EXPECT_EQ(bitmap.At(3, 1), blend.target);
        EXPECT_EQ(bitmap.At(1, 0), blend.target);
        EXPECT_TRUE(bitmap.GuardsIntact());
    }
}

TEST(DrawFillRectTest, FillsTheRectangleClippedToTheBitmap)
{
    struct Case
    {
        int x, y, w, h;
    };
    const std::vector<Case> cases = {
        {2, 1, 3, 2},
        {-3, -2, 5, 4},
        {6, 4, 10, 10},
        {0, 0, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {-5, 0, INT_MAX, 1},
        {INT_MAX, 0, INT_MAX, 5},
        {3, 3, 0, 5},
        {3, 3, -2, 2},
        {0, 0, 8, 6},
    };
    for (const Case& rect : cases)
    {
        SCOPED_TRACE(::testing::Message() << rect.x << "," << rect.y << " " << rect.w << "x" << rect.h);
        Points expected;
        // Uses 64-bit sums so that x + w near INT_MAX does not overflow. For example, -5, 0 with
        // width INT_MAX and height 1 expects all 8 pixels of row 0, and a start at INT_MAX expects
        // none.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                if (x >= rect.x && std::int64_t{x} < std::int64_t{rect.x} + rect.w && y >= rect.y &&
                    std::int64_t{y} < std::int64_t{rect.y} + rect.h)
                    expected.insert({x, y});
        GuardedBitmap bitmap(8, 6);
        DrawFillRect(&bitmap, rect.x, rect.y, rect.w, rect.h, kWhite, 1.0f, DrawMode::kCopy);
        EXPECT_EQ(bitmap.Changed(), expected);
        EXPECT_TRUE(bitmap.GuardsIntact());
    }
}

// ---- Circles and arcs ----

constexpr int kCanvas = 64;

struct RingCase
{
    float cx, cy, r;
};

const std::vector<RingCase>& RingCases()
{
    // Covers fractional centres and radii, a radius of 1, and a circle centred at the corner that
    // is clipped to a quarter.
    static const std::vector<RingCase> cases = {
        {32, 32, 10}, {31, 30, 20}, {32.5f, 31.25f, 7.3f}, {20, 20, 1}, {40, 40, 3}, {10.7f, 50.2f, 13.6f}, {0, 0, 30},
    };
    return cases;
}

double DistanceTo(const Point& point, double x, double y)
{
    return std::hypot(point.first - x, point.second - y);
}

// Whether some changed pixel lies within distance 1 of (x, y).
bool ChangedNear(const Points& changed, double x, double y)
{
    return std::any_of(changed.begin(), changed.end(), [&](const Point& p) { return DistanceTo(p, x, y) <= 1.0; });
}

// A pixel is blended at most once: in add mode from black a second blend
// adds the colour again, in copy mode it moves towards it, so the two
// differ only then.
template <class Draw>
void ExpectEachPixelBlendedOnce(Draw draw)
{
    // Both bitmaps start black. With colour 0x40404040, one blend gives 0x40 in both modes. A
    // second blend would keep 0x40 in copy mode but give 0x80 in add mode, so the bitmaps match
    // only when no pixel was blended twice.
    GuardedBitmap copied(kCanvas, kCanvas);
    GuardedBitmap added(kCanvas, kCanvas);
    draw(&copied, DrawMode::kCopy);
    draw(&added, DrawMode::kAdd);
    EXPECT_TRUE(copied == added);
}

TEST(DrawCircleTest, PixelsLieAtTheRadiusInEveryDirectionAndNowhereElse)
{
    for (const RingCase& ring : RingCases())
        for (const bool antialias : {false, true})
        {
            SCOPED_TRACE(::testing::Message()
                         << ring.cx << "," << ring.cy << " r " << ring.r << (antialias ? " antialiased" : ""));
            GuardedBitmap bitmap(kCanvas, kCanvas);
            DrawCircle(&bitmap, ring.cx, ring.cy, ring.r, kWhite, 1.0f, DrawMode::kCopy, antialias);
            EXPECT_TRUE(bitmap.GuardsIntact());
            const Points changed = bitmap.Changed();
            // Non-antialiased a pixel is at most half a pixel off the
            // circle; antialiased less than one.
            const double tolerance = antialias ? 1.0 : 0.5 + 1e-9;
            for (const Point& point : changed)
                EXPECT_LE(std::fabs(DistanceTo(point, ring.cx, ring.cy) - ring.r), tolerance)
                    << point.first << "," << point.second;
            // The top, right, bottom and left points of the circle, checked only when they fall on
            // the canvas. For example, the corner circle of radius 30 checks only its right and
            // bottom points.
            for (const auto& [dx, dy] : {Point{0, -1}, Point{1, 0}, Point{0, 1}, Point{-1, 0}})
            {
                const double x = ring.cx + dx * ring.r, y = ring.cy + dy * ring.r;
                if (x >= 0 && y >= 0 && x <= kCanvas - 1 && y <= kCanvas - 1)
                {
                    EXPECT_TRUE(ChangedNear(changed, x, y)) << "compass point " << x << "," << y;
                }
            }
            ExpectEachPixelBlendedOnce([&](LICE_IBitmap* target, int mode) {
                DrawCircle(target, ring.cx, ring.cy, ring.r, 0x40404040u, 1.0f, mode, antialias);
            });
        }
}

// Non-antialiased the ring has no gaps: every pixel touches at least two
// others.
TEST(DrawCircleTest, NonAntialiasedRingIsConnected)
{
    for (const RingCase& ring : RingCases())
    {
        // This skips the radius-1 circle and the corner circle. Each remaining circle fits inside
        // the canvas.
        if (ring.r < 2 || ring.cx < ring.r)
            continue; // too small for two neighbours, or clipped
        SCOPED_TRACE(::testing::Message() << ring.cx << "," << ring.cy << " r " << ring.r);
        GuardedBitmap bitmap(kCanvas, kCanvas);
        DrawCircle(&bitmap, ring.cx, ring.cy, ring.r, kWhite, 1.0f, DrawMode::kCopy, /*antialias=*/false);
        const Points changed = bitmap.Changed();
        for (const Point& point : changed)
        {
            int neighbours = 0;
            // Counts the eight neighbours of each pixel. A closed ring with no gaps gives each of
            // its pixels at least two.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    neighbours += (dx != 0 || dy != 0) && changed.count({point.first + dx, point.second + dy});
            EXPECT_GE(neighbours, 2) << point.first << "," << point.second;
        }
    }
}

// The direction of (dx, dy) as an angle clockwise from 12 o'clock in
// [from, from + 2 pi).
double ClockAngle(double dx, double dy, double from)
{
    // With y pointing down, atan2(dx, -dy) gives 0 for up and pi / 2 for right, so the angle grows
    // clockwise. The loops then wrap it into [from, from + 2 pi).
    double angle = std::atan2(dx, -dy);
    while (angle < from)
        angle += 2 * kPi;
    while (angle >= from + 2 * kPi)
        angle -= 2 * kPi;
    return angle;
}

struct ArcCase
{
    float start, end;
    std::vector<Point> mustHave; // compass directions whose pixels are drawn
};

TEST(DrawArcTest, KeepsTheCirclesPixelsBetweenTheAngles)
{
    const float pi = static_cast<float>(kPi);
    const Point up{0, -1}, right{1, 0}, down{0, 1}, left{-1, 0};
    // Covers the four quarters, a negative start, reversed angles ({pi / 2, 0} means the same arc
    // as {0, pi / 2}), equal angles that draw nothing, and a span over 2 pi that draws the whole
    // circle.
    const std::vector<ArcCase> cases = {
        {0, pi / 2, {up, right}},
        {pi / 2, pi, {right, down}},
        {pi, 3 * pi / 2, {down, left}},
        {3 * pi / 2, 2 * pi, {left, up}},
        {-pi / 2, 0, {left, up}},
        {pi / 2, 0, {up, right}},
        {0, pi, {up, right, down}},
        {-pi / 4, pi / 4, {up}},
        {0.3f, 5.0f, {right, down, left}},
        {1.0f, 1.0f, {}},
        {1.0f, 7.5f, {up, right, down, left}},
    };
    const float cx = 32, cy = 32, r = 20;
    for (const ArcCase& arc : cases)
        for (const bool antialias : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << arc.start << " to " << arc.end << (antialias ? " antialiased" : ""));
            GuardedBitmap drawn(kCanvas, kCanvas);
            DrawArc(&drawn, cx, cy, r, arc.start, arc.end, kWhite, 1.0f, DrawMode::kCopy, antialias);
            GuardedBitmap circle(kCanvas, kCanvas);
            DrawCircle(&circle, cx, cy, r, kWhite, 1.0f, DrawMode::kCopy, antialias);
            EXPECT_TRUE(drawn.GuardsIntact());
            // The arc: the circle's pixels whose direction lies between the
            // angles (either order; whole from 2 pi apart), drawn alike.
            const double low = std::min(arc.start, arc.end), high = std::max(arc.start, arc.end);
            for (const Point& point : circle.Changed())
            {
                const double angle = ClockAngle(point.first - cx, point.second - cy, low);
                // Measured from low, a pixel is inside when its angle is at most high. The term
                // near low + 2 pi catches pixels just below low that wrapped around. Each bound
                // has a 1e-6 slack.
                const bool inside = high - low >= 2 * kPi || angle <= high + 1e-6 || angle >= low + 2 * kPi - 1e-6;
                // Only the circle's own pixels are checked here. Each must match the circle's
                // value exactly inside the arc and stay black outside it.
                EXPECT_EQ(drawn.At(point.first, point.second), inside ? circle.At(point.first, point.second) : 0u)
                    << point.first << "," << point.second;
            }
            EXPECT_TRUE(drawn.Changed().size() <= circle.Changed().size());
            // Each compass point is truncated to a pixel, for example up gives (32, 12). It must
            // be fully white even when antialiased, because the centre and radius are whole
            // numbers.
            for (const Point& direction : arc.mustHave)
                EXPECT_EQ(
                    drawn.At(static_cast<int>(cx + direction.first * r), static_cast<int>(cy + direction.second * r)),
                    kWhite);
        }
}

TEST(DrawArcTest, FromZeroToAQuarterTurnLightsTheUpperRightOnly)
{
    for (const bool antialias : {false, true})
    {
        GuardedBitmap bitmap(kCanvas, kCanvas);
        // With radius 12, the arc runs from the top point (32, 20) clockwise to the right point
        // (44, 32), so every drawn pixel must lie at or right of x = 32 and at or above y = 32.
        DrawArc(&bitmap, 32, 32, 12, 0, static_cast<float>(kPi / 2), kWhite, 1.0f, DrawMode::kCopy, antialias);
        const Points changed = bitmap.Changed();
        EXPECT_FALSE(changed.empty());
        for (const Point& point : changed)
            EXPECT_TRUE(point.first >= 32 && point.second <= 32) << point.first << "," << point.second;
        EXPECT_EQ(bitmap.At(32, 20), kWhite);
        EXPECT_EQ(bitmap.At(44, 32), kWhite);
    }
}

// ---- Bezier curves ----

struct CurveCase
{
    std::vector<double> points; // x0, y0, x1, y1, ... (3 or 4 points)
};

// Six coordinates select the quadratic curve, and any other count selects the cubic. The colour
// works out to 0x40404040, the value ExpectEachPixelBlendedOnce relies on.
void DrawCurve(LICE_IBitmap* bitmap, const std::vector<double>& p, int mode, bool antialias)
{
    const auto f = [&](int i) { return static_cast<float>(p[i]); };
    if (p.size() == 6)
        DrawQuadraticBezier(bitmap, f(0), f(1), f(2), f(3), f(4), f(5), kWhite & 0x40404040u, 1.0f, mode, antialias);
    else
        DrawCubicBezier(bitmap, f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), kWhite & 0x40404040u, 1.0f, mode,
                        antialias);
}

// The curve by de Casteljau's construction (independent of the Bernstein
// form), at t.
std::pair<double, double> CurveAt(std::vector<double> p, double t)
{
    // Each round replaces every point with the point a fraction t of the way to the next one,
    // leaving one point fewer. Updating in place is sound because point i reads only point i + 1,
    // which this round has not yet changed. For example, 0,0 / 2,2 / 4,0 at t = 0.5 gives 1,1 /
    // 3,1, then 2,1.
    for (std::size_t n = p.size() / 2; n > 1; --n)
        for (std::size_t i = 0; i + 1 < n; ++i)
        {
            p[2 * i] += (p[2 * i + 2] - p[2 * i]) * t;
            p[2 * i + 1] += (p[2 * i + 3] - p[2 * i + 1]) * t;
        }
    return {p[0], p[1]};
}

// Distance from (x, y) to the convex hull of the points (0 inside).
double DistanceToHull(const std::vector<double>& p, double x, double y)
{
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < p.size(); i += 2)
        points.push_back({p[i], p[i + 1]});
    std::sort(points.begin(), points.end());
    const auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<double, double>> hull; // Andrew's monotone chain
    // The first pass builds the lower chain over the points sorted by x. The second pass builds
    // the upper chain over the same points reversed. A cross product of zero or less drops
    // collinear and clockwise points.
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::size_t base = hull.size();
        for (const auto& point : points)
        {
            while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), point) <= 0)
                hull.pop_back();
            hull.push_back(point);
        }
        // Each chain's last point is where the next chain starts, so it is dropped to avoid
        // counting it twice.
        hull.pop_back();
        std::reverse(points.begin(), points.end());
    }
    // A hull of fewer than three vertices is a point or a segment, so no position counts as inside
    // and only the edge distance is used. For example, the five equal points of a degenerate curve
    // leave two equal hull points.
    bool inside = hull.size() >= 3;
    double nearest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < std::max<std::size_t>(hull.size(), 1); ++i)
    {
        const auto a = hull.empty() ? points[0] : hull[i];
        const auto b = hull.empty() ? points[0] : hull[(i + 1) % hull.size()];
        // Inside means on the left of, or on, every edge of the counter-clockwise hull.
        inside = inside && cross(a, b, std::pair<double, double>{x, y}) >= 0;
        const double lengthSquared =
            (b.first - a.first) * (b.first - a.first) + (b.second - a.second) * (b.second - a.second);
        // Projects the point onto the edge and clamps the result to the segment's ends. A
        // zero-length edge falls back to its first point.
        const double t =
            lengthSquared == 0
                ? 0
                : std::clamp(((x - a.first) * (b.first - a.first) + (y - a.second) * (b.second - a.second)) /
                                 lengthSquared,
                             0.0, 1.0);
        nearest = std::min(
            nearest, std::hypot(x - (a.first + t * (b.first - a.first)), y - (a.second + t * (b.second - a.second))));
    }
    return inside ? 0.0 : nearest;
}

TEST(DrawBezierTest, CurvesRunFromEndToEndNearTheCurveInsideTheirHull)
{
    // Covers straight and collinear curves, a curve that is a single point, a self-crossing cubic,
    // and a cubic that leaves the canvas.
    const std::vector<CurveCase> cases = {
        {{5, 5, 30, 60, 58, 10}},         {{3.7, 10.4, 20, 23.4, 40.3, 20.6}},    {{10, 50, 32, 2, 54, 50}},
        {{5, 5, 20, 20, 40, 40}},         {{20.5, 20.5, 20.5, 20.5, 20.5, 20.5}}, {{3.3, 60.7, 40.2, 61.1, 60.9, 2.4}},
        {{5, 50, 20, 0, 45, 63, 60, 10}}, {{2, 2, 60, 2, 2, 60, 60, 60}},         {{10, 10, 60, 60, 0, 60, 50, 10}},
        {{30, 5, 31, 5, 32, 5, 33, 5}},   {{-40, -20, 30, 90, 100, 30, 20, -50}},
    };
    for (const CurveCase& curve : cases)
        for (const bool antialias : {false, true})
        {
            SCOPED_TRACE(::testing::Message() << "curve from " << curve.points[0] << "," << curve.points[1]
                                              << (antialias ? " antialiased" : ""));
            GuardedBitmap bitmap(kCanvas, kCanvas);
            DrawCurve(&bitmap, curve.points, DrawMode::kCopy, antialias);
            EXPECT_TRUE(bitmap.GuardsIntact());
            const Points changed = bitmap.Changed();
            // Dense samples of the curve: every pixel lies near one, and
            // non-antialiased every sample inside has a pixel next to it.
            std::vector<std::pair<double, double>> samples;
            for (int i = 0; i <= 4000; ++i)
                samples.push_back(CurveAt(curve.points, i / 4000.0));
            // Antialiased pixels may sit up to 1.25 from the sampled curve, and others up to 0.75.
            const double tolerance = antialias ? 1.25 : 0.75;
            for (const Point& point : changed)
            {
                double nearest = std::numeric_limits<double>::max();
                for (const auto& [x, y] : samples)
                    nearest = std::min(nearest, DistanceTo(point, x, y));
                EXPECT_LE(nearest, tolerance) << point.first << "," << point.second;
                EXPECT_LE(DistanceToHull(curve.points, point.first, point.second), tolerance);
            }
            for (const auto& [x, y] : samples)
            {
                // The gap check skips samples within one pixel of the canvas edge, where clipping
                // may leave no neighbouring pixel, and skips antialiased drawing entirely.
                const bool inside = x >= 1 && y >= 1 && x <= kCanvas - 2 && y <= kCanvas - 2;
                if (inside && !antialias)
                {
                    const auto near = [&](const Point& p) {
                        return std::fabs(p.first - x) <= 1.0 && std::fabs(p.second - y) <= 1.0;
                    };
                    EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), near)) << "gap at " << x << "," << y;
                }
            }
            // Index 0 and size - 2 are the first and last points. Each end on the canvas must be
            // drawn at its rounded pixel, with halves going up.
            for (const std::size_t end : {std::size_t{0}, curve.points.size() - 2})
            {
                const double x = curve.points[end], y = curve.points[end + 1];
                if (x >= 0 && y >= 0 && x <= kCanvas - 1 && y <= kCanvas - 1)
                {
                    EXPECT_EQ(
                        changed.count({static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5))}),
                        1u)
                        << "end " << x << "," << y;
                }
            }
            // Even where segments meet and where the curve crosses itself.
            ExpectEachPixelBlendedOnce(
                [&](LICE_IBitmap* target, int mode) { DrawCurve(target, curve.points, mode, antialias); });
        }
}

// ---- Every shape ----

struct Shape
{
    const char* name;
    bool antialiased;
    std::function<void(LICE_IBitmap*, std::uint32_t, float, int)> draw; // colour, alpha, mode
};

// Several shapes reach beyond the canvas, such as the rectangle starting at x = -4 and the control
// points at -20 and 80, so each one is also clipped.
std::vector<Shape> Shapes()
{
    using Colour = std::uint32_t;
    return {
        {"line", false, [](LICE_IBitmap* b, Colour c, float a, int m) { DrawLine(b, 3, 50, 60, 7, c, a, m, false); }},
        {"antialiased line", true,
         [](LICE_IBitmap* b, Colour c, float a, int m) { DrawLine(b, 3, 50, 60, 7, c, a, m, true); }},
        {"circle", false,
         [](LICE_IBitmap* b, Colour c, float a, int m) { DrawCircle(b, 30.5f, 29, 17.2f, c, a, m, false); }},
        {"antialiased arc", true,
         [](LICE_IBitmap* b, Colour c, float a, int m) { DrawArc(b, 30, 33, 21, -1, 2.5f, c, a, m, true); }},
        {"filled rectangle", false,
         [](LICE_IBitmap* b, Colour c, float a, int m) { DrawFillRect(b, -4, 10, 30, 50, c, a, m); }},
        {"antialiased quadratic", true,
         [](LICE_IBitmap* b, Colour c, float a, int m) {
             DrawQuadraticBezier(b, 2, 60, 30, -20, 62, 60, c, a, m, true);
         }},
        {"cubic", false,
         [](LICE_IBitmap* b, Colour c, float a, int m) {
             DrawCubicBezier(b, 2, 2, 80, 30, -20, 40, 60, 62, c, a, m, false);
         }},
    };
}

TEST(DrawShapesTest, EveryShapeHonoursTheBlendAndBlendsEachPixelOnce)
{
    for (const Shape& shape : Shapes())
    {
        SCOPED_TRACE(shape.name);
        // A transparent colour with kSourceAlpha, or alpha 0: no change.
        GuardedBitmap transparent(kCanvas, kCanvas, 0x80808080u);
        shape.draw(&transparent, 0x00FFFFFFu, 1.0f, DrawMode::kCopy | DrawMode::kSourceAlpha);
        EXPECT_TRUE(transparent.Changed().empty());
        GuardedBitmap weightless(kCanvas, kCanvas, 0x80808080u);
        shape.draw(&weightless, kWhite, 0.0f, DrawMode::kCopy);
        EXPECT_TRUE(weightless.Changed().empty());
        // Half the alpha: white on black gives 255 / 2 rounded up (128) on
        // fully covered pixels, less on partly covered ones.
        GuardedBitmap half(kCanvas, kCanvas);
        // White at alpha 0.5 on black gives 255 * 0.5 = 127.5, rounded to 0x80. Non-antialiased
        // pixels must be exactly 0x80808080, alpha channel included. Antialiased pixels may have
        // less coverage but never more.
        shape.draw(&half, kWhite, 0.5f, DrawMode::kCopy);
        EXPECT_TRUE(half.GuardsIntact());
        EXPECT_FALSE(half.Changed().empty());
        for (const Point& point : half.Changed())
        {
            const std::uint32_t pixel = half.At(point.first, point.second);
            if (shape.antialiased)
            {
                EXPECT_LE(Blue(pixel), 0x80);
            }
            else
            {
                EXPECT_EQ(pixel, 0x80808080u);
            }
        }
        ExpectEachPixelBlendedOnce(
            [&](LICE_IBitmap* target, int mode) { shape.draw(target, 0x40404040u, 1.0f, mode); });
    }
}

// ---- Bad input ----

struct BadCall
{
    std::string name;
    std::function<void(LICE_IBitmap*, bool)> draw; // bitmap, antialias
    bool drawsNothing;                             // false: may draw, but only inside
};

std::vector<BadCall> BadCalls()
{
    const auto M = DrawMode::kCopy;
    // Non-finite or negative inputs must draw nothing. Huge finite inputs, such as coordinates
    // near 3e38, a circle centred at -1e7 whose right edge reaches x = 4, or lines between the int
    // limits, may draw but only inside the bitmap.
    return {
        {"circle NaN centre", [=](LICE_IBitmap* b, bool aa) { DrawCircle(b, kNaN, 5, 3, kWhite, 1, M, aa); }, true},
        {"circle inf radius", [=](LICE_IBitmap* b, bool aa) { DrawCircle(b, 5, 5, kInf, kWhite, 1, M, aa); }, true},
        {"circle negative radius", [=](LICE_IBitmap* b, bool aa) { DrawCircle(b, 5, 5, -3, kWhite, 1, M, aa); }, true},
        {"arc NaN angle", [=](LICE_IBitmap* b, bool aa) { DrawArc(b, 5, 5, 3, 0, kNaN, kWhite, 1, M, aa); }, true},
        {"arc -inf angle", [=](LICE_IBitmap* b, bool aa) { DrawArc(b, 5, 5, 3, -kInf, 1, kWhite, 1, M, aa); }, true},
        {"quadratic inf",
         [=](LICE_IBitmap* b, bool aa) { DrawQuadraticBezier(b, 0, 0, kInf, 3, 9, 9, kWhite, 1, M, aa); }, true},
        {"cubic NaN",
         [=](LICE_IBitmap* b, bool aa) { DrawCubicBezier(b, 0, 0, 3, 3, 6, kNaN, 9, 9, kWhite, 1, M, aa); }, true},
        {"circle huge radius", [=](LICE_IBitmap* b, bool aa) { DrawCircle(b, 5, 5, kHuge, kWhite, 1, M, aa); }, false},
        {"circle huge centre", [=](LICE_IBitmap* b, bool aa) { DrawCircle(b, -kHuge, kHuge, 1e30f, kWhite, 1, M, aa); },
         false},
        {"circle through the bitmap",
         [=](LICE_IBitmap* b, bool aa) { DrawCircle(b, -1e7f, 5, 1e7f + 4, kWhite, 1, M, aa); }, false},
        {"arc huge angles", [=](LICE_IBitmap* b, bool aa) { DrawArc(b, 5, 5, 4, -kHuge, kHuge, kWhite, 1, M, aa); },
         false},
        {"quadratic huge",
         [=](LICE_IBitmap* b, bool aa) { DrawQuadraticBezier(b, -kHuge, 0, 5, 5, kHuge, kHuge, kWhite, 1, M, aa); },
         false},
        {"cubic huge",
         [=](LICE_IBitmap* b, bool aa) {
             DrawCubicBezier(b, -kHuge, -kHuge, kHuge, 0, -kHuge, 9, kHuge, kHuge, kWhite, 1, M, aa);
         },
         false},
        {"line extremes",
         [=](LICE_IBitmap* b, bool aa) { DrawLine(b, INT_MIN, INT_MAX, INT_MAX, INT_MIN + 3, kWhite, 1, M, aa); },
         false},
    };
}

TEST(DrawShapesTest, BadCoordinatesDrawNothingAndHugeOnesOnlyInside)
{
    for (const BadCall& call : BadCalls())
        for (const bool antialias : {false, true})
        {
            SCOPED_TRACE(call.name + (antialias ? " antialiased" : ""));
            GuardedBitmap bitmap(10, 10);
            call.draw(&bitmap, antialias);
            // The guards must hold in every case, and the image must stay untouched only for the
            // calls marked drawsNothing.
            EXPECT_TRUE(bitmap.GuardsIntact());
            if (call.drawsNothing)
            {
                EXPECT_TRUE(bitmap.Changed().empty());
            }
        }
}

TEST(DrawShapesTest, NullAndEmptyBitmapsAreLeftAlone)
{
    // A 0 x 0 bitmap has no pixels and a 6 x 6 store made entirely of guards, so any write by the
    // calls below would show up as a broken guard.
    GuardedBitmap empty(0, 0);
    for (LICE_IBitmap* bitmap : {static_cast<LICE_IBitmap*>(nullptr), static_cast<LICE_IBitmap*>(&empty)})
    {
        DrawLine(bitmap, 0, 0, 5, 5, kWhite, 1, DrawMode::kCopy, /*antialias=*/true);
        DrawArc(bitmap, 2, 2, 2, 0, 1, kWhite, 1, DrawMode::kCopy, /*antialias=*/true);
        DrawCircle(bitmap, 2, 2, 2, kWhite, 1, DrawMode::kCopy, /*antialias=*/false);
        DrawFillRect(bitmap, 0, 0, 3, 3, kWhite, 1, DrawMode::kCopy);
        DrawQuadraticBezier(bitmap, 0, 0, 1, 1, 2, 0, kWhite, 1, DrawMode::kCopy, /*antialias=*/true);
        DrawCubicBezier(bitmap, 0, 0, 1, 1, 2, 0, 3, 3, kWhite, 1, DrawMode::kCopy, /*antialias=*/false);
    }
    EXPECT_TRUE(empty.GuardsIntact());
}
} // namespace
