#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Painting widgets into memory and telling apart the frames of synthetic sprite sheets.
namespace WidgetPainting
{
// The component painted on its own into a transparent image of its size, from a fresh graphics state.
inline juce::Image render(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()), juce::jmax(1, component.getHeight()),
                      true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// Every frame of a synthetic sheet is one opaque colour of its own; `tag` tells sheets apart.
inline juce::Colour frameColour(int frame, juce::uint8 tag)
{
    return juce::Colour(static_cast<juce::uint8>(16 + (frame % 16) * 15),
                        static_cast<juce::uint8>(16 + (frame / 16) * 12), tag);
}

// The frame of the sheet tagged `tag` whose colour this is, or -1 when it is none.
inline int frameOf(juce::Colour colour, juce::uint8 tag)
{
    if (colour.getAlpha() != 255 || std::abs(static_cast<int>(colour.getBlue()) - tag) > 1)
        return -1;
    const auto column = juce::roundToInt((colour.getRed() - 16) / 15.0);
    const auto row = juce::roundToInt((colour.getGreen() - 16) / 12.0);
    const auto frame = row * 16 + column;
    const auto expected = frameColour(frame, tag);
    if (column < 0 || column > 15 || row < 0 || std::abs(expected.getRed() - colour.getRed()) > 1 ||
        std::abs(expected.getGreen() - colour.getGreen()) > 1)
        return -1;
    return frame;
}

inline int frameAt(const juce::Image& image, int x, int y, juce::uint8 tag)
{
    return frameOf(image.getPixelAt(x, y), tag);
}

// A sheet of `frameCount` square frames, `framesPerRow` to a row, each filled with its own colour; the
// slots after the last frame stay transparent.
inline juce::Image makeSheet(int width, int height, int frameSize, int framesPerRow, int frameCount, juce::uint8 tag)
{
    juce::Image sheet(juce::Image::ARGB, width, height, true);
    juce::Graphics g(sheet);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        g.setColour(frameColour(frame, tag));
        g.fillRect(frameSize * (frame % framesPerRow), frameSize * (frame / framesPerRow), frameSize, frameSize);
    }
    return sheet;
}

inline bool isTransparent(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace WidgetPainting
