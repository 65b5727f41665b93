// Lines, arcs, circles, filled rectangles and Bezier curves. Pixel (x, y) is
// centred on the coordinates (x, y). Every shape steps only over the rows or
// columns that lie in the bitmap, so coordinates of any size cost at most
// the bitmap's width or height per stroke; non-finite coordinates draw
// nothing. Each pixel of one stroke is blended once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "draw/Blend.h"
#include "draw/Draw.h"

namespace
{
using BlendFunction = std::uint32_t (*)(std::uint32_t, std::uint32_t, int);
using Gathered = std::vector<std::pair<std::size_t, int>>; // pixel index, weight

// Where a shape's pixels go and how: the colour blended into the bitmap with
// a full weight that antialiasing shares between neighbouring pixels.
struct Pen
{
    std::uint32_t* pixels = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t span = 0;
    std::uint32_t colour = 0;
    int weight = 0; // 0..DrawBlend::kFullWeight
    BlendFunction blend = nullptr;
    Gathered* gathered = nullptr; // when set, pixels are gathered, not blended

    // Blends the colour into (x, y) with the given weight; nothing outside.
    void Plot(std::int64_t x, std::int64_t y, int pixelWeight) const
    {
        if (pixelWeight <= 0 || x < 0 || y < 0 || x >= width || y >= height)
            return;
        const auto index = static_cast<std::size_t>(y * span + x);
        if (gathered != nullptr)
            gathered->push_back({index, pixelWeight});
        else
            pixels[index] = blend(pixels[index], colour, pixelWeight);
    }

