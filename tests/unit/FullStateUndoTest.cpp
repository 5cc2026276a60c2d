/*
 * Tests the processor's whole-state undo, where beginFullStateTransaction and
 * endFullStateTransaction bracket one gesture that yields at most one step holding the state
 * before and after it. A table of call sequences, each run on a new processor, fixes how stray,
 * nested, empty and interrupted gestures land in the history. Other tests show that a step also
 * carries the preset record and the saved window size, that FullStateUndoAction packs trees
 * without changing property types, that a step missing a state reports failure, and that the
 * history keeps the latest thirty thousand steps.
 */
#include "engine/state/FullStateUndoAction.h"
#include "engine/K27CompressorAudioProcessor.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace StateTestSupport;

namespace
{
float threshold(const K27CompressorAudioProcessor& p)
{
    return p.getParameterValue(ParamIDs::threshold);
}

// One gesture: a transaction around setting the threshold.
void dragThreshold(K27CompressorAudioProcessor& p, float raw, const char* name = "Edit K27")
{
    p.beginFullStateTransaction(name);
    setRaw(p, ParamIDs::threshold, raw);
    p.endFullStateTransaction();
}

struct Expected
{
    int undoSteps;
    bool canRedo;
    float threshold;
};

struct SequenceCase
{
    const char* name;
    std::function<void(K27CompressorAudioProcessor&)> run;
    Expected expected;
};

// Calls back into the processor from a parameter listener, as code reacting to the changes an
// undo makes might.
struct BeginOnChange : juce::AudioProcessorValueTreeState::Listener
{
    explicit BeginOnChange(K27CompressorAudioProcessor& p) : processor(p)
    {
        processor.valueTreeState.addParameterListener(ParamIDs::threshold, this);
    }
    ~BeginOnChange() override { processor.valueTreeState.removeParameterListener(ParamIDs::threshold, this); }
    // Each threshold change, including one made while undo restores a state, asks for a new
    // gesture; the case that uses this checks that the request is ignored.
    void parameterChanged(const juce::String&, float) override { processor.beginFullStateTransaction("Toggle K27"); }
    K27CompressorAudioProcessor& processor;
};
} // namespace

