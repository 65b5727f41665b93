// Rectangles and text styles.
#include "editor/EditorTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(EditorTypesTest, OverlapAndUnionTable)
{
    // Right and bottom of the first reach the other's left and top with >=,
    // left and top compare with <; empty rectangles overlap nothing.
    const struct
    {
        IBounds a, b;
        bool overlaps;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},  // right edge on the other's left
        {{10, 0, 20, 10}, {0, 0, 10, 10}, false}, // left edge on the other's right
        {{0, 0, 10, 10}, {0, 10, 10, 20}, true},  // bottom edge on the other's top
        {{0, 10, 10, 20}, {0, 0, 10, 10}, false}, // top edge on the other's bottom
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
        {{0, 0, 0, 0}, {0, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.overlaps, c.a.Overlaps(c.b)) << c.a.left << "," << c.a.top << " / " << c.b.left << "," << c.b.top;

    const IBounds u = IBounds{10, 20, 30, 40}.Union(IBounds{300, 5, 310, 25});
    EXPECT_EQ(10, u.left);
    EXPECT_EQ(5, u.top);
    EXPECT_EQ(310, u.right);
    EXPECT_EQ(40, u.bottom);
    EXPECT_TRUE((IBounds{}).Empty());
    EXPECT_TRUE((IBounds{0, 0, 2, 2}).Contains(1, 1));
    EXPECT_FALSE((IBounds{0, 0, 2, 2}).Contains(2, 1));
}

TEST(EditorTypesTest, FontFollowsTheStyle)
{
    const struct
    {
        int style;
        int weight;
        bool italic;
    } cases[] = {{kTextNormal, 0, false}, {kTextBold, 700, false}, {kTextItalic, 0, true}};
    for (const auto& c : cases)
    {
        ITextStyle style("Arial", 14, IColour{255, 10, 20, 30}, c.style, kAlignCentre, 90);
        EXPECT_EQ(nullptr, style.Font());
        style.RefreshFont();
        FontRequest font;
        ASSERT_TRUE(DescribeFontHandle(style.Font(), &font));
        EXPECT_EQ(14, font.height);
        EXPECT_EQ(900, font.escapement); // tenths of a degree
        EXPECT_EQ(c.weight, font.weight);
        EXPECT_EQ(c.italic, font.italic);
        EXPECT_STREQ("Arial", font.face);
        style.ReleaseFont();
        EXPECT_EQ(nullptr, style.Font());
    }
}

TEST(EditorTypesTest, FontTurnsByTheOrientationLessWholeTurns)
{
    const struct
    {
        int orientation;
        int escapement;
    } cases[] = {
        {90, 900}, {-90, -900}, {450, 900}, {300000000, 1200}, {-300000000, -1200}, {-2147483647 - 1, -1280},
    };
    for (const auto& c : cases)
    {
        ITextStyle style("Arial", 14, IColour{255, 10, 20, 30}, kTextNormal, kAlignLeft, c.orientation);
        style.RefreshFont();
        FontRequest font;
        ASSERT_TRUE(DescribeFontHandle(style.Font(), &font));
        EXPECT_EQ(c.escapement, font.escapement) << c.orientation;
    }
}

TEST(EditorTypesTest, FaceCopiesKeepTheTerminator)
{
    // 40 characters: the face keeps the first 31 and its terminator.
    const std::string longFace(40, 'F');
    ITextStyle style(longFace.c_str(), 12);
    EXPECT_EQ(std::string(31, 'F'), style.Face());

    // A copy has the same values and a font of its own.
    style.RefreshFont();
    ITextStyle copy(style);
    EXPECT_EQ(std::string(31, 'F'), copy.Face());
    EXPECT_EQ(12, copy.size);
    ASSERT_NE(nullptr, copy.Font());
    EXPECT_NE(style.Font(), copy.Font());
    FontRequest font;
    ASSERT_TRUE(DescribeFontHandle(copy.Font(), &font));
    EXPECT_EQ(std::string(31, 'F'), font.face);

    ITextStyle assigned;
    assigned = copy;
    EXPECT_EQ(std::string(31, 'F'), assigned.Face());
    EXPECT_NE(copy.Font(), assigned.Font());
}
