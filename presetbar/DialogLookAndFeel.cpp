#include "presetbar/DialogLookAndFeel.h"

DialogLookAndFeel::DialogLookAndFeel() {}

void DialogLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    juce::LookAndFeel_V4::drawButtonBackground(g, button, backgroundColour, isHighlighted, isDown);
}

juce::Font DialogLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font(juce::jmin(0.9f * static_cast<float>(buttonHeight), 16.0f), juce::Font::bold);
}

void DialogLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                     juce::TextLayout& textLayout)
{
    juce::LookAndFeel_V4::drawAlertBox(g, alert, textArea, textLayout);
}

juce::Font DialogLookAndFeel::getAlertWindowTitleFont()
{
    return juce::Font(20.0f, juce::Font::bold);
}

juce::Font DialogLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font(16.0f);
}

juce::Rectangle<int> DialogLookAndFeel::getButtonBounds(int, int, int, int)
{
    return {};
}

void DialogLookAndFeel::layoutButtons(juce::AlertWindow&) {}
