// The preset dialogs as a user meets them on a desktop: a real window under a window manager, the Save
// button and the preset menu's items clicked with the mouse, and keys typed on the keyboard, wherever the keyboard
// focus is (sent with xdotool through the X server, not to a component the test picks). Run by
// tests/support/run-with-window-manager.sh on a display of its own.

#include "engine/K27CompressorAudioProcessor.h"
#include "DesktopInput.h"
#include "QueuedXEvents.h"
#include "engine/presets/UserPresetStore.h"
#include "presetbar/MenuBar.h"
#include "support/PresetBarTestSupport.h"
#include "support/TempHome.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

using namespace PresetBarTestSupport;

namespace
{
using namespace DesktopInput;

juce::Component* focusedComponent()
{
    return juce::Component::getCurrentlyFocusedComponent();
}

// The dialog now modal, once keys reach it; null (and a failure) when none is.
juce::AlertWindow* dialogWithFocus()
{
    auto* dialog = waitForAlert();
    if (dialog == nullptr)
    {
        ADD_FAILURE() << "no dialog";
        return nullptr;
    }
    if (!waitForXFocusOn(*dialog))
    {
        ADD_FAILURE() << "the window manager gave \"" << dialog->getName() << "\" no focus";
        return nullptr;
    }
    return dialog;
}

// Presses the key on the keyboard (it goes wherever the focus is), waits until it has closed the dialog,
// and returns the dialog that followed, if any.
juce::AlertWindow* pressKeyIn(juce::AlertWindow* dialog, const juce::String& keyName)
{
    if (dialog == nullptr)
        return nullptr;
    juce::Component::SafePointer<juce::AlertWindow> safe(dialog);
    const auto name = dialog->getName();
    if (!pressKey(keyName) || !pumpUntil([&] { return safe == nullptr || !safe->isCurrentlyModal(); }, 5000))
    {
        ADD_FAILURE() << keyName << " did not close \"" << name << "\"";
        return nullptr;
    }
    pumpFor(20);
    return currentAlert() != nullptr ? dialogWithFocus() : nullptr;
}

// The editor window: a dark top-level window with the bar across its top and, below it, a control that
// takes the keyboard (as a value label of the panel does).
class EditorWindow : public juce::Component
{
public:
    EditorWindow()
    {
        focusTaker.setWantsKeyboardFocus(true);
        addAndMakeVisible(focusTaker);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff202428)); }
    void resized() override { focusTaker.setBounds(10, getHeight() - 40, 100, 30); }

    juce::Component focusTaker;
};

class TypingIntoDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tolerateXErrors();
        whenIdle() = QueuedXEvents::handOver;
        window.setSize(892, 572);
        window.addAndMakeVisible(*bar);
        bar->setBounds(0, 0, 892, 57);
        bar->setProcessor(&processor);
        window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        window.setTopLeftPosition(150, 100);
        window.setVisible(true);
        window.toFront(true);
        ASSERT_TRUE(waitForXFocusOn(window)) << "the window manager gives the new window the focus";
        pumpFor(200); // let the window settle where the window manager put it
    }

    void TearDown() override
    {
        closeAllAlerts();
        bar.reset();
        window.removeFromDesktop();
        whenIdle() = nullptr;
    }

    juce::File presetsFolder() const { return home.presetsFolder(); }

    juce::File presetFile(const juce::String& name) const { return presetsFolder().getChildFile(name + ".xml"); }

    // Opens the preset's submenu in the preset menu with the mouse, clicks the action in it and waits for
    // the dialog, as a user does.
    juce::AlertWindow* openFromPresetMenu(const juce::String& preset, const juce::String& action)
    {
        if (!click(bar->getPresetsButton()) || !clickMenuItem(preset) || !clickMenuItem(action))
            return nullptr;
        return dialogWithFocus();
    }

    // Clicks the Save button and waits for the dialog.
    juce::AlertWindow* openSaveDialogByMouse()
    {
        if (!click(bar->getSaveButton()))
            return nullptr;
        return dialogWithFocus();
    }

    // The focus is on the name field, with its whole text selected, so that typing replaces it.
    static void expectTypingGoesIntoTheField(juce::AlertWindow& dialog, const juce::String& text)
    {
        auto* field = dialog.getTextEditor("presetName");
        ASSERT_NE(field, nullptr);
        pumpUntil([field] { return focusedComponent() == field; }, 5000);
        auto* focused = focusedComponent();
        EXPECT_EQ(focused, field) << "focused: "
                                  << (focused != nullptr
                                          ? juce::String(typeid(*focused).name()) + " " + focused->getName()
                                          : juce::String("nothing"));
        EXPECT_EQ(field->getText(), text);
        EXPECT_EQ(field->getHighlightedRegion(), juce::Range<int>(0, text.length())) << "the whole text is selected";
    }

    // The message that follows an action: its title and text; Return closes it.
    static void expectMessageAndCloseWithReturn(juce::AlertWindow* box, const juce::String& title,
                                                const juce::String& message)
    {
        ASSERT_NE(box, nullptr) << message;
        EXPECT_EQ(box->getName(), title);
        EXPECT_EQ(alertMessage(*box), message);
        EXPECT_EQ(pressKeyIn(box, "Return"), nullptr) << "Return closes the message";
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
    expectMessageAndCloseWithReturn(pressKeyIn(dialog, "Return"), "Success", "Preset \"Vocal Lead2\" has been saved.");

    EXPECT_TRUE(presetFile("Vocal Lead2").existsAsFile());
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Vocal Lead2"});
    EXPECT_EQ(bar->getPresetsButton().getText(), "Vocal Lead2" + down());
}

