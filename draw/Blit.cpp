// Blits, pixels and colour shifts of the drawing kit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/Blend.h"
#include "draw/Draw.h"

namespace
{
using DrawBlend::BlendPixel;
using DrawBlend::BlendWeight;

std::uint32_t* Row(LICE_IBitmap* bitmap, int y)
{
    return bitmap->Pixels() + static_cast<std::ptrdiff_t>(y) * bitmap->RowSpan();
}

const std::uint32_t* Row(const LICE_IBitmap* bitmap, int y)
{
    return bitmap->Pixels() + static_cast<std::ptrdiff_t>(y) * bitmap->RowSpan();
}

bool HasPixels(const LICE_IBitmap* bitmap)
{
    return bitmap && bitmap->Pixels() && bitmap->Width() > 0 && bitmap->Height() > 0;
}

// One axis of a blit clipped to both bitmaps: the start in each and the
// length (64-bit so that no sum overflows); false when nothing is left.
bool ClipAxis(long long& dest, long long& source, long long& length, int destSize, int sourceSize)
{
    const long long skip = std::max({0LL, -dest, -source});
    dest += skip;
    source += skip;
    length -= skip;
    length = std::min({length, destSize - dest, sourceSize - source});
    return length > 0;
}

// Blends a row of n source pixels into n target pixels.
template <int Op, bool SourceAlpha>
void BlendRow(std::uint32_t* target, const std::uint32_t* source, int n, int steps)
{
    const int fixedWeight = steps * 255;
    for (int i = 0; i < n; ++i)
    {
        const int weight = SourceAlpha ? steps * static_cast<int>(source[i] >> 24) : fixedWeight;
        target[i] = BlendPixel<Op>(target[i], source[i], weight);
    }
}

using RowBlender = void (*)(std::uint32_t*, const std::uint32_t*, int, int);

// The copy with the source's alpha at full weight, in its vector form.
void BlendRowSourceAlphaFullWeight(std::uint32_t* target, const std::uint32_t* source, int n, int /*steps*/)
{
    DrawBlend::BlendRowSourceAlphaSse2(target, source, n);
}

// The row blend for a mode and alpha, chosen once per blit; other
// operations copy.
RowBlender ChooseRowBlender(int mode, int steps)
{
    const bool sourceAlpha = (mode & DrawMode::kSourceAlpha) != 0;
    if (sourceAlpha && steps == 256 && (mode & DrawMode::kOperationMask) != DrawMode::kAdd &&
        (mode & DrawMode::kOperationMask) != DrawMode::kDodge)
        return BlendRowSourceAlphaFullWeight;
    switch (mode & DrawMode::kOperationMask)
    {
    case DrawMode::kAdd:
        return sourceAlpha ? BlendRow<DrawMode::kAdd, true> : BlendRow<DrawMode::kAdd, false>;
    case DrawMode::kDodge:
        return sourceAlpha ? BlendRow<DrawMode::kDodge, true> : BlendRow<DrawMode::kDodge, false>;
    default:
        return sourceAlpha ? BlendRow<DrawMode::kCopy, true> : BlendRow<DrawMode::kCopy, false>;
    }
}

bool IsPlainCopy(int steps, int mode)
{
    return steps == 256 && (mode & (DrawMode::kOperationMask | DrawMode::kSourceAlpha)) == DrawMode::kCopy;
}
} // namespace

void DrawBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dx, int dy, int sx, int sy, int w, int h, float alpha,
              int mode)
{
    if (!HasPixels(dest) || !HasPixels(src))
        return;
    long long x = dx, y = dy, fromX = sx, fromY = sy, width = w, height = h;
    if (!ClipAxis(x, fromX, width, dest->Width(), src->Width()) ||
        !ClipAxis(y, fromY, height, dest->Height(), src->Height()))
        return;
    const int steps = DrawBlend::AlphaSteps(alpha);
    if (steps == 0)
        return;
    if (src == dest)
    {
        // Within one bitmap: blend from a copy of the source area.
        LICE_MemBitmap area(static_cast<int>(width), static_cast<int>(height));
        DrawBlit(&area, src, 0, 0, static_cast<int>(fromX), static_cast<int>(fromY), area.Width(), area.Height(),
                 /*alpha=*/1.0f, DrawMode::kCopy);
        DrawBlit(dest, &area, static_cast<int>(x), static_cast<int>(y), 0, 0, area.Width(), area.Height(), alpha, mode);
        return;
    }
    const bool plainCopy = IsPlainCopy(steps, mode);
    const RowBlender blendRow = ChooseRowBlender(mode, steps);
    const int n = static_cast<int>(width);
    for (long long row = 0; row < height; ++row)
    {
        std::uint32_t* target = Row(dest, static_cast<int>(y + row)) + x;
        const std::uint32_t* source = Row(src, static_cast<int>(fromY + row)) + fromX;
        if (plainCopy)
            std::memcpy(target, source, static_cast<std::size_t>(n) * sizeof(*target));
        else
            blendRow(target, source, n, steps);
    }
}

void DrawMaskedClear(LICE_IBitmap* bitmap, int x, int y, int w, int h, std::uint32_t andMask, std::uint32_t orBits)
{
    if (!HasPixels(bitmap))
        return;
    // Clipped like a blit from a source as large as the bitmap itself.
    long long left = x, top = y, fromX = x, fromY = y, width = w, height = h;
    if (!ClipAxis(left, fromX, width, bitmap->Width(), bitmap->Width()) ||
        !ClipAxis(top, fromY, height, bitmap->Height(), bitmap->Height()))
        return;
    for (long long row = 0; row < height; ++row)
    {
        std::uint32_t* pixel = Row(bitmap, static_cast<int>(top + row)) + left;
        for (long long i = 0; i < width; ++i)
            pixel[i] = (pixel[i] & andMask) | orBits;
    }
}

bool DrawCopy(LICE_IBitmap* dest, const LICE_IBitmap* src)
{
    if (!dest || !src)
        return false;
    if (dest == src)
        return true;
    if (!dest->Resize(src->Width(), src->Height()))
        return false;
    if (!HasPixels(src) || !HasPixels(dest))
        return true;
    const std::size_t rowBytes = static_cast<std::size_t>(src->Width()) * sizeof(std::uint32_t);
    for (int y = 0; y < src->Height(); ++y)
        std::memcpy(Row(dest, y), Row(src, y), rowBytes);
    return true;
}

std::uint32_t DrawGetPixel(const LICE_IBitmap* bitmap, int x, int y)
{
    if (!HasPixels(bitmap) || x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height())
        return 0;
    return Row(bitmap, y)[x];
}

void DrawPutPixel(LICE_IBitmap* bitmap, int x, int y, std::uint32_t colour, float alpha, int mode)
{
    if (!HasPixels(bitmap) || x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height())
        return;
    std::uint32_t& pixel = Row(bitmap, y)[x];
    pixel = DrawBlend::BlendOne(pixel, colour, alpha, mode);
}

