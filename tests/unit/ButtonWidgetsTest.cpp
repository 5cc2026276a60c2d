/*
 * Renders the editor's three button widgets into images with WidgetPainting::render and checks
 * chosen pixels against expected colours, never against stored reference images. `near` compares
 * colours channel by channel with a small tolerance, `hasPixel` searches a whole render for a
 * matching pixel, and `sameImages` compares two renders pixel for pixel. Without a face image
 * loaded, the renders show `grey` wherever no overlay, text or symbol is drawn, so expected
 * colours are built by overlaying the drawn colour on it. The toggle-switch tests feed the widget
 * PNG data made on the fly by `solidPng`.
 */
#include "editor/ImagePowerButton.h"
#include "editor/ImageTextButton.h"
#include "editor/ToggleSwitch.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The colour a render shows beneath overlays and symbols when no face image is loaded; expected
// colours are this grey overlaid with what the widget draws.
const juce::Colour grey(0xff555555);

::testing::AssertionResult near(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // Each of the four 8-bit channels (blue, green, red, alpha) must lie within `tolerance`. With
    // the default of 3, 0xff555555 against 0xff585555 passes (red differs by 3), while 0xff595555
    // fails.
    const auto a = actual.getARGB();
    const auto e = expected.getARGB();
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xffu) - static_cast<int>((e >> shift) & 0xffu)) > tolerance)
            return ::testing::AssertionFailure()
                   << actual.toDisplayString(true) << " is not near " << expected.toDisplayString(true);
    return ::testing::AssertionSuccess();
}

bool hasPixel(const juce::Image& image, const std::function<bool(juce::Colour)>& predicate)
{
    // Stops at the first matching pixel, so a render holding even one pixel of the sought colour
    // is enough.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate(image.getPixelAt(x, y)))
                return true;
    return false;
}

