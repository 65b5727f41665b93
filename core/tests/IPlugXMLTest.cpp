#include "core/IPlugXML.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Writes layout texts to files in the test's temporary folder and loads them.
class LayoutFiles : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const std::string& path : mPaths)
            std::remove(path.c_str());
    }

    std::string Write(const std::string& text)
    {
        const std::string path = ::testing::TempDir() + "zentrice_layout_" +
                                 std::to_string(mPaths.size()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".xml";
        std::ofstream(path, std::ios::binary) << text;
        mPaths.push_back(path);
        return path;
    }

    std::unique_ptr<IPlugXML> Load(const std::string& text)
    {
        return std::unique_ptr<IPlugXML>(new IPlugXML(Write(text).c_str()));
    }

    // A layout with a background and the given parameter elements.
    std::unique_ptr<IPlugXML> LoadParams(const std::string& params)
    {
        return Load("<layout w=\"400\" h=\"300\"><resource fn=\"bg.png\"/>" + params + "</layout>");
    }

    // Declares into count fresh parameters; returns the error text, "" when none.
    std::string Declare(const IPlugXML& xml, int count)
    {
        mParams.clear();
        std::vector<IPlugParam*> table;
        for (int i = 0; i < count; ++i)
        {
            mParams.emplace_back(new IPlugParam());
            table.push_back(mParams.back().get());
        }
        try
        {
            xml.DeclareParameters(table.data(), count);
        }
        catch (const LayoutError& e)
        {
            return e.what();
        }
        return "";
    }

    IPlugParam& Param(int i) { return *mParams[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::string> mPaths;
    std::vector<std::unique_ptr<IPlugParam>> mParams;
};

}  // namespace

// ---------------------------------------------------------------- the document

TEST_F(LayoutFiles, ReadsSizeAndBackground)
{
    auto xml = Load("<layout w=\"412px\" h=\"wide\"><other/><resource fn=\"ab\"/><resource fn=\"x\"/></layout>");
    EXPECT_TRUE(xml->Loaded());
    EXPECT_EQ(412, xml->Width());  // leading digits count
    EXPECT_EQ(0, xml->Height());   // no number reads as 0
    EXPECT_STREQ("ab", xml->BackgroundFileName());
    // 'a' = 97, 'b' = 98: 97 * 101 + 98 = 9895.
    EXPECT_EQ(9895, xml->BackgroundId());
    ASSERT_NE(nullptr, xml->RootElement());
    EXPECT_STREQ("layout", xml->RootElement()->Value());
}

TEST(IPlugXMLImageId, HashOfSignedBytesWrapsAt32Bits)
{
    EXPECT_EQ(0, IPlugXML::ImageId(""));
    EXPECT_EQ(0, IPlugXML::ImageId(nullptr));
    // 0xE9 is -23 as a signed byte: 97 * 101 - 23 = 9774.
    EXPECT_EQ(9774, IPlugXML::ImageId("a\xE9"));
    // "abcde": 97; 9895; 9895*101+99 = 999494; 999494*101+100 = 100948994;
    // 100948994*101+101 = 10195848495, minus 2 * 2^32 = 1605913903.
    EXPECT_EQ(1605913903, IPlugXML::ImageId("abcde"));
}

TEST_F(LayoutFiles, UnreadableFileGivesEmptyDocument)
{
    const std::string missing = ::testing::TempDir() + "zentrice_no_such_layout.xml";
    for (const std::string& path : {missing, Write("<layout><resource fn=\"a\"/>"), Write("")})
    {
        SCOPED_TRACE(path);
        std::unique_ptr<IPlugXML> xml;
        ASSERT_NO_THROW(xml.reset(new IPlugXML(path.c_str())));
        EXPECT_FALSE(xml->Loaded());
        EXPECT_EQ(0, xml->ParameterCount());
        EXPECT_EQ(0, xml->Width());
        EXPECT_EQ(0, xml->Height());
        EXPECT_STREQ("", xml->BackgroundFileName());
        EXPECT_EQ(nullptr, xml->RootElement());
        EXPECT_EQ(nullptr, xml->ParameterAt(0));
        EXPECT_EQ("", Declare(*xml, 0));
    }
    IPlugXML none(nullptr);
    EXPECT_FALSE(none.Loaded());
}

TEST_F(LayoutFiles, DocumentWithoutRootOrBackgroundIsALayoutError)
{
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<!-- nothing -->", "element root not found for layout document"},
        {"<layout w=\"10\"><group><resource fn=\"a\"/></group></layout>",
         "element resource not found for element layout"},
        {"<layout><resource name=\"a\"/></layout>", "attribute fn not found for element resource"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const std::string path = Write(c.xml);
        try
        {
            IPlugXML xml(path.c_str());
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(c.error, e.what());
        }
    }
}

TEST_F(LayoutFiles, CollectsParametersAtAnyDepthInDocumentOrder)
{
    auto xml = LoadParams(
        "<parameter id=\"0\" name=\"A\" type=\"bool\">"
        "  <parameter id=\"1\" name=\"B\" type=\"bool\"/>"
        "</parameter>"
        "<controls><group><parameter id=\"2\" name=\"C\" type=\"bool\"/></group></controls>"
        "<Parameter id=\"3\" name=\"not collected: other case\" type=\"bool\"/>");
    ASSERT_EQ(3, xml->ParameterCount());
    EXPECT_STREQ("A", xml->ParameterAt(0)->Attribute("name"));
    EXPECT_STREQ("B", xml->ParameterAt(1)->Attribute("name"));
    EXPECT_STREQ("C", xml->ParameterAt(2)->Attribute("name"));
    EXPECT_EQ(nullptr, xml->ParameterAt(3));
    EXPECT_EQ(nullptr, xml->ParameterAt(-1));

    ASSERT_EQ("", Declare(*xml, 3));
    EXPECT_STREQ("A", Param(0).Name());
    EXPECT_STREQ("B", Param(1).Name());
    EXPECT_STREQ("C", Param(2).Name());
}

// ---------------------------------------------------------------- errors

TEST_F(LayoutFiles, DeclarationErrorsCarryTheirExactTexts)
{
    const struct
    {
        const char* params;
        int count;
        const char* error;
    } cases[] = {
        {"<parameter id=\"0\" name=\"P\" type=\"float\"/>", 1, "attribute float  invalid for element parameter"},
        {"<parameter id=\"0\" name=\"P\" type=\"\"/>", 1, "attribute   invalid for element parameter"},
        {"<parameter id=\"0\" type=\"bool\"/>", 1, "attribute name not found for element parameter"},
        {"<parameter id=\"0\" name=\"P\"/>", 1, "attribute type not found for element parameter"},
        // The id must name one of the plug-in's parameters.
        {"<parameter id=\"1\" name=\"P\" type=\"bool\"/>", 1, "attribute 1  invalid for element parameter"},
        {"<parameter id=\"-1\" name=\"P\" type=\"bool\"/>", 1, "attribute -1  invalid for element parameter"},
        {"<parameter name=\"P\" type=\"bool\"/>", 0, "attribute 0  invalid for element parameter"},
        {"<parameter id=\"0\" name=\"P\" type=\"bool\"><display name=\"Off\"/></parameter>", 1,
         "attribute value not found for element display"},
        {"<parameter id=\"0\" name=\"P\" type=\"bool\"><display value=\"0\"/></parameter>", 1,
         "attribute name  invalid for parameter display"},
        {"<parameter id=\"0\" name=\"P\" type=\"double\" max=\"1\"><values><point y=\"1\"/></values></parameter>", 1,
         "attribute x not found for element point"},
        {"<parameter id=\"0\" name=\"P\" type=\"double\" max=\"1\"><values><point x=\"1\"/></values></parameter>", 1,
         "attribute y not found for element point"},
        // A law that cannot be prepared for the range names the law as written.
        {"<parameter id=\"0\" name=\"P\" type=\"double\" min=\"0\" max=\"10\" law=\"LOG\"/>", 1,
         "attribute LOG  invalid for element parameter"},
        {"<parameter id=\"0\" name=\"P\" type=\"double\" min=\"-1\" max=\"10\" law=\"log10\"/>", 1,
         "attribute log10  invalid for element parameter"},
        // A second declaration of the id whose range no longer suits the
        // log law the first one set.
        {"<parameter id=\"0\" name=\"P\" type=\"double\" min=\"1\" max=\"10\" law=\"log\"/>"
         "<parameter id=\"0\" name=\"P\" type=\"double\" min=\"0\" max=\"10\"/>",
         1, "attribute double  invalid for element parameter"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        auto xml = LoadParams(c.params);
        EXPECT_EQ(c.error, Declare(*xml, c.count));
    }
}

TEST_F(LayoutFiles, FirstErrorEndsDeclarationAndKeepsEarlierParameters)
{
    auto xml = LoadParams("<parameter id=\"1\" name=\"First\" type=\"int\" min=\"1\" max=\"5\"/>"
                          "<parameter id=\"0\" name=\"Bad\" type=\"string\"/>"
                          "<parameter id=\"2\" name=\"Never\" type=\"bool\"/>");
    EXPECT_EQ("attribute string  invalid for element parameter", Declare(*xml, 3));
    EXPECT_EQ(kParamInt, Param(1).Kind());
    EXPECT_STREQ("First", Param(1).Name());
    EXPECT_EQ(kParamUnset, Param(0).Kind());
    EXPECT_EQ(kParamUnset, Param(2).Kind());
    EXPECT_STREQ("", Param(2).Name());
}

TEST(IPlugXMLReaders, RequiredAttributesAndKeywords)
{
    TiXmlElement e("control");
    e.SetAttribute("x", "12abc");
    e.SetAttribute("gain", "-2.5dB");
    e.SetAttribute("big", "99999999999999999999");
    EXPECT_EQ(12, IPlugXML::RequireIntAttribute(&e, "x"));
    EXPECT_DOUBLE_EQ(-2.5, IPlugXML::RequireDoubleAttribute(&e, "gain"));
    EXPECT_EQ(2147483647, IPlugXML::IntAttribute(&e, "big"));
    EXPECT_EQ(0, IPlugXML::IntAttribute(&e, "y"));
    EXPECT_EQ(0.0, IPlugXML::DoubleAttribute(&e, "y"));
    try
    {
        IPlugXML::RequireIntAttribute(&e, "y");
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& err)
    {
        EXPECT_STREQ("attribute y not found for element control", err.what());
    }
    try
    {
        IPlugXML::RequireDoubleAttribute(&e, "w");
        ADD_FAILURE() << "no error";
    }
    catch (const LayoutError& err)
    {
        EXPECT_STREQ("attribute w not found for element control", err.what());
    }
    try
    {
        IPlugXML::ThrowInvalidAttribute("Diagonal", "resource");
    }
    catch (const LayoutError& err)
    {
        EXPECT_STREQ("attribute Diagonal  invalid for element resource", err.what());
    }
}

TEST(IPlugXMLReaders, LawKeywordsInAnyCase)
{
    const struct
    {
        const char* word;
        ParamLaw law;
    } cases[] = {
        {"linear", kLawLinear}, {"LOG", kLawLog},           {"Log2", kLawLog2},       {"lOg10", kLawLog10},
        {"exp", kLawExp},       {"Power2", kLawPower2},     {"POWER10", kLawPower10}, {"discrete", kLawDiscrete},
        {"Custom", kLawCustom}, {"square", kLawSquare},     {"dB", kLawDb},           {"Standard", kLawStandard},
        {"logarithmic", kLawNone}, {"lo", kLawNone},        {"", kLawNone},           {nullptr, kLawNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.law, IPlugXML::ReadParamLaw(c.word)) << (c.word ? c.word : "(null)");
}

// ---------------------------------------------------------------- declarations

TEST_F(LayoutFiles, EachKindReadsItsAttributes)
{
    auto xml = LoadParams(
        "<parameter id=\"3\" name=\"Power\" type=\"BOOL\" def=\"1\" min=\"5\" max=\"9\" automate=\"FALSE\"/>"
        "<parameter id=\"2\" name=\"Mode\" type=\"Enum\" def=\"2\" min=\"1\" max=\"4\" units=\"mode\""
        " name_short=\"Md\" meta=\"TRUE\"/>"
        "<parameter id=\"1\" name=\"Hold\" type=\"int\" def=\"7.9\" min=\"-3.5\" max=\"12\" step=\"5\""
        " automate=\"no\" meta=\"yes\"/>"
        "<parameter id=\"0\" name=\"Gain\" type=\"double\" def=\"0.5\" min=\"-1.25\" max=\"2.75\" step=\"0.25\""
        " units=\"dB\" law=\"linear\"/>");
    ASSERT_EQ("", Declare(*xml, 4));

    // bool: only "def"; range 0..1.
    IPlugParam& power = Param(3);
    EXPECT_EQ(kParamBool, power.Kind());
    EXPECT_STREQ("Power", power.Name());
    EXPECT_EQ(1.0, power.DefaultValue());
    EXPECT_EQ(0.0, power.Min());
    EXPECT_EQ(1.0, power.Max());
    EXPECT_FALSE(power.Automate());
    EXPECT_FALSE(power.Meta());

    // enum: "def" and "max" as integers; min is 0 whatever "min" says.
    IPlugParam& mode = Param(2);
    EXPECT_EQ(kParamEnum, mode.Kind());
    EXPECT_EQ(2.0, mode.DefaultValue());
    EXPECT_EQ(0.0, mode.Min());
    EXPECT_EQ(4.0, mode.Max());
    EXPECT_STREQ("mode", mode.Label());
    EXPECT_STREQ("Md", mode.ShortName());
    EXPECT_TRUE(mode.Automate());
    EXPECT_TRUE(mode.Meta());

    // int: "def", "min", "max" read as integers (leading digits); step 1.
    IPlugParam& hold = Param(1);
    EXPECT_EQ(kParamInt, hold.Kind());
    EXPECT_EQ(7.0, hold.DefaultValue());
    EXPECT_EQ(-3.0, hold.Min());
    EXPECT_EQ(12.0, hold.Max());
    EXPECT_EQ(1.0, hold.Step());
    EXPECT_TRUE(hold.Automate());  // any word but "false"
    EXPECT_FALSE(hold.Meta());     // only "true" sets it
    EXPECT_STREQ("", hold.Label());
    EXPECT_STREQ("", hold.ShortName());

    IPlugParam& gain = Param(0);
    EXPECT_EQ(kParamDouble, gain.Kind());
    EXPECT_EQ(0.5, gain.DefaultValue());
    EXPECT_EQ(-1.25, gain.Min());
    EXPECT_EQ(2.75, gain.Max());
    EXPECT_EQ(0.25, gain.Step());
    EXPECT_STREQ("dB", gain.Label());
    EXPECT_EQ(kLawLinear, gain.Law());
}

TEST_F(LayoutFiles, DoubleWithoutStepAndLabelFromCharacterCode)
{
    auto xml = LoadParams("<parameter id=\"0\" name=\"Angle\" type=\"double\" def=\"6\" min=\"5\" max=\"2\""
                          " units=\"deg\" units_ascii=\"176\"/>"
                          "<parameter id=\"1\" name=\"Freq\" type=\"double\" min=\"20\" max=\"20000\""
                          " law=\"Log10\"/>"
                          "<parameter id=\"2\" name=\"Freq\" type=\"double\" min=\"20\" max=\"20000\""
                          " law=\"logarithmic\"/>");
    ASSERT_EQ("", Declare(*xml, 3));
    EXPECT_EQ(0.0, Param(0).Step());
    EXPECT_EQ(0, Param(0).Decimals());
    EXPECT_EQ(5.0, Param(0).Max());  // max(max, min)
    EXPECT_STREQ("\xB0", Param(0).Label());
    EXPECT_EQ(kLawLog10, Param(1).Law());
    EXPECT_EQ(kLawNone, Param(2).Law());
}

TEST_F(LayoutFiles, NamesAndTextsAreCutToTheirFields)
{
    const std::string longText(300, 'n');
    auto xml = LoadParams("<parameter id=\"0\" type=\"bool\" name=\"" + longText + "\" units=\"" + longText +
                          "\" name_short=\"" + longText + "\"><display value=\"0\" name=\"" + longText +
                          "\" name_short=\"" + longText + "\"/></parameter>");
    ASSERT_EQ("", Declare(*xml, 1));
    EXPECT_EQ(std::string(32, 'n'), Param(0).Name());
    EXPECT_EQ(std::string(32, 'n'), Param(0).Label());
    EXPECT_EQ(std::string(8, 'n'), Param(0).ShortName());
    EXPECT_EQ(std::string(32, 'n'), Param(0).DisplayTextFor(0.0));
    char shortText[64];
    Param(0).FormatValueShort(0.0, false, shortText, sizeof shortText);
    EXPECT_EQ(std::string(15, 'n'), shortText);
}

TEST_F(LayoutFiles, DisplayTextsAndCurvePoints)
{
    auto xml = LoadParams(
        "<parameter id=\"0\" name=\"Mode\" type=\"enum\" max=\"3\" units=\"x\">"
        "  <display value=\"0\" name=\"Peak\" name_short=\"Pk\"/>"
        "  <other value=\"1\" name=\"skipped\"/>"
        "  <display value=\"1.75\" name=\"Shelf\" show_units=\"yes\"/>"
        "  <display value=\"2\" name=\"Cut\" show_units=\"TRUE\"/>"
        "</parameter>"
        "<parameter id=\"1\" name=\"Curve\" type=\"double\" max=\"10\">"
        "  <values><point x=\"1\" y=\"10\" spline=\"0.3\"/><point x=\"0\" y=\"0\"/></values>"
        "</parameter>"
        "<parameter id=\"2\" name=\"Empty\" type=\"double\" max=\"1\"><values/></parameter>");
    ASSERT_EQ("", Declare(*xml, 3));

    IPlugParam& mode = Param(0);
    ASSERT_EQ(3, mode.DisplayTextCount());
    EXPECT_STREQ("Peak", mode.DisplayTextAt(0)->text);
    EXPECT_TRUE(mode.DisplayTextAt(0)->showUnits);
    EXPECT_EQ(1.75, mode.DisplayTextAt(1)->value);
    EXPECT_FALSE(mode.DisplayTextAt(1)->showUnits);  // any word but "true" hides
    EXPECT_TRUE(mode.DisplayTextAt(2)->showUnits);
    char shortText[32];
    mode.FormatValueShort(0.0, false, shortText, sizeof shortText);
    EXPECT_STREQ("Pk", shortText);

    IPlugParam& curve = Param(1);
    EXPECT_TRUE(curve.CustomCurve());
    ASSERT_EQ(2, curve.CurvePointCount());
    EXPECT_EQ(0.0, curve.CurvePointAt(0)->x);
    EXPECT_EQ(1.0, curve.CurvePointAt(1)->x);
    EXPECT_EQ(10.0, curve.CurvePointAt(1)->y);

    EXPECT_TRUE(Param(2).CustomCurve());
    EXPECT_EQ(0, Param(2).CurvePointCount());
}

TEST_F(LayoutFiles, ShortDisplayTextOfHugeValueIsSafe)
{
    // The short text's value is the display value cut to an integer; values
    // beyond the int range saturate instead of overflowing.
    auto xml = LoadParams("<parameter id=\"0\" name=\"P\" type=\"double\" max=\"1\">"
                          "<display value=\"1e300\" name=\"Big\" name_short=\"B\"/>"
                          "<display value=\"nan\" name=\"NaN\" name_short=\"N\"/></parameter>");
    EXPECT_EQ("", Declare(*xml, 1));
    EXPECT_EQ(2, Param(0).DisplayTextCount());
}

TEST_F(LayoutFiles, DuplicateIdDeclaresTheSameParameterTwice)
{
    auto xml = LoadParams("<parameter id=\"1\" name=\"First\" type=\"int\" max=\"4\">"
                          "<display value=\"1\" name=\"one\"/></parameter>"
                          "<parameter id=\"1\" name=\"Second\" type=\"int\" max=\"8\">"
                          "<display value=\"2\" name=\"two\"/></parameter>");
    ASSERT_EQ("", Declare(*xml, 2));
    EXPECT_STREQ("Second", Param(1).Name());
    EXPECT_EQ(8.0, Param(1).Max());
    EXPECT_EQ(2, Param(1).DisplayTextCount());
    EXPECT_EQ(kParamUnset, Param(0).Kind());
    EXPECT_STREQ("", Param(0).Name());
}
