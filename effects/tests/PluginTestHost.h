// What the effects' plug-in tests share: a test installation (layout file in
// a Resources folder, its install folder in the registry or its stand-in),
// and a small host that drives an instance through its VST 2 record as a
// host application would.
//
// Parameterised on a description of the effect, e.g.:
//   struct Effect {
//       using Plugin = Zentrice::Gate;           // the plug-in class
//       static constexpr char kLayout[] = "gate.xml";
//       static constexpr float kRate = 48000.0f;  // default sample rate
//       static IPlugFactory* Factory();
//   };
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/IPlugFactory.h"
#include "core/IPlugXML.h"
#include "draw/Draw.h"
#include "editor/IEditorCanvas.h"
#include "editor/HeadlessCanvas.h"
#include "editor/controls/IKnobControls.h"
#include "editor/controls/ITextControls.h"
#include "editor/controls/SuiteControls.h"
#include "core/Channels.h"
#include "effects/Factories.h"
#include "effects/tests/DenormalWatch.h"
#include "effects/tests/TestSignals.h"
#include "platform/VstInterface.h"
#include "platform/tests/TestEnvironment.h"
#include "vst/IPlugVST.h"

namespace EffectTesting
{

#ifdef _WIN32
constexpr char kSeparator[] = "\\";
#else
constexpr char kSeparator[] = "/";
#endif

// A layout file as shipped; tests run in effects/<effect>.
inline std::string ShippedLayout(const std::string& name)
{
    std::ifstream file("../../resources/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The shipped images, copied into folder.
inline void CopyShippedImages(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator("../../resources"))
    {
        if (entry.path().extension() == ".png")
            std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename());
    }
}

// An install folder holding Resources/<layout> with the given text and the
// shipped images, named by the suite's registry value while the object
// lives.
template <class Desc>
class TestInstall
{
public:
    explicit TestInstall(const std::string& layout = ShippedLayout(Desc::kLayout)) : mKey(kSuiteRegistryKey)
    {
        mFolder = FreshTempFolder();
        MakeFolder(mFolder + kSeparator + "Resources");
        WriteTextFile(LayoutPath(), layout);
        CopyShippedImages(mFolder + kSeparator + "Resources");
        mKey.SetString(RegistryRoot::LocalMachine, kSuiteRegistryValue, mFolder);
    }

    const std::string& Folder() const { return mFolder; }
    std::string LayoutPath() const { return mFolder + kSeparator + "Resources" + kSeparator + Desc::kLayout; }

private:
    TestRegistryKey mKey;
    std::string mFolder;
};

// The host callback: answers nothing.
inline std::intptr_t ZENTRICE_HOST_CALL SilentHost(AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float)
{
    return 0;
}

// An instance made by the effect's factory; opened like a host does (open,
// sample rate, block size, mains on) unless told not to. Closed (and
// deleted) by the destructor.
template <class Desc>
class HostedPlugin
{
public:
    using Plugin = typename Desc::Plugin;

    explicit HostedPlugin(float rate = Desc::kRate, int block = 512, bool open = true)
    {
        IPlugBase* plug = Desc::Factory()->CreatePlugin(&SilentHost);
        mPlug = dynamic_cast<Plugin*>(plug);
        if (!mPlug)
        {
            delete plug;
            return;
        }
        mEffect = mPlug->Record();
        if (!open)
            return;
        Dispatch(VstOpcode::Open);
        Dispatch(VstOpcode::SetSampleRate, 0, 0, rate);
        Dispatch(VstOpcode::SetBlockSize, 0, block);
        Dispatch(VstOpcode::MainsChanged, 0, 1);
    }
    ~HostedPlugin()
    {
        if (mEffect)
            Dispatch(VstOpcode::Close);
    }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool Created() const { return mEffect != nullptr; }
    Plugin& Plug() { return *mPlug; }
    const auto& Engine() { return mPlug->Engine(); }
    AEffect* Effect() { return mEffect; }

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, float option = 0.0f,
                           void* ptr = nullptr)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, option);
    }
    void Set(int index, float normalised) { mEffect->setParameter(mEffect, index, normalised); }
    // Sets a parameter to the normalised position of a plain value.
    void SetValue(int index, double value)
    {
        Set(index, static_cast<float>(mPlug->ParamAt(index)->ToNormalized(value)));
    }

    // Runs a stereo signal through processReplacing in blocks of block frames.
    void Process(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outLeft,
                 std::vector<float>& outRight, int block = 512)
    {
        outLeft.assign(left.size(), 0.0f);
        outRight.assign(right.size(), 0.0f);
        for (std::size_t start = 0; start < left.size(); start += static_cast<std::size_t>(block))
        {
            const std::size_t n = std::min(left.size() - start, static_cast<std::size_t>(block));
            float* in[2] = {const_cast<float*>(left.data() + start), const_cast<float*>(right.data() + start)};
            float* out[2] = {outLeft.data() + start, outRight.data() + start};
            mEffect->processReplacing(mEffect, in, out, static_cast<std::int32_t>(n));
        }
    }

private:
    Plugin* mPlug = nullptr;
    AEffect* mEffect = nullptr;
};

