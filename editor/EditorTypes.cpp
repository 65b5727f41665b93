/*
 * Geometry helpers for the editor's rectangle and image strip, and the text style's ownership of a
 * window-system font. A style keeps its values and face text, and creates its font only when
 * RefreshFont is called. Copying builds a fresh font from the copied values, and destruction
 * releases it.
 */
#include "editor/EditorTypes.h"

#include <algorithm>
#include <cstdint>

#include "core/Helpers.h"

bool IBounds::Overlaps(const IBounds& other) const
{
    if (Empty() || other.Empty())
        return false;
    return right >= other.left && left < other.right && bottom >= other.top && top < other.bottom;
}

// Empty is not consulted, so a union with the all-zero rectangle stretches to the origin;
// CollectDirtyRect starts from the first non-empty bounds for that reason.
IBounds IBounds::Union(const IBounds& other) const
{
    IBounds result;
    result.left = std::min(left, other.left);
    result.top = std::min(top, other.top);
    result.right = std::max(right, other.right);
    result.bottom = std::max(bottom, other.bottom);
    return result;
}

IBounds IBounds::Spanning(long long x, long long y, long long w, long long h)
{
    // Clamps in 64 bits before narrowing: x = 2147483600 with w = 100 gives right = 2147483647
    // instead of wrapping.
    const auto saturated = [](long long v) {
        return static_cast<std::int32_t>(std::min<long long>(std::max<long long>(v, INT32_MIN), INT32_MAX));
    };
    return {saturated(x), saturated(y), saturated(x + w), saturated(y + h)};
}

int IBitmapStrip::FrameWidth() const
{
    // A 400-wide strip of 4 frames side by side gives frames 100 wide; frames of 0 keeps the whole
    // width and avoids a division by zero.
    return (sideBySide && frames > 0) ? width / frames : width;
}

int IBitmapStrip::FrameHeight() const
{
    return (!sideBySide && frames > 0) ? height / frames : height;
}

// ---- text style ----

ITextStyle::ITextStyle(const char* face, int size, IColour colour, int style, int align, int orientation)
    : size(size), colour(colour), style(style), align(align), orientation(orientation)
{
    SetFace(face);
}

ITextStyle::ITextStyle(const ITextStyle& other)
{
    CopyValues(other);
    // The copy gets a font of its own, so the two destructors never release the same handle.
    RefreshFont();
}

ITextStyle& ITextStyle::operator=(const ITextStyle& other)
{
    if (this != &other)
    {
        CopyValues(other);
        RefreshFont();
    }
    return *this;
}

ITextStyle::~ITextStyle()
{
    ReleaseFont();
}

void ITextStyle::CopyValues(const ITextStyle& other)
{
    SetFace(other.mFace);
    size = other.size;
    colour = other.colour;
    style = other.style;
    align = other.align;
    orientation = other.orientation;
}

void ITextStyle::SetFace(const char* face)
{
    // Bounded by the whole field: the last byte stays the terminator.
    CopyText(mFace, face, kFontFaceSize);
}

void ITextStyle::RefreshFont()
{
    ReleaseFont();
    FontRequest request;
    request.height = size;
    // A whole turn is no turn: reduced first, the tenths never overflow.
    request.escapement = orientation % 360 * 10;
    request.weight = style == kTextBold ? 700 : 0;
    request.italic = style == kTextItalic;
    CopyText(request.face, mFace, sizeof request.face);
    mFont = CreateFontHandle(request);
}

void ITextStyle::ReleaseFont()
{
    DeleteFontHandle(mFont);
    mFont = nullptr;
}
