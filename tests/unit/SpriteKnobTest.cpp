#include "editor/SpriteKnob.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr juce::uint8 sheetTag = 0x50;

const juce::Image& knobSheet()
{
    static const auto sheet = WidgetPainting::makeSheet(2000, 6200, 200, 10, 301, sheetTag);
    return sheet;
}

struct KnobAt
{
    SpriteKnob knob;

    KnobAt(int width, int height, double minimum = 0.0, double maximum = 1.0)
    {
        knob.setRange(minimum, maximum);
        knob.setSpriteSheet(knobSheet());
        knob.setBounds(0, 0, width, height);
    }

    juce::Image paintAt(double value)
    {
        knob.setValue(value, juce::dontSendNotification);
        return WidgetPainting::render(knob);
    }
};

// The centre of tick i of a knob of the given size, at `along` pixels from the tick radius outwards.
juce::Point<int> tickPoint(int width, int height, int tick, float along)
{
    const auto radius = static_cast<float>(juce::jmin(width, height)) * 0.42f + 3.0f + along;
    const auto angle = juce::degreesToRadians(-240.0f + 30.0f * static_cast<float>(tick));
    return {static_cast<int>(std::floor(static_cast<float>(width) / 2.0f + std::cos(angle) * radius)),
            static_cast<int>(std::floor(static_cast<float>(height) / 2.0f + std::sin(angle) * radius))};
}
} // namespace

TEST(SpriteKnob, ShowsTheFrameOfItsValue)
{
    struct Case
    {
        double proportion;
        int frame;
    };
    const Case cases[] = {{0.0, 0},   {0.0016, 0},      {0.0017, 1},   {0.1, 30},     {0.25, 75},
                          {0.5, 150}, {2.0 / 3.0, 200}, {0.9983, 299}, {0.9984, 300}, {1.0, 300}};

    KnobAt k(100, 100);
    for (const auto& c : cases)
    {
        const auto image = k.paintAt(c.proportion);
        EXPECT_EQ(WidgetPainting::frameAt(image, 50, 50, sheetTag), c.frame) << "proportion " << c.proportion;
    }

    // Values outside the range are held at its ends by the slider.
    EXPECT_EQ(WidgetPainting::frameAt(k.paintAt(-5.0), 50, 50, sheetTag), 0);
    EXPECT_EQ(WidgetPainting::frameAt(k.paintAt(7.0), 50, 50, sheetTag), 300);
}

TEST(SpriteKnob, FollowsTheSkewOfItsRange)
{
    KnobAt k(100, 100);
    k.knob.setRange(20.0, 20000.0);
    k.knob.setSkewFactorFromMidPoint(640.0);
    EXPECT_EQ(WidgetPainting::frameAt(k.paintAt(20.0), 50, 50, sheetTag), 0);
    EXPECT_EQ(WidgetPainting::frameAt(k.paintAt(640.0), 50, 50, sheetTag), 150);
    EXPECT_EQ(WidgetPainting::frameAt(k.paintAt(20000.0), 50, 50, sheetTag), 300);
}

TEST(SpriteKnob, FitsTheFrameToTheShorterSideAtNinetyPercent)
{
    // 200 x 100: the frame is fitted to 100 x 100, centred at x 50, and shrunk to 90 x 90 at (55, 5).
    KnobAt k(200, 100);
    const auto image = k.paintAt(0.5);
    EXPECT_EQ(WidgetPainting::frameAt(image, 57, 20, sheetTag), 150);
    EXPECT_EQ(WidgetPainting::frameAt(image, 142, 80, sheetTag), 150);
    EXPECT_EQ(WidgetPainting::frameAt(image, 70, 7, sheetTag), 150);
    EXPECT_EQ(WidgetPainting::frameAt(image, 70, 92, sheetTag), 150);
    for (auto outside : {juce::Point<int>(52, 20), juce::Point<int>(147, 80), juce::Point<int>(70, 2),
                         juce::Point<int>(30, 50), juce::Point<int>(170, 50)})
        EXPECT_EQ(image.getPixelAt(outside.x, outside.y).getAlpha(), 0) << outside.toString();
}

