/*
 * Tests the preset bar's save, rename and delete dialogs: their titles, messages, buttons and
 * outcomes against a real processor through the BarOnRealProcessor fixture, and their failure
 * messages against FakePresetEngine, which fails on request. The fixture helpers open a dialog
 * from the bar, wait for the alert, type into its "presetName" editor, press a button and return
 * whatever alert comes next, so each test follows the chain from dialog to overwrite question to
 * final message. Further tests check layout (size against the window, centring, text lines found
 * by pixel brightness), the auto-closing message, and that dialogs disappear when the bar or the
 * editor's window goes away. A table checks how suggested and unique names are derived.
 */
#include "engine/K27CompressorAudioProcessor.h"
#include "presetbar/MenuBar.h"
#include "support/BarOnRealProcessor.h"
#include "support/EditorTestSupport.h"
#include "support/PresetBarTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace PresetBarTestSupport;

namespace
{
// Adds dialog helpers on top of BarOnRealProcessor, whose members bar, processor, window and
// presetsFolder() the tests use directly.
class PresetDialogs : public BarOnRealProcessor
{
protected:
    // Gives a preset file's raw text so tests can compare a file before and after a step; a
    // missing file reads as an empty string.
    juce::String fileText(const juce::String& name) const
    {
        return presetsFolder().getChildFile(name + ".xml").loadFileAsString();
    }

    // Opens the save dialog, types the name and clicks "Save"; returns the alert that follows, if any.
    juce::AlertWindow* saveAs(const juce::String& typed)
    {
        // Calls the button's onClick directly instead of simulating a mouse click. If no dialog
        // with a "presetName" editor appears, the helper returns nullptr so the caller's checks on
        // the result fail.
        bar->getSaveButton().onClick();
        auto* dialog = waitForAlert();
        if (dialog == nullptr || dialog->getTextEditor("presetName") == nullptr)
            return nullptr;
        dialog->getTextEditor("presetName")->setText(typed);
        clickAlertButton(dialog, "Save");
        // After the click this is whatever the button led to: an overwrite question, a success
        // message, or nullptr when nothing is shown.
        return currentAlert();
    }

    juce::AlertWindow* renameTo(const juce::String& oldName, const juce::String& typed)
    {
        // Every rename made through this helper also checks the dialog itself: its title, its
        // prompt, the old name filled in, and the order of its buttons.
        bar->showRenameDialog(oldName);
        auto* dialog = waitForAlert();
        if (dialog == nullptr || dialog->getTextEditor("presetName") == nullptr)
            return nullptr;
        EXPECT_EQ(dialog->getName(), "Rename Preset");
        EXPECT_EQ(alertMessage(*dialog), "Enter a new name:");
        EXPECT_EQ(dialog->getTextEditorContents("presetName"), oldName);
        EXPECT_EQ(alertButtonTexts(*dialog), (juce::StringArray{"Rename", "Cancel"}));
        dialog->getTextEditor("presetName")->setText(typed);
        clickAlertButton(dialog, "Rename");
        return currentAlert();
    }

    static void expectSuccess(juce::AlertWindow* alert, const juce::String& message)
    {
        // ASSERT in a void helper only leaves the helper, so the calling test goes on; the failure
        // is still recorded.
        ASSERT_NE(alert, nullptr) << "expected the message " << message;
        EXPECT_EQ(alert->getName(), "Success");
        EXPECT_EQ(alertMessage(*alert), message);
        EXPECT_EQ(alertButtonTexts(*alert), juce::StringArray{"OK"});
        // Pressing OK must close the message and leave no other alert open.
        EXPECT_TRUE(clickAlertButton(alert, "OK"));
        EXPECT_EQ(currentAlert(), nullptr);
    }

    static void expectOverwriteQuestion(juce::AlertWindow* alert, const juce::String& name)
    {
        // Leaves the question open so the caller decides which button to press.
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getName(), "Overwrite Preset?");
        EXPECT_EQ(alertMessage(*alert),
                  "A preset named \"" + name + "\" already exists.\nDo you want to overwrite it?");
        EXPECT_EQ(alertButtonTexts(*alert), (juce::StringArray{"Overwrite", "Cancel"}));
    }
};
} // namespace

