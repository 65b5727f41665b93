#include "editor/ILiceCanvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/Helpers.h"
#include "draw/Draw.h"
#include "platform/Lock.h"

const char* const kResourceErrorText = "There was an error loading a resource, please re-install this software";

namespace
{

// ---- blend and colour mapping ----

// The kit's mode for each blend kind; any other kind copies with the
// source alpha.
struct KindMode
{
    std::int32_t kind;
    int mode;      // for every operation but a single point
    int pointMode; // for a single point
};
constexpr KindMode kKindModes[] = {
    {kBlendCopy, DrawMode::kCopy, DrawMode::kCopy},
    {kBlendAdd, DrawMode::kSourceAlpha | DrawMode::kAdd, DrawMode::kAdd},
    {kBlendColourDodge, DrawMode::kSourceAlpha | DrawMode::kDodge, DrawMode::kDodge},
};
constexpr KindMode kOtherKind = {kBlendSourceAlpha, DrawMode::kSourceAlpha | DrawMode::kCopy, DrawMode::kCopy};

const KindMode& ModesOf(const IBlendMode* blend)
{
    if (blend)
    {
        for (const KindMode& entry : kKindModes)
            if (entry.kind == blend->kind)
                return entry;
    }
    return kOtherKind;
}

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Masked clear that keeps the colour and makes the alpha 0.
constexpr std::uint32_t kColourBits = 0xFFFFFF;
// Layers of BlitRotatedMask: the mask adds, the top copies; both bilinear
// and with the source alpha.
constexpr int kMaskMode = DrawMode::kSourceAlpha | DrawMode::kBilinear | DrawMode::kAdd;
constexpr int kTopMode = DrawMode::kSourceAlpha | DrawMode::kBilinear | DrawMode::kCopy;
// Row alignment of the scratch bitmap, in pixels.
constexpr int kScratchAlignment = 4;

// The part of a that lies in b: empty when either is empty or they do not
// overlap.
IBounds Intersection(const IBounds& a, const IBounds& b)
{
    if (!a.Overlaps(b))
        return IBounds();
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The kit's pixel ends of a line between float points; false when an end
// is not finite (nothing to draw). Truncated as a cast does; ends beyond
// the int range stick to its ends.
struct PixelLine
{
    int x1, y1, x2, y2;
};
bool ToPixelLine(float x1, float y1, float x2, float y2, PixelLine* line)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    *line = {TruncateToInt(x1), TruncateToInt(y1), TruncateToInt(x2), TruncateToInt(y2)};
    return true;
}

// ---- the caches ----

// One image loaded through LoadBitmapStrip or an icon loader. A private
// record (a load without the cache, whose image the caller may recolour)
// is never handed to another load.
struct CacheRecord
{
    std::int32_t id;
    IBitmapStrip strip;
    bool shared;
};

// The module's images: records in the order added, and the bitmaps the
// cache owns (live), in the order held.
struct BitmapCache
{
    ~BitmapCache() { ReleaseAll(); } // at module unload

    bool IsLive(const LICE_IBitmap* bitmap) const { return std::find(live.begin(), live.end(), bitmap) != live.end(); }
    // The first shared record of id whose bitmap is live; null for none.
    const CacheRecord* FindShared(std::int32_t id) const
    {
        for (const CacheRecord& record : records)
            if (record.id == id && record.shared && IsLive(record.strip.bitmap))
                return &record;
        return nullptr;
    }
    void Hold(LICE_IBitmap* bitmap)
    {
        if (bitmap && !IsLive(bitmap))
            live.push_back(bitmap);
    }
    void ReleaseAll()
    {
        LockGuard guard(&lock);
        while (!live.empty())
        {
            delete live.back();
            live.pop_back();
        }
        std::vector<LICE_IBitmap*>().swap(live);
        std::vector<CacheRecord>().swap(records);
    }

    CriticalSection lock;
    std::vector<CacheRecord> records;
    std::vector<LICE_IBitmap*> live;
};

BitmapCache& Cache()
{
    static BitmapCache cache;
    return cache;
}

// Copies made from a source bitmap (scaled or cropped): the key is the
// source and a rectangle ({0, 0, width, height} for a scaled copy).
struct DerivedRecord
{
    const LICE_IBitmap* source;
    IBounds key;
    IBitmapStrip strip;
};
struct DerivedCache
{
    // Forgets every copy made from bitmap and the copy that is bitmap.
    void Forget(const LICE_IBitmap* bitmap)
    {
        LockGuard guard(&lock);
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [bitmap](const DerivedRecord& record) {
                                         return record.source == bitmap || record.strip.bitmap == bitmap;
                                     }),
                      records.end());
    }
    void Clear()
    {
        LockGuard guard(&lock);
        std::vector<DerivedRecord>().swap(records);
    }

    CriticalSection lock;
    std::vector<DerivedRecord> records;
};

