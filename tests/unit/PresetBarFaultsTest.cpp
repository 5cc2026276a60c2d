// The preset bar against real preset files where things go wrong: failures the user is told of while no
// byte on disk changes, files placed by hand, names the store changes, and dialogs left open when the
// editor closes.

#include "engine/K27CompressorAudioProcessor.h"
#include "engine/presets/UserPresetStore.h"
#include "presetbar/MenuBar.h"
#include "support/BarOnRealProcessor.h"
#include "support/PresetBarTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace PresetBarTestSupport;

namespace
{
class PresetBarOnRealFiles : public BarOnRealProcessor
{
protected:
    juce::File presetFile(const juce::String& name) const { return presetsFolder().getChildFile(name + ".xml"); }

    void put(const juce::String& fileName, float threshold)
    {
        ASSERT_TRUE(presetsFolder().createDirectory());
        ASSERT_TRUE(presetsFolder().getChildFile(fileName).replaceWithText(
            "<PARAMETERS><PARAM id=\"threshold\" value=\"" + juce::String(threshold) + "\"/></PARAMETERS>"));
    }

    static juce::AlertWindow* typeAndConfirm(juce::AlertWindow* dialog, const juce::String& typed,
                                             const juce::String& button)
    {
        if (dialog == nullptr || dialog->getTextEditor("presetName") == nullptr)
            return nullptr;
        dialog->getTextEditor("presetName")->setText(typed);
        clickAlertButton(dialog, button);
        return currentAlert();
    }

    juce::AlertWindow* saveAs(const juce::String& typed)
    {
        bar->getSaveButton().onClick();
        return typeAndConfirm(waitForAlert(), typed, "Save");
    }

    juce::AlertWindow* renameTo(const juce::String& listedName, const juce::String& typed)
    {
        bar->showRenameDialog(listedName);
        return typeAndConfirm(waitForAlert(), typed, "Rename");
    }

    // The message shown, in the bar's dialog look; closed afterwards.
    void expectMessage(juce::AlertWindow* alert, const juce::String& title, const juce::String& message)
    {
        ASSERT_NE(alert, nullptr) << "expected: " << message;
        EXPECT_EQ(alert->getName(), title);
        EXPECT_EQ(alertMessage(*alert), message);
        EXPECT_EQ(&alert->getLookAndFeel(), &bar->getDialogLookAndFeel());
        EXPECT_EQ(alertButtonTexts(*alert), juce::StringArray{"OK"});
        clickAlertButton(alert, "OK");
    }

    float threshold() const { return processor.getParameterValue(ParamIDs::threshold); }

    // Renaming "Bass" to "Pad" and deleting "Bass" through the dialogs, each told as failed.
    void expectRenameAndDeleteOfBassToFail()
    {
        expectMessage(renameTo("Bass", "Pad"), "Rename Failed",
                      "Preset \"Bass\" could not be renamed to \"Pad\". Nothing was changed.");
        bar->showDeleteConfirmation("Bass");
        clickAlertButton(waitForAlert(), "Delete");
        expectMessage(currentAlert(), "Delete Failed", "Preset \"Bass\" could not be deleted.");
    }
};
} // namespace