TEST_F(PresetDialogs, SavingANewPresetConfirmsAndMakesItCurrent)
{
    bar->getSaveButton().onClick();
    auto* dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Save Preset");
    EXPECT_EQ(alertMessage(*dialog), "Enter a name:");
    EXPECT_EQ(dialog->getTextEditorContents("presetName"), "MyPreset");
    EXPECT_EQ(alertButtonTexts(*dialog), (juce::StringArray{"Save", "Cancel"}));
    // The dialog must use the bar's own dialog look-and-feel, not the default one.
    EXPECT_EQ(&dialog->getLookAndFeel(), &bar->getDialogLookAndFeel());

    // Typed with spaces around it: saved trimmed.
    dialog->getTextEditor("presetName")->setText("  Bass  ");
    // A SafePointer turns null when the dialog is deleted, so the next check can test for deletion
    // without touching a dangling pointer.
    juce::Component::SafePointer<juce::AlertWindow> safeDialog(dialog);
    clickAlertButton(dialog, "Save");
    EXPECT_EQ(safeDialog, nullptr) << "the save dialog's callback deletes it";

    expectSuccess(currentAlert(), "Preset \"Bass\" has been saved.");
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Bass"});
    EXPECT_EQ(bar->getPresetsButton().getText(), "Bass" + down());
    // Saving a preset must not add a step to the processor's undo history.
    EXPECT_FALSE(processor.canUndo()) << "saving is no undo step";

    // Return saves as well.
    bar->getSaveButton().onClick();
    dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    dialog->getTextEditor("presetName")->setText("Pad");
    // Return acts as the default "Save" button.
    pressKey(dialog, juce::KeyPress::returnKey);
    expectSuccess(currentAlert(), "Preset \"Pad\" has been saved.");
    EXPECT_EQ(processor.getUserPresetNames(), (juce::StringArray{"Bass", "Pad"}));
}

TEST_F(PresetDialogs, CancelEscapeAndBlankNamesSaveNothing)
{
    for (const auto* way : {"Cancel", "Escape", "blank"})
    {
        SCOPED_TRACE(way);
        bar->getSaveButton().onClick();
        auto* dialog = waitForAlert();
        ASSERT_NE(dialog, nullptr);
        juce::Component::SafePointer<juce::AlertWindow> safeDialog(dialog);
        if (juce::String(way) == "Cancel")
            clickAlertButton(dialog, "Cancel");
        else if (juce::String(way) == "Escape")
            pressKey(dialog, juce::KeyPress::escapeKey);
        else
        {
            // A name made only of spaces counts as blank once trimmed, so it saves nothing, like
            // Cancel.
            dialog->getTextEditor("presetName")->setText("   ");
            clickAlertButton(dialog, "Save");
        }
        // Gives deferred callbacks time to run before checking that the dialog is gone.
        pumpFor(20);
        EXPECT_EQ(safeDialog, nullptr);
        EXPECT_EQ(currentAlert(), nullptr) << "no message";
        EXPECT_TRUE(processor.getUserPresetNames().isEmpty());
        // The button still shows the initial "Presets" text, so no preset became current.
        EXPECT_EQ(bar->getPresetsButton().getText(), "Presets" + down());
    }
}

TEST_F(PresetDialogs, SavingOverAnExistingPresetAsksFirst)
{
    savePresetWithThreshold("Bass", -30.0f);
    // Moves the threshold away from the saved -30 so that any overwrite changes the file; the
    // later EXPECT_NE relies on this.
    StateTestSupport::setRaw(processor, ParamIDs::threshold, -10.0f);
    const auto before = fileText("Bass");

    // The current user preset is offered; saving it again asks, and Cancel keeps the file.
    bar->getSaveButton().onClick();
    auto* dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    // When the current preset is a user preset, its name is what the dialog suggests.
    EXPECT_EQ(dialog->getTextEditorContents("presetName"), "Bass");
    clickAlertButton(dialog, "Save");
    auto* question = currentAlert();
    expectOverwriteQuestion(question, "Bass");
    clickAlertButton(question, "Cancel");
    EXPECT_EQ(currentAlert(), nullptr);
    EXPECT_EQ(fileText("Bass"), before);

    // Typed in another letter case: the question names the preset it replaces, "Overwrite" saves it.
    question = saveAs("bass");
    expectOverwriteQuestion(question, "Bass");
    clickAlertButton(question, "Overwrite");
    expectSuccess(currentAlert(), "Preset \"Bass\" has been saved.");
    EXPECT_NE(fileText("Bass"), before);
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Bass"});
    EXPECT_EQ(bar->getPresetsButton().getText(), "Bass" + down());

    // A name the store would file as "Bass" asks too, instead of replacing Bass silently.
    const auto current = fileText("Bass");
    // Escape here cancels the overwrite question, and the existing file stays byte for byte the
    // same.
    question = saveAs("Bass!");
    expectOverwriteQuestion(question, "Bass");
    pressKey(question, juce::KeyPress::escapeKey);
    EXPECT_EQ(fileText("Bass"), current);
}

