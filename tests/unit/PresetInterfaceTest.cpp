/*
 * Tests the compressor processor's preset interface: the current preset record and its " *" mark,
 * user preset files in a temporary home folder, and how preset operations interact with the undo
 * history. Each test creates a TempHome first and then a processor. It drives the processor
 * through setRaw, full-state transactions and the save, load, rename and delete calls. It then
 * checks the display name, the user flag, the raw values, the undo step count and the files on
 * disk. Failure paths compare a Snapshot taken before and after, so a failed call that touched
 * anything is caught.
 */
#include "engine/K27CompressorAudioProcessor.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"
#include "support/UndoHistoryProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace StateTestSupport;

namespace
{
juce::File presetsFolder(const TempHome& home)
{
    return home.presetsFolder();
}

// Writes arbitrary text straight into the presets folder, creating the folder first so
// replaceWithText has a parent to write into; a failed ASSERT_TRUE here returns only from this
// helper, not from the calling test.
void putPreset(const TempHome& home, const juce::String& fileName, const juce::String& text)
{
    presetsFolder(home).createDirectory();
    ASSERT_TRUE(presetsFolder(home).getChildFile(fileName).replaceWithText(text));
}

// Everything a failed operation must leave as it was.
struct Snapshot
{
    // Captures the undo step count and the redo flag as well as the values and record, so a failed
    // operation that added or dropped history breaks equality.
    explicit Snapshot(K27CompressorAudioProcessor& p)
        : values(rawValues(p)), display(p.getCurrentPresetDisplayName()), isUser(p.isCurrentPresetUser()),
          steps(countUndoSteps(p)), canRedo(p.canRedo())
    {
    }

    bool operator==(const Snapshot& o) const
    {
        return values == o.values && display == o.display && isUser == o.isUser && steps == o.steps &&
               canRedo == o.canRedo;
    }

    // Its size must match what rawValues returns; the tests index it by position, with 4, 5 and 6
    // holding attack, release and mix.
    std::array<float, 18> values;
    juce::String display;
    bool isUser;
    int steps;
    bool canRedo;
};

// Records whether processing was suspended whenever the threshold changed.
struct SuspensionProbe : juce::AudioProcessorValueTreeState::Listener
{
    // Listens to the threshold alone; registration lives for the probe's lifetime, so the probe
    // must be destroyed before the processor it refers to.
    explicit SuspensionProbe(K27CompressorAudioProcessor& p) : processor(p)
    {
        processor.valueTreeState.addParameterListener(ParamIDs::threshold, this);
    }
    ~SuspensionProbe() override { processor.valueTreeState.removeParameterListener(ParamIDs::threshold, this); }
    // The new value is ignored; only the processor's suspended state at the moment of each change
    // is recorded.
    void parameterChanged(const juce::String&, float) override { seen.add(processor.isSuspended()); }

    K27CompressorAudioProcessor& processor;
    juce::Array<bool> seen;
};
} // namespace

TEST(PresetInterface, ANewProcessorShowsPresetsAndOneChangeMarksIt)
{
    TempHome home;
    K27CompressorAudioProcessor p;
    PresettableProcessor& presets = p;
    EXPECT_EQ(presets.getCurrentPresetName(), "Presets");
    EXPECT_EQ(presets.getCurrentPresetDisplayName(), "Presets");
    EXPECT_FALSE(presets.isCurrentPresetUser());
    EXPECT_FALSE(presets.canUndo());
    EXPECT_FALSE(presets.canRedo());
    EXPECT_TRUE(presets.getUserPresetNames().isEmpty());

    // One raw change marks the display with " *" while the stored record name stays "Presets".
    setRaw(p, ParamIDs::output, -3.0f);
    EXPECT_EQ(presets.getCurrentPresetDisplayName(), "Presets *");
    EXPECT_EQ(presets.getCurrentPresetName(), "Presets");

    // An empty name never becomes the record.
    p.setCurrentPreset("", true, false);
    EXPECT_EQ(presets.getCurrentPresetName(), "Presets");

    // Construction and queries write nothing.
    EXPECT_TRUE(home.contents().isEmpty());
}

