// A picture of every preset dialog at 100 % and at 150 % (as a display scaled to 150 % draws it), written
// as k27-dialogs/<dialog>-<percent>.png beside the test: look at them after a change to the dialogs, and
// compare the systems' builds (their fonts differ).
#include "support/BarOnRealProcessor.h"
#include "support/PresetBarTestSupport.h"

#include <gtest/gtest.h>

using namespace PresetBarTestSupport;

namespace
{
// Drives the preset bar's dialogs on a real processor and writes each dialog as a PNG at two
// scales.
class DialogPictures : public BarOnRealProcessor
{
protected:
    // Waits until the dialog is laid out (wider than 100) or gone, lets it settle for 50 ms, then
    // writes one PNG per scale.
    void picture(juce::AlertWindow* dialog, const juce::String& name)
    {
        ASSERT_NE(dialog, nullptr) << name;
        // A SafePointer lets the wait notice if a click has already deleted the dialog.
        juce::Component::SafePointer<juce::AlertWindow> safe(dialog);
        pumpUntil([safe] { return safe == nullptr || safe->getWidth() > 100; });
        ASSERT_NE(safe, nullptr) << name;
        pumpFor(50);
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("k27-dialogs");
        ASSERT_TRUE(folder.createDirectory());
        for (const auto scale : {1.0f, 1.5f})
        {
            const auto image = dialog->createComponentSnapshot(dialog->getLocalBounds(), true, scale);
            // The snapshot's width is the dialog's width times the scale, rounded; for a 300-wide
            // dialog at 1.5 that is 450.
            EXPECT_EQ(image.getWidth(), juce::roundToInt(static_cast<float>(dialog->getWidth()) * scale)) << name;
            const auto file = folder.getChildFile(name + "-" + juce::String(juce::roundToInt(scale * 100)) + ".png");
            // A JUCE FileOutputStream writes at the end of an existing file, so the old picture is
            // removed first.
            file.deleteFile();
            juce::FileOutputStream out(file);
            ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
            ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        }
    }

    juce::AlertWindow* typeAndClick(juce::AlertWindow* dialog, const juce::String& typed, const juce::String& button)
    {
        // Returns null when there is no dialog or no name field, so picture() fails with the
        // dialog's name.
        if (dialog == nullptr || dialog->getTextEditor("presetName") == nullptr)
            return nullptr;
        dialog->getTextEditor("presetName")->setText(typed);
        clickAlertButton(dialog, button);
        return currentAlert();
    }

    juce::AlertWindow* openSave()
    {
        bar->getSaveButton().onClick();
        return waitForAlert();
    }
};
} // namespace

TEST_F(DialogPictures, EveryPresetDialogAt100And150Percent)
{
    // An existing "Bass" preset makes saving "Bass" again open the overwrite question.
    savePresetWithThreshold("Bass", -30.0f);

    picture(openSave(), "save");
    picture(typeAndClick(currentAlert(), "Bass", "Save"), "overwrite");
    clickAlertButton(currentAlert(), "Cancel");

    picture(typeAndClick(openSave(), "Pad", "Save"), "saved");
    clickAlertButton(currentAlert(), "OK");

    // A directory in place of the preset's file makes the save fail.
    presetsFolder().getChildFile("Blocked.xml").createDirectory();
    typeAndClick(openSave(), "Blocked", "Save");
    picture(waitForAlert(), "save-failed");
    EXPECT_EQ(currentAlert()->getName(), "Save Failed");
    clickAlertButton(currentAlert(), "OK");

    bar->showRenameDialog("Bass");
    picture(waitForAlert(), "rename");
    // "Pad" exists since the earlier save, so this rename asks whether to overwrite.
    picture(typeAndClick(currentAlert(), "Pad", "Rename"), "rename-overwrite");
    clickAlertButton(currentAlert(), "Cancel");

    bar->showDeleteConfirmation("Bass");
    picture(waitForAlert(), "delete");
    clickAlertButton(currentAlert(), "Cancel");
}
