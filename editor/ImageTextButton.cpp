/*
 * Draws a text button on the shared face: the face from the cached picture, then the text centred
 * on one line in the panel's bold font, inside a 4-pixel inset. The setters repaint only when the
 * value really changes.
 */
#include "editor/ImageTextButton.h"

#include "editor/ButtonFace.h"
#include "editor/PanelFont.h"
#include "editor/SkinImages.h"

ImageTextButton::ImageTextButton(const juce::String& name) : juce::Button(name)
{
    // A click gives it no keyboard focus: it uses no keys, and Return or the space bar must not click it
    // unseen.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

ImageTextButton::~ImageTextButton() = default;

void ImageTextButton::loadFaceImage()
{
    faceImage = SkinImages::buttonFace();
    // Forgets the cached face so that the next paint draws the newly loaded image.
    facePicture.invalidate();
    repaint();
}

void ImageTextButton::setTextColour(juce::Colour colour)
{
    if (colour == textColour)
        return;
    textColour = colour;
    repaint();
}

void ImageTextButton::setTextHeight(float height)
{
    if (height == textHeight)
        return;
    textHeight = height;
    repaint();
}

void ImageTextButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    ButtonFace::paint(g, facePicture, faceImage, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                      shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour(textColour);
    g.setFont(PanelFont::bold(textHeight));
    // jmax keeps the text box from a negative size on a button smaller than twice the inset: a
    // button 6 pixels wide gives a box 0 wide.
    g.drawFittedText(getButtonText(), textInset, textInset, juce::jmax(0, getWidth() - 2 * textInset),
                     juce::jmax(0, getHeight() - 2 * textInset), juce::Justification::centred, 1, 0.0f);
}
