#include "skinart/MeterArt.h"

#include "skinart/StrokeLettering.h"

#include <cmath>

namespace
{
constexpr float minimumDb = -40.0f;
constexpr float spanDb = 49.0f;
constexpr float sweepDegrees = 90.0f;

constexpr float arcRadius = 222.0f;
constexpr float numberRadius = 262.0f;
constexpr float needleLength = 240.0f;
const juce::Rectangle<float> windowArea{46.0f, 46.0f, 408.0f, 330.0f};

juce::Point<float> onCircle(float radius, float degrees)
{
    const auto a = juce::degreesToRadians(degrees);
    return {MeterArt::pivotX + radius * std::sin(a), MeterArt::pivotY - radius * std::cos(a)};
}

juce::Path arc(float radius, float fromDegrees, float toDegrees)
{
    juce::Path path;
    path.addCentredArc(MeterArt::pivotX, MeterArt::pivotY, radius, radius, 0.0f, juce::degreesToRadians(fromDegrees),
                       juce::degreesToRadians(toDegrees), true);
    return path;
}

void drawScrew(juce::Graphics& g, float x, float y, float slotDegrees)
{
    constexpr float radius = 11.0f;
    g.setColour(juce::Colour(0xff8b8e93));
    g.fillEllipse(x - radius, y - radius, radius * 2.0f, radius * 2.0f);
    g.setColour(juce::Colour(0xff3b3c3f));
    g.drawEllipse(x - radius, y - radius, radius * 2.0f, radius * 2.0f, 1.5f);

    const auto a = juce::degreesToRadians(slotDegrees);
    const juce::Point<float> d{std::cos(a) * 8.0f, std::sin(a) * 8.0f};
    g.setColour(juce::Colour(0xff2a2b2e));
    g.drawLine(x - d.x, y - d.y, x + d.x, y + d.y, 3.0f);
}
} // namespace

float MeterArt::needleDegrees(int frame)
{
    return -sweepDegrees / 2.0f + sweepDegrees * static_cast<float>(frame) / static_cast<float>(frameCount - 1);
}

float MeterArt::degreesForDb(float db)
{
    return -sweepDegrees / 2.0f + sweepDegrees * (db - minimumDb) / spanDb;
}

MeterArt::Palette MeterArt::paletteFor(bool lit)
{
    if (lit)
        return {juce::Colour(0xfff4e9cb), juce::Colour(0xff1b1a18), juce::Colour(0xffc62a1f), juce::Colour(0xffd3281b)};
    return {juce::Colour(0xff8d8a83), juce::Colour(0xff3a3936), juce::Colour(0xff6c3c36), juce::Colour(0xff72302a)};
}

juce::Path MeterArt::faceWindow()
{
    juce::Path window;
    window.addRoundedRectangle(windowArea, 12.0f);
    return window;
}

void MeterArt::drawHousing(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff060606));
    g.fillRoundedRectangle(4.0f, 4.0f, 492.0f, 492.0f, 24.0f);
    g.setColour(juce::Colour(0xff181818));
    g.fillRoundedRectangle(8.0f, 8.0f, 484.0f, 484.0f, 21.0f);
    g.setColour(juce::Colour(0xff2e2e2e));
    g.drawRoundedRectangle(9.0f, 9.0f, 482.0f, 482.0f, 20.0f, 2.0f);

    drawScrew(g, 32.0f, 32.0f, 20.0f);
    drawScrew(g, 468.0f, 32.0f, 110.0f);
    drawScrew(g, 32.0f, 468.0f, 65.0f);
    drawScrew(g, 468.0f, 468.0f, 155.0f);

    // The bezel around the scale window.
    g.setColour(juce::Colour(0xff0a0a0a));
    g.fillRoundedRectangle(windowArea.expanded(6.0f), 16.0f);
}

void MeterArt::drawScale(juce::Graphics& g, const Palette& palette)
{
    g.setColour(palette.face);
    g.fillPath(faceWindow());

    const auto zero = degreesForDb(0.0f);
    const auto left = degreesForDb(minimumDb);
    const auto right = degreesForDb(9.0f);
    const juce::PathStrokeType thin(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setColour(palette.marking);
    g.strokePath(arc(arcRadius, left, zero), thin);
    g.setColour(palette.redMarking);
    g.strokePath(arc(arcRadius, zero, right), thin);
    g.strokePath(arc(arcRadius - 6.0f, zero, right),
                 juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const float majors[] = {-40, -30, -20, -10, -6, -3, 0, 3, 6, 9};
    const float minors[] = {-35, -25, -15, -9, -8, -7, -5, -4, -2, -1, 1, 2, 4, 5, 7, 8};
    const auto tick = [&](float db, float length, float thickness)
    {
        const auto degrees = degreesForDb(db);
        g.setColour(db > 0.0f ? palette.redMarking : palette.marking);
        g.drawLine(juce::Line<float>(onCircle(arcRadius, degrees), onCircle(arcRadius + length, degrees)), thickness);
    };
    for (auto db : minors)
        tick(db, 11.0f, 2.0f);
    for (auto db : majors)
        tick(db, 20.0f, 3.5f);

    for (auto db : majors)
    {
        const auto at = onCircle(numberRadius, degreesForDb(db));
        g.setColour(db > 0.0f ? palette.redMarking : palette.marking);
        StrokeLettering::drawCentred(g, juce::String(static_cast<int>(std::abs(db))), at.x, at.y + 9.0f, 18.0f, 3.0f);
    }

    g.setColour(palette.marking);
    StrokeLettering::drawCentred(g, "VU", pivotX, 300.0f, 44.0f, 6.0f);
}

juce::Image MeterArt::renderStaticParts(const Palette& palette)
{
    juce::Image frame(juce::Image::ARGB, frameSize, frameSize, true);
    juce::Graphics g(frame);
    drawHousing(g);
    drawScale(g, palette);
    return frame;
}

void MeterArt::drawNeedle(juce::Graphics& g, const Palette& palette, int frame)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(faceWindow());

    // A slim tapered needle, drawn pointing up and turned about the pivot.
    juce::Path needle;
    needle.startNewSubPath(-3.0f, 0.0f);
    needle.lineTo(-1.0f, -needleLength);
    needle.lineTo(1.0f, -needleLength);
    needle.lineTo(3.0f, 0.0f);
    needle.closeSubPath();
    g.setColour(palette.needle);
    g.fillPath(
        needle,
        juce::AffineTransform::rotation(juce::degreesToRadians(needleDegrees(frame))).translated(pivotX, pivotY));

    // The black cover over the pivot, rising from the bottom edge of the window.
    g.setColour(juce::Colour(0xff111111));
    g.fillEllipse(pivotX - 62.0f, pivotY - 62.0f, 124.0f, 124.0f);
}

juce::Image MeterArt::render(bool lit)
{
    const auto palette = paletteFor(lit);
    const auto staticParts = renderStaticParts(palette);

    juce::Image sheet(juce::Image::ARGB, sheetWidth, sheetHeight, true);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        juce::Graphics g(sheet);
        g.setOrigin(frameSize * (frame % framesPerRow), frameSize * (frame / framesPerRow));
        g.reduceClipRegion(0, 0, frameSize, frameSize);
        g.drawImageAt(staticParts, 0, 0);
        drawNeedle(g, palette, frame);
    }
    return sheet;
}
