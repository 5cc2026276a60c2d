#include "presetbar/MenuBarLookAndFeel.h"

void MenuBarLookAndFeel::setMenuSizes(float barHeight)
{
    itemFontHeight = 0.28f * barHeight;
    sectionHeaderFontHeight = 0.32f * barHeight;
    itemHeight = static_cast<int>(std::round(0.33f * barHeight));
}

void MenuBarLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    juce::LookAndFeel_V4::drawPopupMenuBackground(g, width, height);
}

void MenuBarLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    juce::LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                            shortcutKeyText, icon, textColour);
}

void MenuBarLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    juce::LookAndFeel_V4::drawPopupMenuSectionHeader(g, area, sectionName);
}

juce::Font MenuBarLookAndFeel::getPopupMenuFont()
{
    return juce::Font(itemFontHeight);
}

void MenuBarLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    juce::LookAndFeel_V2::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    idealHeight = isSeparator ? 6 : itemHeight;
}

void MenuBarLookAndFeel::drawMakeDefaultCheckbox(juce::Graphics&, juce::Rectangle<int>, juce::Rectangle<int>&, bool) {}
