/*
 * Tests IPlugParam with GoogleTest. The tests cover setup of double, int, enum and bool
 * parameters, the mapping between normalized positions and values under each ParamLaw, clamping of
 * outside and non-finite inputs, formatting to text with display texts, short texts and a display
 * format, custom curves, parsing typed text back into values, and the float PositionGrid. Most
 * tests build a fresh IPlugParam. Some set up the same object again to check what persists. The
 * helpers in the anonymous namespaces cover repeated steps. ValueAt stores a position and reads
 * the value back, Format and FormatShort render into a stack buffer, and ExpectTyped checks both
 * parse results and that a refused parse leaves its output untouched.
 */
#include "core/IPlugParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

// NaN and infinity are passed as positions, values and display-text keys to check clamping, the
// position of min, and lookups that must never match.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Every law the loops try, kLawNone included. Loops that meet a law the parameter refuses rely on
// SetLaw's false return to skip it.
const ParamLaw kAllLaws[] = {kLawNone,    kLawLinear,   kLawLog,    kLawLog2,   kLawLog10, kLawExp,     kLawPower2,
                             kLawPower10, kLawDiscrete, kLawCustom, kLawSquare, kLawDb,    kLawStandard};

// A double parameter on min..max with the given law.
void SetupWithLaw(IPlugParam& p, ParamLaw law, double min, double max, double step = 0.0)
{
    // The default equals min, so the value starts at the bottom of the range. A step of 0 gives
    // decimals 0 and leaves max as max(max, min). ASSERT_TRUE in a void helper ends only the
    // helper on failure, not the calling test.
    ASSERT_TRUE(p.SetupDouble("P", min, min, max, step, true, false, "", ""));
    ASSERT_TRUE(p.SetLaw(law));
}

double ValueAt(IPlugParam& p, double x)
{
    // SetFromNormalized stores the value, so ValueAt changes p. Later calls to Value or
    // NormalizedValue see the position set here, which the law tests rely on.
    p.SetFromNormalized(x);
    return p.Value();
}

std::string Format(const IPlugParam& p, double v, bool normalised = false)
{
    char out[64];
    // FormatValue gets the buffer's full size and is expected to terminate the text within it. The
    // std::string is then built from that terminated text.
    p.FormatValue(v, normalised, out, sizeof out);
    return out;
}

std::string FormatShort(const IPlugParam& p, double v, bool normalised = false)
{
    char out[64];
    p.FormatValueShort(v, normalised, out, sizeof out);
    return out;
}

void ExpectRelNear(double expected, double actual)
{
    // The tolerance is relative, with a floor at 1 for magnitude. For example, an expected 20000
    // allows 2e-8 and an expected 0 allows 1e-12.
    EXPECT_NEAR(expected, actual, 1e-12 * std::max(1.0, std::fabs(expected)));
}

} // namespace

// ---------------------------------------------------------------- set-up

TEST(IPlugParamSetup, FreshParameterIsUnset)
{
    IPlugParam p;
    // Before any Setup call, the parameter reports range 0..1 with step 1, value 0, no name and no
    // display texts.
    EXPECT_EQ(kParamUnset, p.Kind());
    EXPECT_EQ(kLawNone, p.Law());
    EXPECT_EQ(0.0, p.Value());
    EXPECT_EQ(0.0, p.Min());
    EXPECT_EQ(1.0, p.Max());
    EXPECT_EQ(1.0, p.Step());
    EXPECT_STREQ("", p.Name());
    EXPECT_FALSE(p.Automate());
    EXPECT_EQ(0, p.DisplayTextCount());
}

TEST(IPlugParamSetup, SetupDoubleStoresRangeAndTexts)
{
    IPlugParam p;
    // Step 0.5 gives one decimal (0.5 * 10 = 5 is whole after one multiplication). The seventh
    // argument sets Meta, as the last check shows.
    EXPECT_TRUE(p.SetupDouble("Frequency", 1000.0, 20.0, 20000.0, 0.5, true, true, "Hz", "Freq"));
    EXPECT_EQ(kParamDouble, p.Kind());
    EXPECT_STREQ("Frequency", p.Name());
    EXPECT_STREQ("Hz", p.Label());
    EXPECT_STREQ("Freq", p.ShortName());
    EXPECT_EQ(1000.0, p.Value());
    EXPECT_EQ(1000.0, p.DefaultValue());
    double lo = 0, hi = 0;
    p.Range(&lo, &hi);
    EXPECT_EQ(20.0, lo);
    EXPECT_EQ(20000.0, hi);
    EXPECT_EQ(0.5, p.Step());
    EXPECT_EQ(1, p.Decimals());
    EXPECT_TRUE(p.Automate());
    EXPECT_TRUE(p.Meta());
}

TEST(IPlugParamSetup, MaxIsRaisedToMinPlusStep)
{
    IPlugParam p;
    // 5.05 lies below min + step = 5.1, so max is raised to 5.0 + 0.1 exactly as computed in
    // double.
    p.SetupDouble("P", 0.0, 5.0, 5.05, 0.1, false, false, "", "");
    EXPECT_EQ(5.0 + 0.1, p.Max());
    // A missing step (0) leaves max = max(max, min).
    p.SetupDouble("P", 0.0, 5.0, 3.0, 0.0, false, false, "", "");
    // Max 3 below min 5 becomes 5, and step 0 gives decimals 0.
    EXPECT_EQ(5.0, p.Max());
    EXPECT_EQ(0, p.Decimals());
}

TEST(IPlugParamSetup, DefaultIsNotClampedUntilFirstChange)
{
    IPlugParam p;
    // The default 20 lies outside 0..10 and is stored as given. Only the first change through a
    // position clamps, here to max 10 at position 1.
    p.SetupDouble("P", 20.0, 0.0, 10.0, 0.1, false, false, "", "");
    EXPECT_EQ(20.0, p.Value());
    EXPECT_EQ(20.0, p.DefaultValue());
    p.SetFromNormalized(1.0);
    EXPECT_EQ(10.0, p.Value());
}

TEST(IPlugParamSetup, TextsAreCutToTheirFields)
{
    const char* longText = "0123456789012345678901234567890123456789"; // 40 characters
    IPlugParam p;
    p.SetupDouble(longText, 0.0, 0.0, 1.0, 0.1, false, false, longText, longText);
    // The expected lengths show the field sizes: name and label keep 32 characters, the short name
    // 8, a display text 32 and a short display text 15.
    EXPECT_EQ(std::string(longText, 32), p.Name());
    EXPECT_EQ(std::string(longText, 32), p.Label());
    EXPECT_EQ(std::string(longText, 8), p.ShortName());

    p.AddDisplayText(0.5, longText, true);
    EXPECT_EQ(std::string(longText, 32), p.DisplayTextFor(0.5));
    // Short display texts take an int key. FormatShort of 1.0 finds the key 1.
    p.AddShortDisplayText(1, longText);
    EXPECT_EQ(std::string(longText, 15), FormatShort(p, 1.0));
}

TEST(IPlugParamSetup, KindsAndRangesOfIntEnumBool)
{
    IPlugParam i;
    // An int parameter keeps its signed range and always steps by 1.
    i.SetupInt("I", 3, -12, 12, true, false, "dB", "");
    EXPECT_EQ(kParamInt, i.Kind());
    EXPECT_EQ(-12.0, i.Min());
    EXPECT_EQ(12.0, i.Max());
    EXPECT_EQ(1.0, i.Step());
    EXPECT_EQ(3.0, i.Value());

    IPlugParam e;
    // The enum's range runs from 0 to its third argument, 4. The default 2 lies inside it.
    e.SetupEnum("E", 2, 4, true, false, "", "");
    EXPECT_EQ(kParamEnum, e.Kind());
    EXPECT_EQ(0.0, e.Min());
    EXPECT_EQ(4.0, e.Max());

    IPlugParam b;
    // A bool is set up with two display texts, "Off" at 0 and "On" at 1, both with showUnits on,
    // so its label shows in either state.
    b.SetupBool("B", true, true, false, "", "");
    EXPECT_EQ(kParamBool, b.Kind());
    EXPECT_EQ(1.0, b.Value());
    EXPECT_EQ(0.0, b.Min());
    EXPECT_EQ(1.0, b.Max());
    ASSERT_EQ(2, b.DisplayTextCount());
    EXPECT_STREQ("Off", b.DisplayTextAt(0)->text);
    EXPECT_EQ(0.0, b.DisplayTextAt(0)->value);
    EXPECT_TRUE(b.DisplayTextAt(0)->showUnits);
    EXPECT_STREQ("On", b.DisplayTextAt(1)->text);
    EXPECT_EQ(1.0, b.DisplayTextAt(1)->value);
    EXPECT_TRUE(b.DisplayTextAt(1)->showUnits);
}

TEST(IPlugParamSetup, KindOnceSetIsKept)
{
    IPlugParam p;
    // The first Setup fixes the kind. The later SetupDouble and SetupBool calls are still made,
    // but Kind stays kParamInt.
    p.SetupInt("I", 0, 0, 10, false, false, "", "");
    p.SetupDouble("D", 0.0, 0.0, 1.0, 0.1, false, false, "", "");
    EXPECT_EQ(kParamInt, p.Kind());
    p.SetupBool("B", false, false, false, "", "");
    EXPECT_EQ(kParamInt, p.Kind());
}

