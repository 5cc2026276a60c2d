#include "skinart/SwitchArt.h"

#include <cmath>

namespace
{
constexpr float cx = SwitchArt::pivotX;
constexpr float cy = SwitchArt::pivotY;
constexpr float washerRadius = 70.0f;
constexpr float nutRadius = 56.0f; // centre to corner
constexpr float nutBevel = 10.0f;
constexpr float bushingRadius = 25.0f;

// Light falls from the upper left.
const juce::Point<float> lightDirection{-0.6f, -0.8f};

juce::Point<float> polar(float radius, float degrees)
{
    const auto a = juce::degreesToRadians(degrees);
    return {cx + radius * std::cos(a), cy + radius * std::sin(a)};
}

// A hexagon around the pivot with corners to the left and right.
juce::Path hexagon(float radius)
{
    juce::Path path;
    path.startNewSubPath(polar(radius, 0.0f));
    for (int i = 1; i < 6; ++i)
        path.lineTo(polar(radius, 60.0f * static_cast<float>(i)));
    path.closeSubPath();
    return path;
}

juce::Rectangle<float> circle(float x, float y, float radius)
{
    return {x - radius, y - radius, radius * 2.0f, radius * 2.0f};
}

// How much a surface facing the given direction (degrees, y down) is lit: 0 turned away, 1 facing the light.
float litness(float facingDegrees)
{
    const auto a = juce::degreesToRadians(facingDegrees);
    const auto dot = std::cos(a) * lightDirection.x + std::sin(a) * lightDirection.y;
    return 0.5f + 0.5f * dot;
}

juce::ColourGradient diagonal(juce::Colour light, juce::Colour dark, juce::Rectangle<float> area)
{
    return juce::ColourGradient(light, area.getX(), area.getY(), dark, area.getRight(), area.getBottom(), false);
}
} // namespace

SwitchArt::Finish SwitchArt::finishFor(Style style)
{
    if (style == Style::a)
        return {juce::Colour(0xfff4f6f8), juce::Colour(0xff7d838b), juce::Colour(0xffdfe3e7), juce::Colour(0xff3b4047),
                juce::Colour(0xff15171a)};
    return {juce::Colour(0xffc9cdd2), juce::Colour(0xff596068), juce::Colour(0xff8d949d), juce::Colour(0xff16191d),
            juce::Colour(0xff101214)};
}

juce::ColourGradient SwitchArt::chromeAcross(float left, float right)
{
    juce::ColourGradient gradient(juce::Colour(0xff50565e), left, 0.0f, juce::Colour(0xff9ea4ac), right, 0.0f, false);
    gradient.addColour(0.22, juce::Colour(0xffffffff));
    gradient.addColour(0.42, juce::Colour(0xffd9dde2));
    gradient.addColour(0.7, juce::Colour(0xff747a83));
    gradient.addColour(0.88, juce::Colour(0xff5a6068));
    return gradient;
}

void SwitchArt::drawWasher(juce::Graphics& g, const Finish& finish)
{
    // A soft drop shadow on the panel, then the washer with a dark rim that parts it from the field.
    g.setColour(juce::Colour(0x30000000));
    g.fillEllipse(circle(cx + 5.0f, cy + 7.0f, washerRadius + 2.0f));
    g.setColour(juce::Colour(0x50000000));
    g.fillEllipse(circle(cx + 3.0f, cy + 4.0f, washerRadius));

    const auto disc = circle(cx, cy, washerRadius);
    g.setColour(finish.edge);
    g.fillEllipse(disc);
    g.setGradientFill(diagonal(finish.washerLight, finish.washerDark, disc.reduced(14.0f)));
    g.fillEllipse(disc.reduced(2.5f));

    // The turned face of the washer: fine concentric rings.
    g.setColour(juce::Colour(0x14000000));
    for (auto radius = washerRadius - 8.0f; radius > nutRadius - 6.0f; radius -= 3.0f)
        g.drawEllipse(circle(cx, cy, radius), 1.0f);
    g.setColour(juce::Colour(0x60ffffff));
    g.drawEllipse(circle(cx, cy, washerRadius - 4.0f), 1.5f);
}

