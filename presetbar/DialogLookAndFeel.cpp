/*
 * Gives the plug-in's alert dialogs, their name fields and the related popup menus a dark scheme
 * and their own drawing. The constructor sets the colours the framework's components look up, and
 * the draw overrides paint menus, buttons, editor backgrounds and outlines flatly in those
 * colours. drawAlertBox places the alert's first two buttons itself on each paint, through
 * layoutButtons and getButtonBounds, then draws the title and message, rebuilding the layout when
 * the alert carries a message under messageProperty.
 */
#include "presetbar/DialogLookAndFeel.h"

#include "presetbar/RoundHalfAway.h"

// The key an alert sets in its component properties; without it, drawAlertBox draws the text
// layout it was handed unchanged.
const juce::Identifier DialogLookAndFeel::messageProperty{"dialogMessage"};

DialogLookAndFeel::DialogLookAndFeel()
{
    // Colours are ARGB; the alert's text colour is the one not fully opaque.
    setColour(juce::AlertWindow::backgroundColourId, juce::Colour(0xff12161b));
    setColour(juce::AlertWindow::textColourId, juce::Colour(0xdcd2e1eb));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff161c22));
    setColour(juce::TextEditor::textColourId, juce::Colour(0xffeff5ff));
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colour(0xffffffff));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff384452));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff4eff24));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xff1c232b));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff26303a));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xffeff5ff));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xffeff5ff));

    // The right-click menus of the dialogs' name fields and of the panel's value labels.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff12161b));
    setColour(juce::PopupMenu::textColourId, juce::Colour(0xffeff5ff));
    setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xdcd2e1eb));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xff30363b));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xffffffff));
}

void DialogLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
    // A one-pixel border drawn inside the menu's bounds, over the fill.
    g.setColour(juce::Colour(0xff384452));
    g.drawRect(0, 0, width, height, 1);
}

void DialogLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& /*backgroundColour*/, bool isHighlighted, bool isDown)
{
    // The colour argument is ignored; pressed wins over hover, then the resting fill.
    const auto fill =
        isDown ? juce::Colour(0xff3b4045) : (isHighlighted ? juce::Colour(0xff30363b) : juce::Colour(0xff181e24));
    // Inset by half a pixel so the one-pixel stroke falls on pixel centres; an 80 by 24 button
    // gives 0.5, 0.5, 79, 23, and the jmax keeps a button under one pixel from giving a negative
    // size.
    const juce::Rectangle<float> r(0.5f, 0.5f, juce::jmax(static_cast<float>(button.getWidth()) - 1.0f, 0.0f),
                                   juce::jmax(static_cast<float>(button.getHeight()) - 1.0f, 0.0f));
    g.setColour(fill);
    g.fillRoundedRectangle(r, 5.0f);
    g.setColour(juce::Colour(0xff384452));
    g.drawRoundedRectangle(r, 5.0f, 1.0f);
}

juce::Font DialogLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // Ninety percent of the button height, at most 16: a 24-pixel button gets 16 (21.6 capped), a
    // 12-pixel one 10.8.
    return juce::Font(juce::jmin(0.9f * static_cast<float>(buttonHeight), 16.0f), juce::Font::bold);
}

juce::Rectangle<int> DialogLookAndFeel::getButtonBounds(int buttonIndex, int buttonCount, int width, int height)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);

    // One button is centred, 34% of the width, its top at 72% of the height and 18% tall; a 400 by
    // 200 alert gives 132, 144, 136, 36.
    if (buttonCount == 1 && buttonIndex == 0)
    {
        const auto bw = 0.34f * w;
        return {roundHalfAway((w - bw) * 0.5f), roundHalfAway(0.72f * h), roundHalfAway(bw), roundHalfAway(0.18f * h)};
    }

    // Only indexes 0 and 1 of two or more buttons are placed; any other gets an empty rectangle.
    if (buttonCount < 2 || buttonIndex < 0 || buttonIndex > 1)
        return {};

    const auto bw = 0.30f * w;
    const auto gap = 0.03f * w;
    // Two buttons 30% wide sit either side of the centre with a 3% gap between them; at width 400
    // the left starts at 74 and the right at 206.
    const auto x = buttonIndex == 0 ? 0.5f * w - bw - 0.5f * gap : 0.5f * w + 0.5f * gap;
    return {roundHalfAway(x), roundHalfAway(0.72f * h), roundHalfAway(bw), roundHalfAway(0.18f * h)};
}

void DialogLookAndFeel::layoutButtons(juce::AlertWindow& alert)
{
    // The alert's buttons are its TextButton children, in the order they were added.
    juce::Array<juce::TextButton*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            buttons.add(button);

    const auto count = buttons.size();
    // With three or more buttons, the first two take the two-button places and the others keep
    // their bounds.
    for (int i = 0; i < juce::jmin(count, 2); ++i)
        buttons[i]->setBounds(getButtonBounds(i, count, alert.getWidth(), alert.getHeight()));
}

void DialogLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                     juce::TextLayout& textLayout)
{
    // Placed on every paint, so after a resize the next redraw puts the buttons back in their
    // proportions.
    layoutButtons(alert);

    const auto w = static_cast<float>(alert.getWidth());
    const auto h = static_cast<float>(alert.getHeight());
    const juce::Rectangle<float> box(0.0f, 0.0f, w, h);

    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff131415), 0.0f, 0.0f, juce::Colour(0xff0e0f10), 0.0f, h, false));
    g.fillRoundedRectangle(box, 5.0f);
    g.setColour(juce::Colour(0xffd2e1eb));
    g.drawRoundedRectangle(box, 5.0f, 1.0f);

    // The text area is narrowed to leave a right margin equal to its left one: an alert 400 wide
    // with the area at x 20 and 500 wide gives 360.
    const auto area = textArea.toFloat().withWidth(juce::jmin(
        static_cast<float>(textArea.getWidth()), static_cast<float>(alert.getWidth() - 2 * textArea.getX())));
    // With the property set, the framework's layout is replaced by the title, then a blank line
    // and the message when it is not empty.
    if (const auto* message = alert.getProperties().getVarPointer(messageProperty))
    {
        juce::AttributedString text;
        text.append(alert.getName(), getAlertWindowTitleFont());
        if (message->toString().isNotEmpty())
            text.append("\n\n" + message->toString(), getAlertWindowMessageFont());
        text.setColour(alert.findColour(juce::AlertWindow::textColourId));
        text.setJustification(juce::Justification::centredTop);
        textLayout.createLayout(text, area.getWidth());
    }

    const auto textWidth = textLayout.getWidth();
    const auto textHeight = textLayout.getHeight();
    // Centred across the area, its top a tenth of the area's height below the area's top.
    textLayout.draw(g, juce::Rectangle<float>(area.getCentreX() - textWidth / 2.0f,
                                              area.getY() + 0.1f * area.getHeight(), textWidth, textHeight));
}

juce::Font DialogLookAndFeel::getAlertWindowTitleFont()
{
    return juce::Font(20.0f, juce::Font::bold);
}

juce::Font DialogLookAndFeel::getAlertWindowMessageFont()
{
    return juce::Font(16.0f);
}

void DialogLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRect(0, 0, width, height);
}

void DialogLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets no outline at all.
    if (!editor.isEnabled())
        return;

    // Only a focused editor that can be edited gets the two-pixel focus outline; a read-only one
    // keeps the plain one-pixel outline even while focused.
    if (editor.hasKeyboardFocus(true) && !editor.isReadOnly())
    {
        g.setColour(editor.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, width, height, 2);
    }
    else
    {
        g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
        g.drawRect(0, 0, width, height, 1);
    }
}