TEST(IPlugParamSetup, DecimalsFromStep)
{
    // Multiply by 10 in double precision until whole, at most 6 times.
    // 0.07 * 10 = 0.7000000000000001 and never becomes whole: 6.
    struct Row
    {
        double step;
        int decimals;
    } rows[] = {
        {1.0, 0},  {0.1, 1},       {0.25, 2}, {0.5, 1}, {0.01, 2}, {0.125, 3}, {0.0001, 4},
        {1e-7, 6}, {1.0 / 3.0, 6}, {0.07, 6}, {2.5, 1}, {0.0, 0},  {-0.1, 1},
    };
    // Each row gets a fresh parameter on 0..100, so only the step differs.
    for (const Row& r : rows)
    {
        IPlugParam p;
        p.SetupDouble("P", 0.0, 0.0, 100.0, r.step, false, false, "", "");
        EXPECT_EQ(r.decimals, p.Decimals()) << "step " << r.step;
    }
}

// ---------------------------------------------------------------- laws

// Expected values from tests/param_laws.py.
TEST(IPlugParamLaws, ContinuousLawsFromNormalizedAndBack)
{
    struct Row
    {
        ParamLaw law;
        double min, max, x, value;
    } rows[] = {
        {kLawLinear, -12, 12, 0, -12},
        {kLawLinear, -12, 12, 0.25, -6},
        {kLawLinear, -12, 12, 0.5, 0},
        {kLawLinear, -12, 12, 0.8, 7.2000000000000028},
        {kLawLinear, -12, 12, 1, 12},
        {kLawLog, 20, 20000, 0, 20},
        {kLawLog, 20, 20000, 0.25, 112.46826503806975},
        {kLawLog, 20, 20000, 0.5, 632.45553203367547},
        {kLawLog, 20, 20000, 0.8, 5023.7728630191577},
        {kLawLog, 20, 20000, 1, 20000},
        {kLawLog2, 1, 256, 0, 1},
        {kLawLog2, 1, 256, 0.25, 4},
        {kLawLog2, 1, 256, 0.5, 16},
        {kLawLog2, 1, 256, 0.8, 84.448506289465257},
        {kLawLog2, 1, 256, 1, 256},
        {kLawLog10, 20, 20000, 0, 20},
        {kLawLog10, 20, 20000, 0.25, 112.46826503806983},
        {kLawLog10, 20, 20000, 0.5, 632.45553203367592},
        {kLawLog10, 20, 20000, 0.8, 5023.772863019165},
        {kLawLog10, 20, 20000, 1, 20000},
        {kLawExp, 0, 5, 0, 0},
        {kLawExp, 0, 5, 0.25, 3.6337178922397362},
        {kLawExp, 0, 5, 0.5, 4.3135681679291729},
        {kLawExp, 0, 5, 0.8, 4.7785395182789872},
        {kLawExp, 0, 5, 1, 5},
        {kLawPower2, -3, 5, 0, -3},
        {kLawPower2, -3, 5, 0.25, 3.0168082876865538},
        {kLawPower2, -3, 5, 0.5, 4.005624549193878},
        {kLawPower2, -3, 5, 0.8, 4.6794800995054464},
        {kLawPower2, -3, 5, 1, 5},
        {kLawPower10, -2, 2, 0, -2},
        {kLawPower10, -2, 2, 0.25, 1.3980702774772646},
        {kLawPower10, -2, 2, 0.5, 1.6990134316128815},
        {kLawPower10, -2, 2, 0.8, 1.9031008442182764},
        {kLawPower10, -2, 2, 1, 2},
        {kLawSquare, 10, 110, 0, 10},
        {kLawSquare, 10, 110, 0.25, 16.25},
        {kLawSquare, 10, 110, 0.5, 35},
        {kLawSquare, 10, 110, 0.8, 74},
        {kLawSquare, 10, 110, 1, 110},
        {kLawDb, 0, 100, 0, 0},
        {kLawDb, 0, 100, 0.25, 47.5480947161671},
        {kLawDb, 0, 100, 0.5, 75},
        {kLawDb, 0, 100, 0.8, 93.10193032605801},
        {kLawDb, 0, 100, 1, 100},
        {kLawDb, -60, 0, 0, -60},
        {kLawDb, -60, 0, 0.25, -31.471143170299737},
        {kLawDb, -60, 0, 0.5, -14.999999999999993},
        {kLawDb, -60, 0, 0.8, -4.1388418043651924},
        {kLawDb, -60, 0, 1, 0},
    };
    for (const Row& r : rows)
    {
        // The message names the law, range and position on any failure inside the loop, because
        // one loop runs every row.
        SCOPED_TRACE(testing::Message() << "law " << r.law << " on " << r.min << ".." << r.max << " at " << r.x);
        IPlugParam p;
        SetupWithLaw(p, r.law, r.min, r.max);
        // ValueAt leaves p at position r.x, which the checks below read back.
        ExpectRelNear(r.value, ValueAt(p, r.x));
        if (r.x == 0.0 || r.x == 1.0)
        {
            EXPECT_EQ(r.value, p.Value()); // the range's own ends, exactly
        }
        // The stored position after SetFromNormalized must round-trip to within 1e-9 of the
        // position set.
        EXPECT_NEAR(r.x, p.NormalizedValue(), 1e-9);
        // ToNormalized must invert the law for the table's value, independent of the stored state.
        EXPECT_NEAR(r.x, p.ToNormalized(r.value), 1e-9);
    }
}

TEST(IPlugParamLaws, DiscreteLawUsesPowerOfTwoSizeCappedAtMax)
{
    // Value = integer part of size * x + min, never above max.
    struct Row
    {
        double min, max, x, value;
    } rows[] = {
        // 0..5: size 8
        {0, 5, 0, 0},
        {0, 5, 0.25, 2},
        {0, 5, 0.5, 4},
        {0, 5, 0.7, 5},
        {0, 5, 0.8, 5}, // 6.4 -> 6, capped
        {0, 5, 1, 5},   // 8, capped
        // 2..12: range 10, size 16
        {2, 12, 0.3, 6},  // 4.8 + 2 = 6.8
        {2, 12, 0.6, 11}, // 9.6 + 2 = 11.6
        {2, 12, 0.7, 12}, // 11.2 + 2 = 13.2 -> 13, capped
        // -3..3: size 8, truncation toward zero
        {-3, 3, 0.1, -2}, // 0.8 - 3 = -2.2
        {-3, 3, 0.3, 0},  // 2.4 - 3 = -0.6
        // 0..1: size 1
        {0, 1, 0.5, 0},
        {0, 1, 1, 1},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.min << ".." << r.max << " at " << r.x);
        IPlugParam p;
        SetupWithLaw(p, kLawDiscrete, r.min, r.max);
        // The value is compared exactly, since the discrete law yields whole numbers plus min.
        EXPECT_EQ(r.value, ValueAt(p, r.x));
    }

    IPlugParam p;
    SetupWithLaw(p, kLawDiscrete, 0, 5);
    // The inverse is (value - min) / size. For example, 5 on 0..5 gives 5 / 8, and 12 on 2..12
    // gives (12 - 2) / 16.
    EXPECT_EQ(5.0 / 8.0, p.ToNormalized(5.0));
    EXPECT_EQ(3.0 / 8.0, p.ToNormalized(3.0));
    SetupWithLaw(p, kLawDiscrete, 2, 12);
    EXPECT_EQ(10.0 / 16.0, p.ToNormalized(12.0));
}

TEST(IPlugParamLaws, MappingByKind)
{
    IPlugParam i;
    i.SetupInt("I", 0, -12, 12, false, false, "", "");
    // An int maps a position to floor(min + range * x + 0.5), which is rounding to the nearest
    // whole number.
    EXPECT_EQ(-5.0, ValueAt(i, 0.3)); // floor(-12 + 7.2 + 0.5) = floor(-4.3)
    EXPECT_EQ(0.0, ValueAt(i, 0.52)); // floor(0.98)
    EXPECT_EQ(6.0, ValueAt(i, 0.75)); // floor(6.5)
    EXPECT_EQ(12.0, ValueAt(i, 1.0));
    // The inverse for an int is (6 - -12) / 24 = 0.75.
    EXPECT_EQ(0.75, i.ToNormalized(6.0));

    IPlugParam e;
    e.SetupEnum("E", 0, 4, false, false, "", "");
    // An enum 0..4 uses the same rounding: floor(4 * 0.3 + 0.5) = floor(1.7) = 1.
    EXPECT_EQ(1.0, ValueAt(e, 0.3)); // floor(1.7)
    EXPECT_EQ(2.0, ValueAt(e, 0.4)); // floor(2.1)
    EXPECT_EQ(0.25, e.ToNormalized(1.0));

    IPlugParam b;
    b.SetupBool("B", false, false, false, "", "");
    // A bool turns on at position 0.5 itself and stays off below it.
    EXPECT_EQ(1.0, ValueAt(b, 0.5));
    EXPECT_EQ(0.0, ValueAt(b, 0.49));
    // From value to position, only values strictly above 0.5 give 1, so 0.5 gives 0.
    EXPECT_EQ(1.0, b.ToNormalized(0.51));
    EXPECT_EQ(0.0, b.ToNormalized(0.5));

    IPlugParam d;
    d.SetupDouble("D", 0.0, 0.0, 10.0, 0.1, false, false, "", "");
    // A double maps linearly with no rounding to its step, so 0.37 on 0..10 is compared to 3.7
    // within 1e-12.
    EXPECT_NEAR(3.7, ValueAt(d, 0.37), 1e-12);
    EXPECT_NEAR(0.37, d.ToNormalized(3.7), 1e-12);
    // -3 + (0.1 - -3) * 1 is 0.10000000000000009: the double path caps it at max.
    IPlugParam c;
    c.SetupDouble("C", 0.0, -3.0, 0.1, 0.0, false, false, "", "");
    EXPECT_EQ(0.1, ValueAt(c, 1.0));

    // Custom (9) and standard (12) map by kind as well.
    for (ParamLaw law : {kLawCustom, kLawStandard})
    {
        // i still holds the int setup from above. Neither law changes its rounding, so position
        // 0.3 still gives -5.
        i.SetLaw(law);
        EXPECT_EQ(-5.0, ValueAt(i, 0.3));
    }
}