// A broken installation gives no instance, nothing is thrown, and the user
// is told in a message box: no install folder, no layout file, an
// unreadable one, a missing background image, an invalid parameter type.
template <class Desc>
void ExpectBrokenInstallationsCreateNothing()
{
    const std::string resourceError = "There was an error loading a resource, please re-install this software";
    // The shipped background, so that the declarations are reached.
    const std::string layout = Desc::kLayout;
    const std::string invalidType = "<layout><resource fn=\"" + layout.substr(0, layout.find('.')) +
                                    "_background.png\"/><parameter id=\"0\" name=\"Power\" "
                                    "type=\"switch\"/><controls/></layout>";
    const struct
    {
        const char* name;
        bool installed;
        const char* layout; // null: no layout file at all
        std::string message;
    } cases[] = {
        {"no install folder", false, nullptr, resourceError},
        {"no layout file", true, nullptr, resourceError},
        {"unreadable layout", true, "<layout><resource", resourceError},
        {"missing background image", true, "<layout><resource fn=\"b.png\"/><controls/></layout>", resourceError},
        {"invalid parameter type", true, invalidType.c_str(), "attribute switch  invalid for element parameter"},
    };
    static std::vector<std::string> shown;
    const MessageDialogHook previous = SetMessageDialogHook([](const char* caption, const char* text, int type) {
        shown.push_back(std::string(caption) + " | " + text + " | " + std::to_string(type));
        return 0;
    });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        shown.clear();
        std::unique_ptr<TestInstall<Desc>> install;
        if (c.installed)
        {
            install = std::make_unique<TestInstall<Desc>>(c.layout ? c.layout : "");
            if (!c.layout)
                std::remove(install->LayoutPath().c_str());
        }
        EXPECT_EQ(Desc::Factory()->CreatePlugin(&SilentHost), nullptr);
        // The user is told, in one box with an OK button.
        EXPECT_EQ(shown, std::vector<std::string>{"Morvantic - " + std::string(Desc::Factory()->Name()) + " | " +
                                                  c.message + " | 0"});
    }
    SetMessageDialogHook(previous);
}

#ifndef _WIN32
// A channel may differ by this much from the reference image.
constexpr int kScreenshotTolerance = 2;

// The whole editor painted headless matches the committed reference image
// tests/reference/editors/<effect>.png (the layout file's name without
// ".xml") within kScreenshotTolerance a channel; the painting is kept as
// <effect>.png in the test's temporary folder. ZENTRICE_UPDATE_REFERENCES=1
// writes the references instead.
inline void ExpectLooksAsItsReference(HeadlessCanvas* editor, const std::string& layoutFile)
{
    const std::string layout = layoutFile.substr(0, layoutFile.find('.'));
    ASSERT_NE(editor, nullptr);
    editor->RedrawRect({0, 0, editor->Width(), editor->Height()}, /*deviceContext=*/nullptr);
    const std::string reference = "../../tests/reference/editors/" + layout + ".png";
    const char* update = std::getenv("ZENTRICE_UPDATE_REFERENCES");
    const std::string shot = update && std::string(update) == "1" ? reference : ::testing::TempDir() + layout + ".png";
    ASSERT_TRUE(editor->SavePng(shot.c_str())) << shot;
    std::unique_ptr<LICE_IBitmap> expected(DrawLoadPng(reference.c_str()));
    std::unique_ptr<LICE_IBitmap> actual(DrawLoadPng(shot.c_str()));
    ASSERT_NE(expected, nullptr) << reference;
    ASSERT_NE(actual, nullptr) << shot;
    ASSERT_EQ(actual->Width(), expected->Width());
    ASSERT_EQ(actual->Height(), expected->Height());
    int differing = 0;
    for (int y = 0; y < actual->Height(); ++y)
    {
        for (int x = 0; x < actual->Width(); ++x)
        {
            const std::uint32_t a = actual->Pixels()[y * actual->RowSpan() + x];
            const std::uint32_t e = expected->Pixels()[y * expected->RowSpan() + x];
            for (int shift = 0; shift < 32; shift += 8)
            {
                const int delta = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF);
                if (std::abs(delta) > kScreenshotTolerance)
                {
                    ++differing;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differ from " << reference << "; the painting is " << shot;
}
#endif

// The editor built from the shipped layout: at the layout's size, reported
// to the host, every parameter bound to a control, the first meter on the
// published level and, for an effect that hands over its gain reduction,
// the second on that.
template <class Desc>
void ExpectEditorFromTheShippedLayout(bool gainReductionMeter)
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    auto& plug = hosted.Plug();
    IEditorCanvas* editor = CanvasOf(&plug);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(hosted.Effect()->flags & VstEffectFlags::HasEditor, 0);
    const IPlugXML layout(install.LayoutPath().c_str());
    EXPECT_EQ(editor->Width(), layout.Width());
    EXPECT_EQ(editor->Height(), layout.Height());
    VstRect* rect = nullptr;
    hosted.Dispatch(VstOpcode::EditGetRect, /*index=*/0, /*value=*/0, /*opt=*/0.0f, &rect);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, layout.Width());
    EXPECT_EQ(rect->bottom, layout.Height());

    std::vector<bool> bound(static_cast<std::size_t>(plug.NParams()), false);
    std::vector<VUMeter*> meters;
    for (int i = 1; i < editor->ControlCount(); ++i)
    {
        IControl* control = editor->ControlAt(i);
        for (int b = 0; b < control->Bindings().Count(); ++b)
        {
            const int index = control->Bindings().EffectiveParamIndex(b);
            if (index >= 0)
                bound[static_cast<std::size_t>(index)] = true;
        }
        if (auto* meter = dynamic_cast<VUMeter*>(control))
            meters.push_back(meter);
    }
    for (std::size_t i = 0; i < bound.size(); ++i)
        EXPECT_TRUE(bound[i]) << "parameter " << i << " has no control";
#ifndef _WIN32
    ExpectLooksAsItsReference(dynamic_cast<HeadlessCanvas*>(editor), Desc::kLayout);
#endif
    ASSERT_GE(meters.size(), gainReductionMeter ? 2u : 1u);
    EXPECT_EQ(meters[0]->LevelSource(), &plug.PublishedLevel());
    if (gainReductionMeter)
    {
        EXPECT_EQ(meters[1]->LevelSource(), &plug.GainReductionValue());
    }
}

// The controls of the editor of type Control that are bound to a parameter.
template <class Control>
std::vector<Control*> BoundControls(IEditorCanvas* editor)
{
    std::vector<Control*> found;
    for (int i = 1; i < editor->ControlCount(); ++i)
    {
        auto* control = dynamic_cast<Control*>(editor->ControlAt(i));
        if (control && control->Bindings().Count() > 0 && control->Bindings().EffectiveParamIndex(0) >= 0)
            found.push_back(control);
    }
    return found;
}

// The value readout of parameter index in the editor, or null.
inline ICaptionControl* ReadoutOf(IEditorCanvas* editor, int index)
{
    for (ICaptionControl* readout : BoundControls<ICaptionControl>(editor))
        if (readout->Bindings().EffectiveParamIndex(0) == index)
            return readout;
    return nullptr;
}

// The spacing of the floats at x (0..1): what a VST 2 host's copy of a
// position can tell apart there.
inline double FloatStepAt(double x)
{
    const float f = static_cast<float>(x);
    return static_cast<double>(std::nextafter(f, 2.0f)) - static_cast<double>(f);
}

// One knob of an installed instance's editor: its parameter, and the
// centre where the editor finds it.
template <class Desc>
struct KnobUnderTest
{
    HostedPlugin<Desc>& hosted;
    IEditorCanvas* editor;
    IKnobControl* knob;
    int index;
    const IPlugParam* param;
    int x;
    int y;
};

// visit(KnobUnderTest) for every knob of a fresh instance's editor, inside
// the knob parameter's name as a trace.
template <class Desc, class Visit>
void ForEveryKnob(Visit visit)
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    IEditorCanvas* editor = CanvasOf(&hosted.Plug());
    ASSERT_NE(editor, nullptr);
    const std::vector<IKnobControl*> knobs = BoundControls<IKnobControl>(editor);
    EXPECT_FALSE(knobs.empty());
    for (IKnobControl* knob : knobs)
    {
        const int index = knob->Bindings().EffectiveParamIndex(0);
        const IPlugParam* param = hosted.Plug().ParamAt(index);
        SCOPED_TRACE(param->Name());
        const IBounds& b = knob->DrawBounds();
        const KnobUnderTest<Desc> k{hosted, editor, knob, index, param, (b.left + b.right) / 2, (b.top + b.bottom) / 2};
        ASSERT_EQ(editor->ControlAt(editor->ControlIndexAt(k.x, k.y)), knob);
        visit(k);
    }
}