TEST_F(PresetDialogs, RenamingToAFreeNameOrToTheSameName)
{
    savePresetWithThreshold("Bass", -30.0f);

    // The same preset under another spelling: nothing happens, nothing is shown.
    for (const auto* same : {"bass", "  Bass  ", "", "Bass!"})
    {
        // Each spelling here points to Bass itself, and an empty name is included; renameTo
        // returns nullptr because no alert follows.
        EXPECT_EQ(renameTo("Bass", same), nullptr) << same;
        EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Bass"}) << same;
    }

    // The surrounding spaces are trimmed before the rename, so the message and the list show
    // "Pad".
    expectSuccess(renameTo("Bass", " Pad "), "Preset \"Bass\" was renamed to \"Pad\".");
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Pad"});
    EXPECT_EQ(bar->getPresetsButton().getText(), "Pad" + down()) << "the current preset follows the rename";

    // Cancel renames nothing.
    bar->showRenameDialog("Pad");
    clickAlertButton(waitForAlert(), "Cancel");
    EXPECT_EQ(currentAlert(), nullptr);
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Pad"});
}

TEST_F(PresetDialogs, RenamingOverAnExistingPresetReplacesIt)
{
    savePresetWithThreshold("Lead", -10.0f);
    // A preset already named like the backup must survive the replace that follows, so the bar
    // cannot simply use that name for its own backup.
    savePresetWithThreshold("Lead__backup", -12.0f);
    savePresetWithThreshold("Bass", -30.0f);
    const auto bassText = fileText("Bass");
    const auto backupText = fileText("Lead__backup");

    // Cancel first: all three stay as they were.
    auto* question = renameTo("Bass", "Lead");
    // Cancelling the question must leave all three presets in place.
    expectOverwriteQuestion(question, "Lead");
    clickAlertButton(question, "Cancel");
    EXPECT_EQ(processor.getUserPresetNames(), (juce::StringArray{"Bass", "Lead", "Lead__backup"}));

    question = renameTo("Bass", "Lead");
    expectOverwriteQuestion(question, "Lead");
    clickAlertButton(question, "Overwrite");
    expectSuccess(currentAlert(), "Preset \"Bass\" was renamed to \"Lead\".");

    // Lead holds what Bass held; the earlier Lead__backup is untouched and no new backup remains.
    EXPECT_EQ(processor.getUserPresetNames(), (juce::StringArray{"Lead", "Lead__backup"}));
    // The replaced file now holds exactly what Bass's file held.
    EXPECT_EQ(fileText("Lead"), bassText);
    EXPECT_EQ(fileText("Lead__backup"), backupText);
    EXPECT_EQ(bar->getPresetsButton().getText(), "Lead" + down());
}

TEST_F(PresetDialogs, DeletingAsksFirst)
{
    savePresetWithThreshold("Pad", -20.0f);
    savePresetWithThreshold("Bass", -30.0f);

    bar->showDeleteConfirmation("Bass");
    auto* question = waitForAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "Delete Preset?");
    EXPECT_EQ(alertMessage(*question), "Are you sure you want to delete \"Bass\"?");
    EXPECT_EQ(alertButtonTexts(*question), (juce::StringArray{"Delete", "Cancel"}));
    // Escape answers the delete question with Cancel.
    pressKey(question, juce::KeyPress::escapeKey);
    EXPECT_EQ(currentAlert(), nullptr);
    EXPECT_EQ(processor.getUserPresetNames(), (juce::StringArray{"Bass", "Pad"}));

    // Return deletes; the current preset goes back to the initial "Presets".
    bar->showDeleteConfirmation("Bass");
    // Return answers with the default "Delete" button.
    pressKey(waitForAlert(), juce::KeyPress::returnKey);
    expectSuccess(currentAlert(), "Preset \"Bass\" has been deleted.");
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Pad"});
    EXPECT_EQ(bar->getPresetsButton().getText(), "Presets" + down());
}

