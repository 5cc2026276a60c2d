// The painted face: what painting feeds the meters, and a picture of the whole editor at its default size
// (written as k27-editor.png into the test's working folder, to look at after a change to the face).
#include "support/PanelTest.h"
#include "support/RepaintRecorder.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace EditorTestSupport;
using Access = K27GUITestAccess;

namespace
{
constexpr juce::uint8 litTag = 0x40;
constexpr juce::uint8 unlitTag = 0xc0;

struct PanelPainting : PanelTest
{
    juce::Image litSheet = WidgetPainting::makeSheet(5000, 4500, 500, 10, 85, litTag);
    juce::Image unlitSheet = WidgetPainting::makeSheet(5000, 4500, 500, 10, 85, unlitTag);

    void SetUp() override
    {
        gui.setSize(1000, 577);
        Access::inputMeter(gui).setImages(litSheet, unlitSheet);
        Access::outputMeter(gui).setImages(litSheet, unlitSheet);
        processor.prepareToPlay(48000.0, 256);
    }

    void process(float left, float right)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), left, 256);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(1), right, 256);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
    }

    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            gui.timerCallback();
    }

    void paintPanel(int times)
    {
        juce::Image image(juce::Image::ARGB, gui.getWidth(), gui.getHeight(), true);
        for (int i = 0; i < times; ++i)
        {
            juce::Graphics g(image);
            gui.paint(g);
        }
    }

    int frameOf(VUMeter& meter, juce::uint8 tag)
    {
        const auto image = WidgetPainting::render(meter);
        return WidgetPainting::frameAt(image, image.getWidth() / 2, image.getHeight() / 2, tag);
    }
};
} // namespace

TEST_F(PanelPainting, TheTimerFeedsTheMetersWithTheLouderChannelInDecibels)
{
    tick(3);
    EXPECT_EQ(frameOf(Access::inputMeter(gui), litTag), 0);
    EXPECT_EQ(frameOf(Access::outputMeter(gui), litTag), 0);

    process(0.25f, 0.5f); // -6.02 dB on the louder channel
    ASSERT_FLOAT_EQ(processor.getInputPeak(1), 0.5f);
    paintPanel(3); // painting feeds nothing: one level per tick
    EXPECT_EQ(frameOf(Access::inputMeter(gui), litTag), 0);
    tick(2); // the mean of -60, -6.02 and -6.02 dB
    EXPECT_EQ(frameOf(Access::inputMeter(gui), litTag), 27);
    tick(1);
    EXPECT_EQ(frameOf(Access::inputMeter(gui), litTag), 58);

    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    tick(1);
    EXPECT_EQ(frameOf(Access::inputMeter(gui), unlitTag), 0);
    EXPECT_EQ(frameOf(Access::outputMeter(gui), unlitTag), 0);
}

TEST_F(PanelPainting, NeitherAPaintNorAnIdleTickAsksForAnotherPaint)
{
    RepaintRecorder recorder(gui);
    tick(3); // the meters come to rest on silence
    paintPanel(1);
    recorder.requests = 0;

    for (int i = 0; i < 10; ++i)
    {
        tick(1);
        paintPanel(1);
    }
    EXPECT_EQ(recorder.requests, 0) << "an idle tick asked for a paint";

    // A new level waiting: painting, however often, neither feeds it to the meters nor asks for a paint.
    process(0.5f, 0.5f);
    paintPanel(3);
    EXPECT_EQ(recorder.requests, 0) << "a paint asked for a paint";

    // What changes asks for a paint: the level on the meters, the power on the whole panel.
    tick(2);
    EXPECT_GT(recorder.requests, 0);
    recorder.requests = 0;
    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    tick(1);
    EXPECT_GT(recorder.requests, 0);

    // A switch repaints itself at once; its caption, wider than the switch, follows at the next tick
    // even when the switch's own repaint has painted the panel's new look under it.
    Access::switches(gui)[4]->setToggleState(true, juce::sendNotificationSync);
    paintPanel(1);
    recorder.requests = 0;
    tick(1);
    EXPECT_GT(recorder.requests, 0);
}