TEST(FullStateUndo, TransactionSequences)
{
    // Every case starts from a new processor (threshold -22, record "Presets", not modified).
    const SequenceCase cases[] = {
        {"an end without a begin records nothing", [](auto& p) { p.endFullStateTransaction(); }, {0, false, -22.0f}},
        {"a second end after the first does nothing",
         [](auto& p)
         {
             dragThreshold(p, -10.0f);
             // The gesture is already closed, so this end finds nothing open and adds no step: one
             // step, threshold -10.
             p.endFullStateTransaction();
         },
         {1, false, -10.0f}},
        {"a gesture that changes nothing leaves no step",
         [](auto& p)
         {
             p.beginFullStateTransaction("Edit K27");
             p.endFullStateTransaction();
         },
         {0, false, -22.0f}},
        {"away and back records a step while the record was not yet modified",
         [](auto& p)
         {
             p.beginFullStateTransaction("Edit K27");
             // The parameters end where they started, yet a step is kept: the edit marks the
             // record as modified, so after differs from before in that flag alone.
             setRaw(p, ParamIDs::threshold, -5.0f);
             setRaw(p, ParamIDs::threshold, -22.0f);
             p.endFullStateTransaction();
         },
         {1, false, -22.0f}},
        {"away and back records nothing once the record is modified",
         [](auto& p)
         {
             // With the flag already set, the edit changes nothing in the record, so before and
             // after match and no step is kept.
             p.currentPresetModified.store(true);
             p.beginFullStateTransaction("Edit K27");
             setRaw(p, ParamIDs::threshold, -5.0f);
             setRaw(p, ParamIDs::threshold, -22.0f);
             p.endFullStateTransaction();
         },
         {0, false, -22.0f}},
        {"a nested begin is ignored: one step from the first begin",
         [](auto& p)
         {
             p.beginFullStateTransaction("Edit K27");
             setRaw(p, ParamIDs::threshold, -10.0f);
             // A gesture is already open, so this begin is ignored and the -5 edit joins the first
             // gesture.
             p.beginFullStateTransaction("Toggle K27");
             setRaw(p, ParamIDs::threshold, -5.0f);
             // However the two ends pair up, one step results: after the undo nothing is left to
             // undo, and the threshold skips -10 and goes back to -22.
             p.endFullStateTransaction();
             p.endFullStateTransaction();
             p.undo(); // back to the state of the first begin
         },
         {0, true, -22.0f}},
        {"undo while a gesture is pending drops the gesture",
         [](auto& p)
         {
             dragThreshold(p, -10.0f);
             p.beginFullStateTransaction("Edit K27");
             setRaw(p, ParamIDs::threshold, -5.0f);
             // Undoing while a gesture is open drops it and undoes the earlier drag, so the end
             // below has nothing to record and the redo stays available.
             p.undo();
             p.endFullStateTransaction();
         },
         {0, true, -22.0f}},
        {"redo while a gesture is pending drops the gesture",
         [](auto& p)
         {
             dragThreshold(p, -10.0f);
             p.undo();
             p.beginFullStateTransaction("Edit K27");
             setRaw(p, ParamIDs::output, 5.0f);
             // Redo reapplies the -10 drag and drops the open gesture, so the output edit leaves
             // no step of its own and no redo remains.
             p.redo();
             p.endFullStateTransaction();
         },
         {1, false, -10.0f}},
        {"a new step after two undos clears the redo",
         [](auto& p)
         {
             dragThreshold(p, -10.0f);
             dragThreshold(p, -11.0f);
             dragThreshold(p, -12.0f);
             p.undo();
             p.undo();
             // Three steps with two undone leave one; this drag adds a second and discards both
             // redo steps, so 2 steps and no redo.
             dragThreshold(p, -30.0f);
         },
         {2, false, -30.0f}},
        {"undo and redo with nothing to do change nothing",
         [](auto& p)
         {
             p.undo();
             p.redo();
         },
         {0, false, -22.0f}},
        {"a begin from a listener during undo is ignored",
         [](auto& p)
         {
             dragThreshold(p, -10.0f);
             {
                 // It lives only across this undo, so its begin arrives while the undo is applying
                 // the earlier state.
                 BeginOnChange listener(p);
                 p.undo();
             }
             p.endFullStateTransaction(); // would record a step (and clear the redo) if the begin had counted
         },
         {0, true, -22.0f}},
        {"the host's change during a gesture is part of the step",
         [](auto& p)
         {
             p.beginFullStateTransaction("Edit K27");
             setRaw(p, ParamIDs::threshold, -10.0f);
             // Ratio moves from its default 4 to 20 inside the same gesture, so undo and redo move
             // it along with the threshold.
             setRaw(p, ParamIDs::ratio, 20.0f);
             p.endFullStateTransaction();
             p.undo();
             EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::ratio), 4.0f);
             p.redo();
             EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::ratio), 20.0f);
         },
         {1, false, -10.0f}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        K27CompressorAudioProcessor p;
        c.run(p);
        EXPECT_EQ(p.canRedo(), c.expected.canRedo);
        EXPECT_FLOAT_EQ(threshold(p), c.expected.threshold);
        // Counting runs on what the case left; the threshold is checked again afterwards, so
        // counting must leave it as it was.
        EXPECT_EQ(countUndoSteps(p), c.expected.undoSteps);
        EXPECT_FLOAT_EQ(threshold(p), c.expected.threshold);
    }
}

TEST(FullStateUndo, UndoAndRedoBringBackRecordAndSavedSizeWithTheParameters)
{
    K27CompressorAudioProcessor p;
    // A factory record marked as modified, with a saved size of 600 by 385: the second undo must
    // bring exactly these back.
    p.setCurrentPreset("Vocal Glue", false, true);
    p.savedWindowWidth.store(600.0f);
    p.savedWindowHeight.store(385.0f);
    p.savedWindowSizeSet.store(true);

    // One step changing parameters, the record and the saved size together, as a preset load does.
    p.beginFullStateTransaction("Load User Preset");
    setAllNonDefault(p);
    p.setCurrentPreset("Mine", true, false);
    p.savedWindowWidth.store(900.0f);
    p.savedWindowHeight.store(577.0f);
    p.endFullStateTransaction();
    const auto changed = rawValues(p);

    // A second step that clears the saved size.
    p.beginFullStateTransaction("Edit K27");
    p.savedWindowSizeSet.store(false);
    setRaw(p, ParamIDs::output, -6.0f);
    p.endFullStateTransaction();

    p.undo();
    EXPECT_TRUE(p.savedWindowSizeSet.load());
    EXPECT_EQ(p.savedWindowWidth.load(), 900.0f);
    EXPECT_TRUE(rawValues(p) == changed);

    p.undo();
    EXPECT_EQ(p.getCurrentPresetName(), "Vocal Glue");
    EXPECT_FALSE(p.isCurrentPresetUser());
    EXPECT_TRUE(p.currentPresetModified.load());
    EXPECT_TRUE(p.savedWindowSizeSet.load());
    EXPECT_EQ(p.savedWindowWidth.load(), 600.0f);
    EXPECT_EQ(p.savedWindowHeight.load(), 385.0f);
    // A new processor supplies the defaults: undoing the first step must restore every parameter
    // in both forms the support helpers read.
    K27CompressorAudioProcessor fresh;
    EXPECT_TRUE(rawValues(p) == rawValues(fresh));
    EXPECT_TRUE(hostValues(p) == hostValues(fresh));
    EXPECT_FALSE(p.canUndo());

    p.redo();
    EXPECT_EQ(p.getCurrentPresetName(), "Mine");
    EXPECT_TRUE(p.isCurrentPresetUser());
    EXPECT_FALSE(p.currentPresetModified.load());
    EXPECT_EQ(p.savedWindowWidth.load(), 900.0f);
    EXPECT_EQ(p.savedWindowHeight.load(), 577.0f);
    EXPECT_TRUE(rawValues(p) == changed);

    p.redo();
    EXPECT_FALSE(p.savedWindowSizeSet.load());
    EXPECT_EQ(p.savedWindowWidth.load(), 900.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::output), -6.0f);
    EXPECT_FALSE(p.canRedo());

    // Undo and redo are the engine's own changes: they never mark the record as modified.
    p.undo();
    // The record was not modified after the first step; undo's own parameter changes leave it that
    // way, and applyingState is false again once undo returns.
    EXPECT_FALSE(p.currentPresetModified.load());
    EXPECT_FALSE(p.applyingState.load());
}

