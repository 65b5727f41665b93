// Our drawing kit: the operations the editor's drawing layer paints with.
// Every operation clips to its target bitmap (and a blit also to its source
// bitmap), accepts null bitmaps (doing nothing) and never reads or writes
// outside either bitmap.
#pragma once

#include <cstdint>

#include "draw/Bitmap.h"

// Blend modes: the low byte chooses how a source pixel combines with the
// target pixel; flags add to it.
namespace DrawMode
{
constexpr int kCopy = 0;  // target := source
constexpr int kAdd = 1;   // target := target + source, each channel saturating at 255
constexpr int kDodge = 2; // target := target * 256 / (256 - source), each channel, saturating
constexpr int kOperationMask = 0xFF;
constexpr int kBilinear = 0x100;      // scaled and rotated blits sample bilinearly
constexpr int kSourceAlpha = 0x10000; // the source pixel's alpha multiplies the blend
} // namespace DrawMode

// How every blending operation combines: with a = alpha (0..1, the weight of
// the whole operation), times the source pixel's alpha / 255 when the mode
// has kSourceAlpha, each channel becomes target + (op(target, source) -
// target) * a, rounded to nearest; the target's alpha channel likewise.
// Alpha 1 without kSourceAlpha in copy mode stores the source pixel exactly.
// Exactly: alpha is clamped to 0..1 and taken in steps of 1/256 (nearest);
// halves round up; dodge's division truncates before saturating; operations
// other than the three copy. The same in every build (integer arithmetic).

// Copies w x h pixels from (sx, sy) of src to (dx, dy) of dest, blended; the
// box clipped to both bitmaps; within one bitmap it reads the source as it was.
void DrawBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dx, int dy, int sx, int sy, int w, int h, float alpha,
              int mode);
// Maps the source rectangle (sx, sy, sw, sh; fractional; negative sizes
// mirror) onto the target rectangle (dx, dy, dw, dh), blended: each target
// pixel's centre maps linearly to a source point (pixel centres at +0.5);
// nearest takes the pixel under it, kBilinear the four around it weighted in
// 1/256 steps (the edge pixels of the source rectangle repeating beyond it).
// Target pixels whose point lies outside the source rectangle or bitmap stay.
void DrawScaledBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dx, int dy, int dw, int dh, float sx, float sy,
                    float sw, float sh, float alpha, int mode);
// As DrawScaledBlit, the source turned by angle radians (clockwise on the
// screen) about the middle of the target rectangle moved by (centreX,
// centreY), which keeps the source point it has at angle 0; target pixels
// whose source point falls outside the source rectangle (clipToSource) or
// the source bitmap are left alone, and samples take no pixel beyond those.
void DrawRotatedBlit(LICE_IBitmap* dest, const LICE_IBitmap* src, int dx, int dy, int dw, int dh, float sx, float sy,
                     float sw, float sh, float angle, bool clipToSource, float alpha, int mode, float centreX,
                     float centreY);
// Every pixel of the area (clipped to the bitmap) becomes
// (pixel & andMask) | orBits.
void DrawMaskedClear(LICE_IBitmap* bitmap, int x, int y, int w, int h, std::uint32_t andMask, std::uint32_t orBits);
// dest takes src's size and pixels (keeping its own row padding); false
// when either is null or dest could not be resized.
bool DrawCopy(LICE_IBitmap* dest, const LICE_IBitmap* src);
// The pixel at (x, y); 0 outside the bitmap.
std::uint32_t DrawGetPixel(const LICE_IBitmap* bitmap, int x, int y);
// Blends colour into the pixel at (x, y) as a blit of one source pixel
// would; nothing outside the bitmap.
void DrawPutPixel(LICE_IBitmap* bitmap, int x, int y, std::uint32_t colour, float alpha, int mode);

// Shapes: pixel (x, y) is centred on the point (x, y); each pixel of a shape
// is blended once; coordinates that are not finite draw nothing.

// A line from pixel (x1, y1) to (x2, y2), both drawn: on each step along the
// longer axis the pixel nearest the line (halves to the larger coordinate);
// antialiased, the two pixels either side share the step by nearness.
void DrawLine(LICE_IBitmap* bitmap, int x1, int y1, int x2, int y2, std::uint32_t colour, float alpha, int mode,
              bool antialias);
// The pixels of DrawCircle(cx, cy, r) whose direction from the centre lies
// between startAngle and endAngle (either order; all from 2 pi apart),
// radians clockwise from 12 o'clock.
void DrawArc(LICE_IBitmap* bitmap, float cx, float cy, float r, float startAngle, float endAngle, std::uint32_t colour,
             float alpha, int mode, bool antialias);
// The circle about (cx, cy) with radius r (none when negative): on each
// step along the axis it crosses less steeply the nearest pixel, or
// antialiased the two nearest sharing the step.
void DrawCircle(LICE_IBitmap* bitmap, float cx, float cy, float r, std::uint32_t colour, float alpha, int mode,
                bool antialias);
// Pixels x to x + w - 1 of rows y to y + h - 1; none when w or h < 1.
void DrawFillRect(LICE_IBitmap* bitmap, int x, int y, int w, int h, std::uint32_t colour, float alpha, int mode);
// The quadratic Bezier curve from (x0, y0) to (x2, y2) pulled towards
// (x1, y1), drawn as lines about 3 pixels long (at most 1024), as DrawLine
// draws but between any points; the end points' pixels drawn.
void DrawQuadraticBezier(LICE_IBitmap* bitmap, float x0, float y0, float x1, float y1, float x2, float y2,
                         std::uint32_t colour, float alpha, int mode, bool antialias);
// The cubic Bezier curve from (x0, y0) to (x3, y3) with control points
// (x1, y1) and (x2, y2), drawn as DrawQuadraticBezier's.
void DrawCubicBezier(LICE_IBitmap* bitmap, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                     float y3, std::uint32_t colour, float alpha, int mode, bool antialias);

// Shifts every pixel's colour in HSV: hue by hue degrees (wrapping round the
// circle), saturation and value by the amounts given on their 0..1 scale
// (results kept within 0..1); alpha unchanged; the new channels rounded to
// nearest (halves up, single-precision arithmetic). 0, 0, 0 changes nothing.
void DrawAdjustHsv(LICE_IBitmap* bitmap, float hue, float saturation, float value);

// A PNG file as a new memory bitmap (caller owns it): palettes and depths
// below 8 expanded, tRNS made alpha, 16-bit samples cut to their high byte,
// grey made RGB, opaque where the file has no alpha. Null when the file
// cannot be read, is damaged or truncated, or exceeds 16384 pixels a side.
LICE_IBitmap* DrawLoadPng(const char* path);
// An .ico file's icon at size x size (Windows picks and scales the entry) as
// a new memory bitmap: the icon's alpha, or without one opaque where its
// mask is clear and 0 where set. Null when unreadable or size < 1; always
// null outside Windows.
LICE_IBitmap* DrawLoadIconFile(const char* path, int size);
// As DrawLoadIconFile, the first icon group among a module file's resources.
LICE_IBitmap* DrawLoadModuleIcon(const char* modulePath, int size);
// Writes the bitmap as an 8-bit RGBA PNG file that DrawLoadPng reads back
// pixel for pixel; false for a null or empty bitmap or when the file cannot
// be written (a partly written one is removed). For tests and screenshots of
// editors painted off screen.
bool DrawSavePng(const LICE_IBitmap* bitmap, const char* path);
