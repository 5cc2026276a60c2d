#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dark look of the preset bar's dialogs (save, overwrite, rename, delete and messages), also given to
// the panel's value labels while they are edited, for their right-click menus.
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogLookAndFeel();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& textLayout) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;

    // Right-click menus of text fields in this look: the dialogs' dark fill, framed like their buttons.
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;

    // The name field's outline: LookAndFeel_V4 draws only a bottom line for a text editor inside an alert
    // window, and no focus cue. Here the field gets its whole outline, thicker and in the focus colour
    // while it has the keyboard focus.
    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    // The property of an alert that holds its message: an alert that has it gets its title and message laid
    // out again across the whole width of its text area (the framework balances the last two lines' lengths,
    // which breaks "already exists." before its last word).
    static const juce::Identifier messageProperty;

    // Where drawAlertBox puts the first two buttons (or the only one) of an alert of the given size.
    static juce::Rectangle<int> getButtonBounds(int buttonIndex, int buttonCount, int width, int height);

private:
    static void layoutButtons(juce::AlertWindow& alert);
};
