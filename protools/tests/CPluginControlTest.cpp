/*
 * Tests the mapping between the host's 32-bit control values and plug-in values, and the controls
 * built on it: linear, discrete, on/off and parameter-backed ones. The mapping spreads
 * INT32_MIN..INT32_MAX evenly over a range, so t = (v + 2^31) / (2^32 - 1) is the fraction along
 * it, and the way back rounds and clamps. Controls are then checked for step counts, defaults,
 * fitted names, value texts within a host length, parsing of typed text and accepted keys.
 * ValueText and FittingName fill an 'x'-filled buffer so that any write past length + 1 is caught,
 * and Parse turns a thrown CDAEError into a code.
 */
#include "protools/CPluginControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/IPlugParam.h"
#include "protools/CDAEError.h"

namespace
{
// These are the ends of the control-value span; every mapping below must send them exactly to a
// range's minimum and maximum.
constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;
// NaN and infinity probe how inputs that are not finite numbers get clamped.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr FourCharCode kBypassID = MakeFourCharCode("bypa");
constexpr FourCharCode kFirstParameterID = 0x206C6420;
// These are newline-separated forms of one name, longest first; the NameFitting cases show the
// longest one that fits being chosen.
constexpr const char* kBypassNames = "Master Bypass\nMastrByp\nMByp\nByp";

// A continuous control as the suite builds one per parameter: no prefix up
// to exa, 1 digit, no unit.
CPluginControl_Linear SuiteControl(double minimum, double maximum, double step = 0.1, double defaultValue = 0.0)
{
    // The name carries a long and a short form for fitting. Prefix bounds kPrefixUnit..kPrefixExa
    // let texts scale up by k, M and so on, but never down to milli.
    return CPluginControl_Linear(kFirstParameterID, "Frequency\nFreq", minimum, maximum, step, defaultValue,
                                 /*automatable=*/true, kPrefixUnit, kPrefixExa);
}

// A continuous control with a unit.
class UnitControl : public CPluginControl_Linear
{
public:
    // The default is the range's minimum and the step is 1, so only the unit differs from a plain
    // linear control.
    UnitControl(double minimum, double maximum, const char* unit)
        : CPluginControl_Linear(kFirstParameterID, "Frequency", minimum, maximum, /*step=*/1.0, minimum,
                                /*automatable=*/true, kPrefixUnit, kPrefixExa)
    {
        // The unit is set after construction, and the texts and keys tested afterwards carry it.
        SetUnit(unit);
    }
};

// The text of a control's value for a given length, in a buffer whose
// bytes past length + 1 must stay untouched.
template <typename Control>
std::string ValueText(const Control& control, std::int32_t length, std::int32_t value)
{
    // 600 bytes leave room past length + 1 for the largest length used here, 400.
    char buffer[600];
    std::memset(buffer, 'x', sizeof buffer);
    control.GetValueString(buffer, length, value);
    // The control may write length characters plus a terminator; the byte after those must still
    // be the fill.
    EXPECT_EQ(buffer[length + 1], 'x') << "written past length + 1";
    // strnlen stops after length + 1 bytes, so a missing terminator shows up as trailing 'x' in
    // the result instead of reading on.
    return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(length) + 1));
}

template <typename Control>
std::string FittingName(const Control& control, std::int32_t length)
{
    // 64 bytes cover the longest length used, 31, plus the checked byte.
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    control.NameFitting(buffer, length, 0);
    EXPECT_EQ(buffer[length + 1], 'x') << "written past length + 1";
    return std::string(buffer, strnlen(buffer, static_cast<std::size_t>(length) + 1));
}

// A typed text read by the control: its control value, or the parser's
// error code (0 when the text reads).
struct Parsed
{
    std::int32_t value = 0;
    std::int32_t code = 0;
};
// Only CDAEError is caught, so any other exception escapes and fails the test. value stays 0 on a
// refusal, so callers check code first.
Parsed Parse(const CPluginControl& control, const char* text)
{
    Parsed parsed;
    try
    {
        parsed.value = control.ControlValueFromString(text);
    }
    catch (const CDAEError& error)
    {
        parsed.code = error.Code();
    }
    return parsed;
}
} // namespace

TEST(ControlValueMapping, EndsOfTheSpanAreTheEndsOfTheRange)
{
    struct Range
    {
        double minimum;
        double maximum;
    };
    // For each range, INT32_MIN and INT32_MAX must land exactly on its ends in both directions,
    // with no rounding slip at the edges.
    for (const Range r : {Range{0.0, 1.0}, Range{-24.0, 24.0}, Range{20.0, 20000.0}, Range{-60.0, 0.0}})
    {
        EXPECT_EQ(ControlValueToRange(kMin, r.minimum, r.maximum), r.minimum);
        EXPECT_EQ(ControlValueToRange(kMax, r.minimum, r.maximum), r.maximum);
        EXPECT_EQ(RangeToControlValue(r.minimum, r.minimum, r.maximum), kMin);
        EXPECT_EQ(RangeToControlValue(r.maximum, r.minimum, r.maximum), kMax);
    }
    EXPECT_EQ(ControlValueToNormalized(kMin), 0.0);
    EXPECT_EQ(ControlValueToNormalized(kMax), 1.0);
    EXPECT_EQ(NormalizedToControlValue(0.0), kMin);
    EXPECT_EQ(NormalizedToControlValue(1.0), kMax);
    // 0.5 * (2^32 - 1) = 2147483647.5; adding 0.5 and flooring gives 2^31 exactly, and 2^31 - 2^31
    // = 0.
    EXPECT_EQ(NormalizedToControlValue(0.5), 0);
}