DerivedCache& ScaledCache()
{
    static DerivedCache cache;
    return cache;
}

DerivedCache& CroppedCache()
{
    static DerivedCache cache;
    return cache;
}

bool IsLive(const LICE_IBitmap* bitmap)
{
    BitmapCache& cache = Cache();
    LockGuard guard(&cache.lock);
    return cache.IsLive(bitmap);
}

// The copy of strip keyed by key: the cached one while it is live, else a
// new key.right - key.left by key.bottom - key.top bitmap filled by
// build(copy) and held. An empty strip for a null source or a size below 1.
template <typename Build>
IBitmapStrip DerivedCopy(DerivedCache& derived, const IBitmapStrip& strip, const IBounds& key, Build build)
{
    const int width = key.right - key.left;
    const int height = key.bottom - key.top;
    if (!strip.bitmap || width < 1 || height < 1)
        return IBitmapStrip();
    LockGuard guard(&derived.lock);
    for (const DerivedRecord& record : derived.records)
    {
        const bool sameKey = record.source == strip.bitmap && record.key.left == key.left &&
                             record.key.top == key.top && record.key.right == key.right &&
                             record.key.bottom == key.bottom;
        if (sameKey && IsLive(record.strip.bitmap))
            return record.strip;
    }
    std::unique_ptr<LICE_MemBitmap> copy(new LICE_MemBitmap(width, height));
    build(copy.get());
    const IBitmapStrip made = {copy.get(), copy->Width(), copy->Height(), strip.frames, strip.sideBySide};
    derived.records.push_back({strip.bitmap, key, made});
    BitmapCache& cache = Cache();
    LockGuard cacheGuard(&cache.lock);
    cache.Hold(copy.release());
    return made;
}

} // namespace

DrawBlend BlendToDraw(const IBlendMode* blend)
{
    return {ModesOf(blend).mode, blend ? blend->weight : 1.0f};
}

DrawBlend PointBlendToDraw(const IBlendMode* blend)
{
    return {ModesOf(blend).pointMode, blend ? blend->weight : 1.0f};
}

std::uint32_t PackColour(const IColour& colour)
{
    return (static_cast<std::uint32_t>(colour.A) & 0xFF) << 24 | (static_cast<std::uint32_t>(colour.R) & 0xFF) << 16 |
           (static_cast<std::uint32_t>(colour.G) & 0xFF) << 8 | (static_cast<std::uint32_t>(colour.B) & 0xFF);
}

IColour UnpackColour(std::uint32_t packed)
{
    return {static_cast<std::int32_t>(packed >> 24 & 0xFF), static_cast<std::int32_t>(packed >> 16 & 0xFF),
            static_cast<std::int32_t>(packed >> 8 & 0xFF), static_cast<std::int32_t>(packed & 0xFF)};
}

// ---- construction and the surface ----

ILiceCanvas::ILiceCanvas(IPlugBase* plug, int width, int height, int framesPerSecond)
    : IEditorCanvas(plug, width, height, framesPerSecond)
{
}

ILiceCanvas::~ILiceCanvas()
{
    delete mSurface;
    delete mScratch;
}

void ILiceCanvas::CreateDrawSurface()
{
    delete mSurface;
    mSurface = nullptr;
    delete mScratch;
    mScratch = nullptr;
    mSurface = new LICE_SysBitmap(Width(), Height());
    mScratch = new LICE_MemBitmap(/*width=*/0, /*height=*/0, kScratchAlignment);
}

LICE_IBitmap* ILiceCanvas::DrawSurface() const
{
    return mSurface;
}

void ILiceCanvas::ResizeEditor(int width, int height)
{
    if (mSurface)
        mSurface->Resize(width, height);
    IEditorCanvas::ResizeEditor(width, height);
}

// ---- blits ----

void ILiceCanvas::ClippedBlit(LICE_IBitmap* source, IBounds target, int sourceX, int sourceY, IBlendMode* blend)
{
    if (!mSurface || !source)
        return;
    // The target within the paint rectangle; the source rectangle moves with
    // its left and top, in 64 bits (the target may start far off the
    // surface). A source place beyond the int range lies outside every
    // bitmap; the blit clips the rest to both bitmaps.
    const IBounds r = Intersection(target, PaintRect());
    const long long sx = static_cast<long long>(sourceX) + r.left - target.left;
    const long long sy = static_cast<long long>(sourceY) + r.top - target.top;
    if (sx < INT_MIN || sx > INT_MAX || sy < INT_MIN || sy > INT_MAX)
        return;
    const DrawBlend draw = BlendToDraw(blend);
    DrawBlit(mSurface, source, r.left, r.top, static_cast<int>(sx), static_cast<int>(sy), r.right - r.left,
             r.bottom - r.top, draw.alpha, draw.mode);
}