// The mouse wheel over every knob of the editor, from a few values its
// parameter has from the host: a notch up never lowers the value, a notch
// down never raises it, and a notch moves the knob's own position (its
// value as it shows it: under the knob's own law for a warped knob) by the
// wheel step, 0.01 or, with shift, 0.001, within the float the host keeps.
template <class Desc>
void ExpectWheelMovesEveryKnobByItsStep()
{
    const struct
    {
        int notches;
        bool fine;
        double step;
    } wheels[] = {{1, false, 0.01}, {-1, false, 0.01}, {1, true, 0.001}, {-1, true, 0.001}};
    ForEveryKnob<Desc>([&](const KnobUnderTest<Desc>& k) {
        for (float start : {0.25f, 0.5f, 0.75f})
        {
            for (const auto& wheel : wheels)
            {
                SCOPED_TRACE("from " + std::to_string(start) + ", " + std::to_string(wheel.notches) +
                             (wheel.fine ? " fine" : "") + " notch");
                k.hosted.Set(k.index, start);
                const double value = k.param->Value();
                const double position = k.knob->FirstValue();
                IMouseKeys keys;
                keys.shift = wheel.fine;
                k.editor->MouseWheelAt(k.x, k.y, keys, wheel.notches);
                if (wheel.notches > 0)
                    EXPECT_GE(k.param->Value(), value);
                else
                    EXPECT_LE(k.param->Value(), value);
                // The parameter lands on the host's float nearest the
                // position the knob's exact step gives it.
                const double exact = position + wheel.notches * wheel.step;
                const auto* warped = dynamic_cast<const WarpedKnobControl*>(k.knob);
                const double target = warped ? k.param->ToNormalized(warped->WarpParam().FromNormalized(exact)) : exact;
                EXPECT_NEAR(k.param->NormalizedValue(), target, 0.5 * FloatStepAt(target) + 1e-12);
            }
        }
    });
}

// Every knob moved in the editor as a user moves it, from 40 positions the
// host set: drags of 1 to 60 pixels either way, a wheel notch either way
// with and without shift, a double click. Each leaves the parameter where
// the VST 2 host's float copy of its position, handed back, gives the very
// same value and text; drags far past either end reach the range's ends.
template <class Desc>
void ExpectEditorMovesSurviveTheHostCopy()
{
    IMouseKeys left;
    left.left = true;
    ForEveryKnob<Desc>([&](const KnobUnderTest<Desc>& k) {
        auto drag = [&](int dy) {
            k.editor->MouseDownAt(k.x, k.y, left);
            k.editor->MouseDragAt(k.x, k.y - dy, left);
            k.editor->MouseUpAt(k.x, k.y - dy);
        };
        std::vector<std::pair<std::string, std::function<void()>>> moves;
        for (int dy = 1; dy <= 60; ++dy)
        {
            moves.push_back({"drag up " + std::to_string(dy), [&drag, dy] { drag(dy); }});
            moves.push_back({"drag down " + std::to_string(dy), [&drag, dy] { drag(-dy); }});
        }
        for (const int notches : {1, -1})
        {
            for (const bool fine : {false, true})
            {
                moves.push_back({"wheel " + std::to_string(notches) + (fine ? " fine" : ""), [&k, notches, fine] {
                                     IMouseKeys keys;
                                     keys.shift = fine;
                                     k.editor->MouseWheelAt(k.x, k.y, keys, notches);
                                 }});
            }
        }
        moves.push_back({"double click", [&] {
                             k.editor->DoubleClickAt(k.x, k.y, left);
                             k.editor->MouseUpAt(k.x, k.y);
                         }});
        int mismatches = 0;
        for (int start = 0; start < 40; ++start)
        {
            const float from = (static_cast<float>(start) + 0.37f) / 40.0f;
            for (const auto& move : moves)
            {
                k.hosted.Set(k.index, from);
                move.second();
                const double value = k.param->Value();
                const std::string text = HostText(k.hosted, k.index);
                CopyBackThroughTheHost(k.hosted, k.index);
                if (k.param->Value() == value && HostText(k.hosted, k.index) == text)
                    continue;
                if (++mismatches <= 5)
                    ADD_FAILURE() << move.first << " from " << from << ": \"" << text << "\" (" << value
                                  << ") comes back as \"" << HostText(k.hosted, k.index) << "\" (" << k.param->Value()
                                  << ")";
            }
        }
        EXPECT_EQ(mismatches, 0) << "of " << 40 * moves.size() << " moves";
        k.hosted.Set(k.index, 0.5f);
        drag(10000);
        EXPECT_EQ(k.param->Value(), k.param->Max());
        drag(-10000);
        EXPECT_EQ(k.param->Value(), k.param->Min());
    });
}

