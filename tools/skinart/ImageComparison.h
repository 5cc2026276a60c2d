#pragma once

#include <juce_graphics/juce_graphics.h>

// Compares two images pixel by pixel as they read back from PNG files. A pixel mismatches when any of its
// four channels differs by more than a small tolerance, which absorbs rounding noise of the rasteriser
// on another machine while still catching any change to the drawing itself.
class ImageComparison
{
public:
    struct Result
    {
        bool sameSize = false;
        juce::int64 pixels = 0;
        juce::int64 mismatchedPixels = 0;
        int largestDifference = 0;

        bool matches() const;
        juce::String describe() const;
    };

    static constexpr int channelTolerance = 2;
    static constexpr double allowedMismatchFraction = 0.0005;

    // The image as it reads back after being written as PNG (unpremultiplied 8-bit RGBA).
    static juce::Image throughPng(const juce::Image& image);

    static Result compare(const juce::Image& expected, const juce::Image& actual);
};
