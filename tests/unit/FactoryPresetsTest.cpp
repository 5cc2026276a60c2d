/*
 * Checks the factory preset table: getNames gives the twelve names in menu order, and find matches
 * a name exactly, returning the default row itself for any other text.
 */
#include "engine/presets/FactoryPresets.h"

#include <gtest/gtest.h>

TEST(FactoryPresets, NamesInMenuOrderAndExactLookup)
{
    const juce::StringArray expected{"Vocal Glue",     "Vocal Presence", "Drum Smash",      "Drum Glue",
                                     "Bass Thickener", "Mix Bus Glue",   "Master Warmth",   "Acoustic Control",
                                     "Guitar Sustain", "Parallel Punch", "Smooth Leveling", "Tube Density"};
    EXPECT_EQ(FactoryPresets::getNames(), expected);

    // Each listed name must find its own row, not the default one.
    for (const auto& name : expected)
        EXPECT_EQ(juce::String(FactoryPresets::find(name).name), name);

    // Letter case matters; anything else falls back to the default row.
    for (const auto* other : {"vocal glue", "DRUM SMASH", "", "Vocal Glue ", "Unknown"})
        EXPECT_EQ(&FactoryPresets::find(other), &FactoryPresets::getDefaultRow()) << other;
}
