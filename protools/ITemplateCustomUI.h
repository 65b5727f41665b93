// The custom user interface of a process instance: the window that hosts
// the plug-in's editor inside the host's view. The process instance owns
// it and relays the host's view requests to it (port given or taken away,
// draw, idle, view rectangle). Everything runs on the host's user-interface
// thread under the group lock.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>

class ITemplateCustomUI
{
public:
    virtual ~ITemplateCustomUI() {} // 0 [host]
    // Registers the window class of the hosting window; true when
    // registered or already there. [host]
    virtual bool RegisterWindowClass() = 0; // 1
    // Creates the hosting window inside window and opens the editor in it;
    // false for a null window. [host]
    virtual bool OpenCustomUI(void* window) = 0; // 2
    // Closes the editor and destroys the hosting window; whether a window
    // was destroyed. [host]
    virtual bool CloseCustomUI() = 0; // 3
    // A control's new value in the host's form; the answer goes back to the
    // host. [host]
    virtual std::int32_t ControlChanged(std::int32_t index, std::int32_t value) = 0; // 4
    virtual void IdleCustomUI() = 0;                                                 // 5 [host]
    // The host asks for the rectangle to be drawn. [host]
    virtual void DrawCustomUI(int left, int top, int right, int bottom) = 0; // 6
    // The editor's rectangle in view coordinates. [host]
    virtual void GetCustomUIRect(std::int16_t* left, std::int16_t* top, std::int16_t* right,
                                 std::int16_t* bottom) = 0; // 7
    // Spare hooks of the interface. [host]
    virtual void CustomUIHook8(std::int32_t a, std::int32_t b, std::int32_t c) = 0;     // 8
    virtual void CustomUIHook9(std::int32_t a, std::int32_t b) = 0;                     // 9
    virtual void CustomUIOption(std::int32_t a, std::int32_t b, std::int32_t* out) = 0; // 10
};