TEST(PresetInterface, SavingClearsTheMarkAndRecordsNoStep)
{
    TempHome home;
    K27CompressorAudioProcessor p;
    p.loadFactoryPreset("Vocal Glue");
    // The transaction groups the threshold edit into one undo step, which together with the
    // factory load gives the two steps asserted below.
    p.beginFullStateTransaction("Edit K27");
    setRaw(p, ParamIDs::threshold, -30.0f);
    p.endFullStateTransaction();
    ASSERT_EQ(p.getCurrentPresetDisplayName(), "Vocal Glue *");
    ASSERT_EQ(countUndoSteps(p), 2);

    // Saving rewrites the record and clears the mark but must neither add a step nor leave
    // anything to redo.
    ASSERT_TRUE(p.saveUserPreset("My Vocal"));
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "My Vocal");
    EXPECT_TRUE(p.isCurrentPresetUser());
    EXPECT_EQ(countUndoSteps(p), 2);
    EXPECT_FALSE(p.canRedo());
    EXPECT_EQ(p.getUserPresetNames(), juce::StringArray("My Vocal"));
    EXPECT_TRUE(presetsFolder(home).getChildFile("My Vocal.xml").existsAsFile());

    // Undo restores the knob and the record stored in the step: the factory preset, unmodified.
    p.undo();
    // -24 is the threshold Vocal Glue left before the -30 edit, so undo reverted exactly the one
    // transaction.
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::threshold), -24.0f);
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Vocal Glue");
    EXPECT_FALSE(p.isCurrentPresetUser());
}

TEST(PresetInterface, APresetSavedAfterTheHostSentNaNLoadsAgain)
{
    // The parameter keeps the value it had, and the preset stores that value.
    TempHome home;
    K27CompressorAudioProcessor p;
    setRaw(p, ParamIDs::threshold, -12.0f);
    setRaw(p, ParamIDs::ratio, 12.5f);
    // The host pushes NaN as the normalised value; the next assertion requires the parameter to
    // keep 12.5 rather than take it.
    p.valueTreeState.getParameter(ParamIDs::ratio)->setValueNotifyingHost(std::nanf(""));
    ASSERT_FLOAT_EQ(p.getParameterValue(ParamIDs::ratio), 12.5f);

    ASSERT_TRUE(p.saveUserPreset("After NaN"));
    // A second processor in the same TempHome reads the file the first one wrote, proving the
    // saved value loads back.
    K27CompressorAudioProcessor other;
    ASSERT_TRUE(other.loadUserPreset("After NaN"));
    EXPECT_FLOAT_EQ(other.getParameterValue(ParamIDs::threshold), -12.0f);
    EXPECT_FLOAT_EQ(other.getParameterValue(ParamIDs::ratio), 12.5f);
}

TEST(PresetInterface, ATypedNameStaysCurrentWhileTheListShowsTheFileName)
{
    TempHome home;
    K27CompressorAudioProcessor p;
    ASSERT_TRUE(p.saveUserPreset("Bass: Big!"));
    EXPECT_EQ(p.getCurrentPresetName(), "Bass: Big!");
    // The colon and the exclamation mark are dropped from the file name, so "Bass: Big!" is listed
    // as "Bass Big" while the record keeps the typed text until that listed name is loaded.
    EXPECT_EQ(p.getUserPresetNames(), juce::StringArray("Bass Big"));
    EXPECT_TRUE(p.loadUserPreset("Bass Big"));
    EXPECT_EQ(p.getCurrentPresetName(), "Bass Big");
}

TEST(PresetInterface, FailedSavesAndLoadsChangeNothing)
{
    TempHome home;
    K27CompressorAudioProcessor p;
    setRaw(p, ParamIDs::ratio, 6.0f);
    // Broken has an unterminated element, Deep nests 5000 elements, and Blocked.xml is a
    // directory, so writing that file cannot succeed.
    putPreset(home, "Broken.xml", "<PARAMETERS><PARAM id=\"ratio\" value=\"2\">");
    putPreset(home, "Deep.xml", juce::String::repeatedString("<a>", 5000) + juce::String::repeatedString("</a>", 5000));
    presetsFolder(home).getChildFile("Blocked.xml").createDirectory();
    const Snapshot before(p);

    EXPECT_FALSE(p.loadUserPreset("Missing"));
    EXPECT_FALSE(p.loadUserPreset("Broken"));
    EXPECT_FALSE(p.loadUserPreset("Deep"));
    EXPECT_FALSE(p.saveUserPreset("Blocked"));
    // A 300-character name must fail as well.
    EXPECT_FALSE(p.saveUserPreset(juce::String::repeatedString("x", 300)));

    EXPECT_TRUE(Snapshot(p) == before);
    // Still marked because of the ratio edit made before the snapshot.
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Presets *");
    // None of the failed loads may leave processing suspended.
    EXPECT_FALSE(p.isSuspended());
}

