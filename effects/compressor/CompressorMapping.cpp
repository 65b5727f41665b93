#include "effects/compressor/CompressorMapping.h"

#include <cmath>

namespace Zentrice
{

namespace
{
// Parameter values reach the engine through a float.
double AsFloat(double value)
{
    return static_cast<double>(static_cast<float>(value));
}
} // namespace

float CompressorGainFromDb(double db)
{
    return static_cast<float>(std::pow(10.0, AsFloat(db) / 20.0));
}

float CompressorThresholdFromDb(double db)
{
    return static_cast<float>(AsFloat(db) * 0.015625);
}

float CompressorRatioFactor(double r)
{
    return static_cast<float>(AsFloat(r) * 0.5);
}

float CompressorAttackCoefficient(double milliseconds, double sampleRate)
{
    const double frames = AsFloat(milliseconds) / 1000.0 * sampleRate;
    // A negative or NaN product would give a coefficient beyond -1, whose
    // smoothing runs away; 0 frames is an instant attack.
    if (!(frames > 0.0))
        return -0.0f;
    return static_cast<float>(-std::exp(-1.0 / frames));
}

float CompressorReleaseMultiplier(double seconds, double sampleRate)
{
    const double frames = AsFloat(seconds) * sampleRate;
    if (!(frames > 0.0))
        return 0.0f;
    return static_cast<float>(std::exp(-1.0 / frames));
}

} // namespace Zentrice