bool sameImages(const juce::Image& a, const juce::Image& b)
{
    // Bounds first, so two renders of different sizes count as different without reading any
    // pixel.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// PNG data of a solid image, kept for the whole run: the image cache keys decoded images by address.
const juce::MemoryBlock& solidPng(juce::Colour colour)
{
    // std::map keeps each node in place when others are inserted, so the reference returned for a
    // colour stays valid and keeps the same address for the whole run.
    static std::map<juce::uint32, juce::MemoryBlock> blocks;
    auto& block = blocks[colour.getARGB()];
    // Encoded once per colour; later calls with the same colour return the same block.
    if (block.isEmpty())
    {
        // A 16 x 16 solid image: the toggle tests stretch it over larger bounds and expect the
        // same colour at every corner.
        juce::Image image(juce::Image::ARGB, 16, 16, false);
        image.clear(image.getBounds(), colour);
        juce::MemoryOutputStream out(block, false);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    return block;
}
} // namespace

TEST(ImageTextButton, OverlayFollowsTheButtonState)
{
    struct Case
    {
        juce::Button::ButtonState state;
        juce::Colour centre;
    };
    // Held down wins over the mouse being over it (a held button is also "over").
    const Case cases[] = {{juce::Button::buttonNormal, grey},
                          {juce::Button::buttonOver, grey.overlaidWith(juce::Colour(0x14ffffff))},
                          {juce::Button::buttonDown, grey.overlaidWith(juce::Colour(0x59000000))}};

    for (const auto& c : cases)
    {
        ImageTextButton button("Button");
        button.setBounds(0, 0, 60, 30);
        button.setState(c.state);
        const auto image = WidgetPainting::render(button);
        EXPECT_TRUE(near(image.getPixelAt(30, 15), c.centre)) << "state " << static_cast<int>(c.state);
        // The top-left pixel lies outside the rounded corner, so it is mostly transparent whatever
        // the state.
        EXPECT_LT(image.getPixelAt(0, 0).getAlpha(), 0x60) << "rounded corner";
    }
}

TEST(ImageTextButton, StretchesItsFaceOverTheWholeButton)
{
    ImageTextButton button("Button");
    // With the face image loaded, the stretched face covers the centre and points two pixels from
    // each edge, so all of them are close to opaque.
    button.loadFaceImage();
    button.setBounds(0, 0, 60, 30);
    const auto normal = WidgetPainting::render(button);
    for (auto p : {juce::Point<int>(30, 15), juce::Point<int>(2, 15), juce::Point<int>(57, 15), juce::Point<int>(30, 2),
                   juce::Point<int>(30, 27)})
        EXPECT_GT(normal.getPixelAt(p.x, p.y).getAlpha(), 0xc0) << p.toString();
    EXPECT_FALSE(near(normal.getPixelAt(30, 15), grey, 8)) << "the face, not the grey stand-in";

    button.setState(juce::Button::buttonDown);
    const auto down = WidgetPainting::render(button);
    // The down overlay darkens the face, so the centre gets less bright than it is in the normal
    // state.
    EXPECT_LT(down.getPixelAt(30, 15).getBrightness(), normal.getPixelAt(30, 15).getBrightness());
}

TEST(ImageTextButton, DrawsItsTextInsideTheInset)
{
    // Red within loose limits, so anti-aliased text pixels that still lean red count as text.
    const auto isRed = [](juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90; };

    ImageTextButton button("Button");
    button.setButtonText("Hot");
    button.setTextColour(juce::Colours::red);
    button.setTextHeight(18.0f);
    button.setBounds(0, 0, 82, 40);
    EXPECT_TRUE(hasPixel(WidgetPainting::render(button), isRed));

    // Eight pixels wide leaves no room inside the 4-pixel inset: the face shows, the text does not.
    button.setBounds(0, 0, 8, 40);
    const auto narrow = WidgetPainting::render(button);
    EXPECT_FALSE(hasPixel(narrow, isRed));
    button.setButtonText({});
    // Clearing the text gives the same render, so not even a faint anti-aliased trace of it was
    // drawn at this width.
    EXPECT_TRUE(sameImages(narrow, WidgetPainting::render(button)));
}

TEST(ImagePowerButton, SymbolColourFollowsStateAndEnablement)
{
    struct Case
    {
        const char* name;
        bool on;
        bool enabled;
        bool parentEnabled;
        juce::uint32 lamp;
        juce::uint32 drawn;
    };
    // Each row gives the lamp colour set and the colour expected to be drawn. While on and enabled
    // the lamp colour is drawn as is; while off a fixed faint white is drawn, whatever the lamp;
    // when the button or its parent is disabled, the lamp's red, green and blue are drawn at alpha
    // 0x59.
    const Case cases[] = {
        {"on", true, true, true, 0xfaffffff, 0xfaffffff},
        {"on, dimmed lamp", true, true, true, 0x96ffffff, 0x96ffffff},
        {"off", false, true, true, 0xfaffffff, 0x73ffffff},
        {"off ignores the lamp colour", false, true, true, 0xffff0000, 0x73ffffff},
        {"on, disabled", true, false, true, 0xffff0000, 0x59ff0000},
        {"off, disabled", false, false, true, 0xfaffffff, 0x59ffffff},
        {"on, parent disabled", true, true, false, 0xfa00ff00, 0x5900ff00},
    };

    for (const auto& c : cases)
    {
        juce::Component parent;
        ImagePowerButton button("PowerButton");
        parent.addAndMakeVisible(button);
        // Disabling the parent alone is enough to draw the symbol as disabled, as the last row
        // shows.
        parent.setEnabled(c.parentEnabled);
        button.setEnabled(c.enabled);
        button.setToggleState(c.on, juce::dontSendNotification);
        button.setLampColour(juce::Colour(c.lamp));
        button.setBounds(0, 0, 100, 60);

        // The bar of the symbol runs down the middle, 2.805 pixels thick, from y 17.3 to 28.3.
        const auto image = WidgetPainting::render(button);
        // Columns 49 and 50 at y 23 lie fully inside the bar, so both show the drawn colour over
        // the grey without edge blending.
        const auto expected = grey.overlaidWith(juce::Colour(c.drawn));
        EXPECT_TRUE(near(image.getPixelAt(49, 23), expected)) << c.name;
        EXPECT_TRUE(near(image.getPixelAt(50, 23), expected)) << c.name;
    }
}

TEST(ImagePowerButton, SymbolGeometry)
{
    ImagePowerButton button("PowerButton");
    button.setToggleState(true, juce::dontSendNotification);
    button.setLampColour(juce::Colours::white);
    // A power button toggles itself when clicked.
    EXPECT_TRUE(button.getClickingTogglesState());

    // 100 x 60: box 33, radius 11.55, thickness 2.805 around (50, 30).
    button.setBounds(0, 0, 100, 60);
    auto image = WidgetPainting::render(button);
    // The circle's bottom lies at y 30 + 11.55 = 41.55, and half the stroke, about 1.4, reaches up
    // over y 41.
    EXPECT_TRUE(near(image.getPixelAt(50, 41), juce::Colours::white)) << "bottom of the circle";
    // The centre of pixel (57, 21) lies 7.5 right of and 8.5 above the centre: radius about 11.3
    // and about 41 degrees from the top, on the stroke.
    EXPECT_TRUE(near(image.getPixelAt(57, 21), juce::Colours::white)) << "circle 41 degrees right of the top";
    EXPECT_TRUE(near(image.getPixelAt(53, 19), grey)) << "the gap around the top";
    // The bar is centred on x 50 and 2.805 wide, so it runs from x 48.6 to 51.4 and covers about
    // 0.4 of column 48. That gives a red of about 0x55 + 0.4 x (0xff - 0x55), roughly 153, clear
    // of both the grey and the full white.
    const auto edge = image.getPixelAt(48, 23).getRed();
    EXPECT_GT(edge, 0x55 + 20) << "a thickness above 2.8 reaches into the next column";
    EXPECT_LT(edge, 0xff - 20);
    // The bar ends at y 28.3, so y 31 at the centre shows the grey.
    EXPECT_TRUE(near(image.getPixelAt(50, 31), grey)) << "the bar stops above the centre";

    // 30 x 30: box 16.5, so the automatic thickness is held at 2: exactly two columns.
    button.setBounds(0, 0, 30, 30);
    image = WidgetPainting::render(button);
    // A two-pixel bar centred on x 15 fills columns 14 and 15 exactly, so their neighbours 13 and
    // 16 stay grey, with no partial cover.
    EXPECT_TRUE(near(image.getPixelAt(14, 11), juce::Colours::white));
    EXPECT_TRUE(near(image.getPixelAt(15, 11), juce::Colours::white));
    EXPECT_TRUE(near(image.getPixelAt(13, 11), grey));
    EXPECT_TRUE(near(image.getPixelAt(16, 11), grey));
}

TEST(ToggleSwitch, ShowsTheImageOfItsStateStretched)
{
    const auto& off = solidPng(juce::Colours::blue);
    const auto& on = solidPng(juce::Colours::green);

    ToggleSwitch toggle("Button");
    EXPECT_TRUE(toggle.getClickingTogglesState());
    // Sizes are passed as int, so each PNG block's size is narrowed to the type setImages takes.
    toggle.setImages(off.getData(), static_cast<int>(off.getSize()), on.getData(), static_cast<int>(on.getSize()));
    toggle.setBounds(0, 0, 40, 30);

    for (bool state : {false, true})
    {
        toggle.setToggleState(state, juce::dontSendNotification);
        const auto image = WidgetPainting::render(toggle);
        const auto expected = state ? juce::Colours::green : juce::Colours::blue;
        // The four corners and the centre of a 40 x 30 switch: the 16 x 16 image fills the whole
        // bounds, not only a part of it.
        for (auto p : {juce::Point<int>(0, 0), juce::Point<int>(39, 29), juce::Point<int>(20, 15),
                       juce::Point<int>(39, 0), juce::Point<int>(0, 29)})
            EXPECT_TRUE(near(image.getPixelAt(p.x, p.y), expected)) << "state " << state << " at " << p.toString();
    }
}

TEST(ToggleSwitch, PaintsNothingWhenTheImageOfItsStateIsMissing)
{
    const auto& off = solidPng(juce::Colours::blue);
    const char notAPng[] = "this is not an image, just some bytes";

    struct Case
    {
        const char* name;
        const void* onData;
        int onSize;
    };
    // Each case leaves the off image valid and breaks only the on image: no data, bytes that do
    // not decode, or a valid PNG with a size of -1 or 0.
    const Case cases[] = {{"no data", nullptr, 0},
                          {"not an image", notAPng, static_cast<int>(sizeof(notAPng))},
                          {"negative size", off.getData(), -1},
                          {"zero size", off.getData(), 0}};

    for (const auto& c : cases)
    {
        ToggleSwitch toggle("Button");
        toggle.setImages(off.getData(), static_cast<int>(off.getSize()), c.onData, c.onSize);
        toggle.setBounds(0, 0, 20, 20);

        toggle.setToggleState(true, juce::dontSendNotification);
        // With no usable image for its state, the switch draws nothing, and the off image is not
        // shown in its place.
        EXPECT_TRUE(WidgetPainting::isTransparent(WidgetPainting::render(toggle))) << c.name;
        toggle.setToggleState(false, juce::dontSendNotification);
        // The off image still shows, so a bad on image does not spoil the valid one.
        EXPECT_TRUE(near(WidgetPainting::render(toggle).getPixelAt(10, 10), juce::Colours::blue)) << c.name;
    }
}