TEST(IPlugParamLaws, EqualEndsGivePositionOne)
{
    // Every continuous law and kLawNone is tried on a range with no width.
    for (ParamLaw law :
         {kLawLinear, kLawLog, kLawLog2, kLawLog10, kLawExp, kLawPower2, kLawPower10, kLawSquare, kLawDb, kLawNone})
    {
        SCOPED_TRACE(testing::Message() << "law " << law);
        IPlugParam p;
        SetupWithLaw(p, law, 10.0, 10.0);
        // With equal ends, any input reports position 1. This includes values outside the range
        // and the range value itself.
        EXPECT_EQ(1.0, p.ToNormalized(10.0));
        EXPECT_EQ(1.0, p.ToNormalized(3.0));
        EXPECT_EQ(1.0, p.ToNormalized(50.0));
        // Any position on a range with no width gives its single value, 10.
        EXPECT_NEAR(10.0, ValueAt(p, 0.3), 1e-12);
    }
}

TEST(IPlugParamLaws, ToNormalizedClampsToRangeFirst)
{
    IPlugParam p;
    SetupWithLaw(p, kLawLog, 20.0, 20000.0);
    // The value is clamped to 20..20000 before the log is taken. 1 and -5 therefore give position
    // 0 rather than the log of a value below min, and 1e9 gives 1.
    EXPECT_EQ(0.0, p.ToNormalized(1.0));
    EXPECT_EQ(0.0, p.ToNormalized(-5.0));
    EXPECT_EQ(1.0, p.ToNormalized(1e9));
}

// Rounding in a law lands a hair off the range (a log law's
// 19.999999999999996 for 20, 999.9999999999994 for 1000): positions 0 and 1
// give the range's ends exactly, and no position gives a value outside it,
// on the suite's own ranges and under every law that takes them.
TEST(IPlugParamLaws, ValuesFromPositionsStayInsideTheRange)
{
    const struct
    {
        double min, max;
    } ranges[] = {{20, 1000}, {40, 8000}, {200, 20000}, {1000, 21000}, {0.667, 4}, {0.02, 0.99},
                  {0.1, 100}, {0.01, 2},  {0.01, 100},  {0.1, 2000},   {1, 1000},  {-80, 0},
                  {-60, 0},   {-24, 24},  {-18, 18},    {0, 1},        {-3, 0.1}};
    // These positions sit as close to 0 and 1 as a double allows, including the largest double
    // below 1, where a law's rounding is most likely to leave the range.
    const double nearEnds[] = {1e-300, 1e-17, 1e-16, 1e-9, 0.5, 1 - 1e-9, std::nextafter(1.0, 0.0)};
    for (const auto& r : ranges)
    {
        for (ParamLaw law : kAllLaws)
        {
            IPlugParam p;
            ASSERT_TRUE(p.SetupDouble("P", r.min, r.min, r.max, 0.0, true, false, "", ""));
            if (!p.SetLaw(law))
                continue; // a log law below 0
            SCOPED_TRACE(testing::Message() << "law " << law << " on " << r.min << ".." << r.max);
            // FromNormalized computes the value without storing it, so the loop can probe many
            // positions on one parameter.
            EXPECT_EQ(r.min, p.FromNormalized(0.0));
            EXPECT_EQ(r.max, p.FromNormalized(1.0));
            for (double x : nearEnds)
            {
                const double v = p.FromNormalized(x);
                EXPECT_TRUE(v >= r.min && v <= r.max) << v << " at " << x;
            }
        }
    }
    // A custom curve keeps its own ends, held to the range.
    IPlugParam curve;
    ASSERT_TRUE(curve.SetupDouble("C", 2.0, 0.0, 10.0, 0.0, true, false, "", ""));
    curve.SetCustomCurve(true);
    // The curve runs from 2 to 12. Its top lies above max 10, so position 1 is held to 10, while
    // 0.5 gives the midpoint 7, which lies inside the range.
    curve.AddCurvePoint({0.0, 2.0});
    curve.AddCurvePoint({1.0, 12.0});
    EXPECT_EQ(2.0, curve.FromNormalized(0.0));
    EXPECT_EQ(10.0, curve.FromNormalized(1.0));
    EXPECT_EQ(7.0, curve.FromNormalized(0.5));
}

// ------------------------------------------------- outside and odd inputs

TEST(IPlugParamRobustness, OutsidePositionsAreClampedForEveryKindAndLaw)
{
    // Four setups with different kinds. Double and int start at 1, so the log laws accept them.
    // The enum and bool have min 0, so the log laws refuse them.
    auto setups = [](IPlugParam& p, int which) {
        switch (which)
        {
        case 0:
            p.SetupDouble("D", 5.0, 1.0, 9.0, 0.0, false, false, "", "");
            break;
        case 1:
            p.SetupInt("I", 5, 1, 9, false, false, "", "");
            break;
        case 2:
            p.SetupEnum("E", 5, 9, false, false, "", "");
            break;
        default:
            p.SetupBool("B", false, false, false, "", "");
            break;
        }
    };
    for (int kind = 0; kind < 4; ++kind)
    {
        for (ParamLaw law : kAllLaws)
        {
            SCOPED_TRACE(testing::Message() << "kind setup " << kind << " law " << law);
            IPlugParam p;
            setups(p, kind);
            if (!p.SetLaw(law))
            {
                // Only the log laws refuse a range starting at 0.
                EXPECT_TRUE(p.Min() <= 0.0 && (law == kLawLog || law == kLawLog2 || law == kLawLog10));
                continue;
            }
            // The values at the exact ends are reference points. Every outside position must give
            // one of them exactly.
            const double atZero = ValueAt(p, 0.0);
            const double atOne = ValueAt(p, 1.0);
            EXPECT_EQ(atZero, ValueAt(p, -0.5));
            EXPECT_EQ(atZero, ValueAt(p, -kInf));
            // NaN counts as a position below the range and gives the value at 0.
            EXPECT_EQ(atZero, ValueAt(p, kNaN));
            EXPECT_EQ(atOne, ValueAt(p, 1.5));
            EXPECT_EQ(atOne, ValueAt(p, kInf));
            EXPECT_GE(atOne, p.Min());
            // The upper end may exceed Max by a relative 1e-12, allowing for law rounding.
            EXPECT_LE(atOne, p.Max() * (1 + 1e-12));
        }
    }
    // The int path clamps too: x = 2 would otherwise give 1 + 8 * 2.
    IPlugParam i;
    i.SetupInt("I", 0, 1, 9, false, false, "", "");
    // The int path clamps the position before rounding, so 2 gives max 9 and -1 gives min 1.
    EXPECT_EQ(9.0, ValueAt(i, 2.0));
    EXPECT_EQ(1.0, ValueAt(i, -1.0));
}

