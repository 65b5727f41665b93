// The stand-in host's check of the parameters' value texts: every
// parameter control of the four effects, at several positions, shows the
// text (routine 90) that the VST 2 build of the same effect, made in this
// process, shows for the parameter at the same normalised value (its
// display and its label, as a VST 2 host puts them side by side); typed
// back (routine 175), that text gives a value within one of the
// parameter's steps of the shown one, and shows again as typed when it
// stands for a value inside the parameter's range. Numbers typed (every
// whole frequency of the equaliser and release time of the gate, and
// decimal texts) show again as typed, and near zero the printed digits
// decide what shows zero. The text fits the host's length and nothing past
// it is written.
//
// Usage: StandInTexts MODULE STAND-IN-DIRECTORY INSTALL-FOLDER
// The directory holds the hooking DAE.dll; DigiExt.dll, DSI.dll and
// DSPManager.dll lie beside this program. The install folder holds the
// suite's Resources folder.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/IPlugFactory.h"
#include "effects/Factories.h"
#include "effects/compressor/CompressorMapping.h"
#include "platform/VstInterface.h"
#include "protools/tests/standin/StandInCalls.h"
#include "protools/tests/standin/StandInReference.h"
#include "vst/IPlugVST.h"

using StandIn::Check;
using StandIn::Code;
using StandIn::Export;
using StandIn::HostValue;
using StandIn::Normalised;
using StandIn::Word;

namespace
{

struct Effect
{
    const char* name;
    char stereoType[5];
    IPlugFactory* (*factory)();
    // A parameter whose display is coarser than its step, or -1: the
    // compressor's ratio v shows 1 / (1 - v) to a tenth, which below 3.2:1
    // spans more than its step of 0.01; typed back, its text gives a value
    // within one step of its display (the same text), not of the parameter.
    int coarseDisplay;
    // Parameters whose every whole value is typed, up to four (-1 ends).
    int wholeValues[4];
};

const Effect kEffects[] = {
    {"compressor", "mzcp", &Zentrice::CompressorFactory, Zentrice::kCompressorRatio, {-1}},
    {"equaliser", "mzeq", &Zentrice::EqualiserFactory, -1, {5, 8, 11, 15}},
    {"gate", "mzgt", &Zentrice::GateFactory, -1, {4, -1}},
    {"reverb", "mzvr", &Zentrice::ReverbFactory, -1, {-1}},
};

// Texts typed through routine 175 and what routine 90 then shows.
struct TypedText
{
    const char* effect;
    int param;
    const char* typed;
    const char* shown;
};

const TypedText kTypedTexts[] = {
    {"equaliser", 4, "-15.5 dB", "-15.5 dB"},
    {"equaliser", 1, "-0.1 dB", "-0.1 dB"},
    {"equaliser", 2, "0 dB", "0 dB"},
    {"equaliser", 6, "2.33", "2.33"},
    {"equaliser", 8, "1 kHz", "1000 Hz"},
    {"equaliser", 8, "440 Hz", "440 Hz"},
    {"compressor", 3, "-15.5 dB", "-15.5 dB"},
    {"compressor", 1, "-0.1 dB", "-0.1 dB"},
    {"compressor", 2, "0", "0 dB"},
    {"compressor", 5, "2.5 ms", "2.5 ms"},
    {"compressor", 6, "0.33 s", "0.33 s"},
    {"compressor", 4, "4:1", "4.0:1"},
    {"gate", 1, "-15.5 dB", "-15.5 dB"},
    {"gate", 5, "-0.1 dB", "-0.1 dB"},
    {"gate", 2, "2.55 ms", "2.55 ms"},
    {"gate", 3, "2.5 ms", "2.5 ms"},
    {"reverb", 1, "0.33", "0.33"},
    {"reverb", 2, "0.7", "0.70"},
};

// Values around zero of every signed dB parameter (one decimal), and what
// routine 90 shows for the control value nearest each: zero's own text
// for a value that would print only zeros, on either side.
const struct
{
    double value;
    const char* shown;
} kNearZero[] = {{-0.072, "-0.1 dB"}, {-0.06, "-0.1 dB"}, {-0.04, "0 dB"},  {-1e-9, "0 dB"},
                 {1e-9, "0 dB"},      {0.04, "0 dB"},     {0.06, "+0.1 dB"}};

// Positions every parameter is shown at: the ends, the middle and points
// between, none of them on a step of the coarser switches' grids.
const double kPositions[] = {0.0, 0.03, 0.125, 0.25, 1.0 / 3.0, 0.5, 0.6, 0.75, 0.9, 0.97, 1.0};

// The length the host offers for a value text, and guard bytes after it.
constexpr std::uint32_t kTextLength = 31;
constexpr int kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

// The VST 2 build of an effect, opened through its record.
class Reference : public StandIn::VstReference
{
public:
    explicit Reference(const Effect& effect) : StandIn::VstReference(effect.factory)
    {
        if (Made())
            Dispatch(VstOpcode::Open);
    }

