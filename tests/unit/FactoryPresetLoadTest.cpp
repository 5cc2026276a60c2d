/*
 * Tests loading factory presets by name. Each of the twelve table rows must set its raw values,
 * switch power and the detector filter on and the external sidechain off, and leave output where
 * it was. The load must also make the preset current and non-user, record one undo step and write
 * nothing under the temporary home. Names outside the table, even one differing only in case, load
 * the parameter defaults but still become the current name. Further tests fix the menu order and
 * undo and redo of a load. Reloading the same preset records no step, and a load inside an open
 * transaction joins that step.
 */
#include "engine/K27CompressorAudioProcessor.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <map>

using namespace StateTestSupport;

namespace
{
struct ExpectedRow
{
    const char* name;
    // Keyed by parameter ID; a missing ID would make expectRow ask for it and the switch check
    // throw.
    std::map<juce::String, float> values;
};

// Raw values after a load: the table's values plus the three forced switches.
std::map<juce::String, float> row(float input, float threshold, float ratio, float attack, float release, float mix,
                                  float tubeDrive, float character, float hpf, float link, float autoGain,
                                  float autoRelease, float transformer, float softClipper)
{
    // The last three entries are the same for every row: power on, detector filter on, external
    // sidechain off.
    return {{"input", input},
            {"threshold", threshold},
            {"ratio", ratio},
            {"attack", attack},
            {"release", release},
            {"mix", mix},
            {"tubeDrive", tubeDrive},
            {"tubeCharacter", character},
            {"sidechainHPF", hpf},
            {"stereoLink", link},
            {"autoGain", autoGain},
            {"autoRelease", autoRelease},
            {"transformer", transformer},
            {"softClipper", softClipper},
            {"power", 1.0f},
            {"sidechainOn", 1.0f},
            {"externalSidechain", 0.0f}};
}

// The order matters: the first twelve rows must match the menu by index, and row 2 is "Drum
// Smash", used by the undo test.
const ExpectedRow expectedRows[] = {
    {"Vocal Glue", row(3, -24, 4, 18, 280, 94, 26, 1, 110, 100, 0, 1, 0, 1)},
    {"Vocal Presence", row(4.5f, -19, 4, 10, 170, 92, 32, 2, 135, 92, 0, 0, 0, 1)},
    {"Drum Smash", row(8, -26, 8, 3.5f, 120, 72, 46, 3, 170, 92, 0, 1, 1, 1)},
    {"Drum Glue", row(5, -20, 4, 24, 260, 86, 28, 1, 150, 100, 0, 1, 1, 1)},
    {"Bass Thickener", row(6, -18, 4, 22, 380, 92, 40, 2, 70, 96, 0, 1, 1, 1)},
    {"Mix Bus Glue", row(2, -18, 2, 28, 320, 96, 22, 1, 150, 100, 0, 1, 1, 0)},
    {"Master Warmth", row(1, -16, 2, 32, 420, 95, 20, 0, 160, 100, 0, 1, 1, 0)},
    {"Acoustic Control", row(1.5f, -21, 2, 18, 220, 88, 18, 0, 125, 88, 0, 0, 0, 0)},
    {"Guitar Sustain", row(5, -25, 4, 12, 360, 94, 34, 2, 95, 100, 0, 1, 1, 1)},
    {"Parallel Punch", row(7, -27, 8, 4, 150, 52, 36, 3, 170, 88, 0, 1, 0, 1)},
    {"Smooth Leveling", row(2.5f, -23, 4, 16, 480, 94, 24, 1, 140, 100, 1, 1, 0, 0)},
    {"Tube Density", row(4, -17, 4, 14, 260, 100, 50, 3, 120, 100, 0, 0, 1, 1)},
    // Names outside the table load the parameter defaults.
    {"vocal glue", row(0, -22, 4, 18, 240, 100, 34, 1, 90, 100, 0, 0, 0, 1)},
    {"No Such Preset", row(0, -22, 4, 18, 240, 100, 34, 1, 90, 100, 0, 0, 0, 1)},
};

// The tolerance scales with the value above 1: a release of 480 may be off by 0.48, a ratio of 4
// by 0.004.
void expectRow(const K27CompressorAudioProcessor& p, const ExpectedRow& expected)
{
    for (const auto& [id, value] : expected.values)
        EXPECT_NEAR(p.getParameterValue(id), value, 1.0e-3f * std::max(1.0f, std::abs(value))) << id;
}
} // namespace