TEST(FullStateUndo, PackedStatesComeBackExactly)
{
    // Whatever a state holds (texts from a restore, numbers, flags, nested children), the packed
    // form gives back the same properties with the same types, so comparisons behave as on the
    // original tree.
    juce::ValueTree state("PARAMETERS");
    state.setProperty("uiCurrentPresetName", juce::String::fromUTF8("Gr\xc3\xbc\x6e \xe2\x80\x93 Vox"), nullptr);
    state.setProperty("uiCurrentPresetIsUser", true, nullptr);
    state.setProperty("uiSavedWindowWidth", 812.5, nullptr);
    state.setProperty("fromAnOldFile", "-20", nullptr);
    state.setProperty("count", 7, nullptr);
    state.setProperty("big", static_cast<juce::int64>(1) << 40, nullptr);
    juce::ValueTree param("PARAM");
    param.setProperty("id", "threshold", nullptr);
    param.setProperty("value", -31.200000762939453, nullptr);
    param.appendChild(juce::ValueTree("EXTRA").setProperty("note", "kept", nullptr), nullptr);
    state.appendChild(param, nullptr);

    // A valid tree must pack to something that unpack turns back into a tree.
    const auto packed = FullStateUndoAction::pack(state);
    ASSERT_NE(packed, nullptr);
    const auto back = FullStateUndoAction::unpack(packed);
    EXPECT_TRUE(back.isEquivalentTo(state));
    EXPECT_TRUE(state.isEquivalentTo(back));
    EXPECT_EQ(back.toXmlString(), state.toXmlString());
    // Equivalence alone does not prove the types, so each property must stay a string, double or
    // bool, keeping the text "-20" as text.
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName(i);
        EXPECT_EQ(back[name].isString(), state[name].isString()) << name.toString();
        EXPECT_EQ(back[name].isDouble(), state[name].isDouble()) << name.toString();
        EXPECT_EQ(back[name].isBool(), state[name].isBool()) << name.toString();
    }
    EXPECT_TRUE(back.getChild(0)["value"].isDouble());

    EXPECT_EQ(FullStateUndoAction::pack({}), nullptr);
    EXPECT_FALSE(FullStateUndoAction::unpack({}).isValid());
}

TEST(FullStateUndo, AStepWithoutAStateReportsFailure)
{
    K27CompressorAudioProcessor p;
    const auto state = p.getFullState();
    FullStateUndoAction withoutBefore(&p, {}, state);
    EXPECT_FALSE(withoutBefore.undo());
    EXPECT_TRUE(withoutBefore.perform()); // the recording call: the state already matches

    // The mirror case: without an after state perform fails, while undo restores the before state,
    // which the processor already holds.
    FullStateUndoAction withoutAfter(&p, state, {});
    EXPECT_FALSE(withoutAfter.perform());
    EXPECT_TRUE(withoutAfter.undo());
}

TEST(FullStateUndo, HistoryKeepsTheLatestThirtyThousandSteps)
{
    K27CompressorAudioProcessor p;
    // One step over the limit, so exactly one step, the oldest, must fall out of the history.
    constexpr int steps = 30001;
    for (int i = 0; i < steps; ++i)
        dragThreshold(p, i % 2 == 0 ? -10.0f : -20.0f);

    int undone = 0;
    while (p.canUndo())
    {
        p.undo();
        ++undone;
    }
    EXPECT_EQ(undone, steps - 1);
    // The oldest step (from the default -22 to -10) was dropped: the oldest kept one starts at -10.
    EXPECT_FLOAT_EQ(threshold(p), -10.0f);
}
