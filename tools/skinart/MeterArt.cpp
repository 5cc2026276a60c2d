/*
 * Draws the VU meter sprite sheet. render picks a lit or unlit palette and draws the unchanging
 * parts (housing, face, scale and numerals) once into a single frame image. For each frame it
 * copies that image to the frame's place on the sheet, draws the needle at that frame's angle,
 * then draws the pivot cover and glass over the needle. Angles are degrees clockwise from straight
 * up about the pivot. The frame size, frame count, sheet layout and dB range come from MeterScale.
 */
#include "skinart/MeterArt.h"

#include "editor/MeterScale.h"
#include "skinart/StrokeLettering.h"

#include <cmath>

namespace
{
using MeterScale::frameCount;
using MeterScale::frameSize;
using MeterScale::maximumDb;
using MeterScale::minimumDb;
using MeterScale::spanDb;

// The needle and the scale share this sweep, running from -45 to +45 degrees about straight up.
constexpr float sweepDegrees = 90.0f;

// The scale is as wide as the window allows at the needle's sweep; the numerals stand inside the arc,
// large enough to read on a meter a quarter of this size.
constexpr float arcRadius = 262.0f;
constexpr float majorTick = 26.0f;
constexpr float mediumTick = 20.0f;
constexpr float minorTick = 12.0f;
constexpr float numeralRadius = 234.0f;
constexpr float numeralHeight = 32.0f;
constexpr float numeralStroke = 5.5f;
constexpr float needleLength = 284.0f;
constexpr float pivotCoverRadius = 60.0f;
const juce::Rectangle<float> windowArea{40.0f, 40.0f, 420.0f, 352.0f};

// Zero degrees points straight up and 90 points right, because x uses sin and y subtracts cos. For
// example, radius 262 at 0 degrees gives (pivotX, pivotY - 262).
juce::Point<float> onCircle(float radius, float degrees)
{
    const auto a = juce::degreesToRadians(degrees);
    return {MeterArt::pivotX + radius * std::sin(a), MeterArt::pivotY - radius * std::cos(a)};
}

juce::Path arc(float radius, float fromDegrees, float toDegrees)
{
    juce::Path path;
    // JUCE measures these arc angles clockwise from 12 o'clock, the same convention as onCircle,
    // so arcs and ticks line up at the same degrees.
    path.addCentredArc(MeterArt::pivotX, MeterArt::pivotY, radius, radius, 0.0f, juce::degreesToRadians(fromDegrees),
                       juce::degreesToRadians(toDegrees), true);
    return path;
}

void drawScrew(juce::Graphics& g, float x, float y, float slotDegrees)
{
    constexpr float radius = 10.0f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffb4b8bd), x - radius, y - radius, juce::Colour(0xff55595e),
                                           x + radius, y + radius, false));
    g.fillEllipse(x - radius, y - radius, radius * 2.0f, radius * 2.0f);
    g.setColour(juce::Colour(0xff202124));
    g.drawEllipse(x - radius, y - radius, radius * 2.0f, radius * 2.0f, 1.5f);

    const auto a = juce::degreesToRadians(slotDegrees);
    // Unlike the meter angles, the slot angle is measured from the x axis. The half-length of 7
    // gives a 14-pixel slot through the screw's centre.
    const juce::Point<float> d{std::cos(a) * 7.0f, std::sin(a) * 7.0f};
    g.setColour(juce::Colour(0xff26272a));
    g.drawLine(x - d.x, y - d.y, x + d.x, y + d.y, 3.0f);
}
} // namespace

float MeterArt::needleDegrees(int frame)
{
    // Frame 0 gives -45 degrees, the last frame +45, and the frames in between are spaced evenly.
    // Frame (frameCount - 1) / 2 would point straight up.
    return -sweepDegrees / 2.0f + sweepDegrees * static_cast<float>(frame) / static_cast<float>(frameCount - 1);
}

float MeterArt::degreesForDb(float db)
{
    // minimumDb maps to -45 degrees and minimumDb + spanDb to +45. Because needleDegrees uses the
    // same sweep, frame f points at minimumDb + spanDb * f / (frameCount - 1).
    return -sweepDegrees / 2.0f + sweepDegrees * (db - minimumDb) / spanDb;
}

MeterArt::Palette MeterArt::paletteFor(bool lit)
{
    // The last value is the glows flag, which drawFace checks: true for the lit palette, false for
    // the unlit one.
    if (lit)
        return {juce::Colour(0xfffff9e8), juce::Colour(0xffdfcb97), juce::Colour(0xff17140f),
                juce::Colour(0xffc4231a), juce::Colour(0xffd3261b), true};
    return {juce::Colour(0xff8c8a85), juce::Colour(0xff74726d), juce::Colour(0xff3d3c39),
            juce::Colour(0xff6a3f39), juce::Colour(0xff82322a), false};
}

juce::Path MeterArt::faceWindow()
{
    juce::Path window;
    window.addRoundedRectangle(windowArea, 14.0f);
    return window;
}

