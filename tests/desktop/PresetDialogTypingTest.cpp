// The preset dialogs as a user meets them on a desktop: a real window under a window manager, the Save
// button clicked with the mouse, and keys typed on the keyboard, wherever the keyboard focus is (sent with
// xdotool through the X server, not to a component the test picks). Run by
// tests/support/run-with-window-manager.sh on a display of its own.

#include "engine/K27CompressorAudioProcessor.h"
#include "engine/UserPresetStore.h"
#include "presetbar/MenuBar.h"
#include "support/PresetBarTestSupport.h"
#include "support/TempHome.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

using namespace PresetBarTestSupport;

namespace
{
// Runs xdotool with the arguments until it ends, answering the X server meanwhile.
bool xdotool(const juce::StringArray& arguments)
{
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command, 0))
        return false;
    pumpUntil([&] { return !process.isRunning(); }, 30000);
    return !process.isRunning() && process.getExitCode() == 0;
}

bool typeText(const juce::String& text)
{
    return xdotool({"type", "--delay", "15", text});
}

bool pressKey(const juce::String& keyName)
{
    return xdotool({"key", keyName});
}

bool clickAt(juce::Point<int> screenPoint)
{
    return xdotool({"mousemove", juce::String(screenPoint.x), juce::String(screenPoint.y)}) && xdotool({"click", "1"});
}

juce::Component* focusedComponent()
{
    return juce::Component::getCurrentlyFocusedComponent();
}

// Waits until the window manager has given the window the keyboard focus: keys typed now go to it (to
// its focused component, or to the window itself when none of its components has the focus).
bool waitForSystemFocus(juce::Component& window)
{
    return pumpUntil(
        [&]
        {
            auto* peer = window.getPeer();
            return peer != nullptr && peer->isFocused();
        },
        5000);
}

// The editor window: a dark top-level window with the bar across its top.
class EditorWindow : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff202428)); }
};

class TypingIntoDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tolerateXErrors();
        window.setSize(892, 572);
        window.addAndMakeVisible(*bar);
        bar->setBounds(0, 0, 892, 57);
        bar->setProcessor(&processor);
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window.setTopLeftPosition(150, 100);
        window.setVisible(true);
        window.toFront(true);
        ASSERT_TRUE(pumpUntil([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 5000))
            << "the window manager gives the new window the focus";
        pumpFor(200); // let the window settle where the window manager put it
    }

    void TearDown() override
    {
        closeAllAlerts();
        bar.reset();
        window.removeFromDesktop();
    }

    juce::File presetsFolder() const
    {
        return home.path().getChildFile(".config/MorvekAudio/K27 Compressor/version_1.2.1/Presets");
    }

    juce::File presetFile(const juce::String& name) const { return presetsFolder().getChildFile(name + ".xml"); }

    // Clicks the Save button and waits for the dialog and for the keyboard focus in it.
    juce::AlertWindow* openSaveDialogByMouse()
    {
        if (!clickAt(bar->getSaveButton().getScreenBounds().getCentre()))
            return nullptr;
        return waitForDialogWithFocus();
    }

    static juce::AlertWindow* waitForDialogWithFocus()
    {
        auto* dialog = waitForAlert();
        if (dialog == nullptr)
            return nullptr;
        if (!waitForSystemFocus(*dialog))
        {
            ADD_FAILURE() << "the window manager gave \"" << dialog->getName() << "\" no focus";
            return nullptr;
        }
        return dialog;
    }

    // The focus is on the name field, with its whole text selected, so that typing replaces it.
    static void expectTypingGoesIntoTheField(juce::AlertWindow& dialog, const juce::String& text)
    {
        auto* field = dialog.getTextEditor("presetName");
        ASSERT_NE(field, nullptr);
        pumpUntil([field] { return focusedComponent() == field; }, 2000);
        auto* focused = focusedComponent();
        EXPECT_EQ(focused, field) << "focused: "
                                  << (focused != nullptr
                                          ? juce::String(typeid(*focused).name()) + " " + focused->getName()
                                          : juce::String("nothing"));
        EXPECT_EQ(field->getText(), text);
        EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, text.length())) << "the whole text is selected";
    }

    // The message that follows an action: its title and text; Return (sent to whatever has the focus)
    // closes it.
    static void expectMessageAndCloseWithReturn(const juce::String& title, const juce::String& message)
    {
        auto* box = waitForDialogWithFocus();
        ASSERT_NE(box, nullptr) << message;
        EXPECT_EQ(box->getName(), title);
        EXPECT_EQ(alertMessage(*box), message);
        juce::Component::SafePointer<juce::AlertWindow> safeBox(box);
        ASSERT_TRUE(pressKey("Return"));
        EXPECT_TRUE(pumpUntil([&] { return safeBox == nullptr; }, 2000)) << "Return closes the message";
    }

    TempHome home;
    K27CompressorAudioProcessor processor;
    EditorWindow window;
    std::unique_ptr<MenuBar> bar = std::make_unique<MenuBar>();
};
} // namespace

