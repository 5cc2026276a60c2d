/*
 * Draws the preset bar's popup menus in a dark style and sizes their rows and fonts from the bar's
 * height. setMenuSizes sets the three sizes that the fonts, the row heights and the ideal widths
 * read, so it has to run before a menu is laid out for the menu to follow the bar. Drawing and
 * measuring share itemTextArea, sectionHeaderTextArea and the font helpers, so a row's ideal width
 * leaves room for the text exactly where it is drawn. The "Make Default" row gets a checkbox drawn
 * before its text, and its text is moved right to make room, both when it is drawn and when it is
 * measured.
 */
#include "presetbar/MenuBarLookAndFeel.h"

#include "presetbar/RoundHalfAway.h"

#include <cmath>

namespace
{
const juce::Colour separatorColour{0xff2a333d};
const juce::Colour highlightFill{0x28ffffff};
const juce::Colour plainText{0xf0e6eef2};
const juce::Colour checkTicked{0xdcb4c2d4};
const juce::Colour checkUnticked{0x84b4c2d4};
const juce::Colour tickMark{0xf0f5faff};
} // namespace

void MenuBarLookAndFeel::setMenuSizes(float barHeight)
{
    // A bar 50 high gives fonts of 14 and 16 and rows about 16.5 high, which round up to 17.
    itemFontHeight = 0.28f * barHeight;
    sectionHeaderFontHeight = 0.32f * barHeight;
    itemHeight = roundHalfAway(0.33f * barHeight);
}

void MenuBarLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // Inset by one pixel on each side; jmax keeps the size from going negative in a window
    // narrower or lower than 2 pixels.
    const juce::Rectangle<float> outer(1.0f, 1.0f, juce::jmax(w - 2.0f, 0.0f), juce::jmax(h - 2.0f, 0.0f));

    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff101112), 0.0f, 0.0f, juce::Colour(0xff0f1011), 0.0f, h, false));
    g.fillRect(outer);
    g.setColour(juce::Colour(0xff384452));
    g.drawRect(outer, 1.0f);
    g.setColour(juce::Colour(0xb44e4f51));
    // A second frame 3 pixels in, inside the outer one.
    g.drawRect(juce::Rectangle<float>(3.0f, 3.0f, juce::jmax(w - 6.0f, 0.0f), juce::jmax(h - 6.0f, 0.0f)), 1.0f);
}

void MenuBarLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool /*isActive*/, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& /*shortcutKeyText*/,
                                           const juce::Drawable* /*icon*/, const juce::Colour* /*textColour*/)
{
    if (isSeparator)
    {
        g.setColour(separatorColour);
        // Only drawn in a row wider than 16 pixels: the line stands 8 pixels in from each side,
        // one pixel thick at half the row's height.
        if (area.getRight() - 8 > area.getX() + 8)
            g.fillRect(area.getX() + 8, area.getY() + area.getHeight() / 2, area.getWidth() - 16, 1);
        return;
    }

    // Four pixels in from each side and one from top and bottom; the highlight, the checkbox and
    // the submenu arrow are placed in this rectangle.
    const juce::Rectangle<int> inner(area.getX() + 4, area.getY() + 1, juce::jmax(area.getWidth() - 8, 0),
                                     juce::jmax(area.getHeight() - 2, 0));

    if (isHighlighted)
    {
        g.setColour(highlightFill);
        g.fillRect(inner);
    }
    g.setColour(isHighlighted ? juce::Colours::white : plainText);
    g.setFont(itemFont(isTicked));

    // The same test as in getIdealPopupMenuItemSize, so the width measured for this row and its
    // drawing agree.
    const auto isMakeDefault = text.equalsIgnoreCase("Make Default");
    // A row 30 high moves the text 27 pixels right to make room for the checkbox.
    const auto checkSpacing = juce::roundToInt(0.9 * area.getHeight());
    const auto textArea = itemTextArea(area, hasSubMenu, isMakeDefault, checkSpacing);
    if (isMakeDefault)
        drawMakeDefaultCheckbox(g, inner, itemTextArea(area, hasSubMenu, false, 0).getX(), isTicked);

    // Text too long for its area is cut short with an ellipsis rather than drawn past the arrow.
    g.drawText(text, textArea, juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const auto right = static_cast<float>(inner.getRight());
        const auto cy = static_cast<float>(inner.getY() + inner.getHeight() / 2);
        juce::Path arrow;
        // A chevron 4.5 wide and 8 high whose tip is 12.5 pixels from the inner right edge, 16.5
        // from the row's edge, inside the 25 pixels itemTextArea keeps for it.
        arrow.startNewSubPath(right - 17.0f, cy - 4.0f);
        arrow.lineTo(right - 12.5f, cy);
        arrow.lineTo(right - 17.0f, cy + 4.0f);
        g.strokePath(arrow, juce::PathStrokeType(1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void MenuBarLookAndFeel::drawMakeDefaultCheckbox(juce::Graphics& g, juce::Rectangle<int> inner, int x, bool isTicked)
{
    // 52% of the inner height, at most 18: an inner height of 28 gives 14.56, one of 40 gives 18.
    const auto side = juce::jmin(18.0f, 0.52f * static_cast<float>(inner.getHeight()));
    const juce::Rectangle<float> box(
        static_cast<float>(x), static_cast<float>(inner.getY() + inner.getHeight() / 2) - side / 2.0f, side, side);

    // Alpha 52 of 255 when ticked and 20 when not, so a ticked box looks filled.
    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(isTicked ? 52 : 20)));
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(isTicked ? checkTicked : checkUnticked);
    g.drawRoundedRectangle(box, 4.0f, 1.1f);

    if (isTicked)
    {
        juce::Path tick;
        // The tick's three points are fractions of the box's side, so it scales with the box: from
        // the left middle, down near the bottom, up to the top right.
        tick.startNewSubPath(box.getX() + 0.22f * side, box.getY() + 0.5f * side);
        tick.lineTo(box.getX() + 0.43f * side, box.getY() + side - 0.22f * side);
        tick.lineTo(box.getX() + side - 0.18f * side, box.getY() + 0.24f * side);
        g.setColour(tickMark);
        g.strokePath(tick, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    // The label keeps the colour of the last stroke drawn here.
}

void MenuBarLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setColour(juce::Colours::white);
    g.setFont(sectionHeaderFont());
    // Drawn in capitals; getIdealPopupMenuItemSize measures the capitals too.
    g.drawText(sectionName.toUpperCase(), sectionHeaderTextArea(area), juce::Justification::centredLeft, true);
}

juce::Font MenuBarLookAndFeel::getPopupMenuFont()
{
    // The framework's default item font, plain at the item height; ticked rows get bold through
    // itemFont.
    return juce::Font(itemFontHeight);
}

juce::Font MenuBarLookAndFeel::itemFont(bool isTicked) const
{
    return juce::Font(itemFontHeight, isTicked ? juce::Font::bold : juce::Font::plain);
}

juce::Font MenuBarLookAndFeel::sectionHeaderFont() const
{
    return juce::Font(sectionHeaderFontHeight, juce::Font::bold);
}

// A row's text stands 16 pixels in from each side of its row; a submenu's arrow takes the last 25 pixels,
// its gap to the text included; the "Make Default" text starts after its checkbox.
juce::Rectangle<int> MenuBarLookAndFeel::itemTextArea(juce::Rectangle<int> area, bool hasSubMenu, bool isMakeDefault,
                                                      int checkSpacing)
{
    auto left = area.getX() + 16;
    if (isMakeDefault)
        left += checkSpacing;
    const auto right = area.getRight() - (hasSubMenu ? 25 : 16);
    // A row at x 0 and 200 wide without a submenu gives text from 16 to 184; with a submenu the
    // right end is 175.
    return {left, area.getY() + 1, juce::jmax(right - left, 0), juce::jmax(area.getHeight() - 2, 0)};
}

juce::Rectangle<int> MenuBarLookAndFeel::sectionHeaderTextArea(juce::Rectangle<int> area)
{
    // Ten pixels in from each side, at the full height of the row.
    return {area.getX() + 10, area.getY(), juce::jmax(area.getWidth() - 20, 0), juce::jmax(area.getHeight(), 0)};
}

namespace
{
// The whole pixels a text needs in a font: its width rounded up, never down.
int textWidth(const juce::Font& font, const juce::String& text)
{
    return static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
}

// The width beside the text that a row of the layout's kind keeps for itself.
int marginsOf(juce::Rectangle<int> (*layout)(juce::Rectangle<int>))
{
    // The layouts only take fixed pixels off the sides, so the difference on any wide row is the
    // margin: 20 for a section header.
    const juce::Rectangle<int> wide(0, 0, 10000, 100);
    return wide.getWidth() - layout(wide).getWidth();
}
} // namespace

// Wide enough for the whole text in the widest way a row may draw it: in bold (a ticked row) beside a
// submenu's arrow. The framework asks with a negative row height for a section header, which is drawn in
// its own font in capitals.
void MenuBarLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // Set first so that a section header gets the item height as well; a separator replaces it
    // below.
    idealHeight = itemHeight;
    if (isSeparator)
    {
        // The base class only supplies the width here; the separator's height is fixed at 6.
        juce::LookAndFeel_V2::getIdealPopupMenuItemSize(text, true, standardMenuItemHeight, idealWidth, idealHeight);
        idealHeight = 6;
        return;
    }

    if (standardMenuItemHeight < 0)
    {
        // The header's width is its capitals in its bold font plus 20.
        idealWidth = textWidth(sectionHeaderFont(), text.toUpperCase()) + marginsOf(sectionHeaderTextArea);
        return;
    }

    const auto isMakeDefault = text.equalsIgnoreCase("Make Default");
    // Computed from itemHeight as drawing computes it from the row's height, so both agree when
    // rows are drawn itemHeight high (27 for the default 30).
    const auto checkSpacing = juce::roundToInt(0.9 * itemHeight);
    const juce::Rectangle<int> wide(0, 0, 10000, itemHeight);
    // Always measured as if the row had a submenu: 16 + 25 = 41 pixels, plus 27 by default for
    // "Make Default" = 68.
    const auto margins = wide.getWidth() - itemTextArea(wide, true, isMakeDefault, checkSpacing).getWidth();
    // Always bold, the wider font a ticked row uses, so ticking a row never cuts its text.
    idealWidth = textWidth(itemFont(true), text) + margins;
}