void MeterArt::drawHousing(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff050505));
    g.fillRoundedRectangle(4.0f, 4.0f, 492.0f, 492.0f, 24.0f);
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff222222), 0.0f, 8.0f, juce::Colour(0xff121212), 0.0f, 492.0f, false));
    g.fillRoundedRectangle(8.0f, 8.0f, 484.0f, 484.0f, 21.0f);
    g.setColour(juce::Colour(0xff363636));
    g.drawRoundedRectangle(9.0f, 9.0f, 482.0f, 482.0f, 20.0f, 2.0f);

    drawScrew(g, 24.0f, 24.0f, 20.0f);
    drawScrew(g, 476.0f, 24.0f, 110.0f);
    drawScrew(g, 24.0f, 476.0f, 65.0f);
    drawScrew(g, 476.0f, 476.0f, 155.0f);

    // The bezel around the scale window.
    g.setColour(juce::Colour(0xff080808));
    g.fillRoundedRectangle(windowArea.expanded(7.0f), 19.0f);
    g.setColour(juce::Colour(0xff3a3a3a));
    g.drawRoundedRectangle(windowArea.expanded(7.0f), 19.0f, 1.5f);
}

void MeterArt::drawFace(juce::Graphics& g, const Palette& palette)
{
    juce::Graphics::ScopedSaveState saved(g);
    // Clipping to the rounded window keeps the square face fill and shadow out of the bezel's
    // rounded corners. The saved state drops this clip when the function returns.
    g.reduceClipRegion(faceWindow());

    // Lit, the lamp behind the scale shines through the band of the numerals and fades towards the top and
    // bottom of the window; unlit, the face is a dim grey, darkening downwards. (Shading that changes only
    // from row to row keeps the sheets small: the face is repeated in every frame.)
    juce::ColourGradient face(palette.faceEdge, 0.0f, windowArea.getY(), palette.faceEdge, 0.0f, windowArea.getBottom(),
                              false);
    // Lit, the gradient runs from faceEdge at the window's top to faceCentre 45% of the way down,
    // then to a blend 30% towards the edge at 70%, and back to faceEdge at the bottom. With the
    // window spanning y 40 to 392, faceCentre sits at y 198.4.
    if (palette.glows)
    {
        face.addColour(0.45, palette.faceCentre);
        face.addColour(0.7, palette.faceCentre.interpolatedWith(palette.faceEdge, 0.3f));
    }
    else
    {
        // Unlit, the lit stops are replaced by a plain two-stop gradient from faceCentre at the
        // top to faceEdge at the bottom.
        face = juce::ColourGradient(palette.faceCentre, 0.0f, windowArea.getY(), palette.faceEdge, 0.0f,
                                    windowArea.getBottom(), false);
    }
    g.setGradientFill(face);
    g.fillRect(windowArea);

    // The bezel's shadow along the top of the window.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x50000000), 0.0f, windowArea.getY(), juce::Colour(0x00000000),
                                           0.0f, windowArea.getY() + 26.0f, false));
    g.fillRect(windowArea.withHeight(26.0f));
}

