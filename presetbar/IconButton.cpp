#include "presetbar/IconButton.h"

IconButton::IconButton(const juce::String& buttonName) : juce::Button(buttonName) {}

IconButton::~IconButton() = default;

void IconButton::setText(const juce::String& newText)
{
    text = newText;
    repaint();
}

void IconButton::setDrawable(std::unique_ptr<juce::Drawable> newDrawable)
{
    drawable = std::move(newDrawable);
    repaint();
}

void IconButton::setIcon(Icon newIcon)
{
    icon = newIcon;
    repaint();
}

void IconButton::setIconSize(float width, float height)
{
    hasIconSize = true;
    iconWidth = width;
    iconHeight = height;
    repaint();
}

void IconButton::setHoverHighlight(bool shouldHighlight)
{
    hoverHighlight = shouldHighlight;
}

void IconButton::paintButton(juce::Graphics&, bool, bool) {}