    // The text a VST 2 host shows for parameter index at normalised value
    // x: its display, then its label after a space when it has one. x is
    // given in double precision, as the module gives it.
    std::string Shown(int index, double x)
    {
        SetParameter(index, x);
        char display[VstTextSize::ParamText + 1] = {};
        char label[VstTextSize::ParamText + 1] = {};
        Dispatch(VstOpcode::GetParamDisplay, index, 0, display);
        Dispatch(VstOpcode::GetParamLabel, index, 0, label);
        return label[0] ? std::string(display) + " " + label : std::string(display);
    }

    // Parameter index's range and unit label.
    const char* Label(int index) const { return Plug()->ParamAt(index)->Label(); }
    double Min(int index) const { return Plug()->ParamAt(index)->Min(); }
    double Max(int index) const { return Plug()->ParamAt(index)->Max(); }
    bool SignedDecibels(int index) const
    {
        const IPlugParam* param = Plug()->ParamAt(index);
        return param && param->Min() < 0.0 && param->Max() >= 0.0 && std::strcmp(param->Label(), "dB") == 0;
    }
    // The control value nearest plain value v of parameter index.
    std::int32_t ValueNear(int index, double v) const { return HostValue(Plug()->ParamAt(index)->ToNormalized(v)); }

    // Parameter index's plain value at normalised value x, and its step.
    double Plain(int index, double x) const
    {
        const IPlugParam* param = Plug()->ParamAt(index);
        return param ? param->FromNormalized(x) : 0.0;
    }
    double Step(int index) const
    {
        const IPlugParam* param = Plug()->ParamAt(index);
        return param ? param->Step() : 0.0;
    }
    // The text of parameter index's range end (min, or max when top),
    // with its unit.
    std::string EndText(int index, bool top) const
    {
        const IPlugParam* param = Plug()->ParamAt(index);
        char text[kReadoutTextSize] = {};
        if (param)
            param->FormatValueWithUnit(top ? param->Max() : param->Min(), text, sizeof text);
        return text;
    }
};

// One instance of an effect's stereo type, driven through the routines.
class Controls
{
public:
    Controls(const StandIn::Routines& routines, std::uint32_t type, std::int32_t id)
        : mRoutines(routines), mType(type), mId(static_cast<std::uint32_t>(id))
    {
    }

    // Routine 90: the control's text at value, checked to fit the length
    // and to leave the bytes after it alone.
    std::string Text(std::uint32_t control, std::int32_t value)
    {
        unsigned char text[kTextLength + 1 + kGuard];
        std::memset(text, kGuardByte, sizeof text);
        Check(mRoutines.Call(90, {mType, mId, control, static_cast<std::uint32_t>(value), Word(text), kTextLength}) ==
                  0,
              "routine 90 answers 0", static_cast<long>(control));
        const void* end = std::memchr(text, 0, kTextLength + 1);
        bool guarded = end != nullptr;
        for (int i = kTextLength + 1; i < static_cast<int>(sizeof text); ++i)
            guarded = guarded && text[i] == kGuardByte;
        Check(guarded, "a value text fits the host's length", static_cast<long>(control), value);
        return end ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    }

