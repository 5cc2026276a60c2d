#include "skinart/ButtonFaceArt.h"

juce::Image ButtonFaceArt::render()
{
    juce::Image face(juce::Image::ARGB, width, height, true);
    juce::Graphics g(face);

    constexpr float corner = 22.0f;

    // Dark lower and right edges, the light bevel at the top and left, then the face itself.
    g.setColour(juce::Colour(0xff09090a));
    g.fillRoundedRectangle(2.0f, 2.0f, 460.0f, 313.0f, corner);
    g.setColour(juce::Colour(0xff4a4c51));
    g.fillRoundedRectangle(2.0f, 2.0f, 453.0f, 306.0f, corner);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff2a2b2f), 0.0f, 14.0f, juce::Colour(0xff141517), 0.0f, 306.0f, false));
    g.fillRoundedRectangle(14.0f, 14.0f, 441.0f, 292.0f, corner - 8.0f);
    return face;
}
