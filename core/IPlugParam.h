// One parameter of a plug-in instance: kind, range, current plain value, the
// law that maps the value to and from the normalised position 0..1 in which
// hosts and controls talk, and the texts with which it is shown.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "core/GrowBuffer.h"
#include "core/PositionGrid.h"

enum ParamKind : int
{
    kParamUnset = 0,
    kParamBool = 1,
    kParamInt = 2,
    kParamEnum = 3,
    kParamDouble = 4
};

enum ParamLaw : int
{
    kLawNone = 0,
    kLawLinear = 1,
    kLawLog = 2,
    kLawLog2 = 3,
    kLawLog10 = 4,
    kLawExp = 5,
    kLawPower2 = 6,
    kLawPower10 = 7,
    kLawDiscrete = 8,
    kLawCustom = 9,
    kLawSquare = 10,
    kLawDb = 11,
    kLawStandard = 12
};

// A text shown in place of the number for one exact value.
struct DisplayText
{
    double value;
    char text[33];
    bool showUnits;
};

struct ShortDisplayText
{
    double value;
    char text[16];
};

// x is a normalised position, y a plain value.
struct CurvePoint
{
    double x;
    double y;
};

// Room for a readout: a display text or number and a unit label, each of
// at most 32 characters, with a space between and the terminator.
constexpr int kReadoutTextSize = 80;

class IPlugParam
{
public:
    IPlugParam();
    ~IPlugParam();
    IPlugParam(const IPlugParam&) = delete;
    IPlugParam& operator=(const IPlugParam&) = delete;

    // Set-up. Texts are cut to 32 (name, label) and 8 (short name)
    // characters; null reads as "". The default becomes the value unclamped.
    // They return false when the law already set cannot be prepared for the
    // new range; the law then falls back to kLawNone (mapping by kind).
    bool SetupDouble(const char* name, double defaultValue, double min, double max, double step, bool automate,
                     bool meta, const char* label, const char* shortName);
    bool SetupInt(const char* name, int defaultValue, int min, int max, bool automate, bool meta, const char* label,
                  const char* shortName);
    bool SetupEnum(const char* name, int defaultValue, int max, bool automate, bool meta, const char* label,
                   const char* shortName);
    bool SetupBool(const char* name, bool defaultValue, bool automate, bool meta, const char* label,
                   const char* shortName);

    // False when the law cannot be prepared for the current range (a log law
    // with min <= 0, constants that overflow, an unknown law); the previous
    // law then stays.
    bool SetLaw(ParamLaw law);

    // Host-thread paths: no allocation. Positions outside 0..1 are clamped,
    // NaN reads as 0; positions returned are always within 0..1. Values
    // from positions stay within min..max, positions 0 and 1 giving min and
    // max exactly (a custom curve gives its own ends, held to the range).
    void SetFromNormalized(double x);
    // Plain value at position x: what SetFromNormalized would store.
    double FromNormalized(double x) const;
    double ToNormalized(double v) const;
    double NormalizedValue() const;

    // Display text of v (a plain value, or, when normalised is set, a
    // position: the value FromNormalized gives there) into out, which holds
    // outSize bytes; always terminated, cut when too long.
    void FormatValue(double v, bool normalised, char* out, int outSize) const;
    void FormatValueShort(double v, bool normalised, char* out, int outSize) const;

    // Display text of the plain value v followed by its unit label, as a
    // value readout shows it ("-20.0 dB", "2.0:1", "Off"); kReadoutTextSize
    // bytes hold it whole.
    void FormatValueWithUnit(double v, char* out, int outSize) const;

    // Plain value that a typed text stands for, read the way the display
    // shows it: one of the display texts, or a number in the display's unit,
    // optionally followed by the unit label, by "k" (thousands) or by the
    // display format's own suffix (":1"). Case and surrounding spaces are
    // ignored; the value is clamped to the range. False, with *v untouched,
    // when the text is no value.
    bool ValueFromDisplay(const char* text, double* v) const;

    // Position on a road's grid at which the typed plain value v (in the
    // range) reads back as typed. A law brings a position back a hair off
    // the value it came from (875 Hz as 874.99999999999966, which a
    // whole-number display cuts to "874"): from the grid's position
    // nearest v's, it steps toward v while the value there shows another
    // text than v, a few steps at most, else keeps the nearest. The ends
    // of the range stay its ends. [host][editor]
    double TypedPosition(double v, const PositionGrid& grid) const;

    // Label to show beside the current value ("" when its display text hides it).
    const char* UnitLabel() const;
    // Label to show beside the plain value v.
    const char* UnitLabelFor(double v) const;

    const char* Name() const { return mName; }
    const char* Label() const { return mLabel; }
    const char* ShortName() const { return mShortName; }
    void Range(double* min, double* max) const;

