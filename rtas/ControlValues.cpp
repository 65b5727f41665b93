#include "rtas/ControlValues.h"

#include <cmath>

namespace
{
// 2^32 - 1 and 2^31: the span of a control value and its offset.
constexpr double kSpan = 4294967295.0;
constexpr double kOffset = 2147483648.0;
} // namespace

double ControlValueToNormalized(std::int32_t value)
{
    return (static_cast<double>(value) + kOffset) / kSpan;
}

std::int32_t NormalizedToControlValue(double x)
{
    const double clamped = !(x >= 0.0) ? 0.0 : (x > 1.0 ? 1.0 : x);
    return static_cast<std::int32_t>(std::floor(clamped * kSpan + 0.5) - kOffset);
}

double ControlValueGrid::Nearest(double x) const
{
    return ControlValueToNormalized(NormalizedToControlValue(x));
}

double ControlValueGrid::Next(double x, Direction direction) const
{
    const std::int32_t value = NormalizedToControlValue(x);
    if ((direction == kUp && value == kControlValueMax) || (direction == kDown && value == kControlValueMin))
        return x;
    return ControlValueToNormalized(value + direction);
}

const PositionGrid& ControlValues()
{
    static const ControlValueGrid grid;
    return grid;
}
