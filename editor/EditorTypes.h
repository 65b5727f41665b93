// The small records the editor passes around: rectangles, mouse keys,
// colours, text styles, blend modes and loaded image strips.
#pragma once

#include <cstdint>

#include "platform/Font.h"

// Integer rectangle; right and bottom are exclusive; all four zero is empty.
struct IBounds
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // left <= x < right and top <= y < bottom.
    bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    // Neither empty, and this rectangle's right and bottom reach the other's
    // left and top (>=) while its left and top lie before the other's right
    // and bottom (<).
    bool Overlaps(const IBounds& other) const;
    // {min left, min top, max right, max bottom}.
    IBounds Union(const IBounds& other) const;
    // The w x h rectangle at (x, y), each edge saturated at the int range
    // (sizes and places may come from a file).
    static IBounds Spanning(long long x, long long y, long long w, long long h);
};

// Mouse buttons and modifier keys, filled by the window layer.
struct IMouseKeys
{
    bool left = false;
    bool right = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Alpha, red, green, blue, each 0..255.
struct IColour
{
    std::int32_t A = 0;
    std::int32_t R = 0;
    std::int32_t G = 0;
    std::int32_t B = 0;
};

inline bool operator==(const IColour& a, const IColour& b)
{
    return a.A == b.A && a.R == b.R && a.G == b.G && a.B == b.B;
}

// Blend kinds of IBlendMode.
enum IBlendKind : std::int32_t
{
    kBlendSourceAlpha = 0, // any kind but the three below
    kBlendCopy = 1,
    kBlendAdd = 2,
    kBlendColourDodge = 3
};

// How a drawing is combined with the surface, and its opacity 0..1.
struct IBlendMode
{
    std::int32_t kind = kBlendSourceAlpha;
    float weight = 1.0f;
};

// The drawing kit's bitmap; the drawing layer defines it.
class LICE_IBitmap;

// A loaded image of equal frames, left to right or top to bottom. The
// bitmap belongs to the bitmap cache.
struct IBitmapStrip
{
    LICE_IBitmap* bitmap = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frames = 1;
    bool sideBySide = false;

    // One frame's size.
    int FrameWidth() const;
    int FrameHeight() const;
};

// Text style values.
enum ITextWeight : std::int32_t
{
    kTextNormal = 0,
    kTextBold = 1,
    kTextItalic = 2
};
enum ITextAlign : std::int32_t
{
    kAlignLeft = 0,
    kAlignCentre = 1,
    kAlignRight = 2
};

// Longest font face, with its terminator.
constexpr int kFontFaceSize = 32;

// A text style with the window system's font for it, which the style owns.
class ITextStyle
{
public:
    // The face is cut to kFontFaceSize - 1 characters; no font yet.
    // [editor]
    ITextStyle(const char* face = "", int size = 0, IColour colour = IColour(), int style = kTextNormal,
               int align = kAlignLeft, int orientation = 0);
    // Copies the values and creates a font of its own. [editor][allocates]
    ITextStyle(const ITextStyle& other);
    ITextStyle& operator=(const ITextStyle& other);
    ~ITextStyle(); // [editor]

    // Replaces the font with one made from the current values; its
    // escapement is the orientation less whole turns, in tenths of a
    // degree. [editor][allocates]
    void RefreshFont();
    // Deletes the font. [editor]
    void ReleaseFont();

    // [editor]
    const char* Face() const { return mFace; }
    void SetFace(const char* face);
    FontHandle Font() const { return mFont; }

    std::int32_t size;
    IColour colour;
    std::int32_t style;
    std::int32_t align;
    std::int32_t orientation; // degrees

private:
    void CopyValues(const ITextStyle& other);

    char mFace[kFontFaceSize];
    FontHandle mFont = nullptr;
};
