// The automation controls through which Pro Tools sees every adjustable
// quantity of an instance: a numbered control with a four-character id,
// names of decreasing length, a 32-bit control value spanning the whole
// range (0x80000000 the minimum, 0x7FFFFFFF the maximum), a default, a step
// count, display texts and a parser for typed values. Continuous controls
// carry a real value, discrete ones an integer; the on/off control is the
// discrete 0..1 control of the master bypass.
//
// Calling contexts as defined in core/IPlugBase.h. The controls belong to
// their process instance and are used on [host] calls under the group lock
// its dispatcher holds; the mappings are pure arithmetic and allocate
// nothing.
#pragma once

#include <cstdint>
#include <string>

#include "protools/HostCall.h"
#include "rtas/ControlValues.h"

class IPlugParam;

// ---- the fixed mapping between control values and real or integer values

// [any thread, lock-free] minimum + (maximum - minimum) * t with
// t = (value + 2^31) / (2^32 - 1).
double ControlValueToRange(std::int32_t value, double minimum, double maximum);
// [any thread, lock-free] x clamped into the range (either order of the
// ends), its position u in it, then floor((2^32 - 1) * u - 2^31 + 0.5). A
// position that is no number (NaN x, a range of one value) is 0: the
// minimum control value.
std::int32_t RangeToControlValue(double x, double minimum, double maximum);
// [any thread, lock-free] floor(minimum + (maximum - minimum) * t + 0.5).
std::int32_t ControlValueToInt(std::int32_t value, std::int32_t minimum, std::int32_t maximum);
// [any thread, lock-free] i clamped into the range (either order of the
// ends), its position u in it, then (2^32 - 1) * u - 2^31 truncated toward
// zero; a range of one value gives position 0.
std::int32_t IntToControlValue(std::int32_t i, std::int32_t minimum, std::int32_t maximum);

// [any thread, lock-free] The on/off reading of a control value, the one
// rule for the bypass: on from 0 up, as ControlValueToInt over 0..1 reads it.
inline bool ControlValueIsOn(std::int32_t value)
{
    return value >= 0;
}

// ---- unit prefixes of continuous controls

// Entries of the prefix table, 1 to 12: femto to exa. A continuous control
// uses the entries from its first to its last one; kNoPrefixRange (or any
// pair outside 1..12 or in the wrong order) gives it none.
enum PrefixEntry : int
{
    kNoPrefixRange = 0,
    kPrefixFemto = 1,
    kPrefixPico = 2,
    kPrefixNano = 3,
    kPrefixMicro = 4,
    kPrefixMilli = 5,
    kPrefixUnit = 6, // empty text, multiplier 1
    kPrefixKilo = 7,
    kPrefixMega = 8,
    kPrefixGiga = 9,
    kPrefixTera = 10,
    kPrefixPeta = 11,
    kPrefixExa = 12
};

// Key codes accepted beside the printable characters while a value is
// typed: backspace and two editing keys of the host.
constexpr std::int16_t kKeyBackspace = 8;
constexpr std::int16_t kKeyEdit28 = 28;
constexpr std::int16_t kKeyEdit29 = 29;

// Longest on and off text of an on/off control, without terminator.
constexpr int kOnOffTextLength = 254;

class CPluginControl
{
public:
    // [host] Current value 0x80000000.
    CPluginControl() = default;
    CPluginControl(const CPluginControl&) = delete;
    CPluginControl& operator=(const CPluginControl&) = delete;

    // ---- virtual operations, in slot order ----
    virtual FourCharCode GetControlID() const = 0;           // 0 [host]
    virtual std::int32_t GetDefaultControlValue() const = 0; // 1 [host]
    virtual void DefaultFromControlValue(std::int32_t);      // 2 [host] nothing here
    virtual std::int32_t GetNumSteps() const = 0;            // 3 [host]
    // The control value of a typed text; a text that does not parse raises
    // CDAEError kErrUnknown (continuous controls only).
    virtual std::int32_t ControlValueFromString(const char* text) const = 0; // 4 [host][allocates]
    // Whether the key may be typed into a value text.
    virtual bool IsValidKey(std::int16_t character) const = 0; // 5 [host]
    // The longest name that fits length characters (else the last name cut
    // to length) and a terminator: out holds length + 1 bytes; nothing is
    // written for a negative length.
    virtual void NameFitting(char* out, std::int32_t length, std::int32_t ignored) const = 0; // 6 [host]
    // The answers of the host routines 82 and 89 for this control.
    virtual std::int32_t Routine82() const; // 7 [host] 0
    virtual std::int32_t Routine89() const; // 8 [host] 0
    virtual bool IsContinuous() const = 0;  // 9 [host]
    // The display text of value, at most length characters and a
    // terminator: out holds length + 1 bytes; nothing is written for a
    // negative length.
    virtual void GetValueString(char* out, std::int32_t length, std::int32_t value) const = 0; // 10 [host][allocates]
    virtual bool IsAutomatable() const = 0;                                                    // 11 [host]
    virtual ~CPluginControl() = default;                                                       // 12 [host]

