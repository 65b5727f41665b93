// Tests of the suite's process instances with the four real effects: the
// plug-in made for each type, the host's block size, the controls built
// from the parameters, host values reaching the parameters under the
// instance lock, the law-aware defaults, chunks, the editor's hit test, the
// idle yield, the editor's view (its size, the editor view in it, the
// custom UI opened on a port and closed without one, a failing custom UI,
// deletion with the view open), and audio rendered through RenderBlock equal to the plug-in
// rendered directly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/IPlugParam.h"
#include "editor/IEditorCanvas.h"
#include "editor/controls/IControl.h"
#include "editor/controls/IKnobControls.h"
#include "editor/controls/ITextControls.h"
#include "effects/equaliser/tests/EqNoiseAlignment.h"
#include "rtas/IPlugRTAS.h"
#include "protools/CCustomView.h"
#include "protools/CDAEError.h"
#include "protools/CDSPProcessType.h"
#include "protools/CPluginControl.h"
#include "protools/CPlugInView.h"
#include "protools/CProcessGroup.h"
#include "protools/IPlugCustomUI.h"
#include "protools/IPlugNoUIGroup.h"
#include "protools/IPlugNoUIProcess.h"
#include "protools/IPlugNoUIView.h"
#include "protools/ITemplateCustomUI.h"
#include "protools/ModuleServices.h"
#include "protools/ModuleState.h"
#include "protools/SuiteFactories.h"
#include "protools/ViewRegistry.h"
#include "protools/tests/ChannelType.h"
#include "protools/tests/FakeHost.h"
#include "protools/tests/SuiteInstall.h"

namespace
{
// The stereo type codes. Each mono type uses its code + 1 and finds its effect through the stereo
// code.
constexpr FourCharCode kEqualiser = MakeFourCharCode("mzeq");
constexpr FourCharCode kCompressor = MakeFourCharCode("mzcp");
constexpr FourCharCode kGate = MakeFourCharCode("mzgt");
constexpr FourCharCode kReverb = MakeFourCharCode("mzvr");

// An instance made by its creation procedure and initialised under its
// type; terminated and deleted when it goes.
struct Instance
{
    // type is declared before process, so it is built first and destroyed last. The process
    // therefore never outlives the ChannelType it was given.
    Instance(FourCharCode typeID, std::int16_t channels) : type(typeID, channels)
    {
        CProcess* made = NewSuiteInstance(typeID);
        // Only an RTAS instance is kept. Anything else NewSuiteInstance makes is deleted at once
        // and process stays null, which tests see through Plugin().
        process.reset(dynamic_cast<IPlugNoUIProcessRTAS*>(made));
        if (!process)
        {
            delete made;
            return;
        }
        // The type is set before InitializeProcess so that initialisation runs under it.
        process->SetProcessType(&type);
        process->InitializeProcess();
    }
    ~Instance()
    {
        // A test may already have called TerminateOnce itself, as the port view test does. This
        // second call must then be harmless.
        if (process)
            process->TerminateOnce();
    }
    IPlugRTAS* Plugin() const { return process ? process->GetPlugin() : nullptr; }

    ChannelType type;
    std::unique_ptr<IPlugNoUIProcessRTAS> process;
};

class SuiteProcessTest : public testing::Test
{
protected:
    SuiteProcessTest()
    {
        // Before each test, module-wide state is reset and the suite's factories are registered,
        // so NewSuiteInstance finds the four effects. host and install are members and already
        // exist when this body runs.
        ResetModuleWideState();
        RegisterModuleFactories();
    }
    ~SuiteProcessTest() override { ResetModuleWideState(); }