TEST_F(PresetDialogs, TheMessageClosesItselfAfterThreeSeconds)
{
    const auto start = juce::Time::getMillisecondCounter();
    // showMessageBox is called directly, outside any save, rename or delete.
    bar->showMessageBox("Success", "Preset \"X\" has been saved.");
    auto* box = currentAlert();
    ASSERT_NE(box, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> safeBox(box);
    ASSERT_TRUE(pumpUntil([&] { return safeBox == nullptr; }, 5000));
    // Allows 100 ms of slack below three seconds for timer jitter; the counter is unsigned, and
    // the difference stays correct as long as time moves forward.
    EXPECT_GE(juce::Time::getMillisecondCounter() - start, 2900u);
}

TEST_F(PresetDialogs, DialogsAreCentredOverTheWindowAndFitIt)
{
    struct Case
    {
        int windowWidth, windowHeight;
    };
    for (const auto& c : {Case{546, 350}, Case{200, 300}, Case{546, 120}, Case{1000, 600}})
    {
        SCOPED_TRACE(juce::String(c.windowWidth) + " x " + juce::String(c.windowHeight));
        // The window is placed well away from the screen's edges so that centring over it is never
        // pushed aside by the screen border.
        window.setBounds(600, 400, c.windowWidth, c.windowHeight); // well inside the screen
        bar->showDeleteConfirmation("Something With A Long Name To Make The Dialog Wide");
        auto* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);

        // The same dialog at its natural size, for comparison.
        juce::AlertWindow natural(alert->getName(), alertMessage(*alert), juce::MessageBoxIconType::NoIcon);
        natural.setLookAndFeel(&bar->getDialogLookAndFeel());
        natural.addButton("Delete", 1);
        natural.addButton("Cancel", 0);
        // Width is the natural width, clipped to the window: with a 200 wide window a wider dialog
        // must be exactly 200.
        EXPECT_EQ(alert->getWidth(), juce::jmin(natural.getWidth(), c.windowWidth));
        // Height is at least 175 and at most the window's height: with a 120 high window the
        // dialog is 120 high even if it would naturally be taller.
        EXPECT_EQ(alert->getHeight(), juce::jmin(juce::jmax(natural.getHeight(), 175), c.windowHeight));
        // Detaches the bar's look-and-feel from the local dialog before it goes out of scope.
        natural.setLookAndFeel(nullptr);
        const auto centre = window.getScreenBounds().getCentre();
        // A tolerance of one pixel covers rounding when an odd difference in size is halved.
        EXPECT_NEAR(alert->getBounds().getCentreX(), centre.x, 1);
        EXPECT_NEAR(alert->getBounds().getCentreY(), centre.y, 1);
        closeAllAlerts();
    }
}

namespace
{
// The rows of the alert's picture above its buttons that hold text, as bands of consecutive rows, and the
// columns its text spans.
struct TextBlock
{
    // Counts bands of consecutive rows that contain text, so a wrapped sentence shows up as extra
    // lines.
    int lines = 0;
    // Leftmost column where text was found.
    int left = 0;
    // One past the rightmost column where text was found.
    int right = 0;
};

TextBlock textAboveTheButtons(juce::AlertWindow& alert)
{
    // Renders the alert off-screen so its pixels can be inspected directly.
    const auto picture = alert.createComponentSnapshot(alert.getLocalBounds());
    // Only rows above the top of the first button are scanned, so button labels never count as
    // text.
    const auto buttonsTop = alertButtons(alert).front()->getY();
    // left starts at the full width and right at zero, so any text pixel narrows them; with no
    // text at all they stay at width and 0.
    TextBlock block{0, picture.getWidth(), 0};
    bool inLine = false;
    // A two-pixel margin on each side keeps the dialog's border out of the scan.
    for (int y = 2; y < buttonsTop - 2; ++y)
    {
        bool text = false;
        for (int x = 2; x < picture.getWidth() - 2; ++x)
            if (picture.getPixelAt(x, y).getBrightness() > 0.5f)
            {
                text = true;
                block.left = juce::jmin(block.left, x);
                block.right = juce::jmax(block.right, x + 1);
            }
        // A band begins on a text row that follows a row without text. Example: text on rows
        // 10–20, blank on rows 21–25, text on rows 26–36 gives 2 lines.
        if (text && !inLine)
            ++block.lines;
        inLine = text;
    }
    return block;
}
} // namespace

