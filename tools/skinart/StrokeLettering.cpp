/*
 * Turns text into stroked lettering. glyphFor maps each character to polylines on the six-unit
 * grid, addStroke scales each polyline to pixels and rounds its corners, and textPath gathers them
 * into one path while advancing x by each glyph's width plus spacing. textWidth repeats the same
 * advance sum without building geometry, so the two must stay in step. drawLeft and drawCentred
 * only stroke the resulting path with curved joins and round ends.
 */
#include "skinart/StrokeLettering.h"

#include <initializer_list>
#include <vector>

namespace
{
// Grid units from the cap line (y 0) down to the baseline (y 6); capHeight divided by this gives
// pixels per unit, e.g. capHeight 66 gives a scale of 11.
constexpr float gridHeight = 6.0f;
constexpr float letterSpacing = 1.6f;
// A space, or any character glyphFor has no case for, advances exactly this much: its glyph width
// is wordSpacing less letterSpacing, and textPath adds the letterSpacing back.
constexpr float wordSpacing = 3.0f;
// Corner radius in grid units; addStroke multiplies it by the scale along with the glyph.
constexpr float cornerRounding = 0.9f;

struct Stroke
{
    std::vector<juce::Point<float>> points;
    // Closed strokes join their last point back to the first, as the outlines of D and O need.
    bool closed = false;
};

struct Glyph
{
    float width = 4.0f;
    std::vector<Stroke> strokes;
};

Stroke open(std::initializer_list<juce::Point<float>> points)
{
    return {points, false};
}

Stroke loop(std::initializer_list<juce::Point<float>> points)
{
    return {points, true};
}

Glyph glyphFor(juce::juce_wchar c)
{
    using P = juce::Point<float>;
    switch (c)
    {
    case 'A':
        return {4.0f, {open({P(0, 6), P(2, 0), P(4, 6)}), open({P(0.7f, 4), P(3.3f, 4)})}};
    case 'C':
        return {4.0f, {open({P(4, 1), P(3, 0), P(1, 0), P(0, 1), P(0, 5), P(1, 6), P(3, 6), P(4, 5)})}};
    case 'D':
        return {4.0f, {loop({P(0, 0), P(2.5f, 0), P(4, 1.5f), P(4, 4.5f), P(2.5f, 6), P(0, 6)})}};
    case 'E':
        return {3.6f, {open({P(3.6f, 0), P(0, 0), P(0, 6), P(3.6f, 6)}), open({P(0, 3), P(3, 3)})}};
    case 'I':
        return {0.0f, {open({P(0, 0), P(0, 6)})}};
    case 'K':
        return {4.0f, {open({P(0, 0), P(0, 6)}), open({P(4, 0), P(0, 4)}), open({P(1.4f, 2.6f), P(4, 6)})}};
    case 'M':
        return {5.0f, {open({P(0, 6), P(0, 0), P(2.5f, 3.6f), P(5, 0), P(5, 6)})}};
    case 'O':
    // The letter O and the digit zero share one outline.
    case '0':
        return {4.0f, {loop({P(1, 0), P(3, 0), P(4, 1), P(4, 5), P(3, 6), P(1, 6), P(0, 5), P(0, 1)})}};
    case 'P':
        return {4.0f, {open({P(0, 6), P(0, 0), P(3, 0), P(4, 1), P(4, 2.2f), P(3, 3.2f), P(0, 3.2f)})}};
    case 'R':
        return {4.0f,
                {open({P(0, 6), P(0, 0), P(3, 0), P(4, 1), P(4, 2.2f), P(3, 3.2f), P(0, 3.2f)}),
                 open({P(2.2f, 3.2f), P(4, 6)})}};
    case 'S':
        return {4.0f,
                {open({P(4, 1), P(3, 0), P(1, 0), P(0, 1), P(0, 2), P(1, 3), P(3, 3), P(4, 4), P(4, 5), P(3, 6),
                       P(1, 6), P(0, 5)})}};
    case 'U':
        return {4.0f, {open({P(0, 0), P(0, 5), P(1, 6), P(3, 6), P(4, 5), P(4, 0)})}};
    case 'V':
        return {4.4f, {open({P(0, 0), P(2.2f, 6), P(4.4f, 0)})}};
    case '+':
        return {4.0f, {open({P(0, 3), P(4, 3)}), open({P(2, 1), P(2, 5)})}};
    case '-':
        return {3.0f, {open({P(0, 3), P(3, 3)})}};
    case '1':
        return {2.0f, {open({P(0, 1.2f), P(2, 0), P(2, 6)})}};
    case '2':
        return {4.0f, {open({P(0, 1), P(1, 0), P(3, 0), P(4, 1), P(4, 2.2f), P(0, 6), P(4, 6)})}};
    case '3':
        return {4.0f,
                {open({P(0, 1), P(1, 0), P(3, 0), P(4, 1), P(4, 2), P(3, 3), P(1.5f, 3)}),
                 open({P(3, 3), P(4, 4), P(4, 5), P(3, 6), P(1, 6), P(0, 5)})}};
    case '4':
        return {4.0f, {open({P(3, 6), P(3, 0), P(0, 4.2f), P(4, 4.2f)})}};
    case '6':
        return {4.0f,
                {open({P(3.6f, 0), P(1, 0), P(0, 1), P(0, 5), P(1, 6), P(3, 6), P(4, 5), P(4, 3.8f), P(3, 2.8f),
                       P(0, 2.8f)})}};
    case '7':
        return {4.0f, {open({P(0, 0), P(4, 0), P(1.5f, 6)})}};
    case '9':
        return {4.0f,
                {open({P(4, 3.2f), P(1, 3.2f), P(0, 2.2f), P(0, 1), P(1, 0), P(3, 0), P(4, 1), P(4, 5), P(3, 6),
                       P(0.4f, 6)})}};
    default:
        return {wordSpacing - letterSpacing, {}};
    }
}

void addStroke(juce::Path& path, const Stroke& stroke, float x, float top, float scale)
{
    // Skipped because front() needs at least one point.
    if (stroke.points.empty())
        return;

    juce::Path strokePath;
    // Maps a grid point to pixels: the pen's x plus scaled units across, and scaled units down
    // from the cap line.
    const auto at = [&](juce::Point<float> p) { return juce::Point<float>(x + p.x * scale, top + p.y * scale); };
    strokePath.startNewSubPath(at(stroke.points.front()));
    for (size_t i = 1; i < stroke.points.size(); ++i)
        strokePath.lineTo(at(stroke.points[i]));
    if (stroke.closed)
        strokePath.closeSubPath();

    // Each stroke is rounded on its own and after scaling, so the radius is in pixels and corners
    // of separate strokes are never joined.
    path.addPath(strokePath.createPathWithRoundedCorners(cornerRounding * scale));
}
} // namespace