// Each way a file operation can fail, played on real files: the user is told which preset and what could
// not be done, and every file stays byte for byte as it was at the moment of the failing step. Each fault
// here holds also for root, whom permission bits do not stop.
TEST_F(PresetBarOnRealFiles, FailuresSaySoAndChangeNoByte)
{
    const auto longName = juce::String::repeatedString("x", 300);
    const auto nothing = [] {};
    const auto noDialog = []() -> juce::AlertWindow* { return nullptr; };
    struct Case
    {
        const char* fault;
        std::function<void()> arrange;                                 // once Bass and Lead are saved
        std::function<juce::AlertWindow*()> open;                      // the dialog the user has open, if any
        std::function<void()> interfere;                               // what happens on disk meanwhile
        std::function<juce::AlertWindow*(juce::AlertWindow*)> confirm; // the failing step; the alert after it
        const char* title;
        juce::String message;
    };
    const auto openSave = [&]
    {
        bar->getSaveButton().onClick();
        return waitForAlert();
    };
    const auto typePad = [](const char* button)
    { return [button](juce::AlertWindow* dialog) { return typeAndConfirm(dialog, "Pad", button); }; };
    const auto click = [](const char* button)
    {
        return [button](juce::AlertWindow* dialog)
        {
            clickAlertButton(dialog, button);
            return currentAlert();
        };
    };
    const auto removeFolder = [&] { EXPECT_TRUE(presetsFolder().deleteRecursively()); };

    const Case cases[] = {
        {"a file in place of the presets folder",
         [&]
         {
             removeFolder();
             EXPECT_TRUE(presetsFolder().replaceWithText("in the way"));
         },
         openSave, nothing, typePad("Save"), "Save Failed", "Preset \"Pad\" could not be saved. Nothing was changed."},
        {"a folder in place of the preset file", [&] { EXPECT_TRUE(presetFile("Pad").createDirectory()); }, openSave,
         nothing, typePad("Save"), "Save Failed", "Preset \"Pad\" could not be saved. Nothing was changed."},
        {"a name too long for the file system", nothing, noDialog, nothing,
         [&](juce::AlertWindow*)
         {
             bar->savePresetWithOverwriteCheck(longName);
             return currentAlert();
         },
         "Save Failed", "Preset \"" + longName + "\" could not be saved. Nothing was changed."},
        {"a new name too long for the file system", nothing, noDialog, nothing,
         [&](juce::AlertWindow*)
         {
             bar->renamePresetWithOverwriteCheck("Bass", longName);
             return currentAlert();
         },
         "Rename Failed", "Preset \"Bass\" could not be renamed to \"" + longName + "\". Nothing was changed."},
        {"the folder removed while the rename dialog is open", nothing,
         [&]
         {
             bar->showRenameDialog("Bass");
             return waitForAlert();
         },
         removeFolder, typePad("Rename"), "Rename Failed",
         "Preset \"Bass\" could not be renamed to \"Pad\". Nothing was changed."},
        {"the folder removed while the delete question is open", nothing,
         [&]
         {
             bar->showDeleteConfirmation("Lead");
             return waitForAlert();
         },
         removeFolder, click("Delete"), "Delete Failed", "Preset \"Lead\" could not be deleted."},
        {"the folder removed while the overwrite question of a rename is open", nothing,
         [&] { return renameTo("Bass", "Lead"); }, removeFolder, click("Overwrite"), "Rename Failed",
         "Preset \"Bass\" could not be renamed to \"Lead\". Nothing was changed."},
        {"the folder removed while the overwrite question of a save is open", nothing, [&] { return saveAs("Lead"); },
         [&]
         {
             removeFolder();
             // And a file where it was, so that the save cannot create it again.
             EXPECT_TRUE(presetsFolder().replaceWithText("in the way"));
         },
         click("Overwrite"), "Save Failed", "Preset \"Lead\" could not be saved. Nothing was changed."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        presetsFolder().deleteRecursively();
        presetsFolder().deleteFile();
        savePresetWithThreshold("Bass", -30.0f);
        savePresetWithThreshold("Lead", -10.0f);
        c.arrange();
        bar->updatePresetButtonText();
        const auto buttonText = bar->getPresetsButton().getText();

        auto* dialog = c.open();
        c.interfere();
        const auto before = filesBelow(home.path());
        expectMessage(c.confirm(dialog), c.title, c.message);
        EXPECT_EQ(filesBelow(home.path()), before);
        EXPECT_EQ(currentAlert(), nullptr);
        EXPECT_EQ(bar->getPresetsButton().getText(), buttonText);
    }
}

#if JUCE_WINDOWS
// Another program (a text editor, a backup or virus scanner) holds a preset file open and shares it for
// reading only: Windows refuses to replace, rename or delete it meanwhile. The user is told, nothing is
// lost, and once the file is free again everything works.
TEST_F(PresetBarOnRealFiles, AFileHeldOpenByAnotherProgramFailsAndSaysSo)
{
    savePresetWithThreshold("Bass", -30.0f);
    const auto before = filesBelow(home.path());
    const auto held = ::CreateFileW(presetFile("Bass").getFullPathName().toWideCharPointer(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    auto* question = saveAs("Bass");
    ASSERT_NE(question, nullptr);
    clickAlertButton(question, "Overwrite");
    expectMessage(currentAlert(), "Save Failed", "Preset \"Bass\" could not be saved. Nothing was changed.");
    expectRenameAndDeleteOfBassToFail();
    EXPECT_EQ(filesBelow(home.path()), before);

    ::CloseHandle(held);
    expectMessage(renameTo("Bass", "Pad"), "Success", "Preset \"Bass\" was renamed to \"Pad\".");
    EXPECT_TRUE(presetFile("Pad").existsAsFile());
}
#else
// A folder the user may not write to. Root may write anywhere, so the test cannot show the fault as root
// and skips itself there (the continuous integration runs as root; the faults above hold for root too).
TEST_F(PresetBarOnRealFiles, AReadOnlyFolderFailsAndSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop root's writes";

    savePresetWithThreshold("Bass", -30.0f);
    ASSERT_EQ(::chmod(presetsFolder().getFullPathName().toRawUTF8(), 0555), 0);
    const auto before = filesBelow(home.path());

    expectMessage(saveAs("Pad"), "Save Failed", "Preset \"Pad\" could not be saved. Nothing was changed.");
    expectRenameAndDeleteOfBassToFail();
    EXPECT_EQ(filesBelow(home.path()), before);

    ::chmod(presetsFolder().getFullPathName().toRawUTF8(), 0755);
}

#endif

// A failure stays until the user has seen it; a success closes itself.
TEST_F(PresetBarOnRealFiles, AFailureMessageStaysOpen)
{
    ASSERT_TRUE(presetsFolder().getParentDirectory().createDirectory());
    ASSERT_TRUE(presetsFolder().replaceWithText("in the way"));
    bar->savePresetWithOverwriteCheck("Pad");
    juce::Component::SafePointer<juce::AlertWindow> failure(currentAlert());
    ASSERT_NE(failure, nullptr);
    pumpFor(MenuBar::messageBoxTimeoutMs + 300);
    EXPECT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isCurrentlyModal());
}

// Files put in the folder by hand under names the store would not write: every listed one loads, renames
// and deletes as itself.
TEST_F(PresetBarOnRealFiles, HandPlacedPresetsWorkOnTheListedFile)
{
    put("Bass (old).xml", -31.0f);
    put("Lead.alt.xml", -12.0f);
    ASSERT_EQ(processor.getUserPresetNames(), juce::StringArray({"Bass (old)", "Lead.alt"}));

    const auto idOf = [](PresetMenuIds::Action action, int index) { return PresetMenuIds::userId(action, index); };
    MenuBar::handlePresetsMenuResult(bar.get(), idOf(PresetMenuIds::Action::loadUser, 0));
    EXPECT_EQ(currentAlert(), nullptr);
    EXPECT_FLOAT_EQ(threshold(), -31.0f);
    EXPECT_EQ(bar->getPresetsButton().getText(), "Bass (old)" + down());

    MenuBar::handlePresetsMenuResult(bar.get(), idOf(PresetMenuIds::Action::loadUser, 1));
    EXPECT_FLOAT_EQ(threshold(), -12.0f);

    // Rename shows the listed name and renames that very file.
    MenuBar::handlePresetsMenuResult(bar.get(), idOf(PresetMenuIds::Action::renameUser, 1));
    auto* dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getTextEditorContents("presetName"), "Lead.alt");
    expectMessage(typeAndConfirm(dialog, "Lead Alt", "Rename"), "Success",
                  "Preset \"Lead.alt\" was renamed to \"Lead Alt\".");
    EXPECT_FALSE(presetFile("Lead.alt").exists());
    EXPECT_TRUE(presetFile("Lead Alt").existsAsFile());
    EXPECT_EQ(bar->getPresetsButton().getText(), "Lead Alt" + down()) << "the current preset follows";

    // Saving under the listed name asks, and replaces that very file.
    expectMessage(
        [&]
        {
            auto* question = saveAs("Bass (old)");
            EXPECT_NE(question, nullptr);
            if (question != nullptr)
            {
                EXPECT_EQ(alertMessage(*question),
                          "A preset named \"Bass (old)\" already exists.\nDo you want to overwrite it?");
            }
            clickAlertButton(question, "Overwrite");
            return currentAlert();
        }(),
        "Success", "Preset \"Bass (old)\" has been saved.");
    EXPECT_TRUE(presetFile("Bass (old)").loadFileAsString().contains("-12"));

    // Delete removes it.
    MenuBar::handlePresetsMenuResult(bar.get(), idOf(PresetMenuIds::Action::deleteUser, 0));
    clickAlertButton(waitForAlert(), "Delete");
    expectMessage(currentAlert(), "Success", "Preset \"Bass (old)\" has been deleted.");
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Lead Alt"});
}

// What the user sees after a save or a rename is the name the preset was stored under.
TEST_F(PresetBarOnRealFiles, TheStoredNameIsShown)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"Vocal: Lead/2", "Vocal Lead2"},
        {"Tab\tName", "TabName"},
        {"Preset", "Preset"}, // a user preset of that name is shown as such
        {"???", "Preset"},
        {"  \xc3\x9c"
         "ber Bass ",
         "ber Bass"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        presetsFolder().deleteRecursively();
        expectMessage(saveAs(juce::String::fromUTF8(c.typed)), "Success",
                      "Preset \"" + juce::String(c.stored) + "\" has been saved.");
        EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{c.stored});
        EXPECT_EQ(bar->getPresetsButton().getText(), c.stored + down());
        bar->updatePresetButtonText(); // as the timer does
        EXPECT_EQ(bar->getPresetsButton().getText(), c.stored + down());
    }

    // Renamed: the same.
    expectMessage(renameTo("ber Bass", "Vocal: Lead/2"), "Success",
                  "Preset \"ber Bass\" was renamed to \"Vocal Lead2\".");
    EXPECT_EQ(bar->getPresetsButton().getText(), "Vocal Lead2" + down());

    // The overwrite question names the preset that would be replaced: ".." keeps nothing and would be
    // stored as "Preset".
    savePresetWithThreshold("Preset", -5.0f);
    auto* question = saveAs("..");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(alertMessage(*question), "A preset named \"Preset\" already exists.\nDo you want to overwrite it?");
    clickAlertButton(question, "Cancel");
    question = renameTo("Vocal Lead2", "..");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(alertMessage(*question), "A preset named \"Preset\" already exists.\nDo you want to overwrite it?");
    clickAlertButton(question, "Cancel");
}

