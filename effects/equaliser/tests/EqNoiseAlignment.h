// Tests that compare two equaliser instances made in different places
// bring the process-wide noise-table count to a known start first.
#pragma once

#include "effects/equaliser/BiquadStage.h"

// Equaliser instances read a noise table from a process-wide cycle of
// starts; a library just loaded is at the cycle's start. Tables are taken
// here until the next one starts the cycle.
inline void AlignEqualiserNoise()
{
    constexpr int kStarts = Zentrice::EqNoiseTable::kSize / Zentrice::EqNoiseTable::kStartSpacing;
    constexpr int kLastStart = (kStarts - 1) * Zentrice::EqNoiseTable::kStartSpacing;
    for (int i = 0; i < kStarts; ++i)
    {
        Zentrice::EqNoiseTable table;
        if (table.ReadIndex() == kLastStart)
            return;
    }
}