TEST(PresetInterface, LoadingAUserPresetIsOneStepThatKeepsTheOutput)
{
    TempHome home;
    K27CompressorAudioProcessor p;
    setRaw(p, ParamIDs::output, 5.0f);
    setRaw(p, ParamIDs::threshold, -10.0f);
    setRaw(p, ParamIDs::externalSidechain, 1.0f);
    ASSERT_TRUE(p.saveUserPreset("Loud")); // output +5, threshold -10, external sidechain on

    setRaw(p, ParamIDs::output, -3.0f);
    setRaw(p, ParamIDs::threshold, -30.0f);
    // The factory load after the edits gives undo a known target; beforeLoad and stepsBefore
    // describe that state.
    p.loadFactoryPreset("Master Warmth");
    const auto beforeLoad = rawValues(p);
    const int stepsBefore = countUndoSteps(p);

    {
        // The probe sits in its own scope so it is unregistered before the checks below run.
        SuspensionProbe probe(p);
        ASSERT_TRUE(p.loadUserPreset("loud"));                             // found ignoring case
        EXPECT_TRUE(probe.seen.size() > 0 && !probe.seen.contains(false)); // suspended throughout the merge
    }
    EXPECT_FALSE(p.isSuspended());
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::threshold), -10.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::externalSidechain), 1.0f);
    // Output keeps the -3 set before the load instead of the +5 stored in the file.
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::output), -3.0f);
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "loud");
    EXPECT_TRUE(p.isCurrentPresetUser());
    // The load adds exactly one step, and the name of the newest step identifies it.
    EXPECT_EQ(countUndoSteps(p), stepsBefore + 1);
    EXPECT_EQ(undoStepNames(p).strings.getLast(), "Load User Preset");

    p.undo();
    EXPECT_EQ(rawValues(p), beforeLoad);
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Master Warmth");
    EXPECT_FALSE(p.isCurrentPresetUser());
}

TEST(PresetInterface, AnUnusableValueInAFileSkipsThatValueAlone)
{
    TempHome home;
    K27CompressorAudioProcessor p;
    setRaw(p, ParamIDs::ratio, 6.0f);
    setRaw(p, ParamIDs::output, -3.0f);
    // Each unusable entry is a different kind of failure: NaN, an empty string, a word, and 1e39,
    // which lies outside the float range. The window width is NaN as well.
    putPreset(home, "Odd.xml",
              "<PARAMETERS uiSavedWindowSizeSet=\"1\" uiSavedWindowWidth=\"nan\" uiSavedWindowHeight=\"513\">"
              "<PARAM id=\"ratio\" value=\"nan\"/><PARAM id=\"threshold\" value=\"-12\"/>"
              "<PARAM id=\"mix\" value=\"\"/><PARAM id=\"attack\" value=\"fast\"/>"
              "<PARAM id=\"release\" value=\"1e39\"/><PARAM id=\"tubeDrive\" value=\"40\"/>"
              "<PARAM id=\"externalSidechain\" value=\"1\"/></PARAMETERS>");
    const auto before = rawValues(p);

    ASSERT_TRUE(p.loadUserPreset("Odd"));
    // Ratio stays 6 because the NaN entry is skipped, while the valid threshold and tube drive
    // entries in the same file still apply.
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::ratio), 6.0f);
    EXPECT_EQ(p.getParameterValue(ParamIDs::mix), before[6]);
    EXPECT_EQ(p.getParameterValue(ParamIDs::attack), before[4]);
    EXPECT_EQ(p.getParameterValue(ParamIDs::release), before[5]);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::threshold), -12.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::tubeDrive), 40.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::externalSidechain), 1.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::output), -3.0f);
    EXPECT_TRUE(p.savedWindowSizeSet.load());
    // The NaN width leaves the stored width at 500, while the valid height 513 is taken.
    EXPECT_EQ(p.savedWindowWidth.load(), 500.0f);
    EXPECT_EQ(p.savedWindowHeight.load(), 513.0f);
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Odd");

    // The preset saved next holds no unusable number.
    ASSERT_TRUE(p.saveUserPreset("Odd Again"));
    const auto text = presetsFolder(home).getChildFile("Odd Again.xml").loadFileAsString();
    EXPECT_FALSE(text.containsIgnoreCase("nan")) << text;
}

TEST(PresetInterface, AFileWithoutTheExternalSidechainSwitchesItOff)
{
    TempHome home;
    K27CompressorAudioProcessor p;
    setRaw(p, ParamIDs::externalSidechain, 1.0f);
    setRaw(p, ParamIDs::ratio, 6.0f);
    putPreset(home, "Partial.xml", "<PARAMETERS><PARAM id=\"threshold\" value=\"-12\"/></PARAMETERS>");

    ASSERT_TRUE(p.loadUserPreset("Partial"));
    // A missing external sidechain entry is switched off, unlike the missing ratio, which keeps
    // its earlier value of 6.
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::externalSidechain), 0.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::threshold), -12.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::ratio), 6.0f);
    EXPECT_EQ(p.getCurrentPresetDisplayName(), "Partial");
}

