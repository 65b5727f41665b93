/*
 * Maps Pro Tools' 32-bit control values to normalised positions and back. The grid snaps and steps
 * by converting to the integer value and back, so every position it returns lies on one of those
 * values.
 */
#include "rtas/ControlValues.h"

#include <cmath>

double ControlValueToNormalized(std::int32_t value)
{
    return (static_cast<double>(value) + kControlValueOffset) / kControlValueSpan;
}

std::int32_t NormalizedToControlValue(double x)
{
    const double clamped = !(x >= 0.0) ? 0.0 : (x > 1.0 ? 1.0 : x);
    return static_cast<std::int32_t>(std::floor(clamped * kControlValueSpan + 0.5) - kControlValueOffset);
}

double ControlValueGrid::Nearest(double x) const
{
    return ControlValueToNormalized(NormalizedToControlValue(x));
}

double ControlValueGrid::Next(double x, Direction direction) const
{
    const std::int32_t value = NormalizedToControlValue(x);
    // At the matching end there is no further value, so x comes back as given, not snapped.
    if ((direction == kUp && value == kControlValueMax) || (direction == kDown && value == kControlValueMin))
        return x;
    return ControlValueToNormalized(value + direction);
}

const PositionGrid& ControlValues()
{
    static const ControlValueGrid grid;
    return grid;
}