TEST(ControlValueMapping, MiddleOfTheSpan)
{
    // Value 0 is 2^31 / (2^32 - 1) of the way: just above the middle.
    EXPECT_NEAR(ControlValueToRange(0, -24.0, 24.0), 48.0 * 0.5 / 4294967295.0, 1e-15);
    // Value 0 sits 0.5 / (2^32 - 1) past the middle, about 5.6e-9 of 48, so it reads as a tiny
    // positive number rather than zero.
    EXPECT_GT(ControlValueToRange(0, -24.0, 24.0), 0.0);
    // The way back still gives 0, because 0.5 * (2^32 - 1) + 0.5 floors to 2^31.
    EXPECT_EQ(RangeToControlValue(0.0, -24.0, 24.0), 0);
    // 0.6 of 0..20000: floor(0.6 * (2^32 - 1) + 0.5) - 2^31.
    EXPECT_EQ(RangeToControlValue(12000.0, 0.0, 20000.0), 2576980377LL - 2147483648LL);

    // Integers: 1 of 0..2 is -0.5 truncated; value 0 rounds back to 1.
    EXPECT_EQ(IntToControlValue(1, 0, 2), 0);
    EXPECT_EQ(ControlValueToInt(0, 0, 2), 1);
    EXPECT_EQ(IntToControlValue(0, 0, 2), kMin);
    EXPECT_EQ(IntToControlValue(2, 0, 2), kMax);
    // With only two integers, each one maps onto an end of the span.
    EXPECT_EQ(IntToControlValue(0, 0, 1), kMin);
    EXPECT_EQ(IntToControlValue(1, 0, 1), kMax);
    EXPECT_EQ(ControlValueToInt(kMin, 0, 1), 0);
    EXPECT_EQ(ControlValueToInt(kMax, 0, 1), 1);
}