    FakeHost host;
    SuiteInstall install;
};

std::int32_t Value(CProcess& process, std::int32_t control)
{
    std::int32_t value = 0;
    // The status is ignored; if the call writes nothing, the answer is 0.
    process.GetControlValue(control, &value);
    return value;
}

// ---- the plug-in of each type

TEST_F(SuiteProcessTest, EachTypeMakesItsEffectsPluginPreparedForTheHostsBlock)
{
    struct Case
    {
        FourCharCode type;
        std::int16_t channels;
        const char* name;
    };
    // A mono type (code + 1) finds its effect through code.
    const Case cases[] = {
        {kEqualiser, 2, "Zentrice Equaliser"},
        {kEqualiser + 1, 1, "Zentrice Equaliser"},
        {kCompressor, 2, "Zentrice Compressor"},
        {kCompressor + 1, 1, "Zentrice Compressor"},
        {kGate, 2, "Zentrice Gate"},
        {kGate + 1, 1, "Zentrice Gate"},
        {kReverb, 2, "Zentrice Reverb"},
        {kReverb + 1, 1, "Zentrice Reverb"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Instance instance(c.type, c.channels);
        ASSERT_NE(instance.Plugin(), nullptr);
        IPlugRTAS& plugin = *instance.Plugin();
        EXPECT_STREQ(plugin.EffectName(), c.name);
        EXPECT_EQ(instance.process->TypeID(), c.type);
        // No variable quantum is set up here, so both the instance and its plug-in get the
        // 32-frame block.
        EXPECT_EQ(instance.process->BlockSize(), 32);
        EXPECT_EQ(plugin.BlockSize(), 32);
        EXPECT_NE(plugin.OwningProcess(), nullptr);
        EXPECT_EQ(instance.process->GetEditorCanvas(), plugin.Editor());
        // The type's channels are connected, the rest not.
        EXPECT_EQ(plugin.ConnectedInputs(), c.channels);
        EXPECT_EQ(plugin.ConnectedOutputs(), c.channels);
        // The plug-in may have more inputs than the type: only the first c.channels of them are
        // connected.
        for (int channel = 0; channel < plugin.NInputs(); ++channel)
            EXPECT_EQ(plugin.IsInputConnected(channel), channel < c.channels) << channel;
        // No state chunk: the plug-ins have no chunk support.
        std::int32_t chunks = 0;
        instance.process->GetNumChunks(&chunks);
        EXPECT_EQ(chunks, 1);
    }
}

TEST_F(SuiteProcessTest, ATypeOfNoFactoryMakesAnInstanceWithoutPluginOrControls)
{
    // 'zzzz' has no registered factory. NewSuiteInstance still makes an RTAS instance, only one
    // without a plug-in.
    std::unique_ptr<CProcess> made(NewSuiteInstance(MakeFourCharCode("zzzz")));
    auto* process = dynamic_cast<IPlugNoUIProcessRTAS*>(made.get());
    ASSERT_NE(process, nullptr);
    ChannelType type(MakeFourCharCode("zzzz"), 2);
    process->SetProcessType(&type);
    // Without a plug-in there is no view: the host does not get the
    // instance.
    try
    {
        // Expected to throw a CDAEError; the try/catch lets the test read its code.
        process->InitializeProcess();
        ADD_FAILURE() << "initialised without a view";
    }
    catch (const CDAEError& error)
    {
        EXPECT_EQ(error.Code(), -7053);
    }
    EXPECT_EQ(process->GetPlugin(), nullptr);
    EXPECT_EQ(process->GetEditorCanvas(), nullptr);
    EXPECT_EQ(process->ControlCount(), 0);
    std::int32_t control = 77;
    // With no editor canvas, the hit test answers 0 and leaves the out value untouched, as the 77
    // shows.
    EXPECT_EQ(process->GetControlAtPoint(Point{10, 10}, &control), 0);
    EXPECT_EQ(control, 77);
    // Rendering leaves the host's buffers alone.
    std::vector<float> in(32, 0.5f), out(32, 9.0f);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out.data(), out.data()};
    // The output is seeded with 9, so an unchanged first sample proves RenderBlock wrote nothing.
    process->RenderBlock(inputs, outputs, 32);
    EXPECT_EQ(out[0], 9.0f);
}

// ---- the block size

// The engine library as the platform table offers it.
struct EngineLibrary
{
    // The flags decide whether the module's load and symbol lookup succeed, and quantum is what
    // the found function returns. The counts and names record what the module actually did.
    bool loads = true;
    bool hasFunction = true;
    std::int32_t quantum = 0;
    int loaded = 0;
    int freed = 0;
    std::string loadedName;
    std::string functionName;
};
// Points at the current case's library; the free functions below read it, so it must be set before
// an Instance is made.
EngineLibrary* gEngine = nullptr;
std::intptr_t gVariableQuantum = 0;

// Only the 'vqta' selector is answered, with gVariableQuantum; any other selector gets -1.
HostResult16 PT_STDCALL AnswerQuantumGestalt(FourCharCode selector, std::intptr_t* out)
{
    if (selector != MakeFourCharCode("vqta"))
        return -1;
    *out = gVariableQuantum;
    return 0;
}
std::int32_t PT_STDCALL MaximumQuantum()
{
    return gEngine->quantum;
}
void* LoadEngine(const char* name)
{
    // The name is recorded even when loading fails, so the test sees that the module tried.
    gEngine->loadedName = name;
    if (!gEngine->loads)
        return nullptr;
    ++gEngine->loaded;
    return gEngine;
}
void* FindEngineFunction(void*, const char* name)
{
    gEngine->functionName = name;
    // When hasFunction is set, MaximumQuantum is handed back as the library's function.
    return gEngine->hasFunction ? reinterpret_cast<void*>(&MaximumQuantum) : nullptr;
}
void FreeEngine(void*)
{
    ++gEngine->freed;
}

TEST_F(SuiteProcessTest, TheBlockSizeIsTheEnginesMaximumQuantumOnlyWhenTheHostVariesIt)
{
    struct Case
    {
        std::intptr_t variable;
        bool loads;
        bool hasFunction;
        std::int32_t quantum;
        std::int32_t blockSize;
    };
    // The block size stays 32 unless every step succeeds and the quantum is positive. For example,
    // variable 1 with a library that loads and has the function gives 64 for a quantum of 64, but
    // 32 for a quantum of -512.
    const Case cases[] = {
        {0, true, true, 64, 32},     // no variable quantum: the library is not asked
        {1, false, true, 64, 32},    // the library does not load
        {1, true, false, 64, 32},    // no such function
        {1, true, true, 0, 32},      // the function answers nothing
        {1, true, true, -512, 32},   // nor a negative size
        {1, true, true, 64, 64},     // the engine's quantum
        {7, true, true, 1024, 1024}, // any non-zero answer counts
    };
    // A copy of the current table with only FicGestalt replaced, so every other entry still
    // reaches the FakeHost.
    HostLibraryTable libraries = HostLibraries();
    libraries.FicGestalt = &AnswerQuantumGestalt;
    SetHostLibraries(&libraries);
    // Only load, lookup and free are supplied, in that order after the first entry.
    const ModulePlatformTable platform = {nullptr, &LoadEngine, &FindEngineFunction, &FreeEngine};
    SetModulePlatform(&platform);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blockSize);
        EngineLibrary engine;
        engine.loads = c.loads;
        engine.hasFunction = c.hasFunction;
        engine.quantum = c.quantum;
        gEngine = &engine;
        gVariableQuantum = c.variable;
        Instance instance(kCompressor, 2);
        ASSERT_NE(instance.Plugin(), nullptr);
        EXPECT_EQ(instance.process->BlockSize(), c.blockSize);
        EXPECT_EQ(instance.Plugin()->BlockSize(), c.blockSize);
        // The instance is still alive here, so every library loaded during initialisation has
        // already been freed.
        EXPECT_EQ(engine.loaded, engine.freed);
        // The library is loaded only when the host reports a variable quantum, and its function is
        // looked up only after a successful load.
        EXPECT_EQ(engine.loadedName, c.variable != 0 ? "DAE.DLL" : "");
        EXPECT_EQ(engine.functionName, c.variable != 0 && c.loads ? "_FicGetMaximumRTASQuantum@0" : "");
    }
    gEngine = nullptr;
}

// ---- controls

TEST_F(SuiteProcessTest, TheBypassIsControlOneAndParameterNIsControlNPlusTwo)
{
    Instance instance(kEqualiser, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    IPlugNoUIProcessRTAS& process = *instance.process;
    IPlugRTAS& plugin = *instance.Plugin();
    // The 17 parameters plus the bypass make 18 controls, numbered from 1: control 2 is parameter
    // 0 and control 18 is parameter 16.
    ASSERT_EQ(plugin.NParams(), 17);
    ASSERT_EQ(process.ControlCount(), 18);

    const CPluginControl& bypass = process.GetControl(1);
    EXPECT_EQ(bypass.GetControlID(), MakeFourCharCode("bypa"));
    EXPECT_FALSE(bypass.IsContinuous());
    EXPECT_EQ(bypass.GetNumSteps(), 2);
    char name[32] = {};
    // With room for 31 characters the full name fits; with 8 the control answers an abbreviated
    // name of exactly 8.
    bypass.NameFitting(name, 31, 0);
    EXPECT_STREQ(name, "Master Bypass");
    bypass.NameFitting(name, 8, 0);
    EXPECT_STREQ(name, "MastrByp");
    std::int32_t bypassIndex = 0;
    process.BypassControlIndex(&bypassIndex);
    EXPECT_EQ(bypassIndex, 1);
    EXPECT_EQ(process.GetControl(2).GetControlID(), 0x206C6420u);
    EXPECT_EQ(process.GetControl(18).GetControlID(), 0x206C6430u);

    for (int i = 0; i < plugin.NParams(); ++i)
    {
        SCOPED_TRACE(i);
        const IPlugParam& parameter = *plugin.ParamAt(i);
        // Every parameter control is the linear kind, and its range is the parameter's own minimum
        // and maximum.
        const auto* control = dynamic_cast<const CPluginControl_Linear*>(&process.GetControl(i + 2));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetMinimum(), parameter.Min());
        EXPECT_EQ(control->GetMaximum(), parameter.Max());
        control->NameFitting(name, 31, 0);
        EXPECT_STREQ(name, parameter.Name());
        std::int16_t automatable = -1;
        EXPECT_EQ(process.IsControlAutomatable(i + 2, &automatable), 0);
        EXPECT_EQ(automatable, parameter.Automate() ? 1 : 0);
    }
    std::int16_t automatable = -1;
    process.IsControlAutomatable(1, &automatable);
    EXPECT_EQ(automatable, 1);
    // Indexes outside 1..18, including 0 and the int32 extremes, answer success with 0 instead of
    // an error.
    for (std::int32_t control : {0, -1, 19, INT32_MIN, INT32_MAX})
    {
        automatable = -1;
        EXPECT_EQ(process.IsControlAutomatable(control, &automatable), 0);
        EXPECT_EQ(automatable, 0) << control;
    }
}

