// Font objects of the window system: a GDI font on Windows, a small record
// of our own elsewhere (the native build has no window system). The editor's
// text styles own one each.
#pragma once

// Opaque handle; null when no font exists.
using FontHandle = void*;

// What a font is asked for, and what a created font reports back.
struct FontRequest
{
    int height = 0;      // character height in pixels
    int escapement = 0;  // tenths of a degree, also the orientation
    int weight = 0;      // 0 the default, 700 bold
    bool italic = false; // slanted
    char face[32] = {};  // face name, terminated
};

// A new font for the request (default width, character set, precision and
// quality; no underline or strike-out), or null. [editor][allocates]
FontHandle CreateFontHandle(const FontRequest& request);
// Deletes a font; null does nothing. [editor]
void DeleteFontHandle(FontHandle font);
// What font was created with; false for null. [editor]
bool DescribeFontHandle(FontHandle font, FontRequest* out);