// The host extension's text of a position (request 50, index 7) is what
// the host's display shows once it sets that position, for every
// parameter, at its ends, its middle (a switch's turning point), a fine
// sweep and beyond the ends; asking changes nothing.
template <class Desc>
void ExpectExtensionTextsShowWhatPositionsPlay()
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    // Also what a host should not send: outside 0..1, infinite, NaN.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> positions = {0.0f,
                                    1.0f,
                                    0.5f,
                                    std::nextafter(0.5f, 0.0f),
                                    std::nextafter(0.0f, 1.0f),
                                    std::nextafter(1.0f, 0.0f),
                                    -0.25f,
                                    1.5f,
                                    inf,
                                    -inf,
                                    std::nanf("")};
    for (int k = 1; k < 400; ++k)
        positions.push_back(static_cast<float>(k) / 400.0f);
    for (int index = 0; index < hosted.Plug().NParams(); ++index)
    {
        const IPlugParam* param = hosted.Plug().ParamAt(index);
        SCOPED_TRACE(param->Name());
        int mismatches = 0;
        for (const float x : positions)
        {
            hosted.Set(index, 0.3f);
            const double current = param->Value();
            char asked[VstTextSize::VendorSpecificText + 1] = {};
            EXPECT_EQ(hosted.Dispatch(VstOpcode::VendorSpecific, kVendorSpecificParamDisplay, index, x, asked),
                      kVendorSpecificAnswer);
            EXPECT_EQ(param->Value(), current) << "asking moved the value";
            hosted.Set(index, x);
            char shown[VstTextSize::ParamText + 1] = {};
            hosted.Dispatch(VstOpcode::GetParamDisplay, index, 0, 0.0f, shown);
            if (std::string(asked) != shown && ++mismatches <= 5)
                ADD_FAILURE() << "at " << x << " the extension says \"" << asked << "\", the display \"" << shown
                              << "\"";
        }
        EXPECT_EQ(mismatches, 0) << "of " << positions.size() << " positions";
    }
}

// Typing into every value readout of the editor (through the readout's
// commit path, as the value prompt hands it the text): the readout's own
// text of a value, with its unit and without, shows again exactly; a text
// that is no value leaves the parameter as it was.
template <class Desc>
void ExpectTypedReadoutTextsSetTheirValues()
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    IEditorCanvas* editor = CanvasOf(&hosted.Plug());
    ASSERT_NE(editor, nullptr);
    const std::vector<ICaptionControl*> readouts = BoundControls<ICaptionControl>(editor);
    EXPECT_FALSE(readouts.empty());
    for (ICaptionControl* readout : readouts)
    {
        const int index = readout->Bindings().EffectiveParamIndex(0);
        const IPlugParam* param = hosted.Plug().ParamAt(index);
        SCOPED_TRACE(param->Name());
        std::vector<double> values;
        for (double x : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0})
            values.push_back(param->FromNormalized(x));
        for (int i = 0; i < param->DisplayTextCount(); ++i)
            values.push_back(param->DisplayTextAt(i)->value);
        for (double v : values)
        {
            char bare[64];
            char withUnit[kReadoutTextSize];
            param->FormatValue(v, /*normalised=*/false, bare, sizeof bare);
            param->FormatValueWithUnit(v, withUnit, sizeof withUnit);
            for (const char* typed : {bare, withUnit})
            {
                SCOPED_TRACE(typed);
                // From the other end of the range, so that the value moves.
                hosted.Set(index, param->ToNormalized(v) < 0.5 ? 1.0f : 0.0f);
                EXPECT_TRUE(readout->TakeTypedText(typed));
                char shown[64];
                param->FormatValue(param->Value(), /*normalised=*/false, shown, sizeof shown);
                EXPECT_STREQ(bare, shown);
            }
        }
        for (const char* typed : {"", "loud", "12 parsecs", "inf", "nan", "0x10", "--3"})
        {
            SCOPED_TRACE(typed);
            hosted.Set(index, 0.3f);
            const double before = param->Value();
            EXPECT_FALSE(readout->TakeTypedText(typed));
            EXPECT_EQ(param->Value(), before);
        }
    }
}

// What a VST 2 host shows for parameter index: its display, then its label
// after a space when it has one.
template <class Desc>
std::string HostText(HostedPlugin<Desc>& hosted, int index)
{
    char display[VstTextSize::ParamText + 1] = {};
    char label[VstTextSize::ParamText + 1] = {};
    hosted.Dispatch(VstOpcode::GetParamDisplay, index, 0, 0.0f, display);
    hosted.Dispatch(VstOpcode::GetParamLabel, index, 0, 0.0f, label);
    return label[0] ? std::string(display) + " " + label : std::string(display);
}

// Every parameter at the ends of its travel (normalised 0 and 1) shows what
// the ends of its range show, min and max, to the host and in the editor's
// readout; typing that text into the readout shows it again.
template <class Desc>
void ExpectRangeEndsShowTheirEnds()
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    IEditorCanvas* editor = CanvasOf(&hosted.Plug());
    ASSERT_NE(editor, nullptr);
    for (int index = 0; index < hosted.Plug().NParams(); ++index)
    {
        const IPlugParam* param = hosted.Plug().ParamAt(index);
        ICaptionControl* readout = ReadoutOf(editor, index);
        const struct
        {
            float position;
            double end;
        } ends[] = {{0.0f, param->Min()}, {1.0f, param->Max()}};
        for (const auto& e : ends)
        {
            SCOPED_TRACE(std::string(param->Name()) + (e.position == 0.0f ? " at 0" : " at 1"));
            char display[kReadoutTextSize];
            char withUnit[kReadoutTextSize];
            param->FormatValue(e.end, /*normalised=*/false, display, sizeof display);
            param->FormatValueWithUnit(e.end, withUnit, sizeof withUnit);
            hosted.Set(index, e.position);
            EXPECT_EQ(param->Value(), e.end);
            EXPECT_EQ(HostText(hosted, index), withUnit);
            if (!readout)
                continue;
            const std::string shown = readout->ShowUnits() ? withUnit : display;
            readout->Paint(editor);
            EXPECT_EQ(readout->Text(), shown);
            hosted.Set(index, 1.0f - e.position);
            EXPECT_TRUE(readout->TakeTypedText(shown.c_str()));
            readout->Paint(editor);
            EXPECT_EQ(readout->Text(), shown) << "typed back";
        }
    }
}