#if !JUCE_WINDOWS // on Windows the folder's path counts too: StoreTest.PathsTooLongForWindowsAreRefused
// The field refuses what the store could not save; a replacement of a preset with the longest name
// still finds a backup name that fits.
TEST_F(PresetBarOnRealFiles, NamesUpToTheLongestTheStoreCanSave)
{
    bar->getSaveButton().onClick();
    auto* dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->getTextEditor("presetName");
    pumpFor(50); // the dialog settles before the user types (the field's text value updates asynchronously)
    field->selectAll();
    field->insertTextAtCaret(juce::String::repeatedString("y", 300)); // typing or pasting
    const auto longest = juce::String::repeatedString("y", UserPresetStore::maxNameLength);
    EXPECT_EQ(field->getText(), longest);
    clickAlertButton(dialog, "Save");
    expectMessage(currentAlert(), "Success", "Preset \"" + longest + "\" has been saved.");
    EXPECT_TRUE(presetFile(longest).existsAsFile());

    savePresetWithThreshold("Bass", -30.0f);
    auto* question = renameTo("Bass", longest);
    clickAlertButton(question, "Overwrite");
    expectMessage(currentAlert(), "Success", "Preset \"Bass\" was renamed to \"" + longest + "\".");
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{longest});
    EXPECT_TRUE(presetFile(longest).loadFileAsString().contains("-30"));
}
#endif

