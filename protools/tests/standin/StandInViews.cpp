// The stand-in host's view road: each effect's editor shown in a Pro Tools
// view under 32-bit Wine on an X server. The program opens the module as
// the host does, with the host's control-message service, and for the
// stereo type of each effect makes an instance through the routines, asks
// for its view rectangle and gives it a port whose window is a top-level
// window of this program: the editor must appear in a child window of it,
// bottom-aligned and centred, created under the module's handle. A knob is
// taken from the effect's layout, its extent found through the module's
// control-at-point routine, and it is clicked and dragged with real mouse
// messages to the editor window: the host control's value must change the
// way the mouse went, and the touches the host receives must be one press
// and one release of that control. The view is closed, reopened (a screenshot of
// the host window is written then), and the instance is deleted with its
// view open: no window may outlive it.
//
// Usage: StandInViews MODULE STAND-IN-DIRECTORY INSTALL-FOLDER OUTPUT-FOLDER
// The directory holds the hooking DAE.dll; DigiExt.dll, DSI.dll and
// DSPManager.dll lie beside this program. The install folder holds the
// suite's Resources folder; the screenshots go to the output folder as
// views_<effect>.png.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw/Draw.h"
#include "protools/tests/HostWindows.h"
#include "protools/tests/standin/StandInCalls.h"

namespace
{
using HostWindows::ChildCount;
using HostWindows::PlaceInParent;
using HostWindows::PumpFor;
using StandIn::Check;
using StandIn::Code;
using StandIn::Export;
using StandIn::Word;

// Routine selectors.
constexpr std::uint32_t kNullEvent = 3;
constexpr std::uint32_t kGetViewRect = 4;
constexpr std::uint32_t kCreateInstance = 19;
constexpr std::uint32_t kDeleteInstance = 20;
constexpr std::uint32_t kGetControlValue = 45;
constexpr std::uint32_t kSetViewPort = 47;
constexpr std::uint32_t kControlAtPoint = 87;
constexpr std::uint32_t kListTypes = 91;
constexpr std::uint32_t kApplyControlValue = 99;

// The host's records as the routines take them.
struct HostRect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

// A control message as the stand-in DAE records it.
struct ControlMessage
{
    std::uint32_t destination;
    std::uint32_t type;
    std::uint32_t subtype;
    std::int32_t value;
    std::int32_t size;
};

// The host window's client area is the editor's size plus these margins:
// the editor sits centred, at the bottom.
constexpr int kExtraWidth = 80;
constexpr int kExtraHeight = 60;
constexpr char kChildClass[] = "TemplateLocal";
constexpr char kChildTitle[] = "TemplateCustomUI";
constexpr char kEditorClass[] = "IPlugWndClass";

// What the stand-in libraries offer the host.
struct StandIns
{
    void (*handedProcs)(void**, void**);
    int (*lockDepth)();
    void (*serveControlMessages)(int);
    int (*takeMessages)(ControlMessage*, int, int*);
    int (*nameOf)(std::int32_t, std::int32_t*, std::int32_t*);
    int (*liveObjects)();
    void (*setPortWindow)(void*, void*);

    std::vector<ControlMessage> TakeMessages() const
    {
        std::vector<ControlMessage> messages(4096);
        int lost = 0;
        messages.resize(static_cast<std::size_t>(takeMessages(messages.data(), 4096, &lost)));
        Check(lost == 0, "no control message is lost", lost);
        return messages;
    }
};

// ---- windows

// The host window as it shows, into a PNG file; the number of its pixels
// within the editor's place that are not black.
int Screenshot(HWND host, const RECT& editor, const std::string& path)
{
    const std::unique_ptr<LICE_SysBitmap> shot = HostWindows::Screenshot(host);
    Check(DrawSavePng(shot.get(), path.c_str()), "the screenshot is written");
    return HostWindows::ColouredPixels(shot.get(), editor, /*step=*/3);
}

// ---- one effect

struct Effect
{
    std::uint32_t type;
    const char* name;
    const char* layout;
};

class ViewRoad
{
public:
    ViewRoad(const StandIn::Routines& routines, const StandIns& standIns, HMODULE module, HWND host,
             const std::string& install, const std::string& output)
        : mRoutines(routines), mStandIns(standIns), mModule(module), mHost(host), mInstall(install), mOutput(output)
    {
    }