// The texts of parameter index's value: to the VST 2 host (display, then
// its label after a space) and in the editor's readout (with or without its
// unit, as the readout shows it).
struct ShownTexts
{
    std::string host;
    std::string readout;
};

template <class Desc>
ShownTexts TextsOf(HostedPlugin<Desc>& hosted, IEditorCanvas* editor, int index)
{
    ShownTexts texts{HostText(hosted, index), std::string()};
    if (ICaptionControl* readout = ReadoutOf(editor, index))
    {
        readout->Paint(editor);
        texts.readout = readout->Text();
    }
    return texts;
}

// What a readout and the host show for a number text of parameter index:
// the number with the unit label after a space (the readout without it
// when it shows no units; none when the parameter has no readout).
inline ShownTexts ExpectedTexts(const IPlugParam& param, ICaptionControl* readout, const std::string& number)
{
    const std::string withUnit = param.Label()[0] ? number + " " + param.Label() : number;
    return {withUnit, !readout ? std::string() : readout->ShowUnits() ? withUnit : number};
}

// The printed digits decide what shows zero: every signed dB parameter
// (one decimal) shows zero's own text for a value that would print only
// zeros, on either side of zero, and keeps the sign and digit of any
// other, to the host and in the editor's readout; so does the float
// position just below zero's.
template <class Desc>
void ExpectZeroIsWhatPrintsAsZero()
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    IEditorCanvas* editor = CanvasOf(&hosted.Plug());
    ASSERT_NE(editor, nullptr);
    const struct
    {
        double value;
        const char* number;
    } cases[] = {{-1e-12, "0"}, {-0.04, "0"},     {-0.0499, "0"},  {0.0, "0"},     {1e-12, "0"},
                 {0.04, "0"},   {-0.072, "-0.1"}, {-0.06, "-0.1"}, {0.06, "+0.1"}, {-0.1, "-0.1"}};
    int signedParams = 0;
    for (int index = 0; index < hosted.Plug().NParams(); ++index)
    {
        IPlugParam* param = hosted.Plug().ParamAt(index);
        if (!(param->Min() < 0.0 && param->Max() >= 0.0 && param->Kind() == kParamDouble))
            continue;
        ++signedParams;
        SCOPED_TRACE(param->Name());
        ASSERT_EQ(param->Decimals(), 1);
        ASSERT_STREQ(param->Label(), "dB");
        ICaptionControl* readout = ReadoutOf(editor, index);
        for (const auto& c : cases)
        {
            if (c.value < param->Min() || c.value > param->Max())
                continue;
            SCOPED_TRACE(c.value);
            param->SetValue(c.value);
            const ShownTexts expected = ExpectedTexts(*param, readout, c.number);
            const ShownTexts shown = TextsOf(hosted, editor, index);
            EXPECT_EQ(shown.host, expected.host);
            EXPECT_EQ(shown.readout, expected.readout);
        }
        const float belowZero = std::nextafter(static_cast<float>(param->ToNormalized(0.0)), 0.0f);
        hosted.Set(index, belowZero);
        EXPECT_LT(param->Value(), 0.0);
        EXPECT_EQ(TextsOf(hosted, editor, index).host, ExpectedTexts(*param, readout, "0").host) << "at " << belowZero;
    }
    EXPECT_GT(signedParams, 0);
}

// A whole-number display (no decimals, no display format) of a value a
// law computes a hair off a whole number, 1999.9999999999998 for 2000,
// shows that whole number; a value with a real fraction is cut toward zero
// (440.7 shows 440). Over every such parameter, at a fine sweep of float
// positions and the middle with its neighbours, to the host and in the
// readout.
template <class Desc>
void ExpectWholeNumbersShowWhole()
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    IEditorCanvas* editor = CanvasOf(&hosted.Plug());
    ASSERT_NE(editor, nullptr);
    std::vector<float> positions = {0.5f, std::nextafter(0.5f, 0.0f), std::nextafter(0.5f, 1.0f)};
    for (int k = 0; k <= 4000; ++k)
        positions.push_back(static_cast<float>(k) / 4000.0f);
    for (int index = 0; index < hosted.Plug().NParams(); ++index)
    {
        const IPlugParam* param = hosted.Plug().ParamAt(index);
        if (param->Decimals() != 0 || param->DisplayFormat() || param->DisplayTextCount() > 0)
            continue;
        SCOPED_TRACE(param->Name());
        ICaptionControl* readout = ReadoutOf(editor, index);
        int mismatches = 0;
        for (const float x : positions)
        {
            hosted.Set(index, x);
            const double v = param->Value();
            const double whole = std::round(v);
            const bool withinRounding = std::fabs(v - whole) <= 1e-12 * std::fabs(v);
            const long long shown = static_cast<long long>(withinRounding ? whole : std::trunc(v));
            const std::string number =
                shown == 0 ? "0" : (param->Min() < 0.0 && shown > 0 ? "+" : "") + std::to_string(shown);
            const ShownTexts expected = ExpectedTexts(*param, readout, number);
            const ShownTexts texts = TextsOf(hosted, editor, index);
            if (texts.host == expected.host && texts.readout == expected.readout)
                continue;
            if (++mismatches <= 5)
                ADD_FAILURE() << "at " << x << " (" << std::setprecision(17) << v << "): \"" << texts.host
                              << "\", expected \"" << expected.host << "\"";
        }
        EXPECT_EQ(mismatches, 0) << "of " << positions.size() << " positions";
    }
}