    ParamKind Kind() const { return mKind; }
    ParamLaw Law() const { return mLaw; }
    double Value() const { return mValue; }
    // Plain value as given; the caller keeps it in range.
    void SetValue(double v) { mValue = v; }
    double Min() const { return mMin; }
    double Max() const { return mMax; }
    double Step() const { return mStep; }
    double DefaultValue() const { return mDefault; }
    int Decimals() const { return mDecimals; }
    bool Automate() const { return mAutomate; }
    bool Meta() const { return mMeta; }

    // printf format applied to 1 / (1 - value); not copied, so it must
    // outlive the parameter (a literal). Null switches it off.
    void SetDisplayFormat(const char* format) { mDisplayFormat = format; }
    const char* DisplayFormat() const { return mDisplayFormat; }

    void SetCustomCurve(bool on) { mCustomCurve = on; }
    bool CustomCurve() const { return mCustomCurve; }

    // Copy of the data of the last editor change.
    GrowBuffer& DataBlob() { return mData; }
    const GrowBuffer& DataBlob() const { return mData; }

    // Display texts: text cut to 32 characters (short: 15). An existing entry
    // with exactly that value is replaced, otherwise one is appended (NaN
    // equals no value, so it is always appended). Adding and finding by
    // value take logarithmic time, however many texts there are.
    void AddDisplayText(double v, const char* text, bool showUnits);
    void AddShortDisplayText(int v, const char* text);
    int DisplayTextCount() const { return static_cast<int>(mDisplayTexts.size()); }
    // Null when index is out of range.
    const DisplayText* DisplayTextAt(int index) const;
    // Text of the first entry whose value equals v exactly, else "".
    const char* DisplayTextFor(double v) const;
    // Value (truncated to an int) of the first entry whose text equals text.
    bool ValueForDisplayText(const char* text, int* v) const;

    // Custom curve, kept sorted by x; a point goes in front of any point
    // with the same x.
    void AddCurvePoint(const CurvePoint& point);
    int CurvePointCount() const { return static_cast<int>(mCurve.size()); }
    // Null when index is out of range.
    const CurvePoint* CurvePointAt(int index) const;
    // Plain value at position x; -1 with fewer than two points.
    double CurveValueAt(double x) const;
    // Position of plain value v; -1 with fewer than two points.
    double CurvePositionOf(double v) const;

private:
    // Constants a law needs, computed from min and max.
    struct LawConstants
    {
        double lo = 0.0;       // log laws: A; exp: E1; power2: P1; power10: T1
        double hi = 0.0;       // log laws: B; exp: E2; power2: P2; power10: T2
        double invLn2 = 0.0;   // power2
        double size = 1.0;     // discrete
        double range = 0.0;    // square, db: R
        double invRange = 0.0; // square, db: 1 / R (0 when R is 0)
        double a = 0.0;        // db curve constant
        double aMinus1 = 0.0;
        double invAMinus1 = 0.0;
        double invLnA = 0.0;
    };

    // Position of the entry with each value in a text list. Entries are added
    // only where no entry equals the value, so there is at most one per value
    // and it is the first; NaN, which equals nothing, is never a key (and
    // 0 and -0, which are equal, are one key).
    using ValueIndex = std::map<double, std::size_t>;
    template <typename Entry>
    static const Entry* FindText(const std::vector<Entry>& list, const ValueIndex& index, double v);
    template <typename Entry>
    static Entry* AddText(std::vector<Entry>* list, ValueIndex* index, double v);

    // A text without its surrounding spaces, compared without regard to case.
    struct TrimmedText;
    bool ValueOfDisplayText(const TrimmedText& typed, double* value) const;
    bool ValueOfNumber(const TrimmedText& typed, double* value) const;
    const char* DisplayFormatSuffix() const;

    static bool PrepareLaw(ParamLaw law, double min, double max, LawConstants* out);
    // The value by the law, or by kind without the custom curve, at
    // position x (0..1), before it is held to the range.
    double ValueByLaw(double x) const;
    // Whether positions map to values through the custom curve.
    bool FollowsCurve() const;
    // v held to min..max; NaN reads as min.
    double InRange(double v) const;
    // The value v of position x held to the range, with the range's own
    // ends at positions 0 and 1.
    double ValueAtPosition(double x, double v) const;
    double LinearFromNormalized(double x) const;
    double LinearToNormalized(double v) const;
    void Format(double v, bool normalised, bool useShortTexts, char* out, int outSize) const;

    ParamKind mKind = kParamUnset;
    ParamLaw mLaw = kLawNone;
    double mValue = 0.0;
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    double mDefault = 0.0;
    LawConstants mLawConstants;
    int mDecimals = 0;
    char mName[33] = {};
    char mLabel[33] = {};
    char mShortName[9] = {};
    const char* mDisplayFormat = nullptr;
    GrowBuffer mData;
    bool mAutomate = false;
    std::vector<DisplayText> mDisplayTexts;
    std::vector<ShortDisplayText> mShortDisplayTexts;
    ValueIndex mDisplayIndex;
    ValueIndex mShortDisplayIndex;
    std::vector<CurvePoint> mCurve;
    bool mCustomCurve = false;
    bool mMeta = false;
};
