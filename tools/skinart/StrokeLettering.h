#pragma once

#include <juce_graphics/juce_graphics.h>

// A small stroked typeface of our own for the lettering on the skin images, so that the artwork does
// not depend on the fonts installed on the machine that draws it. Glyphs are polylines on a grid six
// units high (capitals, digits, plus and minus only); corners are rounded and strokes have round ends.
class StrokeLettering
{
public:
    // The glyph outlines of text, scaled to capHeight, starting at x with its baseline at baseline.
    static juce::Path textPath(const juce::String& text, float x, float baseline, float capHeight);

    // The advance width of text at capHeight, without the spacing after its last glyph.
    static float textWidth(const juce::String& text, float capHeight);

    // Strokes text centred horizontally on centreX.
    static void drawCentred(juce::Graphics& g, const juce::String& text, float centreX, float baseline, float capHeight,
                            float strokeWidth);

    // Strokes text starting at x.
    static void drawLeft(juce::Graphics& g, const juce::String& text, float x, float baseline, float capHeight,
                         float strokeWidth);
};
