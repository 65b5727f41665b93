#include "draw/Draw.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace
{

using Bytes = std::vector<unsigned char>;
using Pixels = std::vector<std::uint32_t>;

// A file path inside this program's own temporary folder, which is removed
// with everything in it when the program ends.
std::string TempPath(const std::string& name)
{
    struct Folder
    {
        std::filesystem::path path;
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    static const Folder folder{std::filesystem::temp_directory_path() /
                               ("ZentriceImageFiles" + std::to_string(process))};
    std::filesystem::create_directories(folder.path);
    return (folder.path / name).string();
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The bitmap's pixels, row after row, without row padding.
Pixels PixelsOf(const LICE_IBitmap& bitmap)
{
    Pixels pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            pixels.push_back(bitmap.Pixels()[y * bitmap.RowSpan() + x]);
    return pixels;
}

// ---- PNG files written by the test through libpng ----

// What a test PNG holds besides its rows; plain C data for the setjmp frame.
struct PngLayout
{
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 8;
    int colourType = PNG_COLOR_TYPE_RGB;
    int interlace = PNG_INTERLACE_NONE;
    const png_color* palette = nullptr;
    int paletteSize = 0;
    const png_byte* paletteAlpha = nullptr; // tRNS of a palette image
    int paletteAlphaSize = 0;
    const png_color_16* transparent = nullptr; // tRNS of a grey or RGB image
};

void OnTestPngError(png_structp png, png_const_charp /*message*/)
{
    png_longjmp(png, 1);
}

// Writes packed rows as a PNG file with libpng; only C data in this frame.
bool WritePngFile(FILE* file, const PngLayout* layout, png_bytepp rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnTestPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, layout->width, layout->height, layout->bitDepth, layout->colourType, layout->interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout->palette)
        png_set_PLTE(png, info, layout->palette, layout->paletteSize);
    if (layout->paletteAlpha || layout->transparent)
        png_set_tRNS(png, info, layout->paletteAlpha, layout->paletteAlphaSize, layout->transparent);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

int ChannelCount(int colourType)
{
    switch (colourType)
    {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default: // grey, palette
        return 1;
    }
}

// Packs samples (channel values, pixel after pixel) into PNG rows: below 8
// bits the leftmost pixel in the highest bits, 16 bits high byte first.
std::vector<Bytes> PackRows(const PngLayout& layout, const std::vector<unsigned>& samples)
{
    const std::size_t perRow = layout.width * ChannelCount(layout.colourType);
    std::vector<Bytes> rows(layout.height, Bytes((perRow * layout.bitDepth + 7) / 8));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        Bytes& row = rows[i / perRow];
        const std::size_t bit = (i % perRow) * layout.bitDepth;
        if (layout.bitDepth == 16)
        {
            row[bit / 8] = static_cast<unsigned char>(samples[i] >> 8);
            row[bit / 8 + 1] = static_cast<unsigned char>(samples[i]);
        }
        else
        {
            row[bit / 8] |= static_cast<unsigned char>(samples[i] << (8 - layout.bitDepth - bit % 8));
        }
    }
    return rows;
}

// Writes the samples as a PNG file at path; false when libpng failed.
bool WritePng(const std::string& path, const PngLayout& layout, const std::vector<unsigned>& samples)
{
    std::vector<Bytes> rows = PackRows(layout, samples);
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows)
        rowPointers.push_back(row.data());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = WritePngFile(file, &layout, rowPointers.data());
    return std::fclose(file) == 0 && written;
}

// One PNG variant: how it is stored, its samples, and the pixels it means.
struct PngCase
{
    const char* name;
    int colourType;
    int bitDepth;
    png_uint_32 width;
    std::vector<unsigned> samples; // two rows
    Pixels expected;
    std::vector<png_color> palette = {};
    std::vector<png_byte> paletteAlpha = {};
    std::vector<png_uint_16> transparent = {}; // grey, or red, green, blue
    int interlace = PNG_INTERLACE_NONE;
};

// Failures name the case.
void PrintTo(const PngCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::vector<png_color> kPalette = {
    {0x10, 0x20, 0x30}, {0xFF, 0x00, 0x80}, {0x01, 0x02, 0x03}, {0xC0, 0xB0, 0xA0}};

// Expected values from the PNG definition: a grey level g of n bits is
// g * 255 / (2^n - 1) (2 bits: 0x55 a step, 4 bits: 0x11); 16-bit samples
// keep their high byte; tRNS makes its colour (compared at full depth) or
// palette entry transparent, and the rest opaque.
const std::vector<PngCase> kPngCases = {
    {"grey1",
     PNG_COLOR_TYPE_GRAY,
     1,
     5,
     {0, 1, 1, 0, 1, 1, 0, 0, 1, 0},
     {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF,
      0xFF000000}},
    {"grey2",
     PNG_COLOR_TYPE_GRAY,
     2,
     5,
     {0, 1, 2, 3, 2, 3, 2, 1, 0, 1},
     {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF, 0xFFAAAAAA, 0xFFFFFFFF, 0xFFAAAAAA, 0xFF555555, 0xFF000000,
      0xFF555555}},
    {"grey4",
     PNG_COLOR_TYPE_GRAY,
     4,
     3,
     {0x0, 0x7, 0xF, 0xA, 0x3, 0x1},
     {0xFF000000, 0xFF777777, 0xFFFFFFFF, 0xFFAAAAAA, 0xFF333333, 0xFF111111}},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, 2, {0x00, 0x12, 0xFE, 0x80}, {0xFF000000, 0xFF121212, 0xFFFEFEFE, 0xFF808080}},
    {"grey16",
     PNG_COLOR_TYPE_GRAY,
     16,
     2,
     {0xABCD, 0x00FF, 0xFF00, 0x1234},
     {0xFFABABAB, 0xFF000000, 0xFFFFFFFF, 0xFF121212}},
    {"grey8Trns",
     PNG_COLOR_TYPE_GRAY,
     8,
     2,
     {0x40, 0x41, 0x00, 0x40},
     {0x00404040, 0xFF414141, 0xFF000000, 0x00404040},
     {},
     {},
     {0x40}},
    {"grey2Trns",
     PNG_COLOR_TYPE_GRAY,
     2,
     2,
     {2, 1, 3, 2},
     {0x00AAAAAA, 0xFF555555, 0xFFFFFFFF, 0x00AAAAAA},
     {},
     {},
     {2}},
    {"greyAlpha8",
     PNG_COLOR_TYPE_GRAY_ALPHA,
     8,
     2,
     {0x20, 0xFF, 0x30, 0x00, 0x40, 0x80, 0xFF, 0x01},
     {0xFF202020, 0x00303030, 0x80404040, 0x01FFFFFF}},
    {"greyAlpha16",
     PNG_COLOR_TYPE_GRAY_ALPHA,
     16,
     2,
     {0xABCD, 0xFFFF, 0x1200, 0x34FF, 0x0001, 0x0000, 0xFF00, 0x80FF},
     {0xFFABABAB, 0x34121212, 0x00000000, 0x80FFFFFF}},
    {"rgb8",
     PNG_COLOR_TYPE_RGB,
     8,
     2,
     {0x11, 0x22, 0x33, 0xFF, 0x00, 0x7F, 0x00, 0x00, 0x00, 0xA1, 0xB2, 0xC3},
     {0xFF112233, 0xFFFF007F, 0xFF000000, 0xFFA1B2C3}},
    {"rgb16",
     PNG_COLOR_TYPE_RGB,
     16,
     2,
     {0xABCD, 0x1234, 0x00FF, 0xFF00, 0x8080, 0x7F7F, 0x0000, 0xFFFF, 0x0100, 0x5A5A, 0xA5A5, 0xFFFF},
     {0xFFAB1200, 0xFFFF807F, 0xFF00FF01, 0xFF5AA5FF}},
    {"rgb16Trns",
     PNG_COLOR_TYPE_RGB,
     16,
     2,
     {0x1234, 0x5678, 0x9ABC, 0x12FF, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABC, 0x0000, 0x0000, 0x0000},
     {0x0012569A, 0xFF12569A, 0x0012569A, 0xFF000000},
     {},
     {},
     {0x1234, 0x5678, 0x9ABC}},
    {"rgba8",
     PNG_COLOR_TYPE_RGB_ALPHA,
     8,
     2,
     {0x11, 0x22, 0x33, 0x44, 0xFF, 0xEE, 0xDD, 0x00, 0x01, 0x02, 0x03, 0xFF, 0x80, 0x90, 0xA0, 0xB0},
     {0x44112233, 0x00FFEEDD, 0xFF010203, 0xB08090A0}},
    {"rgba16",
     PNG_COLOR_TYPE_RGB_ALPHA,
     16,
     2,
     {0xABCD, 0x1234, 0x5678, 0x9ABC, 0xFFFF, 0x0000, 0x00FF, 0xFF00, 0x0101, 0x0202, 0x0303, 0xFFFF, 0x8000, 0x7FFF,
      0x4000, 0x0000},
     {0x9AAB1256, 0xFFFF0000, 0xFF010203, 0x00807F40}},
    {"palette8",
     PNG_COLOR_TYPE_PALETTE,
     8,
     2,
     {3, 0, 1, 2},
     {0xFFC0B0A0, 0xFF102030, 0xFFFF0080, 0xFF010203},
     kPalette},
    {"palette8Trns",
     PNG_COLOR_TYPE_PALETTE,
     8,
     2,
     {0, 1, 2, 3},
     {0x00102030, 0x80FF0080, 0xFF010203, 0xFFC0B0A0},
     kPalette,
     {0x00, 0x80}},
    {"palette2Trns",
     PNG_COLOR_TYPE_PALETTE,
     2,
     5,
     {3, 2, 1, 0, 3, 0, 0, 1, 2, 3},
     {0xFFC0B0A0, 0x40010203, 0x80FF0080, 0x00102030, 0xFFC0B0A0, 0x00102030, 0x00102030, 0x80FF0080, 0x40010203,
      0xFFC0B0A0},
     kPalette,
     {0x00, 0x80, 0x40}},
    {"palette1",
     PNG_COLOR_TYPE_PALETTE,
     1,
     3,
     {1, 0, 1, 0, 0, 1},
     {0xFFFF0080, 0xFF102030, 0xFFFF0080, 0xFF102030, 0xFF102030, 0xFFFF0080},
     {kPalette[0], kPalette[1]}},
    {"rgb8Interlaced",
     PNG_COLOR_TYPE_RGB,
     8,
     3,
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12},
     {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112},
     {},
     {},
     {},
     PNG_INTERLACE_ADAM7},
};

