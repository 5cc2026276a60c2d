/*
 * Holds the factory presets as constant rows and looks them up by name. getRows, getNames and find
 * all walk the same array, so its order is the menu order. Any name that is not found falls back
 * to defaultRow.
 */
#include "engine/presets/FactoryPresets.h"

namespace
{
constexpr bool on = true;
constexpr bool off = false;

// clang-format off
// name, input, threshold, attack, release, mix, tubeDrive, sidechainHPF, stereoLink, ratio,
// character (0 Clean, 1 Warm, 2 Rich, 3 Hot), autoGain, autoRelease, transformer, softClipper
constexpr std::array<FactoryPresets::Row, FactoryPresets::numPresets> rows{{
    {"Vocal Glue",       3.0f, -24.0f, 18.0f, 280.0f,  94.0f, 26.0f, 110.0f, 100.0f, 4.0f, 1, off, on,  off, on},
    {"Vocal Presence",   4.5f, -19.0f, 10.0f, 170.0f,  92.0f, 32.0f, 135.0f,  92.0f, 4.0f, 2, off, off, off, on},
    {"Drum Smash",       8.0f, -26.0f,  3.5f, 120.0f,  72.0f, 46.0f, 170.0f,  92.0f, 8.0f, 3, off, on,  on,  on},
    {"Drum Glue",        5.0f, -20.0f, 24.0f, 260.0f,  86.0f, 28.0f, 150.0f, 100.0f, 4.0f, 1, off, on,  on,  on},
    {"Bass Thickener",   6.0f, -18.0f, 22.0f, 380.0f,  92.0f, 40.0f,  70.0f,  96.0f, 4.0f, 2, off, on,  on,  on},
    {"Mix Bus Glue",     2.0f, -18.0f, 28.0f, 320.0f,  96.0f, 22.0f, 150.0f, 100.0f, 2.0f, 1, off, on,  on,  off},
    {"Master Warmth",    1.0f, -16.0f, 32.0f, 420.0f,  95.0f, 20.0f, 160.0f, 100.0f, 2.0f, 0, off, on,  on,  off},
    {"Acoustic Control", 1.5f, -21.0f, 18.0f, 220.0f,  88.0f, 18.0f, 125.0f,  88.0f, 2.0f, 0, off, off, off, off},
    {"Guitar Sustain",   5.0f, -25.0f, 12.0f, 360.0f,  94.0f, 34.0f,  95.0f, 100.0f, 4.0f, 2, off, on,  on,  on},
    {"Parallel Punch",   7.0f, -27.0f,  4.0f, 150.0f,  52.0f, 36.0f, 170.0f,  88.0f, 8.0f, 3, off, on,  off, on},
    {"Smooth Leveling",  2.5f, -23.0f, 16.0f, 480.0f,  94.0f, 24.0f, 140.0f, 100.0f, 4.0f, 1, on,  on,  off, off},
    {"Tube Density",     4.0f, -17.0f, 14.0f, 260.0f, 100.0f, 50.0f, 120.0f, 100.0f, 4.0f, 3, off, off, on,  on},
}};

// The row that find and getDefaultRow hand out for any name that no entry in rows matches. Its
// empty name can never come from a menu of rows, since every entry in rows has a non-empty name.
constexpr FactoryPresets::Row defaultRow
    {"",                 0.0f, -22.0f, 18.0f, 240.0f, 100.0f, 34.0f,  90.0f, 100.0f, 4.0f, 1, off, off, off, on};
// clang-format on
} // namespace

const std::array<FactoryPresets::Row, FactoryPresets::numPresets>& FactoryPresets::getRows()
{
    return rows;
}

juce::StringArray FactoryPresets::getNames()
{
    juce::StringArray names;
    // Added in array order, so the names list the presets in the same order that getRows returns
    // them.
    for (const auto& row : rows)
        names.add(row.name);
    return names;
}

const FactoryPresets::Row& FactoryPresets::find(const juce::String& name)
{
    // A linear scan over the twelve rows with an exact, case-sensitive comparison. "Vocal Glue"
    // returns the first row; "vocal glue" matches nothing and falls through to the default. If two
    // names matched, the first one would win.
    for (const auto& row : rows)
        if (name == row.name)
            return row;
    // Any unknown name ends here, including an empty one, so the caller always gets a usable row.
    return defaultRow;
}

const FactoryPresets::Row& FactoryPresets::getDefaultRow()
{
    return defaultRow;
}
