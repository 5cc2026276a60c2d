#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dark look of the preset bar's popup menus; its sizes follow the bar's height.
class MenuBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MenuBarLookAndFeel() = default;

    void setMenuSizes(float barHeight);

    float getItemFontHeight() const { return itemFontHeight; }
    float getSectionHeaderFontHeight() const { return sectionHeaderFontHeight; }
    int getItemHeight() const { return itemHeight; }

    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;

    // Where a row's text is drawn in a row of that area; the ideal width leaves this much room for the text
    // in its widest font (bold, as the ticked row has) beside a submenu's arrow.
    static juce::Rectangle<int> itemTextArea(juce::Rectangle<int> area, bool hasSubMenu, bool isMakeDefault,
                                             int checkSpacing);
    static juce::Rectangle<int> sectionHeaderTextArea(juce::Rectangle<int> area);
    juce::Font itemFont(bool isTicked) const;
    juce::Font sectionHeaderFont() const;

private:
    void drawMakeDefaultCheckbox(juce::Graphics& g, juce::Rectangle<int> inner, int x, bool isTicked);

    float itemFontHeight = 14.0f;
    float sectionHeaderFontHeight = 13.0f;
    int itemHeight = 30;
};
