// The editor and the keyboard as a user meets them: the editor in a window of its own, or held in a DAW's
// window (HostWindow, which takes the X focus and gives it back around every click, as the DAW tried does),
// clicked with the mouse and typed into with real key presses that go wherever the X focus is (xdotool).
// Run by tests/support/run-with-window-manager.sh on a display of its own.

#include "DesktopInput.h"
#include "HostWindow.h"
#include "QueuedXEvents.h"
#include "editor/K27CompressorAudioProcessorEditor.h"
#include "support/EditorTestSupport.h"
#include "support/PresetBarTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <map>

using namespace DesktopInput;
using namespace EditorTestSupport;
using PresetBarTestSupport::pumpFor;
using PresetBarTestSupport::pumpUntil;

namespace
{
class EditorKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetBarTestSupport::tolerateXErrors();
        PresetBarTestSupport::whenIdle() = QueuedXEvents::handOver;
        processor.savedWindowWidth = 892.0f;
        processor.savedWindowHeight = 572.0f;
        processor.savedWindowSizeSet = true;
        editor = std::make_unique<K27CompressorAudioProcessorEditor>(processor, [](juce::Rectangle<int>)
                                                                     { return juce::Rectangle<int>(0, 0, 1280, 800); });
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
        host.reset();
        pumpFor(50);
        PresetBarTestSupport::whenIdle() = nullptr;
    }

    // The editor in a top-level window of its own, which the window manager activates.
    void openInOwnWindow()
    {
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition(100, 80);
        editor->setVisible(true);
        editor->toFront(true);
        ASSERT_TRUE(waitForXFocusOn(*editor)) << "the window manager gives the new window the focus";
        pumpFor(200);
    }

    // The editor in a DAW's window, shown as the DAW shows it.
    void openInHost(HostWindow::Focus focus = HostWindow::Focus::handedToThePlugIn)
    {
        host = std::make_unique<HostWindow>(editor->getWidth(), editor->getHeight(), focus);
        host->embed(*editor);
        pumpUntil([this] { return editor->isShowing(); }, 5000);
        pumpFor(300);
    }

    K27GUI& panel() { return K27EditorTestAccess::panel(*editor); }
    juce::Label& label(size_t index) { return *K27GUITestAccess::valueLabels(panel())[index]; }

    // A point of the panel that no control covers: the header band between the product's name and the
    // power button.
    juce::Point<int> panelBackground()
    {
        const auto header = K27GUITestAccess::headerArea(panel());
        return {juce::roundToInt(header.getRight() - 0.1f * header.getWidth()), juce::roundToInt(header.getCentreY())};
    }

    // Every parameter's value, to see that keys changed none.
    std::map<juce::String, float> parameterValues()
    {
        std::map<juce::String, float> values;
        for (const auto* id : ParamIDs::all)
            values[id] = processor.getParameterValue(id);
        return values;
    }

    // Waits until the label's editor is open and the window holding it has the X focus: keys typed now
    // go to that window.
    bool editorOpen(juce::Label& l)
    {
        if (!pumpUntil([&] { return l.isBeingEdited(); }, 5000))
            return false;
        return waitForXFocusOn(*editor);
    }

    static juce::String describeFocus()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return "nothing has the keyboard focus";
        return "the keyboard focus is on a " + juce::String(typeid(*focused).name()) + " named \"" +
               focused->getName() + "\"";
    }

    TempHome home;
    K27CompressorAudioProcessor processor;
    std::unique_ptr<HostWindow> host;
    std::unique_ptr<K27CompressorAudioProcessorEditor> editor;
};
} // namespace

// Double-clicking a value label opens its editor with the whole text selected, so that what is typed
// replaces it; the second click does not select the word under the pointer.
TEST_F(EditorKeyboard, ADoubleClickedLabelTakesTheTypedValueWhole)
{
    struct Case
    {
        size_t knob;
        const char* typed;
        float value;
        const char* shown;
    };
    const Case cases[] = {{ratio, "8", 8.0f, "8.0:1"}, {input, "3.5", 3.5f, "3.5 dB"}};
    openInOwnWindow();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(knobParameterIDs[c.knob]);
        auto& l = label(c.knob);
        // The middle of the text: the "0" after the point of "4.0:1" and "0.0 dB".
        ASSERT_TRUE(clickAt(l, l.getLocalBounds().getCentre(), 2));
        ASSERT_TRUE(editorOpen(l));
        pumpFor(100);
        ASSERT_TRUE(typeText(c.typed));
        ASSERT_TRUE(pressKey("Return"));
        pumpUntil([&] { return !l.isBeingEdited(); }, 5000);
        EXPECT_NEAR(processor.getParameterValue(knobParameterIDs[c.knob]), c.value, 1e-3);
        EXPECT_EQ(l.getText(), c.shown);
    }
}