    // Routine 175: the control value of a typed text; false when refused.
    bool Typed(std::uint32_t control, const std::string& typed, std::int32_t* value)
    {
        std::string text = typed;
        return mRoutines.Call(175, {mType, mId, control, Word(&text[0]), Word(value)}) == 0;
    }

private:
    const StandIn::Routines& mRoutines;
    std::uint32_t mType;
    std::uint32_t mId;
};

// The text shown for parameter param at value, typed back.
void CheckTypedBack(Controls& controls, const Reference& reference, const Effect& effect, int param, std::int32_t value,
                    const std::string& shown)
{
    const std::uint32_t control = static_cast<std::uint32_t>(param + 2);
    std::int32_t typed = 0;
    const bool read = controls.Typed(control, shown, &typed);
    const std::string again = read ? controls.Text(control, typed) : std::string();
    const double shownValue = reference.Plain(param, Normalised(value));
    const double typedValue = reference.Plain(param, Normalised(typed));
    // A hair of slack for the roundings of the plain values.
    const double step = reference.Step(param) * (1.0 + 1e-9);
    const bool withinStep = param == effect.coarseDisplay ? again == shown : std::fabs(typedValue - shownValue) <= step;
    const bool asTyped = again == shown;
    if (!Check(read && withinStep && asTyped, "the text typed back gives its position", param, value))
        std::printf("  %s parameter %d at %g: \"%s\" read back as %g (\"%s\")\n", effect.name, param, shownValue,
                    shown.c_str(), typedValue, again.c_str());
}

// A text typed through routine 175 shows as expected through routine 90;
// the first few mismatches are named.
void ExpectShownAsTyped(Controls& controls, int param, const std::string& typed, const std::string& expected,
                        int* mismatches)
{
    const std::uint32_t control = static_cast<std::uint32_t>(param + 2);
    std::int32_t value = 0;
    const bool read = controls.Typed(control, typed, &value);
    const std::string shown = read ? controls.Text(control, value) : std::string();
    if (read && shown == expected)
        return;
    if (++*mismatches <= 10)
        std::printf("  parameter %d: \"%s\" shows \"%s\"%s\n", param, typed.c_str(), shown.c_str(),
                    read ? "" : " (refused)");
}

// Typed numbers show again as typed: every whole value of the effect's
// whole-value parameters, and its decimal texts. Near zero, the printed
// digits decide what shows zero, and the middle control value of every
// gain centred on 0 dB (its default in Pro Tools) shows "0 dB".
void CheckTypedNumbers(Controls& controls, const Reference& reference, const Effect& effect)
{
    int typed = 0;
    int mismatches = 0;
    for (const int param : effect.wholeValues)
    {
        if (param < 0)
            break;
        const std::string unit = std::string(" ") + reference.Label(param);
        for (int v = static_cast<int>(std::ceil(reference.Min(param))); v <= reference.Max(param); ++v, ++typed)
            ExpectShownAsTyped(controls, param, std::to_string(v), std::to_string(v) + unit, &mismatches);
    }
    for (const TypedText& t : kTypedTexts)
    {
        if (std::strcmp(t.effect, effect.name) != 0)
            continue;
        ++typed;
        ExpectShownAsTyped(controls, t.param, t.typed, t.shown, &mismatches);
    }
    Check(mismatches == 0, "typed numbers show as typed", typed, mismatches);
    for (int param = 0; reference.Plug() && param < reference.Plug()->NParams(); ++param)
    {
        if (!reference.SignedDecibels(param))
            continue;
        const std::uint32_t control = static_cast<std::uint32_t>(param + 2);
        if (reference.Min(param) == -reference.Max(param))
            Check(controls.Text(control, 0) == "0 dB", "the middle control value shows 0 dB", param);
        for (const auto& z : kNearZero)
        {
            if (z.value > reference.Max(param))
                continue;
            const std::string shown = controls.Text(control, reference.ValueNear(param, z.value));
            if (!Check(shown == z.shown, "zero is what prints as zero", param))
                std::printf("  %s parameter %d at %g: \"%s\", not \"%s\"\n", effect.name, param, z.value, shown.c_str(),
                            z.shown);
        }
    }
}

// Every parameter of one effect at every position.
void CheckEffect(const StandIn::Routines& routines, const Effect& effect)
{
    Reference reference(effect);
    if (!Check(reference.Made(), "the VST 2 build makes its instance"))
        return;
    const std::uint32_t type = Code(effect.stereoType);
    std::int32_t id = 0;
    if (!Check(routines.Call(19, {type, Word(&id)}) == 0, "routine 19 makes an instance", static_cast<long>(type)))
        return;
    std::int16_t count = 0;
    routines.Call(40, {type, static_cast<std::uint32_t>(id), Word(&count)});
    Controls controls(routines, type, id);
    int compared = 0;
    for (int param = 0; param + 2 <= count; ++param)
    {
        const std::uint32_t control = static_cast<std::uint32_t>(param + 2);
        for (double position : kPositions)
        {
            const std::int32_t value = HostValue(position);
            const std::string shown = controls.Text(control, value);
            const std::string expected = reference.Shown(param, Normalised(value));
            ++compared;
            if (!Check(shown == expected, "the module shows the VST 2 build's text", param, value))
                std::printf("  %s parameter %d at %.4f: module \"%s\", VST 2 \"%s\"\n", effect.name, param, position,
                            shown.c_str(), expected.c_str());
            if ((position == 0.0 || position == 1.0) && !Check(shown == reference.EndText(param, position == 1.0),
                                                               "a range end shows the range's end", param, value))
                std::printf("  %s parameter %d at %g: \"%s\", its range's end \"%s\"\n", effect.name, param, position,
                            shown.c_str(), reference.EndText(param, position == 1.0).c_str());
            CheckTypedBack(controls, reference, effect, param, value, shown);
        }
    }
    CheckTypedNumbers(controls, reference, effect);
    std::printf("%-10s %d parameters, %d texts compared\n", effect.name, count - 1, compared);
    Check(count > 1, "the instance has parameter controls", count);
    Check(routines.Call(20, {type, static_cast<std::uint32_t>(id)}) == 0, "routine 20 deletes the instance");
}

bool Run(const char* modulePath, const char* standInDirectory, const char* installFolder)
{
    char folder[MAX_PATH];
    GetFullPathNameA(installFolder, sizeof folder, folder, nullptr);
    StandIn::InstallDirValue installDir(folder);
    if (!Check(installDir.IsSet(), "the install folder is named in the registry"))
        return false;
    HMODULE engine = nullptr;
    HMODULE extension = nullptr;
    if (!StandIn::LoadStandInLibraries(standInDirectory, &engine, &extension))
        return false;
    const auto handedProcs = Export<void (*)(void**, void**)>(engine, "StandInHandedProcs");
    HMODULE library = StandIn::LoadModule(modulePath);
    if (!Check(handedProcs != nullptr, "the stand-in DAE.dll has its test exports") || !library)
        return false;
    void* open = nullptr;
    void* close = nullptr;
    handedProcs(&open, &close);
    int stackWords = -1;
    if (!Check(open && close && StandIn::CallWords(open, nullptr, 0, &stackWords) == 0, "the module opens"))
        return false;
    {
        const StandIn::Routines routines(Export<void*>(library, "_PI_GetRoutineDescriptor"));
        for (const Effect& effect : kEffects)
            CheckEffect(routines, effect);
    }
    Check(StandIn::CallWords(close, nullptr, 0, &stackWords) == 0, "the module closes");
    FreeLibrary(library);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::printf("usage: StandInTexts MODULE STAND-IN-DIRECTORY INSTALL-FOLDER\n");
        return 2;
    }
    const bool ran = Run(argv[1], argv[2], argv[3]);
    std::printf("texts: %d passed, %d failed\n", StandIn::gPassed, StandIn::gFailed);
    std::fflush(stdout);
    return ran && StandIn::gFailed == 0 ? 0 : 1;
}