TEST(IPlugParamRobustness, ToNormalizedOfNaNIsPositionOfMinAndAlwaysInUnitRange)
{
    for (ParamLaw law : kAllLaws)
    {
        SCOPED_TRACE(testing::Message() << "law " << law);
        IPlugParam p;
        // Min 0.5 is positive, so every law, the log laws included, is accepted and the ASSERT in
        // SetupWithLaw holds.
        SetupWithLaw(p, law, 0.5, 5.5);
        // NaN as a value is read as min, so its position equals min's position under every law.
        EXPECT_EQ(p.ToNormalized(p.Min()), p.ToNormalized(kNaN));
        for (double v : {kNaN, -kInf, -1e300, 0.0, 0.5, 3.0, 5.5, 7.0, 1e300, kInf})
        {
            const double x = p.ToNormalized(v);
            EXPECT_TRUE(x >= 0.0 && x <= 1.0) << v << " gives " << x;
            // A negative zero would pass the range check above, so the sign bit is tested on its
            // own.
            EXPECT_FALSE(std::signbit(x)) << v << " gives -0, which a host shows as \"-0\"";
        }
    }
    IPlugParam p;
    SetupWithLaw(p, kLawLog, 20.0, 20000.0);
    // Under a log law on 20..20000, NaN lands on position 0, the position of min.
    EXPECT_EQ(0.0, p.ToNormalized(kNaN));

    // Ranges the discrete size falls short of (range 4.5, size 4) still stop at 1.
    IPlugParam d;
    // With size 4, the value 4.5 would map to 4.5 / 4 = 1.125 if it were not stopped at 1.
    SetupWithLaw(d, kLawDiscrete, 0.0, 4.5);
    EXPECT_EQ(1.0, d.ToNormalized(4.5));

    // Min's position on a curve that starts at 0.2.
    IPlugParam k;
    k.SetupDouble("K", 0.0, 0.0, 10.0, 0.1, false, false, "", "");
    k.SetCustomCurve(true);
    k.AddCurvePoint({0.2, 0.0});
    k.AddCurvePoint({1.0, 10.0});
    // NaN reads as min 0. On this curve the y value 0 sits at x 0.2, so the position is 0.2 rather
    // than 0.
    EXPECT_EQ(0.2, k.ToNormalized(kNaN));

    // A custom curve without points stops at 0, not -1.
    IPlugParam c;
    c.SetupDouble("C", 0.0, 0.0, 10.0, 0.1, false, false, "", "");
    c.SetCustomCurve(true);
    // With no points, a curve lookup reports -1 (see the curve tests), and ToNormalized holds it
    // to 0.
    EXPECT_EQ(0.0, c.ToNormalized(5.0));
}

TEST(IPlugParamRobustness, LogLawsAreRefusedWithoutPositiveMin)
{
    for (ParamLaw law : {kLawLog, kLawLog2, kLawLog10})
    {
        SCOPED_TRACE(testing::Message() << "law " << law);
        for (double min : {0.0, -1.0})
        {
            IPlugParam p;
            p.SetupDouble("P", 1.0, min, 10.0, 0.1, false, false, "", "");
            // Square is set first so that the refused log law has a previous law to keep.
            ASSERT_TRUE(p.SetLaw(kLawSquare));
            EXPECT_FALSE(p.SetLaw(law));
            // The previous law stays, with its constants.
            EXPECT_EQ(kLawSquare, p.Law());
            // The square law is still in effect after the refusal: min + range * 0.5^2. For min -1
            // this gives -1 + 11 * 0.25 = 1.75.
            EXPECT_NEAR(min + (10.0 - min) * 0.25, ValueAt(p, 0.5), 1e-12);
        }

        // A valid log law made invalid by a new range falls back to mapping by kind.
        IPlugParam p;
        SetupWithLaw(p, law, 1.0, 100.0);
        // SetupDouble reports false when the new range no longer suits the current law. The law
        // drops to kLawNone rather than staying on with a min of 0.
        EXPECT_FALSE(p.SetupDouble("P", 0.0, 0.0, 10.0, 0.1, false, false, "", ""));
        EXPECT_EQ(kLawNone, p.Law());
        // With kLawNone, a double maps linearly: 0.25 on 0..10 gives 2.5.
        EXPECT_EQ(2.5, ValueAt(p, 0.25));
        EXPECT_EQ(0.25, p.ToNormalized(2.5));
        // Position 0 would mean a log of 0 if the log law had stayed, and the result must not be
        // NaN.
        EXPECT_FALSE(std::isnan(ValueAt(p, 0.0)));

        // A range that still suits it keeps it.
        SetupWithLaw(p, law, 1.0, 100.0);
        // Min 2 is still positive, so SetupDouble returns true and the log law stays.
        EXPECT_TRUE(p.SetupDouble("P", 2.0, 2.0, 50.0, 0.1, false, false, "", ""));
        EXPECT_EQ(law, p.Law());
    }
}

TEST(IPlugParamRobustness, ExpAndPowerLawsAreRefusedWhenTheirConstantsOverflow)
{
    IPlugParam p;
    p.SetupDouble("P", 0.0, 0.0, 2000.0, 1.0, false, false, "", "");
    // On 0..2000, the test expects the exp law and both power laws to be refused. The earlier law,
    // kLawNone, stays.
    EXPECT_FALSE(p.SetLaw(kLawExp));
    EXPECT_FALSE(p.SetLaw(kLawPower2));
    EXPECT_FALSE(p.SetLaw(kLawPower10));
    EXPECT_EQ(kLawNone, p.Law());
    // e^-1000 is 0: position 0 would be ln 0.
    p.SetupDouble("P", 0.0, -1000.0, 0.0, 1.0, false, false, "", "");
    EXPECT_FALSE(p.SetLaw(kLawExp));
    // A cast law number outside the listed ones is refused as well, and the law stays kLawNone.
    EXPECT_FALSE(p.SetLaw(static_cast<ParamLaw>(13)));
    EXPECT_EQ(kLawNone, p.Law());
}

TEST(IPlugParamRobustness, IntTruncationNeverOverflows)
{
    IPlugParam i;
    i.SetupInt("I", 0, 0, 10, false, false, "", "");
    // Whole-number display saturates at INT_MAX rather than overflowing the cast. NaN truncates to
    // 0.
    EXPECT_EQ("2147483647", Format(i, 1e12));
    EXPECT_EQ("0", Format(i, kNaN));
    IPlugParam s;
    s.SetupInt("S", 0, -10, 10, false, false, "", "");
    EXPECT_EQ("-2147483648", Format(s, -1e12));
    // A range with a negative min prints a "+" on positive values, so +infinity shows as
    // "+2147483647". -1e12 saturates at INT_MIN.
    EXPECT_EQ("+2147483647", Format(s, kInf));

    IPlugParam d;
    d.SetupDouble("D", 0.0, 0.0, 10.0, 1.0, false, false, "", "");
    EXPECT_EQ("2147483647", Format(d, 1e20)); // decimals 0 prints an int

    IPlugParam t;
    t.SetupDouble("T", 0.0, 0.0, 10.0, 1.0, false, false, "", "");
    // Display texts keyed by 1e20 and NaN are stored. ValueForDisplayText hands back their keys as
    // ints, saturated to INT_MAX and turned to 0.
    t.AddDisplayText(1e20, "Huge", true);
    t.AddDisplayText(kNaN, "Nothing", true);
    int v = 7;
    EXPECT_TRUE(t.ValueForDisplayText("Huge", &v));
    EXPECT_EQ(INT_MAX, v);
    EXPECT_TRUE(t.ValueForDisplayText("Nothing", &v));
    EXPECT_EQ(0, v);

    // The current value NaN reads as 0 when the label looks for its text.
    IPlugParam u;
    u.SetupDouble("U", 0.0, 0.0, 10.0, 1.0, false, false, "dB", "");
    u.AddDisplayText(0.0, "Off", false);
    u.SetValue(kNaN);
    // NaN becomes 0, which matches the "Off" entry with showUnits false, so the label is empty.
    EXPECT_STREQ("", u.UnitLabel());

    // The discrete law on a range past the int range.
    IPlugParam big;
    SetupWithLaw(big, kLawDiscrete, 0.0, 1e12);
    // The position of max must stay in 0..1 even though the range is too wide for an int size.
    const double x = big.ToNormalized(1e12);
    EXPECT_TRUE(x >= 0.0 && x <= 1.0);
    // Position 1 must not give a value above max on this wide range.
    EXPECT_LE(ValueAt(big, 1.0), 1e12);
}

TEST(IPlugParamRobustness, FormattingNeverWritesPastTheBuffer)
{
    IPlugParam p;
    p.SetupDouble("P", 0.0, 0.0, 100000.0, 1.0, false, false, "", "");
    p.AddDisplayText(1.0, "Bypassed", true);
    p.AddShortDisplayText(1, "Bypassed");

    // The buffer is wider than every size passed. The bytes past size stay 'X' only if nothing
    // writes beyond the limit.
    char buf[16];
    // check fills the buffer with 'X', formats with the given size and compares the text. It then
    // requires every byte from index size onward to be untouched.
    auto check = [&](auto format, double v, int size, const char* expected) {
        std::memset(buf, 'X', sizeof buf);
        format(v, buf, size);
        EXPECT_STREQ(expected, buf);
        for (int k = size; k < static_cast<int>(sizeof buf); ++k)
            EXPECT_EQ('X', buf[k]) << "byte " << k << " written with size " << size;
    };
    auto full = [&](double v, char* out, int size) { p.FormatValue(v, false, out, size); };
    auto shrt = [&](double v, char* out, int size) { p.FormatValueShort(v, false, out, size); };
    // Size 4 leaves room for three characters and the terminator, so the display text "Bypassed"
    // is cut to "Byp". The short text is cut the same way.
    check(full, 1.0, 4, "Byp");
    check(shrt, 1.0, 4, "Byp");
    check(full, 12345.0, 3, "12");
    check(shrt, 12345.0, 3, "12");
    // Size 1 has room only for the terminator, which gives an empty string.
    check(full, 0.0, 1, "");
    // Five digits and the terminator fill size 6 exactly.
    check(full, 12345.0, 6, "12345");

    // With the ratio format, 0.5 shows as "2.0:1" (1 / (1 - 0.5)). Size 3 cuts this to "2.".
    p.SetDisplayFormat("%2.1f:1");
    check(full, 0.5, 3, "2.");

    // Size 0 writes nothing.
    std::memset(buf, 'X', sizeof buf);
    p.FormatValue(1.0, false, buf, 0);
    EXPECT_EQ('X', buf[0]);
    // A null buffer with a non-zero size is passed, and the call is expected to return without
    // writing.
    p.FormatValue(1.0, false, nullptr, 8);
}