void MeterArt::drawScale(juce::Graphics& g, const Palette& palette)
{
    // 0 dB splits the arc. Below it runs a thin marking-coloured arc; above it runs an 11-pixel
    // red band centred 4 pixels further out, covering radii 260.5 to 271.5.
    const auto zero = degreesForDb(0.0f);
    const auto left = degreesForDb(minimumDb);
    const auto right = degreesForDb(maximumDb);
    g.setColour(palette.marking);
    g.strokePath(arc(arcRadius, left, zero),
                 juce::PathStrokeType(3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour(palette.redMarking);
    g.strokePath(arc(arcRadius + 4.0f, zero, right),
                 juce::PathStrokeType(11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const auto tick = [&](float db, float length, float thickness)
    {
        const auto degrees = degreesForDb(db);
        g.setColour(db > 0.0f ? palette.redMarking : palette.marking);
        g.drawLine(juce::Line<float>(onCircle(arcRadius - 1.0f, degrees), onCircle(arcRadius + length, degrees)),
                   thickness);
    };
    for (auto db :
         {-35.0f, -25.0f, -15.0f, -8.0f, -6.0f, -4.0f, -3.0f, -2.0f, -1.0f, 1.0f, 2.0f, 4.0f, 5.0f, 7.0f, 8.0f})
        tick(db, minorTick, 3.0f);
    for (auto db : {-30.0f, -5.0f, 3.0f, 6.0f})
        tick(db, mediumTick, 4.0f);
    for (auto db : {-40.0f, -20.0f, -10.0f, 0.0f, 9.0f})
        tick(db, majorTick, 5.5f);
}

void MeterArt::drawNumerals(juce::Graphics& g, const Palette& palette)
{
    struct Numeral
    {
        float db;
        const char* text;
    };
    const Numeral numerals[] = {{-20, "20"}, {-10, "10"}, {0, "0"}, {9, "+9"}};
    for (const auto& numeral : numerals)
    {
        const auto at = onCircle(numeralRadius, degreesForDb(numeral.db));
        // Only +9 is above zero, so it is the only numeral drawn in red.
        g.setColour(numeral.db > 0.0f ? palette.redMarking : palette.marking);
        StrokeLettering::drawCentred(g, numeral.text, at.x, at.y + numeralHeight / 2.0f, numeralHeight, numeralStroke);
    }

    // The needle rests on the -40 mark, so its numeral stands below the end of the arc, clear of the needle.
    g.setColour(palette.marking);
    StrokeLettering::drawCentred(g, "40", 68.0f, 270.0f + numeralHeight / 2.0f, numeralHeight, numeralStroke);

    // The polarity marks in the lower corners and the legend between them.
    g.setColour(palette.marking);
    StrokeLettering::drawCentred(g, "-", 108.0f, 340.0f, 36.0f, 6.5f);
    StrokeLettering::drawCentred(g, "VU", pivotX, 326.0f, 34.0f, 6.0f);
    StrokeLettering::drawCentred(g, "+", 392.0f, 340.0f, 36.0f, 6.5f);
}

void MeterArt::drawPivotCover(juce::Graphics& g)
{
    const juce::Rectangle<float> cover{pivotX - pivotCoverRadius, pivotY - pivotCoverRadius, pivotCoverRadius * 2.0f,
                                       pivotCoverRadius * 2.0f};
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a3a3a), 0.0f, cover.getY(), juce::Colour(0xff0b0b0b), 0.0f,
                                           pivotY, false));
    g.fillEllipse(cover);
    g.setColour(juce::Colour(0x40ffffff));
    g.strokePath(arc(pivotCoverRadius - 3.0f, -50.0f, 50.0f), juce::PathStrokeType(2.0f));
}

void MeterArt::drawGlass(juce::Graphics& g)
{
    // A faint reflection across the upper left of the glass.
    juce::Path reflection;
    reflection.startNewSubPath(windowArea.getX(), windowArea.getY() + 150.0f);
    reflection.lineTo(windowArea.getX() + 150.0f, windowArea.getY());
    reflection.lineTo(windowArea.getX() + 230.0f, windowArea.getY());
    reflection.lineTo(windowArea.getX(), windowArea.getY() + 230.0f);
    reflection.closeSubPath();
    g.setColour(juce::Colour(0x12ffffff));
    g.fillPath(reflection);
}

juce::Image MeterArt::renderStaticParts(const Palette& palette)
{
    juce::Image frame(juce::Image::ARGB, frameSize, frameSize, true);
    juce::Graphics g(frame);
    drawHousing(g);
    drawFace(g, palette);
    // The housing is drawn before this clip, so only the scale and numerals are limited to the
    // window.
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(faceWindow());
    drawScale(g, palette);
    drawNumerals(g, palette);
    return frame;
}

void MeterArt::drawNeedle(juce::Graphics& g, const Palette& palette, int frame)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(faceWindow());

    // A tapered needle, drawn pointing up and turned about the pivot, over its shadow on the scale.
    juce::Path needle;
    needle.startNewSubPath(-7.0f, 0.0f);
    needle.lineTo(-2.4f, -needleLength);
    needle.lineTo(2.4f, -needleLength);
    needle.lineTo(7.0f, 0.0f);
    needle.closeSubPath();
    // The needle points up from the origin, so rotating it first and then translating it to the
    // pivot turns it about its base.
    const auto turn =
        juce::AffineTransform::rotation(juce::degreesToRadians(needleDegrees(frame))).translated(pivotX, pivotY);
    g.setColour(juce::Colour(0x38000000));
    // The shadow is offset 6 right and 8 down after the rotation, so it falls the same way in
    // every frame.
    g.fillPath(needle, turn.translated(6.0f, 8.0f));
    g.setColour(palette.needle);
    g.fillPath(needle, turn);

    // The cover and glass are drawn after the needle in every frame so that they lie over it;
    // drawn into the static image, they would end up beneath the needle.
    drawPivotCover(g);
    drawGlass(g);
}

juce::Image MeterArt::render(bool lit)
{
    const auto palette = paletteFor(lit);
    const auto staticParts = renderStaticParts(palette);

    juce::Image sheet(juce::Image::ARGB, MeterScale::sheetWidth, MeterScale::sheetHeight, true);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        // Each frame gets a fresh Graphics because setOrigin adds to the current origin and
        // reduceClipRegion only shrinks the clip. Reusing one context would shift and narrow every
        // later frame.
        juce::Graphics g(sheet);
        g.setOrigin(MeterScale::frameArea(frame).getPosition());
        // The clip keeps each frame's drawing inside its own square of the sheet.
        g.reduceClipRegion(0, 0, frameSize, frameSize);
        // The static parts were rendered once; each frame only copies them, so just the needle,
        // cover and glass are drawn anew.
        g.drawImageAt(staticParts, 0, 0);
        drawNeedle(g, palette, frame);
    }
    return sheet;
}