    std::int32_t GetCurrentValue() const { return mCurrentValue; }      // [host]
    void SetCurrentValue(std::int32_t value) { mCurrentValue = value; } // [host]

private:
    std::int32_t mCurrentValue = kControlValueMin;
};

// A control over a real range.
class CPluginControl_Continuous : public CPluginControl
{
public:
    // [host][allocates] Digits 1, unit empty, current value 0x80000000.
    CPluginControl_Continuous(FourCharCode id, const char* nameList, double minimum, double maximum,
                              double defaultValue, bool automatable, int firstPrefix, int lastPrefix);

    FourCharCode GetControlID() const override { return mID; }
    std::int32_t GetDefaultControlValue() const override;
    void DefaultFromControlValue(std::int32_t value) override;
    // The number, then an optional unit prefix of the control's range and
    // its unit, as one word; the prefix scales the number. kErrUnknown otherwise.
    std::int32_t ControlValueFromString(const char* text) const override;
    bool IsValidKey(std::int16_t character) const override;
    void NameFitting(char* out, std::int32_t length, std::int32_t ignored) const override;
    bool IsContinuous() const override { return true; }
    // The real value with digits decimals, scaled to the prefix of its
    // size, then the unit; fewer decimals, and at last "*", when it does not
    // fit length.
    void GetValueString(char* out, std::int32_t length, std::int32_t value) const override;
    bool IsAutomatable() const override { return mAutomatable; }

    // ---- virtual operations appended, in slot order ----
    virtual std::int32_t RealToControlValue(double real) const = 0;  // 13 [host]
    virtual double ControlValueToReal(std::int32_t value) const = 0; // 14 [host]

    double GetCurrentReal() const { return ControlValueToReal(GetCurrentValue()); } // [host]
    double GetMinimum() const { return mMinimum; }                                  // [host]
    double GetMaximum() const { return mMaximum; }                                  // [host]
    double GetDefault() const { return mDefault; }                                  // [host]
    void SetRange(double minimum, double maximum);                                  // [host]
    std::int32_t GetDigits() const { return mDigits; }                              // [host]
    // Decimals shown, 0 to kMaxDigits (other counts are clamped). [host]
    void SetDigits(std::int32_t digits);

    static constexpr std::int32_t kMaxDigits = 17;

protected:
    // [host][allocates] The unit text after the number; empty by default.
    void SetUnit(const char* unit);

private:
    bool HasPrefixRange() const { return mFirstPrefix != kNoPrefixRange; }

    FourCharCode mID;
    std::string mNameList;
    double mMinimum;
    double mMaximum;
    double mDefault;
    bool mAutomatable;
    std::int32_t mDigits = 1;
    std::string mUnit;
    int mFirstPrefix = kNoPrefixRange;
    int mLastPrefix = kNoPrefixRange;
};

// A continuous control mapped linearly onto its range, with a step count.
class CPluginControl_Linear : public CPluginControl_Continuous
{
public:
    // [host][allocates] Steps (maximum - minimum) / step + 1 truncated; a
    // step of 0 or less, or a count that is no number or outside 1..2^31-1,
    // gives kFallbackStepCount. Current value := the default's.
    CPluginControl_Linear(FourCharCode id, const char* nameList, double minimum, double maximum, double step,
                          double defaultValue, bool automatable, int firstPrefix, int lastPrefix);

    std::int32_t GetNumSteps() const override { return mNumSteps; }
    std::int32_t RealToControlValue(double real) const override;
    double ControlValueToReal(std::int32_t value) const override;

