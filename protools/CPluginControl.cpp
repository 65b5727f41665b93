/*
 * Converts between the host's 32-bit control values and real or integer ranges, and implements the
 * control kinds built on that mapping: continuous controls with metric prefixes and a unit, linear
 * controls with a step count, controls backed by an IPlugParam, integer controls and on/off
 * switches. Each kind pairs a parser (ControlValueFromString, which raises CDAEError(kErrUnknown)
 * on text it rejects) with a formatter (GetValueString, which writes at most length characters
 * plus a terminator) and a key filter (IsValidKey) for typed entry. Defaults are kept in the
 * control's own units and converted through the subclass's mapping whenever a control value is
 * needed.
 */
#include "protools/CPluginControl.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Helpers.h"
#include "core/IPlugParam.h"
#include "protools/CDAEError.h"
#include "protools/GroupRoutines.h"

namespace
{
// A metric prefix as typed and shown, with the factor a number carrying it is scaled by.
struct Prefix
{
    const char* text;
    double multiplier;
};

// Entries 1 to 12 of the prefix table.
constexpr Prefix kPrefixes[] = {{"f", 1e-15}, {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3}, {"", 1.0},
                                {"k", 1e3},   {"M", 1e6},   {"G", 1e9},  {"T", 1e12}, {"P", 1e15}, {"E", 1e18}};
constexpr int kPrefixCount = static_cast<int>(sizeof kPrefixes / sizeof kPrefixes[0]);

// Entries are 1-based: entry 1 is "f", entry 6 the empty prefix with factor 1, entry 12 "E";
// callers keep entry within 1..kPrefixCount.
const Prefix& PrefixAt(int entry)
{
    return kPrefixes[entry - 1];
}

// u into 0..1; NaN gives 0.
double ClampPosition(double u)
{
    // The negated test catches NaN as well as negatives, so a 0/0 position from equal range ends
    // lands on 0.
    if (!(u >= 0.0))
        return 0.0;
    return u > 1.0 ? 1.0 : u;
}

// At most length characters of text and a terminator into out (length + 1
// bytes); nothing for a negative length.
void CopyCut(char* out, std::int32_t length, const std::string& text)
{
    if (!out || length < 0)
        return;
    // n is the smaller of the text size and length, so out must hold length + 1 bytes for the
    // terminator.
    const std::size_t n = text.size() < static_cast<std::size_t>(length) ? text.size() : length;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// x in fixed notation with decimals digits after the point.
std::string FixedText(double x, int decimals)
{
    // The first call only measures; the second writes into a buffer one byte longer for the
    // terminator, which the resize then drops.
    const int size = std::snprintf(nullptr, 0, "%.*f", decimals, x);
    if (size <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(&text[0], text.size(), "%.*f", decimals, x);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

std::int64_t Length(const std::string& text)
{
    return static_cast<std::int64_t>(text.size());
}

bool IsEditingKey(std::int16_t character)
{
    return character == kKeyBackspace || character == kKeyEdit28 || character == kKeyEdit29;
}

bool IsDigitKey(std::int16_t character)
{
    return character >= '0' && character <= '9';
}

// Each byte is compared as unsigned against character; an empty set never matches.
bool ContainsKey(const char* characters, std::int16_t character)
{
    for (const char* c = characters; *c; ++c)
        if (static_cast<unsigned char>(*c) == character)
            return true;
    return false;
}

// Equal only when both strings end together: "on" matches "On", but "On" does not match "Onx".
bool EqualIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The parameter's default as a plain value on its linear control: the
// value at the position the parameter's law gives its default.
double LinearDefault(const IPlugParam& param)
{
    // For example, a default at position 0.25 on a 20..20000 parameter gives 20 + 19980 × 0.25 =
    // 5015.
    const double position = param.ToNormalized(param.DefaultValue());
    return param.Min() + (param.Max() - param.Min()) * position;
}

// text's characters, each in both cases, appended to keys.
void AddKeysOf(const char* text, std::string* keys)
{
    for (const char* c = text; *c; ++c)
    {
        const unsigned char key = static_cast<unsigned char>(*c);
        keys->push_back(static_cast<char>(std::tolower(key)));
        keys->push_back(static_cast<char>(std::toupper(key)));
    }
}

// Whether text fits length characters.
bool Fits(const char* text, std::int32_t length)
{
    // A negative length never fits, since every strlen is at least 0.
    return static_cast<std::int64_t>(std::strlen(text)) <= length;
}
} // namespace

// ---- mappings

double ControlValueToRange(std::int32_t value, double minimum, double maximum)
{
    // The normalized position is spread linearly from minimum to maximum, so minimum above maximum
    // gives a reversed range.
    return minimum + (maximum - minimum) * ControlValueToNormalized(value);
}

std::int32_t RangeToControlValue(double x, double minimum, double maximum)
{
    // x is held between the two ends whatever their order; with equal ends the position is 0/0,
    // which ClampPosition turns into 0. Adding 0.5 before floor rounds to the nearest control
    // value.
    const double low = minimum < maximum ? minimum : maximum;
    const double high = minimum < maximum ? maximum : minimum;
    if (x < low)
        x = low;
    if (x > high)
        x = high;
    const double u = ClampPosition((x - minimum) / (maximum - minimum));
    return static_cast<std::int32_t>(std::floor(kControlValueSpan * u - kControlValueOffset + 0.5));
}

std::int32_t ControlValueToInt(std::int32_t value, std::int32_t minimum, std::int32_t maximum)
{
    const double low = minimum;
    // The range is taken in double so that maximum − minimum cannot overflow, as with
    // INT32_MIN..INT32_MAX; the floor of value + 0.5 rounds to the nearest integer.
    const double range = static_cast<double>(maximum) - low;
    return static_cast<std::int32_t>(std::floor(low + range * ControlValueToNormalized(value) + 0.5));
}

std::int32_t IntToControlValue(std::int32_t i, std::int32_t minimum, std::int32_t maximum)
{
    const std::int32_t low = minimum < maximum ? minimum : maximum;
    const std::int32_t high = minimum < maximum ? maximum : minimum;
    if (i < low)
        i = low;
    if (i > high)
        i = high;
    // Equal ends give position 0. Unlike RangeToControlValue, the cast truncates toward zero
    // instead of rounding.
    const double u = minimum == maximum ? 0.0
                                        : (static_cast<double>(i) - static_cast<double>(minimum)) /
                                              (static_cast<double>(maximum) - static_cast<double>(minimum));
    return static_cast<std::int32_t>(kControlValueSpan * ClampPosition(u) - kControlValueOffset);
}

// ---- CPluginControl

void CPluginControl::DefaultFromControlValue(std::int32_t /*value*/)
{
}

std::int32_t CPluginControl::Routine82() const
{
    return 0;
}

std::int32_t CPluginControl::Routine89() const
{
    return 0;
}

// ---- CPluginControl_Continuous

CPluginControl_Continuous::CPluginControl_Continuous(FourCharCode id, const char* nameList, double minimum,
                                                     double maximum, double defaultValue, bool automatable,
                                                     int firstPrefix, int lastPrefix)
    : mID(id), mNameList(nameList ? nameList : ""), mMinimum(minimum), mMaximum(maximum), mDefault(defaultValue),
      mAutomatable(automatable)
{
    // A range outside the table, or backwards, is no range.
    if (firstPrefix >= 1 && lastPrefix <= kPrefixCount && firstPrefix <= lastPrefix)
    {
        // Only a range of entries inside the table, in order, is stored; otherwise both members
        // keep their initial values.
        mFirstPrefix = firstPrefix;
        mLastPrefix = lastPrefix;
    }
}

std::int32_t CPluginControl_Continuous::GetDefaultControlValue() const
{
    // The default is held as a real and converted through the subclass's RealToControlValue each
    // time.
    return RealToControlValue(mDefault);
}

void CPluginControl_Continuous::DefaultFromControlValue(std::int32_t value)
{
    mDefault = ControlValueToReal(value);
}

void CPluginControl_Continuous::SetRange(double minimum, double maximum)
{
    mMinimum = minimum;
    mMaximum = maximum;
}

void CPluginControl_Continuous::SetDigits(std::int32_t digits)
{
    // Digits are held within 0..kMaxDigits.
    mDigits = digits < 0 ? 0 : (digits > kMaxDigits ? kMaxDigits : digits);
}

void CPluginControl_Continuous::SetUnit(const char* unit)
{
    mUnit = unit ? unit : "";
}

std::int32_t CPluginControl_Continuous::ControlValueFromString(const char* text) const
{
    if (!text)
        throw CDAEError(kErrUnknown);
    char* end = nullptr;
    // Text without a leading number, or with an infinite or NaN one, is rejected.
    double number = std::strtod(text, &end);
    if (end == text || !std::isfinite(number))
        throw CDAEError(kErrUnknown);

    // One word may follow the number, and nothing after it.
    const char* p = end;
    // After the number: blanks, at most one word, blanks, then the end. "1.5 kHz" and "1.5kHz"
    // both give 1.5 and the word "kHz"; "1.5 k Hz" is rejected.
    while (IsBlank(*p))
        ++p;
    const char* wordStart = p;
    while (*p && !IsBlank(*p))
        ++p;
    std::string word(wordStart, p);
    while (IsBlank(*p))
        ++p;
    if (*p)
        throw CDAEError(kErrUnknown);

    // The unit is stripped once from the end of the word, so with unit "Hz" the word "kHz" becomes
    // "k".
    if (!mUnit.empty() && word.size() >= mUnit.size() &&
        word.compare(word.size() - mUnit.size(), mUnit.size(), mUnit) == 0)
        word.erase(word.size() - mUnit.size());

    // With a prefix range the remaining word must equal a prefix text in the range exactly; an
    // empty word matches only when entry 6 is in range. "1.5 k" gives 1.5 × 1e3 = 1500. Without a
    // range, any word left is an error.
    if (HasPrefixRange())
    {
        int entry = mFirstPrefix;
        while (entry <= mLastPrefix && word != PrefixAt(entry).text)
            ++entry;
        if (entry > mLastPrefix)
            throw CDAEError(kErrUnknown);
        number *= PrefixAt(entry).multiplier;
    }
    else if (!word.empty())
        throw CDAEError(kErrUnknown);
    return RealToControlValue(number);
}

bool CPluginControl_Continuous::IsValidKey(std::int16_t character) const
{
    // Digits, sign, point and editing keys are always accepted, plus any character of an in-range
    // prefix or of the unit, case-sensitively.
    if (IsDigitKey(character) || ContainsKey(".+-", character) || IsEditingKey(character))
        return true;
    if (HasPrefixRange())
        for (int entry = mFirstPrefix; entry <= mLastPrefix; ++entry)
            if (ContainsKey(PrefixAt(entry).text, character))
                return true;
    return ContainsKey(mUnit.c_str(), character);
}

void CPluginControl_Continuous::NameFitting(char* out, std::int32_t length, std::int32_t /*ignored*/) const
{
    FitNameFromList(out, mNameList.c_str(), length);
}

void CPluginControl_Continuous::GetValueString(char* out, std::int32_t length, std::int32_t value) const
{
    double x = ControlValueToReal(value);
    int decimals = mDigits;

    // The prefix: the last entry of the range whose multiplier is below |x|,
    // never below the first entry.
    double multiplier = 1.0;
    std::string prefix;
    // For x = 1500 over entries 6..8: entry 6 (1) is below 1500, so the prefix is ""; entry 7
    // (1e3) is below, so "k"; entry 8 (1e6) stops the loop, giving "1.500 k". x = 1000 stops at
    // entry 7 and prints 1000 with no prefix. Zero keeps factor 1 and no prefix.
    if (x != 0.0 && HasPrefixRange())
    {
        multiplier = PrefixAt(mFirstPrefix).multiplier;
        prefix = PrefixAt(mFirstPrefix).text;
        for (int entry = mFirstPrefix; entry <= mLastPrefix; ++entry)
        {
            if (std::fabs(x) <= PrefixAt(entry).multiplier)
                break;
            multiplier = PrefixAt(entry).multiplier;
            prefix = PrefixAt(entry).text;
        }
    }
    std::string number = FixedText(x / multiplier, decimals);
    // Decimals are dropped one at a time until number and prefix fit length; at 0 decimals they
    // may still be too long.
    while (length < Length(number) + Length(prefix) && decimals > 0)
        number = FixedText(x / multiplier, --decimals);
    // The printed digits decide what shows zero: "-0.0" or, with the
    // decimals cut, "-0" shows zero's own text.
    if (ShowsOnlyZeros(number.c_str()))
    {
        number = FixedText(0.0, decimals);
        prefix.clear();
    }

    const std::int64_t n = Length(number);
    const std::int64_t p = Length(prefix);
    const std::int64_t u = Length(mUnit);
    std::string text;
    // The shapes are tried from fullest to barest: number, space, prefix and unit; then no space;
    // then no unit; then "*" in place of the number, keeping prefix and unit; finally "*" alone.
    // For length 6 with "1.5", "k" and "Hz", 7 characters do not fit but "1.5kHz" does.
    if (u > 0 && length >= n + 1 + p + u)
        text = number + " " + prefix + mUnit;
    else if (length >= n + p + u)
        text = number + prefix + mUnit;
    else if (length >= n + p)
        text = number + prefix;
    else if (u > 0 && length >= 1 + 1 + p + u)
        text = "* " + prefix + mUnit;
    else if (length >= 1 + p + u)
        text = "*" + prefix + mUnit;
    else if (length >= 1 + p)
        text = "*" + prefix;
    else
        text = "*";
    // CopyCut still cuts when even "*" exceeds length; length 0 leaves an empty string.
    CopyCut(out, length, text);
}

// ---- CPluginControl_Linear

CPluginControl_Linear::CPluginControl_Linear(FourCharCode id, const char* nameList, double minimum, double maximum,
                                             double step, double defaultValue, bool automatable, int firstPrefix,
                                             int lastPrefix)
    : CPluginControl_Continuous(id, nameList, minimum, maximum, defaultValue, automatable, firstPrefix, lastPrefix)
{
    // 0..10 with step 0.5 gives 21 steps, and step 3 gives 4.33, truncated to 4. A step that is
    // not positive, or a count that is NaN or past the 32-bit range, takes kFallbackStepCount.
    const double count = (maximum - minimum) / step + 1.0;
    if (step > 0.0 && count >= 1.0 && count < 2147483648.0)
        mNumSteps = static_cast<std::int32_t>(count);
    else
        mNumSteps = kFallbackStepCount;
    // The base is fully built by now, so GetDefaultControlValue maps through this class's linear
    // RealToControlValue.
    SetCurrentValue(GetDefaultControlValue());
}

std::int32_t CPluginControl_Linear::RealToControlValue(double real) const
{
    return RangeToControlValue(real, GetMinimum(), GetMaximum());
}

double CPluginControl_Linear::ControlValueToReal(std::int32_t value) const
{
    return ControlValueToRange(value, GetMinimum(), GetMaximum());
}

// ---- CPluginControl_Param

CPluginControl_Param::CPluginControl_Param(FourCharCode id, const IPlugParam& param)
    : CPluginControl_Linear(id, param.Name(), param.Min(), param.Max(), param.Step(), LinearDefault(param),
                            param.Automate(), kPrefixUnit, kPrefixExa),
      mParam(param)
{
    // Extra keys accepted while typing: space and k, and every character of the label, the display
    // texts and the formatted minimum and maximum, each in both cases.
    AddKeysOf(" k", &mTextKeys);
    AddKeysOf(param.Label(), &mTextKeys);
    for (int i = 0; i < param.DisplayTextCount(); ++i)
        AddKeysOf(param.DisplayTextAt(i)->text, &mTextKeys);
    char text[kReadoutTextSize];
    for (const double end : {param.Min(), param.Max()})
    {
        param.FormatValueWithUnit(end, text, sizeof text);
        AddKeysOf(text, &mTextKeys);
    }
}

std::int32_t CPluginControl_Param::ControlValueFromString(const char* text) const
{
    double plain = 0.0;
    // Text goes through the parameter's own display parsing, and the plain value through the
    // parameter's TypedPosition, not through the linear mapping used elsewhere in this class.
    if (!mParam.ValueFromDisplay(text, &plain))
        throw CDAEError(kErrUnknown);
    return NormalizedToControlValue(mParam.TypedPosition(plain, ControlValues()));
}

bool CPluginControl_Param::IsValidKey(std::int16_t character) const
{
    return CPluginControl_Linear::IsValidKey(character) || ContainsKey(mTextKeys.c_str(), character);
}

void CPluginControl_Param::GetValueString(char* out, std::int32_t length, std::int32_t value) const
{
    if (!out || length < 0)
        return;
    // The control value's position goes through the parameter's law. Text with the unit is tried
    // first, then the plain formatted value, and "*" when neither fits.
    const double plain = mParam.FromNormalized(ControlValueToNormalized(value));
    char text[kReadoutTextSize];
    mParam.FormatValueWithUnit(plain, text, sizeof text);
    if (!Fits(text, length))
        mParam.FormatValue(plain, /*normalised=*/false, text, sizeof text);
    CopyCut(out, length, Fits(text, length) ? text : "*");
}

// ---- CPluginControl_Discrete

CPluginControl_Discrete::CPluginControl_Discrete(FourCharCode id, const char* nameList, std::int32_t minimum,
                                                 std::int32_t maximum, std::int32_t defaultValue, bool automatable)
    : mID(id), mNameList(nameList ? nameList : ""), mMinimum(minimum), mMaximum(maximum), mDefault(defaultValue),
      mAutomatable(automatable)
{
    // The current value starts at the default, mapped over minimum..maximum.
    SetCurrentValue(IntToControlValue(defaultValue, minimum, maximum));
}

std::int32_t CPluginControl_Discrete::GetDefaultControlValue() const
{
    return IntToControlValue(mDefault, mMinimum, mMaximum);
}

void CPluginControl_Discrete::DefaultFromControlValue(std::int32_t value)
{
    mDefault = ControlValueToInt(value, mMinimum, mMaximum);
}

std::int32_t CPluginControl_Discrete::GetNumSteps() const
{
    // Counted in 64 bits: INT32_MIN..INT32_MAX would be 2^32 steps, which is capped at INT32_MAX.
    const std::int64_t steps = static_cast<std::int64_t>(mMaximum) - mMinimum + 1;
    return steps > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(steps);
}

std::int32_t CPluginControl_Discrete::ControlValueFromString(const char* text) const
{
    // Base-10 digits are read and any trailing text is ignored, so "12 steps" gives 12; null or no
    // digits give 0. The result is held in 32 bits here, then in the control's range by
    // IntToControlValue.
    long long i = text ? std::strtoll(text, nullptr, 10) : 0;
    if (i < INT32_MIN)
        i = INT32_MIN;
    if (i > INT32_MAX)
        i = INT32_MAX;
    return IntToControlValue(static_cast<std::int32_t>(i), mMinimum, mMaximum);
}

bool CPluginControl_Discrete::IsValidKey(std::int16_t character) const
{
    return IsDigitKey(character) || ContainsKey("+-.:|", character) || IsEditingKey(character);
}

void CPluginControl_Discrete::NameFitting(char* out, std::int32_t length, std::int32_t /*ignored*/) const
{
    FitNameFromList(out, mNameList.c_str(), length);
}

void CPluginControl_Discrete::GetValueString(char* out, std::int32_t length, std::int32_t value) const
{
    const std::string number = std::to_string(ControlValueToInt(value, mMinimum, mMaximum));
    // A number longer than length shows as "*".
    CopyCut(out, length, Length(number) > length ? std::string("*") : number);
}

// ---- CPluginControl_OnOff

CPluginControl_OnOff::CPluginControl_OnOff(FourCharCode id, const char* nameList, std::int32_t defaultValue,
                                           bool automatable, const char* onText, const char* offText)
    : CPluginControl_Discrete(id, nameList, /*minimum=*/0, /*maximum=*/1, defaultValue, automatable)
{
    // The given texts are used only as a pair; otherwise "On" and "Off". Each is cut to
    // kOnOffTextLength characters.
    const bool given = onText && offText;
    CopyCut(mOnText, kOnOffTextLength, given ? onText : "On");
    CopyCut(mOffText, kOnOffTextLength, given ? offText : "Off");
}

std::int32_t CPluginControl_OnOff::ControlValueFromString(const char* text) const
{
    // Only the on text, ignoring case, means on; null, the off text and anything else give off.
    const bool on = text && EqualIgnoringCase(text, mOnText);
    return IntToControlValue(on ? 1 : 0, GetMinimum(), GetMaximum());
}

bool CPluginControl_OnOff::IsValidKey(std::int16_t character) const
{
    return ContainsKey("Oon", character) || CPluginControl_Discrete::IsValidKey(character);
}

void CPluginControl_OnOff::GetValueString(char* out, std::int32_t length, std::int32_t value) const
{
    const bool on = ControlValueToInt(value, GetMinimum(), GetMaximum()) != 0;
    // Below 2 characters the state shows as "1" or "0"; length 1 fits one of those, and length 0
    // gives an empty string.
    if (length >= 2)
        CopyCut(out, length, on ? mOnText : mOffText);
    else
        CopyCut(out, length, on ? "1" : "0");
}