// ---------------------------------------------------------------- display

TEST(IPlugParamFormat, BoolShowsOffOnWithItsLabel)
{
    IPlugParam b;
    b.SetupBool("Power", true, true, false, "sw", "");
    // The bool's own display texts supply "Off" and "On". A normalized 1.0 lands on "On" too.
    EXPECT_EQ("Off", Format(b, 0.0));
    EXPECT_EQ("On", Format(b, 1.0));
    EXPECT_EQ("On", Format(b, 1.0, true));
    EXPECT_STREQ("sw", b.UnitLabel());
    b.SetValue(0.0);
    // Both bool texts carry showUnits, so the label "sw" shows in either state.
    EXPECT_STREQ("sw", b.UnitLabel());
}

TEST(IPlugParamFormat, SignsAndDecimals)
{
    IPlugParam i;
    i.SetupInt("I", 0, -12, 12, false, false, "", "");
    // An int with a negative min prints "+" on positive values. Zero gets no sign.
    EXPECT_EQ("+3", Format(i, 3.0));
    EXPECT_EQ("-3", Format(i, -3.0));
    EXPECT_EQ("0", Format(i, 0.0));
    EXPECT_EQ("+3", Format(i, 3.9)); // not double: truncated toward zero
    EXPECT_EQ("-3", Format(i, -3.9));
    EXPECT_EQ("0", Format(i, 0.7));

    IPlugParam d;
    d.SetupDouble("D", 0.0, 0.0, 10.0, 0.1, false, false, "", "");
    EXPECT_EQ("2.5", Format(d, 2.5));
    // Step 0.1 gives one decimal, so 10 shows "10.0", while 0 shows zero's own text "0". The range
    // 0..10 has no negative side, so no "+" is printed.
    EXPECT_EQ("10.0", Format(d, 10.0));
    EXPECT_EQ("0", Format(d, 0.0));

    IPlugParam s;
    s.SetupDouble("S", 0.0, -1.0, 1.0, 0.01, false, false, "", "");
    // Step 0.01 gives two decimals. The negative min adds "+" to positive values.
    EXPECT_EQ("+0.37", Format(s, 0.37));
    EXPECT_EQ("-0.37", Format(s, -0.37));
    EXPECT_EQ("0", Format(s, 0.0));

    // Decimals 0 on a double parameter print the truncated value.
    IPlugParam w;
    w.SetupDouble("W", 0.0, -10.0, 10.0, 1.0, false, false, "", "");
    // Decimals 0 print the truncated value, so 7.8 becomes "+7". 0.4 truncates to 0 and shows "0".
    EXPECT_EQ("+7", Format(w, 7.8));
    EXPECT_EQ("0", Format(w, 0.4)); // cut to nothing but zeros: zero's text
}

// The printed digits decide: a value whose number would hold only zeros
// (rounded to the decimals, or cut by a whole-number display) shows zero's
// own text on either side of zero; any other keeps its sign and digits.
TEST(IPlugParamFormat, ZeroIsWhatPrintsAsZero)
{
    const struct
    {
        double min, max, step, v;
        const char* shown;
    } cases[] = {
        {-18, 18, 0.1, -1e-15, "0"},  {-18, 18, 0.1, -0.04, "0"},     {-18, 18, 0.1, -0.0499, "0"},
        {-18, 18, 0.1, -0.0, "0"},    {-18, 18, 0.1, -0.072, "-0.1"}, {-18, 18, 0.1, -0.06, "-0.1"},
        {-18, 18, 0.1, -0.1, "-0.1"}, {-18, 18, 0.1, -0.16, "-0.2"},  {-18, 18, 0.1, 0.04, "0"},
        {-18, 18, 0.1, 0.0499, "0"},  {-18, 18, 0.1, 0.06, "+0.1"},   {-18, 18, 0.1, 1e-15, "0"},
        {-80, 0, 0.1, -1e-300, "0"},  {-1, 1, 0.01, -0.004, "0"},     {-1, 1, 0.01, -0.006, "-0.01"},
        {-1, 1, 0.01, 0.004, "0"},    {-1, 1, 0.01, -0.01, "-0.01"},  {-10, 10, 1.0, -0.4, "0"},
        {-10, 10, 1.0, -0.99, "0"},   {-10, 10, 1.0, 0.99, "0"},      {-10, 10, 1.0, -1.0, "-1"},
        {-10, 10, 1.0, 1.0, "+1"},    {0, 10, 0.1, 0.04, "0"},        {0, 10, 0.1, 0.06, "0.1"},
    };
    for (const auto& c : cases)
    {
        IPlugParam p;
        // The label "dB" is set but does not appear: Format returns the number alone.
        ASSERT_TRUE(p.SetupDouble("P", 0.0, c.min, c.max, c.step, false, false, "dB", ""));
        EXPECT_EQ(c.shown, Format(p, c.v)) << c.v << " on " << c.min << ".." << c.max;
    }
}

// A whole-number display cuts a real fraction toward zero, but a value
// within rounding of a whole number (a few units in a double's last place)
// is that number, on either side of it and of zero; so is an int's.
TEST(IPlugParamFormat, WholeNumbersWithinRoundingShowWhole)
{
    const struct
    {
        double min, max, v;
        const char* shown;
    } cases[] = {
        {20, 20000, 1999.9999999999998, "2000"},
        {20, 20000, 2000.0000000000002, "2000"},
        {20, 20000, 874.99999999999966, "875"},
        {20, 20000, 440.7, "440"},
        {20, 20000, 440.99999999, "440"},
        {20, 20000, 19999.999999999996, "20000"},
        {-10, 10, -2.9999999999999996, "-3"},
        {-10, 10, 2.9999999999999996, "+3"},
        {-10, 10, -2.9999999, "-2"},
        {-10, 10, -0.9999999999999999, "-1"},
        {0, 10, 0.9999999999999999, "1"},
        {0, 10, 0.999999, "0"},
    };
    for (const auto& c : cases)
    {
        IPlugParam p;
        // Step 1 gives decimals 0, so every case goes through the whole-number display.
        ASSERT_TRUE(p.SetupDouble("P", c.min, c.min, c.max, 1.0, false, false, "Hz", ""));
        EXPECT_EQ(c.shown, Format(p, c.v)) << std::setprecision(17) << c.v;
    }
    IPlugParam i;
    i.SetupInt("I", 0, -12, 12, false, false, "", "");
    i.AddDisplayText(3, "Three", /*showUnits=*/false);
    // An int value within rounding of 3 counts as 3 for the display-text lookup, so it finds
    // "Three".
    EXPECT_EQ("Three", Format(i, 2.9999999999999996));
}

TEST(IPlugParamFormat, NormalisedInputShowsTheValueAtThatPosition)
{
    // A position shows the value the parameter takes there: through its
    // law (11^0.25 = 1.82 on a log 1..11), clamped, NaN as 0.
    IPlugParam d;
    SetupWithLaw(d, kLawLog, 1.0, 11.0, 0.1);
    // 11^0.25 is 1.82, which shows as "1.8" with one decimal.
    EXPECT_EQ("1.8", Format(d, 0.25, true));
    // Position 1.5 is clamped to 1, giving max 11.
    EXPECT_EQ("11.0", Format(d, 1.5, true));
    // A NaN position counts as 0, giving min 1.
    EXPECT_EQ("1.0", Format(d, kNaN, true));

    // By the rule of its kind: an int rounds to the nearest (3.9 is 4), a
    // switch turns at the middle.
    IPlugParam i;
    i.SetupInt("I", 0, 0, 10, false, false, "", "");
    // 0.39 on 0..10 gives floor(3.9 + 0.5) = 4.
    EXPECT_EQ("4", Format(i, 0.39, true));
    IPlugParam b;
    b.SetupBool("B", false, false, false, "", "");
    EXPECT_EQ("On", Format(b, 0.5, true));
    EXPECT_EQ("Off", Format(b, 0.49, true));
}

