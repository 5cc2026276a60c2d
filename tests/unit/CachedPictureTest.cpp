/*
 * Checks CachedPicture against plain drawing and pins down when it calls its paint function again.
 * The first test paints the same artwork twice at scales 1 and 2: once straight into an image
 * under a clip and an origin, and once through the picture on two calls. The two images must match
 * pixel for pixel. The second test counts the paint function's calls: a new key, size or scale
 * repaints, and so does invalidate(). A move alone does not, and neither does an empty area.
 */
#include "editor/CachedPicture.h"

#include <gtest/gtest.h>

namespace
{
// Opaque artwork that must be resampled to fit: a gradient image stretched, a circle and a line of text.
juce::Image artwork()
{
    // Built once in a static local, so both drawing paths and both tests stretch exactly the same
    // source pixels.
    static const auto image = []
    {
        juce::Image art(juce::Image::ARGB, 37, 23, true);
        juce::Graphics g(art);
        g.setGradientFill(
            juce::ColourGradient(juce::Colours::orange, 0.0f, 0.0f, juce::Colours::navy, 37.0f, 23.0f, false));
        g.fillAll();
        g.setColour(juce::Colours::white);
        g.fillEllipse(5.0f, 4.0f, 20.0f, 12.0f);
        return art;
    }();
    return image;
}

void paintArtwork(juce::Graphics& g, int width, int height)
{
    g.fillAll(juce::Colours::darkgrey);
    // Stretches the 37 x 23 source to the given size; for the 50 x 31 area that is a non-integer
    // factor in each direction.
    g.drawImage(artwork(), {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)},
                juce::RectanglePlacement::stretchToFit);
    g.setColour(juce::Colours::white);
    g.setFont(11.0f);
    g.drawText("K27", 2, 2, width - 4, height - 4, juce::Justification::centred);
}

// Counts exact ARGB mismatches over a's size, so b must be at least as large as a.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++count;
    return count;
}
} // namespace

TEST(CachedPicture, CopiesTheSamePixelsAsDrawingDirectly)
{
    // The offset (7, 5) means the picture must place its pixels at the area's position; at scale 2
    // they land at 14..114 by 10..72.
    const juce::Rectangle<int> area{7, 5, 50, 31};
    for (const auto scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto side = static_cast<int>(80 * scale);
        juce::Image direct(juce::Image::ARGB, side, side, true);
        juce::Image copied(juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g(direct);
            g.addTransform(juce::AffineTransform::scale(scale));
            // The clip is set in the target's coordinates before setOrigin shifts them, so the
            // painter then draws from 0, 0 inside the area.
            g.reduceClipRegion(area);
            g.setOrigin(area.getPosition());
            paintArtwork(g, area.getWidth(), area.getHeight());
        }
        CachedPicture picture;
        // The first pass runs the paint function and the second must reuse what it made, so both
        // paths end up in the same image.
        for (int i = 0; i < 2; ++i) // drawn, then copied
        {
            juce::Graphics g(copied);
            g.addTransform(juce::AffineTransform::scale(scale));
            g.setColour(juce::Colours::red.withAlpha(0.2f)); // a translucent colour left set does not fade it
            picture.draw(g, area, 0,
                         [&area](juce::Graphics& pg) { paintArtwork(pg, area.getWidth(), area.getHeight()); });
        }
        EXPECT_EQ(differingPixels(direct, copied), 0);
    }
}

TEST(CachedPicture, DrawsAgainOnlyForANewKeySizeOrScale)
{
    CachedPicture picture;
    int drawings = 0;
    juce::Image target(juce::Image::ARGB, 200, 200, true);
    const auto draw = [&](juce::Rectangle<int> area, int key, float scale = 1.0f)
    {
        juce::Graphics g(target);
        g.addTransform(juce::AffineTransform::scale(scale));
        picture.draw(g, area, key, [&drawings](juce::Graphics&) { ++drawings; });
    };

    // Trace: this first draw is the only paint among the next three calls, so the count is 1.
    draw({0, 0, 40, 30}, 1);
    draw({0, 0, 40, 30}, 1);
    draw({10, 20, 40, 30}, 1); // moved only
    EXPECT_EQ(drawings, 1);
    draw({10, 20, 40, 30}, 2);
    EXPECT_EQ(drawings, 2);
    // Width 40 to 41 is a new size, so the count goes from 2 to 3.
    draw({10, 20, 41, 30}, 2);
    EXPECT_EQ(drawings, 3);
    // Same area and key, but scale 2 needs twice the pixels, so the count goes to 4.
    draw({10, 20, 41, 30}, 2, 2.0f);
    EXPECT_EQ(drawings, 4);
    picture.invalidate();
    draw({10, 20, 41, 30}, 2, 2.0f);
    EXPECT_EQ(drawings, 5);
    // A zero width leaves nothing to paint, so the count stays 5.
    draw({10, 20, 0, 30}, 2); // nothing to draw
    EXPECT_EQ(drawings, 5);
}