    void Run(const Effect& effect)
    {
        std::printf("-- %s\n", effect.name);
        mType = effect.type;
        mLayout = effect.layout;
        const int objectsBefore = mStandIns.liveObjects();
        Check(mRoutines.Call(kCreateInstance, {mType, Word(&mInstance)}) == 0 && mInstance >= 1, "an instance is made",
              mInstance);
        HostRect rect = {-1, -1, -1, -1};
        Check(Call(kGetViewRect, {Word(&rect)}) == 0, "the view rectangle is answered");
        Check(rect.top == 0 && rect.left == 0 && rect.right > 0 && rect.bottom > 0,
              "the view rectangle is the editor's size from 0, 0", rect.right, rect.bottom);
        mWidth = rect.right;
        mHeight = rect.bottom;
        SetWindowPos(mHost, nullptr, 0, 0, mWidth + kExtraWidth, mHeight + kExtraHeight, SWP_NOZORDER | SWP_NOMOVE);
        mStandIns.setPortWindow(Port(), mHost);

        Open();
        CheckShown("the first open");
        Drag();
        QuickPresses();
        Close();
        Open();
        CheckShown("the reopen");
        const int coloured = Screenshot(mHost, mPlace, mOutput + "/views_" + effect.name + ".png");
        Check(coloured > (mWidth / 3) * (mHeight / 3) / 2, "the editor is painted", coloured);

        // Deleted with its view open: nothing of it stays.
        HWND child = Child();
        HWND editor = Editor();
        Check(mRoutines.Call(kDeleteInstance, {mType, Id()}) == 0, "the instance is deleted with its view open");
        PumpFor(50);
        Check(!IsWindow(child) && !IsWindow(editor), "its windows go with it");
        Check(ChildCount(mHost) == 0, "the host window is empty again", ChildCount(mHost));
        Check(mStandIns.liveObjects() == objectsBefore, "its listeners are deleted", mStandIns.liveObjects(),
              objectsBefore);
        Check(mStandIns.lockDepth() == 0, "the group lock is free", mStandIns.lockDepth());
        mStandIns.setPortWindow(Port(), nullptr);
        mStandIns.TakeMessages();
    }

private:
    std::uint32_t Id() const { return static_cast<std::uint32_t>(mInstance); }
    void* Port() { return &mPortRecord; }

    // A routine about this instance.
    std::int32_t Call(std::uint32_t selector, std::initializer_list<std::uint32_t> rest)
    {
        std::uint32_t words[8] = {mType, Id()};
        int count = 2;
        for (std::uint32_t word : rest)
            words[count++] = word;
        void* routine = mRoutines.Routine(selector);
        if (!routine)
            return -1;
        int stackWords = -1;
        const std::int32_t result = StandIn::CallWords(routine, words, count, &stackWords);
        Check(stackWords == 0, "a routine removes exactly its arguments", static_cast<long>(selector), stackWords);
        return result;
    }

    // Pumps the host's messages with its idle calls between them.
    void Idle(int rounds)
    {
        unsigned char event[64] = {};
        for (int i = 0; i < rounds; ++i)
        {
            Call(kNullEvent, {Word(event)});
            PumpFor(40);
        }
    }

    HWND Child() const { return FindWindowExA(mHost, nullptr, kChildClass, kChildTitle); }
    HWND Editor() const
    {
        HWND child = Child();
        return child ? FindWindowExA(child, nullptr, kEditorClass, nullptr) : nullptr;
    }

    void Open()
    {
        Check(Call(kSetViewPort, {Word(Port())}) == 0, "the port is given");
        Idle(8);
    }

    void Close()
    {
        HWND child = Child();
        HWND editor = Editor();
        Check(Call(kSetViewPort, {0}) == 0, "the port is taken away");
        PumpFor(50);
        Check(!IsWindow(child) && !IsWindow(editor), "closing destroys the windows");
        Check(ChildCount(mHost) == 0, "nothing is left in the host window", ChildCount(mHost));
    }

    // The editor in one child window of the host's, at the bottom, centred,
    // made under the module's handle; the editor window inside at 0, 0.
    void CheckShown(const char* when)
    {
        HWND child = Child();
        Check(child != nullptr && ChildCount(mHost) == 1, when, ChildCount(mHost));
        if (!child)
            return;
        Check(reinterpret_cast<HMODULE>(GetWindowLongPtrA(child, GWLP_HINSTANCE)) == mModule,
              "the child window is the module's");
        mPlace = PlaceInParent(child);
        Check(mPlace.left == kExtraWidth / 2 && mPlace.top == kExtraHeight, "the child window's place", mPlace.left,
              mPlace.top);
        Check(mPlace.right - mPlace.left == mWidth && mPlace.bottom - mPlace.top == mHeight,
              "the child window is the editor's size", mPlace.right - mPlace.left, mPlace.bottom - mPlace.top);
        HWND editor = Editor();
        Check(editor != nullptr && IsWindowVisible(editor), "the editor window is shown in it");
        if (!editor)
            return;
        const RECT inner = PlaceInParent(editor);
        Check(inner.left == 0 && inner.top == 0 && inner.right == mWidth && inner.bottom == mHeight,
              "the editor window fills the child window", inner.right, inner.bottom);
    }