TEST(IPlugParamFormat, DisplayTexts)
{
    IPlugParam p;
    p.SetupEnum("Mode", 0, 3, false, false, "ms", "");
    p.AddDisplayText(0.0, "Fast", true);
    p.AddDisplayText(1.0, "", true); // empty: falls through to the number
    p.AddDisplayText(2.0, "Slow", false);
    EXPECT_EQ("Fast", Format(p, 0.0));
    // An enum truncates 0.8 to 0 before the lookup, so it finds "Fast".
    EXPECT_EQ("Fast", Format(p, 0.8)); // truncated to 0
    EXPECT_EQ("1", Format(p, 1.0));
    EXPECT_EQ("Slow", Format(p, 2.0));
    // No entry for 3, so the number prints. Min 0 means no "+".
    EXPECT_EQ("3", Format(p, 3.0));

    // Adding a value again replaces text and flag in place.
    p.AddDisplayText(0.0, "Quick", false);
    // Repeating value 0 updates the entry in place, so the count stays 3.
    EXPECT_EQ(3, p.DisplayTextCount());
    EXPECT_EQ("Quick", Format(p, 0.0));
    EXPECT_FALSE(p.DisplayTextAt(0)->showUnits);

    EXPECT_STREQ("Slow", p.DisplayTextFor(2.0));
    // No entry for 2.5, so the lookup returns an empty string rather than null.
    EXPECT_STREQ("", p.DisplayTextFor(2.5));
    int v = -1;
    EXPECT_TRUE(p.ValueForDisplayText("Slow", &v));
    EXPECT_EQ(2, v);
    EXPECT_FALSE(p.ValueForDisplayText("slow", &v)); // case matters
    EXPECT_FALSE(p.ValueForDisplayText("Medium", &v));

    // A double parameter compares exactly, without truncation.
    IPlugParam d;
    d.SetupDouble("D", 0.0, 0.0, 1.0, 0.01, false, false, "", "");
    d.AddDisplayText(0.5, "Half", true);
    EXPECT_EQ("Half", Format(d, 0.5));
    // 0.51 does not equal the key 0.5, so the number prints with two decimals.
    EXPECT_EQ("0.51", Format(d, 0.51));
}

TEST(IPlugParamFormat, ShortTextsAndNoDisplayFormat)
{
    IPlugParam p;
    p.SetupDouble("Ratio", 0.0, 0.0, 0.99, 0.01, false, false, "", "");
    p.SetDisplayFormat("%2.1f:1");
    p.AddDisplayText(0.99, "OO:1", false);
    p.AddShortDisplayText(0, "1:1");

    // 1 / (1 - v)
    EXPECT_EQ("2.0:1", Format(p, 0.5));
    EXPECT_EQ("4.0:1", Format(p, 0.75));
    EXPECT_EQ("1.0:1", Format(p, 0.0));
    EXPECT_EQ("10.0:1", Format(p, 0.9));
    EXPECT_EQ("OO:1", Format(p, 0.99));
    EXPECT_EQ("100.0:1", Format(p, 0.9899999999999999)); // exactly the text's value only

    // The short format ignores the display format and prints the plain value with the step's two
    // decimals. It does use short texts keyed by 0.
    EXPECT_EQ("0.50", FormatShort(p, 0.5));
    EXPECT_EQ("1:1", FormatShort(p, 0.0));
    EXPECT_EQ("0.99", FormatShort(p, 0.99)); // long texts don't count

    // A second short text for key 0 replaces the first.
    p.AddShortDisplayText(0, "one");
    EXPECT_EQ("one", FormatShort(p, 0.0));

    // Short texts of a non-double parameter match the truncated value.
    IPlugParam e;
    e.SetupEnum("E", 0, 3, false, false, "", "");
    e.AddShortDisplayText(2, "Two");
    e.AddShortDisplayText(3, "");
    // 2.6 truncates to 2, which finds "Two". The empty short text for 3 falls through to the
    // number.
    EXPECT_EQ("Two", FormatShort(e, 2.6));
    EXPECT_EQ("3", FormatShort(e, 3.0));
}

TEST(IPlugParamFormat, UnitLabel)
{
    IPlugParam p;
    p.SetupInt("Hold", 0, 0, 500, false, false, "ms", "");
    // With no display texts, the unit label is always shown.
    EXPECT_STREQ("ms", p.UnitLabel()); // no display texts

    p.AddDisplayText(0.0, "Off", false);
    p.AddDisplayText(500.0, "Max", true);
    // SetValue stores 0.9, and the lookup truncates it to 0, which finds "Off" with showUnits
    // false.
    p.SetValue(0.9); // truncated to 0: hidden
    EXPECT_STREQ("", p.UnitLabel());
    p.SetValue(500.0);
    EXPECT_STREQ("ms", p.UnitLabel());
    p.SetValue(250.0); // no match
    EXPECT_STREQ("ms", p.UnitLabel());
}

TEST(IPlugParamFormat, RepeatedValuesReplaceTheirEntryInPlace)
{
    IPlugParam p;
    p.SetupDouble("P", 0.0, -10.0, 10.0, 0.5, false, false, "dB", "");
    p.AddDisplayText(0.0, "Zero", true);
    p.AddDisplayText(kNaN, "First NaN", true);
    p.AddDisplayText(2.5, "Two and a half", true);
    // -0 equals 0: the entry keeps its place and its value, text and flag
    // change.
    p.AddDisplayText(-0.0, "Nothing", false);
    // NaN equals nothing, not even NaN: always appended, never found.
    p.AddDisplayText(kNaN, "Second NaN", false);
    ASSERT_EQ(4, p.DisplayTextCount());
    EXPECT_STREQ("Nothing", p.DisplayTextAt(0)->text);
    // The entry keeps the +0 key it was added with. Only its text and flag come from the -0 add.
    EXPECT_FALSE(std::signbit(p.DisplayTextAt(0)->value));
    EXPECT_FALSE(p.DisplayTextAt(0)->showUnits);
    EXPECT_STREQ("First NaN", p.DisplayTextAt(1)->text);
    EXPECT_STREQ("Second NaN", p.DisplayTextAt(3)->text);
    EXPECT_STREQ("Nothing", p.DisplayTextFor(-0.0));
    // A NaN key never compares equal, so looking up NaN finds nothing, even with two NaN entries
    // stored.
    EXPECT_STREQ("", p.DisplayTextFor(kNaN));
    EXPECT_EQ("Nothing", Format(p, -0.0));
    EXPECT_EQ("Two and a half", Format(p, 2.5));
    // No entry for 1.5, so the number prints with "+", since the range starts below 0.
    EXPECT_EQ("+1.5", Format(p, 1.5));
    p.SetValue(0.0);
    // The current value 0 finds "Nothing", whose showUnits is false, so the "dB" label is hidden.
    EXPECT_STREQ("", p.UnitLabel());

    p.AddShortDisplayText(3, "Three");
    // The second short text for key 3 replaces the first. 3.5 has no entry and prints as a number.
    p.AddShortDisplayText(3, "3!");
    EXPECT_EQ("3!", FormatShort(p, 3.0));
    EXPECT_EQ("+3.5", FormatShort(p, 3.5));
}

TEST(IPlugParamFormat, TextsMatchAWalkOverTheList)
{
    // Random adds, with values repeated, 0 and -0, NaN and infinities,
    // against the list walked entry by entry: the same entries in the same
    // order, and every lookup finds what the walk finds.
    struct Entry
    {
        double value;
        std::string text;
        bool showUnits;
    };
    const double values[] = {0.0, -0.0, 1.0, -1.0, 2.5, 1e300, -1e300, kInf, -kInf, kNaN, 7.0, 0.1};
    // A fixed seed makes the 50 rounds repeat the same sequence on every run.
    std::mt19937 rng(7u);
    for (int round = 0; round < 50; ++round)
    {
        IPlugParam p;
        p.SetupInt("I", 0, -5, 5, false, false, "u", "");
        std::vector<Entry> walk;
        std::vector<Entry> shortWalk;
        for (int n = 0; n < 60; ++n)
        {
            const std::string text = "t" + std::to_string(n);
            const bool showUnits = rng() % 2 != 0;
            // About one add in three is a short text on a key from -3 to 3. shortWalk records only
            // the keys and texts that the short-format checks need.
            if (rng() % 3 == 0)
            {
                const int v = static_cast<int>(rng() % 7) - 3;
                p.AddShortDisplayText(v, text.c_str());
                bool found = false;
                for (Entry& e : shortWalk)
                {
                    if (e.value == v)
                    {
                        e.text = text;
                        found = true;
                    }
                }
                if (!found)
                    shortWalk.push_back({static_cast<double>(v), text, false});
                continue;
            }
            const double v = values[rng() % (sizeof values / sizeof values[0])];
            p.AddDisplayText(v, text.c_str(), showUnits);
            bool found = false;
            // The reference list compares with ==. -0 therefore replaces 0's entry and keeps the
            // first key, while NaN never matches and is always appended. The checks below require
            // the parameter to behave the same way.
            for (Entry& e : walk)
            {
                if (e.value == v)
                {
                    e.text = text;
                    e.showUnits = showUnits;
                    found = true;
                }
            }
            if (!found)
                walk.push_back({v, text, showUnits});
        }

        ASSERT_EQ(static_cast<int>(walk.size()), p.DisplayTextCount());
        for (std::size_t i = 0; i < walk.size(); ++i)
        {
            const DisplayText* t = p.DisplayTextAt(static_cast<int>(i));
            // NaN is not equal to itself, so two NaN keys count as matching when both are NaN.
            EXPECT_TRUE(t->value == walk[i].value || (std::isnan(t->value) && std::isnan(walk[i].value)));
            // The stored key's sign must be the sign of the first add, since a replacement changes
            // only text and flag.
            EXPECT_EQ(std::signbit(walk[i].value), std::signbit(t->value));
            EXPECT_EQ(walk[i].text, t->text);
            EXPECT_EQ(walk[i].showUnits, t->showUnits);
        }
        for (const double v : values)
        {
            const Entry* first = nullptr;
            for (const Entry& e : walk)
            {
                if (e.value == v)
                {
                    first = &e;
                    break;
                }
            }
            // The first entry with an equal key decides the text, or an empty string if there is
            // none.
            EXPECT_EQ(first ? first->text : std::string(), p.DisplayTextFor(v));
            // This mirrors the value the int parameter is expected to look up: clamped to -5..5,
            // non-finite values taken as 0, then truncated. For example, 1e300 gives 5 and 2.5
            // gives 2.
            const int whole = static_cast<int>(std::trunc(std::isfinite(v) ? std::max(-5.0, std::min(5.0, v)) : 0.0));
            p.SetValue(whole);
            const Entry* label = nullptr;
            for (const Entry& e : walk)
            {
                if (e.value == whole)
                {
                    label = &e;
                    break;
                }
            }
            // The label "u" shows unless the first entry for the current whole value has showUnits
            // off.
            EXPECT_STREQ(!label || label->showUnits ? "u" : "", p.UnitLabel());
        }
        for (int v = -3; v <= 3; ++v)
        {
            // Without a short text, the int on -5..5 prints "0" for zero, with "+" on positives.
            std::string expected = v == 0 ? "0" : (v > 0 ? "+" : "") + std::to_string(v);
            for (const Entry& e : shortWalk)
            {
                if (e.value == v)
                {
                    expected = e.text;
                    break;
                }
            }
            EXPECT_EQ(expected, FormatShort(p, v));
        }
    }
}

