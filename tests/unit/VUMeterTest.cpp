/*
 * Checks which needle frame a VUMeter paints from the mean of its last three pushed dB levels,
 * which sheet it draws from when powered or unpowered, how it fits a non-square area, and when it
 * asks to repaint. Each test builds a meter on two synthetic sheets told apart by a tag value. It
 * pushes levels, renders the meter and reads back which frame of which sheet lies under a probe
 * pixel.
 */
#include "editor/VUMeter.h"
#include "support/RepaintRecorder.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
constexpr juce::uint8 litTag = 0x40;
constexpr juce::uint8 unlitTag = 0xc0;

// Built once and shared by every test, so each Meter gets the same lit image. The unlit sheet
// differs from it only in its tag.
const juce::Image& litSheet()
{
    static const auto sheet = WidgetPainting::makeSheet(5000, 4500, 500, 10, 85, litTag);
    return sheet;
}

const juce::Image& unlitSheet()
{
    static const auto sheet = WidgetPainting::makeSheet(5000, 4500, 500, 10, 85, unlitTag);
    return sheet;
}

// Wraps a VUMeter that already has both sheets and its bounds. litFrame and unlitFrame render
// afresh on each call and read the frame at (50, 50), the centre of the default 100 by 100 area.
struct Meter
{
    VUMeter meter;

    explicit Meter(int width = 100, int height = 100)
    {
        meter.setImages(litSheet(), unlitSheet());
        meter.setBounds(0, 0, width, height);
    }

    // Three pushes fill the averaging window, so the needle then shows that level alone.
    void pushTimes(float level, int times)
    {
        for (int i = 0; i < times; ++i)
            meter.pushLevel(level);
    }

    int litFrame() { return WidgetPainting::frameAt(WidgetPainting::render(meter), 50, 50, litTag); }
    int unlitFrame() { return WidgetPainting::frameAt(WidgetPainting::render(meter), 50, 50, unlitTag); }
};
} // namespace

TEST(VUMeter, ShowsTheFrameOfASteadyLevel)
{
    struct Case
    {
        float levelDb;
        int frame;
    };
    // The expected frames fit -40 to +9 dB mapped linearly onto frames 0 to 84, rounded to nearest
    // and clamped at both ends. For example, -30 dB gives 10 / 49 x 84 = 17.1, so 17, and 0 dB
    // gives 68.6, so 69.
    const Case cases[] = {{-100.0f, 0}, {-40.0f, 0},  {-39.9f, 0}, {-39.6f, 1}, {-30.0f, 17}, {-20.0f, 34},
                          {-12.0f, 48}, {-10.0f, 51}, {-6.0f, 58}, {-3.0f, 63}, {0.0f, 69},   {3.0f, 74},
                          {6.0f, 79},   {8.9f, 84},   {9.0f, 84},  {30.0f, 84}};
    for (const auto& c : cases)
    {
        Meter m;
        m.pushTimes(c.levelDb, 3);
        EXPECT_EQ(m.litFrame(), c.frame) << c.levelDb << " dB";
    }
}

TEST(VUMeter, AveragesTheLastThreeLevels)
{
    Meter m;
    EXPECT_EQ(m.litFrame(), 0); // a new meter reads -40 dB

    // The window starts as three zeros.
    const std::vector<std::pair<float, int>> steps{{-60.0f, 34}, // mean -20
                                                   {-60.0f, 0},  // mean -40
                                                   {-60.0f, 0},  // mean -60
                                                   {0.0f, 0},    // mean -40
                                                   {0.0f, 34},   // mean -20
                                                   {0.0f, 69},   // mean 0
                                                   {-9.0f, 63},  // mean -3
                                                   {-9.0f, 58},  // mean -6
                                                   {-9.0f, 53}}; // mean -9
    for (size_t i = 0; i < steps.size(); ++i)
    {
        m.meter.pushLevel(steps[i].first);
        EXPECT_EQ(m.litFrame(), steps[i].second) << "after push " << i + 1;
    }
}