TEST(PresetInterface, RenameAndDeleteOfTheCurrentPreset)
{
    // One row per scenario: the setup that makes a preset current, the operation, its expected
    // result, and the display, user flag and listed files afterwards.
    struct Case
    {
        const char* what;
        std::function<void(K27CompressorAudioProcessor&)> makeCurrent;
        std::function<bool(K27CompressorAudioProcessor&)> operation;
        bool succeeds;
        const char* display;
        bool isUser;
        juce::StringArray files;
    };

    // Loads the named user preset and then edits mix inside a transaction, so each case starts
    // from a marked user preset with an extra undo step.
    const auto current = [](const char* name)
    {
        return [name](K27CompressorAudioProcessor& p)
        {
            ASSERT_TRUE(p.loadUserPreset(name));
            p.beginFullStateTransaction("Edit K27");
            setRaw(p, ParamIDs::mix, 50.0f); // shows " *"
            p.endFullStateTransaction();
        };
    };

    // Expected outcomes: renaming the current preset moves the record to the new name without the
    // mark. Deleting it falls back to "Presets", not user. Operations on other files leave "Alpha
    // *" alone. Renaming onto a name that differs only in case fails.
    const Case cases[] = {
        {"rename the current preset",
         current("Alpha"),
         [](auto& p) { return p.renameUserPreset("Alpha", "Gamma"); },
         true,
         "Gamma",
         true,
         {"Beta", "Gamma"}},
        {"rename it under another case",
         current("Alpha"),
         [](auto& p) { return p.renameUserPreset("ALPHA", "Gamma"); },
         true,
         "Gamma",
         true,
         {"Beta", "Gamma"}},
        {"rename another preset",
         current("Alpha"),
         [](auto& p) { return p.renameUserPreset("Beta", "Gamma"); },
         true,
         "Alpha *",
         true,
         {"Alpha", "Gamma"}},
        {"rename onto an existing preset",
         current("Alpha"),
         [](auto& p) { return p.renameUserPreset("Alpha", "beta"); },
         false,
         "Alpha *",
         true,
         {"Alpha", "Beta"}},
        {"delete the current preset",
         current("Alpha"),
         [](auto& p) { return p.deleteUserPreset("Alpha"); },
         true,
         "Presets",
         false,
         {"Beta"}},
        {"delete it under another case",
         current("Alpha"),
         [](auto& p) { return p.deleteUserPreset("alpha"); },
         true,
         "Presets",
         false,
         {"Beta"}},
        {"delete another preset",
         current("Alpha"),
         [](auto& p) { return p.deleteUserPreset("Beta"); },
         true,
         "Alpha *",
         true,
         {"Alpha"}},
        {"delete a missing preset",
         current("Alpha"),
         [](auto& p) { return p.deleteUserPreset("Delta"); },
         false,
         "Alpha *",
         true,
         {"Alpha", "Beta"}},
        {"delete a file named like the current factory preset",
         [](auto& p)
         {
             // A user file and a factory preset share the name, so the delete case shows that
             // removing the file leaves the factory record current.
             ASSERT_TRUE(p.saveUserPreset("Drum Glue"));
             p.loadFactoryPreset("Drum Glue");
         },
         [](auto& p) { return p.deleteUserPreset("Drum Glue"); },
         true,
         "Drum Glue",
         false,
         {"Alpha", "Beta"}},
        {"delete the listed name of a preset saved with dropped characters",
         [](auto& p) { ASSERT_TRUE(p.saveUserPreset("Delta!")); },
         [](auto& p) { return p.deleteUserPreset("Delta"); },
         true,
         "Delta!",
         true,
         {"Alpha", "Beta"}},
    };

    // Every case gets its own home and processor with Alpha and Beta saved, so files and history
    // never leak between cases.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempHome home;
        K27CompressorAudioProcessor p;
        ASSERT_TRUE(p.saveUserPreset("Alpha"));
        ASSERT_TRUE(p.saveUserPreset("Beta"));
        c.makeCurrent(p);
        const auto values = rawValues(p);
        const int steps = countUndoSteps(p);

        EXPECT_EQ(c.operation(p), c.succeeds);
        EXPECT_EQ(p.getCurrentPresetDisplayName(), c.display);
        EXPECT_EQ(p.isCurrentPresetUser(), c.isUser);
        EXPECT_EQ(p.getUserPresetNames(), c.files);
        // Neither renaming nor deleting may change a parameter value or the undo history, whether
        // it succeeds or fails.
        EXPECT_EQ(rawValues(p), values);
        EXPECT_EQ(countUndoSteps(p), steps);
    }
}
