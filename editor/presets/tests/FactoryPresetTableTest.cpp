// The built-in preset table walked as the preset menu walks it: rows per
// plug-in code up to the end row, one "Default" each, the order of the
// rows, and values that are single-precision numbers widened exactly.
#include "editor/presets/FactoryPresetTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/IPlugFactory.h"

namespace
{

// The rows of one code, walked from the first row to the end row.
std::vector<const FactoryPresetRow*> RowsOf(std::uint32_t code)
{
    std::vector<const FactoryPresetRow*> rows;
    for (const FactoryPresetRow* row = FactoryPresetTable; row->code != 0; ++row)
        if (row->code == code)
            rows.push_back(row);
    return rows;
}

const FactoryPresetRow* Find(std::uint32_t code, const char* name)
{
    for (const FactoryPresetRow* row : RowsOf(code))
        if (std::strcmp(row->name, name) == 0)
            return row;
    return nullptr;
}

// Each effect's code, in the table's order, with its rows and values per row.
const struct
{
    std::uint32_t code;
    int rows;
    int count;
} kEffects[] = {
    {kCompressorId, 6, 6},
    {kEqualiserId, 5, 16},
    {kGateId, 5, 6},
    {kReverbId, 7, 4},
};

TEST(FactoryPresetTable, EachCodeHasItsRowsAndOneDefault)
{
    for (const auto& effect : kEffects)
    {
        const std::vector<const FactoryPresetRow*> rows = RowsOf(effect.code);
        EXPECT_EQ(static_cast<int>(rows.size()), effect.rows) << effect.code;
        int defaults = 0;
        for (const FactoryPresetRow* row : rows)
        {
            EXPECT_EQ(row->count, effect.count) << row->name;
            defaults += std::strcmp(row->name, "Default") == 0;
        }
        EXPECT_EQ(defaults, 1) << effect.code;
    }
    // Codes of no effect (the maker's, a made-up one) find nothing.
    EXPECT_TRUE(RowsOf(FourCharCode('M', 'R', 'V', 'T')).empty());
    EXPECT_TRUE(RowsOf(FourCharCode('m', 'z', 'x', 'x')).empty());
}

TEST(FactoryPresetTable, RowsGroupedByCodeAndSortedByNameThenTheEndRow)
{
    int row = 0;
    for (const auto& effect : kEffects)
    {
        for (int k = 0; k < effect.rows; ++k, ++row)
        {
            ASSERT_EQ(FactoryPresetTable[row].code, effect.code) << "row " << row;
            if (k > 0)
            {
                EXPECT_LT(std::strcmp(FactoryPresetTable[row - 1].name, FactoryPresetTable[row].name), 0)
                    << FactoryPresetTable[row].name;
            }
        }
    }
    ASSERT_EQ(row + 1, kFactoryPresetRows);
    const FactoryPresetRow& end = FactoryPresetTable[row];
    EXPECT_EQ(end.code, 0u);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.count, 0);
    for (double v : end.values)
        EXPECT_EQ(v, 0.0);
}

// Every value is a normalised position and a widened single-precision
// number; the values after the count are 0.
TEST(FactoryPresetTable, ValuesAreWidenedSinglesWithinZeroToOne)
{
    for (const FactoryPresetRow* row = FactoryPresetTable; row->code != 0; ++row)
        for (int k = 0; k < kFactoryPresetValues; ++k)
        {
            const double v = row->values[k];
            EXPECT_EQ(v, static_cast<double>(static_cast<float>(v))) << row->name << " value " << k + 1;
            if (k < row->count)
            {
                EXPECT_GE(v, 0.0) << row->name << " value " << k + 1;
                EXPECT_LE(v, 1.0) << row->name << " value " << k + 1;
            }
            else
                EXPECT_EQ(v, 0.0) << row->name << " value " << k + 1;
        }
}

// Values as stored, the doubles of the single-precision numbers nearest to
// the decimals (numpy: float(np.float32("0.59")) and so on).
TEST(FactoryPresetTable, StoredValuesAreTheExactWidenings)
{
    const struct
    {
        std::uint32_t code;
        const char* name;
        int parameter;
        double value;
    } cases[] = {
        {kCompressorId, "Drum Crusher", 2, 0.5899999737739563},
        {kCompressorId, "Default", 5, 0.4150939881801605},
        {kCompressorId, "Default", 6, 0.4669809937477112},
        {kCompressorId, "Medium Squeeze", 5, 0.1900539994239807},
        {kEqualiserId, "Default", 15, 0.6335229873657227},
        {kGateId, "Default", 1, 0.7405660152435303},
        {kGateId, "Beat Chopper", 2, 0.16737399995326996},
        {kGateId, "Fierce Gate", 5, 0.11500000208616257},
        {kReverbId, "Default", 2, 0.3537740111351013},
        {kReverbId, "Cement Stadium", 2, 0.8149999976158142},
        {kReverbId, "Long Canyon", 2, 1.0},
    };
    for (const auto& c : cases)
    {
        const FactoryPresetRow* row = Find(c.code, c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->values[c.parameter - 1], c.value) << c.name << " parameter " << c.parameter;
    }
}

} // namespace