namespace
{
// The part of the source a mapped blit may sample: source points in
// [left, right) x [top, bottom) (continuous coordinates, pixel centres at
// +0.5), and the pixels minX..maxX, minY..maxY that bilinear sampling may
// take (the edge pixels repeat beyond them).
struct SourceArea
{
    double left, top, right, bottom;
    int minX, minY, maxX, maxY;
};

// The source bitmap, within the source rectangle when clipToRect.
SourceArea MakeSourceArea(const LICE_IBitmap* src, bool clipToRect, double sx, double sy, double sw, double sh)
{
    SourceArea area = {0.0, 0.0, double(src->Width()), double(src->Height()), 0, 0, 0, 0};
    if (clipToRect)
    {
        area.left = std::max(area.left, std::min(sx, sx + sw));
        area.right = std::min(area.right, std::max(sx, sx + sw));
        area.top = std::max(area.top, std::min(sy, sy + sh));
        area.bottom = std::min(area.bottom, std::max(sy, sy + sh));
    }
    if (area.left < area.right && area.top < area.bottom)
    {
        area.minX = static_cast<int>(std::floor(area.left));
        area.maxX = static_cast<int>(std::ceil(area.right)) - 1;
        area.minY = static_cast<int>(std::floor(area.top));
        area.maxY = static_cast<int>(std::ceil(area.bottom)) - 1;
    }
    return area;
}

// Where the target rectangle's pixels sample the source: the pixel centre
// at offset (ox, oy) from the turning centre maps to
// (centreU, centreV) + turned (ox, oy) x scale.
struct SourceMapping
{
    double cosA, sinA, scaleX, scaleY;
    double centreX, centreY; // in the target rectangle
    double centreU, centreV; // in the source
};

// sin and cos of angle from basic arithmetic only, so that every build turns
// alike (the C libraries' may differ in the last bit): the angle less the
// nearest multiple of pi/2 (taken in two parts for accuracy), then Taylor
// series to within 1e-16 on |r| <= pi/4.
void SinCos(double angle, double& sine, double& cosine)
{
    constexpr double kHalfPiHigh = 1.5707963267341256; // pi/2 to 33 bits
    constexpr double kHalfPiLow = 6.077100506506192e-11;
    const double turns = std::floor(angle / (kHalfPiHigh + kHalfPiLow) + 0.5);
    if (!(std::fabs(turns) < 1e9))
    {
        sine = cosine = angle - angle; // NaN for angles beyond use: nothing drawn
        return;
    }
    const double r = (angle - turns * kHalfPiHigh) - turns * kHalfPiLow;
    const double r2 = r * r;
    double s = 1.0, c = 1.0;
    for (int n = 16; n >= 2; n -= 2) // Horner, from the highest term down
    {
        s = 1.0 - s * r2 / ((n + 1) * n);
        c = 1.0 - c * r2 / (n * (n - 1));
    }
    s *= r;
    const double quadrant = turns - 4.0 * std::floor(turns / 4.0);
    const double rotations[4][2] = {{s, c}, {c, -s}, {-s, -c}, {-c, s}};
    sine = rotations[static_cast<int>(quadrant)][0];
    cosine = rotations[static_cast<int>(quadrant)][1];
}

SourceMapping MakeMapping(int dw, int dh, double sx, double sy, double sw, double sh, double angle, double centreX,
                          double centreY)
{
    SourceMapping m;
    SinCos(angle, m.sinA, m.cosA);
    m.scaleX = sw / dw;
    m.scaleY = sh / dh;
    m.centreX = dw * 0.5 + centreX;
    m.centreY = dh * 0.5 + centreY;
    m.centreU = sx + m.centreX * m.scaleX;
    m.centreV = sy + m.centreY * m.scaleY;
    return m;
}

// floor(x) for x within the range of int, without a library call.
int FloorToInt(double x)
{
    const int truncated = static_cast<int>(x);
    return x < truncated ? truncated - 1 : truncated;
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Bilinear sample at (u, v): the four pixels around it weighted in 1/256
// steps, rounded to nearest.
// A source's pixels read without virtual calls.
struct SourcePixels
{
    const std::uint32_t* pixels;
    std::ptrdiff_t span;
    const std::uint32_t* Row(int y) const { return pixels + y * span; }
};

std::uint32_t SampleBilinear(const SourcePixels& src, const SourceArea& area, double u, double v)
{
    const double px = u - 0.5, py = v - 0.5;
    const int left = FloorToInt(px), top = FloorToInt(py);
    const int fx = static_cast<int>((px - left) * 256.0), fy = static_cast<int>((py - top) * 256.0);
    const int x0 = Clamp(left, area.minX, area.maxX);
    const int x1 = Clamp(left + 1, area.minX, area.maxX);
    const std::uint32_t* row0 = src.Row(Clamp(top, area.minY, area.maxY));
    const std::uint32_t* row1 = src.Row(Clamp(top + 1, area.minY, area.maxY));
    // One channel, weighted by 65536 in all and rounded; constant shifts
    // let the compiler unroll the four.
    const auto channel = [&](int shift) {
        using DrawBlend::Channel;
        const int upper = Channel(row0[x0], shift) * (256 - fx) + Channel(row0[x1], shift) * fx;
        const int lower = Channel(row1[x0], shift) * (256 - fx) + Channel(row1[x1], shift) * fx;
        return static_cast<std::uint32_t>((upper * (256 - fy) + lower * fy + 32768) >> 16) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

// Blends every target pixel of the rectangle whose source point lies in the
// area; the others stay.
template <int Op, bool Bilinear>
void MapRows(LICE_IBitmap* dest, const LICE_IBitmap* src, int dx, int dy, int dw, int dh, const SourceMapping& m,
             const SourceArea& area, int steps, int mode)
{
    // The rectangle's pixels (i, j) that lie in the target; 64-bit so that
    // nothing overflows, and within 0..dw, 0..dh once known not empty.
    const long long firstI = std::max(0LL, -static_cast<long long>(dx));
    const long long endI = std::min<long long>(dw, static_cast<long long>(dest->Width()) - dx);
    const long long firstJ = std::max(0LL, -static_cast<long long>(dy));
    const long long endJ = std::min<long long>(dh, static_cast<long long>(dest->Height()) - dy);
    if (firstI >= endI || firstJ >= endJ)
        return;
    const SourcePixels pixels = {src->Pixels(), src->RowSpan()};
    for (int j = static_cast<int>(firstJ); j < endJ; ++j)
    {
        const double oy = j + 0.5 - m.centreY;
        std::uint32_t* target = Row(dest, dy + j);
        for (int i = static_cast<int>(firstI); i < endI; ++i)
        {
            const double ox = i + 0.5 - m.centreX;
            const double u = m.centreU + (ox * m.cosA + oy * m.sinA) * m.scaleX;
            const double v = m.centreV + (oy * m.cosA - ox * m.sinA) * m.scaleY;
            if (!(u >= area.left && u < area.right && v >= area.top && v < area.bottom))
                continue;
            // In the area u, v >= 0: truncation is floor.
            const std::uint32_t source =
                Bilinear ? SampleBilinear(pixels, area, u, v) : pixels.Row(static_cast<int>(v))[static_cast<int>(u)];
            std::uint32_t& pixel = target[dx + i];
            pixel = BlendPixel<Op>(pixel, source, BlendWeight(steps, source, mode));
        }
    }
}

using RowMapper = void (*)(LICE_IBitmap*, const LICE_IBitmap*, int, int, int, int, const SourceMapping&,
                           const SourceArea&, int, int);

template <int Op>
RowMapper ChooseMapperFor(bool bilinear)
{
    return bilinear ? MapRows<Op, true> : MapRows<Op, false>;
}

// The mapped blit for a mode, chosen once per blit; other operations copy.
RowMapper ChooseMapper(int mode)
{
    const bool bilinear = (mode & DrawMode::kBilinear) != 0;
    switch (mode & DrawMode::kOperationMask)
    {
    case DrawMode::kAdd:
        return ChooseMapperFor<DrawMode::kAdd>(bilinear);
    case DrawMode::kDodge:
        return ChooseMapperFor<DrawMode::kDodge>(bilinear);
    default:
        return ChooseMapperFor<DrawMode::kCopy>(bilinear);
    }
}
} // namespace

void DrawRotatedBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dx, int dy, int dw, int dh, float sx, float sy,
                     float sw, float sh, float angle, bool clipToSource, float alpha, int mode, float centreX,
                     float centreY)
{
    if (!HasPixels(dest) || !HasPixels(src) || dw <= 0 || dh <= 0)
        return;
    const int steps = DrawBlend::AlphaSteps(alpha);
    if (steps == 0)
        return;
    const SourceArea area = MakeSourceArea(src, clipToSource, sx, sy, sw, sh);
    if (!(area.left < area.right && area.top < area.bottom))
        return;
    const SourceMapping mapping = MakeMapping(dw, dh, sx, sy, sw, sh, angle, centreX, centreY);
    if (src == dest)
    {
        // Within one bitmap: sample a copy.
        LICE_MemBitmap copy;
        if (DrawCopy(&copy, src))
            ChooseMapper(mode)(dest, &copy, dx, dy, dw, dh, mapping, area, steps, mode);
        return;
    }
    ChooseMapper(mode)(dest, src, dx, dy, dw, dh, mapping, area, steps, mode);
}

void DrawScaledBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dx, int dy, int dw, int dh, float sx, float sy,
                    float sw, float sh, float alpha, int mode)
{
    DrawRotatedBlit(dest, src, dx, dy, dw, dh, sx, sy, sw, sh, /*angle=*/0.0f, /*clipToSource=*/true, alpha, mode,
                    /*centreX=*/0.0f, /*centreY=*/0.0f);
}

namespace
{
struct Hsv
{
    float h; // degrees, 0 <= h < 360
    float s; // 0..1
    float v; // 0..1
};

Hsv ToHsv(std::uint32_t pixel)
{
    const float r = DrawBlend::Channel(pixel, 16) / 255.0f;
    const float g = DrawBlend::Channel(pixel, 8) / 255.0f;
    const float b = DrawBlend::Channel(pixel, 0) / 255.0f;
    const float high = std::max({r, g, b});
    const float range = high - std::min({r, g, b});
    Hsv hsv = {0.0f, high > 0.0f ? range / high : 0.0f, high};
    if (range > 0.0f)
    {
        if (high == r)
            hsv.h = 60.0f * ((g - b) / range);
        else if (high == g)
            hsv.h = 60.0f * ((b - r) / range + 2.0f);
        else
            hsv.h = 60.0f * ((r - g) / range + 4.0f);
    }
    return hsv;
}

int ToByte(float unit)
{
    return static_cast<int>(unit * 255.0f + 0.5f);
}

// The colour of hsv with the given alpha byte.
std::uint32_t FromHsv(const Hsv& hsv, std::uint32_t alpha)
{
    const float sector = std::floor(hsv.h / 60.0f);
    const float f = hsv.h / 60.0f - sector;
    const float p = hsv.v * (1.0f - hsv.s);
    const float q = hsv.v * (1.0f - hsv.s * f);
    const float t = hsv.v * (1.0f - hsv.s * (1.0f - f));
    const float rgb[6][3] = {{hsv.v, t, p}, {q, hsv.v, p}, {p, hsv.v, t}, {p, q, hsv.v}, {t, p, hsv.v}, {hsv.v, p, q}};
    const float* c = rgb[Clamp(static_cast<int>(sector), 0, 5)];
    return alpha << 24 | static_cast<std::uint32_t>(ToByte(c[0]) << 16 | ToByte(c[1]) << 8 | ToByte(c[2]));
}

float ClampUnit(float value)
{
    return !(value > 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value); // NaN: 0
}

// hue + shift wrapped into 0 <= h < 360.
float WrapHue(float hue)
{
    const float wrapped = hue - 360.0f * std::floor(hue / 360.0f);
    return wrapped >= 360.0f || !(wrapped >= 0.0f) ? 0.0f : wrapped;
}
} // namespace

void DrawAdjustHsv(LICE_IBitmap* bitmap, float hue, float saturation, float value)
{
    if (!HasPixels(bitmap) || (hue == 0.0f && saturation == 0.0f && value == 0.0f))
        return;
    for (int y = 0; y < bitmap->Height(); ++y)
    {
        std::uint32_t* row = Row(bitmap, y);
        for (int x = 0; x < bitmap->Width(); ++x)
        {
            Hsv hsv = ToHsv(row[x]);
            hsv.h = WrapHue(hsv.h + hue);
            hsv.s = ClampUnit(hsv.s + saturation);
            hsv.v = ClampUnit(hsv.v + value);
            row[x] = FromHsv(hsv, row[x] >> 24);
        }
    }
}
