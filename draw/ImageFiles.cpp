// Image files of the drawing kit: PNG through libpng, icons through the
// Windows icon functions.
//
// libpng reports an error by a longjmp back to the frame that called setjmp,
// which would skip the destructors of any C++ object in the frames between.
// So the functions that call setjmp (ReadPngHeader, ReadPngRows,
// WritePngRows) and the libpng calls under them hold only C data; the
// bitmaps and buffers belong to their callers, outside the jump.
#include "draw/Draw.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

#ifdef _WIN32
#include <windows.h>
#include <string>
#endif

namespace
{

// Largest width and height DrawLoadPng accepts: the pixels then take at most
// 16384 * 16384 * 4 bytes = 1 GiB, far from overflowing a 64-bit size or
// the 32-bit int of a bitmap's size.
constexpr png_uint_32 kMaxPngSide = 16384;

// libpng's error callback: no message, straight back to the setjmp frame.
void OnPngError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

// libpng's warning callback: warnings are ignored.
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/)
{
}

// An open file with libpng's reading state; only C data (see the top).
struct PngReader
{
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Reads the header and sets the transforms that turn every kind of PNG into
// 8-bit R, G, B, A bytes; false on a libpng error, a size over kMaxPngSide
// or any other row layout.
bool ReadPngHeader(PngReader* reader, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(reader->png)))
        return false;
    png_set_user_limits(reader->png, kMaxPngSide, kMaxPngSide);
    png_init_io(reader->png, reader->file);
    png_read_info(reader->png, reader->info);
    *width = png_get_image_width(reader->png, reader->info);
    *height = png_get_image_height(reader->png, reader->info);
    if (*width == 0 || *height == 0 || *width > kMaxPngSide || *height > kMaxPngSide)
        return false;
    png_set_expand(reader->png);   // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_strip_16(reader->png); // 16-bit samples keep their high byte
    png_set_gray_to_rgb(reader->png);
    png_set_filler(reader->png, 0xFF, PNG_FILLER_AFTER); // opaque alpha where there is none
    png_set_interlace_handling(reader->png);
    png_read_update_info(reader->png, reader->info);
    return png_get_rowbytes(reader->png, reader->info) == *width * 4;
}

// Decodes every row into rows (each width * 4 bytes); false on a libpng
// error, such as a truncated or corrupt file.
bool ReadPngRows(PngReader* reader, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(reader->png)))
        return false;
    png_read_image(reader->png, rows);
    png_read_end(reader->png, nullptr);
    return true;
}

// Turns each row's R, G, B, A bytes, decoded in place, into 0xAARRGGBB.
void PackRgbaRows(LICE_IBitmap* bitmap)
{
    for (int y = 0; y < bitmap->Height(); ++y)
    {
        std::uint32_t* row = bitmap->Pixels() + static_cast<std::size_t>(y) * bitmap->RowSpan();
        for (int x = 0; x < bitmap->Width(); ++x)
        {
            const unsigned char* rgba = reinterpret_cast<const unsigned char*>(row + x);
            row[x] = static_cast<std::uint32_t>(rgba[3]) << 24 | static_cast<std::uint32_t>(rgba[0]) << 16 |
                     static_cast<std::uint32_t>(rgba[1]) << 8 | rgba[2];
        }
    }
}

// Decodes an opened PNG file into a new bitmap; null on any failure.
LICE_IBitmap* DecodePng(PngReader* reader)
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!ReadPngHeader(reader, &width, &height))
        return nullptr;
    std::unique_ptr<LICE_MemBitmap> bitmap(new LICE_MemBitmap());
    if (!bitmap->Resize(static_cast<int>(width), static_cast<int>(height)) || !bitmap->Pixels())
        return nullptr;
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(bitmap->Pixels() + static_cast<std::size_t>(y) * bitmap->RowSpan());
    if (!ReadPngRows(reader, rows.data()))
        return nullptr;
    PackRgbaRows(bitmap.get());
    return bitmap.release();
}

// Writes height rows of width 8-bit RGBA pixels as a PNG file; false on a
// libpng error.
bool WritePngRows(FILE* file, png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, /*bit_depth=*/8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// The bitmap's pixels as rows of R, G, B, A bytes, one after the other.
std::vector<png_byte> RgbaBytes(const LICE_IBitmap* bitmap)
{
    std::vector<png_byte> bytes(static_cast<std::size_t>(bitmap->Width()) * bitmap->Height() * 4);
    png_bytep out = bytes.data();
    for (int y = 0; y < bitmap->Height(); ++y)
    {
        const std::uint32_t* row = bitmap->Pixels() + static_cast<std::size_t>(y) * bitmap->RowSpan();
        for (int x = 0; x < bitmap->Width(); ++x)
        {
            const std::uint32_t pixel = row[x];
            *out++ = static_cast<png_byte>(pixel >> 16);
            *out++ = static_cast<png_byte>(pixel >> 8);
            *out++ = static_cast<png_byte>(pixel);
            *out++ = static_cast<png_byte>(pixel >> 24);
        }
    }
    return bytes;
}

} // namespace

LICE_IBitmap* DrawLoadPng(const char* path)
{
    if (!path)
        return nullptr;
    PngReader reader;
    reader.file = std::fopen(path, "rb");
    if (!reader.file)
        return nullptr;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    LICE_IBitmap* bitmap = reader.info ? DecodePng(&reader) : nullptr;
    png_destroy_read_struct(&reader.png, &reader.info, /*end_info_ptr_ptr=*/nullptr);
    std::fclose(reader.file);
    return bitmap;
}

