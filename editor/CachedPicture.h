#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// A widget's picture kept ready at its present size: drawn once into an image at the device's pixel scale
// and then only copied, until its size, the pixel scale or what it shows (the key) changes. Copying the
// image gives the same pixels as drawing the picture directly, without resampling its artwork again.
class CachedPicture
{
public:
    // An opaque picture (one that paints every pixel of its area) is kept without an alpha channel, which
    // makes copying it cheaper.
    explicit CachedPicture(bool opaque = false) : isOpaque(opaque) {}

    // Draws the picture of the given key into the area (whole pixels) of the graphics context. The painter
    // draws the picture into (0, 0, area width, area height) when it must be drawn again.
    template <typename Painter> void draw(juce::Graphics& g, juce::Rectangle<int> area, int key, Painter&& painter)
    {
        if (area.isEmpty())
            return;

        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (needsDrawing(area.getWidth(), area.getHeight(), scale, key))
        {
            image.clear(image.getBounds());
            juce::Graphics pictureGraphics(image);
            pictureGraphics.addTransform(juce::AffineTransform::scale(scale));
            painter(pictureGraphics);
        }
        copyTo(g, area.getPosition());
    }

    // Forgets the picture: the next draw draws it again.
    void invalidate() { valid = false; }

private:
    bool needsDrawing(int width, int height, float scale, int key);
    void copyTo(juce::Graphics& g, juce::Point<int> position) const;

    juce::Image image;
    int pictureWidth = 0;
    int pictureHeight = 0;
    float pictureScale = 0.0f;
    int pictureKey = 0;
    bool valid = false;
    bool isOpaque = false;
};
