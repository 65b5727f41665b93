// The equaliser's editor hosted in a host's view as the process instance
// hosts it, in real windows (under Wine, on a display of the test's own):
// a plain top-level window stands for the host's view window, a small fake
// process for the process instance. The hosting window sits under the host
// window at its place, the editor window inside it; close destroys both,
// reopening works, and deleting the custom UI with the view open leaves no
// window. A press and a drag on a knob change the parameter and reach the
// process as one balanced gesture. A screenshot of the host window is
// written beside the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/Draw.h"
#include "editor/IEditorCanvas.h"
#include "editor/controls/IControl.h"
#include "editor/controls/IKnobControls.h"
#include "effects/Factories.h"
#include "platform/tests/TestEnvironment.h"
#include "protools/IPlugCustomUI.h"
#include "rtas/IPlugRTAS.h"
#include "protools/ITemplateProcess.h"
#include "protools/tests/HostWindows.h"

namespace
{
using HostWindows::ChildCount;
using HostWindows::PlaceInParent;
using HostWindows::PumpFor;

constexpr char kEditorClass[] = "IPlugWndClass";
constexpr char kShot[] = ZENTRICE_TEST_OUTPUT_DIR "/customui_equaliser.png";
// The host window's client area is the editor's size plus these margins.
constexpr int kExtraWidth = 100;
constexpr int kExtraHeight = 100;

// ---- the install ----

// Resources with the shipped layouts and images, named by the suite's
// InstallDir value while the test runs.
class SuiteInstall : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mKey.reset(new TestRegistryKey(kSuiteRegistryKey));
        const std::string folder = FreshTempFolder();
        const std::filesystem::path resources = std::filesystem::path(folder) / "Resources";
        MakeFolder(resources.string());
        for (const auto& entry : std::filesystem::directory_iterator(ZENTRICE_RESOURCES_DIR))
        {
            const std::string extension = entry.path().extension().string();
            if (extension == ".png" || extension == ".xml")
                std::filesystem::copy_file(entry.path(), resources / entry.path().filename());
        }
        mKey->SetString(RegistryRoot::LocalMachine, kSuiteRegistryValue, folder);
    }
    void TearDown() override { mKey.reset(); }

private:
    std::unique_ptr<TestRegistryKey> mKey;
};
const ::testing::Environment* const kSuiteInstall = ::testing::AddGlobalTestEnvironment(new SuiteInstall);

// ---- the process ----

// The process instance as the custom UI reaches it: its gestures and values
// recorded.
class FakeProcess : public ITemplateProcess
{
public:
    FakeProcess(IPlugRTAS* plugin, void* module) : mPlugin(plugin), mModule(module) {}

    struct Call
    {
        char kind; // 'b' begin, 'v' value, 'e' end
        int control;
    };
    std::vector<Call> calls;
    int resourceFileOpens = 0;
    int resourceFileCloses = 0;

    std::int32_t SetControlValue(std::int32_t control, std::int32_t) override
    {
        calls.push_back({'v', control});
        return 0;
    }
    std::int32_t GetControlValue(std::int32_t, std::int32_t*) override { return 0; }
    std::int32_t GetControlDefaultValue(std::int32_t, std::int32_t*) override { return 0; }
    void SetCustomUI(ITemplateCustomUI*) override {}
    std::int32_t BeginControlGesture(std::int32_t control) override
    {
        calls.push_back({'b', control});
        return 0;
    }
    std::int32_t EndControlGesture(std::int32_t control) override
    {
        calls.push_back({'e', control});
        return 0;
    }
    void RequestIdle() override {}
    void* GetModuleInstance() override { return mModule; }
    std::int16_t OpenModuleResourceFile() override
    {
        ++resourceFileOpens;
        return 0;
    }
    void CloseModuleResourceFile(std::int16_t) override { ++resourceFileCloses; }
    IPlugRTAS* GetPlugin() override { return mPlugin; }
    IEditorCanvas* GetEditorCanvas() override { return CanvasOf(mPlugin); }

private:
    IPlugRTAS* mPlugin;
    void* mModule;
};