bool DrawSavePng(const LICE_IBitmap* bitmap, const char* path)
{
    if (!bitmap || !path || bitmap->Width() <= 0 || bitmap->Height() <= 0 || !bitmap->Pixels())
        return false;
    std::vector<png_byte> bytes = RgbaBytes(bitmap);
    std::vector<png_bytep> rows(bitmap->Height());
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = bytes.data() + y * bitmap->Width() * 4;

    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = info && WritePngRows(file, png, info, bitmap->Width(), bitmap->Height(), rows.data());
    png_destroy_write_struct(&png, &info);
    written = std::fclose(file) == 0 && written;
    if (!written)
        std::remove(path);
    return written;
}

#ifdef _WIN32

namespace
{

// A bitmap's pixels as top-down 0x??RRGGBB values (the top byte as the
// bitmap holds it); empty when they cannot be read.
std::vector<std::uint32_t> DibPixels(HDC dc, HBITMAP handle, int width, int height)
{
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top-down
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    if (GetDIBits(dc, handle, /*start=*/0, height, pixels.data(), &format, DIB_RGB_COLORS) != height)
        pixels.clear();
    return pixels;
}

// The size of a GDI bitmap; false when it is not one.
bool BitmapSize(HBITMAP handle, int* width, int* height)
{
    BITMAP header = {};
    if (!handle || GetObjectA(handle, sizeof(header), &header) != sizeof(header))
        return false;
    *width = header.bmWidth;
    *height = header.bmHeight;
    return *width > 0 && *height > 0;
}

// The icon's colour with its alpha channel, or, when every alpha is 0 (an
// icon without one), opaque where the mask is clear and 0 where it is set. A
// monochrome icon has no colour bitmap: its mask is twice as high, the AND
// mask above the colour.
LICE_IBitmap* IconPixels(HDC dc, const ICONINFO& parts)
{
    int width = 0;
    int maskHeight = 0;
    if (!BitmapSize(parts.hbmMask, &width, &maskHeight))
        return nullptr;
    const int height = parts.hbmColor ? maskHeight : maskHeight / 2;
    const std::vector<std::uint32_t> mask = DibPixels(dc, parts.hbmMask, width, maskHeight);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    std::vector<std::uint32_t> colour;
    if (parts.hbmColor)
        colour = DibPixels(dc, parts.hbmColor, width, height);
    else if (mask.size() == 2 * count)
        colour.assign(mask.begin() + count, mask.end());
    if (height <= 0 || mask.size() < count || colour.size() != count)
        return nullptr;
    std::unique_ptr<LICE_MemBitmap> bitmap(new LICE_MemBitmap());
    if (!bitmap->Resize(width, height) || !bitmap->Pixels())
        return nullptr;
    bool hasAlpha = false;
    for (std::uint32_t pixel : colour)
        hasAlpha = hasAlpha || (pixel >> 24) != 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const bool transparent = (mask[i] & 0xFFFFFF) != 0;
            const std::uint32_t pixel = hasAlpha ? colour[i] : (transparent ? 0 : (colour[i] & 0xFFFFFF) | 0xFF000000u);
            bitmap->Pixels()[static_cast<std::size_t>(y) * bitmap->RowSpan() + x] = pixel;
        }
    }
    return bitmap.release();
}

// The icon's pixels as a new bitmap; destroys the icon. Null for a null icon.
LICE_IBitmap* TakeIconPixels(HICON icon)
{
    if (!icon)
        return nullptr;
    LICE_IBitmap* bitmap = nullptr;
    ICONINFO parts = {};
    if (GetIconInfo(icon, &parts))
    {
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc)
            bitmap = IconPixels(dc, parts);
        if (dc)
            DeleteDC(dc);
        if (parts.hbmColor)
            DeleteObject(parts.hbmColor);
        if (parts.hbmMask)
            DeleteObject(parts.hbmMask);
    }
    DestroyIcon(icon);
    return bitmap;
}

// A resource name: a number, or a text when the number is 0.
struct ResourceName
{
    ULONG_PTR number = 0;
    std::string text;

    bool Empty() const { return number == 0 && text.empty(); }
    LPCSTR Pointer() const { return number ? MAKEINTRESOURCEA(number) : text.c_str(); }
};

// Keeps the first name EnumResourceNamesA gives and stops the enumeration.
BOOL CALLBACK KeepFirstName(HMODULE /*module*/, LPCSTR /*type*/, LPSTR name, LONG_PTR found)
{
    ResourceName* first = reinterpret_cast<ResourceName*>(found);
    if (IS_INTRESOURCE(name))
        first->number = reinterpret_cast<ULONG_PTR>(name);
    else
        first->text = name;
    return FALSE;
}

} // namespace

LICE_IBitmap* DrawLoadIconFile(const char* path, int size)
{
    if (!path || size <= 0)
        return nullptr;
    return TakeIconPixels(static_cast<HICON>(LoadImageA(nullptr, path, IMAGE_ICON, size, size, LR_LOADFROMFILE)));
}

LICE_IBitmap* DrawLoadModuleIcon(const char* modulePath, int size)
{
    if (!modulePath || size <= 0)
        return nullptr;
    HMODULE module = LoadLibraryExA(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return nullptr;
    ResourceName name;
    EnumResourceNamesA(module, RT_GROUP_ICON, KeepFirstName, reinterpret_cast<LONG_PTR>(&name));
    LICE_IBitmap* bitmap = nullptr;
    if (!name.Empty())
        bitmap = TakeIconPixels(static_cast<HICON>(LoadImageA(module, name.Pointer(), IMAGE_ICON, size, size, 0)));
    FreeLibrary(module);
    return bitmap;
}

#else

LICE_IBitmap* DrawLoadIconFile(const char* /*path*/, int /*size*/)
{
    return nullptr;
}

LICE_IBitmap* DrawLoadModuleIcon(const char* /*modulePath*/, int /*size*/)
{
    return nullptr;
}

#endif