juce::Path StrokeLettering::textPath(const juce::String& text, float x, float baseline, float capHeight)
{
    const auto scale = capHeight / gridHeight;
    const auto top = baseline - capHeight;
    juce::Path path;

    for (auto c : text)
    {
        const auto glyph = glyphFor(c);
        for (const auto& stroke : glyph.strokes)
            addStroke(path, stroke, x, top, scale);
        // The pen moves on even for glyphs without strokes, which is how spaces leave gaps.
        x += (glyph.width + letterSpacing) * scale;
    }
    return path;
}

float StrokeLettering::textWidth(const juce::String& text, float capHeight)
{
    const auto scale = capHeight / gridHeight;
    auto width = 0.0f;
    for (auto c : text)
        width += (glyphFor(c).width + letterSpacing) * scale;
    // Drops the spacing after the last glyph, e.g. "AE" at capHeight 12: scale 2, advances 11.2 +
    // 10.4 = 21.6, less 3.2 gives 18.4; an empty string gives 0 rather than a negative width.
    return text.isEmpty() ? 0.0f : width - letterSpacing * scale;
}

void StrokeLettering::drawCentred(juce::Graphics& g, const juce::String& text, float centreX, float baseline,
                                  float capHeight, float strokeWidth)
{
    // Centring relies on textWidth leaving out the trailing spacing, so the lettering sits
    // balanced about centreX.
    drawLeft(g, text, centreX - textWidth(text, capHeight) / 2.0f, baseline, capHeight, strokeWidth);
}

void StrokeLettering::drawLeft(juce::Graphics& g, const juce::String& text, float x, float baseline, float capHeight,
                               float strokeWidth)
{
    g.strokePath(textPath(text, x, baseline, capHeight),
                 juce::PathStrokeType(strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