// In a DAW's window the X focus leaves the plug-in's window and comes back around every click. Whatever
// was clicked before, the open label's editor gets what is typed: the digits, Return and Escape.
TEST_F(EditorKeyboard, TheOpenLabelGetsTheKeysInADawsWindow)
{
    openInHost();
    auto& powerButton = K27GUITestAccess::powerButton(panel());
    const std::function<bool()> clicksBefore[] = {
        [this] { return clickAt(panel(), panelBackground()); },
        [&] { return click(powerButton) && pumpUntil([&] { return !processor.isPowerOn(); }) && click(powerButton); },
        [this]
        {
            return clickAt(label(input), label(input).getLocalBounds().getCentre()) && editorOpen(label(input)) &&
                   pressKey("Escape");
        },
    };
    const char* what[] = {"the panel's background", "the power button", "another value label"};

    for (size_t i = 0; i < std::size(clicksBefore); ++i)
    {
        SCOPED_TRACE(juce::String("clicked before: ") + what[i]);
        ASSERT_TRUE(clicksBefore[i]());
        pumpFor(300);
        ASSERT_TRUE(processor.isPowerOn());

        auto& l = label(threshold);
        const auto before = processor.getParameterValue(ParamIDs::threshold);
        ASSERT_TRUE(click(l));
        ASSERT_TRUE(editorOpen(l));
        pumpFor(300); // the focus has come back to the plug-in's window

        // Escape keeps the value and closes the editor.
        ASSERT_TRUE(typeText("-9"));
        ASSERT_TRUE(pressKey("Escape"));
        EXPECT_TRUE(pumpUntil([&] { return !l.isBeingEdited(); }, 3000)) << "Escape was lost: " << describeFocus();
        EXPECT_EQ(processor.getParameterValue(ParamIDs::threshold), before);

        // Typed digits and Return apply the value.
        ASSERT_TRUE(click(l));
        ASSERT_TRUE(editorOpen(l));
        pumpFor(300);
        const auto target = -30.0f - static_cast<float>(i);
        ASSERT_TRUE(typeText(juce::String(static_cast<int>(target))));
        ASSERT_TRUE(pressKey("Return"));
        EXPECT_TRUE(pumpUntil([&] { return !l.isBeingEdited(); }, 3000)) << "Return was lost: " << describeFocus();
        EXPECT_NEAR(processor.getParameterValue(ParamIDs::threshold), target, 1e-3) << describeFocus();
        if (l.isBeingEdited())
            l.hideEditor(true);
    }
}

// Clicks give no keyboard focus to buttons, switches or knobs: Return, the space bar and Tab typed after
// them change nothing, in a window of its own and in a DAW's window.
TEST_F(EditorKeyboard, KeysChangeNothingAfterClicksOnControls)
{
    for (const auto inHost : {false, true})
    {
        SCOPED_TRACE(inHost ? "in a DAW's window" : "in a window of its own");
        if (inHost)
            openInHost();
        else
            openInOwnWindow();

        auto& powerButton = K27GUITestAccess::powerButton(panel());
        auto& autoGain = *K27GUITestAccess::switches(panel())[2];
        auto& hot = *K27GUITestAccess::characterButtons(panel())[3];
        auto& mixKnob = *K27GUITestAccess::knobs(panel())[mix];
        const std::function<bool()> clicks[] = {
            [this] { return clickAt(panel(), panelBackground()); },
            [&] { return click(powerButton) && click(powerButton); },
            [&] { return click(autoGain) && click(autoGain); },
            [&] { return click(hot); },
            [&] { return click(mixKnob); },
            [this] { return click(K27EditorTestAccess::menuBar(*editor).getSettingsButton()); },
        };
        for (size_t i = 0; i < std::size(clicks); ++i)
        {
            SCOPED_TRACE("click " + juce::String(static_cast<int>(i)));
            ASSERT_TRUE(clicks[i]());
            pumpFor(400);
            juce::PopupMenu::dismissAllActiveMenus();
            pumpFor(200);
            const auto before = parameterValues();
            for (const auto* key : {"Return", "space", "Tab", "Return", "Tab", "space"})
                ASSERT_TRUE(pressKey(key));
            pumpFor(300);
            EXPECT_EQ(parameterValues(), before) << describeFocus();
            for (size_t k = 0; k < 10; ++k)
                EXPECT_FALSE(label(k).isBeingEdited()) << "Tab opened a value label";
            EXPECT_EQ(dynamic_cast<juce::Button*>(juce::Component::getCurrentlyFocusedComponent()), nullptr)
                << describeFocus();
        }

        editor->removeFromDesktop();
        host.reset();
        pumpFor(200);
    }
}