// The questions are centred in their dialogs, with no room kept for an icon, and break their message only
// where it has a line break: the title, then one line per sentence.
TEST_F(PresetDialogs, QuestionsAreCentredAndBrokenOnlyWhereTheirTextIs)
{
    // A large window keeps the questions from being clipped or squeezed, so the only line breaks
    // come from the text itself.
    window.setBounds(600, 400, 892, 572);
    // Bass must exist, so that saving under that name opens the overwrite question instead of
    // saving.
    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    const std::function<void()> questions[] = {[this] { bar->savePresetWithOverwriteCheck("Bass"); },
                                               [this] { bar->showDeleteConfirmation("Bass"); }};
    // The overwrite question shows the title plus its two sentences split at "\n", giving 3 lines;
    // the delete question shows the title plus one sentence, giving 2.
    const int lines[] = {3, 2};
    for (size_t i = 0; i < std::size(questions); ++i)
    {
        questions[i]();
        auto* question = waitForAlert();
        ASSERT_NE(question, nullptr);
        SCOPED_TRACE(question->getName());
        const auto block = textAboveTheButtons(*question);
        EXPECT_EQ(block.lines, lines[i]);
        // The left and right margins must differ by at most 4 pixels, which fails if room is kept
        // for an icon on one side.
        EXPECT_LE(std::abs(block.left - (question->getWidth() - block.right)), 4)
            << "left margin " << block.left << ", right margin " << question->getWidth() - block.right;
        closeAllAlerts();
    }
}

TEST_F(PresetDialogs, ABarClosedWhileADialogIsOpenChangesNothing)
{
    bar->getSaveButton().onClick();
    auto* dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog(dialog);
    // Destroying the bar must take its open dialog with it.
    bar.reset();
    EXPECT_EQ(safeDialog, nullptr) << "the dialog goes with the bar";
    // Lets any late callback run, to show that nothing saves and no message appears after the bar
    // is gone.
    pumpFor(50);
    EXPECT_EQ(currentAlert(), nullptr);
    EXPECT_TRUE(processor.getUserPresetNames().isEmpty());
}

