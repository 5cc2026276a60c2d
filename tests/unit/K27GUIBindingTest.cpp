// The panel's controls follow the parameters and move them; the value labels' texts, reading and edits.
#include "support/PanelTest.h"
#include "support/UndoHistoryProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EditorTestSupport;
using Access = K27GUITestAccess;

namespace
{
// Fixture whose helpers edit a value label the way a user would, by opening its text editor,
// optionally replacing the text, then closing it with a key.
struct PanelBindings : PanelTest
{
    // Opens the label's editor, types the text (or leaves it), and closes the editor with the key.
    void editLabel(size_t index, const juce::String* typed, const juce::KeyPress& key)
    {
        auto& l = label(index);
        l.showEditor();
        auto* editor = l.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        // A null text leaves the editor holding exactly what the label showed, which is how
        // closing without typing is exercised.
        if (typed != nullptr)
            editor->setText(*typed, false);
        // The key goes straight to the editor: Return commits its text to the label, Escape
        // dismisses it.
        editor->keyPressed(key);
        // Runs the message loop for a while so any work posted while the editor closes has run
        // before the checks.
        pumpMessages(30);
        ASSERT_FALSE(l.isBeingEdited());
    }

    void type(size_t index, const juce::String& text)
    {
        editLabel(index, &text, juce::KeyPress(juce::KeyPress::returnKey));
    }
    // Passes no text, so the editor closes on the label's own displayed text.
    void closeWith(size_t index, int keyCode) { editLabel(index, nullptr, juce::KeyPress(keyCode)); }
};
} // namespace

TEST_F(PanelBindings, ControlsShowTheEngineStateFromTheStart)
{
    ASSERT_TRUE(Access::hasAllAttachments(gui));
    // The tolerance allows for the knob's double value being compared with the parameter's float
    // value.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(knob(i).getValue(), raw(knobParameterIDs[i]), 1e-3) << knobParameterIDs[i];
    // Toggle parameters are floats; 0.5 and above counts as on.
    EXPECT_EQ(Access::powerButton(gui).getToggleState(), raw(ParamIDs::power) >= 0.5f);
    const auto switches = Access::switches(gui);
    for (size_t i = 0; i < switches.size(); ++i)
        EXPECT_EQ(switches[i]->getToggleState(), raw(switchParameterIDs[i]) >= 0.5f) << switchParameterIDs[i];
    // Knobs take range, step and default from their parameters.
    EXPECT_DOUBLE_EQ(knob(ratio).getMinimum(), 1.0);
    EXPECT_NEAR(knob(attack).getInterval(), 0.01, 1e-9);
    // The label shows the knob value with one decimal plus the unit, for example -22 as "-22.0
    // dB".
    EXPECT_EQ(label(threshold).getText(), juce::String(knob(threshold).getValue(), 1) + " dB");
}