TEST(SpriteKnob, DrawsElevenTicksUnderTheFrame)
{
    // Without a sheet only the ticks show: at 200 x 200 they start 87 pixels from the centre, 30 degrees
    // apart from the lower left to the lower right; the three major ones are 6 long, the others 3.5.
    SpriteKnob knob;
    knob.setBounds(0, 0, 200, 200);
    const auto image = WidgetPainting::render(knob);

    for (int tick = 0; tick <= 10; ++tick)
    {
        const bool major = tick % 5 == 0;
        const auto start = tickPoint(200, 200, tick, 1.5f);
        const auto beyondMinor = tickPoint(200, 200, tick, 5.0f);

        const auto colour = image.getPixelAt(start.x, start.y);
        EXPECT_GT(colour.getAlpha(), 0x08) << "tick " << tick;
        EXPECT_LE(colour.getAlpha(), major ? 0xa8 : 0x88) << "tick " << tick;
        EXPECT_NEAR(colour.getRed(), 0xc8, 6) << "tick " << tick;
        EXPECT_EQ(colour.getRed(), colour.getBlue()) << "tick " << tick;
        EXPECT_EQ(image.getPixelAt(beyondMinor.x, beyondMinor.y).getAlpha() > 0, major) << "tick " << tick;
    }

    // Nothing between the ticks, below the knob (where the sweep leaves its gap) or in its middle.
    for (int tick = 0; tick < 10; ++tick)
    {
        const auto radius = 90.0f;
        const auto angle = juce::degreesToRadians(-240.0f + 30.0f * static_cast<float>(tick) + 15.0f);
        EXPECT_EQ(image
                      .getPixelAt(static_cast<int>(100.0f + std::cos(angle) * radius),
                                  static_cast<int>(100.0f + std::sin(angle) * radius))
                      .getAlpha(),
                  0);
    }
    EXPECT_EQ(image.getPixelAt(100, 190).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(100, 100).getAlpha(), 0);

    // The frame covers the ticks' inner ends and is drawn at full opacity, not at the ticks' alpha.
    knob.setSpriteSheet(knobSheet());
    const auto withFrame = WidgetPainting::render(knob);
    EXPECT_EQ(WidgetPainting::frameAt(withFrame, 100, 100, sheetTag), 0);
    const auto underFrame = tickPoint(200, 200, 5, 1.0f);
    EXPECT_EQ(WidgetPainting::frameAt(withFrame, underFrame.x, underFrame.y, sheetTag), 0);
}

TEST(SpriteKnob, ATicksRadiusFollowsTheShorterSide)
{
    SpriteKnob knob;
    knob.setBounds(0, 0, 200, 100);
    const auto image = WidgetPainting::render(knob);
    // Radius 45 around (100, 50): the top tick starts at (100, 5), the lower-left one near (77, 89).
    EXPECT_GT(image.getPixelAt(99, 3).getAlpha() + image.getPixelAt(100, 3).getAlpha(), 0);
    const auto lowerLeft = tickPoint(200, 100, 0, 1.0f);
    EXPECT_GT(image.getPixelAt(lowerLeft.x, lowerLeft.y).getAlpha(), 0);
}

TEST(SpriteKnob, PaintsNothingWithoutArea)
{
    for (auto size : {juce::Point<int>(0, 100), juce::Point<int>(100, 0), juce::Point<int>(0, 0)})
    {
        KnobAt k(size.x, size.y);
        juce::Image image(juce::Image::ARGB, 100, 100, true);
        juce::Graphics g(image);
        k.knob.paint(g);
        EXPECT_TRUE(WidgetPainting::isTransparent(image)) << size.toString();
    }
}

TEST(SpriteKnob, IgnoresASheetTooSmallForTheFrame)
{
    // A sheet without room for the wanted frame shows nothing rather than part of another frame.
    SpriteKnob knob;
    knob.setRange(0.0, 1.0);
    knob.setSpriteSheet(WidgetPainting::makeSheet(2000, 200, 200, 10, 10, sheetTag));
    knob.setBounds(0, 0, 100, 100);
    knob.setValue(0.01, juce::dontSendNotification); // frame 3: in the sheet
    EXPECT_EQ(WidgetPainting::frameAt(WidgetPainting::render(knob), 50, 50, sheetTag), 3);
    knob.setValue(0.5, juce::dontSendNotification); // frame 150: beyond it
    EXPECT_EQ(WidgetPainting::render(knob).getPixelAt(50, 50).getAlpha(), 0);
}