TEST(IPlugParamFormat, ManyDisplayTextsAreAddedQuickly)
{
    // Each new text was compared with all earlier ones: 160,000 took 8 s.
    IPlugParam p;
    p.SetupInt("Many", 0, 0, 400000, false, false, "", "");
    const int count = 400000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
    {
        const std::string text = std::to_string(i);
        // Display-text keys run down from count - 1 to 0, while short-text keys run up. Every add
        // is a new key, so both lists grow to 400000 entries.
        p.AddDisplayText(count - 1 - i, text.c_str(), true);
        p.AddShortDisplayText(i, text.c_str());
    }
    // Re-adding every even key replaces in place, so the count stays 400000 and the odd keys keep
    // their number texts.
    for (int i = 0; i < count; i += 2)
        p.AddDisplayText(i, "even", false);
    // About 2 s under the sanitizers; a walk per add takes minutes. The
    // bound leaves room for a machine busy with other builds.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 30.0);
    ASSERT_EQ(count, p.DisplayTextCount());
    // The first display-text add used key count - 1 = 399999, and it stays at index 0.
    EXPECT_EQ(count - 1.0, p.DisplayTextAt(0)->value);
    EXPECT_STREQ("even", p.DisplayTextAt(1)->text);           // value count - 2
    EXPECT_STREQ("399998", p.DisplayTextAt(count - 2)->text); // value 1
    EXPECT_STREQ("even", p.DisplayTextAt(count - 1)->text);   // value 0
    // 123456 is even, so its text was replaced by "even".
    EXPECT_EQ("even", Format(p, 123456.0));
    EXPECT_STREQ("276542", p.DisplayTextFor(123457.0)); // added as count - 1 - 276542
    // The short text for key 250000 is its own number, because short-text keys were added in
    // ascending order.
    EXPECT_EQ("250000", FormatShort(p, 250000.0));
}

// ---------------------------------------------------------------- curves

TEST(IPlugParamCurve, PointsAreInsertedInFrontOfEqualX)
{
    IPlugParam p;
    p.AddCurvePoint({1.0, 30.0});
    p.AddCurvePoint({0.0, 0.0});
    p.AddCurvePoint({0.5, 10.0});
    p.AddCurvePoint({0.5, 20.0});
    // Points are sorted by x whatever the add order. A point whose x equals an existing one goes
    // in front of it, so (0.5, 20) comes before (0.5, 10).
    ASSERT_EQ(4, p.CurvePointCount());
    const double ys[] = {0.0, 20.0, 10.0, 30.0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ys[k], p.CurvePointAt(k)->y) << k;
    // Indexes outside 0..count-1 return null rather than a point.
    EXPECT_EQ(nullptr, p.CurvePointAt(4));
    EXPECT_EQ(nullptr, p.CurvePointAt(-1));

    EXPECT_EQ(20.0, p.CurveValueAt(0.5));  // the first point with that x
    EXPECT_EQ(10.0, p.CurveValueAt(0.25)); // 0 .. 20 over 0 .. 0.5
    EXPECT_EQ(20.0, p.CurveValueAt(0.75)); // 10 .. 30 over 0.5 .. 1
}

TEST(IPlugParamCurve, ValueAtAndPositionOf)
{
    IPlugParam p;
    p.AddCurvePoint({0.2, 100.0});
    // With fewer than two points, both lookups report -1.
    EXPECT_EQ(-1.0, p.CurveValueAt(0.5)); // one point
    EXPECT_EQ(-1.0, p.CurvePositionOf(100.0));
    p.AddCurvePoint({0.6, 300.0});
    p.AddCurvePoint({1.0, 1000.0});

    EXPECT_EQ(100.0, p.CurveValueAt(0.0));  // below the first
    EXPECT_EQ(1000.0, p.CurveValueAt(1.5)); // beyond the last
    EXPECT_EQ(300.0, p.CurveValueAt(0.6));
    EXPECT_NEAR(200.0, p.CurveValueAt(0.4), 1e-12); // 100 + 200 * 0.2 / 0.4
    EXPECT_NEAR(475.0, p.CurveValueAt(0.7), 1e-12); // 300 + 700 * 0.1 / 0.4

    // A y below the first point gives the first x, 0.2. A y above the last gives the last x, 1.0.
    EXPECT_EQ(0.2, p.CurvePositionOf(50.0));
    EXPECT_EQ(1.0, p.CurvePositionOf(5000.0));
    EXPECT_EQ(0.6, p.CurvePositionOf(300.0));
    // 200 lies between 100 and 300, halfway along, so it gives 0.2 + 0.4 * 0.5 = 0.4.
    EXPECT_NEAR(0.4, p.CurvePositionOf(200.0), 1e-12);
    EXPECT_NEAR(0.7, p.CurvePositionOf(475.0), 1e-12);
}

TEST(IPlugParamCurve, CustomCurveFlagByKind)
{
    // addCurve turns the curve flag on and adds three points. The curve rises from 2 to 10 over
    // the top half, so it is not linear.
    auto addCurve = [](IPlugParam& p) {
        p.SetCustomCurve(true);
        p.AddCurvePoint({0.0, 0.0});
        p.AddCurvePoint({0.5, 2.0});
        p.AddCurvePoint({1.0, 10.0});
    };

    // Double: both ways.
    IPlugParam d;
    d.SetupDouble("D", 0.0, 0.0, 10.0, 0.1, false, false, "", "");
    addCurve(d);
    EXPECT_EQ(2.0, ValueAt(d, 0.5));
    // 0.75 lies halfway between the points (0.5, 2) and (1, 10), giving 2 + 8 * 0.5 = 6.
    EXPECT_NEAR(6.0, ValueAt(d, 0.75), 1e-12);
    EXPECT_NEAR(0.75, d.ToNormalized(6.0), 1e-12);
    EXPECT_EQ(0.5, d.ToNormalized(2.0));

    // Int: only from value to position.
    IPlugParam i;
    i.SetupInt("I", 0, 0, 10, false, false, "", "");
    addCurve(i);
    EXPECT_EQ(5.0, ValueAt(i, 0.5)); // floor(0 + 10 * 0.5 + 0.5), linear
    // The value 2 lies on the point (0.5, 2), so the curve gives position 0.5. A linear mapping
    // would give 0.2.
    EXPECT_EQ(0.5, i.ToNormalized(2.0));

    // Bool ignores it.
    IPlugParam b;
    b.SetupBool("B", false, false, false, "", "");
    addCurve(b);
    // A bool keeps its middle threshold, so 0.6 gives 1.
    EXPECT_EQ(1.0, ValueAt(b, 0.6));
    EXPECT_EQ(1.0, b.ToNormalized(1.0));

    // A custom law with the flag off maps linearly.
    d.SetCustomCurve(false);
    d.SetLaw(kLawCustom);
    // Without the flag, the custom law maps 0..10 linearly: 0.5 gives 5.
    EXPECT_NEAR(5.0, ValueAt(d, 0.5), 1e-12);
}

// ---------------------------------------------------------------- typed values

namespace
{

struct TypedCase
{
    // text is the input, read is whether it must be accepted, and value is the expected result
    // when read is true.
    const char* text;
    bool read;
    double value;
};

void ExpectTyped(const IPlugParam& p, const std::vector<TypedCase>& cases)
{
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The sentinel shows whether a refused parse left the output alone.
        double v = -12345.0;
        EXPECT_EQ(c.read, p.ValueFromDisplay(c.text, &v));
        if (c.read)
            ExpectRelNear(c.value, v);
        else
            EXPECT_EQ(-12345.0, v);
    }
}

} // namespace

