#include "skinart/PanelArt.h"

#include "skinart/StrokeLettering.h"

#include <cmath>
#include <cstdint>

namespace
{
// A fixed hash of two integers to -1..1: the plate's grain is the same on every machine and every run.
float grain(std::uint32_t a, std::uint32_t b)
{
    auto h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca77u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;
}

float smoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// The brightness offset of the brushed grain at (x, y), in 8-bit levels: every row is a streak of its own
// whose brightness drifts slowly along it, as left by a brush drawn across the plate from left to right.
float brushedGrain(int x, int y)
{
    constexpr int stretch = 160; // pixels between independent points along a streak
    constexpr float rowDepth = 3.5f;
    constexpr float driftDepth = 4.0f;
    const auto row = static_cast<std::uint32_t>(y);
    const auto knot = static_cast<std::uint32_t>(x / stretch);
    const auto t = smoothstep(static_cast<float>(x % stretch) / static_cast<float>(stretch));
    const auto drift = grain(knot, row) + t * (grain(knot + 1u, row) - grain(knot, row));
    return rowDepth * grain(0xffffu, row) + driftDepth * drift;
}

juce::uint8 offsetLevel(juce::uint8 level, int offset)
{
    return static_cast<juce::uint8>(juce::jlimit(0, 255, static_cast<int>(level) + offset));
}
} // namespace

// The panel stretches this image over its own area less a margin of 2 % of its height, and places its
// controls as fractions of its size. The fields below are where those controls land on a panel of the
// editor's aspect ratio (1000 x 577 panel pixels map to about 2.008 x 2.004 image pixels each).

juce::Rectangle<float> PanelArt::characterField()
{
    return juce::Rectangle<float>::leftTopRightBottom(29.0f, 245.0f, 816.0f, 434.0f);
}

juce::Rectangle<float> PanelArt::circuitField()
{
    return juce::Rectangle<float>::leftTopRightBottom(832.0f, 245.0f, 1463.0f, 434.0f);
}

juce::Rectangle<float> PanelArt::knobField()
{
    return juce::Rectangle<float>::leftTopRightBottom(29.0f, 450.0f, 1463.0f, 1083.0f);
}

juce::Rectangle<float> PanelArt::meterField()
{
    return juce::Rectangle<float>::leftTopRightBottom(1487.0f, 245.0f, 1937.0f, 1083.0f);
}

void PanelArt::drawPlate(juce::Graphics& g)
{
    const juce::Rectangle<float> plate{2.0f, 2.0f, static_cast<float>(width) - 4.0f, static_cast<float>(height) - 4.0f};
    constexpr float corner = 44.0f;

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd3d6da), 0.0f, plate.getY(), juce::Colour(0xffb2b6bb), 0.0f,
                                           plate.getBottom(), false));
    g.fillRoundedRectangle(plate, corner);
}

void PanelArt::brush(juce::Image& image)
{
    // Only wholly opaque pixels carry grain, so that the anti-aliased rim of the plate stays smooth.
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y));
            if (pixel->getAlpha() != 255)
                continue;
            const auto offset = juce::roundToInt(brushedGrain(x, y));
            pixel->setARGB(255, offsetLevel(pixel->getRed(), offset), offsetLevel(pixel->getGreen(), offset),
                           offsetLevel(pixel->getBlue(), offset));
        }
    }
}

void PanelArt::drawPlateEdges(juce::Graphics& g)
{
    const juce::Rectangle<float> plate{2.0f, 2.0f, static_cast<float>(width) - 4.0f, static_cast<float>(height) - 4.0f};
    constexpr float corner = 44.0f;

    g.setColour(juce::Colour(0xffeceef0));
    g.drawRoundedRectangle(plate.reduced(5.0f), corner - 5.0f, 2.0f);
    g.setColour(juce::Colour(0xff868a90));
    g.drawRoundedRectangle(plate.reduced(1.0f), corner - 1.0f, 2.5f);
}

void PanelArt::drawRecess(juce::Graphics& g, juce::Rectangle<float> field, float corner)
{
    // Pressed into the plate: a shadow along the plate above and left of the field, a highlight below and
    // right of it, and a darker inner band along the field's own top and left edges.
    g.setColour(juce::Colour(0xff8a9096));
    g.fillRoundedRectangle(field.translated(-3.0f, -3.0f), corner);
    g.setColour(juce::Colour(0xffeef0f2));
    g.fillRoundedRectangle(field.translated(3.0f, 3.0f), corner);
    g.setColour(juce::Colour(0xff1e262e));
    g.fillRoundedRectangle(field, corner);
    g.setColour(juce::Colour(0xff2f3a45));
    g.fillRoundedRectangle(field.withTrimmedLeft(6.0f).withTrimmedTop(6.0f), corner - 3.0f);
}

void PanelArt::drawBadge(juce::Graphics& g)
{
    constexpr float x = 106.0f;
    constexpr float y = 102.0f;
    constexpr float radius = 64.0f;

    g.setColour(juce::Colour(0xff173f6e));
    g.fillEllipse(x - radius, y - radius, radius * 2.0f, radius * 2.0f);
    g.setColour(juce::Colour(0xff2a6db5));
    g.fillEllipse(x - radius + 6.0f, y - radius + 6.0f, radius * 2.0f - 12.0f, radius * 2.0f - 12.0f);

    // A waveform: one and a half cycles of a sine, fading in and out across the badge.
    juce::Path wave;
    constexpr int steps = 60;
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = static_cast<float>(i) / static_cast<float>(steps);
        const auto envelope = std::sin(t * juce::MathConstants<float>::pi);
        const juce::Point<float> p{x - 40.0f + 80.0f * t,
                                   y - 26.0f * envelope * std::sin(t * 3.0f * juce::MathConstants<float>::pi)};
        if (i == 0)
            wave.startNewSubPath(p);
        else
            wave.lineTo(p);
    }
    g.setColour(juce::Colours::white);
    g.strokePath(wave, juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PanelArt::drawLettering(juce::Graphics& g)
{
    constexpr float left = 200.0f;

    g.setColour(juce::Colour(0xff101112));
    StrokeLettering::drawLeft(g, "K27 COMPRESSOR", left, 132.0f, 66.0f, 10.0f);

    // The maker's name in white, in a dark strip inlaid in the plate under the product's name: white on
    // the light plate itself cannot be read once the panel is small.
    constexpr float makerHeight = 32.0f;
    constexpr float makerBaseline = 200.0f;
    const auto makerWidth = StrokeLettering::textWidth(makerName, makerHeight);
    const auto strip = juce::Rectangle<float>(left - 14.0f, makerBaseline - makerHeight - 12.0f, makerWidth + 28.0f,
                                              makerHeight + 24.0f);
    drawRecess(g, strip, 10.0f);
    g.setColour(juce::Colours::white);
    StrokeLettering::drawLeft(g, makerName, left, makerBaseline, makerHeight, 5.5f);
}

juce::Image PanelArt::render()
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        drawPlate(g);
    }
    brush(image);

    juce::Graphics g(image);
    drawPlateEdges(g);
    drawBadge(g);
    drawLettering(g);
    for (auto field : {characterField(), circuitField(), knobField(), meterField()})
        drawRecess(g, field, 18.0f);
    return image;
}