    // Blends each gathered pixel once, with the largest weight it was given.
    void BlendGathered(Gathered& pixelWeights) const
    {
        std::sort(pixelWeights.begin(), pixelWeights.end());
        for (std::size_t i = 0; i < pixelWeights.size(); ++i)
        {
            const bool last = i + 1 == pixelWeights.size() || pixelWeights[i + 1].first != pixelWeights[i].first;
            if (last)
                pixels[pixelWeights[i].first] = blend(pixels[pixelWeights[i].first], colour, pixelWeights[i].second);
        }
    }
};

BlendFunction ChooseBlend(int mode)
{
    switch (mode & DrawMode::kOperationMask)
    {
    case DrawMode::kAdd:
        return &DrawBlend::BlendPixel<DrawMode::kAdd>;
    case DrawMode::kDodge:
        return &DrawBlend::BlendPixel<DrawMode::kDodge>;
    default:
        return &DrawBlend::BlendPixel<DrawMode::kCopy>;
    }
}

// The pen for a shape; false when it would change nothing (no bitmap, an
// empty one, or a zero weight).
bool MakePen(LICE_IBitmap* bitmap, std::uint32_t colour, float alpha, int mode, Pen& pen)
{
    if (bitmap == nullptr || bitmap->Pixels() == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return false;
    pen.pixels = bitmap->Pixels();
    pen.width = bitmap->Width();
    pen.height = bitmap->Height();
    pen.span = bitmap->RowSpan();
    pen.colour = colour;
    pen.weight = DrawBlend::BlendWeight(DrawBlend::AlphaSteps(alpha), colour, mode);
    pen.blend = ChooseBlend(mode);
    return pen.weight > 0;
}

bool AllFinite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}

// The part (coverage, 0..1) of a weight, rounded to nearest.
int Share(int weight, double coverage)
{
    return static_cast<int>(weight * coverage + 0.5);
}

// floor(value) as a pixel coordinate; false when it is too far from any
// bitmap to be converted safely (nothing would be drawn there anyway).
bool PixelOf(double value, std::int64_t& pixel)
{
    constexpr double kFar = 1e15;
    if (!(value > -kFar && value < kFar))
        return false;
    pixel = static_cast<std::int64_t>(std::floor(value));
    return true;
}

// Plots a point whose minor coordinate is v at major coordinate u
// (swapped: u is y): antialiased, the two nearest pixels share the weight
// by distance; otherwise the nearest pixel, halves rounded up. keep filters
// pixels (u, v) before they are drawn.
template <class Keep>
void PlotAcross(const Pen& pen, bool swapped, std::int64_t u, double v, bool antialias, Keep keep)
{
    std::int64_t low = 0;
    if (!PixelOf(antialias ? v : v + 0.5, low))
        return;
    const auto plot = [&](std::int64_t minor, int weight) {
        if (keep(u, minor))
            swapped ? pen.Plot(minor, u, weight) : pen.Plot(u, minor, weight);
    };
    if (!antialias)
    {
        plot(low, pen.weight);
        return;
    }
    const int high = Share(pen.weight, v - static_cast<double>(low));
    plot(low, pen.weight - high);
    plot(low + 1, high);
}

// ---- Lines between pixel centres (exact integer arithmetic) ----

// n = q * d + r with 0 <= r < d.
struct Quotient
{
    std::int64_t q = 0;
    std::int64_t r = 0;
};

Quotient DivideFloor(std::int64_t n, std::int64_t d)
{
    Quotient result{n / d, n % d};
    if (result.r < 0)
    {
        result.r += d;
        --result.q;
    }
    return result;
}

// (k * m + c) divided by d, floored, without overflow for 0 <= k < 2^33,
// |m| <= d < 2^34, 0 <= c < 2^34: k is split into its high and low 16 bits.
Quotient MulAddDivide(std::int64_t k, std::int64_t m, std::int64_t c, std::int64_t d)
{
    const Quotient high = DivideFloor((k >> 16) * m, d);
    const Quotient low = DivideFloor(high.r * 65536 + (k & 0xFFFF) * m + c, d);
    return {high.q * 65536 + low.q, low.r};
}

// The line from (a1, b1) to (a2, b2) in (major, minor) coordinates, a1 <=
// a2 and |b2 - b1| <= a2 - a1, stepped over the major coordinates inside
// the bitmap. At step k the line's minor coordinate is b1 + k * db / da:
// non-antialiased the nearest pixel, floor((2 k db + da) / 2 da) (halves
// up); antialiased floor(k db / da) and the next pixel, shared by the
// remainder.
void StepLine(const Pen& pen, bool swapped, std::int64_t a1, std::int64_t b1, std::int64_t a2, std::int64_t b2,
              bool antialias)
{
    const std::int64_t limit = swapped ? pen.height : pen.width;
    const std::int64_t first = std::max<std::int64_t>(a1, 0);
    const std::int64_t last = std::min<std::int64_t>(a2, limit - 1);
    const auto plot = [&](std::int64_t a, std::int64_t b, int weight) {
        swapped ? pen.Plot(b, a, weight) : pen.Plot(a, b, weight);
    };
    if (first > last)
        return;
    const std::int64_t da = a2 - a1;
    const std::int64_t db = b2 - b1;
    if (da == 0)
    {
        plot(a1, b1, pen.weight);
        return;
    }
    const std::int64_t m = antialias ? db : 2 * db;
    const std::int64_t d = antialias ? da : 2 * da;
    Quotient at = MulAddDivide(first - a1, m, /*c=*/antialias ? 0 : da, d);
    for (std::int64_t a = first; a <= last; ++a)
    {
        const int high = antialias ? static_cast<int>((pen.weight * at.r + d / 2) / d) : 0;
        plot(a, b1 + at.q, pen.weight - high);
        plot(a, b1 + at.q + 1, high);
        at.r += m;
        if (at.r >= d)
        {
            at.r -= d;
            ++at.q;
        }
        else if (at.r < 0)
        {
            at.r += d;
            --at.q;
        }
    }
}

// ---- Segments between arbitrary points (for curves) ----

// The segment from (ax, ay) to (bx, by), one step per pixel along its longer
// axis (the end points rounded to their pixels along it, halves up); the
// minor coordinate is the segment's at that step, except that the first and
// last steps take their end point's, so that the end points' pixels are
// drawn.
void StepSegment(const Pen& pen, double ax, double ay, double bx, double by, bool antialias)
{
    const bool swapped = std::fabs(by - ay) > std::fabs(bx - ax);
    if (swapped)
    {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    const double from = std::floor(ax + 0.5);
    const double to = std::floor(bx + 0.5);
    const double limit = static_cast<double>(swapped ? pen.height : pen.width) - 1.0;
    const double low = std::max(std::min(from, to), 0.0);
    const double high = std::min(std::max(from, to), limit);
    if (!(low <= high))
        return;
    const auto keepAll = [](std::int64_t, std::int64_t) { return true; };
    for (auto u = static_cast<std::int64_t>(low); u <= static_cast<std::int64_t>(high); ++u)
    {
        const double step = static_cast<double>(u);
        double v = step == to ? by : ay;
        if (step != from && step != to)
            v = ay + (by - ay) * std::clamp((step - ax) / (bx - ax), 0.0, 1.0);
        PlotAcross(pen, swapped, u, v, antialias, keepAll);
    }
}

// The curve at(t), t from 0 to 1, as a polyline of segments about
// kSegmentLength pixels long, length being an upper bound of the curve's
// length (its control polygon's), and at most kMaxSegments of them. Where
// segments meet or the curve crosses itself a pixel is blended once.
template <class Curve>
void StepCurve(const Pen& strokePen, double length, Curve at, bool antialias)
{
    Gathered gathered;
    Pen pen = strokePen;
    pen.gathered = &gathered;
    constexpr double kSegmentLength = 3.0;
    constexpr int kMaxSegments = 1024;
    const int segments = static_cast<int>(std::clamp(std::ceil(length / kSegmentLength), 1.0, double{kMaxSegments}));
    double x = 0.0;
    double y = 0.0;
    at(0.0, x, y);
    for (int i = 1; i <= segments; ++i)
    {
        double nextX = 0.0;
        double nextY = 0.0;
        at(static_cast<double>(i) / segments, nextX, nextY);
        StepSegment(pen, x, y, nextX, nextY, antialias);
        x = nextX;
        y = nextY;
    }
    pen.BlendGathered(gathered);
}

double Distance(double x0, double y0, double x1, double y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

// ---- Circles and arcs ----

constexpr double kTwoPi = 6.283185307179586;

// The directions an arc keeps: those between its start and end angle
// (clockwise from 12 o'clock: the direction (sin a, -cos a) on the screen).
struct ArcRange
{
    bool whole = true;
    bool wide = false; // more than half a turn
    double startX = 0.0, startY = 0.0, endX = 0.0, endY = 0.0;

    ArcRange() = default;
    ArcRange(double from, double to)
    {
        const double low = std::min(from, to);
        const double high = std::max(from, to);
        whole = high - low >= kTwoPi;
        wide = high - low > kTwoPi / 2;
        startX = std::sin(low);
        startY = -std::cos(low);
        endX = std::sin(high);
        endY = -std::cos(high);
    }

    // Whether the direction (dx, dy) lies on the arc, by cross products: a
    // positive cross(p, q) means q lies clockwise of p, within half a turn.
    // Directions within kTolerance radians of an end count as on the arc.
    bool Holds(double dx, double dy) const
    {
        constexpr double kTolerance = 1e-6;
        if (whole)
            return true;
        const double slack = -kTolerance * (std::fabs(dx) + std::fabs(dy));
        const double fromStart = startX * dy - startY * dx;
        const double toEnd = dx * endY - dy * endX;
        if (wide)
            return !(fromStart < slack && toEnd < slack);
        const bool nearEnds = startX * dx + startY * dy >= 0.0 || endX * dx + endY * dy >= 0.0;
        return fromStart >= slack && toEnd >= slack && nearEnds;
    }
};

// One half of the circle, stepped along one axis: the top (side -1) or
// bottom (+1) half over columns, or (swapped) the left or right half over
// rows. A pixel is kept only in this side's quarter of the plane (its
// cone), so that no pixel is drawn by two sides: top |dx| <= -dy, bottom
// |dx| <= dy with dy > 0, left and right |dy| < |dx|; and only when the arc
// holds its direction.
void StepRingSide(const Pen& pen, double cx, double cy, double r, const ArcRange& arc, bool swapped, int side,
                  bool antialias)
{
    const double cu = swapped ? cy : cx;
    const double cv = swapped ? cx : cy;
    const double limit = static_cast<double>(swapped ? pen.height : pen.width) - 1.0;
    const double low = std::max(std::ceil(cu - r), 0.0);
    const double high = std::min(std::floor(cu + r), limit);
    if (!(low <= high))
        return;
    const auto keep = [&](std::int64_t u, std::int64_t v) {
        const double du = static_cast<double>(u) - cu;
        const double dv = static_cast<double>(v) - cv;
        const double along = side * dv;
        const bool inCone = swapped ? std::fabs(du) < along : std::fabs(du) <= along && (side < 0 || along > 0.0);
        return inCone && (swapped ? arc.Holds(dv, du) : arc.Holds(du, dv));
    };
    for (auto u = static_cast<std::int64_t>(low); u <= static_cast<std::int64_t>(high); ++u)
    {
        const double du = static_cast<double>(u) - cu;
        const double across = std::sqrt(std::max(r * r - du * du, 0.0));
        PlotAcross(pen, swapped, u, cv + side * across, antialias, keep);
    }
}

void StepRing(const Pen& pen, double cx, double cy, double r, const ArcRange& arc, bool antialias)
{
    for (const bool swapped : {false, true})
        for (const int side : {-1, 1})
            StepRingSide(pen, cx, cy, r, arc, swapped, side, antialias);
}
} // namespace

void DrawLine(LICE_IBitmap* bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, float alpha, int mode,
              bool antialias)
{
    Pen pen;
    if (!MakePen(bitmap, colour, alpha, mode, pen))
        return;
    // Step along the longer axis, in increasing order, so that a line and
    // its reverse draw the same pixels.
    const bool swapped = std::abs(std::int64_t{y2} - y1) > std::abs(std::int64_t{x2} - x1);
    std::int64_t a1 = swapped ? y1 : x1;
    std::int64_t b1 = swapped ? x1 : y1;
    std::int64_t a2 = swapped ? y2 : x2;
    std::int64_t b2 = swapped ? x2 : y2;
    if (a2 < a1)
    {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    StepLine(pen, swapped, a1, b1, a2, b2, antialias);
}

void DrawArc(LICE_IBitmap* bitmap, float cx, float cy, float r, float startAngle, float endAngle, std::uint32_t colour,
             float alpha, int mode, bool antialias)
{
    Pen pen;
    if (!AllFinite({cx, cy, r, startAngle, endAngle}) || r < 0.0f || !MakePen(bitmap, colour, alpha, mode, pen))
        return;
    StepRing(pen, cx, cy, r, ArcRange(startAngle, endAngle), antialias);
}

void DrawCircle(LICE_IBitmap* bitmap, float cx, float cy, float r, std::uint32_t colour, float alpha, int mode,
                bool antialias)
{
    Pen pen;
    if (!AllFinite({cx, cy, r}) || r < 0.0f || !MakePen(bitmap, colour, alpha, mode, pen))
        return;
    StepRing(pen, cx, cy, r, ArcRange(), antialias);
}

void DrawFillRect(LICE_IBitmap* bitmap, int x, int y, int w, int h, std::uint32_t colour, float alpha, int mode)
{
    Pen pen;
    if (w <= 0 || h <= 0 || !MakePen(bitmap, colour, alpha, mode, pen))
        return;
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + w, pen.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + h, pen.height);
    for (std::int64_t row = top; row < bottom; ++row)
        for (std::int64_t column = left; column < right; ++column)
            pen.Plot(column, row, pen.weight);
}

void DrawQuadraticBezier(LICE_IBitmap* bitmap, float x0, float y0, float x1, float y1, float x2, float y2,
                         std::uint32_t colour, float alpha, int mode, bool antialias)
{
    Pen pen;
    if (!AllFinite({x0, y0, x1, y1, x2, y2}) || !MakePen(bitmap, colour, alpha, mode, pen))
        return;
    const double length = Distance(x0, y0, x1, y1) + Distance(x1, y1, x2, y2);
    const auto at = [&](double t, double& x, double& y) {
        const double s = 1.0 - t;
        x = s * s * x0 + 2.0 * s * t * x1 + t * t * x2;
        y = s * s * y0 + 2.0 * s * t * y1 + t * t * y2;
    };
    StepCurve(pen, length, at, antialias);
}

void DrawCubicBezier(LICE_IBitmap* bitmap, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                     float y3, std::uint32_t colour, float alpha, int mode, bool antialias)
{
    Pen pen;
    if (!AllFinite({x0, y0, x1, y1, x2, y2, x3, y3}) || !MakePen(bitmap, colour, alpha, mode, pen))
        return;
    const double length = Distance(x0, y0, x1, y1) + Distance(x1, y1, x2, y2) + Distance(x2, y2, x3, y3);
    const auto at = [&](double t, double& x, double& y) {
        const double s = 1.0 - t;
        x = s * s * s * x0 + 3.0 * s * s * t * x1 + 3.0 * s * t * t * x2 + t * t * t * x3;
        y = s * s * s * y0 + 3.0 * s * s * t * y1 + 3.0 * s * t * t * y2 + t * t * t * y3;
    };
    StepCurve(pen, length, at, antialias);
}
