/*
 * On Windows fonts are GDI objects made by CreateFontA and read back through GetObjectA; elsewhere
 * a handle is a heap copy of the request, which describing hands back unchanged.
 */
#include "platform/Font.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>

FontHandle CreateFontHandle(const FontRequest& request)
{
    // Orientation takes the escapement too, so each character turns with the line of text.
    return CreateFontA(request.height, /*width=*/0, request.escapement, /*orientation=*/request.escapement,
                       request.weight, request.italic ? TRUE : FALSE, /*underline=*/FALSE, /*strikeOut=*/FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       request.face);
}

void DeleteFontHandle(FontHandle font)
{
    if (font)
        DeleteObject(static_cast<HFONT>(font));
}

bool DescribeFontHandle(FontHandle font, FontRequest* out)
{
    LOGFONTA description;
    // GetObjectA returns the bytes it wrote; a short copy counts as failure.
    if (!font || GetObjectA(static_cast<HFONT>(font), sizeof description, &description) != sizeof description)
        return false;
    out->height = description.lfHeight;
    out->escapement = description.lfEscapement;
    out->weight = description.lfWeight;
    out->italic = description.lfItalic != 0;
    std::memcpy(out->face, description.lfFaceName, sizeof out->face);
    // Ends the face even when the name fills every byte.
    out->face[sizeof out->face - 1] = '\0';
    return true;
}

#else

#include <new>

// The stand-in: the request itself, kept on the heap.
FontHandle CreateFontHandle(const FontRequest& request)
{
    // Null when allocation fails; the copy's face is then terminated, so describing always yields
    // a terminated name.
    FontRequest* font = new (std::nothrow) FontRequest(request);
    if (font)
        font->face[sizeof font->face - 1] = '\0';
    return font;
}

void DeleteFontHandle(FontHandle font)
{
    delete static_cast<FontRequest*>(font);
}

bool DescribeFontHandle(FontHandle font, FontRequest* out)
{
    if (!font)
        return false;
    *out = *static_cast<const FontRequest*>(font);
    return true;
}

#endif