TEST(FactoryPresetLoad, EveryRowSetsItsValuesAndLeavesOutputAlone)
{
    TempHome home;
    for (const auto& expected : expectedRows)
    {
        SCOPED_TRACE(expected.name);
        K27CompressorAudioProcessor p;
        setAllNonDefault(p); // power off, detector filter off, external sidechain on, output +4.4 dB

        p.loadFactoryPreset(expected.name);

        expectRow(p, expected);
        // Output keeps the 4.4 dB that setAllNonDefault gave it; no row sets it.
        EXPECT_NEAR(p.getParameterValue(ParamIDs::output), 4.4f, 1.0e-4f);
        EXPECT_EQ(p.getCurrentPresetName(), expected.name);
        EXPECT_EQ(p.getCurrentPresetDisplayName(), expected.name);
        EXPECT_FALSE(p.isCurrentPresetUser());
        // A load from non-default values records exactly one step.
        EXPECT_EQ(countUndoSteps(p), 1);
        // The host sees every switch as exactly on or off.
        for (const auto* id : {ParamIDs::power, ParamIDs::sidechainOn, ParamIDs::externalSidechain})
            EXPECT_EQ(p.valueTreeState.getParameter(id)->getValue(), expected.values.at(id)) << id;
    }
    // Loading factory presets writes no files under the temporary home.
    EXPECT_TRUE(home.contents().isEmpty());
}

TEST(FactoryPresetLoad, NamesAreListedInMenuOrder)
{
    K27CompressorAudioProcessor p;
    const auto names = p.getFactoryPresetNames();
    // Twelve names; the two trailing rows of the table are not in the menu.
    ASSERT_EQ(names.size(), 12);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], expectedRows[i].name);
}

TEST(FactoryPresetLoad, UndoRestoresValuesAndRecordRedoBringsThePresetBack)
{
    K27CompressorAudioProcessor p;
    setAllNonDefault(p);
    const auto before = rawValues(p);
    // Edits away from any preset show as "Presets *".
    ASSERT_EQ(p.getCurrentPresetDisplayName(), "Presets *");

    p.loadFactoryPreset("Drum Smash");
    ASSERT_NE(rawValues(p), before);

    // Undo restores every raw value and the display name together, and leaves the preset non-user.
    p.undo();
    EXPECT_EQ(rawValues(p), before);
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Presets *");
    EXPECT_FALSE(p.isCurrentPresetUser());

    p.redo();
    expectRow(p, expectedRows[2]);
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Drum Smash");
    // After redo, output is still the 4.4 dB from before the load.
    EXPECT_NEAR(p.getParameterValue(ParamIDs::output), 4.4f, 1.0e-4f);
}

TEST(FactoryPresetLoad, LoadingTheSamePresetAgainRecordsNoStep)
{
    K27CompressorAudioProcessor p;
    p.loadFactoryPreset("Mix Bus Glue");
    // Loading the preset that is already current adds no step, so the count stays 1.
    p.loadFactoryPreset("Mix Bus Glue");
    EXPECT_EQ(countUndoSteps(p), 1);

    // A load inside a pending gesture joins that gesture's step.
    p.beginFullStateTransaction("Edit K27");
    setRaw(p, ParamIDs::threshold, -5.0f);
    // The threshold move and the load fall inside one transaction, so together they make the
    // second step.
    p.loadFactoryPreset("Tube Density");
    p.endFullStateTransaction();
    EXPECT_EQ(countUndoSteps(p), 2);
    p.undo();
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Mix Bus Glue");
    // Undoing that step returns to "Mix Bus Glue" with its own threshold of -18, not the -5 set
    // inside the transaction.
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::threshold), -18.0f);
}