TEST(VUMeter, RestsOnTheUnlitSheetWhileUnpowered)
{
    Meter m;
    m.pushTimes(0.0f, 3);
    m.meter.setPowered(false);
    EXPECT_EQ(m.unlitFrame(), 0);

    // Levels pushed meanwhile still enter the window: powered again, the needle shows their mean at once.
    m.pushTimes(9.0f, 3);
    // Still frame 0 of the unlit sheet: while unpowered, the needle does not follow the window.
    EXPECT_EQ(m.unlitFrame(), 0);
    m.meter.setPowered(true);
    EXPECT_EQ(m.litFrame(), 84);
}

TEST(VUMeter, PaintsNothingWhenItsSheetIsMissing)
{
    Meter unpoweredWithoutUnlit;
    unpoweredWithoutUnlit.meter.setImages(litSheet(), {});
    unpoweredWithoutUnlit.meter.setPowered(false);
    EXPECT_TRUE(WidgetPainting::isTransparent(WidgetPainting::render(unpoweredWithoutUnlit.meter)));

    Meter poweredWithoutLit;
    poweredWithoutLit.meter.setImages({}, unlitSheet());
    EXPECT_TRUE(WidgetPainting::isTransparent(WidgetPainting::render(poweredWithoutLit.meter)));

    // A meter never given images paints nothing either.
    VUMeter bare;
    bare.setBounds(0, 0, 40, 40);
    EXPECT_TRUE(WidgetPainting::isTransparent(WidgetPainting::render(bare)));
}

TEST(VUMeter, FitsTheSquareFrameCentred)
{
    // A 200 by 100 area holds a 100 by 100 frame from x = 50 to 150. The probes at 52 and 147 fall
    // inside it, while 47 and 152 fall outside, where alpha is 0.
    Meter m(200, 100);
    m.pushTimes(-20.0f, 3);
    const auto image = WidgetPainting::render(m.meter);
    EXPECT_EQ(WidgetPainting::frameAt(image, 52, 50, litTag), 34);
    EXPECT_EQ(WidgetPainting::frameAt(image, 147, 50, litTag), 34);
    EXPECT_EQ(image.getPixelAt(47, 50).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(152, 50).getAlpha(), 0);
}

TEST(VUMeter, LevelsThatAreNotNumbersDoNotStickTheNeedle)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    Meter m;
    m.pushTimes(nan, 3);
    // NaN pushes leave the needle at frame 0, the bottom of the scale.
    EXPECT_EQ(m.litFrame(), 0);
    m.pushTimes(inf, 3);
    EXPECT_EQ(m.litFrame(), 84);
    m.meter.pushLevel(-inf); // next to two +inf: read as -40 and +9, a mean of -7.33 dB
    EXPECT_EQ(m.litFrame(), 56);
    m.pushTimes(0.0f, 3);
    EXPECT_EQ(m.litFrame(), 69);
}

TEST(VUMeter, RepaintsOnlyWhenItsFrameOrSheetChanges)
{
    Meter m;
    RepaintRecorder recorder(m.meter);

    // The meter starts powered, so this call asks for no repaint, and the first request comes from
    // the push below.
    m.meter.setPowered(true);
    m.pushTimes(-40.0f, 1); // the mean of -40, 0 and 0 dB: frame 46
    EXPECT_EQ(recorder.requests, 1);
    m.pushTimes(-40.0f, 2); // frames 23, then 0
    EXPECT_EQ(recorder.requests, 3);
    m.pushTimes(-60.0f, 3); // still frame 0
    m.pushTimes(-39.9f, 3); // -39.9 dB is frame 0 as well
    EXPECT_EQ(recorder.requests, 3);

    m.meter.setPowered(false);
    // A second setPowered(false) changes nothing and must not add a request.
    m.meter.setPowered(false);
    EXPECT_EQ(recorder.requests, 4);
    m.pushTimes(9.0f, 3); // unpowered, the needle rests
    EXPECT_EQ(recorder.requests, 4);
    m.meter.setPowered(true);
    EXPECT_EQ(recorder.requests, 5);
    EXPECT_EQ(m.litFrame(), 84);
}
