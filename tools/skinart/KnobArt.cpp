#include "skinart/KnobArt.h"

namespace
{
constexpr float centre = 100.0f;
constexpr float ringRadius = 94.0f;
constexpr float capRadius = 76.0f;

void fillDisc(juce::Graphics& g, float radius, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill(juce::ColourGradient(top, 0.0f, centre - radius, bottom, 0.0f, centre + radius, false));
    g.fillEllipse(centre - radius, centre - radius, radius * 2.0f, radius * 2.0f);
}
} // namespace

float KnobArt::pointerDegrees(int frame)
{
    return static_cast<float>(frame) - 150.0f;
}

juce::Image KnobArt::renderKnobBody()
{
    juce::Image body(juce::Image::ARGB, frameSize, frameSize, true);
    juce::Graphics g(body);

    // Stacked discs rather than outlines keep the edges few (and the sheet small): the silver ring lit
    // from above, a dark groove where it meets the cap, and the dark grey cap.
    fillDisc(g, ringRadius, juce::Colour(0xffe6e8eb), juce::Colour(0xff989da4));
    fillDisc(g, capRadius + 3.0f, juce::Colour(0xff5d6269), juce::Colour(0xff4a4e54));
    fillDisc(g, capRadius, juce::Colour(0xff3d4045), juce::Colour(0xff1f2124));
    return body;
}

juce::Path KnobArt::pointerShape()
{
    // Pointing straight up from the centre: a short shaft ending in an arrow head near the cap's edge.
    juce::Path pointer;
    pointer.addRoundedRectangle(-2.5f, -52.0f, 5.0f, 32.0f, 2.5f);
    pointer.startNewSubPath(0.0f, -70.0f);
    pointer.lineTo(11.0f, -46.0f);
    pointer.lineTo(0.0f, -52.0f);
    pointer.lineTo(-11.0f, -46.0f);
    pointer.closeSubPath();
    return pointer;
}

juce::Image KnobArt::render()
{
    const auto body = renderKnobBody();
    const auto pointer = pointerShape();

    juce::Image sheet(juce::Image::ARGB, sheetWidth, sheetHeight, true);
    juce::Graphics g(sheet);
    g.setColour(juce::Colour(0xfff1f1ec));

    for (int frame = 0; frame < frameCount; ++frame)
    {
        const auto x = frameSize * (frame % framesPerRow);
        const auto y = frameSize * (frame / framesPerRow);
        g.drawImageAt(body, x, y);
        const auto turn = juce::degreesToRadians(pointerDegrees(frame));
        g.fillPath(pointer, juce::AffineTransform::rotation(turn).translated(static_cast<float>(x) + centre,
                                                                             static_cast<float>(y) + centre));
    }
    return sheet;
}
