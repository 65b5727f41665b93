// What a Pro Tools plug-in instance needs of the process instance that owns
// it: the automation controls its parameters map onto (control index + 2)
// and the transport source. The process instance implements it; tests use
// a fake, so the plug-in adapter builds and runs without the process
// classes or the host's libraries.
#pragma once

#include <cstdint>

// The transport of the process's direct MIDI client (instrument plug-ins
// only; the suite's effects have none). [audio]
class RTASTransportSource
{
public:
    virtual double Tempo() = 0;
    virtual std::int64_t BeatPosition() = 0;
    virtual bool IsRunning() = 0;

protected:
    ~RTASTransportSource() = default;
};

class RTASProcessLink
{
public:
    // True when control is a control number of the instance (1 .. count).
    // [editor, host]
    virtual bool IsValidControlIndex(int control) = 0;
    // True when the control is a continuous (not a discrete) control.
    // [editor, host]
    virtual bool IsContinuousControl(int control) = 0;
    // The automation gesture of a control begins or ends. [editor]
    virtual void BeginControlGesture(int control) = 0;
    virtual void EndControlGesture(int control) = 0;
    // A new value of a control, in the host's 32-bit form. [editor][caller locks]
    virtual void SetControlValue(int control, std::int32_t value) = 0;
    // The transport of the direct MIDI client, or null without one. [audio]
    virtual RTASTransportSource* TransportSource() = 0;

protected:
    ~RTASProcessLink() = default;
};
