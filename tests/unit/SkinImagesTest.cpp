#include "editor/SkinImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Expected
{
    const char* name;
    juce::Image (*get)();
    int width;
    int height;
};

// The direction, in degrees clockwise from straight up, of the centroid of the pixels within the ring
// between inner and outer (around the given centre) that pass `select`.
template <typename Select>
float directionOf(const juce::Image::BitmapData& pixels, int left, int top, float cx, float cy, float inner,
                  float outer, int size, Select select)
{
    double sx = 0.0;
    double sy = 0.0;
    int count = 0;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto dx = static_cast<float>(x) + 0.5f - cx;
            const auto dy = static_cast<float>(y) + 0.5f - cy;
            const auto distance = std::hypot(dx, dy);
            if (distance < inner || distance > outer || !select(pixels.getPixelColour(left + x, top + y)))
                continue;
            sx += dx;
            sy += dy;
            ++count;
        }
    }
    if (count == 0)
        return std::nanf("");
    return static_cast<float>(juce::radiansToDegrees(std::atan2(sx, -sy)));
}
} // namespace

TEST(SkinImages, DecodeToTheirSizesWithAlphaAndAreShared)
{
    const Expected images[] = {{"panel", &SkinImages::panelBackground, 1962, 1110},
                               {"knob", &SkinImages::knobSheet, 2000, 6200},
                               {"meter lit", &SkinImages::meterLitSheet, 5000, 4500},
                               {"meter unlit", &SkinImages::meterUnlitSheet, 5000, 4500},
                               {"button face", &SkinImages::buttonFace, 464, 317}};
    for (const auto& e : images)
    {
        const auto first = e.get();
        const auto second = e.get();
        EXPECT_EQ(first.getWidth(), e.width) << e.name;
        EXPECT_EQ(first.getHeight(), e.height) << e.name;
        EXPECT_TRUE(first.hasAlphaChannel()) << e.name;
        EXPECT_EQ(first.getPixelData(), second.getPixelData()) << e.name << " decoded twice";
        EXPECT_EQ(first.getPixelAt(0, 0).getAlpha(), 0) << e.name << " is transparent outside its rounded corners";
    }

    for (const auto& pair : {SkinImages::switchStyleA(), SkinImages::switchStyleB()})
    {
        const auto off = SkinImages::decode(pair.off);
        const auto on = SkinImages::decode(pair.on);
        EXPECT_EQ(off.getBounds(), juce::Rectangle<int>(200, 200));
        EXPECT_EQ(on.getBounds(), juce::Rectangle<int>(200, 200));
        EXPECT_TRUE(off.hasAlphaChannel() && on.hasAlphaChannel());
        EXPECT_EQ(SkinImages::decode(pair.off).getPixelData(), off.getPixelData());
        // Lever down when off, up when on: the opaque tip of the lever reaches beyond the round washer
        // (whose soft shadow is only partly opaque) above the nut when on, below it when off.
        const auto leverAt = [](const juce::Image& image, int y) { return image.getPixelAt(100, y).getAlpha() > 200; };
        EXPECT_FALSE(leverAt(off, 22));
        EXPECT_TRUE(leverAt(on, 22));
        EXPECT_TRUE(leverAt(off, 171));
        EXPECT_FALSE(leverAt(on, 171));
        // The top and bottom of the frame stay clear for the captions drawn above the switches and across
        // their bottom edges.
        for (const auto& image : {off, on})
        {
            for (int y : {12, 182})
            {
                int covered = 0;
                for (int x = 0; x < 200; ++x)
                    covered += image.getPixelAt(x, y).getAlpha() >= 0x40 ? 1 : 0;
                EXPECT_EQ(covered, 0) << "row " << y;
            }
        }
    }
}

TEST(SkinImages, KnobPointerTurnsOneDegreePerFrame)
{
    const auto sheet = SkinImages::knobSheet();
    const juce::Image::BitmapData pixels(sheet, juce::Image::BitmapData::readOnly);
    const auto isPointer = [](juce::Colour c) { return c.getAlpha() == 255 && c.getBrightness() > 0.75f; };

    for (int frame = 0; frame <= 300; ++frame)
    {
        const auto left = 200 * (frame % 10);
        const auto top = 200 * (frame / 10);
        const auto direction = directionOf(pixels, left, top, 100.0f, 100.0f, 20.0f, 72.0f, 200, isPointer);
        EXPECT_NEAR(direction, static_cast<float>(frame) - 150.0f, 1.0f) << "frame " << frame;
        EXPECT_EQ(pixels.getPixelColour(left + 2, top + 2).getAlpha(), 0) << "frame " << frame;
    }

    // Slots after frame 300 are empty.
    EXPECT_EQ(pixels.getPixelColour(200 + 100, 6000 + 100).getAlpha(), 0);
}

TEST(SkinImages, MeterNeedleIsLinearInTheFrameOnBothSheets)
{
    // The needle turns about the bottom centre of the scale window, (250, 400) in each frame, from 45
    // degrees left of straight up (frame 0) to 45 degrees right (frame 84).
    const auto isNeedle = [](juce::Colour c)
    { return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40; };
    for (const auto& sheet : {SkinImages::meterLitSheet(), SkinImages::meterUnlitSheet()})
    {
        const juce::Image::BitmapData pixels(sheet, juce::Image::BitmapData::readOnly);
        for (int frame = 0; frame < 85; ++frame)
        {
            const auto left = 500 * (frame % 10);
            const auto top = 500 * (frame / 10);
            const auto direction = directionOf(pixels, left, top, 250.0f, 400.0f, 80.0f, 200.0f, 500, isNeedle);
            EXPECT_NEAR(direction, -45.0f + 90.0f * static_cast<float>(frame) / 84.0f, 1.0f) << "frame " << frame;
        }
        for (int slot = 85; slot < 90; ++slot)
            EXPECT_EQ(pixels.getPixelColour(500 * (slot % 10) + 250, 500 * (slot / 10) + 250).getAlpha(), 0);
    }
}