    // Steps of a control whose step gives no usable count.
    static constexpr std::int32_t kFallbackStepCount = 128;

private:
    std::int32_t mNumSteps;
};

// A plug-in parameter's control: a linear control over the parameter's
// range whose position is the parameter's normalised value, so that its
// values, default, steps and chunk entries are the linear control's; its
// texts are the parameter's own display at that position, and a typed
// text is read as the parameter reads its display. The texts read only the
// parameter's fixed description (range, law, display texts, label), never
// its value, so they need no lock of the plug-in.
class CPluginControl_Param : public CPluginControl_Linear
{
public:
    // [host][allocates] The parameter's name, range, step and automate
    // flag; the default where the parameter's law puts its default. The
    // parameter outlives every use of the control.
    CPluginControl_Param(FourCharCode id, const IPlugParam& param);

    // The parameter's display text (a display text, or a number with an
    // optional unit label, "k" or the display format's suffix), at the
    // control value whose text shows it again as typed; kErrUnknown when
    // the text is no value of the parameter.
    std::int32_t ControlValueFromString(const char* text) const override;
    // The keys of a linear control, space, 'k', and the characters of the
    // parameter's label, display texts and its readouts at the range's ends,
    // in either case.
    bool IsValidKey(std::int16_t character) const override;
    // The parameter's readout at the value's position with its unit label;
    // without the label when that does not fit length, "*" when the readout
    // alone does not fit.
    void GetValueString(char* out, std::int32_t length, std::int32_t value) const override;

private:
    const IPlugParam& mParam;
    // Characters the parameter's texts hold, beside a linear control's keys.
    std::string mTextKeys;
};

// A control over an integer range.
class CPluginControl_Discrete : public CPluginControl
{
public:
    // [host][allocates] Current value := the default's.
    CPluginControl_Discrete(FourCharCode id, const char* nameList, std::int32_t minimum, std::int32_t maximum,
                            std::int32_t defaultValue, bool automatable);

    FourCharCode GetControlID() const override { return mID; }
    std::int32_t GetDefaultControlValue() const override;
    void DefaultFromControlValue(std::int32_t value) override;
    // maximum - minimum + 1, at most 2^31 - 1.
    std::int32_t GetNumSteps() const override;
    // The leading decimal integer of the text (0 when none; saturated at
    // the 32-bit range).
    std::int32_t ControlValueFromString(const char* text) const override;
    bool IsValidKey(std::int16_t character) const override;
    void NameFitting(char* out, std::int32_t length, std::int32_t ignored) const override;
    bool IsContinuous() const override { return false; }
    // The decimal integer; "*" when it is longer than length.
    void GetValueString(char* out, std::int32_t length, std::int32_t value) const override;
    bool IsAutomatable() const override { return mAutomatable; }

    std::int32_t GetCurrentInt() const { return ControlValueToInt(GetCurrentValue(), mMinimum, mMaximum); } // [host]
    std::int32_t GetMinimum() const { return mMinimum; }                                                    // [host]
    std::int32_t GetMaximum() const { return mMaximum; }                                                    // [host]
    std::int32_t GetDefault() const { return mDefault; }                                                    // [host]

private:
    FourCharCode mID;
    std::string mNameList;
    std::int32_t mMinimum;
    std::int32_t mMaximum;
    std::int32_t mDefault;
    bool mAutomatable;
};

// A discrete 0..1 control shown as an on and an off text.
class CPluginControl_OnOff : public CPluginControl_Discrete
{
public:
    // [host][allocates] The texts are copied (cut to kOnOffTextLength) when
    // both are given, otherwise "On" and "Off".
    CPluginControl_OnOff(FourCharCode id, const char* nameList, std::int32_t defaultValue, bool automatable,
                         const char* onText, const char* offText);

    // The on text, ignoring letter case, gives 1; anything else 0.
    std::int32_t ControlValueFromString(const char* text) const override;
    // 'O', 'o', 'n' and the keys of a discrete control.
    bool IsValidKey(std::int16_t character) const override;
    // The on or off text; "1" or "0" for a length below 2.
    void GetValueString(char* out, std::int32_t length, std::int32_t value) const override;

private:
    char mOnText[kOnOffTextLength + 1];
    char mOffText[kOnOffTextLength + 1];
};