// Ardour now and then moves the X focus from the plug-in's window to its own focus window right after a
// click (FocusOut, NotifyNonlinear) and leaves it there. Every double-click still opens the label's editor
// with the whole text selected, and what is typed is applied: on a freshly opened editor, one value after
// another with the pointer passing over another knob between them, and after a second double-click on
// the open editor (which selects the whole text again, not the "0" under the pointer).
TEST_F(EditorKeyboard, TypedValuesArriveWhenTheHostMovesTheFocusToItsOwnWindow)
{
    struct Case
    {
        size_t knob;
        const char* typed;
        float value;
        int doubleClicks;
    };
    const Case cases[] = {{ratio, "8", 8.0f, 1},         {threshold, "-30", -30.0f, 1}, {threshold, "-35", -35.0f, 1},
                          {threshold, "-30", -30.0f, 1}, {input, "3.5", 3.5f, 1},       {ratio, "2", 2.0f, 2}};
    openInHost(HostWindow::Focus::movedToItsOwnWindowAfter);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(knobParameterIDs[c.knob]) + " " + c.typed);
        auto& mixKnob = *K27GUITestAccess::knobs(panel())[mix];
        ASSERT_TRUE(xdotool({"mousemove", "--window", windowOf(mixKnob), "0", "0"}));
        pumpFor(100);

        auto& l = label(c.knob);
        for (int i = 0; i < c.doubleClicks; ++i)
        {
            ASSERT_TRUE(clickAt(l, l.getLocalBounds().getCentre(), 2));
            pumpFor(600); // the host has moved the focus by now, and the next click starts a new double-click
        }
        ASSERT_TRUE(l.isBeingEdited()) << describeFocus() << ", the X focus on " << xFocusWindow();
        auto* textEditor = l.getCurrentTextEditor();
        ASSERT_NE(textEditor, nullptr);
        EXPECT_EQ(textEditor->getHighlightedText(), textEditor->getText());
        EXPECT_EQ(xFocusWindow(), windowOf(*editor)) << "the host's own window is " << host->focusWindowId();

        ASSERT_TRUE(typeText(c.typed));
        ASSERT_TRUE(pressKey("Return"));
        EXPECT_TRUE(pumpUntil([&] { return !l.isBeingEdited(); }, 3000)) << "Return was lost: " << describeFocus();
        EXPECT_NEAR(processor.getParameterValue(knobParameterIDs[c.knob]), c.value, 1e-3) << describeFocus();
        if (l.isBeingEdited())
            l.hideEditor(true);
    }
}

// The preset menu stays open as the pointer moves onto it, though the host moved the X focus to its own
// window after the click that opened it.
TEST_F(EditorKeyboard, ThePresetMenuStaysOpenWhenTheHostMovesTheFocusToItsOwnWindow)
{
    openInHost(HostWindow::Focus::movedToItsOwnWindowAfter);
    auto& bar = K27EditorTestAccess::menuBar(*editor);
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        SCOPED_TRACE("opening " + juce::String(attempt + 1));
        ASSERT_TRUE(click(bar.getPresetsButton()));
        juce::Component* item = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (item = menuItem("Drum Glue")) != nullptr; }, 5000));
        juce::Component::SafePointer<juce::Component> safeItem(item);
        pumpFor(300); // the host has moved the focus by now
        ASSERT_NE(safeItem.getComponent(), nullptr)
            << "the menu closed by itself; the X focus is on " << xFocusWindow();
        const auto onMenu = safeItem->getScreenBounds().getCentre();
        for (int step = 1; step <= 5; ++step)
        {
            const auto start = bar.getPresetsButton().getScreenBounds().getCentre();
            const auto p = start + (onMenu - start) * step / 5;
            ASSERT_TRUE(xdotool({"mousemove", juce::String(p.x), juce::String(p.y)}));
            pumpFor(60);
        }
        pumpFor(300);
        EXPECT_NE(safeItem.getComponent(), nullptr)
            << "the menu closed by itself; the X focus is on " << xFocusWindow();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor(300);
    }
}

// The window takes the focus back from the host only for the host's own moves: the Save dialog, opened by
// a click, keeps the focus it gets from the window manager, and the typed name is saved, in a DAW's window
// whichever way the host moves the focus.
TEST_F(EditorKeyboard, TheSaveDialogKeepsTheFocusInADawsWindow)
{
    for (const auto focus : {HostWindow::Focus::handedToThePlugIn, HostWindow::Focus::movedToItsOwnWindowAfter})
    {
        const auto name = juce::String(focus == HostWindow::Focus::handedToThePlugIn ? "Handed" : "Moved");
        SCOPED_TRACE(name);
        openInHost(focus);
        ASSERT_TRUE(click(K27EditorTestAccess::menuBar(*editor).getSaveButton()));
        auto* dialog = PresetBarTestSupport::waitForAlert();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitForXFocusOn(*dialog));
        pumpFor(400); // whatever the host does after the click is done
        EXPECT_EQ(xFocusWindow(), windowOf(*dialog));

        ASSERT_TRUE(typeText(name));
        ASSERT_TRUE(pressKey("Return"));
        EXPECT_TRUE(pumpUntil([&] { return processor.getUserPresetNames().contains(name); }, 5000))
            << "saved: " << processor.getUserPresetNames().joinIntoString(", ");
        PresetBarTestSupport::closeAllAlerts();

        editor->removeFromDesktop();
        host.reset();
        pumpFor(200);
    }
}
