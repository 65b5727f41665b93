/*
 * Converts a parameter's value to and from the host's 0..1 position, formats values as text and
 * reads typed text back. Setup* fixes the name, range, step and kind, and re-checks any law
 * already chosen against the new range. SetLaw picks a law whose constants PrepareLaw computes
 * once. FromNormalized and ToNormalized then apply a law if one is set, otherwise a custom curve
 * for plain doubles, otherwise a rule by kind. Display texts are kept in vectors, and a map from
 * value to vector index lets Format and UnitLabelFor find the text for an exact value quickly.
 */
#include "core/IPlugParam.h"
#include "core/Helpers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Positions from outside: NaN reads as 0, the rest is held to 0..1 (-0
// too becomes 0, which a host would show as "-0").
double Clamp01(double x)
{
    // The negated test also catches NaN, negatives and -0, since none of them is greater than 0.
    if (!(x > 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

// Digits after the point: how often the step must be multiplied by 10 to
// become whole, at most 6.
int DecimalsFromStep(double step)
{
    // Example: step 0.25 becomes 2.5 and then 25, so 2 decimals; step 1 or 0 gives 0. A step such
    // as 1/3 never becomes whole and stops at 6.
    int decimals = 0;
    while (decimals < 6 && step != std::floor(step))
    {
        step *= 10.0;
        ++decimals;
    }
    return decimals;
}

bool FinitePositive(double d)
{
    // Used for the exp and power laws, where an end that overflows to infinity or underflows to 0
    // would break the inverse log.
    return std::isfinite(d) && d > 0.0;
}

// The db law puts position 0.5 at this fraction of the range.
const double kDbMiddle = 0.75;

} // namespace

// A view into caller-owned text with surrounding whitespace cut off; nothing is copied, so the
// text must outlive it.
struct IPlugParam::TrimmedText
{
    const char* begin;
    const char* end;

    explicit TrimmedText(const char* text) : TrimmedText(text, text + std::strlen(text)) {}
    TrimmedText(const char* from, const char* to) : begin(from), end(to)
    {
        while (begin < end && std::isspace(static_cast<unsigned char>(*begin)))
            ++begin;
        while (end > begin && std::isspace(static_cast<unsigned char>(end[-1])))
            --end;
    }
    bool Empty() const { return begin == end; }
    // Equal length first, then a case-insensitive byte-by-byte compare, so "ON" equals " on ".
    bool Equals(const TrimmedText& other) const
    {
        if (end - begin != other.end - other.begin)
            return false;
        for (std::ptrdiff_t i = 0; i < end - begin; ++i)
        {
            if (std::tolower(static_cast<unsigned char>(begin[i])) !=
                std::tolower(static_cast<unsigned char>(other.begin[i])))
                return false;
        }
        return true;
    }
};

IPlugParam::IPlugParam() : mData(128)
{
}

IPlugParam::~IPlugParam() = default;

template <typename Entry>
const Entry* IPlugParam::FindText(const std::vector<Entry>& list, const ValueIndex& index, double v)
{
    // Every key would compare as equivalent to NaN.
    if (std::isnan(v))
        return nullptr;
    // Lookup is by exact double, so 0.5000001 does not find the text added for 0.5.
    const ValueIndex::const_iterator found = index.find(v);
    return found == index.end() ? nullptr : &list[found->second];
}

template <typename Entry>
Entry* IPlugParam::AddText(std::vector<Entry>* list, ValueIndex* index, double v)
{
    // The list itself is not const: the entry may change.
    if (const Entry* existing = FindText(*list, *index, v))
        return const_cast<Entry*>(existing);
    // A value already present returns its existing entry, so AddDisplayText overwrites that text
    // instead of adding a duplicate.
    Entry entry{};
    entry.value = v;
    list->push_back(entry);
    // A NaN entry is kept in the list but never indexed, so FindText never returns it, although
    // ValueOfDisplayText still scans it.
    if (!std::isnan(v))
    {
        try
        {
            index->emplace(v, list->size() - 1);
        }
        catch (...)
        {
            // If the index cannot take the entry, the list is rolled back so that list and index
            // stay matched.
            list->pop_back();
            throw;
        }
    }
    // The pointer is into the vector and goes stale after the next AddText on the same list.
    return &list->back();
}

bool IPlugParam::PrepareLaw(ParamLaw law, double min, double max, LawConstants* out)
{
    // Constants are built locally and copied to out only on success, so a rejected law leaves the
    // previous constants in place.
    LawConstants c;
    bool ok = true;
    switch (law)
    {
    case kLawNone:
    case kLawLinear:
    case kLawCustom:
    case kLawStandard:
        break;
    // A min or max at or below 0 gives -inf or NaN here and the law is refused.
    case kLawLog:
        c.lo = std::log(min);
        c.hi = std::log(max);
        ok = std::isfinite(c.lo) && std::isfinite(c.hi);
        break;
    case kLawLog2:
        c.lo = std::log(min) / std::log(2.0);
        c.hi = std::log(max) / std::log(2.0);
        ok = std::isfinite(c.lo) && std::isfinite(c.hi);
        break;
    case kLawLog10:
        c.lo = std::log10(min);
        c.hi = std::log10(max);
        ok = std::isfinite(c.lo) && std::isfinite(c.hi);
        break;
    case kLawExp:
        c.lo = std::exp(min);
        c.hi = std::exp(max);
        ok = FinitePositive(c.lo) && FinitePositive(c.hi);
        break;
    case kLawPower2:
        c.lo = std::pow(2.0, min);
        c.hi = std::pow(2.0, max);
        c.invLn2 = 1.0 / std::log(2.0);
        ok = FinitePositive(c.lo) && FinitePositive(c.hi);
        break;
    case kLawPower10:
        c.lo = std::pow(10.0, min);
        c.hi = std::pow(10.0, max);
        ok = FinitePositive(c.lo) && FinitePositive(c.hi);
        break;
    case kLawDiscrete:
    {
        // Smallest power of two not below the whole part of the range.
        const int whole = TruncateToInt(max - min);
        // Example: min 0, max 5 gives whole 5 and size 8, so position 0.5 maps to 4 and position 1
        // would map to 8, which is held at 5.
        long long size = 1;
        while (size < whole)
            size <<= 1;
        c.size = static_cast<double>(size);
        break;
    }
    case kLawSquare:
        c.range = max - min;
        // A zero range stores 0 instead of dividing; ToNormalized tests range == 0 before it uses
        // invRange.
        c.invRange = c.range != 0.0 ? 1.0 / c.range : 0.0;
        break;
    case kLawDb:
    {
        const double t = 1.0 / kDbMiddle - 1.0;
        c.a = t * t;
        c.aMinus1 = c.a - 1.0;
        c.invAMinus1 = 1.0 / c.aMinus1;
        c.invLnA = 1.0 / std::log(c.a);
        c.range = max - min;
        c.invRange = c.range != 0.0 ? 1.0 / c.range : 0.0;
        break;
    }
    default:
        // Any law value outside the list is refused rather than silently mapped.
        ok = false;
        break;
    }
    if (ok)
        *out = c;
    return ok;
}

bool IPlugParam::SetupDouble(const char* name, double defaultValue, double min, double max, double step, bool automate,
                             bool meta, const char* label, const char* shortName)
{
    // Only an unset kind is changed, so the kind set by SetupInt, SetupEnum or SetupBool survives
    // their call into here.
    if (mKind == kParamUnset)
        mKind = kParamDouble;
    CopyText(mName, name, static_cast<int>(sizeof mName));
    CopyText(mLabel, label, static_cast<int>(sizeof mLabel));
    CopyText(mShortName, shortName, static_cast<int>(sizeof mShortName));
    mMin = min;
    mValue = mDefault = defaultValue;
    // Keeps the range at least one step wide: min 0, max 0, step 1 gives max 1.
    mMax = std::max(max, min + step);
    mAutomate = automate;
    mMeta = meta;
    mStep = step;
    mDecimals = DecimalsFromStep(step);

    // A law chosen earlier is re-prepared for the new range; if it no longer fits, both law and
    // constants are reset and false returned.
    if (PrepareLaw(mLaw, mMin, mMax, &mLawConstants))
        return true;
    // The new range does not suit the law: fall back to mapping by kind.
    mLaw = kLawNone;
    mLawConstants = LawConstants();
    return false;
}

bool IPlugParam::SetupInt(const char* name, int defaultValue, int min, int max, bool automate, bool meta,
                          const char* label, const char* shortName)
{
    if (mKind == kParamUnset)
        mKind = kParamInt;
    // Step 1 gives 0 decimals, so integers print without a point.
    return SetupDouble(name, defaultValue, min, max, 1.0, automate, meta, label, shortName);
}

bool IPlugParam::SetupEnum(const char* name, int defaultValue, int max, bool automate, bool meta, const char* label,
                           const char* shortName)
{
    if (mKind == kParamUnset)
        mKind = kParamEnum;
    return SetupDouble(name, defaultValue, 0.0, max, 1.0, automate, meta, label, shortName);
}

bool IPlugParam::SetupBool(const char* name, bool defaultValue, bool automate, bool meta, const char* label,
                           const char* shortName)
{
    if (mKind == kParamUnset)
        mKind = kParamBool;
    const bool ok = SetupDouble(name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, automate, meta, label, shortName);
    // Added even when setup failed; a second SetupBool overwrites these entries instead of
    // doubling them.
    AddDisplayText(0.0, "Off", /*showUnits=*/true);
    AddDisplayText(1.0, "On", /*showUnits=*/true);
    return ok;
}

bool IPlugParam::SetLaw(ParamLaw law)
{
    // On failure both the law and its constants stay as they were.
    if (!PrepareLaw(law, mMin, mMax, &mLawConstants))
        return false;
    mLaw = law;
    return true;
}

double IPlugParam::LinearFromNormalized(double x) const
{
    return mMin + (mMax - mMin) * x;
}

double IPlugParam::LinearToNormalized(double v) const
{
    // A zero-width range reports the top position instead of dividing by zero.
    if (mMin == mMax)
        return 1.0;
    return (v - mMin) / (mMax - mMin);
}

bool IPlugParam::FollowsCurve() const
{
    // A custom curve is followed only with no specific law and a plain double or unset kind.
    const bool lawByKind = mLaw == kLawNone || mLaw == kLawCustom || mLaw == kLawStandard;
    return lawByKind && mCustomCurve && (mKind == kParamDouble || mKind == kParamUnset);
}

double IPlugParam::InRange(double v) const
{
    // NaN fails v >= mMin and so becomes mMin.
    if (!(v >= mMin))
        return mMin;
    return v > mMax ? mMax : v;
}

double IPlugParam::ValueAtPosition(double x, double v) const
{
    // A law's rounding lands a hair off its ends (the log law gives
    // 19.999999999999996 for 20): the ends of the travel are the range's own.
    if (x <= 0.0)
        return mMin;
    if (x >= 1.0)
        return mMax;
    return InRange(v);
}

double IPlugParam::ValueByLaw(double x) const
{
    const LawConstants& c = mLawConstants;
    switch (mLaw)
    {
    case kLawLinear:
        return LinearFromNormalized(x);
    case kLawLog:
        return std::exp(c.lo + (c.hi - c.lo) * x);
    case kLawLog2:
        return std::pow(2.0, c.lo + (c.hi - c.lo) * x);
    case kLawLog10:
        return std::pow(10.0, c.lo + (c.hi - c.lo) * x);
    case kLawExp:
        // The inverse of exp: a linear blend of exp(min) and exp(max), then log.
        return std::log(c.lo + (c.hi - c.lo) * x);
    case kLawPower2:
        return std::log(c.lo + (c.hi - c.lo) * x) * c.invLn2;
    case kLawPower10:
        return std::log10(c.lo + (c.hi - c.lo) * x);
    case kLawDiscrete:
        // The power-of-two size reaches past the range: FromNormalized
        // holds it at max.
        return TruncateToInt(c.size * x + mMin);
    case kLawSquare:
        return mMin + c.range * x * x;
    case kLawDb:
        return mMin + c.range * (std::pow(c.a, x) - 1.0) * c.invAMinus1;
    default:
        break;
    }

    // Mapping by kind.
    switch (mKind)
    {
    case kParamBool:
        return x >= 0.5 ? 1.0 : 0.0;
    case kParamInt:
    case kParamEnum:
        // Rounds half up: min 0, max 4, x 0.6 gives 2.4, then floor(2.9) = 2.
        return TruncateToInt(std::floor(LinearFromNormalized(x) + 0.5));
    default:
        return LinearFromNormalized(x);
    }
}

double IPlugParam::FromNormalized(double x) const
{
    x = Clamp01(x);
    // A custom curve keeps its own ends.
    if (FollowsCurve())
        return InRange(CurveValueAt(x));
    // The law or kind result goes through ValueAtPosition, which pins x 0 and 1 to exactly min and
    // max.
    return ValueAtPosition(x, ValueByLaw(x));
}

void IPlugParam::SetFromNormalized(double x)
{
    mValue = FromNormalized(x);
}

double IPlugParam::ToNormalized(double v) const
{
    v = InRange(v);

    const LawConstants& c = mLawConstants;
    double x;
    switch (mLaw)
    {
    case kLawLinear:
        x = LinearToNormalized(v);
        break;
    case kLawLog:
        x = c.lo == c.hi ? 1.0 : (std::log(v) - c.lo) / (c.hi - c.lo);
        break;
    case kLawLog2:
        x = c.lo == c.hi ? 1.0 : (std::log(v) / std::log(2.0) - c.lo) / (c.hi - c.lo);
        break;
    case kLawLog10:
        x = c.lo == c.hi ? 1.0 : (std::log10(v) - c.lo) / (c.hi - c.lo);
        break;
    case kLawExp:
        x = c.lo == c.hi ? 1.0 : (std::exp(v) - c.lo) / (c.hi - c.lo);
        break;
    case kLawPower2:
        x = c.lo == c.hi ? 1.0 : (std::pow(2.0, v) - c.lo) / (c.hi - c.lo);
        break;
    case kLawPower10:
        x = c.lo == c.hi ? 1.0 : (std::pow(10.0, v) - c.lo) / (c.hi - c.lo);
        break;
    case kLawDiscrete:
        // Example: min 0, size 8, value 5 gives 0.625; positions above that are never reached.
        x = (v - mMin) / c.size;
        break;
    case kLawSquare:
        x = c.range == 0.0 ? 1.0 : std::sqrt((v - mMin) * c.invRange);
        break;
    case kLawDb:
        x = c.range == 0.0 ? 1.0 : std::log(1.0 + c.aMinus1 * (v - mMin) * c.invRange) * c.invLnA;
        break;
    default:
        // The bool threshold is above 0.5 here but at least 0.5 in ValueByLaw, so 0.5 itself maps
        // to 0 but is read back as 1.
        if (mKind == kParamBool)
            x = v > 0.5 ? 1.0 : 0.0;
        else if (mCustomCurve)
            x = CurvePositionOf(v);
        else
            x = LinearToNormalized(v);
        break;
    }
    // Rounding, a range the discrete size does not cover or a curve without
    // points must not hand a host anything outside 0..1.
    return Clamp01(x);
}

double IPlugParam::NormalizedValue() const
{
    return ToNormalized(mValue);
}

void IPlugParam::Format(double v, bool normalised, bool useShortTexts, char* out, int outSize) const
{
    if (!out || outSize <= 0)
        return;
    const std::size_t size = static_cast<std::size_t>(outSize);

    // A position shows the value the parameter takes there, through its
    // law and its rule for switches and lists.
    if (normalised)
        v = FromNormalized(v);
    // Int, enum and bool values are turned into the whole number shown before the text lookup, so
    // their texts match whole values.
    if (mKind != kParamDouble)
        v = WholeNumberShown(v);

    // A matching text with nothing in it falls through to the number.
    const char* text = nullptr;
    if (useShortTexts)
    {
        if (const ShortDisplayText* t = FindText(mShortDisplayTexts, mShortDisplayIndex, v))
            text = t->text;
    }
    else if (const DisplayText* t = FindText(mDisplayTexts, mDisplayIndex, v))
    {
        text = t->text;
    }
    if (text && text[0] != '\0')
    {
        CopyText(out, text, static_cast<int>(size));
        return;
    }
    // A format such as "%2.1f:1" shows 1/(1 - v): v 0.5 prints "2.0:1".
    if (!useShortTexts && mDisplayFormat)
    {
        std::snprintf(out, size, mDisplayFormat, 1.0 / (1.0 - v));
        return;
    }

    // The printed digits decide what shows zero: a value that prints only
    // zeros ("-0.0", "+0") shows zero's own text, on either side of it.
    char number[kReadoutTextSize];
    if (mDecimals == 0)
    {
        // A range reaching below 0 forces a sign, so 3 prints as "+3".
        std::snprintf(number, sizeof number, mMin < 0.0 ? "%+d" : "%d", WholeNumberShown(v));
    }
    else
    {
        char format[16];
        // Builds the format from mDecimals: 2 decimals with a negative min gives "%+.2f".
        std::snprintf(format, sizeof format, mMin < 0.0 ? "%%+.%df" : "%%.%df", mDecimals);
        std::snprintf(number, sizeof number, format, v);
    }
    CopyText(out, ShowsOnlyZeros(number) ? "0" : number, static_cast<int>(size));
}

void IPlugParam::FormatValue(double v, bool normalised, char* out, int outSize) const
{
    Format(v, normalised, /*useShortTexts=*/false, out, outSize);
}

void IPlugParam::FormatValueShort(double v, bool normalised, char* out, int outSize) const
{
    Format(v, normalised, /*useShortTexts=*/true, out, outSize);
}

const char* IPlugParam::UnitLabel() const
{
    return UnitLabelFor(mValue);
}

const char* IPlugParam::UnitLabelFor(double v) const
{
    // Only a text added with showUnits false hides the label; Off and On from SetupBool keep it.
    if (const DisplayText* t = FindText(mDisplayTexts, mDisplayIndex, WholeNumberShown(v)))
        return t->showUnits ? mLabel : "";
    return mLabel;
}

void IPlugParam::FormatValueWithUnit(double v, char* out, int outSize) const
{
    FormatValue(v, /*normalised=*/false, out, outSize);
    const char* unit = UnitLabelFor(v);
    if (!out || outSize <= 0 || unit[0] == '\0')
        return;
    const std::size_t used = std::strlen(out);
    // The unit goes after a space only if at least one more character fits; snprintf cuts the
    // rest.
    if (used + 1 < static_cast<std::size_t>(outSize))
        std::snprintf(out + used, static_cast<std::size_t>(outSize) - used, " %s", unit);
}

bool IPlugParam::ValueFromDisplay(const char* text, double* v) const
{
    if (!text || !v)
        return false;
    const TrimmedText typed(text);
    double value;
    // Display texts are tried before numbers, so a text such as "Off" wins over parsing.
    if (!ValueOfDisplayText(typed, &value) && !ValueOfNumber(typed, &value))
        return false;
    // Typed values are rounded or thresholded by kind in the same way as positions, then held to
    // the range.
    if (mKind == kParamInt || mKind == kParamEnum)
        value = std::floor(value + 0.5);
    else if (mKind == kParamBool)
        value = value >= 0.5 ? 1.0 : 0.0;
    *v = InRange(value);
    return true;
}

double IPlugParam::TypedPosition(double v, const PositionGrid& grid) const
{
    // Enough for the roundings of every law: each step moves the value by
    // about one of its last digits.
    constexpr int kMostSteps = 64;
    // Starts at the grid position nearest the value's exact position, then walks the grid toward
    // v.
    const double nearest = grid.Nearest(ToNormalized(v));
    char typed[kReadoutTextSize];
    char shown[kReadoutTextSize];
    FormatValue(v, /*normalised=*/false, typed, sizeof typed);
    double x = nearest;
    for (int step = 0; step < kMostSteps; ++step)
    {
        const double at = FromNormalized(x);
        // Stops at the first position whose value equals v or prints the same text as v.
        if (at == v)
            return x;
        FormatValue(at, /*normalised=*/false, shown, sizeof shown);
        if (std::strcmp(shown, typed) == 0)
            return x;
        // Each step moves up when the value there is below v, otherwise down; Next returning x
        // unchanged ends the walk.
        const double next = grid.Next(x, at < v ? PositionGrid::kUp : PositionGrid::kDown);
        if (next == x)
            break;
        x = next;
    }
    // Without a match within the step limit, the nearest grid position is used.
    return nearest;
}

bool IPlugParam::ValueOfDisplayText(const TrimmedText& typed, double* value) const
{
    for (const DisplayText& t : mDisplayTexts)
    {
        // Empty texts are skipped; matching is trimmed and case-insensitive, and the first match
        // in insertion order wins.
        if (t.text[0] != '\0' && typed.Equals(TrimmedText(t.text)))
        {
            *value = t.value;
            return true;
        }
    }
    return false;
}

bool IPlugParam::ValueOfNumber(const TrimmedText& typed, double* value) const
{
    // Only plain decimal numbers: strtod would also take "inf", "nan" and hex.
    const char* start = typed.begin;
    const char* digits = (*start == '+' || *start == '-') ? start + 1 : start;
    // After an optional sign, a digit or point must follow, which rules out words and leading
    // spaces inside the number.
    if (!(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.'))
        return false;
    char* end = nullptr;
    double number = std::strtod(start, &end);
    // The parsed number must lie inside the trimmed text and be finite.
    if (end == start || end > typed.end || !std::isfinite(number))
        return false;
    // strtod reads "0x10" as hexadecimal; any x within the parsed part rejects it.
    if (std::find_if(start, static_cast<const char*>(end), [](char c) { return c == 'x' || c == 'X'; }) != end)
        return false;

    TrimmedText rest(end, typed.end);
    // A k suffix multiplies by 1000: "2.5 kHz" with label "Hz" gives 2500, and the remaining "Hz"
    // matches the label.
    if (!rest.Empty() && (*rest.begin == 'k' || *rest.begin == 'K'))
    {
        number *= 1000.0;
        rest = TrimmedText(rest.begin + 1, rest.end);
        if (!std::isfinite(number))
            return false;
    }
    // What is left must be empty, the unit label or the format's literal tail, compared without
    // case.
    if (!rest.Empty() && !rest.Equals(TrimmedText(mLabel)) && !rest.Equals(TrimmedText(DisplayFormatSuffix())))
        return false;

    // A display format shows 1 / (1 - v), which runs from 0 up as v rises
    // to 1: invert it. Nothing at or below 0 is ever shown; it lies below
    // the whole range ("-2:1" is the bottom of a ratio, not its top).
    if (mDisplayFormat)
        number = number <= 0.0 ? -HUGE_VAL : 1.0 - 1.0 / number;
    *value = number;
    return true;
}

const char* IPlugParam::DisplayFormatSuffix() const
{
    // The literal text after the format's one conversion ("%2.1f:1" -> ":1").
    if (!mDisplayFormat)
        return "";
    const char* p = std::strchr(mDisplayFormat, '%');
    if (!p)
        return "";
    // strpbrk skips flags, width and precision and stops at the conversion letter, whose following
    // text is returned.
    const char* conversion = std::strpbrk(p + 1, "diouxXeEfFgGaA");
    return conversion ? conversion + 1 : "";
}

void IPlugParam::Range(double* min, double* max) const
{
    if (min)
        *min = mMin;
    if (max)
        *max = mMax;
}

void IPlugParam::AddDisplayText(double v, const char* text, bool showUnits)
{
    DisplayText* t = AddText(&mDisplayTexts, &mDisplayIndex, v);
    // The text is copied into the entry and cut to the entry's field size.
    CopyText(t->text, text, static_cast<int>(sizeof t->text));
    t->showUnits = showUnits;
}

void IPlugParam::AddShortDisplayText(int v, const char* text)
{
    ShortDisplayText* t = AddText(&mShortDisplayTexts, &mShortDisplayIndex, v);
    CopyText(t->text, text, static_cast<int>(sizeof t->text));
}

const DisplayText* IPlugParam::DisplayTextAt(int index) const
{
    if (index < 0 || index >= DisplayTextCount())
        return nullptr;
    return &mDisplayTexts[static_cast<std::size_t>(index)];
}

const char* IPlugParam::DisplayTextFor(double v) const
{
    const DisplayText* t = FindText(mDisplayTexts, mDisplayIndex, v);
    return t ? t->text : "";
}

// Unlike ValueOfDisplayText, this is an exact, case-sensitive match without trimming, and it
// yields the value as an int.
bool IPlugParam::ValueForDisplayText(const char* text, int* v) const
{
    if (!text)
        return false;
    for (const DisplayText& t : mDisplayTexts)
    {
        if (std::strcmp(t.text, text) == 0)
        {
            if (v)
                *v = TruncateToInt(t.value);
            return true;
        }
    }
    return false;
}

void IPlugParam::AddCurvePoint(const CurvePoint& point)
{
    auto it = mCurve.begin();
    // Keeps the curve sorted by x; a point is inserted before any existing points with the same x.
    while (it != mCurve.end() && it->x < point.x)
        ++it;
    mCurve.insert(it, point);
}

const CurvePoint* IPlugParam::CurvePointAt(int index) const
{
    if (index < 0 || index >= CurvePointCount())
        return nullptr;
    return &mCurve[static_cast<std::size_t>(index)];
}

// Piecewise-linear lookup along the curve from one coordinate to the other:
// -1 with fewer than two points, the end points' values beyond the ends.
static double InterpolateCurve(const std::vector<CurvePoint>& curve, double in, double CurvePoint::*from,
                               double CurvePoint::*to)
{
    const std::size_t n = curve.size();
    if (n < 2)
        return -1.0;
    if (in <= curve[0].*from)
        return curve[0].*to;
    if (in >= curve[n - 1].*from)
        return curve[n - 1].*to;
    for (std::size_t i = 1; i < n; ++i)
    {
        const CurvePoint& p = curve[i];
        if (in == p.*from)
            return p.*to;
        if (in < p.*from)
        {
            // Here the previous point lies strictly below in.
            const CurvePoint& q = curve[i - 1];
            // Example: q (0, 0), p (1, 10) and input 0.25 give 2.5.
            return q.*to + (p.*to - q.*to) * (in - q.*from) / (p.*from - q.*from);
        }
    }
    return curve[n - 1].*to;
}

double IPlugParam::CurveValueAt(double x) const
{
    return InterpolateCurve(mCurve, x, &CurvePoint::x, &CurvePoint::y);
}

double IPlugParam::CurvePositionOf(double v) const
{
    // The search uses y as the key, so it reads correctly only when y rises along with x.
    return InterpolateCurve(mCurve, v, &CurvePoint::y, &CurvePoint::x);
}