TEST_F(PanelBindings, ParametersMoveControlsAndControlsMoveParameters)
{
    StateTestSupport::setAllNonDefault(processor);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(knob(i).getValue(), raw(knobParameterIDs[i]), 1e-3) << knobParameterIDs[i];
    // The non-default state has the power off, so the power button must now be up.
    EXPECT_FALSE(Access::powerButton(gui).getToggleState());
    const auto switches = Access::switches(gui);
    for (size_t i = 0; i < switches.size(); ++i)
        EXPECT_EQ(switches[i]->getToggleState(), raw(switchParameterIDs[i]) >= 0.5f) << switchParameterIDs[i];

    // Synchronous notification makes the attachment write the parameter before the next line reads
    // it.
    knob(threshold).setValue(-9.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(raw(ParamIDs::threshold), -9.5f);
    knob(sidechainHPF).setValue(123.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(raw(ParamIDs::sidechainHPF), 123.0f);

    Access::powerButton(gui).setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(processor.isPowerOn());
    for (size_t i = 0; i < switches.size(); ++i)
    {
        const auto before = raw(switchParameterIDs[i]);
        // Sets each switch to the opposite of its parameter; the check then confirms the parameter
        // followed.
        switches[i]->setToggleState(before < 0.5f, juce::sendNotificationSync);
        EXPECT_NE(raw(switchParameterIDs[i]) >= 0.5f, before >= 0.5f) << switchParameterIDs[i];
    }
}

TEST_F(PanelBindings, ValueTextsByKnob)
{
    struct Case
    {
        size_t knob;
        double value;
        const char* text;
    };
    // Ratio and attack drop the decimal from 10 upwards, decided before rounding, so 9.96 shows
    // "10.0:1" but 10.0 shows "10:1". Release below 1000 ms shows whole milliseconds, so 999.6
    // gives "1000 ms"; from 1000 it switches to seconds with two decimals. The sidechain filter
    // shows whole hertz, so 20.5 rounds to "21 Hz".
    const Case cases[] = {
        {threshold, -22.0, "-22.0 dB"}, {input, 0.0, "0.0 dB"},        {output, 6.5, "6.5 dB"},
        {ratio, 4.0, "4.0:1"},          {ratio, 4.25, "4.3:1"},        {ratio, 9.96, "10.0:1"},
        {ratio, 10.0, "10:1"},          {ratio, 12.4, "12:1"},         {tubeDrive, 34.0, "34.0%"},
        {mix, 100.0, "100.0%"},         {stereoLink, 12.34, "12.3%"},  {attack, 0.5, "0.5 ms"},
        {attack, 9.96, "10.0 ms"},      {attack, 10.0, "10 ms"},       {attack, 18.0, "18 ms"},
        {release, 240.0, "240 ms"},     {release, 999.6, "1000 ms"},   {release, 1000.0, "1.00 s"},
        {release, 1250.0, "1.25 s"},    {sidechainHPF, 90.0, "90 Hz"}, {sidechainHPF, 20.5, "21 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui.formatKnobValue(knob(c.knob), c.value), c.text) << c.knob << " " << c.value;
}

TEST_F(PanelBindings, ReadingTypedTextByKnob)
{
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        size_t knob;
        const char* text;
        double value;
    };
    // Units are matched case-insensitively with or without spaces. A comma ends the number, so
    // "2,5" reads as 2. Unreadable or empty text reads as 0. For release, a seconds suffix
    // multiplies by 1000, while a bare number counts as milliseconds.
    const Case cases[] = {
        {threshold, "-12", -12.0},
        {threshold, "-12 dB", -12.0},
        {threshold, "-12 db", -12.0},
        {threshold, "  -12dB  ", -12.0},
        {mix, "2,5", 2.0},
        {tubeDrive, "45%", 45.0},
        {ratio, "abc", 0.0},
        {ratio, "", 0.0},
        {ratio, "4:1", 4.0},
        {ratio, "2.5 : 1", 2.5},
        {release, "1.5 s", 1500.0},
        {release, "1.5s", 1500.0},
        {release, "1.5 sec", 1500.0},
        {release, "1.2 SEC", 1200.0},
        {release, "250 ms", 250.0},
        {release, "250 MS", 250.0},
        {release, "250", 250.0},
        {release, "0.5", 0.5},
        {attack, "3 ms", 3.0},
        {attack, "inf", inf},
        {attack, "-inf", -inf},
        {sidechainHPF, "90 Hz", 90.0},
        {sidechainHPF, "1e2Hz", 100.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui.parseKnobText(knob(c.knob), c.text), c.value) << c.knob << " '" << c.text << "'";
    // NaN never compares equal to itself, so it is checked with isnan rather than in the table.
    EXPECT_TRUE(std::isnan(gui.parseKnobText(knob(attack), "nan")));
}

TEST_F(PanelBindings, TypedValuesAreAppliedAsOneStepEach)
{
    struct Case
    {
        size_t knob;
        const char* typed;
        float expected;
        const char* shown;
    };
    // Parsed values are clamped to the parameter range: ratio's 0 becomes 1, release 0.5 becomes
    // 30, and attack's infinities become 0.5 and 100. The stereo link value 33.333 lands on 33.33.
    const Case cases[] = {
        {threshold, "-12 db", -12.0f, "-12.0 dB"},
        {mix, "2,5", 2.0f, "2.0%"},
        {ratio, "abc", 1.0f, "1.0:1"},
        {release, "1.2 sec", 1200.0f, "1.20 s"},
        {release, "0.5", 30.0f, "30 ms"},
        {attack, "-inf", 0.5f, "0.5 ms"},
        {attack, "inf", 100.0f, "100 ms"},
        {stereoLink, "33.333", 33.33f, "33.3%"},
    };
    // Each typed value must add exactly one undo step, so the expected count grows by one per
    // case.
    int steps = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const auto id = knobParameterIDs[c.knob];
        type(c.knob, c.typed);
        EXPECT_NEAR(raw(id), c.expected, 1e-3f);
        EXPECT_EQ(label(c.knob).getText(), c.shown);
        EXPECT_EQ(undoStepNames(processor).size(), ++steps);
        EXPECT_EQ(undoStepNames(processor).strings.getLast(), "Edit K27 Value");
    }
}

TEST_F(PanelBindings, EditsWithinTheToleranceOnlyRewriteTheLabel)
{
    setRaw(ParamIDs::threshold, -20.0f);
    // -20.002 is close enough to the current -20 that the parameter stays put and only the label
    // text is reformatted.
    type(threshold, "-20.002");
    EXPECT_FLOAT_EQ(raw(ParamIDs::threshold), -20.0f);
    EXPECT_EQ(label(threshold).getText(), "-20.0 dB");
    // NaN leaves the value untouched, and neither edit leaves an undo step.
    type(threshold, "nan");
    EXPECT_FLOAT_EQ(raw(ParamIDs::threshold), -20.0f);
    EXPECT_EQ(label(threshold).getText(), "-20.0 dB");
    EXPECT_TRUE(undoStepNames(processor).isEmpty());
}

TEST_F(PanelBindings, ClosingWithoutTypingKeepsTheValueTheDisplayRounds)
{
    // 4.27 is shown rounded as "4.3:1". Closing the editor on that text must keep 4.27 rather than
    // parse the rounded display.
    setRaw(ParamIDs::ratio, 4.27f);
    gui.updateValueLabels();
    ASSERT_EQ(label(ratio).getText(), "4.3:1");
    for (const auto key : {juce::KeyPress::escapeKey, juce::KeyPress::returnKey})
    {
        closeWith(ratio, key);
        EXPECT_NEAR(raw(ParamIDs::ratio), 4.27f, 1e-4f) << key;
        EXPECT_EQ(label(ratio).getText(), "4.3:1");
    }

    // Typed text that only looks like the display is still an edit.
    type(ratio, "4.3");
    EXPECT_NEAR(raw(ParamIDs::ratio), 4.3f, 1e-4f);
    // Only the typed "4.3" is recorded; the two plain closes added nothing.
    EXPECT_EQ(undoStepNames(processor), juce::StringArray{"Edit K27 Value"});
}

TEST_F(PanelBindings, LabelsFollowThePowerAndLeaveAnOpenEditorAlone)
{
    const auto poweredColour = juce::Colour(0xdcffffff);
    const auto unpoweredColour = juce::Colour(0x87bebebe);
    EXPECT_EQ(label(mix).findColour(juce::Label::textColourId), poweredColour);

    label(mix).showEditor();
    auto* editor = label(mix).getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getJustificationType(), juce::Justification::centred);
    editor->setText("42", false);

    // Turning the power off dims every label and empties all but mix, whose open editor keeps its
    // typed "42" while the label underneath still holds "100.0%".
    setRaw(ParamIDs::power, 0.0f);
    gui.updateValueLabels();
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(label(i).findColour(juce::Label::textColourId), unpoweredColour) << i;
        if (i != mix)
        {
            EXPECT_TRUE(label(i).getText().isEmpty()) << i;
        }
    }
    EXPECT_TRUE(label(mix).isBeingEdited());
    EXPECT_EQ(editor->getText(), "42");
    EXPECT_EQ(label(mix).getText(), "100.0%");

    // Committing with the power off still applies the typed value.
    editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    pumpMessages(30);
    EXPECT_FLOAT_EQ(raw(ParamIDs::mix), 42.0f);

    // With the power off a label is empty: closing its editor without typing changes nothing.
    const auto attackBefore = raw(ParamIDs::attack);
    closeWith(attack, juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ(raw(ParamIDs::attack), attackBefore);
    EXPECT_TRUE(label(attack).getText().isEmpty());
    EXPECT_EQ(undoStepNames(processor), juce::StringArray{"Edit K27 Value"});

    // Turning the power back on restores the attack text from the unchanged parameter and the
    // brighter colour.
    setRaw(ParamIDs::power, 1.0f);
    gui.updateValueLabels();
    EXPECT_EQ(label(attack).getText(), gui.formatKnobValue(knob(attack), attackBefore));
    EXPECT_EQ(label(attack).findColour(juce::Label::textColourId), poweredColour);
}

TEST_F(PanelBindings, CharacterButtonsSetTheCharacterOnlyWhenItChanges)
{
    setRaw(ParamIDs::tubeCharacter, 1.0f);
    auto buttons = Access::characterButtons(gui);

    // Character 1 is already selected, so clicking it records no step.
    buttons[1]->triggerClick();
    pumpMessages(30);
    EXPECT_TRUE(undoStepNames(processor).isEmpty());

    buttons[3]->triggerClick();
    pumpMessages(30);
    EXPECT_EQ(raw(ParamIDs::tubeCharacter), 3.0f);
    // The normalised value 1.0 shows that 3 is the top of the character range.
    EXPECT_EQ(processor.valueTreeState.getParameter(ParamIDs::tubeCharacter)->getValue(), 1.0f);
    EXPECT_EQ(undoStepNames(processor), juce::StringArray{"Change K27 Character"});

    // With the power off, a character click still changes the parameter and adds a second step.
    setRaw(ParamIDs::power, 0.0f);
    buttons[0]->triggerClick();
    pumpMessages(30);
    EXPECT_EQ(raw(ParamIDs::tubeCharacter), 0.0f);
    EXPECT_EQ(undoStepNames(processor).size(), 2);

    processor.undo();
    EXPECT_EQ(raw(ParamIDs::tubeCharacter), 3.0f);

    // An unknown parameter ID is ignored and leaves the character where undo put it.
    gui.setTubeCharacter("noSuchParameter", 2);
    EXPECT_EQ(raw(ParamIDs::tubeCharacter), 3.0f);
}
