#include "presetbar/MenuBarLookAndFeel.h"

#include "presetbar/RoundHalfAway.h"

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
    itemFontHeight = 0.28f * barHeight;
    sectionHeaderFontHeight = 0.32f * barHeight;
    itemHeight = roundHalfAway(0.33f * barHeight);
}

void MenuBarLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const juce::Rectangle<float> outer(1.0f, 1.0f, juce::jmax(w - 2.0f, 0.0f), juce::jmax(h - 2.0f, 0.0f));

    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff101112), 0.0f, 0.0f, juce::Colour(0xff0f1011), 0.0f, h, false));
    g.fillRect(outer);
    g.setColour(juce::Colour(0xff384452));
    g.drawRect(outer, 1.0f);
    g.setColour(juce::Colour(0xb44e4f51));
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
        if (area.getRight() - 8 > area.getX() + 8)
            g.fillRect(area.getX() + 8, area.getY() + area.getHeight() / 2, area.getWidth() - 16, 1);
        return;
    }

    const juce::Rectangle<int> inner(area.getX() + 4, area.getY() + 1, juce::jmax(area.getWidth() - 8, 0),
                                     juce::jmax(area.getHeight() - 2, 0));

    if (isHighlighted)
    {
        g.setColour(highlightFill);
        g.fillRect(inner);
    }
    g.setColour(isHighlighted ? juce::Colours::white : plainText);
    g.setFont(juce::Font(itemFontHeight, isTicked ? juce::Font::bold : juce::Font::plain));

    auto textArea = inner.withTrimmedLeft(12).withWidth(juce::jmax(inner.getWidth() - 24, 0));
    // A submenu's arrow stands right of its text, with a gap: a long text is shortened before it.
    if (hasSubMenu)
        textArea =
            textArea.withRight(juce::jmax(textArea.getX(), juce::jmin(textArea.getRight(), inner.getRight() - 21)));

    if (text.equalsIgnoreCase("Make Default"))
        drawMakeDefaultCheckbox(g, inner, textArea, isTicked, juce::roundToInt(0.9 * area.getHeight()));

    g.drawText(text, textArea, juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const auto right = static_cast<float>(inner.getRight());
        const auto cy = static_cast<float>(inner.getY() + inner.getHeight() / 2);
        juce::Path arrow;
        arrow.startNewSubPath(right - 17.0f, cy - 4.0f);
        arrow.lineTo(right - 12.5f, cy);
        arrow.lineTo(right - 17.0f, cy + 4.0f);
        g.strokePath(arrow, juce::PathStrokeType(1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void MenuBarLookAndFeel::drawMakeDefaultCheckbox(juce::Graphics& g, juce::Rectangle<int> inner,
                                                 juce::Rectangle<int>& textArea, bool isTicked, int checkSpacing)
{
    const auto side = juce::jmin(18.0f, 0.52f * static_cast<float>(inner.getHeight()));
    const juce::Rectangle<float> box(static_cast<float>(textArea.getX()),
                                     static_cast<float>(inner.getY() + inner.getHeight() / 2) - side / 2.0f, side,
                                     side);

    g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(isTicked ? 52 : 20)));
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(isTicked ? checkTicked : checkUnticked);
    g.drawRoundedRectangle(box, 4.0f, 1.1f);

    if (isTicked)
    {
        juce::Path tick;
        tick.startNewSubPath(box.getX() + 0.22f * side, box.getY() + 0.5f * side);
        tick.lineTo(box.getX() + 0.43f * side, box.getY() + side - 0.22f * side);
        tick.lineTo(box.getX() + side - 0.18f * side, box.getY() + 0.24f * side);
        g.setColour(tickMark);
        g.strokePath(tick, juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The label keeps the colour of the last stroke drawn here.
    const auto shift = juce::jmin(checkSpacing, textArea.getWidth());
    textArea = textArea.withTrimmedLeft(shift);
}

void MenuBarLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(sectionHeaderFontHeight, juce::Font::bold));
    g.drawText(sectionName.toUpperCase(),
               juce::Rectangle<int>(area.getX() + 10, area.getY(), juce::jmax(area.getWidth() - 20, 0),
                                    juce::jmax(area.getHeight(), 0)),
               juce::Justification::centredLeft, true);
}

juce::Font MenuBarLookAndFeel::getPopupMenuFont()
{
    return juce::Font(itemFontHeight);
}

void MenuBarLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The framework's V2 width rule, which measures with getPopupMenuFont, i.e. this class's font.
    juce::LookAndFeel_V2::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    idealHeight = isSeparator ? 6 : itemHeight;
}