TEST(IPlugParamTyped, NumbersWithTheirUnitAndClampedToTheRange)
{
    IPlugParam gain;
    ASSERT_TRUE(gain.SetupDouble("Thresh", 0.0, -60.0, 0.0, 0.1, true, false, "dB", "Thresh"));
    // The unit must match the label, in either case and with spaces around it. Accepted numbers
    // are clamped to -60..0. Words, an empty string, NaN, infinity, hex and numbers too large for
    // a double are refused.
    ExpectTyped(gain, {{"-20", true, -20.0},
                       {"  -20.0 dB ", true, -20.0},
                       {"-12.5db", true, -12.5},
                       {"+0", true, 0.0},
                       {"-100", true, -60.0},
                       {"5", true, 0.0},
                       {"-20 ms", false, 0.0},
                       {"loud", false, 0.0},
                       {"", false, 0.0},
                       {"nan", false, 0.0},
                       {"-inf", false, 0.0},
                       {"0x10", false, 0.0},
                       {"1e999", false, 0.0}});

    IPlugParam freq;
    ASSERT_TRUE(freq.SetupDouble("LoFreq", 75.9, 20.0, 1000.0, 1.0, true, false, "Hz", "LoFreq"));
    ASSERT_TRUE(freq.SetLaw(kLawLog));
    // A "k" multiplies by 1000, before the unit or alone. 0.5k gives 500, and 2k gives 2000, which
    // is clamped to 1000. "kdB" carries the wrong unit and is refused.
    ExpectTyped(freq, {{"141", true, 141.0},
                       {"141 Hz", true, 141.0},
                       {"0.5k", true, 500.0},
                       {".5 kHz", true, 500.0},
                       {"2k", true, 1000.0},
                       {"3 kdB", false, 0.0}});
}

TEST(IPlugParamTyped, DisplayTextsAndWholeKinds)
{
    IPlugParam power;
    ASSERT_TRUE(power.SetupBool("Power", true, true, false, "", "Power"));
    // Display texts match in either case and with spaces trimmed. A bool takes 1 as on, and 0.2 as
    // off.
    ExpectTyped(power,
                {{"off", true, 0.0}, {" On ", true, 1.0}, {"1", true, 1.0}, {"0.2", true, 0.0}, {"maybe", false, 0.0}});

    IPlugParam mode;
    ASSERT_TRUE(mode.SetupEnum("KeyMode", 0, 4, true, false, "", "KeyMode"));
    mode.AddDisplayText(0.0, "Stereo", /*showUnits=*/false);
    mode.AddDisplayText(3.0, "Side Key", /*showUnits=*/false);
    // A typed enum number is rounded to the nearest whole, so 2.6 gives 3, unlike the truncation
    // used for display. 9 is clamped to max 4. A partial text such as "Side" is refused.
    ExpectTyped(mode, {{"side key", true, 3.0}, {"2.6", true, 3.0}, {"9", true, 4.0}, {"Side", false, 0.0}});
}

TEST(IPlugParamTyped, DisplayFormatIsInvertedWithItsSuffix)
{
    // The display shows r = 1 / (1 - v); typing r gives v = 1 - 1 / r.
    IPlugParam ratio;
    ASSERT_TRUE(ratio.SetupDouble("Ratio", 0.02, 0.02, 0.99, 0.01, true, false, "", "Ratio"));
    ratio.SetDisplayFormat("%2.1f:1");
    ratio.AddDisplayText(0.98, "OO:1", /*showUnits=*/false);
    // Below 1:1, zero and negative numbers included, is the bottom of the
    // range; 100:1 and above its top.
    ExpectTyped(ratio, {{"2", true, 0.5},
                        {"4.0:1", true, 0.75},
                        {"10 :1", true, 0.9},
                        {"oo:1", true, 0.98},
                        {"0.5:1", true, 0.02},
                        {"0", true, 0.02},
                        {"-0", true, 0.02},
                        {"-2:1", true, 0.02},
                        {"-1", true, 0.02},
                        {"-0.5", true, 0.02},
                        {"-1e-5", true, 0.02},
                        {"-1e300:1", true, 0.02},
                        {"100:1", true, 0.99},
                        {"1000", true, 0.99},
                        {"1e300", true, 0.99}});
}

// A number that stops being finite once its "k" multiplies it is no value.
TEST(IPlugParamTyped, ThousandsThatOverflowAreRefused)
{
    IPlugParam freq;
    ASSERT_TRUE(freq.SetupDouble("HiFreq", 6881.0, 1000.0, 21000.0, 1.0, true, false, "Hz", "HiFreq"));
    ASSERT_TRUE(freq.SetLaw(kLawLog));
    // 1e308 times 1000 is no longer finite and is refused. 1.7e305 times 1000 is about 1.7e308,
    // which is still finite, so it is clamped to 21000. 0.001k gives 1, which is clamped to 1000.
    ExpectTyped(freq, {{"1e308k", false, 0.0},
                       {"-1e308k", false, 0.0},
                       {"1.7e305 kHz", true, 21000.0},
                       {"1e309", false, 0.0},
                       {"0.001k", true, 1000.0},
                       {"21k", true, 21000.0}});
}

TEST(IPlugParamTyped, ReadoutWithUnitReadsBack)
{
    IPlugParam gain;
    ASSERT_TRUE(gain.SetupDouble("Output", 0.0, -24.0, 24.0, 0.1, true, false, "dB", "Output"));
    // kReadoutTextSize is the buffer size used for a readout with its unit.
    char shown[kReadoutTextSize];
    for (double v : {-24.0, -3.3, 0.0, 0.1, 17.7})
    {
        // The readout joins the number and the unit with a space. Parsing it back must give the
        // value to within 1e-9, including 0.
        gain.FormatValueWithUnit(v, shown, sizeof shown);
        double back = 99.0;
        ASSERT_TRUE(gain.ValueFromDisplay(shown, &back)) << shown;
        EXPECT_NEAR(v, back, 1e-9) << shown;
    }
    gain.FormatValueWithUnit(-3.3, shown, sizeof shown);
    EXPECT_STREQ("-3.3 dB", shown);
    // Size 6 leaves five characters, cutting "-3.3 dB" to "-3.3 " with the trailing space.
    gain.FormatValueWithUnit(-3.3, shown, 6);
    EXPECT_STREQ("-3.3 ", shown);
}

TEST(IPlugParamTyped, FromNormalizedLeavesTheValueAlone)
{
    IPlugParam freq;
    ASSERT_TRUE(freq.SetupDouble("LoFreq", 75.9, 20.0, 1000.0, 1.0, true, false, "Hz", "LoFreq"));
    ASSERT_TRUE(freq.SetLaw(kLawLog));
    // Middle of a log law over 20..1000 Hz: sqrt(20 * 1000).
    ExpectRelNear(std::sqrt(20.0 * 1000.0), freq.FromNormalized(0.5));
    // Unlike SetFromNormalized, FromNormalized returns the value and leaves the stored 75.9 as it
    // was.
    EXPECT_EQ(75.9, freq.Value());
}

TEST(PositionGridTest, FloatGridHoldsWhatAFloatHolds)
{
    // The grid holds only positions a float can represent within 0..1.
    const PositionGrid& grid = FloatPositions();
    // Floats in [0.5, 1) are spaced 2^-24 apart, so half is half of that spacing.
    const double half = std::ldexp(1.0, -25); // half a float step just below 1
    const struct
    {
        double x;
        double nearest;
    } nearest[] = {{0.1, static_cast<double>(0.1f)},
                   {0.5 + 0.4 * std::ldexp(1.0, -24), 0.5},
                   {1.0 - 0.4 * half, 1.0},
                   {-0.25, 0.0},
                   {1.5, 1.0},
                   {kNaN, 0.0}};
    for (const auto& c : nearest)
        EXPECT_EQ(grid.Nearest(c.x), c.nearest) << c.x;
    EXPECT_EQ(grid.Next(0.5, PositionGrid::kUp), 0.5 + std::ldexp(1.0, -24));
    // Below 0.5, floats are spaced 2^-25 apart, so the step down from 0.5 is half the step up.
    EXPECT_EQ(grid.Next(0.5, PositionGrid::kDown), 0.5 - half);
    // Stepping past either end of the range stays at that end.
    EXPECT_EQ(grid.Next(1.0, PositionGrid::kUp), 1.0);
    EXPECT_EQ(grid.Next(0.0, PositionGrid::kDown), 0.0);
}

TEST(PositionGridTest, TypedValueLandsOnAFloatThatShowsIt)
{
    // On a log 20..1000 Hz, whole frequencies whose exact positions a
    // float does not hold: the position found is a float, and shows the
    // frequency typed.
    IPlugParam freq;
    ASSERT_TRUE(freq.SetupDouble("LoFreq", 75.9, 20.0, 1000.0, 1.0, true, false, "Hz", "LoFreq"));
    ASSERT_TRUE(freq.SetLaw(kLawLog));
    for (int hz = 20; hz <= 1000; ++hz)
    {
        // TypedPosition finds a position on the given grid for a typed value. Both checks below
        // must hold for every whole frequency from 20 to 1000.
        const double x = freq.TypedPosition(hz, FloatPositions());
        // The position must survive a round trip through float unchanged.
        EXPECT_EQ(x, static_cast<double>(static_cast<float>(x))) << hz;
        // The value at that float position must still format as the frequency typed, with step 1
        // giving a whole-number display.
        EXPECT_EQ(std::to_string(hz), Format(freq, freq.FromNormalized(x))) << hz;
    }
}
