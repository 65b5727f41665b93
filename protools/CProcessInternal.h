// What the process instance's two sources share (CProcess.cpp and
// CProcessControlMessages.cpp); internal to them.
#pragma once

#include <cstdint>

#include "protools/CProcessGroup.h"

namespace ProcessInternal
{
// Longest control name the host is told.
constexpr std::int32_t kControlNameLength = 31;

// [host] The host's control-message object, null without the service.
inline void* ControlMessageObject()
{
    return CProcessGroup::ControlMessageObject();
}
} // namespace ProcessInternal