// What the plug-in sends its owning process, passed to the fake process:
// every parameter's control (index + 2) valid and continuous.
class ProcessLink : public RTASProcessLink
{
public:
    ProcessLink(FakeProcess* process, int controls) : mProcess(process), mControls(controls) {}
    bool IsValidControlIndex(int control) override { return control >= 1 && control <= mControls; }
    bool IsContinuousControl(int) override { return true; }
    void BeginControlGesture(int control) override { mProcess->BeginControlGesture(control); }
    void EndControlGesture(int control) override { mProcess->EndControlGesture(control); }
    void SetControlValue(int control, std::int32_t value) override { mProcess->SetControlValue(control, value); }
    RTASTransportSource* TransportSource() override { return nullptr; }

private:
    FakeProcess* mProcess;
    int mControls;
};

// ---- windows ----

// The host's view window: a plain top-level window with a client area of
// the given size, kept for the whole run.
HWND HostWindow(int width, int height)
{
    static HWND window = nullptr;
    if (!window)
        window = HostWindows::MakeHostWindow("ZentriceViewHost", "host", width, height);
    return window;
}

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

void Post(HWND window, UINT message, WPARAM keys, int x, int y)
{
    PostMessageA(window, message, keys, MAKELPARAM(x, y));
    PumpFor(20);
}

// ---- the fixture ----

class CustomUIWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A module of its own, as the Pro Tools module is a library: the
        // window class is registered under it, not under the program.
        mModule = LoadLibraryA("version.dll");
        ASSERT_NE(nullptr, mModule);
        plugin.reset(dynamic_cast<IPlugRTAS*>(Zentrice::EqualiserFactory()->CreatePlugin(/*hostCallback=*/nullptr)));
        ASSERT_NE(nullptr, plugin);
        ASSERT_NE(nullptr, plugin->Editor());
        process.reset(new FakeProcess(plugin.get(), mModule));
        link.reset(new ProcessLink(process.get(), plugin->NParams() + 1));
        plugin->SetOwningProcess(link.get());
        ui.reset(static_cast<IPlugCustomUI*>(CreateCustomUI(process.get())));
        ASSERT_NE(nullptr, ui);
        ui->GetCustomUIRect(&rect[0], &rect[1], &rect[2], &rect[3]);
        host = HostWindow(rect[2] + kExtraWidth, rect[3] + kExtraHeight);
        ASSERT_NE(nullptr, host);
    }
    void TearDown() override
    {
        ui.reset();
        if (plugin)
            plugin->SetOwningProcess(nullptr);
        plugin.reset();
        link.reset();
        process.reset();
        PumpFor(50);
        EXPECT_EQ(0, ChildCount(host)) << "a window outlived its custom UI";
        if (mModule)
            FreeLibrary(mModule);
    }

    // Opens the custom UI in the host window and lets the editor paint.
    void Open()
    {
        ASSERT_TRUE(ui->OpenCustomUI(host));
        PumpFor(300);
    }
    HWND Child() const { return static_cast<HWND>(ui->ChildWindow()); }
    HWND Editor() const { return static_cast<HWND>(CanvasOf(plugin.get())->WindowHandle()); }

    HMODULE mModule = nullptr;
    std::unique_ptr<IPlugRTAS> plugin;
    std::unique_ptr<FakeProcess> process;
    std::unique_ptr<ProcessLink> link;
    std::unique_ptr<IPlugCustomUI> ui;
    std::int16_t rect[4] = {-1, -1, -1, -1};
    HWND host = nullptr;
};

TEST_F(CustomUIWindowTest, TheEditorOpensInAChildWindowAtItsPlace)
{
    EXPECT_EQ(0, rect[0]);
    EXPECT_EQ(0, rect[1]);
    EXPECT_EQ(CanvasOf(plugin.get())->Width(), rect[2]);
    EXPECT_EQ(CanvasOf(plugin.get())->Height(), rect[3]);
    Open();

    HWND child = Child();
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(host, GetParent(child));
    EXPECT_EQ(child, FindWindowExA(host, nullptr, "TemplateLocal", "TemplateCustomUI"));
    EXPECT_EQ(reinterpret_cast<HINSTANCE>(mModule),
              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(child, GWLP_HINSTANCE)));
    // Bottom-aligned and centred: half the extra width in, the extra height
    // down.
    const RECT place = PlaceInParent(child);
    EXPECT_EQ(kExtraWidth / 2, place.left);
    EXPECT_EQ(kExtraHeight, place.top);
    EXPECT_EQ(rect[2], place.right - place.left);
    EXPECT_EQ(rect[3], place.bottom - place.top);
    EXPECT_EQ(1, ChildCount(host));

    HWND editor = Editor();
    ASSERT_TRUE(IsWindow(editor));
    EXPECT_EQ(child, GetParent(editor));
    EXPECT_EQ(kEditorClass, ClassOf(editor));
    EXPECT_EQ(1, process->resourceFileOpens);
    EXPECT_EQ(1, process->resourceFileCloses);

    // What the host window shows: the editor's background, drawn by the
    // editor and not the hosting window's black.
    const std::unique_ptr<LICE_SysBitmap> shot = HostWindows::Screenshot(host);
    EXPECT_TRUE(DrawSavePng(shot.get(), kShot));
    EXPECT_GT(HostWindows::ColouredPixels(shot.get(), place, /*step=*/7), 0) << "the editor painted nothing";
}