TEST(ControlValueMapping, ValuesOutsideTheRangeAndNoNumbersAreClamped)
{
    struct Case
    {
        const char* what;
        double x;
        double minimum;
        double maximum;
        std::int32_t expected;
    };
    // NaN clamps to the low end like a value below the range. A range of one value has nowhere to
    // move, so every x gives INT32_MIN. A backwards range is measured from its minimum argument,
    // so 24 gives INT32_MIN and anything at or past -24 gives INT32_MAX.
    const Case cases[] = {
        {"below", -100.0, -24.0, 24.0, kMin},
        {"above", 100.0, -24.0, 24.0, kMax},
        {"minus infinity", -kInf, -24.0, 24.0, kMin},
        {"infinity", kInf, -24.0, 24.0, kMax},
        {"not a number", kNaN, -24.0, 24.0, kMin},
        {"a range of one value", 3.0, 3.0, 3.0, kMin},
        {"a range of one value, another x", 7.0, 3.0, 3.0, kMin},
        {"backwards range, its minimum", 24.0, 24.0, -24.0, kMin},
        {"backwards range, its maximum", -24.0, 24.0, -24.0, kMax},
        {"backwards range, beyond", -30.0, 24.0, -24.0, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeToControlValue(c.x, c.minimum, c.maximum), c.expected) << c.what;

    // Integers clamp the same way, and a range that is one value wide maps to the low end.
    EXPECT_EQ(IntToControlValue(5, 3, 3), kMin);
    EXPECT_EQ(IntToControlValue(-9, 0, 2), kMin);
    EXPECT_EQ(IntToControlValue(9, 0, 2), kMax);
    // The full int32 range maps each end onto itself without the subtraction max - min
    // overflowing.
    EXPECT_EQ(IntToControlValue(kMax, kMin, kMax), kMax);
    EXPECT_EQ(IntToControlValue(kMin, kMin, kMax), kMin);

    // NaN goes to the low end, as it does in RangeToControlValue.
    EXPECT_EQ(NormalizedToControlValue(kNaN), kMin);
    EXPECT_EQ(NormalizedToControlValue(-1.0), kMin);
    EXPECT_EQ(NormalizedToControlValue(2.0), kMax);
    EXPECT_EQ(NormalizedToControlValue(kInf), kMax);
}

TEST(ControlValueMapping, RoundTripsUnderEachLaw)
{
    // The values sit near both ends and in between, so a one-step loss anywhere on the
    // floating-point path would show up.
    const std::int32_t values[] = {kMin, kMin + 1, -1000000007, -65536, -1, 0, 1, 12345, 1999999999, kMax - 1, kMax};
    struct Range
    {
        double minimum;
        double maximum;
    };
    for (const Range r : {Range{0.0, 1.0}, Range{-24.0, 24.0}, Range{20.0, 20000.0}})
        for (const std::int32_t v : values)
        {
            // Going out to a double range and back must return the same integer exactly, not
            // merely a nearby one.
            EXPECT_EQ(RangeToControlValue(ControlValueToRange(v, r.minimum, r.maximum), r.minimum, r.maximum), v)
                << v << " over " << r.minimum << ".." << r.maximum;
            const double t = ControlValueToNormalized(v);
            // For example, v = 0 gives 2^31 / (2^32 - 1), about 0.5000000001.
            EXPECT_NEAR(t, (static_cast<double>(v) + 2147483648.0) / 4294967295.0, 1e-16);
            EXPECT_EQ(NormalizedToControlValue(t), v) << v;
        }

    struct IntRange
    {
        std::int32_t minimum;
        std::int32_t maximum;
    };
    // Every integer of each range must survive the trip, endpoints included; -12..12 and 1..100
    // cover ranges that do not start at 0.
    for (const IntRange r : {IntRange{0, 1}, IntRange{0, 2}, IntRange{0, 4}, IntRange{-12, 12}, IntRange{1, 100}})
        for (std::int32_t i = r.minimum; i <= r.maximum; ++i)
            EXPECT_EQ(ControlValueToInt(IntToControlValue(i, r.minimum, r.maximum), r.minimum, r.maximum), i)
                << i << " of " << r.minimum << ".." << r.maximum;
}

TEST(ControlValueMapping, OnFromZeroUp)
{
    // With null texts, the control prints the plain On and Off.
    const CPluginControl_OnOff bypass(kBypassID, kBypassNames, 0, true, nullptr, nullptr);
    struct Case
    {
        std::int32_t value;
        bool on;
    };
    // The split is at zero: negative values are off and 0 upward is on. ControlValueToInt over
    // 0..1 and the printed text must agree with ControlValueIsOn.
    for (const Case c :
         {Case{kMin, false}, Case{-1000, false}, Case{-1, false}, Case{0, true}, Case{1, true}, Case{kMax, true}})
    {
        EXPECT_EQ(ControlValueIsOn(c.value), c.on) << c.value;
        EXPECT_EQ(ControlValueToInt(c.value, 0, 1), c.on ? 1 : 0) << c.value;
        EXPECT_EQ(ValueText(bypass, 31, c.value), c.on ? "On" : "Off") << c.value;
    }
}

TEST(LinearControl, StepCounts)
{
    struct Case
    {
        const char* what;
        double minimum;
        double maximum;
        double step;
        std::int32_t steps;
    };
    // The count includes both ends: (max - min) / step + 1. For example, 0..1 by 0.01 gives 100 +
    // 1 = 101, and 20..20000 by 1 gives 19980 + 1 = 19981. A zero, negative or NaN step, a count
    // too large, a backwards range or a NaN end all give kFallbackStepCount.
    const Case cases[] = {
        {"hundredths of 0..1", 0.0, 1.0, 0.01, 101},
        {"the ends of 0..1", 0.0, 1.0, 1.0, 2},
        {"halves of 0..10", 0.0, 10.0, 0.5, 21},
        {"hertz", 20.0, 20000.0, 1.0, 19981},
        {"one value", 5.0, 5.0, 1.0, 1},
        {"step 0", 0.0, 1.0, 0.0, CPluginControl_Linear::kFallbackStepCount},
        {"negative step", 0.0, 1.0, -0.1, CPluginControl_Linear::kFallbackStepCount},
        {"step not a number", 0.0, 1.0, kNaN, CPluginControl_Linear::kFallbackStepCount},
        {"too many steps to count", 0.0, 1.0, 1e-300, CPluginControl_Linear::kFallbackStepCount},
        {"backwards range", 10.0, 0.0, 1.0, CPluginControl_Linear::kFallbackStepCount},
        {"range not a number", kNaN, 1.0, 0.1, CPluginControl_Linear::kFallbackStepCount},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuiteControl(c.minimum, c.maximum, c.step).GetNumSteps(), c.steps) << c.what;

    // A discrete control counts its integers, so 0..2 gives 3, and an on/off control has 2.
    EXPECT_EQ(CPluginControl_Discrete(kBypassID, "", 0, 2, 0, true).GetNumSteps(), 3);
    EXPECT_EQ(CPluginControl_OnOff(kBypassID, kBypassNames, 0, true, nullptr, nullptr).GetNumSteps(), 2);
    // The full int32 range holds 2^32 integers, which no int32 can hold, so the count stops at
    // INT32_MAX.
    EXPECT_EQ(CPluginControl_Discrete(kBypassID, "", kMin, kMax, 0, true).GetNumSteps(), kMax);
}

TEST(Controls, DefaultsAndCurrentValues)
{
    CPluginControl_Linear gain = SuiteControl(-24.0, 24.0, 0.1, /*defaultValue=*/0.0);
    EXPECT_EQ(gain.GetControlID(), kFirstParameterID);
    EXPECT_TRUE(gain.IsContinuous());
    EXPECT_TRUE(gain.IsAutomatable());
    EXPECT_EQ(gain.Routine82(), 0);
    EXPECT_EQ(gain.Routine89(), 0);
    EXPECT_EQ(gain.GetDigits(), 1);
    // The default 0.0 is the middle of -24..24, which maps to control value 0 (see
    // MiddleOfTheSpan).
    EXPECT_EQ(gain.GetDefaultControlValue(), 0);
    EXPECT_EQ(gain.GetCurrentValue(), 0); // the default's value
    // The current real is derived from the stored control value, so the top of the span reads back
    // as the range's maximum.
    gain.SetCurrentValue(kMax);
    EXPECT_EQ(gain.GetCurrentReal(), 24.0);
    // Setting the default from a control value converts it into the range, so INT32_MIN becomes
    // -24 and maps back to INT32_MIN.
    gain.DefaultFromControlValue(kMin);
    EXPECT_EQ(gain.GetDefault(), -24.0);
    EXPECT_EQ(gain.GetDefaultControlValue(), kMin);

    CPluginControl_Discrete mode(MakeFourCharCode("mode"), "Mode", 0, 4, /*defaultValue=*/2, /*automatable=*/false);
    EXPECT_FALSE(mode.IsContinuous());
    EXPECT_FALSE(mode.IsAutomatable());
    // A discrete default of 2 in 0..4 is held as its control value, and the current value starts
    // at the default.
    EXPECT_EQ(mode.GetCurrentValue(), IntToControlValue(2, 0, 4));
    EXPECT_EQ(mode.GetCurrentInt(), 2);
    mode.DefaultFromControlValue(kMax);
    EXPECT_EQ(mode.GetDefault(), 4);
    EXPECT_EQ(mode.GetDefaultControlValue(), kMax);

    // The default 0 is off, so the current value starts at INT32_MIN.
    CPluginControl_OnOff bypass(kBypassID, kBypassNames, /*defaultValue=*/0, /*automatable=*/true, nullptr, nullptr);
    EXPECT_EQ(bypass.GetControlID(), kBypassID);
    EXPECT_EQ(bypass.GetCurrentValue(), kMin);
    EXPECT_EQ(bypass.GetCurrentInt(), 0);
    bypass.SetCurrentValue(kMax);
    EXPECT_EQ(bypass.GetCurrentInt(), 1);
}

TEST(Controls, NameFitting)
{
    CPluginControl_OnOff bypass(kBypassID, kBypassNames, 0, true, nullptr, nullptr);
    struct Case
    {
        std::int32_t length;
        const char* name;
    };
    // The first form that fits the length is written. Below the shortest form, that form is cut to
    // the length, so 2 gives "By" and 0 gives an empty text.
    const Case cases[] = {{31, "Master Bypass"},
                          {13, "Master Bypass"},
                          {12, "MastrByp"},
                          {8, "MastrByp"},
                          {7, "MByp"},
                          {4, "MByp"},
                          {3, "Byp"},
                          {2, "By"},
                          {0, ""}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(FittingName(bypass, c.length), c.name) << c.length;
        // The suite control has only "Frequency" and "Freq", so lengths 4 to 8 give "Freq" and
        // shorter lengths cut it.
        EXPECT_EQ(FittingName(SuiteControl(0.0, 1.0), c.length),
                  c.length >= 9 ? "Frequency" : std::string("Freq").substr(0, c.length))
            << c.length;
    }

    // A null name yields an empty text rather than failing.
    CPluginControl_Discrete unnamed(kBypassID, nullptr, 0, 1, 0, true);
    EXPECT_EQ(FittingName(unnamed, 31), "");

    char untouched[4] = {'x', 'x', 'x', 'x'};
    // A negative length writes nothing at all, not even a terminator.
    bypass.NameFitting(untouched, -1, 0);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
}

TEST(ContinuousControl, ValueTexts)
{
    const CPluginControl_Linear frequency = SuiteControl(20.0, 20000.0);
    const CPluginControl_Linear gain = SuiteControl(-24.0, 24.0);
    const UnitControl hertz(20.0, 20000.0, "Hz");
    struct Case
    {
        const CPluginControl_Continuous* control;
        double real;
        std::int32_t length;
        const char* text;
    };
    // The text shrinks with the length. With room, the number keeps its digit and prefix. Next the
    // decimals drop, then the number becomes "*" while a prefix that still fits stays, so 12000 at
    // length 2 is "*k". When the decimals drop, -0.3 rounds to 0 and prints without a sign, while
    // -0.6 rounds to -1 and keeps it.
    const Case cases[] = {
        {&frequency, 440.0, 31, "440.0"},
        {&frequency, 12000.0, 31, "12.0k"},
        {&frequency, 440.0, 4, "440"},
        {&frequency, 12000.0, 4, "12k"},
        {&frequency, 440.0, 2, "*"},
        {&frequency, 12000.0, 2, "*k"},
        {&frequency, 12000.0, 1, "*"},
        {&frequency, 12000.0, 0, ""},
        {&gain, -6.0, 31, "-6.0"},
        {&gain, 0.0, 31, "0.0"},
        // The printed digits decide what shows zero, also where the length
        // cuts the decimals.
        {&gain, -0.04, 31, "0.0"},
        {&gain, 0.04, 31, "0.0"},
        {&gain, -0.06, 31, "-0.1"},
        {&gain, -0.3, 4, "-0.3"},
        {&gain, -0.3, 3, "0"},
        {&gain, -0.3, 2, "0"},
        {&gain, -0.6, 2, "-1"},
        {&gain, 0.5, 31, "0.5"},
        {&hertz, 440.0, 31, "440.0 Hz"},
        {&hertz, 12000.0, 31, "12.0 kHz"},
        {&hertz, 12000.0, 7, "12.0kHz"},
        {&hertz, 12000.0, 6, "12.0k"},
        {&hertz, 12000.0, 4, "12k"},
        {&hertz, 12000.0, 2, "*k"},
    };
    // Each real is turned into a control value first, so the text comes from the value the host
    // would actually ask about.
    for (const Case& c : cases)
        EXPECT_EQ(ValueText(*c.control, c.length, c.control->RealToControlValue(c.real)), c.text)
            << c.real << " in " << c.length;

    // A range that starts below no prefix scales small numbers up.
    const CPluginControl_Linear seconds(kFirstParameterID, "T", 0.0, 2.0, 0.001, 0.0, true, kPrefixMilli, kPrefixKilo);
    // 0.25 is below 1, so with the prefix range starting at milli it prints as 250.0 with m; 1.5
    // needs no prefix.
    EXPECT_EQ(ValueText(seconds, 31, seconds.RealToControlValue(0.25)), "250.0m");
    EXPECT_EQ(ValueText(seconds, 31, seconds.RealToControlValue(1.5)), "1.5");
    // Zero prints with no prefix.
    EXPECT_EQ(ValueText(seconds, 31, kMin), "0.0");
    // A value that prints as zero at one digit also drops the milli prefix.
    EXPECT_EQ(ValueText(seconds, 31, seconds.RealToControlValue(4e-7)), "0.0"); // not "0.0m"
    // A typed prefix within the control's range is read back, so "250m" gives the same control
    // value as 0.25.
    EXPECT_EQ(seconds.ControlValueFromString("250m"), seconds.RealToControlValue(0.25));

    // Without a prefix range the number is never scaled.
    const CPluginControl_Linear plain(kFirstParameterID, "F", 20.0, 20000.0, 1.0, 20.0, true, kNoPrefixRange,
                                      kNoPrefixRange);
    // With no prefix range at either end, the full number prints.
    EXPECT_EQ(ValueText(plain, 31, plain.RealToControlValue(12000.0)), "12000.0");
    // These prefix bounds also leave the number unscaled.
    const CPluginControl_Linear outsideTable(kFirstParameterID, "F", 20.0, 20000.0, 1.0, 20.0, true, 0, 13);
    EXPECT_EQ(ValueText(outsideTable, 31, outsideTable.RealToControlValue(12000.0)), "12000.0");

    // Digits are 0 to 17.
    CPluginControl_Linear digits = SuiteControl(0.0, 1.0);
    // Three digits print three decimals, even on a whole number.
    digits.SetDigits(3);
    EXPECT_EQ(ValueText(digits, 31, kMax), "1.000");
    // Negative digits clamp to 0, and then no decimal point prints.
    digits.SetDigits(-4);
    EXPECT_EQ(digits.GetDigits(), 0);
    EXPECT_EQ(ValueText(digits, 31, kMax), "1");
    // Too many digits clamp to kMaxDigits.
    digits.SetDigits(1000);
    EXPECT_EQ(digits.GetDigits(), CPluginControl_Continuous::kMaxDigits);

    // A number too long for any length still gives a bounded text.
    const CPluginControl_Linear huge(kFirstParameterID, "H", 0.0, 1e300, 1.0, 0.0, true, kPrefixUnit, kPrefixExa);
    // 1e300 fits no length, even 255, so the number becomes "*" and only the exa prefix E remains.
    EXPECT_EQ(ValueText(huge, 255, kMax), "*E");

    char untouched[4] = {'x', 'x', 'x', 'x'};
    // A negative length leaves the buffer untouched.
    frequency.GetValueString(untouched, -1, kMax);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
}

TEST(ContinuousControl, TypedValues)
{
    const CPluginControl_Linear frequency = SuiteControl(0.0, 20000.0);
    const UnitControl hertz(0.0, 20000.0, "Hz");
    // 12000 of 0..20000, as RangeToControlValue's formula gives it.
    const std::int32_t twelveThousand = static_cast<std::int32_t>(2576980377LL - 2147483648LL);
    struct Case
    {
        const CPluginControl_Continuous* control;
        const char* text;
        std::int32_t value;
    };
    // Spaces around the number and before the prefix are allowed, the unit is optional, and
    // numbers past either end clamp instead of failing.
    const Case accepted[] = {
        {&frequency, "12k", twelveThousand},
        {&frequency, "12 k", twelveThousand},
        {&frequency, "12000", twelveThousand},
        {&frequency, " 12000 ", twelveThousand},
        {&frequency, "0", kMin},
        {&frequency, "1M", kMax}, // clamped
        {&frequency, "-5", kMin},
        {&hertz, "12kHz", twelveThousand},
        {&hertz, "12 kHz", twelveThousand},
        {&hertz, "12000Hz", twelveThousand},
        {&hertz, "12000", twelveThousand},
    };
    for (const Case& c : accepted)
    {
        const Parsed parsed = Parse(*c.control, c.text);
        // ASSERT stops the test at the first refused text, because its value would be meaningless.
        ASSERT_EQ(parsed.code, 0) << c.text;
        EXPECT_EQ(parsed.value, c.value) << c.text;
    }

    // These texts are refused: an unknown letter, a prefix outside the range, a prefix with no
    // number, empty text, extra words, a unit before its prefix or given twice, and the words nan
    // and inf. Each gives -7401.
    const Case refused[] = {
        {&frequency, "12x", 0}, {&frequency, "12m", 0}, // milli is not in the range
        {&frequency, "kHz", 0}, {&frequency, "", 0},    {&frequency, "12 k z", 0}, {&frequency, "nan", 0},
        {&frequency, "inf", 0}, {&hertz, "12Hzk", 0},   {&hertz, "12 Hz Hz", 0},
    };
    for (const Case& c : refused)
        EXPECT_EQ(Parse(*c.control, c.text).code, -7401) << c.text;
    // A null text is refused like an empty one.
    EXPECT_EQ(Parse(frequency, nullptr).code, -7401);

    const CPluginControl_Linear plain(kFirstParameterID, "F", 0.0, 20000.0, 1.0, 0.0, true, kNoPrefixRange,
                                      kNoPrefixRange);
    EXPECT_EQ(plain.ControlValueFromString("12000"), twelveThousand);
    // Without a prefix range, even "k" is refused.
    EXPECT_EQ(Parse(plain, "12k").code, -7401);
}

TEST(Controls, ValidKeys)
{
    const CPluginControl_Linear frequency = SuiteControl(0.0, 20000.0);
    const UnitControl hertz(0.0, 20000.0, "Hz");
    const CPluginControl_Discrete mode(kBypassID, "Mode", 0, 4, 0, true);
    const CPluginControl_OnOff bypass(kBypassID, kBypassNames, 0, true, nullptr, nullptr);
    struct Case
    {
        std::int16_t key;
        bool continuous;
        bool withUnit;
        bool discrete;
        bool onOff;
    };
    // Digits, '.', '+', '-' and keys 8, 28 and 29 suit every kind of control. 'k', 'M' and 'E'
    // suit only continuous controls, 'H' and 'z' only the control with the unit "Hz", ':' and '|'
    // discrete and on/off controls, and 'O', 'o' and 'n' only on/off. 'm' is refused because milli
    // lies outside these prefix ranges.
    const Case cases[] = {
        {'0', true, true, true, true},    {'9', true, true, true, true},     {'.', true, true, true, true},
        {'+', true, true, true, true},    {'-', true, true, true, true},     {8, true, true, true, true},
        {28, true, true, true, true},     {29, true, true, true, true},      {'k', true, true, false, false},
        {'M', true, true, false, false},  {'E', true, true, false, false},   {'m', false, false, false, false},
        {'H', false, true, false, false}, {'z', false, true, false, false},  {':', false, false, true, true},
        {'|', false, false, true, true},  {'O', false, false, false, true},  {'o', false, false, false, true},
        {'n', false, false, false, true}, {'f', false, false, false, false}, {' ', false, false, false, false},
        {0, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(frequency.IsValidKey(c.key), c.continuous) << c.key;
        // A control with a unit accepts the plain continuous keys plus its unit's letters.
        EXPECT_EQ(hertz.IsValidKey(c.key), c.withUnit || c.continuous) << c.key;
        EXPECT_EQ(mode.IsValidKey(c.key), c.discrete) << c.key;
        EXPECT_EQ(bypass.IsValidKey(c.key), c.onOff) << c.key;
    }
}

TEST(DiscreteControl, TextsBothWays)
{
    const CPluginControl_Discrete semitones(kBypassID, "Semitones", -12, 12, 0, true);
    struct Case
    {
        std::int32_t i;
        std::int32_t length;
        const char* text;
    };
    // Integers print in full or not at all. At length 2, "12" fits but "-12" does not and becomes
    // "*", and length 0 gives an empty text.
    for (const Case& c : {Case{-3, 31, "-3"}, Case{12, 31, "12"}, Case{12, 2, "12"}, Case{-12, 2, "*"}, Case{5, 1, "5"},
                          Case{5, 0, ""}})
        EXPECT_EQ(ValueText(semitones, c.length, IntToControlValue(c.i, -12, 12)), c.text) << c.i << " " << c.length;

    struct Parse
    {
        const char* text;
        std::int32_t i;
    };
    // Parsing reads a leading integer and ignores what follows, so "+4x" is 4. Text with no number
    // reads as 0 rather than failing, and numbers past the range, even past int32, clamp to its
    // ends.
    for (const Parse& p : {Parse{"7", 7}, Parse{"-3", -3}, Parse{"+4x", 4}, Parse{"abc", 0}, Parse{"", 0},
                           Parse{"99", 12}, Parse{"-99999999999999", -12}, Parse{"99999999999999", 12}})
        EXPECT_EQ(semitones.ControlValueFromString(p.text), IntToControlValue(p.i, -12, 12)) << p.text;
    // A null text also gives 0 instead of throwing.
    EXPECT_EQ(semitones.ControlValueFromString(nullptr), IntToControlValue(0, -12, 12));
}

TEST(OnOffControl, TextsBothWays)
{
    const CPluginControl_OnOff bypass(kBypassID, kBypassNames, 0, true, nullptr, nullptr);
    EXPECT_EQ(ValueText(bypass, 31, kMax), "On");
    EXPECT_EQ(ValueText(bypass, 31, kMin), "Off");
    // Short lengths cut the word, and at length 1 the text becomes the digit 1 or 0.
    EXPECT_EQ(ValueText(bypass, 2, kMin), "Of");
    EXPECT_EQ(ValueText(bypass, 1, kMax), "1");
    EXPECT_EQ(ValueText(bypass, 1, kMin), "0");
    EXPECT_EQ(ValueText(bypass, 0, kMax), "");

    struct Parse
    {
        const char* text;
        std::int32_t value;
    };
    // Matching ignores case but needs the whole word; "1", "Onx" and empty text all read as off,
    // and so does null.
    for (const Parse& p : {Parse{"On", kMax}, Parse{"oN", kMax}, Parse{"OFF", kMin}, Parse{"off", kMin},
                           Parse{"1", kMin}, Parse{"Onx", kMin}, Parse{"", kMin}})
        EXPECT_EQ(bypass.ControlValueFromString(p.text), p.value) << p.text;
    EXPECT_EQ(bypass.ControlValueFromString(nullptr), kMin);

    // A default of 1 starts the control on. The given texts replace On and Off both in printing
    // and, ignoring case, in parsing.
    const CPluginControl_OnOff named(kBypassID, kBypassNames, 1, true, "Active", "Bypassed");
    EXPECT_EQ(named.GetCurrentValue(), kMax);
    EXPECT_EQ(ValueText(named, 31, kMax), "Active");
    EXPECT_EQ(ValueText(named, 31, kMin), "Bypassed");
    EXPECT_EQ(named.ControlValueFromString("bypassed"), kMin);
    EXPECT_EQ(named.ControlValueFromString("ACTIVE"), kMax);

    // Both texts or neither.
    const CPluginControl_OnOff half(kBypassID, kBypassNames, 0, true, "Active", nullptr);
    // With only one text given, the control keeps its plain On text.
    EXPECT_EQ(ValueText(half, 31, kMax), "On");

    // A text longer than its field is cut.
    const std::string longText(300, 'a');
    // The 300-character on text is cut to kOnOffTextLength even though the host allows 400.
    const CPluginControl_OnOff cut(kBypassID, kBypassNames, 0, true, longText.c_str(), "b");
    EXPECT_EQ(ValueText(cut, 400, kMax), std::string(kOnOffTextLength, 'a'));
}

// ---- parameter controls: texts of the parameter's own display

namespace
{
// The equaliser's low-band frequency: log law over 20..1000 Hz, step 1.
void SetUpFrequency(IPlugParam* param)
{
    // Default 75.89692 Hz with step 1; SetLaw after the setup makes positions follow the log law.
    param->SetupDouble("LoFreq", 75.89692, 20.0, 1000.0, 1.0, /*automate=*/true, /*meta=*/false, "Hz", "LoFreq");
    param->SetLaw(kLawLog);
}

// The compressor's ratio: log law over 0.02..0.99, shown as 1 / (1 - v).
void SetUpRatio(IPlugParam* param)
{
    param->SetupDouble("Ratio", 0.02, 0.02, 0.99, 0.01, /*automate=*/true, /*meta=*/false, "", "Ratio");
    param->SetLaw(kLawLog);
    // The format prints one decimal before ":1", and the text at 0.99 makes the maximum read
    // "OO:1" without a unit.
    param->SetDisplayFormat("%2.1f:1");
    param->AddDisplayText(0.99, "OO:1", /*showUnits=*/false);
}

// A signed gain: linear over -18..18 dB, one decimal.
void SetUpGain(IPlugParam* param)
{
    param->SetupDouble("Input", 0.0, -18.0, 18.0, 0.1, /*automate=*/true, /*meta=*/false, "dB", "Input");
}

// A switch between two shapes.
void SetUpShape(IPlugParam* param)
{
    // Each display text is tied to the value it replaces, 0 and 1.
    param->SetupEnum("LoShape", 0, 1, /*automate=*/true, /*meta=*/false, "", "LoShape");
    param->AddDisplayText(0.0, "Shelf", /*showUnits=*/true);
    param->AddDisplayText(1.0, "Hi-pass", /*showUnits=*/true);
}
} // namespace

// At a control value the text is the parameter's display, with its unit,
// at the control's position: the middle of 20..1000 Hz under the log law is
// sqrt(20 * 1000) = 141.42 Hz, not the linear 510.
TEST(ParamControl, ShowsTheParametersDisplayAtThePosition)
{
    // power gets a bool setup with no display texts, yet it reads Off and On.
    IPlugParam frequency, ratio, shape, power, gain;
    SetUpFrequency(&frequency);
    SetUpRatio(&ratio);
    SetUpShape(&shape);
    SetUpGain(&gain);
    power.SetupBool("Power", true, /*automate=*/true, /*meta=*/false, "", "Power");
    struct Case
    {
        const IPlugParam* param;
        std::int32_t value;
        const char* text;
    };
    // Values from 20 * 50^t, 1 / (1 - 0.02 * 49.5^t) and -18 + 36 t,
    // t = (value + 2^31) / (2^32 - 1); the ends are the range's own, and
    // one value below the middle (-4.2e-9 dB) reads as zero does.
    const Case cases[] = {
        {&frequency, 0, "141 Hz"},   {&frequency, -1073741824, "53 Hz"},
        {&frequency, kMin, "20 Hz"}, {&frequency, kMax, "1000 Hz"},
        {&ratio, 0, "1.2:1"},        {&ratio, kMin, "1.0:1"},
        {&ratio, kMax, "OO:1"},      {&shape, kMin, "Shelf"},
        {&shape, kMax, "Hi-pass"},   {&power, kMin, "Off"},
        {&power, kMax, "On"},        {&gain, -1, "0 dB"},
        {&gain, kMin, "-18.0 dB"},   {&gain, kMax, "+18.0 dB"},
    };
    // A quarter of the span (t ≈ 0.25, from -1073741824) is 20 * 50^0.25 ≈ 53.2 Hz. For the ratio,
    // value 0 gives 1 / (1 - 0.02 * sqrt(49.5)) ≈ 1.16, shown as "1.2:1".
    for (const Case& c : cases)
    {
        const CPluginControl_Param control(kFirstParameterID, *c.param);
        EXPECT_EQ(ValueText(control, 31, c.value), c.text) << c.param->Name() << " " << c.value;
    }
}

// A text that does not fit the host's length loses its unit, then shows
// "*"; nothing is written past length + 1 bytes.
TEST(ParamControl, TextsFitTheHostsLength)
{
    IPlugParam frequency;
    SetUpFrequency(&frequency);
    const CPluginControl_Param control(kFirstParameterID, frequency);
    // "141 Hz" fits length 6 exactly; at 5 the unit goes, and at 2 even "141" is too long, so it
    // becomes "*".
    const std::pair<std::int32_t, const char*> cases[] = {{6, "141 Hz"}, {5, "141"}, {3, "141"},
                                                          {2, "*"},      {1, "*"},   {0, ""}};
    for (const auto& [length, text] : cases)
        EXPECT_EQ(ValueText(control, length, 0), text) << length;
    char untouched = 'x';
    control.GetValueString(&untouched, -1, 0);
    EXPECT_EQ(untouched, 'x');
    // A null buffer is passed; the test only checks that the call returns.
    control.GetValueString(nullptr, 31, 0);
}

// A typed text is read as the parameter reads its display, then placed at
// the parameter's position: "141" is 141 Hz (position ln(141 / 20) /
// ln 50), not 32.4 Hz. The control value is the one whose text shows the
// typed value again, so that a display that cuts its decimals shows it as
// typed.
TEST(ParamControl, ReadsTypedTextsAtTheParametersPosition)
{
    IPlugParam frequency, ratio, shape;
    SetUpFrequency(&frequency);
    SetUpRatio(&ratio);
    SetUpShape(&shape);
    struct Case
    {
        const IPlugParam* param;
        const char* typed;
        std::int32_t value; // or the parser's error code
    };
    // floor(x * (2^32 - 1) + 0.5) - 2^31 of the positions, one more where
    // that value's text shows another number: 100 Hz (the nearest gives
    // 99.99999998, shown as "99 Hz"); 4:1 keeps the nearest (0.7499999999
    // shows "4.0:1").
    const Case cases[] = {
        {&frequency, "141", -3275976},     {&frequency, " 141 hz ", -3275976},
        {&frequency, "0.1k", -380499356},  {&frequency, "100 Hz", -380499356},
        {&frequency, "5000", kMax},        {&frequency, "5", kMin},
        {&frequency, "loud", kErrUnknown}, {&frequency, "", kErrUnknown},
        {&ratio, "4:1", 1841889700},       {&ratio, "oo:1", kMax},
        {&ratio, "100:1", kMax},           {&ratio, "-2:1", kMin},
        {&ratio, "-1e-5", kMin},           {&ratio, "0", kMin},
        {&shape, "hi-pass", kMax},         {&shape, "Shelf", kMin},
        {&shape, "Notch", kErrUnknown},
    };
    // For example, 141 Hz sits at ln(141 / 20) / ln 50 ≈ 0.49924, and floor(0.49924 * (2^32 - 1) +
    // 0.5) - 2^31 ≈ -3275976. Text the parameter cannot read gives kErrUnknown, and values past
    // either end clamp.
    for (const Case& c : cases)
    {
        const CPluginControl_Param control(kFirstParameterID, *c.param);
        const Parsed parsed = Parse(control, c.typed);
        // A nonzero code replaces the value, so one column holds both outcomes.
        EXPECT_EQ(parsed.code ? parsed.code : parsed.value, c.value) << c.param->Name() << " \"" << c.typed << "\"";
    }
    const CPluginControl_Param control(kFirstParameterID, frequency);
    // The value chosen for "100 Hz" must print back as "100 Hz", not the "99 Hz" that the nearest
    // value would give.
    EXPECT_EQ(ValueText(control, 31, control.ControlValueFromString("100 Hz")), "100 Hz");
}

// The keys of the parameter's texts may be typed, beside a number's.
TEST(ParamControl, KeysOfTheParametersTexts)
{
    IPlugParam frequency, ratio, shape;
    SetUpFrequency(&frequency);
    SetUpRatio(&ratio);
    SetUpShape(&shape);
    struct Case
    {
        const IPlugParam* param;
        const char* valid;
        const char* invalid;
    };
    // Frequency takes number keys, 'k' and its unit's letters in either case. Ratio takes ':' and
    // the letters of "OO:1". Shape takes the letters and '-' of its texts in either case. '#'
    // suits none of them.
    const Case cases[] = {
        {&frequency, "0123456789.+- HhZzkK", "#:pO"},
        {&ratio, "0123456789.:Oo", "#Hz"},
        {&shape, "ShelfHI-PASS", "#:z"},
    };
    for (const Case& c : cases)
    {
        const CPluginControl_Param control(kFirstParameterID, *c.param);
        // Each key of the string is checked on its own.
        for (const char* key = c.valid; *key; ++key)
            EXPECT_TRUE(control.IsValidKey(*key)) << c.param->Name() << " '" << *key << "'";
        for (const char* key = c.invalid; *key; ++key)
            EXPECT_FALSE(control.IsValidKey(*key)) << c.param->Name() << " '" << *key << "'";
    }
}

// Values, default, steps and name stay those of the linear control over the
// parameter's range, so sessions and automation keep their meaning.
TEST(ParamControl, KeepsTheLinearControlsValues)
{
    IPlugParam frequency;
    SetUpFrequency(&frequency);
    const CPluginControl_Param control(kFirstParameterID, frequency);
    // The default's log-law position is turned into the real that a linear control over 20..1000
    // holds there, so both controls derive the same default control value.
    const double position = frequency.ToNormalized(75.89692);
    const CPluginControl_Linear linear(kFirstParameterID, "LoFreq", 20.0, 1000.0, 1.0, 20.0 + 980.0 * position,
                                       /*automatable=*/true, kPrefixUnit, kPrefixExa);
    EXPECT_EQ(control.GetDefaultControlValue(), linear.GetDefaultControlValue());
    EXPECT_EQ(control.GetCurrentValue(), linear.GetCurrentValue());
    // 981 = (1000 - 20) / 1 + 1, the linear control's count.
    EXPECT_EQ(control.GetNumSteps(), 981);
    // Control value to real follows the linear map, not the log law.
    EXPECT_EQ(control.ControlValueToReal(12345), linear.ControlValueToReal(12345));
    // The name is the parameter's own, "LoFreq".
    EXPECT_EQ(FittingName(control, 31), "LoFreq");
    EXPECT_TRUE(control.IsAutomatable());
}
