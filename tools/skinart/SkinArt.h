#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The catalogue of skin images this generator draws: each with the file name it is committed under in
// resources/ (from which the embedded resource takes its name) and the function that draws it.
class SkinArt
{
public:
    struct Entry
    {
        juce::String fileName;
        std::function<juce::Image()> render;
    };

    static std::vector<Entry> catalogue();
};