// A session reopens as it was saved. A VST 2 host keeps no chunk of these
// plug-ins: it saves each parameter's float (getParameter) and sets the
// floats on the instance it reopens. A fresh instance, the same instance
// after that copy of every parameter, and a fresh instance whose every knob
// was double-clicked back to its default render the same samples.
// alignNoise, when given, brings process-wide engine state (the
// equaliser's noise tables) to one start before each instance is made.
template <class Desc>
void ExpectASessionReopensAsSaved(void (*alignNoise)() = nullptr)
{
    TestInstall<Desc> install;
    std::vector<float> in = Noise(0.5, 16384, 3);
    // Bursts: loud and quiet stretches, so the gate and the compressor move.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] *= (i / 2048) % 2 ? 1.0f : 0.01f;
    std::vector<float> inRight(in.rbegin(), in.rend());
    const auto render = [&](const std::function<void(HostedPlugin<Desc>&)>& touch) {
        if (alignNoise)
            alignNoise();
        HostedPlugin<Desc> hosted;
        EXPECT_TRUE(hosted.Created());
        std::vector<float> outLeft, outRight;
        if (!hosted.Created())
            return outLeft;
        touch(hosted);
        hosted.Process(in, inRight, outLeft, outRight);
        outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
        return outLeft;
    };
    const std::vector<float> fresh = render([](HostedPlugin<Desc>&) {});
    const std::vector<float> copied = render([](HostedPlugin<Desc>& hosted) {
        AEffect* effect = hosted.Effect();
        for (int index = 0; index < hosted.Plug().NParams(); ++index)
            hosted.Set(index, effect->getParameter(effect, index));
    });
    const std::vector<float> doubleClicked = render([](HostedPlugin<Desc>& hosted) {
        IEditorCanvas* editor = CanvasOf(&hosted.Plug());
        ASSERT_NE(editor, nullptr);
        IMouseKeys left;
        left.left = true;
        for (IKnobControl* knob : BoundControls<IKnobControl>(editor))
        {
            const IBounds& b = knob->DrawBounds();
            editor->DoubleClickAt((b.left + b.right) / 2, (b.top + b.bottom) / 2, left);
            editor->MouseUpAt((b.left + b.right) / 2, (b.top + b.bottom) / 2);
        }
    });
    ASSERT_EQ(fresh.size(), in.size() * 2);
    const auto firstDifference = [&](const std::vector<float>& other) {
        std::size_t i = 0;
        while (i < fresh.size() && i < other.size() && std::memcmp(&fresh[i], &other[i], sizeof(float)) == 0)
            ++i;
        return i;
    };
    EXPECT_EQ(firstDifference(copied), fresh.size()) << "after the host's copy";
    EXPECT_EQ(firstDifference(doubleClicked), fresh.size()) << "after double clicks";
}

// A text typed into parameter index's readout, and the number it shows
// (with the parameter's unit, where the readout shows one).
struct TypedNumber
{
    int index;
    std::string typed;
    std::string number;
};

// The VST 2 host's copy of parameter index's position: getParameter, the
// parameter moved elsewhere (an undo, another automation point), then the
// copy handed back through setParameter.
template <class Desc>
void CopyBackThroughTheHost(HostedPlugin<Desc>& hosted, int index)
{
    const float copy = hosted.Effect()->getParameter(hosted.Effect(), index);
    hosted.Set(index, copy < 0.5f ? 1.0f : 0.0f);
    hosted.Set(index, copy);
}

// Numbers typed into their parameters' readouts (through the commit path,
// as the value prompt hands them over, from the other end of the range)
// show again exactly as typed, in the readout and to the VST 2 host (a
// display format's number in its own form: "4:1" as "4.0:1"), and again
// after the host's float copy of the position is handed back.
// numbers(plug) lists them; every mismatch is counted, the first few named.
template <class Desc, class Numbers>
void ExpectNumbersShowAsTyped(Numbers numbers)
{
    TestInstall<Desc> install;
    HostedPlugin<Desc> hosted;
    ASSERT_TRUE(hosted.Created());
    IEditorCanvas* editor = CanvasOf(&hosted.Plug());
    ASSERT_NE(editor, nullptr);
    const std::vector<TypedNumber> typed = numbers(hosted.Plug());
    int mismatches = 0;
    for (const TypedNumber& t : typed)
    {
        const IPlugParam* param = hosted.Plug().ParamAt(t.index);
        ICaptionControl* readout = ReadoutOf(editor, t.index);
        ASSERT_NE(readout, nullptr) << param->Name();
        const double value = param->DisplayFormat() ? 0.0 : std::atof(t.number.c_str());
        hosted.Set(t.index, value < 0.5 * (param->Min() + param->Max()) ? 1.0f : 0.0f);
        const bool taken = readout->TakeTypedText(t.typed.c_str());
        const ShownTexts expected = ExpectedTexts(*param, readout, t.number);
        const ShownTexts shown = TextsOf(hosted, editor, t.index);
        CopyBackThroughTheHost(hosted, t.index);
        const ShownTexts copied = TextsOf(hosted, editor, t.index);
        if (taken && shown.host == expected.host && shown.readout == expected.readout && copied.host == expected.host &&
            copied.readout == expected.readout)
            continue;
        if (++mismatches <= 10)
            ADD_FAILURE() << param->Name() << ": \"" << t.typed << "\" shows \"" << shown.readout
                          << "\" in the readout, \"" << shown.host << "\" to the host" << (taken ? "" : " (refused)")
                          << "; after the host's copy \"" << copied.readout << "\", \"" << copied.host << "\"";
    }
    EXPECT_GT(typed.size(), 0u);
    EXPECT_EQ(mismatches, 0) << "of " << typed.size() << " typed numbers";
}

