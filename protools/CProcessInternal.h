// What the process instance's two sources share (CProcess.cpp and
// CProcessControlMessages.cpp); internal to them.
#pragma once

#include <cstdint>

namespace ProcessInternal
{
// Longest control name the host is told.
constexpr std::int32_t kControlNameLength = 31;
} // namespace ProcessInternal