// Faults the real store rarely shows, played through an engine that fails on request.
TEST(PresetDialogFailures, FailedOperationsSaySoAndLoseNothing)
{
    tolerateXErrors();
    FakePresetEngine engine;
    MenuBar bar;
    bar.setSize(546, 35);
    bar.setProcessor(&engine);

    // Checks the current alert's title, message and look-and-feel, then closes every alert so the
    // next step starts with none open.
    const auto expectMessage = [&bar](const juce::String& title, const juce::String& message)
    {
        auto* alert = currentAlert();
        ASSERT_NE(alert, nullptr) << message;
        EXPECT_EQ(alert->getName(), title);
        EXPECT_EQ(alertMessage(*alert), message);
        EXPECT_EQ(&alert->getLookAndFeel(), &bar.getDialogLookAndFeel()) << "in the bar's dialog look";
        closeAllAlerts();
    };

    // A failed save: the message, and the button keeps its text.
    engine.failSave = true;
    // A failed save returns false and leaves the current preset unchanged.
    EXPECT_FALSE(bar.savePresetWithOverwriteCheck("Bass"));
    expectMessage("Save Failed", "Preset \"Bass\" could not be saved. Nothing was changed.");
    EXPECT_EQ(bar.getPresetsButton().getText(), "Presets" + down());

    // The replacement: when the rename fails after the move, the existing preset comes back.
    engine.user = {{"Bass", "bass sound"}, {"Lead", "lead sound"}};
    // The filter refuses only renames from Bass: Lead can be moved to its backup and back, but
    // Bass cannot become Lead.
    engine.renameFilter = [](const juce::String& from, const juce::String&) { return from != "Bass"; };
    bar.renamePresetWithOverwriteCheck("Bass", "Lead");
    clickAlertButton(waitForAlert(), "Overwrite");
    expectMessage("Rename Failed", "Preset \"Bass\" could not be renamed to \"Lead\". Nothing was changed.");
    EXPECT_EQ(engine.user, (std::map<juce::String, juce::String>{{"Bass", "bass sound"}, {"Lead", "lead sound"}}));
    // The fake's call log still holds the "save Bass" from the failed save above. After it come
    // the move aside, the failed rename, and the move back that restores Lead.
    EXPECT_EQ(engine.calls.joinIntoString("|"),
              "save Bass|rename Lead -> Lead__backup|rename Bass -> Lead|rename Lead__backup -> Lead");

    // When the existing preset cannot be moved aside, nothing else is tried.
    engine.calls.clear();
    // Refuses any rename to a name containing "__backup", so the first step fails and the bar
    // attempts nothing further.
    engine.renameFilter = [](const juce::String&, const juce::String& to) { return !to.contains("__backup"); };
    bar.renamePresetWithOverwriteCheck("Bass", "Lead");
    clickAlertButton(waitForAlert(), "Overwrite");
    expectMessage("Rename Failed", "Preset \"Bass\" could not be renamed to \"Lead\". Nothing was changed.");
    EXPECT_EQ(engine.calls.joinIntoString("|"), "rename Lead -> Lead__backup");
    EXPECT_EQ(engine.user.size(), 2u);

    // When the existing preset cannot be put back either, the message says where it is.
    engine.renameFilter = [](const juce::String& from, const juce::String&)
    { return !from.startsWith("Bass") && !from.contains("__backup"); };
    bar.renamePresetWithOverwriteCheck("Bass", "Lead");
    clickAlertButton(waitForAlert(), "Overwrite");
    expectMessage("Rename Failed", "Preset \"Bass\" could not be renamed to \"Lead\". The preset \"Lead\" is "
                                   "kept as \"Lead__backup\".");
    EXPECT_EQ(engine.user,
              (std::map<juce::String, juce::String>{{"Bass", "bass sound"}, {"Lead__backup", "lead sound"}}));

    // The rename works but the replaced preset's backup cannot be deleted: the message says where it is
    // and stays until seen.
    engine.user = {{"Bass", "bass sound"}, {"Lead", "lead sound"}};
    // Every rename now works, but failDelete makes removing the backup fail; failDelete stays set
    // for the delete below.
    engine.renameFilter = nullptr;
    engine.failDelete = true;
    bar.renamePresetWithOverwriteCheck("Bass", "Lead");
    clickAlertButton(waitForAlert(), "Overwrite");
    juce::Component::SafePointer<juce::AlertWindow> kept(currentAlert());
    // Waits past the usual auto-close time to show that this message does not close by itself.
    pumpFor(MenuBar::messageBoxTimeoutMs + 200);
    ASSERT_NE(kept, nullptr);
    expectMessage("Success", "Preset \"Bass\" was renamed to \"Lead\". The preset \"Lead\" is kept as "
                             "\"Lead__backup\".");
    EXPECT_EQ(engine.user,
              (std::map<juce::String, juce::String>{{"Lead", "bass sound"}, {"Lead__backup", "lead sound"}}));

    // A failed delete.
    engine.calls.clear();
    // The failed delete makes exactly one engine call and then shows the failure message.
    bar.showDeleteConfirmation("Gone");
    clickAlertButton(waitForAlert(), "Delete");
    expectMessage("Delete Failed", "Preset \"Gone\" could not be deleted.");
    EXPECT_EQ(engine.calls.joinIntoString("|"), "delete Gone");
}

TEST(PresetDialogFailures, SuggestedAndUniqueNames)
{
    struct Case
    {
        std::vector<const char*> user;
        const char* current;
        bool currentIsUser;
        const char* suggested;
    };
    const Case cases[] = {
        {{}, "Vocal Glue", false, "MyPreset"},         {{"MyPreset", "mypreset1"}, "Vocal Glue", false, "MyPreset2"},
        {{"MYPRESET"}, "Presets", false, "MyPreset1"}, {{"Bass"}, "Bass", true, "Bass"},
        {{"Bass"}, "  Bass  ", true, "Bass"},          {{"MyPreset"}, "   ", true, "MyPreset1"},
    };
    for (const auto& c : cases)
    {
        FakePresetEngine engine;
        for (const auto* name : c.user)
            engine.user[name] = "";
        engine.currentName = c.current;
        engine.currentIsUser = c.currentIsUser;
        MenuBar bar;
        // With no processor set there is nothing to compare against, so the plain base name comes
        // back.
        EXPECT_EQ(bar.getSuggestedPresetName(), "MyPreset") << "without a processor";
        bar.setProcessor(&engine);
        EXPECT_EQ(bar.getSuggestedPresetName(), c.suggested) << c.current;
    }

    FakePresetEngine engine;
    MenuBar bar;
    bar.setProcessor(&engine);
    // A blank name becomes the base name, and other names are trimmed.
    EXPECT_EQ(bar.makeUniquePresetName("  "), "MyPreset");
    EXPECT_EQ(bar.makeUniquePresetName(" Pad "), "Pad");
    // Takes Pad and Pad1 through Pad9999, 10000 names in all, so every numbered choice is gone and
    // the "_New" form is used.
    for (int i = 0; i <= 9999; ++i)
        engine.user["Pad" + (i == 0 ? juce::String() : juce::String(i))] = "";
    EXPECT_EQ(bar.makeUniquePresetName("Pad"), "Pad_New");
    // Existence checks trim the name and ignore case.
    EXPECT_TRUE(bar.userPresetExists(" pad9999 "));
    EXPECT_FALSE(bar.userPresetExists("Pad10000"));
}