TEST_F(TypingIntoDialogs, EscapeCancelsTheSaveDialog)
{
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(typeText("Nope"));
    pumpUntil([&] { return dialog->getTextEditorContents("presetName") == "Nope"; }, 5000);
    EXPECT_EQ(dialog->getTextEditorContents("presetName"), "Nope");
    EXPECT_EQ(pressKeyIn(dialog, "Escape"), nullptr) << "nothing is shown";
    EXPECT_FALSE(presetsFolder().exists()) << "nothing is written";
}

// The window manager activates the editor's window behind an open dialog (as some do when a menu closes):
// the dialog takes the focus back, and what the user types still goes into its field.
TEST_F(TypingIntoDialogs, TheDialogTakesTheFocusBackFromTheWindowBehindIt)
{
    // A control of the window behind keeps that window's keyboard focus.
    window.focusTaker.grabKeyboardFocus();
    ASSERT_TRUE(window.focusTaker.hasKeyboardFocus(false));
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    expectTypingGoesIntoTheField(*dialog, "MyPreset");

    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto editorWindow =
        juce::String(static_cast<juce::uint64>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())));
    ASSERT_TRUE(xdotool({"windowactivate", editorWindow}));
    ASSERT_TRUE(waitForXFocusOn(*dialog)) << "the dialog has the keyboard again";
    expectTypingGoesIntoTheField(*dialog, "MyPreset");

    ASSERT_TRUE(typeText("Back"));
    expectMessageAndCloseWithReturn(pressKeyIn(dialog, "Return"), "Success", "Preset \"Back\" has been saved.");
    EXPECT_TRUE(presetFile("Back").existsAsFile());
}

TEST_F(TypingIntoDialogs, TheFieldTakesNoMoreThanTheStoreCanSave)
{
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    expectTypingGoesIntoTheField(*dialog, "MyPreset");
    ASSERT_TRUE(xdotool({"type", "--delay", "2", juce::String::repeatedString("a", 260)}));
    const auto longest = juce::String::repeatedString("a", UserPresetStore::maxNameLength);
    pumpUntil([&] { return dialog->getTextEditorContents("presetName") == longest; }, 5000);
    EXPECT_EQ(dialog->getTextEditorContents("presetName"), longest);
    expectMessageAndCloseWithReturn(pressKeyIn(dialog, "Return"), "Success",
                                    "Preset \"" + longest + "\" has been saved.");
    EXPECT_TRUE(presetFile(longest).existsAsFile());
}

TEST_F(TypingIntoDialogs, OverwritingIsAskedAndAnsweredByKeyboard)
{
    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    const auto before = filesBelow(home.path());
    const juce::String question("A preset named \"Bass\" already exists.\nDo you want to overwrite it?");

    // The current user preset is offered; Return asks, Escape keeps the file.
    auto* dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    expectTypingGoesIntoTheField(*dialog, "Bass");
    auto* asked = pressKeyIn(dialog, "Return");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->getName(), "Overwrite Preset?");
    EXPECT_EQ(alertMessage(*asked), question);
    EXPECT_EQ(pressKeyIn(asked, "Escape"), nullptr);
    EXPECT_EQ(filesBelow(home.path()), before);

    // Typed in another case: the question names the preset it replaces; Return overwrites it.
    dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    expectTypingGoesIntoTheField(*dialog, "Bass");
    ASSERT_TRUE(typeText("bass"));
    asked = pressKeyIn(dialog, "Return");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(alertMessage(*asked), question);
    expectMessageAndCloseWithReturn(pressKeyIn(asked, "Return"), "Success", "Preset \"Bass\" has been saved.");
    EXPECT_EQ(processor.getUserPresetNames(), juce::StringArray{"Bass"});
}