void SwitchArt::drawNut(juce::Graphics& g, const Finish& finish)
{
    g.setColour(finish.edge);
    g.fillPath(hexagon(nutRadius + 4.5f));

    // Six chamfer facets, each lit by the direction it faces, around the flat face of the nut.
    const auto inner = nutRadius - nutBevel / std::cos(juce::degreesToRadians(30.0f));
    for (int i = 0; i < 6; ++i)
    {
        const auto from = 60.0f * static_cast<float>(i);
        juce::Path facet;
        facet.startNewSubPath(polar(nutRadius, from));
        facet.lineTo(polar(nutRadius, from + 60.0f));
        facet.lineTo(polar(inner, from + 60.0f));
        facet.lineTo(polar(inner, from));
        facet.closeSubPath();
        g.setColour(finish.nutDark.interpolatedWith(finish.nutLight, litness(from + 30.0f)));
        g.fillPath(facet);
    }

    const auto faceBounds = hexagon(inner).getBounds();
    g.setGradientFill(diagonal(finish.nutLight.interpolatedWith(finish.nutDark, 0.4f),
                               finish.nutDark.interpolatedWith(finish.nutLight, 0.15f), faceBounds));
    g.fillPath(hexagon(inner));

    // A glint across the face, from the upper left.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(hexagon(inner));
    juce::Path glint;
    glint.addRectangle(-60.0f, -9.0f, 120.0f, 18.0f);
    g.setColour(juce::Colour(0x50ffffff));
    g.fillPath(glint,
               juce::AffineTransform::rotation(juce::degreesToRadians(-40.0f)).translated(cx - 18.0f, cy - 18.0f));
}

void SwitchArt::drawBushing(juce::Graphics& g)
{
    const auto bushing = circle(cx, cy, bushingRadius);
    g.setColour(juce::Colour(0xff1c1f23));
    g.fillEllipse(bushing.expanded(2.0f));
    g.setGradientFill(diagonal(juce::Colour(0xffc9cdd2), juce::Colour(0xff4c5158), bushing));
    g.fillEllipse(bushing);
    g.setColour(juce::Colour(0x66000000));
    for (auto radius = bushingRadius - 3.0f; radius > 12.0f; radius -= 3.5f)
        g.drawEllipse(circle(cx, cy, radius), 1.4f);
}

juce::Path SwitchArt::leverShape(bool on)
{
    // Built pointing down from the pivot and mirrored for the up position: a tapered shaft swelling into
    // the rounded bat at its tip. (All outlines run the same way, so that their overlaps stay filled.)
    juce::Path lever;
    lever.startNewSubPath(-13.0f, 0.0f);
    lever.lineTo(13.0f, 0.0f);
    lever.lineTo(9.5f, leverReach - 32.0f);
    lever.lineTo(-9.5f, leverReach - 32.0f);
    lever.closeSubPath();
    lever.addEllipse(-19.0f, leverReach - 44.0f, 38.0f, 44.0f);
    lever.addEllipse(-18.0f, -18.0f, 36.0f, 36.0f);

    const auto transform =
        on ? juce::AffineTransform::scale(1.0f, -1.0f).translated(cx, cy) : juce::AffineTransform::translation(cx, cy);
    lever.applyTransform(transform);
    return lever;
}

void SwitchArt::drawLever(juce::Graphics& g, bool on)
{
    const auto lever = leverShape(on);
    const auto tipY = on ? cy - leverReach : cy + leverReach;
    const auto batY = on ? tipY + 22.0f : tipY - 22.0f;

    g.setColour(juce::Colour(0x60000000));
    g.fillPath(lever, juce::AffineTransform::translation(5.0f, 6.0f));

    // The dark outline is stroked first and the chrome filled over it, so that only its outer half shows
    // (the lever is made of overlapping outlines).
    g.setColour(juce::Colour(0xff17191c));
    g.strokePath(lever, juce::PathStrokeType(5.0f));
    g.setGradientFill(chromeAcross(cx - 19.0f, cx + 19.0f));
    g.fillPath(lever);

    // Highlights: a bright spot on the bat and one on the pivot ball.
    g.setColour(juce::Colour(0xddffffff));
    g.fillEllipse(cx - 12.0f, batY - 13.0f, 10.0f, 16.0f);
    g.fillEllipse(cx - 11.0f, cy - 11.0f, 9.0f, 9.0f);
}

juce::Image SwitchArt::render(Style style, bool on)
{
    const auto finish = finishFor(style);
    juce::Image image(juce::Image::ARGB, size, size, true);
    juce::Graphics g(image);
    drawWasher(g, finish);
    drawNut(g, finish);
    drawBushing(g);
    drawLever(g, on);
    return image;
}
