// What the effects' preset tests share: the built-in presets found by code
// and name, applied through the plug-in as the preset menu applies them,
// the check that the "Default" row is the layout's defaults, and the
// listing of each preset's plain values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/presets/FactoryPresetTable.h"
#include "effects/tests/PluginTestHost.h"

namespace EffectTesting
{

// The rows print six significant decimals of a position and store them in
// single precision: a row differs from the position it stands for by at
// most 5e-7 (the decimals) plus 3e-8 (the single's rounding below 1).
constexpr double kPresetTolerance = 1e-6;

// The rows of one plug-in code, walked up to the end row.
inline std::vector<const FactoryPresetRow*> PresetRowsOf(std::uint32_t code)
{
    std::vector<const FactoryPresetRow*> rows;
    for (const FactoryPresetRow* row = FactoryPresetTable; row->code != 0; ++row)
        if (row->code == code)
            rows.push_back(row);
    return rows;
}

inline const FactoryPresetRow& PresetNamed(std::uint32_t code, const char* name)
{
    for (const FactoryPresetRow* row : PresetRowsOf(code))
        if (std::strcmp(row->name, name) == 0)
            return *row;
    ADD_FAILURE() << "no preset \"" << name << "\"";
    return FactoryPresetTable[kFactoryPresetRows - 1];
}

// As the preset menu applies a row: parameters 1 to count from the editor's
// side, without gestures.
template <class Desc>
void ApplyPreset(HostedPlugin<Desc>& plug, const FactoryPresetRow& row)
{
    for (int k = 1; k <= row.count; ++k)
        plug.Plug().SetParameterFromGUI(k, row.values[k - 1], /*data=*/nullptr);
}

// The "Default" row holds the normalised defaults of the shipped layout
// for every parameter but the on/off switch and the `untouched` last ones,
// and applied after each other preset it brings the plug-in back to them.
template <class Desc>
void ExpectDefaultRowIsTheLayoutDefaults(std::uint32_t code, int untouched)
{
    const FactoryPresetRow& defaults = PresetNamed(code, "Default");
    for (const FactoryPresetRow* other : PresetRowsOf(code))
    {
        HostedPlugin<Desc> plug;
        ASSERT_TRUE(plug.Created());
        ASSERT_EQ(defaults.count, plug.Plug().NParams() - 1 - untouched);
        ApplyPreset(plug, *other);
        ApplyPreset(plug, defaults);
        for (int k = 1; k <= defaults.count; ++k)
        {
            const IPlugParam* param = plug.Plug().ParamAt(k);
            const double position = param->ToNormalized(param->DefaultValue());
            EXPECT_NEAR(position, defaults.values[k - 1], kPresetTolerance) << param->Name();
            EXPECT_NEAR(param->NormalizedValue(), position, kPresetTolerance)
                << param->Name() << " after \"" << other->name << "\"";
        }
    }
}

// Each preset's plain values as the plug-in takes them (through the
// layout's ranges and laws) lie within their parameters' ranges.
template <class Desc>
void ExpectPresetValuesInRange(std::uint32_t code)
{
    for (const FactoryPresetRow* row : PresetRowsOf(code))
    {
        HostedPlugin<Desc> plug;
        ASSERT_TRUE(plug.Created());
        ApplyPreset(plug, *row);
        for (int k = 1; k <= row->count; ++k)
        {
            const IPlugParam* param = plug.Plug().ParamAt(k);
            EXPECT_GE(param->Value(), param->Min()) << row->name << ", " << param->Name();
            EXPECT_LE(param->Value(), param->Max()) << row->name << ", " << param->Name();
        }
    }
}

} // namespace EffectTesting