// A dialog belongs to the editor's window. The editor is held in a host's window as a VST3 host holds it
// (a window of the editor's own inside the host's); a dialog goes as cancelled, saving nothing, when the
// host hides its window (the user closes the plug-in's window with its title bar: the framework is not
// told), when the editor is hidden, or when the editor is taken off its window. While the window is shown,
// and while the host's window is minimised, the dialog stays.
TEST(PresetDialogsOfAnEditor, GoWhenTheEditorsWindowIsClosedOrHidden)
{
    // Native windows need a display, so the test is skipped without one.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    tolerateXErrors();
    TempHome home;
    K27CompressorAudioProcessor processor;

    // A top-level native window on the desktop that stands in for the host's window.
    struct HostWindow : juce::Component
    {
        HostWindow()
        {
            setBounds(60, 60, 1000, 640);
            addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
            setVisible(true);
        }
        ~HostWindow() override { removeFromDesktop(); }
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    };
    struct Case
    {
        const char* what;
        std::function<void(HostWindow&, juce::Component&)> close;
    };
    const Case cases[] = {
        {"the host hides its window", [](HostWindow& host, juce::Component&) { host.setVisible(false); }},
        {"the editor is hidden", [](HostWindow&, juce::Component& editor) { editor.setVisible(false); }},
        {"the editor is taken off its window",
         [](HostWindow&, juce::Component& editor) { editor.removeFromDesktop(); }},
    };

    for (const auto& c : cases)
    {
        HostWindow host;
        // The editor is given a fixed 1920 by 1080 area, whatever it asks about, so its size does
        // not depend on the real screen.
        K27CompressorAudioProcessorEditor editor(processor, [](juce::Rectangle<int>)
                                                 { return juce::Rectangle<int>(0, 0, 1920, 1080); });
        editor.setTopLeftPosition(0, 0);
        // Puts the editor in a native window of its own, parented to the host window's native
        // handle.
        editor.addToDesktop(0, host.getPeer()->getNativeHandle());
        editor.setVisible(true);
        // Lets the windows appear before the dialog opens.
        pumpFor(300);

        K27EditorTestAccess::menuBar(editor).showSaveDialog();
        juce::Component::SafePointer<juce::AlertWindow> dialog(waitForAlert());
        ASSERT_NE(dialog, nullptr) << c.what;
        dialog->getTextEditor("presetName")->setText("Kept");
        pumpFor(400); // three ticks of the bar's timer
        ASSERT_NE(dialog, nullptr) << c.what << ": the dialog stays while the window is shown";
        // Minimising the host must not count as closing the window.
        host.getPeer()->setMinimised(true);
        pumpFor(400);
        ASSERT_NE(dialog, nullptr) << c.what << ": the dialog stays while the host's window is minimised";
        host.getPeer()->setMinimised(false);
        pumpFor(300);

        // Applies this case's way of closing; the dialog must then disappear within two seconds.
        c.close(host, editor);
        EXPECT_TRUE(pumpUntil([&dialog] { return dialog == nullptr; }, 2000)) << c.what;
        // Handles queued messages so that a cancelled dialog's callback has run before the checks
        // that nothing was saved.
        handlePendingMessages();
        EXPECT_EQ(currentAlert(), nullptr) << c.what;
        EXPECT_TRUE(processor.getUserPresetNames().isEmpty()) << c.what;
        closeAllAlerts();
        // The third case has already taken the editor off its window; the others do that here
        // before the editor and the host go out of scope.
        if (editor.isOnDesktop())
            editor.removeFromDesktop();
    }
}