PngLayout LayoutOf(const PngCase& c)
{
    PngLayout layout;
    layout.width = c.width;
    layout.height = static_cast<png_uint_32>(c.expected.size() / c.width);
    layout.bitDepth = c.bitDepth;
    layout.colourType = c.colourType;
    layout.interlace = c.interlace;
    if (!c.palette.empty())
    {
        layout.palette = c.palette.data();
        layout.paletteSize = static_cast<int>(c.palette.size());
    }
    if (!c.paletteAlpha.empty())
    {
        layout.paletteAlpha = c.paletteAlpha.data();
        layout.paletteAlphaSize = static_cast<int>(c.paletteAlpha.size());
    }
    return layout;
}

class PngVariant : public testing::TestWithParam<PngCase>
{
};

TEST_P(PngVariant, DecodesToItsPixels)
{
    const PngCase& c = GetParam();
    PngLayout layout = LayoutOf(c);
    png_color_16 transparent = {};
    if (c.transparent.size() == 1)
        transparent.gray = c.transparent[0];
    if (c.transparent.size() == 3)
    {
        transparent.red = c.transparent[0];
        transparent.green = c.transparent[1];
        transparent.blue = c.transparent[2];
    }
    if (!c.transparent.empty())
        layout.transparent = &transparent;
    const std::string path = TempPath(std::string(c.name) + ".png");
    ASSERT_TRUE(WritePng(path, layout, c.samples));

    std::unique_ptr<LICE_IBitmap> bitmap(DrawLoadPng(path.c_str()));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(dynamic_cast<LICE_MemBitmap*>(bitmap.get()), nullptr);
    EXPECT_EQ(bitmap->Width(), static_cast<int>(layout.width));
    EXPECT_EQ(bitmap->Height(), static_cast<int>(layout.height));
    EXPECT_EQ(PixelsOf(*bitmap), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ImageFiles, PngVariant, testing::ValuesIn(kPngCases),
                         [](const testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

// ---- Sizes: the side limit and declared sizes that are never allocated ----

// A grey 8-bit image of the size, every sample 0x5A.
bool WriteGreyPng(const std::string& path, png_uint_32 width, png_uint_32 height)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = PNG_COLOR_TYPE_GRAY;
    return WritePng(path, layout, std::vector<unsigned>(static_cast<std::size_t>(width) * height, 0x5A));
}

struct SizeCase
{
    png_uint_32 width;
    png_uint_32 height;
    bool loads;
};

class PngSize : public testing::TestWithParam<SizeCase>
{
};

TEST_P(PngSize, LoadsUpToTheSideLimit)
{
    const SizeCase& c = GetParam();
    const std::string path = TempPath("size.png");
    ASSERT_TRUE(WriteGreyPng(path, c.width, c.height));
    std::unique_ptr<LICE_IBitmap> bitmap(DrawLoadPng(path.c_str()));
    ASSERT_EQ(bitmap != nullptr, c.loads);
    if (bitmap)
    {
        EXPECT_EQ(bitmap->Width(), static_cast<int>(c.width));
        EXPECT_EQ(bitmap->Height(), static_cast<int>(c.height));
        EXPECT_EQ(PixelsOf(*bitmap), Pixels(static_cast<std::size_t>(c.width) * c.height, 0xFF5A5A5A));
    }
}

INSTANTIATE_TEST_SUITE_P(ImageFiles, PngSize,
                         testing::Values(SizeCase{16384, 1, true}, SizeCase{1, 16384, true}, SizeCase{16385, 1, false},
                                         SizeCase{1, 16385, false}));

void AppendBigEndian(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// A PNG chunk: length, type, data, CRC of type and data.
void AppendChunk(Bytes& file, const char* type, const Bytes& data)
{
    AppendBigEndian(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    AppendBigEndian(file,
                    static_cast<std::uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

// An RGBA 8-bit PNG whose header declares width x height, with the data of
// its first row only.
Bytes DeclaredSizePng(std::uint32_t width, std::uint32_t height)
{
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // depth, RGBA, deflate, filter, no interlace
    AppendChunk(file, "IHDR", header);
    const Bytes row(1 + std::min<std::uint32_t>(width, 4096) * 4, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(row.size()));
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, row.data(), static_cast<uLong>(row.size()));
    packed.resize(packedSize);
    AppendChunk(file, "IDAT", packed);
    AppendChunk(file, "IEND", {});
    return file;
}

// Were any of these allocated, it would take from 1 GiB up to terabytes (an
// address sanitizer stops the program at such a request).
TEST(ImageFiles, HugeDeclaredSizeIsRefusedUnread)
{
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes = {
        {1000000, 1000000}, {65536, 65536}, {46341, 46341}, {16385, 16385}, {16384, 16385}, {0x7FFFFFFF, 1}};
    for (const auto& [width, height] : sizes)
    {
        const std::string path = TempPath("declared.png");
        WriteFile(path, DeclaredSizePng(width, height));
        std::unique_ptr<LICE_IBitmap> bitmap(DrawLoadPng(path.c_str()));
        EXPECT_EQ(bitmap, nullptr) << width << " x " << height;
    }
}

// ---- Damaged files and files that are not PNG ----

// A valid 24 x 24 RGB PNG with varied samples.
Bytes ValidPng()
{
    PngLayout layout;
    layout.width = 24;
    layout.height = 24;
    std::vector<unsigned> samples;
    for (unsigned i = 0; i < 24 * 24 * 3; ++i)
        samples.push_back((i * 37 + i / 7) & 0xFF);
    const std::string path = TempPath("valid.png");
    EXPECT_TRUE(WritePng(path, layout, samples));
    return ReadFile(path);
}

struct DamageCase
{
    const char* name;
    Bytes (*damage)(Bytes file);
};

Bytes KeepFirst(Bytes file, std::size_t count)
{
    file.resize(std::min(count, file.size()));
    return file;
}

// Flips one byte of the first IDAT chunk's data (its CRC then fails).
Bytes FlipImageByte(Bytes file)
{
    for (std::size_t i = 8; i + 12 < file.size(); ++i)
        if (file[i] == 'I' && file[i + 1] == 'D' && file[i + 2] == 'A' && file[i + 3] == 'T')
        {
            file[i + 8] ^= 0x5A;
            break;
        }
    return file;
}

const DamageCase kDamageCases[] = {
    {"empty", [](Bytes) { return Bytes(); }},
    {"half signature", [](Bytes f) { return KeepFirst(f, 4); }},
    {"signature only", [](Bytes f) { return KeepFirst(f, 8); }},
    {"inside the header", [](Bytes f) { return KeepFirst(f, 20); }},
    {"header only", [](Bytes f) { return KeepFirst(f, 33); }},
    {"half the file", [](Bytes f) { return KeepFirst(f, f.size() / 2); }},
    {"last byte missing", [](Bytes f) { return KeepFirst(f, f.size() - 1); }},
    {"image data changed", FlipImageByte},
    {"signature changed",
     [](Bytes f) {
         f[1] = 'Q';
         return f;
     }},
    {"text file", [](Bytes) { return Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G', '\n'}; }},
    {"bitmap file", [](Bytes) { return Bytes{'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0}; }},
};

TEST(ImageFiles, DamagedOrForeignFileGivesNull)
{
    const Bytes valid = ValidPng();
    const std::string path = TempPath("damaged.png");
    WriteFile(path, valid);
    std::unique_ptr<LICE_IBitmap> whole(DrawLoadPng(path.c_str()));
    ASSERT_NE(whole, nullptr); // the undamaged file loads
    for (const DamageCase& c : kDamageCases)
    {
        WriteFile(path, c.damage(valid));
        std::unique_ptr<LICE_IBitmap> bitmap(DrawLoadPng(path.c_str()));
        EXPECT_EQ(bitmap, nullptr) << c.name;
    }
}

TEST(ImageFiles, MissingFileOrNullPathGivesNull)
{
    EXPECT_EQ(DrawLoadPng(TempPath("missing.png").c_str()), nullptr);
    EXPECT_EQ(DrawLoadPng(nullptr), nullptr);
}

// ---- Saving ----

// A bitmap with every kind of pixel: alpha 0 keeping its colour, partial
// alpha, opaque; rows padded when rowAlignment asks for it.
std::unique_ptr<LICE_MemBitmap> SampleBitmap(int width, int height, int rowAlignment)
{
    std::unique_ptr<LICE_MemBitmap> bitmap(new LICE_MemBitmap(width, height, rowAlignment));
    const std::uint32_t kinds[] = {0x00FFFFFF, 0x00123456, 0x80FF0000, 0x01010203, 0xFF00FF00, 0xFFFFFFFF, 0x7F0000FF};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < bitmap->RowSpan(); ++x)
            bitmap->Pixels()[y * bitmap->RowSpan() + x] =
                x < width ? kinds[(y * width + x) % 7] + static_cast<std::uint32_t>(x) : 0xDEADBEEF;
    return bitmap;
}

// The file read back by libpng's own reader as 8-bit RGBA bytes; checks the
// header says 8-bit RGBA.
Bytes ReadWithLibpng(const std::string& path, int* width, int* height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGBA)); // colour with alpha, 8 bits
    image.format = PNG_FORMAT_RGBA;
    Bytes bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return bytes;
}

class SavePng : public testing::TestWithParam<std::tuple<int, int, int>>
{
};

TEST_P(SavePng, WritesRgbaThatLoadsBackTheSame)
{
    const auto [width, height, rowAlignment] = GetParam();
    const std::unique_ptr<LICE_MemBitmap> bitmap = SampleBitmap(width, height, rowAlignment);
    const std::string path = TempPath("saved.png");
    ASSERT_TRUE(DrawSavePng(bitmap.get(), path.c_str()));

    int fileWidth = 0;
    int fileHeight = 0;
    const Bytes rgba = ReadWithLibpng(path, &fileWidth, &fileHeight);
    ASSERT_EQ(fileWidth, width);
    ASSERT_EQ(fileHeight, height);
    const Pixels pixels = PixelsOf(*bitmap);
    ASSERT_EQ(rgba.size(), pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        const std::uint32_t fromFile = static_cast<std::uint32_t>(rgba[i * 4 + 3]) << 24 | rgba[i * 4] << 16 |
                                       rgba[i * 4 + 1] << 8 | rgba[i * 4 + 2];
        EXPECT_EQ(fromFile, pixels[i]) << "pixel " << i;
    }

    std::unique_ptr<LICE_IBitmap> loaded(DrawLoadPng(path.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), width);
    EXPECT_EQ(loaded->Height(), height);
    EXPECT_EQ(PixelsOf(*loaded), pixels);
}

INSTANTIATE_TEST_SUITE_P(ImageFiles, SavePng,
                         testing::Values(std::make_tuple(1, 1, 1), std::make_tuple(7, 3, 1), std::make_tuple(3, 5, 4),
                                         std::make_tuple(33, 2, 16)));

TEST(ImageFiles, SaveRefusesWhatCannotBeWritten)
{
    const std::unique_ptr<LICE_MemBitmap> bitmap = SampleBitmap(2, 2, 1);
    const LICE_MemBitmap empty;
    const std::string path = TempPath("refused.png");
    std::remove(path.c_str());
    EXPECT_FALSE(DrawSavePng(nullptr, path.c_str()));
    EXPECT_FALSE(DrawSavePng(&empty, path.c_str()));
    EXPECT_FALSE(DrawSavePng(bitmap.get(), nullptr));
    EXPECT_FALSE(DrawSavePng(bitmap.get(), TempPath("no such folder/x.png").c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---- Icons ----

void AppendLittleEndian(Bytes& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An .ico file of one size x size 32-bit entry: a directory, then a bitmap
// header of twice the height, the colour rows bottom-up as B, G, R, A and
// the AND mask rows bottom-up (a set bit is transparent), each mask row
// padded to whole 32-bit words.
Bytes IconFile(int size, const Pixels& argb, const std::vector<bool>& transparent)
{
    const int maskRow = (size + 31) / 32 * 4;
    const std::uint32_t imageBytes = 40 + size * size * 4 + maskRow * size;
    Bytes file;
    AppendLittleEndian(file, 0, 2); // reserved
    AppendLittleEndian(file, 1, 2); // an icon
    AppendLittleEndian(file, 1, 2); // one entry
    file.insert(file.end(), {static_cast<unsigned char>(size), static_cast<unsigned char>(size), 0, 0});
    AppendLittleEndian(file, 1, 2);  // planes
    AppendLittleEndian(file, 32, 2); // bits per pixel
    AppendLittleEndian(file, imageBytes, 4);
    AppendLittleEndian(file, 22, 4); // the image follows the directory
    AppendLittleEndian(file, 40, 4);
    AppendLittleEndian(file, size, 4);
    AppendLittleEndian(file, 2 * size, 4);
    AppendLittleEndian(file, 1, 2);
    AppendLittleEndian(file, 32, 2);
    for (int i = 0; i < 6; ++i)
        AppendLittleEndian(file, 0, 4); // no compression, sizes and colours unset
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x)
            AppendLittleEndian(file, argb[y * size + x], 4);
    for (int y = size - 1; y >= 0; --y)
    {
        Bytes row(maskRow, 0);
        for (int x = 0; x < size; ++x)
            if (transparent[y * size + x])
                row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

// One icon file: its pixels and mask, the size asked for, the pixels meant.
struct IconCase
{
    const char* name;
    int fileSize;
    std::uint32_t (*pixel)(int x, int y);
    bool (*masked)(int x, int y);
    int loadSize;
    std::uint32_t (*expected)(int x, int y);
};

// Alpha 0xFF, 0x80, 0x20 and 0 in turn, each with its own colour.
std::uint32_t WithAlpha(int x, int y)
{
    const std::uint32_t alphas[] = {0xFF, 0x80, 0x20, 0x00};
    return alphas[(x + y) % 4] << 24 | static_cast<std::uint32_t>(x * 16) << 16 |
           static_cast<std::uint32_t>(y * 16) << 8 | 0x5A;
}

// No alpha at all: the mask decides.
std::uint32_t WithoutAlpha(int x, int y)
{
    return static_cast<std::uint32_t>(x * 16) << 16 | static_cast<std::uint32_t>(y * 16) << 8 | 0xA5;
}

bool Checkered(int x, int y)
{
    return (x / 2 + y / 2) % 2 == 1;
}

const IconCase kIconCases[] = {
    // A colour with alpha is taken as it is, not premultiplied.
    {"alpha", 16, WithAlpha, [](int, int) { return false; }, 16, WithAlpha},
    // Without alpha: opaque where the mask is clear, 0 where it is set.
    {"mask", 16, WithoutAlpha, Checkered, 16,
     [](int x, int y) { return Checkered(x, y) ? 0u : 0xFF000000u | WithoutAlpha(x, y); }},
    // One colour all over, asked for at twice its size.
    {"scaled", 16, [](int, int) { return 0xFF3366CCu; }, [](int, int) { return false; }, 32,
     [](int, int) { return 0xFF3366CCu; }},
};

#ifdef _WIN32

TEST(ImageFiles, IconFileLoadsAtTheSizeAskedFor)
{
    for (const IconCase& c : kIconCases)
    {
        Pixels argb;
        std::vector<bool> transparent;
        for (int y = 0; y < c.fileSize; ++y)
            for (int x = 0; x < c.fileSize; ++x)
            {
                argb.push_back(c.pixel(x, y));
                transparent.push_back(c.masked(x, y));
            }
        const std::string path = TempPath(std::string(c.name) + ".ico");
        WriteFile(path, IconFile(c.fileSize, argb, transparent));

        std::unique_ptr<LICE_IBitmap> bitmap(DrawLoadIconFile(path.c_str(), c.loadSize));
        ASSERT_NE(bitmap, nullptr) << c.name;
        EXPECT_EQ(bitmap->Width(), c.loadSize) << c.name;
        EXPECT_EQ(bitmap->Height(), c.loadSize) << c.name;
        Pixels expected;
        for (int y = 0; y < c.loadSize; ++y)
            for (int x = 0; x < c.loadSize; ++x)
                expected.push_back(c.expected(x, y));
        EXPECT_EQ(PixelsOf(*bitmap), expected) << c.name;
    }
}

TEST(ImageFiles, IconFileThatCannotBeReadGivesNull)
{
    const std::string png = TempPath("not-an-icon.png");
    ASSERT_TRUE(WriteGreyPng(png, 16, 16));
    const std::string icon = TempPath("zero.ico");
    WriteFile(icon, IconFile(16, Pixels(256, 0xFF000000), std::vector<bool>(256, false)));
    EXPECT_EQ(DrawLoadIconFile(TempPath("missing.ico").c_str(), 16), nullptr);
    EXPECT_EQ(DrawLoadIconFile(png.c_str(), 16), nullptr);
    EXPECT_EQ(DrawLoadIconFile(icon.c_str(), /*size=*/0), nullptr);
    EXPECT_EQ(DrawLoadIconFile(nullptr, 16), nullptr);
}

TEST(ImageFiles, ModuleIconIsTheModulesFirstIcon)
{
    // Wine's user32 holds the system's standard icons.
    std::unique_ptr<LICE_IBitmap> bitmap(DrawLoadModuleIcon("user32.dll", 32));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 32);
    EXPECT_EQ(bitmap->Height(), 32);
    const Pixels pixels = PixelsOf(*bitmap);
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; }));

    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    EXPECT_EQ(DrawLoadModuleIcon(self, 32), nullptr); // a test program has no icon
    EXPECT_EQ(DrawLoadModuleIcon(TempPath("missing.dll").c_str(), 32), nullptr);
    EXPECT_EQ(DrawLoadModuleIcon("user32.dll", /*size=*/0), nullptr);
    EXPECT_EQ(DrawLoadModuleIcon(nullptr, 32), nullptr);
}

#else

TEST(ImageFiles, IconReadersGiveNullOutsideWindows)
{
    for (const IconCase& c : kIconCases)
    {
        Pixels argb;
        for (int i = 0; i < c.fileSize * c.fileSize; ++i)
            argb.push_back(c.pixel(i % c.fileSize, i / c.fileSize));
        const std::string path = TempPath(std::string(c.name) + ".ico");
        WriteFile(path, IconFile(c.fileSize, argb, std::vector<bool>(argb.size(), false)));
        EXPECT_EQ(DrawLoadIconFile(path.c_str(), c.loadSize), nullptr) << c.name;
    }
    EXPECT_EQ(DrawLoadModuleIcon("/proc/self/exe", 32), nullptr);
}

#endif

} // namespace