// A text typed into parameter index, and the number the parameter's own
// display gives the value it stands for ("refused" when it stands for none).
inline TypedNumber NumberTyped(const IPlugParam& param, int index, const std::string& text)
{
    double value = 0.0;
    if (!param.ValueFromDisplay(text.c_str(), &value))
        return {index, text, "refused"};
    char number[kReadoutTextSize];
    param.FormatValue(value, /*normalised=*/false, number, sizeof number);
    return {index, text, number};
}

// For every continuous parameter, the numbers of its range as it shows
// them (a ratio from 1:1 up): every whole number, every tenth where the
// range is under 50 wide, every hundredth where it is under 2 wide.
inline std::vector<TypedNumber> EveryReadoutNumber(const IPlugBase& plug)
{
    std::vector<TypedNumber> typed;
    for (int index = 0; index < plug.NParams(); ++index)
    {
        const IPlugParam* param = plug.ParamAt(index);
        if (param->Kind() != kParamDouble)
            continue;
        double low = param->Min();
        double high = param->Max();
        if (param->DisplayFormat())
        {
            low = 1.0 / (1.0 - low);
            high = 1.0 / (1.0 - high);
        }
        const int decimals = high - low < 2.0 ? 2 : high - low < 50.0 ? 1 : 0;
        const double perUnit = std::pow(10.0, decimals);
        const long first = static_cast<long>(std::ceil(low * perUnit - 1e-9));
        const long last = static_cast<long>(std::floor(high * perUnit + 1e-9));
        for (long k = first; k <= last; ++k)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(k) / perUnit);
            typed.push_back(NumberTyped(*param, index, text));
        }
    }
    return typed;
}

// The host's entries give the same samples and meter values: 32-bit replace
// into separate buffers, in place (the outputs are the inputs) and crossed
// (each output is the other channel's input), 32-bit
// accumulate onto earlier content (added in single precision) and 64-bit
// replace, over blocks of mixed sizes, some longer than the block size the
// host set (sliced), on bursts of noise and a sine with quiet gaps between.
// settings: (index, plain value) pairs. The instances compared are every
// fourth made here: the equaliser's noise start repeats every four
// instances.
template <class Desc>
void ExpectHostEntriesAgree(const std::vector<std::pair<int, double>>& settings)
{
    std::unique_ptr<HostedPlugin<Desc>> made[17];
    for (auto& plug : made)
    {
        plug = std::make_unique<HostedPlugin<Desc>>(Desc::kRate, 64);
        ASSERT_TRUE(plug->Created());
        for (const auto& setting : settings)
            plug->SetValue(setting.first, setting.second);
    }
    HostedPlugin<Desc>* const separate = made[0].get();
    HostedPlugin<Desc>* const inPlace = made[4].get();
    HostedPlugin<Desc>* const accumulating = made[8].get();
    HostedPlugin<Desc>* const twice = made[12].get();
    HostedPlugin<Desc>* const crossed = made[16].get();

    const std::size_t frames = 3000;
    std::vector<float> left = Noise(0.9, frames, 7u);
    std::vector<float> right = Sine(440.0, 0.5, Desc::kRate, frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const float envelope = (i / 500) % 2 == 0 ? 1.0f : 0.001f;
        left[i] *= envelope;
        right[i] *= envelope;
    }
    const std::vector<float> earlierLeft = Noise(0.25, frames, 11u);
    const std::vector<float> earlierRight = Noise(0.25, frames, 13u);
    std::vector<float> outLeft(frames), outRight(frames);
    std::vector<float> ioLeft(left), ioRight(right);
    std::vector<float> crossLeft(left), crossRight(right);
    std::vector<float> sumLeft(earlierLeft), sumRight(earlierRight);
    std::vector<double> inLeft64(left.begin(), left.end()), inRight64(right.begin(), right.end());
    std::vector<double> outLeft64(frames), outRight64(frames);

    const int blocks[] = {32, 1, 64, 7, 200, 32, 513, 64, 0, 31};
    std::size_t start = 0;
    for (int b = 0; start < frames; b = (b + 1) % 10)
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blocks[b]), frames - start));
        float* in[2] = {left.data() + start, right.data() + start};
        float* out[2] = {outLeft.data() + start, outRight.data() + start};
        separate->Effect()->processReplacing(separate->Effect(), in, out, n);
        float* io[2] = {ioLeft.data() + start, ioRight.data() + start};
        inPlace->Effect()->processReplacing(inPlace->Effect(), io, io, n);
        float* crossIn[2] = {crossLeft.data() + start, crossRight.data() + start};
        float* crossOut[2] = {crossRight.data() + start, crossLeft.data() + start};
        crossed->Effect()->processReplacing(crossed->Effect(), crossIn, crossOut, n);
        float* sum[2] = {sumLeft.data() + start, sumRight.data() + start};
        accumulating->Effect()->process(accumulating->Effect(), in, sum, n);
        double* in64[2] = {inLeft64.data() + start, inRight64.data() + start};
        double* out64[2] = {outLeft64.data() + start, outRight64.data() + start};
        twice->Effect()->processDoubleReplacing(twice->Effect(), in64, out64, n);
        start += static_cast<std::size_t>(n);

        for (HostedPlugin<Desc>* other : {inPlace, accumulating, twice, crossed})
        {
            auto& a = other->Plug();
            auto& b0 = separate->Plug();
            ASSERT_EQ(a.PublishedLevel().load(), b0.PublishedLevel().load()) << start;
            ASSERT_EQ(a.GainReductionValue().load(), b0.GainReductionValue().load()) << start;
            ASSERT_EQ(a.MeterRecord()->state[0], b0.MeterRecord()->state[0]) << start;
            ASSERT_EQ(a.MeterRecord()->state[1], b0.MeterRecord()->state[1]) << start;
        }
    }
    EXPECT_GT(PeakOf(outLeft), 0.1f);
    for (std::size_t i = 0; i < frames; ++i)
    {
        ASSERT_EQ(outLeft64[i], static_cast<double>(outLeft[i])) << i;
        ASSERT_EQ(outRight64[i], static_cast<double>(outRight[i])) << i;
        ASSERT_EQ(ioLeft[i], outLeft[i]) << i;
        ASSERT_EQ(ioRight[i], outRight[i]) << i;
        ASSERT_EQ(crossRight[i], outLeft[i]) << i;
        ASSERT_EQ(crossLeft[i], outRight[i]) << i;
        ASSERT_EQ(sumLeft[i], earlierLeft[i] + outLeft[i]) << i;
        ASSERT_EQ(sumRight[i], earlierRight[i] + outRight[i]) << i;
    }
}

