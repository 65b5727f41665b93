#include "core/PositionGrid.h"

#include <algorithm>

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