bool ILiceCanvas::BlitBitmap(IBitmapStrip* strip, const IBounds& destination, int sourceX, int sourceY,
                             IBlendMode* blend)
{
    if (strip)
        ClippedBlit(strip->bitmap, destination, sourceX, sourceY, blend);
    return true;
}

bool ILiceCanvas::BlitRotated(IBitmapStrip* strip, int centreX, int centreY, double radians, int centreYOffset,
                              IBlendMode* blend)
{
    if (!strip || !strip->bitmap)
        return true;
    // The whole image, as far as the bitmap holds it.
    const int w = std::min(strip->width, strip->bitmap->Width());
    const int h = std::min(strip->height, strip->bitmap->Height());
    const DrawBlend draw = BlendToDraw(blend);
    DrawRotatedBlit(mSurface, strip->bitmap, centreX - w / 2, centreY - h / 2, w, h, /*sx=*/0.0f, /*sy=*/0.0f,
                    static_cast<float>(w), static_cast<float>(h), static_cast<float>(radians),
                    /*clipToSource=*/false, draw.alpha, draw.mode | DrawMode::kBilinear, /*centreX=*/0.0f,
                    static_cast<float>(centreYOffset));
    return true;
}

namespace
{
// Turns layer onto the scratch bitmap's top-left w x h (as far as the layer
// reaches) about its middle, half a pixel to the left for odd widths.
void TurnOnto(LICE_IBitmap* scratch, const IBitmapStrip* layer, int w, int h, float radians, int mode)
{
    if (!layer || !layer->bitmap)
        return;
    w = std::min(w, layer->bitmap->Width());
    h = std::min(h, layer->bitmap->Height());
    if (w <= 0 || h <= 0)
        return;
    const float centreX = (w % 2 != 0) ? -0.5f : 0.0f;
    DrawRotatedBlit(scratch, layer->bitmap, /*dx=*/0, /*dy=*/0, w, h, /*sx=*/0.0f, /*sy=*/0.0f, static_cast<float>(w),
                    static_cast<float>(h), radians, /*clipToSource=*/true, /*alpha=*/1.0f, mode, centreX,
                    /*centreY=*/0.0f);
}
} // namespace

bool ILiceCanvas::BlitRotatedMask(IBitmapStrip* base, IBitmapStrip* mask, IBitmapStrip* top, int x, int y,
                                  double degrees, IBlendMode* blend)
{
    if (!mSurface || !base || !base->bitmap)
        return true;
    if (!mScratch)
        mScratch = new LICE_MemBitmap(/*width=*/0, /*height=*/0, kScratchAlignment);
    if (!DrawCopy(mScratch, base->bitmap))
        return true;
    const int w = mScratch->Width();
    const int h = mScratch->Height();
    DrawMaskedClear(mScratch, /*x=*/0, /*y=*/0, w, h, kColourBits, /*orBits=*/0);
    const float radians = static_cast<float>(degrees * kRadiansPerDegree);
    TurnOnto(mScratch, mask, w, h, radians, kMaskMode);
    TurnOnto(mScratch, top, w, h, radians, kTopMode);
    ClippedBlit(mScratch, {x, y, x + w, y + h}, /*sourceX=*/0, /*sourceY=*/0, blend);
    return true;
}

// ---- points, lines, shapes ----

bool ILiceCanvas::PlotPoint(const IColour& colour, float x, float y, IBlendMode* blend)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return true;
    const DrawBlend draw = PointBlendToDraw(blend);
    DrawPutPixel(mSurface, TruncateToInt(x + 0.5f), TruncateToInt(y + 0.5f), PackColour(colour), draw.alpha, draw.mode);
    return true;
}

bool ILiceCanvas::WritePixel(const IColour& colour, int x, int y)
{
    if (mSurface && x >= 0 && y >= 0 && x < mSurface->Width() && y < mSurface->Height())
        mSurface->Pixels()[static_cast<std::size_t>(y) * mSurface->RowSpan() + x] = PackColour(colour);
    return true;
}

