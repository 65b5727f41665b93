// The editor's drawing layer: the canvas's drawing operations on our drawing
// kit (draw/Draw.h), an off-screen draw surface of the editor's size into
// which every control paints, and the process-wide bitmap cache through
// which images are read once and shared by every plug-in instance of the
// module. The window layer derives from it and supplies the three image-file
// readers.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>

#include "editor/IEditorCanvas.h"

class LICE_IBitmap;
class LICE_MemBitmap;
class LICE_SysBitmap;

// Mode and alpha of one kit operation.
struct DrawBlend
{
    int mode;
    float alpha;
};

// The kit's mode and alpha for a blend (null: source-alpha copy, opaque).
// [any thread, lock-free]
DrawBlend BlendToDraw(const IBlendMode* blend);
// The same for a single point: add, dodge or copy, never source alpha.
// [any thread, lock-free]
DrawBlend PointBlendToDraw(const IBlendMode* blend);
// A << 24 | R << 16 | G << 8 | B, each the low 8 bits. [any thread, lock-free]
std::uint32_t PackColour(const IColour& colour);
// The packed colour's four components. [any thread, lock-free]
IColour UnpackColour(std::uint32_t packed);

// The text of the error a failed image load throws.
extern const char* const kResourceErrorText;

class ILiceCanvas : public IEditorCanvas
{
public:
    // No surface until CreateDrawSurface. [host][allocates]
    ILiceCanvas(IPlugBase* plug, int width, int height, int framesPerSecond);
    // Deletes the surface and the scratch bitmap; the cache stays. [host]
    ~ILiceCanvas() override;

    void CreateDrawSurface() override; // [host][allocates]
    // Clipped to the paint rectangle and to the strip's bitmap. [editor]
    bool BlitBitmap(IBitmapStrip* strip, const IBounds& destination, int sourceX, int sourceY,
                    IBlendMode* blend) override;
    bool BlitRotated(IBitmapStrip* strip, int centreX, int centreY, double radians, int centreYOffset,
                     IBlendMode* blend) override; // [editor]
    // The mask's alpha and the top image, both turned, over the base's
    // colours; clipped to the paint rectangle. [editor][allocates]
    bool BlitRotatedMask(IBitmapStrip* base, IBitmapStrip* mask, IBitmapStrip* top, int x, int y, double degrees,
                         IBlendMode* blend) override;
    // Points and line ends are truncated to pixels; those that are not
    // finite draw nothing, those beyond the int range stick to its ends.
    bool PlotPoint(const IColour& colour, float x, float y, IBlendMode* blend) override; // [editor]
    bool WritePixel(const IColour& colour, int x, int y) override;                       // [editor]
    bool StrokeLine(const IColour& colour, float x1, float y1, float x2, float y2, IBlendMode* blend,
                    bool antialias) override; // [editor]
    bool StrokeBlendedLine(IBitmapStrip* target, const IColour& colour, float x1, float y1, float x2, float y2,
                           IBlendMode* blend) override;                                     // [editor]
    void AdjustHsv(IBitmapStrip* strip, float hue, float saturation, float value) override; // [host, editor]
    bool StrokeArc(const IColour& colour, float centreX, float centreY, float radius, float startAngle, float endAngle,
                   IBlendMode* blend, bool antialias) override; // [editor]
    bool StrokeCircle(const IColour& colour, float centreX, float centreY, float radius, IBlendMode* blend,
                      bool antialias) override;                                                 // [editor]
    bool FillRectangle(const IColour& colour, const IBounds& rect, IBlendMode* blend) override; // [editor]
    IColour ReadPixel(int x, int y) override;                                                   // [editor]
    std::uint32_t* SurfacePixels() override;                                                    // [editor]
    // Stores the size and resizes the surface when there is one. [editor]
    void ResizeEditor(int width, int height) override;
    // Shared or private loads through the cache; throw std::runtime_error
    // with kResourceErrorText when the image cannot be read.
    // [host, editor][allocates]
    IBitmapStrip LoadBitmapStrip(int id, const char* fileName, int frames, bool sideBySide, bool useCache) override;
    IBitmapStrip LoadIconStrip(int id, const char* fileName, int size) override;
    IBitmapStrip LoadModuleIconStrip(int id, const char* moduleFileName, int size) override;
    // Scaled and cropped copies, each cached per source bitmap and size.
    // [host, editor][allocates]
    IBitmapStrip ScaledBitmap(const IBitmapStrip& strip, int width, int height) override;
    IBitmapStrip CroppedBitmap(const IBitmapStrip& strip, const IBounds& rect) override;
    // Lines of single pixels, no blending; every coordinate clamped to the
    // surface; nothing when the second end is before the first. [editor]
    void VerticalLine(const IColour& colour, int x, int y1, int y2) override;
    void HorizontalLine(const IColour& colour, int y, int x1, int x2) override;
    bool QuadraticCurve(const IColour& colour, float x0, float y0, float x1, float y1, float x2, float y2,
                        IBlendMode* blend, bool antialias) override; // [editor]
    bool CubicCurve(const IColour& colour, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                    float y3, IBlendMode* blend, bool antialias) override; // [editor]
    // The cache takes over the strip's bitmap until unload. [host, editor]
    void HoldBitmap(IBitmapStrip* strip) override;
    // Deletes the strip's bitmap when the cache holds it, and forgets every
    // record of it. [host, editor]
    void DropBitmap(IBitmapStrip* strip) override;

    // ---- the image-file readers, supplied by the window layer ----
    // A new bitmap, or null when the file cannot be read. [host, editor]
    virtual LICE_IBitmap* LoadPngFile(int id, const char* fileName) = 0;                    // 56
    virtual LICE_IBitmap* LoadIconFile(int id, int size, const char* fileName) = 0;         // 57
    virtual LICE_IBitmap* LoadModuleIcon(int id, int size, const char* moduleFileName) = 0; // 58

    // The draw surface; null before CreateDrawSurface. [editor]
    LICE_IBitmap* DrawSurface() const;

    // ---- the process-wide cache ----
    // Deletes every bitmap the cache holds, the last held first, and
    // forgets every record; at module unload. [host]
    static void ReleaseAllBitmaps();
    // Records of the shared and private loads, and bitmaps held.
    // [any thread]
    static int CachedRecordCount();
    static int HeldBitmapCount();

private:
    // Reads the image with read() and adds its record; throws when read()
    // gives null.
    template <typename Read>
    IBitmapStrip LoadThroughCache(int id, int frames, bool sideBySide, bool useCache, Read read);
    // Blits source's (sx, sy, w, h) onto the surface at (dx, dy), both
    // clipped to the paint rectangle and to the source bitmap.
    void ClippedBlit(LICE_IBitmap* source, IBounds target, int sourceX, int sourceY, IBlendMode* blend);

    LICE_SysBitmap* mSurface = nullptr;
    LICE_MemBitmap* mScratch = nullptr;
};