TEST_F(PanelPainting, DrawsTheFillAndPlateWithTheMarginOfTheHeight)
{
    paintPanel(1); // at 1000 x 577 first: the new size draws the panel again
    juce::Image image(juce::Image::ARGB, 1000, 600, true);
    gui.setSize(1000, 600);
    {
        juce::Graphics g(image);
        gui.paint(g);
    }
    // The plate covers (12, 12, 976, 576); outside it only the fill shows.
    EXPECT_EQ(image.getPixelAt(5, 300), juce::Colour(0xff19120d));
    EXPECT_EQ(image.getPixelAt(995, 300), juce::Colour(0xff19120d));
    EXPECT_EQ(image.getPixelAt(500, 594), juce::Colour(0xff19120d));
    EXPECT_NE(image.getPixelAt(500, 300), juce::Colour(0xff19120d));
}

namespace
{
bool hasExactColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y) == colour)
                return true;
    return false;
}

juce::Image paintOnly(K27GUI& gui)
{
    juce::Image image(juce::Image::ARGB, gui.getWidth(), gui.getHeight(), true);
    juce::Graphics g(image);
    gui.paint(g);
    return image;
}
} // namespace

TEST_F(PanelPainting, CaptionsShowThePowerAndTheSwitchStates)
{
    const juce::Colour white(0xffffffff);
    const juce::Colour inactive(0xff7e7264);
    const auto inputCaption = Access::knobCell(gui, input).toNearestInt().withHeight(40).translated(0, -20);
    auto& softClip = *Access::switches(gui)[5];    // on by default
    auto& transformer = *Access::switches(gui)[4]; // off by default
    ASSERT_TRUE(softClip.getToggleState());
    ASSERT_FALSE(transformer.getToggleState());
    // The middle of the caption: neighbouring captions reach a little under each switch.
    const auto captionUnder = [](ToggleSwitch& s)
    { return juce::Rectangle<int>(s.getBounds().getCentreX() - 10, s.getBottom() - 10, 20, 30); };

    auto image = paintOnly(gui);
    EXPECT_TRUE(hasExactColour(image, inputCaption, white));
    EXPECT_TRUE(hasExactColour(image, captionUnder(softClip), white));
    EXPECT_FALSE(hasExactColour(image, captionUnder(transformer), white));

    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    image = paintOnly(gui);
    EXPECT_FALSE(hasExactColour(image, inputCaption, white));
    EXPECT_TRUE(hasExactColour(image, inputCaption, inactive));
    EXPECT_FALSE(hasExactColour(image, captionUnder(softClip), white));

    // Powered again with the transformer switched on: its caption lights.
    StateTestSupport::setRaw(processor, ParamIDs::power, 1.0f);
    StateTestSupport::setRaw(processor, ParamIDs::transformer, 1.0f);
    image = paintOnly(gui);
    EXPECT_TRUE(hasExactColour(image, inputCaption, white));
    EXPECT_TRUE(hasExactColour(image, captionUnder(transformer), white));
}

TEST_F(PanelPainting, CharacterButtonsShowTheSelectionWhilePowered)
{
    const juce::Colour white(0xffffffff);
    const auto buttons = Access::characterButtons(gui);
    const auto selected = [&buttons, white]
    {
        std::vector<size_t> lit;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (hasExactColour(WidgetPainting::render(*buttons[i]), {0, 0, 1000, 1000}, white))
                lit.push_back(i);
        return lit;
    };

    StateTestSupport::setRaw(processor, ParamIDs::tubeCharacter, 1.0f);
    gui.updateCharacterButtons();
    EXPECT_EQ(selected(), std::vector<size_t>{1});

    StateTestSupport::setRaw(processor, ParamIDs::tubeCharacter, 3.0f);
    gui.timerCallback();
    EXPECT_EQ(selected(), std::vector<size_t>{3});

    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    gui.timerCallback();
    EXPECT_TRUE(selected().empty());
}

TEST(EditorPicture, RendersTheWholeEditorAtItsDefaultSize)
{
    TempHome home;
    K27CompressorAudioProcessor processor;
    K27CompressorAudioProcessorEditor editor(processor, [](juce::Rectangle<int>)
                                             { return juce::Rectangle<int>(0, 0, 1920, 1040); });
    ASSERT_EQ(editor.getWidth(), 892);
    ASSERT_EQ(editor.getHeight(), 572);

    const auto image = editor.createComponentSnapshot(editor.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(3, 3), juce::Colour(0xff0a0b0c));      // the preset bar
    EXPECT_EQ(image.getPixelAt(3, 57 + 3), juce::Colour(0xff19120d)); // the panel's fill around the plate

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("k27-editor.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}