bool ILiceCanvas::StrokeLine(const IColour& colour, float x1, float y1, float x2, float y2, IBlendMode*, bool antialias)
{
    PixelLine line;
    if (ToPixelLine(x1, y1, x2, y2, &line))
        DrawLine(mSurface, line.x1, line.y1, line.x2, line.y2, PackColour(colour), /*alpha=*/1.0f,
                 DrawMode::kSourceAlpha | DrawMode::kCopy, antialias);
    return true;
}

bool ILiceCanvas::StrokeBlendedLine(IBitmapStrip* target, const IColour& colour, float x1, float y1, float x2, float y2,
                                    IBlendMode* blend)
{
    PixelLine line;
    if (!target || !ToPixelLine(x1, y1, x2, y2, &line))
        return true;
    const DrawBlend draw = BlendToDraw(blend);
    DrawLine(target->bitmap, line.x1, line.y1, line.x2, line.y2, PackColour(colour), draw.alpha, draw.mode,
             /*antialias=*/true);
    return true;
}

void ILiceCanvas::AdjustHsv(IBitmapStrip* strip, float hue, float saturation, float value)
{
    if (strip)
        DrawAdjustHsv(strip->bitmap, hue, saturation, value);
}

bool ILiceCanvas::StrokeArc(const IColour& colour, float centreX, float centreY, float radius, float startAngle,
                            float endAngle, IBlendMode* blend, bool antialias)
{
    const DrawBlend draw = BlendToDraw(blend);
    DrawArc(mSurface, centreX, centreY, radius, startAngle, endAngle, PackColour(colour), draw.alpha, draw.mode,
            antialias);
    return true;
}

bool ILiceCanvas::StrokeCircle(const IColour& colour, float centreX, float centreY, float radius, IBlendMode* blend,
                               bool antialias)
{
    const DrawBlend draw = BlendToDraw(blend);
    DrawCircle(mSurface, centreX, centreY, radius, PackColour(colour), draw.alpha, draw.mode, antialias);
    return true;
}

bool ILiceCanvas::FillRectangle(const IColour& colour, const IBounds& rect, IBlendMode* blend)
{
    const DrawBlend draw = BlendToDraw(blend);
    DrawFillRect(mSurface, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PackColour(colour),
                 draw.alpha, draw.mode);
    return true;
}

bool ILiceCanvas::QuadraticCurve(const IColour& colour, float x0, float y0, float x1, float y1, float x2, float y2,
                                 IBlendMode* blend, bool antialias)
{
    const DrawBlend draw = BlendToDraw(blend);
    DrawQuadraticBezier(mSurface, x0, y0, x1, y1, x2, y2, PackColour(colour), draw.alpha, draw.mode, antialias);
    return true;
}

bool ILiceCanvas::CubicCurve(const IColour& colour, float x0, float y0, float x1, float y1, float x2, float y2,
                             float x3, float y3, IBlendMode* blend, bool antialias)
{
    const DrawBlend draw = BlendToDraw(blend);
    DrawCubicBezier(mSurface, x0, y0, x1, y1, x2, y2, x3, y3, PackColour(colour), draw.alpha, draw.mode, antialias);
    return true;
}

IColour ILiceCanvas::ReadPixel(int x, int y)
{
    return mSurface ? UnpackColour(DrawGetPixel(mSurface, x, y)) : IColour();
}

std::uint32_t* ILiceCanvas::SurfacePixels()
{
    return mSurface ? mSurface->Pixels() : nullptr;
}

void ILiceCanvas::VerticalLine(const IColour& colour, int x, int y1, int y2)
{
    const int w = mSurface ? std::min(Width(), mSurface->Width()) : 0;
    const int h = mSurface ? std::min(Height(), mSurface->Height()) : 0;
    if (w <= 0 || h <= 0 || y2 < y1)
        return;
    x = std::clamp(x, 0, w - 1);
    const std::uint32_t packed = PackColour(colour);
    for (int y = std::clamp(y1, 0, h - 1); y <= std::clamp(y2, 0, h - 1); ++y)
        mSurface->Pixels()[static_cast<std::size_t>(y) * mSurface->RowSpan() + x] = packed;
}

void ILiceCanvas::HorizontalLine(const IColour& colour, int y, int x1, int x2)
{
    const int w = mSurface ? std::min(Width(), mSurface->Width()) : 0;
    const int h = mSurface ? std::min(Height(), mSurface->Height()) : 0;
    if (w <= 0 || h <= 0 || x2 < x1)
        return;
    std::uint32_t* row = mSurface->Pixels() + static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * mSurface->RowSpan();
    std::fill(row + std::clamp(x1, 0, w - 1), row + std::clamp(x2, 0, w - 1) + 1, PackColour(colour));
}

