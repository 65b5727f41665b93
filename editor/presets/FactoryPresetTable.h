// The built-in presets of all four effects: one constant table, rows keyed
// by the plug-in's four-character code, read by the preset menu.
#pragma once

#include <cstdint>

// Normalised positions a row holds at most: parameters 1 to 16.
constexpr int kFactoryPresetValues = 16;

// One built-in preset. Its values set parameters 1 to count (parameter 0,
// the on/off switch, is in no preset); values after count are 0.
struct FactoryPresetRow
{
    std::uint32_t code; // the plug-in's four-character code; 0 ends the table
    const char* name;
    std::int32_t count;
    double values[kFactoryPresetValues];
};

// 23 presets, grouped by code (compressor, equaliser, gate, reverb) and
// sorted by name within a code, then the end row.
constexpr int kFactoryPresetRows = 24;
extern const FactoryPresetRow FactoryPresetTable[kFactoryPresetRows];