// When the editor closes with a dialog open, the dialog goes with it and nothing is written.
TEST_F(PresetBarOnRealFiles, DialogsCloseWithTheBar)
{
    savePresetWithThreshold("Bass", -30.0f);
    const std::pair<const char*, std::function<void()>> openings[] = {
        {"save", [&] { bar->showSaveDialog(); }},
        {"rename", [&] { bar->showRenameDialog("Bass"); }},
        {"delete", [&] { bar->showDeleteConfirmation("Bass"); }},
        {"overwrite", [&] { bar->savePresetWithOverwriteCheck("Bass"); }},
        {"message", [&] { bar->showMessageBox("Success", "Preset \"Bass\" has been saved."); }},
        {"failure", [&] { bar->showMessageBox("Save Failed", "Preset \"Bass\" could not be saved.", false); }},
    };
    for (const auto& [what, open] : openings)
    {
        SCOPED_TRACE(what);
        bar = std::make_unique<MenuBar>();
        window.addAndMakeVisible(*bar);
        bar->setProcessor(&processor);
        open();
        juce::Component::SafePointer<juce::AlertWindow> dialog(waitForAlert());
        ASSERT_NE(dialog, nullptr);
        const auto before = filesBelow(home.path());

        bar.reset();
        EXPECT_EQ(dialog, nullptr) << "closed at once";
        pumpFor(50);
        EXPECT_EQ(currentAlert(), nullptr);
        EXPECT_EQ(filesBelow(home.path()), before);
    }
}