TEST_F(CustomUIWindowTest, CloseDestroysBothWindowsAndReopenMakesThemAgain)
{
    Open();
    HWND child = Child();
    HWND editor = Editor();
    ASSERT_TRUE(IsWindow(child));

    EXPECT_TRUE(ui->CloseCustomUI());
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(nullptr, ui->ChildWindow());
    EXPECT_EQ(0, ChildCount(host));

    Open();
    ASSERT_TRUE(IsWindow(Child()));
    EXPECT_EQ(host, GetParent(Child()));
    EXPECT_EQ(Child(), GetParent(Editor()));
    EXPECT_EQ(1, ChildCount(host));

    // A second open without a close: the first window does not linger.
    HWND first = Child();
    Open();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(1, ChildCount(host));
    EXPECT_EQ(Child(), GetParent(Editor()));
}

TEST_F(CustomUIWindowTest, DeletingTheCustomUIWithTheViewOpenLeavesNoWindow)
{
    Open();
    HWND child = Child();
    HWND editor = Editor();
    ASSERT_TRUE(IsWindow(editor));

    ui.reset();
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(0, ChildCount(host));
    EXPECT_EQ(nullptr, CanvasOf(plugin.get())->WindowHandle());
}

TEST_F(CustomUIWindowTest, AClickAndADragReachTheProcessAsOneGesture)
{
    Open();
    IEditorCanvas* canvas = CanvasOf(plugin.get());
    int knob = -1;
    for (int i = 1; i < canvas->ControlCount() && knob < 0; ++i)
    {
        IControl* control = canvas->ControlAt(i);
        if (dynamic_cast<IKnobControl*>(control) && !dynamic_cast<IMeterControl*>(control) &&
            control->Bindings().EffectiveParamIndex(0) >= 0)
            knob = i;
    }
    ASSERT_GT(knob, 0);
    IControl* control = canvas->ControlAt(knob);
    const int param = control->Bindings().EffectiveParamIndex(0);
    const IBounds& bounds = control->TargetBounds();
    const int x = (bounds.left + bounds.right) / 2;
    const int y = (bounds.top + bounds.bottom) / 2;
    ASSERT_EQ(knob, canvas->ControlIndexAt(x, y));
    const double before = plugin->ParamAt(param)->NormalizedValue();

    // Upward: the knob's value rises (unless it starts at the top).
    const int dy = before > 0.5 ? 40 : -40;
    Post(Editor(), WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Post(Editor(), WM_MOUSEMOVE, MK_LBUTTON, x, y + dy / 2);
    Post(Editor(), WM_MOUSEMOVE, MK_LBUTTON, x, y + dy);
    Post(Editor(), WM_LBUTTONUP, 0, x, y + dy);

    EXPECT_NE(before, plugin->ParamAt(param)->NormalizedValue());
    const int controlNumber = param + 2;
    ASSERT_GE(process->calls.size(), 3u);
    EXPECT_EQ('b', process->calls.front().kind);
    EXPECT_EQ('e', process->calls.back().kind);
    int begins = 0;
    int ends = 0;
    int values = 0;
    for (const FakeProcess::Call& call : process->calls)
    {
        EXPECT_EQ(controlNumber, call.control);
        begins += call.kind == 'b';
        ends += call.kind == 'e';
        values += call.kind == 'v';
    }
    EXPECT_EQ(1, begins);
    EXPECT_EQ(1, ends);
    EXPECT_GE(values, 1);
}
} // namespace
