// The record's three process callbacks, for test tables over them.
#pragma once

enum class Entry
{
    Replace,
    Accumulate,
    Double
};

struct EntryCase
{
    const char* name;
    Entry entry;
};

constexpr EntryCase kEntries[] = {
    {"32-bit replace", Entry::Replace},
    {"32-bit accumulate", Entry::Accumulate},
    {"64-bit replace", Entry::Double},
};
