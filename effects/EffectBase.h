// The host adapter the suite's effects stand on, chosen when their sources
// are compiled: the VST 2 adapter, or with ZENTRICE_EFFECT_FOR_PROTOOLS the
// Pro Tools adapter. Both take the factory's host argument first, so the
// effect classes are the same code in both builds; EffectPlugin's
// constructor is the one place that knows the adapters' other arguments.
#pragma once

#ifdef ZENTRICE_EFFECT_FOR_PROTOOLS
#include "rtas/IPlugRTAS.h"
#else
#include "vst/IPlugVST.h"
#endif

namespace Zentrice
{

#ifdef ZENTRICE_EFFECT_FOR_PROTOOLS
using EffectBase = IPlugRTAS;
#else
using EffectBase = IPlugVST;
#endif

} // namespace Zentrice