TEST_F(SuiteProcessTest, HostValuesReachTheParameterTheEditorAndTheEngine)
{
    Instance instance(kEqualiser, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    IPlugNoUIProcessRTAS& process = *instance.process;
    IPlugRTAS& plugin = *instance.Plugin();
    const int loFreq = 5;
    const IPlugParam& parameter = *plugin.ParamAt(loFreq);
    // INT32_MIN maps to normalised 0, which is the parameter's minimum. INT32_MAX maps to 1, which
    // is its maximum, and reading the control back gives INT32_MAX again.
    EXPECT_EQ(process.SetControlValue(loFreq + 2, INT32_MIN), 0);
    EXPECT_NEAR(parameter.NormalizedValue(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(parameter.Value(), parameter.Min());
    EXPECT_EQ(process.SetControlValue(loFreq + 2, INT32_MAX), 0);
    EXPECT_NEAR(parameter.NormalizedValue(), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(parameter.Value(), parameter.Max());
    EXPECT_EQ(Value(process, loFreq + 2), INT32_MAX);
    // Halfway on a log law is the geometric mean.
    process.SetControlValue(loFreq + 2, 0);
    EXPECT_NEAR(parameter.Value(), std::sqrt(parameter.Min() * parameter.Max()), 1e-6 * parameter.Max());

    // The bypass control never reaches a parameter.
    const double power = plugin.ParamAt(0)->Value();
    // Moving control 1 between both extremes leaves parameter 0 exactly as it was.
    process.SetControlValue(1, INT32_MAX);
    process.SetControlValue(1, INT32_MIN);
    EXPECT_EQ(plugin.ParamAt(0)->Value(), power);
}

TEST_F(SuiteProcessTest, EveryControlsDefaultGivesItsParametersDefaultUnderItsLaw)
{
    for (FourCharCode effect : {kEqualiser, kCompressor, kGate, kReverb})
    {
        Instance instance(effect, 2);
        ASSERT_NE(instance.Plugin(), nullptr);
        IPlugNoUIProcessRTAS& process = *instance.process;
        IPlugRTAS& plugin = *instance.Plugin();
        for (int i = 0; i < plugin.NParams(); ++i)
        {
            const IPlugParam& parameter = *plugin.ParamAt(i);
            SCOPED_TRACE(parameter.Name());
            // A fresh control holds its default.
            std::int32_t initial = Value(process, i + 2);
            std::int32_t byDefault = 0;
            process.GetControlDefaultValue(i + 2, &byDefault);
            EXPECT_EQ(initial, byDefault);
            // Away and back: the parameter lands on the default the layout
            // declares, within the control value's resolution.
            process.SetControlValue(i + 2, INT32_MAX);
            process.SetControlValue(i + 2, byDefault);
            // The tolerance scales with the parameter's span, and the +1 keeps it above zero for
            // narrow spans. A 20 .. 1000 Hz span gives 1e-6 × 981 ≈ 0.00098.
            const double tolerance = 1e-6 * (std::fabs(parameter.Max() - parameter.Min()) + 1.0);
            EXPECT_NEAR(parameter.Value(), parameter.DefaultValue(), tolerance);
        }
    }
}

TEST_F(SuiteProcessTest, ALogParametersDefaultSitsWhereItsNormalisedPositionIs)
{
    // LoFreq: log law over 20 .. 1000 Hz, default 75.89692 Hz.
    Instance instance(kEqualiser, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    const auto& control = dynamic_cast<const CPluginControl_Linear&>(instance.process->GetControl(5 + 2));
    // ln(75.89692 / 20) / ln(50) ≈ 0.341. GetDefault reports that position mapped linearly onto
    // the range, 20 + 980 × 0.341 ≈ 354, not the 75.9 Hz default.
    const double position = std::log(75.89692 / 20.0) / std::log(1000.0 / 20.0);
    EXPECT_NEAR(control.GetDefault(), 20.0 + 980.0 * position, 1e-6);
    // The default control value converts back to the same normalised position, within 1e-9.
    EXPECT_NEAR(ControlValueToNormalized(control.GetDefaultControlValue()), position, 1e-9);
}

TEST_F(SuiteProcessTest, AHostValueWaitsForABlockThatHoldsTheInstanceLock)
{
    Instance instance(kEqualiser, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    IPlugRTAS& plugin = *instance.Plugin();
    std::promise<void> locked;
    std::promise<void> release;
    // Holds the plug-in's instance lock the way a rendering block would, until release is set.
    std::thread render([&] {
        LockGuard lock(plugin.InstanceLock());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    std::future<void> change =
        std::async(std::launch::async, [&] { instance.process->SetControlValue(1 + 2, INT32_MAX); });
    // If the change is still unfinished after 100 ms, SetControlValue is waiting on that lock.
    EXPECT_EQ(change.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // While it is blocked, parameter 1 has not moved to its top.
    EXPECT_NE(plugin.ParamAt(1)->NormalizedValue(), 1.0);
    release.set_value();
    // get also rethrows anything the change threw, before the thread is joined.
    change.get();
    render.join();
    EXPECT_NEAR(plugin.ParamAt(1)->NormalizedValue(), 1.0, 1e-12);
}

TEST_F(SuiteProcessTest, ThePluginsGesturesAndValuesReachItsControls)
{
    Instance instance(kGate, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    IPlugRTAS& plugin = *instance.Plugin();
    plugin.BeginParamGesture(3);
    plugin.SetParameterFromGUI(3, 1.0, /*data=*/nullptr);
    plugin.EndParamGesture(3);
    // Normalised 1.0 from the editor gives INT32_MAX and 0.5 gives 0. The control value is the
    // normalised value spread over the whole int32 range, centred on 0.
    EXPECT_EQ(Value(*instance.process, 3 + 2), INT32_MAX);
    plugin.SetParameterFromGUI(3, 0.5, /*data=*/nullptr);
    EXPECT_EQ(Value(*instance.process, 3 + 2), 0);
    // Values outside 0..1 are held to the control's span.
    plugin.NotifyHostParamChange(3, 2.5);
    EXPECT_EQ(Value(*instance.process, 3 + 2), INT32_MAX);
    plugin.NotifyHostParamChange(3, -1.0);
    EXPECT_EQ(Value(*instance.process, 3 + 2), INT32_MIN);
}

// A number typed into a readout of the editor in Pro Tools reaches its
// parameter through the control value, which sets the parameter again:
// every whole frequency of the equaliser's first peak shows as typed, in
// the readout and in the control's text.
TEST_F(SuiteProcessTest, ANumberTypedIntoTheEditorShowsAsTypedThroughItsControl)
{
    Instance instance(kEqualiser, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    IEditorCanvas* editor = instance.process->GetEditorCanvas();
    ASSERT_NE(editor, nullptr);
    const int peakFrequency = 8; // 40 .. 8000 Hz, log law, whole hertz
    const IPlugParam& parameter = *instance.Plugin()->ParamAt(peakFrequency);
    ICaptionControl* readout = nullptr;
    // The search starts at 1, skipping the background at 0, and stops at the first caption bound
    // to the peak frequency.
    for (int index = 1; index < editor->ControlCount() && !readout; ++index)
    {
        auto* caption = dynamic_cast<ICaptionControl*>(editor->ControlAt(index));
        if (caption && caption->Bindings().Count() > 0 && caption->Bindings().EffectiveParamIndex(0) == peakFrequency)
            readout = caption;
    }
    ASSERT_NE(readout, nullptr);
    const CPluginControl& control = instance.process->GetControl(peakFrequency + 2);
    int mismatches = 0;
    for (int hertz = 40; hertz <= 8000; ++hertz)
    {
        const std::string typed = std::to_string(hertz);
        const std::string expected = typed + " Hz";
        // The readout must accept every whole hertz from 40 to 8000 as typed text.
        ASSERT_TRUE(readout->TakeTypedText(typed.c_str())) << typed;
        // Painted before its text is compared, so the readout shows what it would draw.
        readout->Paint(editor);
        const std::int32_t value = Value(*instance.process, peakFrequency + 2);
        char text[32] = {};
        control.GetValueString(text, 31, value);
        // same holds only if the parameter equals exactly what its control value decodes to, so
        // that a host restoring that value lands on the same number.
        const bool same = parameter.Value() == parameter.FromNormalized(ControlValueToNormalized(value));
        if (same && readout->Text() == expected && text == expected)
            continue;
        // Only the first ten mismatches are reported, but every one is counted.
        if (++mismatches <= 10)
            ADD_FAILURE() << "\"" << typed << "\" shows \"" << readout->Text() << "\" in the readout, \"" << text
                          << "\" in the control" << (same ? "" : ", off its control value");
    }
    EXPECT_EQ(mismatches, 0);
}

// ---- chunks

std::vector<std::uint8_t> SaveControls(IPlugNoUIProcessRTAS& process)
{
    std::int32_t size = 0;
    // The size is asked for first, and a buffer of that size is then filled by GetChunk.
    EXPECT_EQ(process.GetChunkSize(kControlsChunkID, &size), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    auto* record = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    EXPECT_EQ(process.GetChunk(kControlsChunkID, record), 0);
    // The header is stamped with the same maker, product and type values that the group's GetChunk
    // is shown writing in the equaliser test below.
    record->makerID = MakeFourCharCode("MRVT");
    record->productID = process.TypeID();
    record->typeID = process.TypeID();
    record->chunkID = kControlsChunkID;
    return bytes;
}

TEST_F(SuiteProcessTest, TheControlsChunkKeepsEveryParameterButTheBypass)
{
    struct Case
    {
        FourCharCode effect;
        std::int32_t size; // 56 + 4 + 16 per parameter
    };
    // 60 bytes plus 16 per parameter: the equaliser's 17 give 332, and the others follow as 8, 7
    // and 5 parameters.
    const Case cases[] = {{kEqualiser, 332}, {kCompressor, 188}, {kGate, 172}, {kReverb, 140}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        Instance instance(c.effect, 2);
        ASSERT_NE(instance.Plugin(), nullptr);
        IPlugNoUIProcessRTAS& process = *instance.process;
        std::int32_t size = 0;
        process.GetChunkSize(kControlsChunkID, &size);
        EXPECT_EQ(size, c.size);

        // An untouched chunk restores the defaults' plain values.
        std::vector<std::uint8_t> defaults = SaveControls(process);
        const int n = instance.Plugin()->NParams();
        for (int i = 0; i < n; ++i)
            process.SetControlValue(i + 2, i % 2 ? INT32_MAX : INT32_MIN);
        process.SetControlValue(1, INT32_MAX);
        std::vector<std::uint8_t> changed = SaveControls(process);
        // Restoring the untouched chunk brings every parameter back to its default.
        EXPECT_EQ(process.SetChunk(kControlsChunkID, reinterpret_cast<SFicPlugInChunk*>(defaults.data())), 0);
        for (int i = 0; i < n; ++i)
        {
            const IPlugParam& parameter = *instance.Plugin()->ParamAt(i);
            EXPECT_NEAR(parameter.Value(), parameter.DefaultValue(),
                        1e-6 * (std::fabs(parameter.Max() - parameter.Min()) + 1.0))
                << parameter.Name();
        }
        // The bypass is not part of the chunk.
        EXPECT_EQ(Value(process, 1), INT32_MAX);
        // Restoring the changed chunk brings back the alternating extremes, so the chunk holds the
        // values and not only the defaults.
        process.SetChunk(kControlsChunkID, reinterpret_cast<SFicPlugInChunk*>(changed.data()));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(instance.Plugin()->ParamAt(i)->NormalizedValue(), i % 2 ? 1.0 : 0.0, 1e-12) << i;
    }
}

// ---- the editor

TEST_F(SuiteProcessTest, APointOverAKnobAnswersItsParametersControl)
{
    Instance instance(kEqualiser, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    IEditorCanvas* editor = instance.process->GetEditorCanvas();
    ASSERT_NE(editor, nullptr);
    int found = 0;
    // Walks from the top-most index down to 1. It skips unbound controls and any whose centre
    // belongs to another control, because ControlIndexAt answers a different index there.
    for (int index = editor->ControlCount() - 1; index > 0; --index)
    {
        const IControl* control = editor->ControlAt(index);
        if (control->Bindings().Count() == 0 || control->Bindings().EffectiveParamIndex(0) < 0)
            continue;
        const IBounds& bounds = control->TargetBounds();
        const int x = (bounds.left + bounds.right) / 2;
        const int y = (bounds.top + bounds.bottom) / 2;
        if (editor->ControlIndexAt(x, y) != index)
            continue;
        std::int32_t answer = -5;
        // The host packs the vertical coordinate low, the horizontal high.
        EXPECT_EQ(instance.process->GetControlAtPoint(Point{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)},
                                                      &answer),
                  0);
        // The answer is the bound parameter's control number, its index + 2.
        EXPECT_EQ(answer, control->Bindings().EffectiveParamIndex(0) + 2) << index;
        ++found;
    }
    // More than five knobs must pass, so the loop cannot succeed without testing anything.
    EXPECT_GT(found, 5);
    // The background (control 0) is never reported.
    std::int32_t answer = -5;
    EXPECT_EQ(instance.process->GetControlAtPoint(Point{0, 0}, &answer), 0);
    // The point (0, 0) lies on the background, and the -5 left untouched shows that it is not
    // reported.
    EXPECT_EQ(editor->ControlIndexAt(0, 0), 0);
    EXPECT_EQ(answer, -5);
}

// ---- the custom UI

// A custom UI that counts its deletions.
class CountedCustomUI : public ITemplateCustomUI
{
public:
    // Increments the referenced counter when destroyed; every other hook answers success or does
    // nothing.
    explicit CountedCustomUI(int& deleted) : mDeleted(deleted) {}
    ~CountedCustomUI() override { ++mDeleted; }
    bool RegisterWindowClass() override { return true; }
    bool OpenCustomUI(void*) override { return true; }
    bool CloseCustomUI() override { return true; }
    std::int32_t ControlChanged(std::int32_t, std::int32_t) override { return 0; }
    void IdleCustomUI() override {}
    void DrawCustomUI(int, int, int, int) override {}
    void GetCustomUIRect(std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*) override {}
    void CustomUIHook8(std::int32_t, std::int32_t, std::int32_t) override {}
    void CustomUIHook9(std::int32_t, std::int32_t) override {}
    void CustomUIOption(std::int32_t, std::int32_t, std::int32_t*) override {}

private:
    int& mDeleted;
};

TEST_F(SuiteProcessTest, TheInstanceOwnsItsCustomUI)
{
    int deleted = 0;
    {
        Instance instance(kGate, 2);
        ASSERT_NE(instance.process, nullptr);
        ITemplateProcess& face = *instance.process;
        // The view was made with one; a custom UI set replaces it, and the
        // replaced one is deleted.
        EXPECT_NE(instance.process->CustomUI(), nullptr);
        // The first call replaces the custom UI the view was made with, which is not a counted
        // one. The second call deletes the first counted one, so the count becomes 1.
        face.SetCustomUI(new CountedCustomUI(deleted));
        face.SetCustomUI(new CountedCustomUI(deleted));
        EXPECT_EQ(deleted, 1);
        deleted = 0;
        EXPECT_NE(instance.process->CustomUI(), nullptr);
        EXPECT_EQ(face.GetPlugin(), instance.Plugin());
        EXPECT_EQ(face.GetEditorCanvas(), instance.Plugin()->Editor());
        EXPECT_EQ(deleted, 0);
    }
    // Destroying the instance deletes the custom UI it held last.
    EXPECT_EQ(deleted, 1);
}

TEST_F(SuiteProcessTest, TheCustomUIReachesTheModulesHandleAndResourceFile)
{
    int moduleImage = 0;
    std::unique_ptr<Instance> made;
    {
        // The handle is set only while the instance is made, yet the instance keeps it after the
        // scope ends.
        const ScopedModuleHandle handle(&moduleImage);
        made = std::make_unique<Instance>(kGate, 2);
    }
    Instance& instance = *made;
    ASSERT_NE(instance.process, nullptr);
    ITemplateProcess& face = *instance.process;
    EXPECT_EQ(face.GetModuleInstance(), &moduleImage);

    // The module's file made current and the host's given back (the view
    // read its resources already).
    host.currentResourceFile = 3;
    const int opens = host.resourceFileOpens;
    const int closes = host.resourceFileCloses;
    // Opening makes the module's file current and answers the one it replaced; closing with that
    // answer makes it current again.
    const std::int16_t previous = face.OpenModuleResourceFile();
    EXPECT_EQ(previous, 3);
    EXPECT_EQ(host.resourceFileOpens, opens + 1);
    EXPECT_EQ(host.currentResourceFile, host.resourceFileReference);
    face.CloseModuleResourceFile(previous);
    EXPECT_EQ(host.resourceFileCloses, closes + 1);
    EXPECT_EQ(host.currentResourceFile, 3);
}

TEST_F(SuiteProcessTest, ASidechainConnectionReachesThePlugin)
{
    Instance instance(kCompressor, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    // A sidechain connection reaches the plug-in as one connected sidechain input; disconnecting
    // takes it back to 0.
    instance.process->SidechainConnected();
    EXPECT_TRUE(instance.process->IsSidechainConnected());
    EXPECT_EQ(instance.Plugin()->ConnectedSidechainInputs(), 1);
    instance.process->SidechainDisconnected();
    EXPECT_FALSE(instance.process->IsSidechainConnected());
    EXPECT_EQ(instance.Plugin()->ConnectedSidechainInputs(), 0);
}

// ---- idle

// An instance whose control view asks for idle time, as a custom UI may.
class IdleAskingProcess : public IPlugNoUIProcessRTAS
{
public:
    using IPlugNoUIProcessRTAS::IPlugNoUIProcessRTAS;
    // Every view notification asks for idle time, so the test sees each time a control change
    // reaches the view.
    void NotifyControlView(std::int32_t, std::int32_t) override { RequestIdle(); }
};

TEST_F(SuiteProcessTest, RequestIdleYieldsTheGroupLockButNeverUnderTheInstanceLock)
{
    IPlugNoUIGroup group;
    // The group needs its lock and must be current, because RequestIdle yields that lock.
    ASSERT_EQ(group.CreateGroupLock(), 0);
    const ScopedPlugInGroup current(&group);
    ChannelType type(kCompressor, 2);
    IdleAskingProcess process(kCompressor);
    process.SetProcessType(&type);
    process.InitializeProcess();
    ASSERT_NE(process.GetPlugin(), nullptr);

    // From the host's idle road: the lock is given up around the wait.
    group.AcquireGroupLock();
    // Called with the group lock held once, it waits with the lock released, at depth 0.
    process.RequestIdle();
    EXPECT_EQ(host.waits, 1);
    EXPECT_EQ(host.depthDuringWait, 0);
    // From an editor gesture, which holds the instance lock: no wait.
    process.GetPlugin()->SetParameterFromGUI(2, 0.25, /*data=*/nullptr);
    EXPECT_EQ(host.waits, 1);
    // A host value does not hold it when the view hears of it.
    process.SetControlValue(2 + 2, 0);
    EXPECT_EQ(host.waits, 2);
    group.ReleaseGroupLock();
    // Terminated by hand, because this process is not owned by an Instance.
    process.TerminateOnce();
}

// ---- rendering

std::vector<float> Tone(int frames, int channel)
{
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] =
            0.6f * static_cast<float>(std::sin(0.031 * (i + 1) * (channel + 1)) + 0.2 * std::sin(0.7 * i));
    return samples;
}

TEST_F(SuiteProcessTest, ARenderedBlockEqualsThePluginRenderedDirectly)
{
    // Called before each plug-in is made, so the instance's and the reference's equaliser noise
    // match.
    AlignEqualiserNoise();
    Instance instance(kEqualiser, 2);
    ASSERT_NE(instance.Plugin(), nullptr);
    AlignEqualiserNoise();
    std::unique_ptr<IPlugRTAS> reference(dynamic_cast<IPlugRTAS*>(CreateEffectPlugin(kEqualiser)));
    ASSERT_NE(reference, nullptr);

    // Settings as host values on one side, the same normalised values on
    // the other.
    const std::pair<int, std::int32_t> settings[] = {{4, 1 << 30}, {5, -(1 << 29)}, {7, -(1 << 30)}, {14, 123456789}};
    {
        // The reference is prepared by hand under its own instance lock: 44100 Hz, 32-frame
        // blocks, two connected inputs and outputs.
        LockGuard lock(reference->InstanceLock());
        reference->ChangeSampleRate(44100.0);
        reference->AnnounceAllParams();
        reference->ChangeBlockSize(32);
        reference->SetConnectedInputs(2);
        reference->SetConnectedOutputs(2);
        reference->ConnectInputs(0, 2, /*connected=*/true);
        reference->ConnectOutputs(0, 2, /*connected=*/true);
    }
    for (const auto& [param, value] : settings)
    {
        instance.process->SetControlValue(param + 2, value);
        LockGuard lock(reference->InstanceLock());
        reference->ParamAt(param)->SetFromNormalized(ControlValueToNormalized(value));
        // Each parameter change is announced to the reference, as a host value is on the instance
        // side.
        reference->OnParameterChanged(param);
    }

    // Host blocks at, above and below the prepared 32 frames.
    const int lengths[] = {32, 100, 7, 32, 257};
    int total = 0;
    for (int n : lengths)
        total += n;
    const std::vector<float> left = Tone(total, 0), right = Tone(total, 1);
    int offset = 0;
    for (int n : lengths)
    {
        SCOPED_TRACE(offset);
        std::vector<float> inL(left.begin() + offset, left.begin() + offset + n);
        std::vector<float> inR(right.begin() + offset, right.begin() + offset + n);
        // Both sides are filled with NaN, and the check against the input at the end shows the
        // equaliser did change the signal.
        std::vector<float> outL(static_cast<std::size_t>(n), NAN), outR(static_cast<std::size_t>(n), NAN);
        std::vector<float> refL(static_cast<std::size_t>(n), NAN), refR(static_cast<std::size_t>(n), NAN);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        instance.process->RenderBlock(inputs, outputs, static_cast<unsigned>(n));
        float* refOutputs[2] = {refL.data(), refR.data()};
        reference->ProcessRTASBuffers(inputs, refOutputs, /*sidechain=*/nullptr, n);
        // memcmp requires bit-identical samples, not merely close ones.
        EXPECT_EQ(std::memcmp(outL.data(), refL.data(), outL.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(outR.data(), refR.data(), outR.size() * sizeof(float)), 0);
        EXPECT_NE(std::memcmp(outL.data(), inL.data(), outL.size() * sizeof(float)), 0);
        offset += n;
    }
}

// A session reopens as it was saved: Pro Tools keeps every control value
// and sets them on the instance it reopens. A fresh instance, the same
// after that copy of every control, and one whose knobs were all
// double-clicked back to their defaults render the same samples.
TEST_F(SuiteProcessTest, ASessionReopensAsSaved)
{
    // Each run aligns the noise, makes a fresh instance, applies touch, and renders 4096 frames in
    // 128 blocks of 32. Left goes into the first half of out and right into the second.
    const auto render = [](FourCharCode effect, const std::function<void(Instance&)>& touch) {
        AlignEqualiserNoise();
        Instance instance(effect, 2);
        std::vector<float> out;
        EXPECT_NE(instance.Plugin(), nullptr);
        if (!instance.Plugin())
            return out;
        touch(instance);
        constexpr int kBlock = 32;
        const std::vector<float> left = Tone(4096, 0), right = Tone(4096, 1);
        out.resize(2 * left.size());
        for (std::size_t at = 0; at < left.size(); at += kBlock)
        {
            // const_cast only because RenderBlock takes non-const pointers; the tone is only read.
            float* inputs[2] = {const_cast<float*>(&left[at]), const_cast<float*>(&right[at])};
            float* outputs[2] = {&out[at], &out[left.size() + at]};
            instance.process->RenderBlock(inputs, outputs, kBlock);
        }
        return out;
    };
    for (FourCharCode effect : {kEqualiser, kCompressor, kGate, kReverb})
    {
        SCOPED_TRACE(effect);
        const std::vector<float> fresh = render(effect, [](Instance&) {});
        const std::vector<float> copied = render(effect, [](Instance& instance) {
            // Each control gets its own current value back, as a reopened session would set it.
            for (int i = 0; i < instance.Plugin()->NParams(); ++i)
                instance.process->SetControlValue(i + 2, Value(*instance.process, i + 2));
        });
        const std::vector<float> doubleClicked = render(effect, [](Instance& instance) {
            IEditorCanvas* editor = CanvasOf(instance.Plugin());
            ASSERT_NE(editor, nullptr);
            IMouseKeys left;
            left.left = true;
            for (int i = 0; i < editor->ControlCount(); ++i)
            {
                const IControl* control = editor->ControlAt(i);
                // Only knobs are double-clicked, each at the centre of its drawn area and followed
                // by a mouse-up.
                if (!dynamic_cast<const IKnobControl*>(control))
                    continue;
                const IBounds& b = control->DrawBounds();
                editor->DoubleClickAt((b.left + b.right) / 2, (b.top + b.bottom) / 2, left);
                editor->MouseUpAt((b.left + b.right) / 2, (b.top + b.bottom) / 2);
            }
        });
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(std::memcmp(fresh.data(), copied.data(), fresh.size() * sizeof(float)), 0) << "after the copy";
        EXPECT_EQ(std::memcmp(fresh.data(), doubleClicked.data(), fresh.size() * sizeof(float)), 0)
            << "after double clicks";
    }
}

TEST_F(SuiteProcessTest, AnEqualiserMadeByItsTypeFromControlToRenderedBlock)
{
    IPlugNoUIGroup group;
    // Initialize starts the group with its types, and the scoped object makes it the current
    // group.
    ASSERT_EQ(group.Initialize(), 0);
    const ScopedPlugInGroup current(&group);
    AlignEqualiserNoise();
    std::int32_t id = 0;
    ASSERT_EQ(group.CreateProcess(kEqualiser, &id), 0);
    // The instance is found by the id that CreateProcess answered, through its type.
    auto* process = dynamic_cast<IPlugNoUIProcessRTAS*>(group.GetTypeByID(kEqualiser).FindProcess(id));
    ASSERT_NE(process, nullptr);
    ASSERT_NE(process->GetPlugin(), nullptr);
    IPlugRTAS& plugin = *process->GetPlugin();
    AlignEqualiserNoise();
    std::unique_ptr<IPlugRTAS> reference(dynamic_cast<IPlugRTAS*>(CreateEffectPlugin(kEqualiser)));
    ASSERT_NE(reference, nullptr);

    // The host's routine sets the low shelf's gain (-18 .. 18 dB) to its top.
    const int loGain = 4;
    // INT32_MAX puts the low shelf's gain at its top, 18 dB.
    ASSERT_EQ(group.SetControlValue(kEqualiser, id, loGain + 2, INT32_MAX), 0);
    EXPECT_DOUBLE_EQ(plugin.ParamAt(loGain)->Value(), 18.0);

    // Saved through the group and the type, changed, restored.
    std::int32_t size = 0;
    ASSERT_EQ(group.GetChunkSize(kEqualiser, id, kControlsChunkID, &size), 0);
    // 332 is the controls chunk for the equaliser's 17 parameters.
    ASSERT_EQ(size, 332);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    auto* record = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    ASSERT_EQ(group.GetChunk(kEqualiser, id, kControlsChunkID, record), 0);
    EXPECT_EQ(record->makerID, MakeFourCharCode("MRVT"));
    EXPECT_EQ(record->productID, kEqualiser);
    EXPECT_EQ(record->typeID, kEqualiser);
    EXPECT_EQ(record->totalSize, 332);
    group.SetControlValue(kEqualiser, id, loGain + 2, INT32_MIN);
    EXPECT_DOUBLE_EQ(plugin.ParamAt(loGain)->Value(), -18.0);
    // Restoring the saved chunk through the group undoes the move to -18 dB.
    ASSERT_EQ(group.SetChunk(kEqualiser, id, kControlsChunkID, record), 0);
    EXPECT_DOUBLE_EQ(plugin.ParamAt(loGain)->Value(), 18.0);

    // A block above the prepared size, against the plug-in rendered
    // directly with the same setting.
    {
        LockGuard lock(reference->InstanceLock());
        reference->ChangeSampleRate(44100.0);
        reference->AnnounceAllParams();
        reference->ChangeBlockSize(32);
        reference->SetConnectedInputs(2);
        reference->SetConnectedOutputs(2);
        reference->ConnectInputs(0, 2, /*connected=*/true);
        reference->ConnectOutputs(0, 2, /*connected=*/true);
        // Normalised 1.0 is the same setting as INT32_MAX on the instance.
        reference->ParamAt(loGain)->SetFromNormalized(1.0);
        reference->OnParameterChanged(loGain);
    }
    constexpr int kFrames = 300;
    std::vector<float> inL = Tone(kFrames, 0), inR = Tone(kFrames, 1);
    std::vector<float> outL(kFrames, NAN), outR(kFrames, NAN), refL(kFrames, NAN), refR(kFrames, NAN);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    float* refOutputs[2] = {refL.data(), refR.data()};
    // A block of 300 frames, above the prepared 32.
    process->RenderBlock(inputs, outputs, kFrames);
    reference->ProcessRTASBuffers(inputs, refOutputs, /*sidechain=*/nullptr, kFrames);
    EXPECT_EQ(outL, refL);
    EXPECT_EQ(outR, refR);
    EXPECT_NE(outL, inL);

    // The instance is deleted through the group by type and id.
    EXPECT_EQ(group.DeleteProcess(kEqualiser, id), 0);
}

TEST_F(SuiteProcessTest, ABypassedInstanceCopiesItsChannelsWithoutThePlugin)
{
    for (std::int16_t channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        // The mono reverb uses its code + 1.
        Instance instance(kReverb + (channels == 1 ? 1 : 0), channels);
        ASSERT_NE(instance.Plugin(), nullptr);
        // INT32_MAX on control 1 turns the bypass on, and INT32_MIN at the end turns it off again.
        instance.process->SetControlValue(1, INT32_MAX);
        ASSERT_TRUE(instance.process->IsBypassed());
        constexpr int kFrames = 100;
        const std::vector<float> inL = Tone(kFrames, 0), inR = Tone(kFrames, 1);
        // Filled with 7, so any output channel that is not written keeps that value.
        std::vector<float> outL(kFrames, 7.0f), outR(kFrames, 7.0f);
        float* inputs[2] = {const_cast<float*>(inL.data()), const_cast<float*>(inR.data())};
        float* outputs[2] = {outL.data(), outR.data()};
        instance.process->RenderBlock(inputs, outputs, kFrames);
        EXPECT_EQ(outL, inL);
        // A mono instance has one channel: the second output is not its own.
        if (channels == 2)
            EXPECT_EQ(outR, inR);
        else
            EXPECT_EQ(outR, std::vector<float>(kFrames, 7.0f));

        // Switched on again, the reverb changes the signal.
        instance.process->SetControlValue(1, INT32_MIN);
        instance.process->RenderBlock(inputs, outputs, kFrames);
        EXPECT_NE(outL, inL);
    }
}
} // namespace

// ---- the editor in the host's view

// The suite's group started as the module starts it: the view registry
// holds "NoUIView".
class SuiteViewTest : public SuiteProcessTest
{
protected:
    SuiteViewTest()
    {
        // The registry is emptied before the group's Initialize so that only its registrations are
        // seen, and it is emptied again afterwards.
        ResetViewRegistry();
        EXPECT_EQ(group.Initialize(), 0);
    }
    ~SuiteViewTest() override { ResetViewRegistry(); }

    // Built after the base constructor has registered the suite's factories.
    IPlugNoUIGroup group;
};

// Each effect's editor is the size of its background image.
struct EditorSize
{
    FourCharCode type;
    std::int16_t width;
    std::int16_t height;
};
// Width and height in pixels; the view rectangle's right and bottom must equal them.
constexpr EditorSize kEditorSizes[] = {
    {kEqualiser, 796, 330},
    {kCompressor, 572, 330},
    {kGate, 652, 330},
    {kReverb, 500, 330},
};

TEST_F(SuiteViewTest, TheGroupRegistersTheEditorViewsCreator)
{
    ViewToken token = {};
    ASSERT_TRUE(LookupViewName(kNoUIViewName, &token));
    EXPECT_EQ(token.kind, kViewTokenCreator);
    EXPECT_EQ(token.value.creator, &CreateNoUIView);
}

TEST_F(SuiteViewTest, TheViewIsAPlainRootOfTheEditorsSizeHoldingTheDisabledEditorView)
{
    for (const EditorSize& size : kEditorSizes)
    {
        for (const std::int16_t channels : {1, 2})
        {
            const FourCharCode type = channels == 1 ? size.type + 1 : size.type;
            Instance instance(type, channels);
            ASSERT_NE(instance.Plugin(), nullptr);
            IPlugNoUIProcessRTAS& process = *instance.process;

            // Seeded with -1 so every field is proven written.
            Rect answered = {-1, -1, -1, -1};
            process.GetViewRect(&answered);
            EXPECT_EQ(answered.top, 0);
            EXPECT_EQ(answered.left, 0);
            EXPECT_EQ(answered.bottom, size.height) << type;
            EXPECT_EQ(answered.right, size.width) << type;

            CPlugInView* root = process.RootView();
            // The root is a plain view without resources and has the editor's size.
            ASSERT_NE(dynamic_cast<CNoResourceView*>(root), nullptr);
            Rect bounds = {};
            root->GetBounds(&bounds);
            EXPECT_EQ(bounds.bottom, size.height);
            EXPECT_EQ(bounds.right, size.width);

            auto* view = dynamic_cast<IPlugNoUIView*>(process.View());
            ASSERT_NE(view, nullptr) << type;
            EXPECT_EQ(view->ViewID(), MakeFourCharCode("NoID"));
            // The editor view carries the ID 'NoID' and stays disabled until a port opens it.
            EXPECT_FALSE(view->IsEnabled());
            view->GetBounds(&bounds);
            EXPECT_EQ(bounds.top, 0);
            EXPECT_EQ(bounds.left, 0);
            EXPECT_EQ(bounds.bottom, size.height);
            EXPECT_EQ(bounds.right, size.width);
            ASSERT_NE(process.CustomUI(), nullptr);
            // The view, the instance and the custom UI share one custom UI, which draws the
            // instance's own editor canvas.
            EXPECT_EQ(view->CustomUI(), process.CustomUI());
            auto* customUI = dynamic_cast<IPlugCustomUI*>(process.CustomUI());
            ASSERT_NE(customUI, nullptr);
            EXPECT_EQ(customUI->Canvas(), process.GetEditorCanvas());
        }
    }
}

TEST_F(SuiteViewTest, AnInstanceWithoutPluginHasNoViewAndLeavesTheRectangle)
{
    std::unique_ptr<CProcess> made(NewSuiteInstance(MakeFourCharCode("none")));
    auto* process = dynamic_cast<IPlugNoUIProcessRTAS*>(made.get());
    ASSERT_NE(process, nullptr);
    // These values survive because GetViewRect writes nothing when there is no plug-in.
    Rect rect = {1, 2, 3, 4};
    process->GetViewRect(&rect);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.bottom, 3);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(process->CustomUI(), nullptr);
    EXPECT_EQ(process->CreateView(), nullptr);
}

// A window system whose class registration fails with an error of its own.
std::uint16_t FailingRegisterClass(const char*, void*)
{
    // Registration answers 0, and lastError then answers 5, the code the test expects inside the
    // thrown error.
    return 0;
}
std::uint32_t AccessDenied()
{
    return 5;
}

TEST_F(SuiteViewTest, AFailingCustomUIGivesNoViewAndLeavesNothingMade)
{
    CustomUIWindowSystem failing = {};
    failing.registerClass = &FailingRegisterClass;
    failing.lastError = &AccessDenied;
    // The failing window system stays installed until it is reset to null at the end.
    SetCustomUIWindows(&failing);
    std::unique_ptr<CProcess> made(NewSuiteInstance(kReverb));
    auto* process = dynamic_cast<IPlugNoUIProcessRTAS*>(made.get());
    ASSERT_NE(process, nullptr);
    ChannelType type(kReverb, 2);
    process->SetProcessType(&type);
    // CreateView fails quietly: it answers null and keeps no custom UI or view.
    EXPECT_EQ(process->CreateView(), nullptr);
    EXPECT_EQ(process->CustomUI(), nullptr);
    EXPECT_EQ(process->View(), nullptr);
    // The host hears of it as a failed initialisation.
    EXPECT_ANY_THROW(process->InitializeProcess());
    EXPECT_EQ(process->RootView(), nullptr);
    EXPECT_EQ(process->CustomUI(), nullptr);
    Rect rect = {};
    try
    {
        // GetViewRect passes the window system's error on, carrying its code.
        process->GetViewRect(&rect);
        ADD_FAILURE() << "the window error passes on";
    }
    catch (const CustomUIWindowError& error)
    {
        EXPECT_EQ(error.code, 5u);
    }
    SetCustomUIWindows(nullptr);
    // Terminated by hand; made then deletes the process.
    process->TerminateOnce();
}

// A custom UI that records what the instance asks of it, with the editor
// view's state at each request.
class RecordingCustomUI : public ITemplateCustomUI
{
public:
    RecordingCustomUI(std::vector<std::string>& events, IPlugNoUIProcess& process, int& deleted)
        : mEvents(events), mProcess(process), mDeleted(deleted)
    {
    }
    ~RecordingCustomUI() override
    {
        ++mDeleted;
        // Records whether the editor canvas still exists at deletion, which shows the order of
        // teardown.
        mEvents.push_back(mProcess.GetEditorCanvas() ? "delete (canvas)" : "delete (no canvas)");
    }
    bool RegisterWindowClass() override { return true; }
    bool OpenCustomUI(void* window) override
    {
        mEvents.push_back("open " + std::to_string(reinterpret_cast<std::uintptr_t>(window)) + ViewState());
        return true;
    }
    bool CloseCustomUI() override
    {
        mEvents.push_back("close" + ViewState());
        return true;
    }
    std::int32_t ControlChanged(std::int32_t index, std::int32_t value) override
    {
        mEvents.push_back("changed " + std::to_string(index) + " " + std::to_string(value));
        return 0;
    }
    void IdleCustomUI() override { mEvents.push_back("idle"); }
    void DrawCustomUI(int left, int top, int right, int bottom) override
    {
        mEvents.push_back("draw " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) +
                          " " + std::to_string(bottom) + ViewState());
    }
    void GetCustomUIRect(std::int16_t* left, std::int16_t* top, std::int16_t* right, std::int16_t* bottom) override
    {
        *left = 0;
        *top = 0;
        *right = 300;
        *bottom = 200;
    }
    void CustomUIHook8(std::int32_t, std::int32_t, std::int32_t) override {}
    void CustomUIHook9(std::int32_t, std::int32_t) override {}
    void CustomUIOption(std::int32_t, std::int32_t, std::int32_t*) override {}

private:
    std::string ViewState()
    {
        CPlugInView* view = mProcess.View();
        // Tags each event with whether the editor view exists and whether it is enabled at that
        // moment.
        return view ? (view->IsEnabled() ? " (view on)" : " (view off)") : " (no view)";
    }

    std::vector<std::string>& mEvents;
    IPlugNoUIProcess& mProcess;
    int& mDeleted;
};

// The host's ports are windows of their own: #7 answers the port's address
// plus 1000.
void* PT_STDCALL PortWindowOf(void* port)
{
    // Adding 1000 makes each port's window distinct from its address, as the expected window
    // string relies on.
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(port) + 1000);
}

// The host libraries with port windows, while the test runs.
class SuitePortViewTest : public SuiteViewTest
{
protected:
    // A copy of the current table with PortWindow replaced. The original is restored in the
    // destructor.
    SuitePortViewTest() : mTable(HostLibraries()), mFake(&HostLibraries())
    {
        mTable.PortWindow = &PortWindowOf;
        SetHostLibraries(&mTable);
    }
    ~SuitePortViewTest() override { SetHostLibraries(mFake); }

private:
    HostLibraryTable mTable;
    const HostLibraryTable* mFake;
};

TEST_F(SuitePortViewTest, APortOpensTheEditorInItsWindowAndNoPortClosesIt)
{
    std::vector<std::string> events;
    int deleted = 0;
    {
        Instance instance(kGate, 2);
        ASSERT_NE(instance.Plugin(), nullptr);
        IPlugNoUIProcessRTAS& process = *instance.process;
        // Replaces the custom UI the view was made with. deleted counts only RecordingCustomUI
        // deletions, so it stays 0.
        process.SetCustomUI(new RecordingCustomUI(events, process, deleted));
        // The one the view was made with is gone; the view draws through
        // the new one.
        EXPECT_EQ(deleted, 0);
        ASSERT_NE(dynamic_cast<IPlugNoUIView*>(process.View()), nullptr);
        EXPECT_EQ(dynamic_cast<IPlugNoUIView*>(process.View())->CustomUI(), process.CustomUI());
        Rect rect = {};
        // The view rectangle now comes from the new custom UI's 300 × 200.
        process.GetViewRect(&rect);
        EXPECT_EQ(rect.right, 300);
        EXPECT_EQ(rect.bottom, 200);

        // Eight aligned bytes act as the port; only their address matters.
        alignas(8) char portMemory[8] = {};
        auto* port = reinterpret_cast<OpaqueGrafPtr*>(portMemory);
        const std::string window = std::to_string(reinterpret_cast<std::uintptr_t>(portMemory) + 1000);
        // With a port the custom UI opens while the view is still off and draws once it is on.
        // Idle and control changes then reach it, no port closes it and disables the view, and a
        // port again reopens it.
        process.SetViewPort(port);
        EXPECT_EQ(process.RootView()->Port(), port);
        process.Idle();
        process.NotifyControlView(3, 77);
        process.SetViewPort(nullptr);
        EXPECT_EQ(process.RootView()->Port(), nullptr);
        EXPECT_FALSE(process.View()->IsEnabled());
        process.SetViewPort(port);
        const std::vector<std::string> expected = {
            "open " + window + " (view off)", "draw 0 0 300 200 (view on)", "idle", "changed 3 77", "close (view on)",
            "open " + window + " (view off)", "draw 0 0 300 200 (view on)",
        };
        EXPECT_EQ(events, expected);
        events.clear();
        // Deleted with the view open: the custom UI goes with the instance,
        // the terminated instance's view routines reach no dead view.
        process.TerminateOnce();
        EXPECT_EQ(process.View(), nullptr);
        // With no view left, clearing the port only closes the custom UI.
        process.SetViewPort(nullptr);
        EXPECT_EQ(events, std::vector<std::string>{"close (no view)"});
        events.clear();
    }
    // The custom UI is deleted once, with the instance, while the editor canvas still exists.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(events, std::vector<std::string>{"delete (canvas)"});
}

TEST_F(SuitePortViewTest, AnInstanceDeletedWithItsViewOpenDeletesItsCustomUIFirst)
{
    std::vector<std::string> events;
    int deleted = 0;
    {
        Instance instance(kCompressor, 2);
        ASSERT_NE(instance.Plugin(), nullptr);
        IPlugNoUIProcessRTAS& process = *instance.process;
        process.SetCustomUI(new RecordingCustomUI(events, process, deleted));
        alignas(8) char portMemory[8] = {};
        process.SetViewPort(reinterpret_cast<OpaqueGrafPtr*>(portMemory));
        // Deleted without Terminate: the view tree still holds the editor
        // view when the custom UI goes.
        IPlugNoUIView* view = dynamic_cast<IPlugNoUIView*>(process.View());
        ASSERT_NE(view, nullptr);
        // Deleted without TerminateOnce; the Instance destructor then skips it because process is
        // null.
        instance.process.reset();
        EXPECT_EQ(deleted, 1);
    }
    // Before the plug-in and its editor canvas.
    EXPECT_EQ(events.back(), "delete (canvas)");
}
