#include "skinart/SwitchArt.h"

#include <cmath>

namespace
{
constexpr float cx = 100.0f;
constexpr float cy = 92.0f;
constexpr float nutRadius = 56.0f;
constexpr float leverLength = 52.0f;

juce::Path hexagon(float radius)
{
    juce::Path path;
    for (int i = 0; i < 6; ++i)
    {
        const auto a = juce::degreesToRadians(60.0f * static_cast<float>(i));
        const juce::Point<float> p{cx + radius * std::cos(a), cy + radius * std::sin(a)};
        if (i == 0)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
    }
    path.closeSubPath();
    return path;
}

void fillCircle(juce::Graphics& g, float x, float y, float radius)
{
    g.fillEllipse(x - radius, y - radius, radius * 2.0f, radius * 2.0f);
}

void strokeCircle(juce::Graphics& g, float x, float y, float radius, float thickness)
{
    g.drawEllipse(x - radius, y - radius, radius * 2.0f, radius * 2.0f, thickness);
}
} // namespace

SwitchArt::Finish SwitchArt::finishFor(Style style)
{
    if (style == Style::a)
        return {juce::Colour(0xffc3c7cc), juce::Colour(0xff7b8087), juce::Colour(0xff3c3f44), juce::Colour(0xffd4d7db),
                juce::Colour(0xff8a8f95)};
    return {juce::Colour(0xff7e838b), juce::Colour(0xff3f434a), juce::Colour(0xff1f2226), juce::Colour(0xffa1a6ad),
            juce::Colour(0xff5c6168)};
}

juce::ColourGradient SwitchArt::chrome(float left, float right)
{
    juce::ColourGradient gradient(juce::Colour(0xff5f646b), left, 0.0f, juce::Colour(0xff7d838a), right, 0.0f, false);
    gradient.addColour(0.3, juce::Colour(0xfff8f9fa));
    gradient.addColour(0.55, juce::Colour(0xffc5c9ce));
    return gradient;
}

void SwitchArt::drawNut(juce::Graphics& g, const Finish& finish)
{
    // Hexagonal nut: a darker chamfer ring around a lighter flat face.
    g.setColour(finish.nutRim);
    g.fillPath(hexagon(nutRadius));
    g.setGradientFill(
        juce::ColourGradient(finish.nutTop, 0.0f, cy - nutRadius, finish.nutBottom, 0.0f, cy + nutRadius, false));
    g.fillPath(hexagon(nutRadius - 6.0f));

    // Threaded bushing (its hole is hidden under the lever's pivot).
    g.setColour(finish.bushing);
    fillCircle(g, cx, cy, 31.0f);
    g.setColour(finish.thread);
    for (auto radius : {29.0f, 25.0f, 21.0f, 17.0f})
        strokeCircle(g, cx, cy, radius, 1.5f);
}

juce::Path SwitchArt::leverShape(bool on)
{
    // Built pointing down, mirrored for the up position: a tapered shaft ending in a rounded bat.
    juce::Path lever;
    // (All three outlines run clockwise, so that their overlaps stay filled.)
    lever.startNewSubPath(-8.0f, 0.0f);
    lever.lineTo(8.0f, 0.0f);
    lever.lineTo(5.5f, leverLength - 6.0f);
    lever.lineTo(-5.5f, leverLength - 6.0f);
    lever.closeSubPath();
    lever.addEllipse(-12.0f, leverLength - 15.0f, 24.0f, 30.0f);
    lever.addEllipse(-13.0f, -13.0f, 26.0f, 26.0f);

    const auto transform =
        on ? juce::AffineTransform::scale(1.0f, -1.0f).translated(cx, cy) : juce::AffineTransform::translation(cx, cy);
    lever.applyTransform(transform);
    return lever;
}

void SwitchArt::drawLever(juce::Graphics& g, bool on)
{
    const auto lever = leverShape(on);

    g.setColour(juce::Colour(0x50000000));
    g.fillPath(lever, juce::AffineTransform::translation(3.0f, 4.0f));

    // The outline is stroked first and the chrome filled over it, so that only its outer half shows
    // (the lever is made of overlapping outlines).
    g.setColour(juce::Colour(0xff4a4e54));
    g.strokePath(lever, juce::PathStrokeType(2.4f));
    g.setGradientFill(chrome(cx - 13.0f, cx + 13.0f));
    g.fillPath(lever);
}

juce::Image SwitchArt::render(Style style, bool on)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    drawNut(g, finishFor(style));
    drawLever(g, on);
    return image;
}
