// The four plug-ins' editors in real windows (under Wine, on a display of
// the test's own), driven as a host drives them: each library loaded by
// path, an instance made through VSTPluginMain, its editor opened in a
// window of the host's through the editor requests, the mouse on a knob and
// on the power switch, and what the host hears of it (automation inside one
// begin and end edit). Also: the editor class that a library's editors
// share while any is open, a drag that closing the editor ends, an editor
// reopened as it was, a library whose layout is broken failing cleanly
// (its message box answered, nothing of it left once it is unloaded), and
// a value typed on the X server's keyboard into a readout's text box.
//
// The suite is installed by the program itself: the shipped layouts and
// images copied into a Resources folder of the build tree, and the
// registry's InstallDir value (32-bit view, as the plug-ins read it)
// pointing at it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "draw/Draw.h"
#include "editor/win32/tests/WindowPixels.h"
#include "platform/VstInterface.h"

namespace
{
constexpr char kSuiteKey[] = "Software\\Morvantic\\MVZentriceSuite.dll";
constexpr char kInstallValue[] = "InstallDir";
constexpr char kEditorClass[] = "IPlugWndClass";
constexpr char kEditorWindowName[] = "IPlug";
constexpr char kMessageWindowName[] = "IPlugMsg";
constexpr char kInstall[] = ZENTRICE_TEST_OUTPUT_DIR "/editor-install";
constexpr char kBrokenInstall[] = ZENTRICE_TEST_OUTPUT_DIR "/editor-install-broken";
constexpr char kImagelessInstall[] = ZENTRICE_TEST_OUTPUT_DIR "/editor-install-without-images";
constexpr char kResourceError[] = "There was an error loading a resource, please re-install this software";
// One wheel notch, and what it adds to a knob's value.
constexpr int kWheelNotch = 120;
constexpr double kNotchStep = 0.01;
// How close a value read back must be to the one the mouse made: the
// parameter's step rounds it.
constexpr double kStepTolerance = 0.0025;

struct EffectCase
{
    const char* name;
    const char* library;
    const char* layout;
    const char* caption; // of the plug-in's message boxes
};

const EffectCase kEffects[] = {
    {"equaliser", ZENTRICE_EQUALISER_LIBRARY, "equaliser.xml", "Morvantic - Zentrice Equaliser"},
    {"compressor", ZENTRICE_COMPRESSOR_LIBRARY, "compressor.xml", "Morvantic - Zentrice Compressor"},
    {"gate", ZENTRICE_GATE_LIBRARY, "gate.xml", "Morvantic - Zentrice Gate"},
    {"reverb", ZENTRICE_REVERB_LIBRARY, "reverb.xml", "Morvantic - Zentrice Reverb"},
};
const EffectCase& kCompressor = kEffects[1];
const EffectCase& kGate = kEffects[2];
const EffectCase& kReverb = kEffects[3];

// ---- files and the layout ----

std::string ReadFile(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

std::string ShippedFile(const std::string& name)
{
    return std::string(ZENTRICE_RESOURCES_DIR) + "/" + name;
}

// The value of attribute name in the element's start tag at from; "" when
// it has none.
std::string Attribute(const std::string& xml, std::size_t from, const std::string& name)
{
    const std::size_t end = xml.find('>', from);
    for (std::size_t at = xml.find(name + "=\"", from); at < end; at = xml.find(name + "=\"", at + 1))
    {
        if (at > 0 && std::isspace(static_cast<unsigned char>(xml[at - 1])))
        {
            const std::size_t value = at + name.size() + 2;
            return xml.substr(value, xml.find('"', value) - value);
        }
    }
    return "";
}

int IntAttribute(const std::string& xml, std::size_t from, const std::string& name)
{
    return std::atoi(Attribute(xml, from, name).c_str());
}

// Width and height of a PNG file, from its header chunk.
std::pair<int, int> PngSize(const std::string& path)
{
    const std::string data = ReadFile(path);
    if (data.size() < 24)
        return {0, 0};
    auto word = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(data[i]);
        return value;
    };
    return {word(16), word(20)};
}

// A control of the shipped layout: where it sits, one frame of its image,
// its parameter and gearing.
struct LayoutControl
{
    bool found = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int param = -1;
    double gearing = 1.0;

    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

LayoutControl FindControl(const std::string& xml, const char* controlClass)
{
    LayoutControl control;
    const std::size_t at = xml.find(std::string("class=\"") + controlClass + "\"");
    if (at == std::string::npos)
        return control;
    const std::size_t start = xml.rfind('<', at);
    const std::size_t image = xml.find("<resource", start);
    const std::size_t binding = xml.find("<param_binding", start);
    control.found = true;
    control.x = IntAttribute(xml, start, "x");
    control.y = IntAttribute(xml, start, "y");
    control.param = IntAttribute(xml, binding, "id");
    if (!Attribute(xml, start, "gearing").empty())
        control.gearing = std::atof(Attribute(xml, start, "gearing").c_str());
    const std::pair<int, int> size = PngSize(ShippedFile(Attribute(xml, image, "fn")));
    const int frames = std::max(1, IntAttribute(xml, image, "stacks"));
    const bool vertical = Attribute(xml, image, "stack_direction") != "Horizontal";
    control.width = vertical ? size.first : size.first / frames;
    control.height = vertical ? size.second / frames : size.second;
    return control;
}

// The value readout (an ICaptionControl, sized by its "w" and "h") of
// parameter param in the layout.
LayoutControl FindReadout(const std::string& xml, int param)
{
    LayoutControl control;
    const std::string element = "class=\"ICaptionControl\"";
    for (std::size_t at = xml.find(element); at != std::string::npos; at = xml.find(element, at + 1))
    {
        const std::size_t start = xml.rfind('<', at);
        if (IntAttribute(xml, xml.find("<param_binding", start), "id") != param)
            continue;
        control.found = true;
        control.x = IntAttribute(xml, start, "x");
        control.y = IntAttribute(xml, start, "y");
        control.width = IntAttribute(xml, start, "w");
        control.height = IntAttribute(xml, start, "h");
        control.param = param;
        break;
    }
    return control;
}

// The index of the parameter the layout names name; -1 when none.
int ParameterNamed(const std::string& xml, const std::string& name)
{
    for (std::size_t at = xml.find("<parameter "); at != std::string::npos; at = xml.find("<parameter ", at + 1))
    {
        if (Attribute(xml, at, "name") == name)
            return IntAttribute(xml, at, "id");
    }
    return -1;
}

// The editor's size and background image named by the layout.
struct LayoutFrame
{
    int width = 0;
    int height = 0;
    std::string background;
};

LayoutFrame ReadLayoutFrame(const std::string& xml)
{
    LayoutFrame frame;
    const std::size_t root = xml.find("<layout");
    frame.width = IntAttribute(xml, root, "w");
    frame.height = IntAttribute(xml, root, "h");
    frame.background = Attribute(xml, xml.find("<resource", root), "fn");
    return frame;
}

// The layout with the "x" attribute of its first control removed.
std::string WithoutFirstControlX(const std::string& layout)
{
    std::string xml = layout;
    const std::size_t control = xml.find("<control ", xml.find("<controls>"));
    const std::size_t end = xml.find('>', control);
    const std::size_t x = xml.find(" x=\"", control);
    if (control == std::string::npos || x > end)
        return "";
    xml.erase(x, xml.find('"', x + 4) + 1 - x);
    return xml;
}

// ---- the install ----

std::string WindowsPath(std::string path)
{
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string SameLayout(const std::string& xml)
{
    return xml;
}

// folder\Resources with the shipped layouts (each passed through edit) and,
// unless told not to, the shipped images.
bool MakeInstall(const std::string& folder, std::string (*edit)(const std::string&), bool withImages = true)
{
    const std::string resources = folder + "/Resources";
    CreateDirectoryA(WindowsPath(folder).c_str(), nullptr);
    CreateDirectoryA(WindowsPath(resources).c_str(), nullptr);
    bool complete = true;
    for (const char* pattern : {"*.xml", "*.png"})
    {
        if (!withImages && std::strcmp(pattern, "*.png") == 0)
            continue;
        WIN32_FIND_DATAA found = {};
        HANDLE search = FindFirstFileA(WindowsPath(ShippedFile(pattern)).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        do
        {
            const std::string name = found.cFileName;
            const std::string target = resources + "/" + name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                complete = WriteFile(target, edit(ReadFile(ShippedFile(name)))) && complete;
            else
                complete = CopyFileA(WindowsPath(ShippedFile(name)).c_str(), WindowsPath(target).c_str(),
                                     /*bFailIfExists=*/FALSE) &&
                           complete;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return complete;
}

// The suite's InstallDir value, where the plug-ins read it: the registry's
// 32-bit view. An empty folder deletes the value.
bool PointInstallDirAt(const std::string& folder)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const std::string path = WindowsPath(folder);
    const LONG result = folder.empty()
                            ? RegDeleteValueA(key, kInstallValue)
                            : RegSetValueExA(key, kInstallValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                             static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

class SuiteInstall : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(MakeInstall(kInstall, SameLayout));
        ASSERT_TRUE(MakeInstall(kBrokenInstall, WithoutFirstControlX));
        ASSERT_TRUE(MakeInstall(kImagelessInstall, SameLayout, /*withImages=*/false));
        ASSERT_TRUE(PointInstallDirAt(kInstall));
    }
    void TearDown() override { PointInstallDirAt(""); }
};

const ::testing::Environment* const kSuiteInstall = ::testing::AddGlobalTestEnvironment(new SuiteInstall);

// ---- the host ----

// What the host heard from a plug-in: automation and edit gestures.
struct Heard
{
    AEffect* effect;
    std::int32_t opcode;
    std::int32_t index;
    float value;
};
std::vector<Heard> gHeard;

void CopyToPlugin(void* ptr, const char* text, std::size_t size)
{
    if (ptr)
        std::snprintf(static_cast<char*>(ptr), size, "%s", text);
}

std::intptr_t ZENTRICE_HOST_CALL AnswerPlugin(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t,
                                              void* ptr, float option)
{
    switch (opcode)
    {
    case VstHostOpcode::Automate:
        gHeard.push_back({effect, opcode, index, option});
        return 0;
    case VstHostOpcode::BeginEdit:
    case VstHostOpcode::EndEdit:
        gHeard.push_back({effect, opcode, index, 0.0f});
        return 1;
    case VstHostOpcode::Version:
        return 2400;
    case VstHostOpcode::GetVendorString:
        CopyToPlugin(ptr, "Zentrice", VstTextSize::VendorString);
        return 1;
    case VstHostOpcode::GetProductString:
        CopyToPlugin(ptr, "Zentrice Editor Test", VstTextSize::ProductString);
        return 1;
    case VstHostOpcode::GetVendorVersion:
        return 10600;
    case VstHostOpcode::UpdateDisplay:
        return 1;
    default:
        return 0;
    }
}

// The editors the host keeps idle.
std::vector<AEffect*> gOpenEditors;

// Dispatches this thread's messages and idles the open editors until done()
// holds, at most ms milliseconds (a busy machine may delay the timers);
// whether it held.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000)
{
    const DWORD start = GetTickCount();
    MSG message;
    for (;;)
    {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        for (AEffect* effect : gOpenEditors)
            effect->dispatcher(effect, VstOpcode::EditIdle, 0, 0, nullptr, 0.0f);
        if (done())
            return true;
        if (GetTickCount() - start >= ms)
            return false;
        Sleep(5);
    }
}

void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

// A plug-in library loaded by path, with its entry point.
class Library
{
public:
    explicit Library(const char* path) : module(LoadLibraryA(path))
    {
        if (module)
            entry = reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
    }
    ~Library() { Free(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void Free()
    {
        if (module)
            FreeLibrary(module);
        module = nullptr;
        entry = nullptr;
    }

    HMODULE module;
    VstEntryProc entry = nullptr;
};

// An instance opened as a host opens one (open, rate, block size, mains
// on); its editor closed and the instance closed by the destructor.
class Instance
{
public:
    explicit Instance(const Library& library) : effect(library.entry ? library.entry(AnswerPlugin) : nullptr)
    {
        if (!effect)
            return;
        Dispatch(VstOpcode::Open);
        Dispatch(VstOpcode::SetSampleRate, 0, 0, nullptr, 44100.0f);
        Dispatch(VstOpcode::SetBlockSize, 0, 512);
        Dispatch(VstOpcode::MainsChanged, 0, 1);
    }
    ~Instance()
    {
        if (!effect)
            return;
        CloseEditor();
        Dispatch(VstOpcode::MainsChanged, 0, 0);
        Dispatch(VstOpcode::Close);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float option = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, option);
    }
    float Get(int index) { return effect->getParameter(effect, index); }
    void Set(int index, float value) { effect->setParameter(effect, index, value); }

    // The editor's size as the host asks for it.
    std::pair<int, int> EditorSize()
    {
        VstRect* rect = nullptr;
        if (Dispatch(VstOpcode::EditGetRect, 0, 0, &rect) != 1 || !rect)
            return {0, 0};
        return {rect->right - rect->left, rect->bottom - rect->top};
    }
    // Opens the editor in parent; the editor's window (the parent's child)
    // once it has painted, or null.
    HWND OpenEditor(HWND parent)
    {
        window = nullptr;
        if (Dispatch(VstOpcode::EditOpen, 0, 0, parent) != 1)
            return nullptr;
        window = GetWindow(parent, GW_CHILD);
        if (!window)
            return nullptr;
        if (std::find(gOpenEditors.begin(), gOpenEditors.end(), effect) == gOpenEditors.end())
            gOpenEditors.push_back(effect);
        PumpUntil([&] { return !GetUpdateRect(window, nullptr, FALSE); });
        Pump(100); // the first timer ticks
        return window;
    }
    // The host closes the instance as it is, its editor open or not.
    void CloseNow()
    {
        gOpenEditors.erase(std::remove(gOpenEditors.begin(), gOpenEditors.end(), effect), gOpenEditors.end());
        Dispatch(VstOpcode::Close);
        effect = nullptr;
        window = nullptr;
    }
    void CloseEditor()
    {
        if (!window)
            return;
        Dispatch(VstOpcode::EditClose);
        gOpenEditors.erase(std::remove(gOpenEditors.begin(), gOpenEditors.end(), effect), gOpenEditors.end());
        window = nullptr;
    }

    AEffect* effect;
    HWND window = nullptr;
};

// The host's top-level windows, one per slot, sized to the editor they
// hold; kept for the whole run (with no window manager, Wine waits for a
// top-level window to go).
HWND HostWindow(int slot, const std::pair<int, int>& size)
{
    static HWND windows[3] = {};
    static const POINT places[3] = {{0, 0}, {0, 380}, {200, 400}};
    if (!windows[slot])
    {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ZentriceEditorHost";
        RegisterClassExA(&windowClass);
        windows[slot] =
            CreateWindowExA(0, "ZentriceEditorHost", "host", WS_POPUP | WS_VISIBLE, places[slot].x, places[slot].y,
                            size.first, size.second, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    SetWindowPos(windows[slot], nullptr, 0, 0, size.first, size.second, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return windows[slot];
}

// ---- what the editor shows ----

// The share of a's pixels (colour only) that equal b's at the same place.
double ShareEqual(const LICE_IBitmap* a, const LICE_IBitmap* b)
{
    long equal = 0;
    for (int y = 0; y < a->Height(); ++y)
    {
        for (int x = 0; x < a->Width(); ++x)
            equal += ((DrawGetPixel(a, x, y) ^ DrawGetPixel(b, x, y)) & 0xFFFFFF) == 0;
    }
    return a->Width() * a->Height() > 0 ? static_cast<double>(equal) / (a->Width() * a->Height()) : 0.0;
}

// Whether a control's area looks the same in two screenshots.
bool SameArea(const LICE_IBitmap* a, const LICE_IBitmap* b, const LayoutControl& control)
{
    for (int y = control.y; y < control.y + control.height; ++y)
    {
        for (int x = control.x; x < control.x + control.width; ++x)
        {
            if (((DrawGetPixel(a, x, y) ^ DrawGetPixel(b, x, y)) & 0xFFFFFF) != 0)
                return false;
        }
    }
    return true;
}

// Waits for the repaint timer to change the control's area from before.
bool RepaintsArea(HWND window, const LICE_IBitmap* before, const LayoutControl& control)
{
    return PumpUntil([&] { return !SameArea(Screenshot(window).get(), before, control); });
}

// ---- the mouse ----

void Post(HWND window, UINT message, WPARAM keys, int x, int y)
{
    PostMessageA(window, message, keys, MAKELPARAM(x, y));
    Pump(0);
}

void Click(HWND window, int x, int y)
{
    Post(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Post(window, WM_LBUTTONUP, 0, x, y);
}

// A press on the control, a drag upward by half its height in two moves;
// released unless told not to.
void DragUp(HWND window, const LayoutControl& control, bool release = true)
{
    const int x = control.CentreX();
    const int y = control.CentreY();
    Post(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Post(window, WM_MOUSEMOVE, MK_LBUTTON, x, y - control.height / 4);
    Post(window, WM_MOUSEMOVE, MK_LBUTTON, x, y - control.height / 2);
    if (release)
        Post(window, WM_LBUTTONUP, 0, x, y - control.height / 2);
}

// The wheel over the control (the message carries screen coordinates).
void Wheel(HWND window, const LayoutControl& control, int notches)
{
    POINT point = {control.CentreX(), control.CentreY()};
    ClientToScreen(window, &point);
    PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * kWheelNotch), MAKELPARAM(point.x, point.y));
    Pump(0);
}

// A double click as the system delivers it.
void DoubleClick(HWND window, const LayoutControl& control)
{
    Click(window, control.CentreX(), control.CentreY());
    Post(window, WM_LBUTTONDBLCLK, MK_LBUTTON, control.CentreX(), control.CentreY());
    Post(window, WM_LBUTTONUP, 0, control.CentreX(), control.CentreY());
}

// ---- what the host heard ----

int CountHeard(AEffect* effect, std::int32_t opcode, int index)
{
    int n = 0;
    for (const Heard& heard : gHeard)
        n += heard.effect == effect && heard.opcode == opcode && heard.index == index;
    return n;
}

// The last automation of the parameter; NaN when none.
float LastAutomated(AEffect* effect, int index)
{
    float value = std::nanf("");
    for (const Heard& heard : gHeard)
    {
        if (heard.effect == effect && heard.opcode == VstHostOpcode::Automate && heard.index == index)
            value = heard.value;
    }
    return value;
}

// One edit of the parameter and nothing else: its begin, at least one
// automation, its end.
::testing::AssertionResult HeardOneEdit(AEffect* effect, int index)
{
    std::string heard;
    bool ok = gHeard.size() >= 3;
    for (std::size_t i = 0; i < gHeard.size(); ++i)
    {
        const Heard& h = gHeard[i];
        const std::int32_t expected = i == 0                   ? VstHostOpcode::BeginEdit
                                      : i + 1 == gHeard.size() ? VstHostOpcode::EndEdit
                                                               : VstHostOpcode::Automate;
        ok = ok && h.effect == effect && h.index == index && h.opcode == expected;
        heard += " " + std::to_string(h.opcode) + "/" + std::to_string(h.index);
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "heard (opcode/index):" << heard;
}

bool ClassRegistered(HMODULE module, const char* name)
{
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    return GetClassInfoExA(module, name, &info) != 0;
}

// The class names of the message-only windows the editors make.
std::vector<std::string> MessageWindowClasses()
{
    std::vector<std::string> names;
    for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, kMessageWindowName); window;
         window = FindWindowExA(HWND_MESSAGE, window, nullptr, kMessageWindowName))
    {
        char name[256] = {};
        GetClassNameA(window, name, sizeof name);
        names.push_back(name);
    }
    return names;
}

RECT PlaceInParent(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

struct EffectUnderTest
{
    explicit EffectUnderTest(const EffectCase& c)
        : layout(ReadFile(ShippedFile(c.layout))), frame(ReadLayoutFrame(layout)),
          knob(FindControl(layout, "IKnobMultiControl")), power(FindControl(layout, "PowerSwitch")), library(c.library)
    {
    }
    std::string layout;
    LayoutFrame frame;
    LayoutControl knob;
    LayoutControl power;
    Library library;
};
} // namespace

TEST(EditorWindowTest, KnobAndPowerSwitchReachTheHostThroughTheEditor)
{
    for (const EffectCase& c : kEffects)
    {
        SCOPED_TRACE(c.name);
        EffectUnderTest e(c);
        ASSERT_TRUE(e.knob.found && e.power.found);
        ASSERT_GT(e.knob.height, 0);
        Instance plug(e.library);
        ASSERT_NE(plug.effect, nullptr);

        // The editor at the layout's size, showing the background under
        // its controls.
        const std::pair<int, int> size = plug.EditorSize();
        EXPECT_EQ(size, std::make_pair(e.frame.width, e.frame.height));
        HWND editor = plug.OpenEditor(HostWindow(0, size));
        ASSERT_NE(editor, nullptr);
        char name[32] = {};
        GetClassNameA(editor, name, sizeof name);
        EXPECT_STREQ(name, kEditorClass);
        GetWindowTextA(editor, name, sizeof name);
        EXPECT_STREQ(name, kEditorWindowName);
        RECT client = {};
        GetClientRect(editor, &client);
        EXPECT_EQ(std::make_pair(static_cast<int>(client.right), static_cast<int>(client.bottom)), size);
        std::unique_ptr<LICE_IBitmap> background(DrawLoadPng(WindowsPath(ShippedFile(e.frame.background)).c_str()));
        ASSERT_NE(background, nullptr);
        std::unique_ptr<LICE_SysBitmap> shot = Screenshot(editor);
        EXPECT_TRUE(
            DrawSavePng(shot.get(), (std::string(ZENTRICE_TEST_OUTPUT_DIR "/editor_") + c.name + ".png").c_str()));
        const double share = ShareEqual(shot.get(), background.get());
        EXPECT_GT(share, 0.5);
        EXPECT_LT(share, 1.0); // the controls are drawn over it

        // The host puts the knob's parameter mid-way; dragging up by half
        // the knob's height adds 1 / (2 x gearing), inside one edit whose
        // last automation is the parameter's value.
        const int p = e.knob.param;
        const float defaultValue = plug.Get(p);
        plug.Set(p, 0.3f);
        Pump(100);
        shot = Screenshot(editor);
        gHeard.clear();
        DragUp(editor, e.knob);
        EXPECT_NEAR(plug.Get(p), 0.3 + 0.5 / e.knob.gearing, kStepTolerance);
        EXPECT_TRUE(HeardOneEdit(plug.effect, p));
        EXPECT_FLOAT_EQ(LastAutomated(plug.effect, p), plug.Get(p));
        EXPECT_TRUE(RepaintsArea(editor, shot.get(), e.knob));

        // A wheel notch adds a hundredth.
        plug.Set(p, 0.5f);
        gHeard.clear();
        Wheel(editor, e.knob, 1);
        EXPECT_NEAR(plug.Get(p), 0.5 + kNotchStep, kStepTolerance);
        EXPECT_FLOAT_EQ(LastAutomated(plug.effect, p), plug.Get(p));

        // A double click returns to the default; each press has its end.
        gHeard.clear();
        DoubleClick(editor, e.knob);
        EXPECT_FLOAT_EQ(plug.Get(p), defaultValue);
        EXPECT_FLOAT_EQ(LastAutomated(plug.effect, p), defaultValue);
        EXPECT_EQ(CountHeard(plug.effect, VstHostOpcode::BeginEdit, p), 1);
        EXPECT_EQ(CountHeard(plug.effect, VstHostOpcode::EndEdit, p), 1);

        // The power switch (parameter 0, on by default) toggles on each
        // click, and shows it.
        for (float expected : {0.0f, 1.0f})
        {
            SCOPED_TRACE(expected);
            shot = Screenshot(editor);
            gHeard.clear();
            Click(editor, e.power.CentreX(), e.power.CentreY());
            EXPECT_EQ(plug.Get(0), expected);
            EXPECT_EQ(LastAutomated(plug.effect, 0), expected);
            EXPECT_EQ(CountHeard(plug.effect, VstHostOpcode::BeginEdit, 0), 1);
            EXPECT_EQ(CountHeard(plug.effect, VstHostOpcode::EndEdit, 0), 1);
            EXPECT_TRUE(RepaintsArea(editor, shot.get(), e.power));
        }
    }
}

TEST(EditorWindowTest, ClosingTheEditorDuringADragEndsTheEdit)
{
    for (const EffectCase& c : kEffects)
    {
        SCOPED_TRACE(c.name);
        EffectUnderTest e(c);
        Instance plug(e.library);
        ASSERT_NE(plug.effect, nullptr);
        HWND editor = plug.OpenEditor(HostWindow(0, plug.EditorSize()));
        ASSERT_NE(editor, nullptr);
        plug.Set(e.knob.param, 0.3f);
        gHeard.clear();
        DragUp(editor, e.knob, /*release=*/false);
        plug.CloseEditor();
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_TRUE(HeardOneEdit(plug.effect, e.knob.param));
        EXPECT_NE(GetCapture(), editor);
    }
}

TEST(EditorWindowTest, ReopenedEditorKeepsItsPlaceSizeAndLook)
{
    EffectUnderTest e(kGate);
    Instance plug(e.library);
    ASSERT_NE(plug.effect, nullptr);
    const std::pair<int, int> size = plug.EditorSize();
    HWND host = HostWindow(0, size);
    HWND editor = plug.OpenEditor(host);
    ASSERT_NE(editor, nullptr);
    plug.Set(e.knob.param, 0.8f);
    Pump(100);
    const RECT place = PlaceInParent(editor);
    EXPECT_EQ(place.left, 0);
    EXPECT_EQ(place.top, 0);
    std::unique_ptr<LICE_SysBitmap> before = Screenshot(editor);

    // Closed and opened again: the same place, size and pixels.
    plug.CloseEditor();
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(plug.EditorSize(), size);
    editor = plug.OpenEditor(host);
    ASSERT_NE(editor, nullptr);
    const RECT again = PlaceInParent(editor);
    EXPECT_TRUE(EqualRect(&again, &place));
    EXPECT_EQ(ShareEqual(Screenshot(editor).get(), before.get()), 1.0);

    // Opened again while open: the new window takes the place and size
    // the host gave the old one.
    SetWindowPos(editor, nullptr, 12, 8, size.first - 40, size.second - 20, SWP_NOZORDER | SWP_NOACTIVATE);
    HWND old = editor;
    editor = plug.OpenEditor(host);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(IsWindow(old));
    const RECT moved = PlaceInParent(editor);
    const RECT expected = {12, 8, 12 + size.first - 40, 8 + size.second - 20};
    EXPECT_TRUE(EqualRect(&moved, &expected));
}

TEST(EditorWindowTest, HostDestroyingTheEditorsWindowFirst)
{
    EffectUnderTest e(kGate);
    Instance plug(e.library);
    ASSERT_NE(plug.effect, nullptr);
    const std::pair<int, int> size = plug.EditorSize();
    HWND host = HostWindow(0, size);
    auto frame = [&] {
        return CreateWindowExA(0, "ZentriceEditorHost", "frame", WS_CHILD | WS_VISIBLE, 0, 0, size.first, size.second,
                               host, nullptr, GetModuleHandleA(nullptr), nullptr);
    };

    // The host destroys its window, the editor's with it, in the middle of
    // a drag: the edit ends.
    HWND first = frame();
    HWND editor = plug.OpenEditor(first);
    ASSERT_NE(editor, nullptr);
    plug.Set(e.knob.param, 0.3f);
    gHeard.clear();
    DragUp(editor, e.knob, /*release=*/false);
    DestroyWindow(first);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_TRUE(HeardOneEdit(plug.effect, e.knob.param));

    // Opened again without a close between: a whole editor.
    HWND second = frame();
    editor = plug.OpenEditor(second);
    ASSERT_NE(editor, nullptr);
    const RECT place = PlaceInParent(editor);
    const RECT whole = {0, 0, size.first, size.second};
    EXPECT_TRUE(EqualRect(&place, &whole));
    plug.CloseEditor();
    EXPECT_FALSE(ClassRegistered(e.library.module, kEditorClass));

    // Lost again, then the instance closed without the editor's close: the
    // class goes with it.
    plug.OpenEditor(second);
    DestroyWindow(second);
    plug.CloseNow();
    EXPECT_FALSE(ClassRegistered(e.library.module, kEditorClass));
}

TEST(EditorWindowTest, EditorsOfALibraryShareItsClassUntilTheLastCloses)
{
    EffectUnderTest gate(kGate);
    EffectUnderTest reverb(kReverb);
    HMODULE gateModule = gate.library.module;
    HMODULE reverbModule = reverb.library.module;
    {
        Instance first(gate.library);
        Instance second(gate.library);
        Instance other(reverb.library);
        ASSERT_TRUE(first.effect && second.effect && other.effect);
        EXPECT_FALSE(ClassRegistered(gateModule, kEditorClass));
        ASSERT_NE(first.OpenEditor(HostWindow(0, first.EditorSize())), nullptr);
        ASSERT_NE(second.OpenEditor(HostWindow(1, second.EditorSize())), nullptr);
        ASSERT_NE(other.OpenEditor(HostWindow(2, other.EditorSize())), nullptr);

        // One class per library, under the library's own handle.
        EXPECT_EQ(GetClassLongPtrA(first.window, GCW_ATOM), GetClassLongPtrA(second.window, GCW_ATOM));
        EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrA(first.window, GCLP_HMODULE)), gateModule);
        EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrA(other.window, GCLP_HMODULE)), reverbModule);
        EXPECT_TRUE(ClassRegistered(gateModule, kEditorClass));
        EXPECT_TRUE(ClassRegistered(reverbModule, kEditorClass));

        // The second gate's editor works on after the first closes.
        first.CloseEditor();
        EXPECT_TRUE(ClassRegistered(gateModule, kEditorClass));
        const float before = second.Get(gate.knob.param);
        Wheel(second.window, gate.knob, -2);
        EXPECT_NEAR(second.Get(gate.knob.param), before - 2 * kNotchStep, kStepTolerance);

        other.CloseEditor();
        EXPECT_FALSE(ClassRegistered(reverbModule, kEditorClass));
        EXPECT_TRUE(ClassRegistered(gateModule, kEditorClass));
        second.CloseEditor();
        EXPECT_FALSE(ClassRegistered(gateModule, kEditorClass));
        EXPECT_EQ(MessageWindowClasses().size(), 3u);
    }
    // Closed instances leave no message window behind.
    EXPECT_TRUE(MessageWindowClasses().empty());
}

TEST(EditorWindowTest, InstanceClosedWithItsEditorOpenLeavesNothingRunning)
{
    EffectUnderTest e(kGate);
    const HMODULE module = e.library.module;
    Instance plug(e.library);
    ASSERT_NE(plug.effect, nullptr);
    HWND editor = plug.OpenEditor(HostWindow(0, plug.EditorSize()));
    ASSERT_NE(editor, nullptr);
    DragUp(editor, e.knob, /*release=*/false);

    // Closed in the middle of a drag, without the editor's close first.
    plug.CloseNow();
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_NE(GetCapture(), editor);
    EXPECT_FALSE(ClassRegistered(module, kEditorClass));
    EXPECT_TRUE(MessageWindowClasses().empty());
    e.library.Free();
    Pump(300);
}

namespace
{
// Answers the message box that this process shows, from a thread of its
// own: remembers its caption and text and the message windows that exist
// meanwhile, then presses OK.
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer() : mThread([this] { Run(); }) {}
    ~MessageBoxAnswerer() { Stop(); }

    void Stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }

    int boxes = 0;
    std::string caption;
    std::string text;
    std::vector<std::string> messageClasses;

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM found)
    {
        char name[16] = {};
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(window) || !GetClassNameA(window, name, sizeof name) ||
            std::strcmp(name, "#32770") != 0)
            return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    static BOOL CALLBACK CollectText(HWND child, LPARAM out)
    {
        char text[512] = {};
        char name[16] = {};
        GetClassNameA(child, name, sizeof name);
        if (_stricmp(name, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0)
            reinterpret_cast<std::string*>(out)->append(text);
        return TRUE;
    }

    void Run()
    {
        const DWORD start = GetTickCount();
        while (!mStop && GetTickCount() - start < 20000)
        {
            HWND box = nullptr;
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
            if (box)
            {
                char title[256] = {};
                GetWindowTextA(box, title, sizeof title);
                caption = title;
                text.clear();
                EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
                messageClasses = MessageWindowClasses();
                ++boxes;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                while (IsWindow(box) && !mStop)
                    Sleep(10);
            }
            Sleep(10);
        }
    }

    std::atomic<bool> mStop{false};
    std::thread mThread;
};
} // namespace

TEST(EditorWindowTest, BrokenInstallFailsCreationAndLeavesNothingOnceUnloaded)
{
    const struct
    {
        const char* install;
        const char* folder;  // "": no InstallDir value
        std::size_t effects; // the first ones of kEffects
        const char* message;
    } cases[] = {
        {"layout without x", kBrokenInstall, 4, "attribute x not found for element control"},
        {"no images", kImagelessInstall, 1, kResourceError},
        {"no install", "", 1, kResourceError},
    };
    for (const auto& broken : cases)
    {
        SCOPED_TRACE(broken.install);
        ASSERT_TRUE(PointInstallDirAt(broken.folder));
        for (std::size_t i = 0; i < broken.effects; ++i)
        {
            const EffectCase& c = kEffects[i];
            SCOPED_TRACE(c.name);
            Library library(c.library);
            ASSERT_NE(library.entry, nullptr);
            const HMODULE module = library.module;
            MessageBoxAnswerer answerer;
            AEffect* effect = library.entry(AnswerPlugin);
            answerer.Stop();
            EXPECT_EQ(effect, nullptr);

            // One box, captioned with the maker and the effect, telling
            // what is wrong; meanwhile the editor's message window existed.
            EXPECT_EQ(answerer.boxes, 1);
            EXPECT_EQ(answerer.caption, c.caption);
            EXPECT_NE(answerer.text.find(broken.message), std::string::npos) << answerer.text;
            ASSERT_EQ(answerer.messageClasses.size(), 1u);

            // Nothing of the failed instance is left: no window, no class.
            EXPECT_TRUE(MessageWindowClasses().empty());
            EXPECT_FALSE(ClassRegistered(module, answerer.messageClasses[0].c_str()));
            EXPECT_FALSE(ClassRegistered(module, kEditorClass));

            // Unloaded, nothing runs on in the library's code.
            library.Free();
            char path[MAX_PATH] = {};
            EXPECT_EQ(GetModuleFileNameA(module, path, sizeof path), 0u) << path;
            Pump(300);
        }
    }
    ASSERT_TRUE(PointInstallDirAt(kInstall));
}

namespace
{
// The system's mouse: the pointer to a point of the window's client area,
// a button change there.
void MouseTo(HWND window, int x, int y)
{
    POINT point = {x, y};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    Pump(30);
}

// Button changes as one input, so that their times are the system's
// double-click time apart at most however busy the machine.
void MouseButtons(std::initializer_list<DWORD> changes)
{
    std::vector<INPUT> inputs;
    for (DWORD flags : changes)
    {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump(30);
}

// The X server's keyboard and mouse: xdotool, a program of the machine
// Wine runs on (Wine starts it as it starts its own), sends keys and
// presses through the X server as a user's keyboard and mouse do. Whether
// it started; it runs on by itself.
constexpr char kXdoTool[] = "/usr/bin/xdotool";
bool XdoTool(const std::string& arguments)
{
    std::string command = std::string(kXdoTool) + " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, /*bInheritHandles=*/FALSE, /*dwCreationFlags=*/0,
                        nullptr, nullptr, &startup, &process))
        return false;
    // For a program of its machine Wine hands back no process, and no
    // thread handle worth closing.
    if (process.hProcess)
    {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

// A point of the window's client area as xdotool's mousemove takes it.
std::string ScreenPoint(HWND window, int x, int y)
{
    POINT point = {x, y};
    ClientToScreen(window, &point);
    return std::to_string(point.x) + " " + std::to_string(point.y);
}

std::string WindowText(HWND window)
{
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// What the host shows of a parameter: its display text or its label.
std::string ParameterText(Instance& plug, std::int32_t opcode, int index)
{
    char text[64] = {};
    plug.Dispatch(opcode, index, 0, text);
    return text;
}
} // namespace

TEST(EditorWindowTest, SystemMouseDragsAndDoubleClicksTheKnob)
{
    EffectUnderTest e(kReverb);
    Instance plug(e.library);
    ASSERT_NE(plug.effect, nullptr);
    HWND editor = plug.OpenEditor(HostWindow(0, plug.EditorSize()));
    ASSERT_NE(editor, nullptr);
    const int p = e.knob.param;
    const float defaultValue = plug.Get(p);
    plug.Set(p, 0.3f);

    gHeard.clear();
    MouseTo(editor, e.knob.CentreX(), e.knob.CentreY());
    MouseButtons({MOUSEEVENTF_LEFTDOWN});
    MouseTo(editor, e.knob.CentreX(), e.knob.CentreY() - e.knob.height / 4);
    MouseTo(editor, e.knob.CentreX(), e.knob.CentreY() - e.knob.height / 2);
    MouseButtons({MOUSEEVENTF_LEFTUP});
    EXPECT_NEAR(plug.Get(p), 0.3 + 0.5 / e.knob.gearing, kStepTolerance);
    EXPECT_TRUE(HeardOneEdit(plug.effect, p));

    gHeard.clear();
    MouseTo(editor, e.knob.CentreX(), e.knob.CentreY());
    MouseButtons({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    EXPECT_FLOAT_EQ(plug.Get(p), defaultValue);
    EXPECT_EQ(CountHeard(plug.effect, VstHostOpcode::BeginEdit, p), 1);
    EXPECT_EQ(CountHeard(plug.effect, VstHostOpcode::EndEdit, p), 1);
    SetCursorPos(1020, 760);
}

namespace
{
// An effect's editor open in a host window, and the readout of one of its
// parameters (named as the layout names it).
struct ReadoutUnderTest
{
    ReadoutUnderTest(const EffectCase& c, const char* parameter)
        : e(c), p(ParameterNamed(e.layout, parameter)), readout(FindReadout(e.layout, p)), plug(e.library),
          editor(plug.effect ? plug.OpenEditor(HostWindow(0, plug.EditorSize())) : nullptr)
    {
    }
    EffectUnderTest e;
    int p;
    LayoutControl readout;
    Instance plug;
    HWND editor;
};
} // namespace

TEST(EditorWindowTest, ValueTypedIntoTheThresholdReadoutReachesTheHost)
{
    // The compressor's threshold readout: a click opens its text box, the
    // keyboard types "-20" and Return, and the host reads -20 dB back.
    ASSERT_NE(GetFileAttributesA(kXdoTool), INVALID_FILE_ATTRIBUTES) << "xdotool (tools/setup.sh installs it)";
    ReadoutUnderTest under(kCompressor, "Thresh");
    ASSERT_TRUE(under.readout.found);
    ASSERT_NE(under.editor, nullptr);
    const int p = under.p;
    const LayoutControl& readout = under.readout;
    Instance& plug = under.plug;
    HWND editor = under.editor;
    plug.Set(p, 0.5f);
    ASSERT_EQ(ParameterText(plug, VstOpcode::GetParamDisplay, p), "-30.0");

    MouseTo(editor, readout.CentreX(), readout.CentreY());
    MouseButtons({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetFocus(), box);
    gHeard.clear();
    ASSERT_TRUE(XdoTool("type --delay 40 -- -20"));
    EXPECT_TRUE(PumpUntil([&] { return WindowText(box) == "-20"; })) << WindowText(box);
    ASSERT_TRUE(XdoTool("key Return"));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }));

    EXPECT_EQ(ParameterText(plug, VstOpcode::GetParamDisplay, p), "-20.0");
    EXPECT_EQ(ParameterText(plug, VstOpcode::GetParamLabel, p), "dB");
    EXPECT_NEAR(plug.Get(p), 40.0 / 60.0, 1e-6);
    EXPECT_TRUE(HeardOneEdit(plug.effect, p));
    SetCursorPos(1020, 760);
}

namespace
{
// The screen over the window's client area, as a user sees it: the
// window's children and anything above it included.
std::unique_ptr<LICE_SysBitmap> ScreenOver(HWND window)
{
    RECT rect = {};
    GetClientRect(window, &rect);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    std::unique_ptr<LICE_SysBitmap> shot(new LICE_SysBitmap(rect.right, rect.bottom));
    HDC screen = GetDC(nullptr);
    BitBlt(static_cast<HDC>(shot->DeviceContext()), 0, 0, rect.right, rect.bottom, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    DrawMaskedClear(shot.get(), 0, 0, rect.right, rect.bottom, 0xFFFFFF, 0xFF000000);
    return shot;
}

// A system colour as the screen's pixels hold it (0xRRGGBB).
std::uint32_t SystemColour(int index)
{
    const COLORREF c = GetSysColor(index);
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// How the inside of the text box (its border left out) looks on the
// screen: the share of its pixels in the box's own colours (background,
// text, selection and selected text), and how many show the selection.
struct BoxLook
{
    double boxColours = 0.0;
    int selected = 0;
};

BoxLook LookOfBox(const LICE_IBitmap* shot, HWND editor, HWND box)
{
    RECT r = {};
    GetWindowRect(box, &r);
    MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&r), 2);
    const std::uint32_t own[] = {SystemColour(COLOR_WINDOW), SystemColour(COLOR_WINDOWTEXT),
                                 SystemColour(COLOR_HIGHLIGHT), SystemColour(COLOR_HIGHLIGHTTEXT)};
    BoxLook look;
    long inside = 0;
    long matching = 0;
    for (int y = std::max(0L, r.top + 1L); y < std::min<long>(shot->Height(), r.bottom - 1L); ++y)
    {
        for (int x = std::max(0L, r.left + 1L); x < std::min<long>(shot->Width(), r.right - 1L); ++x)
        {
            const std::uint32_t pixel = DrawGetPixel(shot, x, y) & 0xFFFFFF;
            ++inside;
            matching += std::find(std::begin(own), std::end(own), pixel) != std::end(own);
            look.selected += pixel == own[2];
        }
    }
    look.boxColours = inside > 0 ? static_cast<double>(matching) / inside : 0.0;
    return look;
}
} // namespace

// A click on a readout opens its text box, which stands whole over the
// readout from then on, whatever the editor repaints meanwhile (its timer,
// the host moving the value), holding the value's text selected, before a
// value has been typed as after.
TEST(EditorWindowTest, TheTextBoxShowsFromTheClickOn)
{
    const struct
    {
        const EffectCase& effect;
        const char* parameter;
        const char* typed;
    } cases[] = {{kEffects[0], "M2Freq", "5000"},
                 {kCompressor, "Thresh", "-20"},
                 {kGate, "Release", "50"},
                 {kReverb, "Mix", "0.5"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.effect.name);
        ReadoutUnderTest under(c.effect, c.parameter);
        ASSERT_TRUE(under.readout.found);
        ASSERT_NE(under.editor, nullptr);
        const int p = under.p;
        const LayoutControl& readout = under.readout;
        HWND editor = under.editor;
        for (const bool typedBefore : {false, true})
        {
            SCOPED_TRACE(typedBefore ? "a value typed before" : "the first click");
            MouseTo(editor, readout.CentreX(), readout.CentreY());
            MouseButtons({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
            HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
            ASSERT_NE(box, nullptr);
            // Several repaints of the editor, the readout's among them.
            Pump(250);
            under.plug.Set(p, 0.2f);
            Pump(250);
            std::unique_ptr<LICE_SysBitmap> shot = ScreenOver(editor);
            DrawSavePng(shot.get(), (std::string(ZENTRICE_TEST_OUTPUT_DIR "/text_box_") + c.effect.name +
                                     (typedBefore ? "_again" : "") + ".png")
                                        .c_str());
            const BoxLook look = LookOfBox(shot.get(), editor, box);
            // The glyphs' smoothed edges are in none of the box's colours.
            EXPECT_GT(look.boxColours, 0.8);
            EXPECT_GT(look.selected, 0) << "the text is selected";
            // Typed and committed: the next click finds the value's text.
            SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
            PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
        }
        SetCursorPos(1020, 760);
    }
}

namespace
{
// A click on the readout, not taken with the last click for a double
// click; its text box, or null when none opened.
HWND OpenTextBox(HWND editor, const LayoutControl& readout)
{
    Pump(GetDoubleClickTime() + 50);
    MouseTo(editor, readout.CentreX(), readout.CentreY());
    MouseButtons({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
    return FindWindowExA(editor, nullptr, "EDIT", nullptr);
}

// The readout's box opened, text put in it and Return pressed; whether
// the box closed.
bool TypeIntoReadout(HWND editor, const LayoutControl& readout, const char* text)
{
    HWND box = OpenTextBox(editor, readout);
    if (!box)
        return false;
    SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
    return PumpUntil([&] { return !IsWindow(box); });
}

// What the readout of a parameter shows: its display and its label.
std::string ShownWithUnit(Instance& plug, int index)
{
    const std::string label = ParameterText(plug, VstOpcode::GetParamLabel, index);
    const std::string display = ParameterText(plug, VstOpcode::GetParamDisplay, index);
    return label.empty() ? display : display + " " + label;
}
} // namespace

// On a readout never typed into, the box, typed into, closes at a press
// elsewhere, which goes no further: the value stays, and the next readout
// clicked opens its box at once, which the keyboard reaches.
TEST(EditorWindowTest, APressElsewhereClosesTheTextBox)
{
    ASSERT_NE(GetFileAttributesA(kXdoTool), INVALID_FILE_ATTRIBUTES) << "xdotool (tools/setup.sh installs it)";
    const struct
    {
        const EffectCase& effect;
        const char* parameter;
        const char* next;
    } cases[] = {{kEffects[0], "M2Gain", "M1Gain"},
                 {kCompressor, "Ratio", "Thresh"},
                 {kGate, "Release", "Thresh"},
                 {kReverb, "Size", "Mix"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.effect.name);
        ReadoutUnderTest under(c.effect, c.parameter);
        const LayoutControl next = FindReadout(under.e.layout, ParameterNamed(under.e.layout, c.next));
        ASSERT_TRUE(under.readout.found && next.found);
        ASSERT_NE(under.editor, nullptr);
        Instance& plug = under.plug;
        HWND editor = under.editor;
        const int p = under.p;
        const float position = plug.Get(p);
        const std::string shown = ShownWithUnit(plug, p);
        const float knobPosition = plug.Get(under.e.knob.param);

        HWND box = OpenTextBox(editor, under.readout);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(XdoTool("type --delay 40 -- 7"));
        EXPECT_TRUE(PumpUntil([&] { return WindowText(box) == "7"; })) << WindowText(box);
        gHeard.clear();
        MouseTo(editor, under.e.knob.CentreX(), under.e.knob.CentreY());
        MouseButtons({MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP});
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
        EXPECT_EQ(plug.Get(p), position);
        EXPECT_EQ(ShownWithUnit(plug, p), shown);
        EXPECT_EQ(plug.Get(under.e.knob.param), knobPosition);
        EXPECT_TRUE(gHeard.empty()) << "the press went on to the knob";

        HWND nextBox = OpenTextBox(editor, next);
        ASSERT_NE(nextBox, nullptr);
        EXPECT_EQ(GetFocus(), nextBox);
        ASSERT_TRUE(XdoTool("key Escape"));
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(nextBox); }));
        SetCursorPos(1020, 760);
    }
}

// The box opens holding the value its readout shows, whole and selected,
// in its wide form: after a drag, after a refused text and after a value
// held to the range; Return at once leaves the value as it was.
TEST(EditorWindowTest, TheTextBoxOpensHoldingTheValueShown)
{
    ASSERT_NE(GetFileAttributesA(kXdoTool), INVALID_FILE_ATTRIBUTES) << "xdotool (tools/setup.sh installs it)";
    for (const EffectCase& c : kEffects)
    {
        SCOPED_TRACE(c.name);
        EffectUnderTest e(c);
        const LayoutControl readout = FindReadout(e.layout, e.knob.param);
        ASSERT_TRUE(e.knob.found && readout.found);
        Instance plug(e.library);
        ASSERT_NE(plug.effect, nullptr);
        HWND editor = plug.OpenEditor(HostWindow(0, plug.EditorSize()));
        ASSERT_NE(editor, nullptr);
        const int p = e.knob.param;
        plug.Set(p, 0.3f);
        ASSERT_TRUE(TypeIntoReadout(editor, readout, ParameterText(plug, VstOpcode::GetParamDisplay, p).c_str()));
        DragUp(editor, e.knob);
        const float dragged = plug.Get(p);
        const std::string shown = ShownWithUnit(plug, p);

        HWND box = OpenTextBox(editor, readout);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WindowText(box), shown);
        DWORD start = 1;
        DWORD end = 0;
        SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, shown.size());
        RECT rect = {};
        GetWindowRect(box, &rect);
        EXPECT_EQ(rect.right - rect.left, readout.width + 36);
        gHeard.clear();
        ASSERT_TRUE(XdoTool("key Return"));
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
        EXPECT_EQ(plug.Get(p), dragged);
        EXPECT_EQ(ShownWithUnit(plug, p), shown);
        EXPECT_TRUE(gHeard.empty());
        SetCursorPos(1020, 760);
    }

    // The equaliser: a refused text, and a value held to the range.
    EffectUnderTest e(kEffects[0]);
    Instance plug(e.library);
    ASSERT_NE(plug.effect, nullptr);
    HWND editor = plug.OpenEditor(HostWindow(0, plug.EditorSize()));
    ASSERT_NE(editor, nullptr);
    const struct
    {
        const char* parameter;
        const char* value;
        const char* typed;
        const char* shown;
    } cases[] = {{"Output", "6", "-inf", "+6.0 dB"}, {"M1Freq", "250", "9000", "8000 Hz"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        const int p = ParameterNamed(e.layout, c.parameter);
        const LayoutControl readout = FindReadout(e.layout, p);
        ASSERT_TRUE(readout.found);
        ASSERT_TRUE(TypeIntoReadout(editor, readout, c.value));
        ASSERT_TRUE(TypeIntoReadout(editor, readout, c.typed));
        EXPECT_EQ(ShownWithUnit(plug, p), c.shown);
        HWND box = OpenTextBox(editor, readout);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WindowText(box), c.shown);
        PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
        EXPECT_EQ(ShownWithUnit(plug, p), c.shown);
    }
    SetCursorPos(1020, 760);
}

namespace
{
// The open text box; null when none is open.
HWND TextBox(HWND editor)
{
    return FindWindowExA(editor, nullptr, "EDIT", nullptr);
}

// Whether the open box stands over the readout, holding text, all of it
// selected.
::testing::AssertionResult BoxOverHolding(HWND editor, const LayoutControl& readout, const std::string& text)
{
    HWND box = TextBox(editor);
    if (!box)
        return ::testing::AssertionFailure() << "no box open";
    RECT rect = {};
    GetWindowRect(box, &rect);
    MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&rect), 2);
    DWORD start = 1;
    DWORD end = 0;
    SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (!PtInRect(&rect, POINT{readout.CentreX(), readout.CentreY()}) || WindowText(box) != text || start != 0 ||
        end != text.size())
        return ::testing::AssertionFailure()
               << "the box holds \"" << WindowText(box) << "\", selected " << start << ".." << end;
    return ::testing::AssertionSuccess();
}

// Escape closes the open box; whether it closed.
bool CloseTextBox(HWND editor)
{
    HWND box = TextBox(editor);
    return box && XdoTool("key Escape") && PumpUntil([&] { return !IsWindow(box); });
}
} // namespace

// Quick presses around the text box, as the X server's mouse makes them:
// a press that closed the box or opened one begins no double-click, so the
// next press at that spot is a press of its own; the second press of a
// double-click on a readout keeps its box's text selected; a double-click
// on a knob with no box involved still gives its default.
TEST(EditorWindowTest, QuickPressesAroundTheTextBox)
{
    ASSERT_NE(GetFileAttributesA(kXdoTool), INVALID_FILE_ATTRIBUTES) << "xdotool (tools/setup.sh installs it)";
    const struct
    {
        const EffectCase& effect;
        const char* open;    // the readout whose box is open first
        const char* pressed; // the readout pressed twice
        const char* typed;   // after a double-click on it
        const char* shown;   // what it shows then
    } cases[] = {{kEffects[0], "LoQ", "M1Gain", "-6", "-6.0 dB"},
                 {kCompressor, "Ratio", "Thresh", "-20", "-20.0 dB"},
                 {kGate, "Thresh", "Hold", "50", "50.0 ms"},
                 {kReverb, "Size", "Bright", "0.5", "0.50"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.effect.name);
        ReadoutUnderTest under(c.effect, c.pressed);
        const LayoutControl open = FindReadout(under.e.layout, ParameterNamed(under.e.layout, c.open));
        const LayoutControl& pressed = under.readout;
        const LayoutControl& knob = under.e.knob;
        ASSERT_TRUE(open.found && pressed.found && knob.found);
        ASSERT_NE(under.editor, nullptr);
        Instance& plug = under.plug;
        HWND editor = under.editor;
        const int p = under.p;
        const float knobDefault = plug.Get(knob.param);
        plug.Set(p, 0.7f);
        const float position = plug.Get(p);
        const std::string shown = ShownWithUnit(plug, p);
        const std::string atReadout = "mousemove " + ScreenPoint(editor, pressed.CentreX(), pressed.CentreY());
        const std::string atKnob = "mousemove " + ScreenPoint(editor, knob.CentreX(), knob.CentreY());
        // Presses on the readout that reached it, each with its release.
        auto readoutPresses = [&](int n) {
            return PumpUntil([&] { return CountHeard(plug.effect, VstHostOpcode::EndEdit, p) == n; });
        };

        {
            SCOPED_TRACE("box open, another readout pressed twice 0.3 s apart");
            ASSERT_NE(OpenTextBox(editor, open), nullptr);
            gHeard.clear();
            ASSERT_TRUE(XdoTool(atReadout + " click 1 sleep 0.3 click 1"));
            EXPECT_TRUE(readoutPresses(1));
            EXPECT_TRUE(BoxOverHolding(editor, pressed, shown));
            EXPECT_EQ(plug.Get(p), position);
            EXPECT_EQ(CountHeard(plug.effect, VstHostOpcode::Automate, p), 0);
            EXPECT_TRUE(CloseTextBox(editor));
        }
        {
            SCOPED_TRACE("box open, a press on the knob, 0.25 s later a drag there");
            plug.Set(knob.param, 0.3f);
            ASSERT_NE(OpenTextBox(editor, open), nullptr);
            gHeard.clear();
            ASSERT_TRUE(XdoTool(
                atKnob + " click 1 sleep 0.25 mousedown 1 sleep 0.05 mousemove " +
                ScreenPoint(editor, knob.CentreX(), knob.CentreY() - knob.height / 4) + " sleep 0.05 mousemove " +
                ScreenPoint(editor, knob.CentreX(), knob.CentreY() - knob.height / 2) + " sleep 0.05 mouseup 1"));
            EXPECT_TRUE(PumpUntil([&] { return CountHeard(plug.effect, VstHostOpcode::EndEdit, knob.param) > 0; }));
            EXPECT_NEAR(plug.Get(knob.param), 0.3 + 0.5 / knob.gearing, kStepTolerance);
            EXPECT_TRUE(HeardOneEdit(plug.effect, knob.param));
        }
        {
            SCOPED_TRACE("a readout clicked, Return, clicked again at once");
            plug.Set(p, 0.7f); // the knob may be the readout's
            Pump(GetDoubleClickTime() + 50);
            gHeard.clear();
            ASSERT_TRUE(XdoTool(atReadout + " click 1 sleep 0.15 key Return sleep 0.15 click 1"));
            EXPECT_TRUE(readoutPresses(2));
            EXPECT_TRUE(BoxOverHolding(editor, pressed, shown));
            EXPECT_EQ(plug.Get(p), position);
            EXPECT_TRUE(CloseTextBox(editor));
        }
        {
            SCOPED_TRACE("a readout double-clicked, a value typed and Return");
            Pump(GetDoubleClickTime() + 50);
            ASSERT_TRUE(XdoTool(atReadout + " click --repeat 2 --delay 120 1 sleep 0.2 type --delay 40 -- " + c.typed));
            EXPECT_TRUE(PumpUntil([&] { return WindowText(TextBox(editor)) == c.typed; }))
                << WindowText(TextBox(editor));
            HWND box = TextBox(editor);
            ASSERT_TRUE(XdoTool("key Return"));
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
            EXPECT_EQ(ShownWithUnit(plug, p), c.shown);
        }
        {
            SCOPED_TRACE("a knob double-clicked with no box");
            Pump(GetDoubleClickTime() + 50);
            plug.Set(knob.param, 0.3f);
            ASSERT_TRUE(XdoTool(atKnob + " click --repeat 2 --delay 120 1"));
            EXPECT_TRUE(PumpUntil([&] { return plug.Get(knob.param) == knobDefault; }));
            EXPECT_EQ(TextBox(editor), nullptr);
        }
        SetCursorPos(1020, 760);
    }
}
