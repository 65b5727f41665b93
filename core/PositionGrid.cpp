#include "core/PositionGrid.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below 0.5 the doubles lie closer, but a law's value there moves only
// once its argument does, which takes steps of about this size.
constexpr double kStep = 1.0 / 9007199254740992.0; // 2^-53
} // namespace

double FinePositionGrid::Nearest(double x) const
{
    return !(x >= 0.0) ? 0.0 : std::min(x, 1.0);
}

double FinePositionGrid::Next(double x, Direction direction) const
{
    return std::clamp(x + direction * kStep, 0.0, 1.0);
}

const PositionGrid& FinePositions()
{
    static const FinePositionGrid grid;
    return grid;
}

double FloatPositionGrid::Nearest(double x) const
{
    return static_cast<double>(static_cast<float>(FinePositions().Nearest(x)));
}

double FloatPositionGrid::Next(double x, Direction direction) const
{
    const float from = static_cast<float>(Nearest(x));
    const float next = std::nextafter(from, direction == kUp ? 1.0f : 0.0f);
    return static_cast<double>(next);
}

const PositionGrid& FloatPositions()
{
    static const FloatPositionGrid grid;
    return grid;
}
