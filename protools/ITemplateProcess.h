// The face of a process instance that its plug-in's custom user interface
// reaches: the automation controls (numbered from 1; parameter n is control
// n + 2), gestures, idle time while a modal loop runs, the module's
// resource file, and the framework plug-in with its editor.
//
// Calling contexts as defined in core/IPlugBase.h. Everything runs on the
// host's user-interface thread ([host, editor]); the operations that reach
// the controls expect the group lock the dispatcher holds, except
// RequestIdle, which gives it up for the host's wait.
#pragma once

#include <cstdint>

class IPlugRTAS;
class IEditorCanvas;
class ITemplateCustomUI;

class ITemplateProcess
{
public:
    virtual ~ITemplateProcess() = default; // 0 [host]

    // A control's new value in the host's 32-bit form, sent to the host or
    // applied. [host, editor]
    virtual std::int32_t SetControlValue(std::int32_t control, std::int32_t value) = 0; // 1
    // The control's current and default value. [host, editor]
    virtual std::int32_t GetControlValue(std::int32_t control, std::int32_t* out) = 0;        // 2
    virtual std::int32_t GetControlDefaultValue(std::int32_t control, std::int32_t* out) = 0; // 3
    // The instance keeps and owns the custom UI from here on. [host]
    virtual void SetCustomUI(ITemplateCustomUI* customUI) = 0; // 4
    // Automation gestures of a control. [host, editor]
    virtual std::int32_t BeginControlGesture(std::int32_t control) = 0; // 5
    virtual std::int32_t EndControlGesture(std::int32_t control) = 0;   // 6
    // Idle work, then the group lock given up around the host's wait. Never
    // called while the plug-in's instance lock is held. [editor]
    virtual void RequestIdle() = 0; // 7
    // The module's instance handle. [any thread, lock-free]
    virtual void* GetModuleInstance() = 0; // 8
    // The module's resource file made current (opened on first use); the
    // file current before, to hand back to CloseModuleResourceFile. [host]
    virtual std::int16_t OpenModuleResourceFile() = 0;               // 9
    virtual void CloseModuleResourceFile(std::int16_t previous) = 0; // 10
    // The plug-in and its editor; null without them. [any thread, lock-free]
    virtual IPlugRTAS* GetPlugin() = 0;           // 11
    virtual IEditorCanvas* GetEditorCanvas() = 0; // 12

protected:
    ITemplateProcess() = default;
    ITemplateProcess(const ITemplateProcess&) = default;
    ITemplateProcess& operator=(const ITemplateProcess&) = default;
};