// What a host shows for each position of every parameter that has named
// positions (switches, menus, and any value with a display text), asked
// through the text request with the host's 8-byte buffer: shown whole (not
// cut), and distinct wherever the values differ. Nothing is written past the buffer.
template <class Desc>
void ExpectPositionTextsDistinct()
{
    HostedPlugin<Desc> plug;
    ASSERT_TRUE(plug.Created());
    auto& base = plug.Plug();
    for (int index = 0; index < base.NParams(); ++index)
    {
        IPlugParam* param = base.ParamAt(index);
        std::vector<double> values;
        for (int i = 0; i < param->DisplayTextCount(); ++i)
            values.push_back(param->DisplayTextAt(i)->value);
        if (param->Kind() != kParamDouble)
            for (double v = param->Min(); v <= param->Max(); v += 1.0)
                values.push_back(v);
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());

        std::vector<std::string> shown;
        for (double v : values)
        {
            param->SetValue(v);
            char text[8 + 4];
            std::fill(std::begin(text), std::end(text), '#');
            plug.Dispatch(VstOpcode::GetParamDisplay, index, 0, 0.0f, text);
            ASSERT_EQ(std::string(text + 8, 4), "####") << "written past the host's buffer";
            ASSERT_NE(std::find(text, text + 8, '\0'), text + 8) << "unterminated";
            const std::string one(text);
            EXPECT_FALSE(one.empty()) << param->Name() << " at " << v;
            const std::string named(param->DisplayTextFor(v));
            EXPECT_LE(named.size(), 7u) << param->Name() << ": \"" << named << "\" is cut to \"" << one << "\"";
            for (std::size_t k = 0; k < shown.size(); ++k)
                EXPECT_NE(shown[k], one) << param->Name() << ": " << values[k] << " and " << v << " both show \"" << one
                                         << "\"";
            shown.push_back(one);
        }
    }
}

// After absurd input (blocks of +-FLT_MAX on either or both channels) the
// output is finite again from the first block whose input is back in range,
// and stays so. settings: (index, plain value) pairs.
template <class Desc>
void ExpectFiniteOneBlockAfterAbsurdInput(const std::vector<std::pair<int, double>>& settings)
{
    const int block = 512;
    const float huge = std::numeric_limits<float>::max();
    const struct
    {
        const char* name;
        float left;
        float right;
    } cases[] = {
        {"both channels", huge, -huge},
        {"left only", huge, 0.0f},
        {"right only", 0.0f, -huge},
    };
    for (const auto& c : cases)
    {
        HostedPlugin<Desc> plug(Desc::kRate, block);
        ASSERT_TRUE(plug.Created());
        for (const auto& setting : settings)
            plug.SetValue(setting.first, setting.second);
        std::vector<float> left(3 * block), right(3 * block), outLeft, outRight;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const float sign = i % 2 ? -1.0f : 1.0f;
            left[i] = sign * c.left;
            right[i] = sign * c.right;
        }
        plug.Process(left, right, outLeft, outRight, block);

        const std::vector<float> tailLeft = Noise(0.5, 20 * block, 3u);
        const std::vector<float> tailRight = Noise(0.5, 20 * block, 5u);
        plug.Process(tailLeft, tailRight, outLeft, outRight, block);
        for (std::size_t i = 0; i < outLeft.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(outLeft[i])) << c.name << ": left, frame " << i << " after the absurd input";
            ASSERT_TRUE(std::isfinite(outRight[i])) << c.name << ": right, frame " << i << " after the absurd input";
        }
    }
}

// Digital silence after a signal runs on normal numbers only, switched on
// and switched off as the silence starts: 2 s of noise peaking at -12 dBFS,
// then 60 s of silence (long after the level meter's release would have
// taken its follower below the smallest normal float) in the largest
// blocks the plug-ins prepare; the processor's denormal-operand and
// underflow flags, cleared for the last 2 s, stay clear there. settings:
// (index, plain value) pairs.
template <class Desc>
void ExpectNoDenormalsInSilence(const std::vector<std::pair<int, double>>& settings)
{
    const int rate = static_cast<int>(Desc::kRate);
    const int block = kMaxBlockSize;
    const int silentBlocks = 60 * rate / block;
    const int watchedBlocks = 2 * rate / block;
    const std::vector<float> left = Noise(0.25, 2 * static_cast<std::size_t>(rate), 3u);
    const std::vector<float> right = Noise(0.25, 2 * static_cast<std::size_t>(rate), 5u);
    std::vector<float> silence(block), outLeft(block), outRight(block);
    for (bool switchedOff : {false, true})
    {
        SCOPED_TRACE(switchedOff ? "switched off as the silence starts" : "switched on");
        HostedPlugin<Desc> plug(Desc::kRate, block);
        ASSERT_TRUE(plug.Created());
        for (const auto& setting : settings)
            plug.SetValue(setting.first, setting.second);
        DenormalWatch watch;
        std::vector<float> signalLeft, signalRight;
        plug.Process(left, right, signalLeft, signalRight, block);
        ASSERT_GT(plug.Plug().PublishedLevel().load(), 0.01f);
        if (switchedOff)
            plug.Set(0, 0.0f);
        float* in[2] = {silence.data(), silence.data()};
        float* out[2] = {outLeft.data(), outRight.data()};
        for (int b = 0; b < silentBlocks; ++b)
        {
            if (b == silentBlocks - watchedBlocks)
                watch.Clear();
            plug.Effect()->processReplacing(plug.Effect(), in, out, block);
        }
        EXPECT_EQ(watch.Raised(), "") << "raised in the last 2 s of silence";
    }
}

} // namespace EffectTesting