    std::int32_t ControlAt(int x, int y)
    {
        std::int32_t control = 0;
        // The host's point: vertical in the low half, horizontal in the high.
        const std::uint32_t point = (static_cast<std::uint32_t>(x) << 16) | static_cast<std::uint16_t>(y);
        Call(kControlAtPoint, {point, Word(&control)});
        return control;
    }

    std::int32_t Value(std::int32_t control)
    {
        std::int32_t value = 0;
        Check(Call(kGetControlValue, {static_cast<std::uint32_t>(control), Word(&value)}) == 0,
              "routine 45 reads the control", control);
        return value;
    }

    // The knob to drag: the layout's first knob (its top-left corner and
    // parameter); its extent is where the module answers its control, and
    // the drag starts at its centre.
    std::int32_t FindKnob(int* x, int* y)
    {
        const std::vector<LayoutControl> knobs = LayoutControls("IKnobMultiControl");
        const int param = knobs.empty() ? -1 : knobs[0].param;
        Check(param >= 0, "the layout has a knob", param);
        const int left = knobs.empty() ? 0 : knobs[0].x;
        const int top = knobs.empty() ? 0 : knobs[0].y;
        const std::int32_t control = param + 2;
        if (param < 0 || ControlAt(left + 1, top + 1) != control)
        {
            Check(false, "the module answers the knob's control at its corner", control, ControlAt(left + 1, top + 1));
            return 0;
        }
        int right = left + 1;
        while (right < mWidth && ControlAt(right, top + 1) == control)
            ++right;
        int bottom = top + 1;
        while (bottom < mHeight && ControlAt(left + 1, bottom) == control)
            ++bottom;
        Check(ControlAt(left - 1, top + 1) != control && ControlAt(left + 1, top - 1) != control,
              "the knob's area starts at its place in the layout");
        *x = (left + right) / 2;
        *y = (top + bottom) / 2;
        return control;
    }

    // A control of the effect's layout: its place, its size when the
    // layout gives one, and its parameter (-1 when it has none).
    struct LayoutControl
    {
        int x;
        int y;
        int width;
        int height;
        int param;
    };

    // The controls of a class in the effect's layout, in its order.
    std::vector<LayoutControl> LayoutControls(const char* className)
    {
        const std::string path = mInstall + "\\Resources\\" + mLayout;
        std::string text;
        if (FILE* file = std::fopen(path.c_str(), "rb"))
        {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                text.append(buffer, n);
            std::fclose(file);
        }
        std::vector<LayoutControl> controls;
        const std::string element = std::string("class=\"") + className + "\"";
        for (std::size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1))
        {
            const std::size_t tagEnd = text.find('>', at);
            const std::size_t binding = text.find("<param_binding id=\"", tagEnd);
            if (tagEnd == std::string::npos)
                break;
            const std::string tag = text.substr(at, tagEnd - at);
            const int param = binding == std::string::npos
                                  ? -1
                                  : std::atoi(text.c_str() + binding + std::strlen("<param_binding id=\""));
            controls.push_back({Attribute(tag, " x=\""), Attribute(tag, " y=\""), Attribute(tag, " w=\""),
                                Attribute(tag, " h=\""), param});
        }
        return controls;
    }

    static int Attribute(const std::string& tag, const char* name)
    {
        const std::size_t at = tag.find(name);
        return at == std::string::npos ? -1 : std::atoi(tag.c_str() + at + std::strlen(name));
    }

    void Post(HWND window, UINT message, WPARAM keys, int x, int y)
    {
        PostMessageA(window, message, keys, MAKELPARAM(x, y));
        PumpFor(30);
    }

    // The host applies the values the module sent it; answers the touches
    // per control (1 press, 0 release, in order).
    std::map<std::int32_t, std::string> ServeMessages()
    {
        std::map<std::int32_t, std::string> touches;
        for (const ControlMessage& message : mStandIns.TakeMessages())
        {
            std::int32_t parent = 0;
            std::int32_t control = 0;
            if (message.subtype == Code("GIAC"))
                continue;
            if (!mStandIns.nameOf(static_cast<std::int32_t>(message.destination), &parent, &control))
            {
                Check(false, "a message names a control", static_cast<long>(message.destination));
                continue;
            }
            if (message.type == Code("SETV") && message.subtype == Code("CTCH"))
                touches[control] += message.value == 1 ? "p" : (message.value == 0 ? "r" : "?");
            else if (message.type == Code("SETV") && message.subtype == Code("CAVL"))
                Check(Call(kApplyControlValue,
                           {static_cast<std::uint32_t>(control), static_cast<std::uint32_t>(message.value)}) == 0,
                      "the host applies a value", control);
        }
        return touches;
    }

