// The third-party libraries link and work in this build.
#include <gtest/gtest.h>
#include <png.h>
#include <tinyxml.h>
#include <zlib.h>

#include <cstring>

TEST(Deps, ZlibCrc32CheckValue)
{
    // CRC-32 check value of "123456789" (the standard test vector).
    const char* text = "123456789";
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text)));
    EXPECT_EQ(crc, 0xCBF43926UL);
}

TEST(Deps, TinyXmlReadsAttributes)
{
    TiXmlDocument doc;
    doc.Parse("<root width=\"320\"><parameter id=\"2\" name=\"Gain\"/></root>");
    ASSERT_FALSE(doc.Error());
    TiXmlElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    int width = 0;
    EXPECT_EQ(root->QueryIntAttribute("width", &width), TIXML_SUCCESS);
    EXPECT_EQ(width, 320);
    TiXmlElement* p = root->FirstChildElement("parameter");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->Attribute("name")), "Gain");
}

TEST(Deps, LibpngCreatesReadStruct)
{
    EXPECT_GE(png_access_version_number(), 10600u);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    ASSERT_NE(png, nullptr);
    png_infop info = png_create_info_struct(png);
    EXPECT_NE(info, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}
