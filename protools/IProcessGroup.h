// The plug-in group as other host components call it: a reference-counted
// interface whose table the host's compiler lays out, the reference-counted
// base's slots 0-3 and then two DSP queries.
#pragma once

#include <cstdint>

#include "protools/CUnknown.h"

class IProcessGroup : public DOA::IUnknown
{
public:
    // [host, caller locks] The group's routines 35 and 136; kErrUnknown when
    // either throws.
    virtual std::int32_t PT_THISCALL GuardedHostRoutine35(std::int32_t* out, char** text) = 0;
    virtual std::int32_t PT_THISCALL GuardedHostRoutine136(std::int16_t query, std::int32_t* out, std::int32_t count,
                                                           std::uint32_t* out2) = 0;

protected:
    ~IProcessGroup() = default;
};

// {E01FF6A0-3865-11D2-B4BE-B87E918E1B5A}
extern const DOA::InterfaceId kIID_IProcessGroup;