    void Drag()
    {
        int x = 0;
        int y = 0;
        const std::int32_t knob = FindKnob(&x, &y);
        Check(knob >= 2, "a knob is found", knob);
        HWND editor = Editor();
        if (knob < 2 || !editor)
            return;
        ServeMessages();
        const std::int32_t before = Value(knob);
        // Upward raises a knob: away from the end it is nearer.
        const int dy = before > 0 ? 40 : -40;
        Post(editor, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        Post(editor, WM_MOUSEMOVE, MK_LBUTTON, x, y + dy / 2);
        Post(editor, WM_MOUSEMOVE, MK_LBUTTON, x, y + dy);
        Post(editor, WM_LBUTTONUP, 0, x, y + dy);
        Idle(2);
        const std::map<std::int32_t, std::string> touches = ServeMessages();
        const std::int32_t after = Value(knob);
        Check(after != before, "the drag changes the control's value", before, after);
        Check(dy < 0 ? after > before : after < before, "the value moves the way the mouse went", before, after);
        const auto touched = touches.find(knob);
        Check(touched != touches.end() && touched->second == "pr", "the knob is pressed once and released once", knob,
              touched == touches.end() ? -1 : static_cast<long>(touched->second.size()));
        Check(touches.size() == 1, "no other control is touched", static_cast<long>(touches.size()));
        std::printf("   control %d dragged at (%d, %d): %d -> %d, touches %s\n", knob, x, y, before, after,
                    touched == touches.end() ? "none" : touched->second.c_str());
    }

    // The open text box's text when it stands over the point, all of it
    // selected; "" otherwise.
    static std::string SelectedBoxText(HWND editor, int x, int y)
    {
        HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
        RECT rect = {};
        GetWindowRect(box, &rect);
        MapWindowPoints(HWND_DESKTOP, editor, reinterpret_cast<POINT*>(&rect), 2);
        char text[64] = {};
        GetWindowTextA(box, text, sizeof text);
        DWORD start = 1;
        DWORD end = 0;
        SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const bool whole = start == 0 && end == std::strlen(text);
        return box && PtInRect(&rect, POINT{x, y}) && whole ? text : "";
    }

    // With one readout's text box open, a press on another readout only
    // closes it, and a second press there at once, which the system makes
    // a double-click, opens that readout's box on its value; the press in
    // the box that follows at once keeps its text selected.
    void QuickPresses()
    {
        const std::vector<LayoutControl> readouts = LayoutControls("ICaptionControl");
        HWND editor = Editor();
        Check(readouts.size() >= 2 && editor, "the layout has two readouts", static_cast<long>(readouts.size()));
        if (readouts.size() < 2 || !editor)
            return;
        const int openX = readouts[0].x + readouts[0].width / 2;
        const int openY = readouts[0].y + readouts[0].height / 2;
        const int x = readouts[1].x + readouts[1].width / 2;
        const int y = readouts[1].y + readouts[1].height / 2;
        const std::int32_t control = readouts[1].param + 2;
        ServeMessages();
        const std::int32_t before = Value(control);
        Post(editor, WM_LBUTTONDOWN, MK_LBUTTON, openX, openY);
        Post(editor, WM_LBUTTONUP, 0, openX, openY);
        Post(editor, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        Post(editor, WM_LBUTTONUP, 0, x, y);
        Post(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
        Post(editor, WM_LBUTTONUP, 0, x, y);
        Idle(2);
        ServeMessages();
        const std::string shown = SelectedBoxText(editor, x, y);
        Check(!shown.empty(), "the second press opens the readout's box, its text selected");
        Check(Value(control) == before, "the readout keeps its value", before, Value(control));
        HWND box = FindWindowExA(editor, nullptr, "EDIT", nullptr);
        POINT inBox = {x, y};
        MapWindowPoints(editor, box, &inBox, 1);
        Post(box, WM_LBUTTONDOWN, MK_LBUTTON, inBox.x, inBox.y);
        Post(box, WM_LBUTTONUP, 0, inBox.x, inBox.y);
        Check(!shown.empty() && SelectedBoxText(editor, x, y) == shown, "a press in the box at once keeps it selected");
        PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
        PumpFor(30);
        Check(!IsWindow(box), "Escape closes the box");
        std::printf("   readout at (%d, %d) opened by two quick presses: \"%s\"\n", x, y, shown.c_str());
    }

    const StandIn::Routines& mRoutines;
    const StandIns& mStandIns;
    HMODULE mModule;
    HWND mHost;
    std::string mInstall;
    std::string mOutput;
    std::string mLayout;
    std::uint32_t mType = 0;
    std::int32_t mInstance = 0;
    int mWidth = 0;
    int mHeight = 0;
    RECT mPlace = {};
    // The port is only an address to the module; the stand-in DigiExt maps
    // it to the host window.
    std::uint32_t mPortRecord[4] = {};
};

bool Road(const char* modulePath, const char* standInDirectory, const std::string& install, const std::string& output)
{
    HMODULE engine = nullptr;
    HMODULE extension = nullptr;
    if (!StandIn::LoadStandInLibraries(standInDirectory, &engine, &extension))
        return false;
    StandIns standIns;
    standIns.handedProcs = Export<void (*)(void**, void**)>(engine, "StandInHandedProcs");
    standIns.lockDepth = Export<int (*)()>(engine, "StandInLockDepth");
    standIns.serveControlMessages = Export<void (*)(int)>(engine, "StandInServeControlMessages");
    standIns.takeMessages = Export<int (*)(ControlMessage*, int, int*)>(engine, "StandInTakeControlMessages");
    standIns.nameOf = Export<int (*)(std::int32_t, std::int32_t*, std::int32_t*)>(engine, "StandInNameOf");
    standIns.liveObjects = Export<int (*)()>(engine, "StandInLiveObjects");
    standIns.setPortWindow = Export<void (*)(void*, void*)>(extension, "StandInSetPortWindow");
    if (!standIns.handedProcs || !standIns.lockDepth || !standIns.serveControlMessages || !standIns.takeMessages ||
        !standIns.nameOf || !standIns.liveObjects || !standIns.setPortWindow)
    {
        std::printf("FAILED: the stand-in libraries lack their test exports\n");
        return false;
    }
    standIns.serveControlMessages(1);

    HMODULE module = StandIn::LoadModule(modulePath);
    if (!module)
        return false;
    void* getRoutine = Export<void*>(module, "_PI_GetRoutineDescriptor");
    void* open = nullptr;
    void* close = nullptr;
    standIns.handedProcs(&open, &close);
    Check(getRoutine && open && close, "the module hands over its procedures");
    if (!getRoutine || !open || !close)
        return false;
    int stackWords = -1;
    Check(StandIn::CallWords(open, nullptr, 0, &stackWords) == 0, "the module opens");
    const StandIn::Routines routines(getRoutine);
    Check(routines.Call(kListTypes, {3}) == 0, "the effect types are listed");

    HWND host = HostWindows::MakeHostWindow("ZentriceStandInView", "Zentrice stand-in host", /*width=*/100,
                                            /*height=*/100);
    Check(host != nullptr, "the host window is made");
    if (!host)
        return false;
    ViewRoad road(routines, standIns, module, host, install, output);
    const Effect effects[] = {
        {Code("mzeq"), "equaliser", "equaliser.xml"},
        {Code("mzcp"), "compressor", "compressor.xml"},
        {Code("mzgt"), "gate", "gate.xml"},
        {Code("mzvr"), "reverb", "reverb.xml"},
    };
    for (const Effect& effect : effects)
        road.Run(effect);

    Check(StandIn::CallWords(close, nullptr, 0, &stackWords) == 0, "the module closes");
    Check(standIns.liveObjects() == 0, "the control-message service's objects are all deleted", standIns.liveObjects());
    FreeLibrary(module);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::printf("usage: StandInViews MODULE STAND-IN-DIRECTORY INSTALL-FOLDER OUTPUT-FOLDER\n");
        return 2;
    }
    char installFolder[MAX_PATH];
    GetFullPathNameA(argv[3], sizeof installFolder, installFolder, nullptr);
    char output[MAX_PATH];
    GetFullPathNameA(argv[4], sizeof output, output, nullptr);
    CreateDirectoryA(output, nullptr);
    StandIn::InstallDirValue installDir(installFolder);
    Check(installDir.IsSet(), "the install folder is named in the registry");
    const bool ran = installDir.IsSet() && Road(argv[1], argv[2], installFolder, output);
    std::printf("views: %d passed, %d failed\n", StandIn::gPassed, StandIn::gFailed);
    return ran && StandIn::gFailed == 0 ? 0 : 1;
}
