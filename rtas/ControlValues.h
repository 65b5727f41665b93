// Pro Tools' 32-bit control values as a parameter's normalised positions:
// 0x80000000 is position 0, 0x7FFFFFFF position 1, in 2^32 - 1 equal steps.
#pragma once

#include <cstdint>

#include "core/PositionGrid.h"

// The full span of a control value.
constexpr std::int32_t kControlValueMin = INT32_MIN; // 0x80000000
constexpr std::int32_t kControlValueMax = INT32_MAX; // 0x7FFFFFFF
// 2^32 - 1 and 2^31: the number of steps from the minimum to the maximum,
// and the offset of the minimum from 0.
constexpr double kControlValueSpan = 4294967295.0;
constexpr double kControlValueOffset = 2147483648.0;

// [any thread, lock-free] A control value as a parameter's normalised
// value: t = (value + 2^31) / (2^32 - 1); 0x80000000 -> 0.0, 0x7FFFFFFF -> 1.0.
double ControlValueToNormalized(std::int32_t value);
// [any thread, lock-free] A parameter's normalised value x as a control
// value: floor(x * (2^32 - 1) + 0.5) - 2^31 with x clamped into 0..1 (NaN
// reads as 0); 0.0 -> 0x80000000, 0.5 -> 0, 1.0 -> 0x7FFFFFFF. The
// position of a control value maps back to that value.
std::int32_t NormalizedToControlValue(double x);

// The positions of the 2^32 control values.
class ControlValueGrid : public PositionGrid
{
public:
    double Nearest(double x) const override;
    double Next(double x, Direction direction) const override;
};

// [any thread] The one grid of the control values.
const PositionGrid& ControlValues();