TEST_F(TypingIntoDialogs, RenamingByKeyboard)
{
    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    juce::MemoryBlock bass;
    ASSERT_TRUE(presetFile("Bass").loadFileAsData(bass));

    auto* dialog = openFromPresetMenu("Bass", "Rename");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Rename Preset");
    expectTypingGoesIntoTheField(*dialog, "Bass");

    ASSERT_TRUE(typeText("Pad"));
    expectMessageAndCloseWithReturn(pressKeyIn(dialog, "Return"), "Success", "Preset \"Bass\" was renamed to \"Pad\".");

    juce::MemoryBlock pad;
    ASSERT_TRUE(presetFile("Pad").loadFileAsData(pad));
    EXPECT_EQ(pad, bass);
    EXPECT_FALSE(presetFile("Bass").exists());
    EXPECT_EQ(bar->getPresetsButton().getText(), "Pad" + down());
}

TEST_F(TypingIntoDialogs, DeletingAsksAndEscapeKeeps)
{
    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    auto* question = openFromPresetMenu("Bass", "Delete");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getName(), "Delete Preset?");
    EXPECT_EQ(pressKeyIn(question, "Escape"), nullptr);
    EXPECT_TRUE(presetFile("Bass").existsAsFile());

    question = openFromPresetMenu("Bass", "Delete");
    ASSERT_NE(question, nullptr);
    expectMessageAndCloseWithReturn(pressKeyIn(question, "Return"), "Success", "Preset \"Bass\" has been deleted.");
    EXPECT_FALSE(presetFile("Bass").exists());
}

// One picture of each dialog as the user sees it, focus included, in k27-dialogs/ beside the test (look at
// them after a change to the dialogs). The name field shows its outline in the focus colour.
TEST_F(TypingIntoDialogs, PicturesOfEveryDialog)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("k27-dialogs");
    ASSERT_TRUE(folder.createDirectory());
    const auto picture = [&](juce::AlertWindow* dialog, const char* name)
    {
        ASSERT_NE(dialog, nullptr) << name;
        if (auto* field = dialog->getTextEditor("presetName"))
        {
            EXPECT_TRUE(pumpUntil([field] { return field->hasKeyboardFocus(true); }, 5000)) << name;
        }
        pumpFor(100); // painted as it stands
        const auto image = dialog->createComponentSnapshot(dialog->getLocalBounds());
        const auto file = folder.getChildFile(juce::String(name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));

        if (auto* field = dialog->getTextEditor("presetName"))
        {
            const auto box = field->getBounds();
            EXPECT_EQ(image.getPixelAt(box.getX(), box.getCentreY()).getARGB(), 0xff4eff24u)
                << name << ": the focused field's outline";
        }
    };

    ASSERT_TRUE(processor.saveUserPreset("Bass"));
    MenuBar::handlePresetsMenuResult(bar.get(), 1000); // a factory preset: the suggestion is a new name
    auto* dialog = openSaveDialogByMouse();
    picture(dialog, "save");
    ASSERT_TRUE(typeText("Bass"));
    auto* next = pressKeyIn(dialog, "Return");
    picture(next, "overwrite");
    next = pressKeyIn(next, "Return");
    picture(next, "success");
    EXPECT_EQ(pressKeyIn(next, "Return"), nullptr);

    next = openFromPresetMenu("Bass", "Rename");
    picture(next, "rename");
    EXPECT_EQ(pressKeyIn(next, "Escape"), nullptr);
    next = openFromPresetMenu("Bass", "Delete");
    picture(next, "delete");
    EXPECT_EQ(pressKeyIn(next, "Escape"), nullptr);

    // A file where the presets folder should be: the save fails and says so.
    ASSERT_TRUE(presetsFolder().deleteRecursively());
    ASSERT_TRUE(presetsFolder().replaceWithText("in the way"));
    dialog = openSaveDialogByMouse();
    ASSERT_NE(dialog, nullptr);
    expectTypingGoesIntoTheField(*dialog, "Bass");
    ASSERT_TRUE(typeText("Vocal Lead"));
    auto* failure = pressKeyIn(dialog, "Return");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(alertMessage(*failure), "Preset \"Vocal Lead\" could not be saved. Nothing was changed.");
    picture(failure, "failure");
}