// ---- the cache ----

template <typename Read>
IBitmapStrip ILiceCanvas::LoadThroughCache(int id, int frames, bool sideBySide, bool useCache, Read read)
{
    BitmapCache& cache = Cache();
    // Held over the read too, so that an image is read once and a record
    // is added only whole.
    LockGuard guard(&cache.lock);
    if (useCache)
    {
        if (const CacheRecord* record = cache.FindShared(id))
            return record->strip;
    }
    std::unique_ptr<LICE_IBitmap> bitmap(read());
    if (!bitmap)
        throw std::runtime_error(kResourceErrorText);
    const IBitmapStrip strip = {bitmap.get(), bitmap->Width(), bitmap->Height(), frames, sideBySide};
    cache.records.reserve(cache.records.size() + 1);
    cache.live.reserve(cache.live.size() + 1);
    cache.records.push_back({id, strip, useCache});
    cache.Hold(bitmap.release());
    return strip;
}

IBitmapStrip ILiceCanvas::LoadBitmapStrip(int id, const char* fileName, int frames, bool sideBySide, bool useCache)
{
    return LoadThroughCache(id, frames, sideBySide, useCache, [&] { return LoadPngFile(id, fileName); });
}

IBitmapStrip ILiceCanvas::LoadIconStrip(int id, const char* fileName, int size)
{
    return LoadThroughCache(id, /*frames=*/1, /*sideBySide=*/true, /*useCache=*/true,
                            [&] { return LoadIconFile(id, size, fileName); });
}

IBitmapStrip ILiceCanvas::LoadModuleIconStrip(int id, const char* moduleFileName, int size)
{
    return LoadThroughCache(id, /*frames=*/1, /*sideBySide=*/true, /*useCache=*/true,
                            [&] { return LoadModuleIcon(id, size, moduleFileName); });
}

IBitmapStrip ILiceCanvas::ScaledBitmap(const IBitmapStrip& strip, int width, int height)
{
    return DerivedCopy(ScaledCache(), strip, {0, 0, width, height}, [&](LICE_IBitmap* copy) {
        DrawScaledBlit(copy, strip.bitmap, /*dx=*/0, /*dy=*/0, width, height, /*sx=*/0.0f,
                       /*sy=*/0.0f, static_cast<float>(strip.bitmap->Width()),
                       static_cast<float>(strip.bitmap->Height()), /*alpha=*/1.0f,
                       DrawMode::kBilinear | DrawMode::kCopy);
    });
}

IBitmapStrip ILiceCanvas::CroppedBitmap(const IBitmapStrip& strip, const IBounds& rect)
{
    return DerivedCopy(CroppedCache(), strip, rect, [&](LICE_IBitmap* copy) {
        DrawBlit(copy, strip.bitmap, /*dx=*/0, /*dy=*/0, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, /*alpha=*/1.0f, DrawMode::kCopy);
    });
}

void ILiceCanvas::HoldBitmap(IBitmapStrip* strip)
{
    if (!strip || !strip->bitmap)
        return;
    BitmapCache& cache = Cache();
    LockGuard guard(&cache.lock);
    cache.Hold(strip->bitmap);
}

void ILiceCanvas::DropBitmap(IBitmapStrip* strip)
{
    if (!strip || !strip->bitmap)
        return;
    LICE_IBitmap* bitmap = strip->bitmap;
    BitmapCache& cache = Cache();
    {
        LockGuard guard(&cache.lock);
        const auto held = std::find(cache.live.begin(), cache.live.end(), bitmap);
        if (held == cache.live.end())
            return;
        cache.live.erase(held);
        // A later bitmap at the same address must not revive these records.
        cache.records.erase(
            std::remove_if(cache.records.begin(), cache.records.end(),
                           [bitmap](const CacheRecord& record) { return record.strip.bitmap == bitmap; }),
            cache.records.end());
    }
    ScaledCache().Forget(bitmap);
    CroppedCache().Forget(bitmap);
    delete bitmap;
}

void ILiceCanvas::ReleaseAllBitmaps()
{
    Cache().ReleaseAll();
    ScaledCache().Clear();
    CroppedCache().Clear();
}

int ILiceCanvas::CachedRecordCount()
{
    BitmapCache& cache = Cache();
    LockGuard guard(&cache.lock);
    return static_cast<int>(cache.records.size());
}

int ILiceCanvas::HeldBitmapCount()
{
    BitmapCache& cache = Cache();
    LockGuard guard(&cache.lock);
    return static_cast<int>(cache.live.size());
}