// The name field shows its outline in the dialog look (LookAndFeel_V4 draws only a line under it).
TEST_F(PresetBarOnRealFiles, TheNameFieldHasItsOutline)
{
    bar->showSaveDialog();
    auto* dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->getTextEditor("presetName");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->findColour(juce::TextEditor::outlineColourId), juce::Colour(0xff384452));
    EXPECT_EQ(field->findColour(juce::TextEditor::focusedOutlineColourId), juce::Colour(0xff4eff24));

    // Left, right and top edges of the field: the focus colour two pixels wide while the field has the
    // keyboard focus, the outline colour one pixel wide without it.
    const auto expectOutline = [&](juce::uint32 argb, int width)
    {
        const auto image = WidgetPainting::render(*dialog);
        const auto box = field->getBounds();
        for (int inset = 0; inset < width; ++inset)
            for (const auto& p : {juce::Point<int>(box.getX() + inset, box.getCentreY()),
                                  juce::Point<int>(box.getRight() - 1 - inset, box.getCentreY()),
                                  juce::Point<int>(box.getCentreX(), box.getY() + inset)})
                EXPECT_EQ(image.getPixelAt(p.x, p.y).getARGB(), argb) << p.toString();
    };
    int statesSeen = 0;
    if (field->hasKeyboardFocus(true))
    {
        expectOutline(0xff4eff24, 2);
        ++statesSeen;
        field->giveAwayKeyboardFocus();
    }
    if (!field->hasKeyboardFocus(true))
    {
        expectOutline(0xff384452, 1);
        ++statesSeen;
    }
    EXPECT_GE(statesSeen, 1);
}
