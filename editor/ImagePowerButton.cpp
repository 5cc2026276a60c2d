/*
 * Draws a toggling power button: the shared face, then a power symbol whose colour follows the
 * toggle and enabled states. The face is kept in its cached picture, while the symbol is drawn
 * fresh on each paint.
 */
#include "editor/ImagePowerButton.h"

#include "editor/ButtonFace.h"

namespace
{
constexpr float arcStart = 0.5340708f; // 0.17 pi, clockwise from 12 o'clock
constexpr float arcEnd = 5.7491145f;   // 1.83 pi
constexpr juce::uint8 disabledAlpha = 0x59;
} // namespace

ImagePowerButton::ImagePowerButton(const juce::String& name) : juce::Button(name)
{
    setClickingTogglesState(true);
    // A click gives it no keyboard focus: it uses no keys, and Return or the space bar must not click it
    // unseen.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

ImagePowerButton::~ImagePowerButton() = default;

void ImagePowerButton::setFaceImage(juce::Image image)
{
    faceImage = std::move(image);
    // The new image has the same size, so without this the cached picture would keep showing the
    // old face.
    facePicture.invalidate();
    repaint();
}

void ImagePowerButton::setLampColour(juce::Colour colour)
{
    if (colour == lampColour)
        return;
    lampColour = colour;
    repaint();
}

void ImagePowerButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    ButtonFace::paint(g, facePicture, faceImage, w, h, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    drawLamp(g, {0.0f, 0.0f, w, h});
}

juce::Colour ImagePowerButton::currentLampColour() const
{
    const bool on = getToggleState();
    // Off shows the dimmer off colour unless useLampOffColour is cleared. A disabled button keeps
    // its hue at alpha 0x59.
    const auto colour = (on || !useLampOffColour) ? lampColour : lampOffColour;
    return isEnabled() ? colour : colour.withAlpha(disabledAlpha);
}

void ImagePowerButton::drawLamp(juce::Graphics& g, juce::Rectangle<float> area)
{
    // For example, a 40 by 30 button gives side 16.5, radius 5.775 and thickness 2 (1.40 raised to
    // the 2-pixel minimum).
    const auto side = juce::jmin(area.getHeight() * lampSize, area.getWidth() * lampSize);
    const auto cx = area.getX() + area.getWidth() / 2.0f;
    const auto cy = area.getY() + area.getHeight() / 2.0f;
    const auto radius = side * 0.35f;
    const auto thickness = lampThickness > 0.0f ? lampThickness : juce::jmax(side * 0.085f, 2.0f);

    g.setColour(currentLampColour());

    juce::Path circle;
    circle.addCentredArc(cx, cy, radius, radius, 0.0f, arcStart, arcEnd, true);
    g.strokePath(circle, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The bar runs from just beyond the circle down to near the centre, through the gap the arc
    // leaves at the top.
    g.drawLine(cx, cy - 1.1f * radius, cx, cy - 0.15f * radius, thickness);
}