TEST_F(TypingIntoDialogs, TheTypedNameIsSavedWithReturn)
{
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr) << "the Save button opens the dialog";
    EXPECT_EQ(dialog->getName(), "Save Preset");
    expectTypingGoesIntoTheField(*dialog, "MyPreset");

    // Characters the store drops: the preset is stored, shown and reported under the stored name.
    ASSERT_TRUE(typeText("Vocal: Lead/2"));
    ASSERT_TRUE(pressKey("Return"));
    expectMessageAndCloseWithReturn("Success", "Preset \"Vocal Lead2\" has been saved.");

    EXPECT_TRUE(presetFile("Vocal Lead2").existsAsFile());
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Vocal Lead2"});
    EXPECT_EQ(bar->getPresetsButton().getText(), "Vocal Lead2" + down());
}

TEST_F(TypingIntoDialogs, EscapeCancelsTheSaveDialog)
{
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog(dialog);
    ASSERT_TRUE(typeText("Nope"));
    EXPECT_EQ(dialog->getTextEditorContents("presetName"), "Nope");
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(pumpUntil([&] { return safeDialog == nullptr; }, 2000));
    pumpFor(100);
    EXPECT_EQ(currentAlert(), nullptr) << "nothing is shown";
    EXPECT_FALSE(presetsFolder().exists()) << "nothing is written";
}

TEST_F(TypingIntoDialogs, TheFieldTakesNoMoreThanTheStoreCanSave)
{
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(xdotool({"type", "--delay", "2", juce::String::repeatedString("a", 260)}));
    pumpFor(100);
    const auto typed = dialog->getTextEditorContents("presetName");
    EXPECT_EQ(typed.length(), UserPresetStore::maxNameLength);
    ASSERT_TRUE(pressKey("Return"));
    expectMessageAndCloseWithReturn("Success", "Preset \"" + typed + "\" has been saved.");
    EXPECT_TRUE(presetFile(typed).existsAsFile());
}

TEST_F(TypingIntoDialogs, OverwritingIsAskedAndAnsweredByKeyboard)
{
    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    const auto before = filesBelow(home.path());

    // The current user preset is offered; Return asks, Escape keeps the file.
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    expectTypingGoesIntoTheField(*dialog, "Bass");
    ASSERT_TRUE(pressKey("Return"));
    auto* question = waitForDialogWithFocus();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "Overwrite Preset?");
    EXPECT_EQ(alertMessage(*question), "A preset named \"Bass\" already exists.\nDo you want to overwrite it?");
    juce::Component::SafePointer<juce::AlertWindow> safeQuestion(question);
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(pumpUntil([&] { return safeQuestion == nullptr; }, 2000));
    EXPECT_EQ(filesBelow(home.path()), before);

    // Typed in another case: the question names the preset it replaces; Return overwrites it.
    dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(typeText("bass"));
    ASSERT_TRUE(pressKey("Return"));
    question = waitForDialogWithFocus();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(alertMessage(*question), "A preset named \"Bass\" already exists.\nDo you want to overwrite it?");
    ASSERT_TRUE(pressKey("Return"));
    expectMessageAndCloseWithReturn("Success", "Preset \"Bass\" has been saved.");
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Bass"});
}

TEST_F(TypingIntoDialogs, RenamingByKeyboard)
{
    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    juce::MemoryBlock bass;
    ASSERT_TRUE(presetFile("Bass").loadFileAsData(bass));

    // "Rename" in the preset menu.
    MenuBar::handlePresetsMenuResult(bar.get(), PresetMenuIds::userId(PresetMenuIds::Action::renameUser, 0));
    auto* dialog = waitForDialogWithFocus();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Rename Preset");
    expectTypingGoesIntoTheField(*dialog, "Bass");

    ASSERT_TRUE(typeText("Pad"));
    ASSERT_TRUE(pressKey("Return"));
    expectMessageAndCloseWithReturn("Success", "Preset \"Bass\" was renamed to \"Pad\".");

    juce::MemoryBlock pad;
    ASSERT_TRUE(presetFile("Pad").loadFileAsData(pad));
    EXPECT_EQ(pad, bass);
    EXPECT_FALSE(presetFile("Bass").exists());
    EXPECT_EQ(bar->getPresetsButton().getText(), "Pad" + down());
}

TEST_F(TypingIntoDialogs, DeletingAsksAndEscapeKeeps)
{
    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    MenuBar::handlePresetsMenuResult(bar.get(), PresetMenuIds::userId(PresetMenuIds::Action::deleteUser, 0));
    auto* question = waitForDialogWithFocus();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "Delete Preset?");
    juce::Component::SafePointer<juce::AlertWindow> safeQuestion(question);
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(pumpUntil([&] { return safeQuestion == nullptr; }, 2000));
    EXPECT_TRUE(presetFile("Bass").existsAsFile());

    MenuBar::handlePresetsMenuResult(bar.get(), PresetMenuIds::userId(PresetMenuIds::Action::deleteUser, 0));
    ASSERT_NE(waitForDialogWithFocus(), nullptr);
    ASSERT_TRUE(pressKey("Return"));
    expectMessageAndCloseWithReturn("Success", "Preset \"Bass\" has been deleted.");
    EXPECT_FALSE(presetFile("Bass").exists());
}
