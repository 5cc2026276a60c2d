// The painted face: what painting feeds the meters, and a picture of the whole editor at its default size
// (written as k27-editor.png into the test's working folder, to look at after a change to the face).
#include "support/EditorTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using Access = K27GUITestAccess;

namespace
{
constexpr juce::uint8 litTag = 0x40;
constexpr juce::uint8 unlitTag = 0xc0;

struct PanelPainting : ::testing::Test
{
    TempHome home;
    K27CompressorAudioProcessor processor;
    K27GUI gui{processor};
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

TEST_F(PanelPainting, FeedsTheMetersWithTheLouderChannelInDecibels)
{
    paintPanel(3);
    EXPECT_EQ(frameOf(Access::inputMeter(gui), litTag), 0);
    EXPECT_EQ(frameOf(Access::outputMeter(gui), litTag), 0);

    process(0.25f, 0.5f); // -6.02 dB on the louder channel
    ASSERT_FLOAT_EQ(processor.getInputPeak(1), 0.5f);
    paintPanel(3);
    EXPECT_EQ(frameOf(Access::inputMeter(gui), litTag), 58);

    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    paintPanel(1);
    EXPECT_EQ(frameOf(Access::inputMeter(gui), unlitTag), 0);
    EXPECT_EQ(frameOf(Access::outputMeter(gui), unlitTag), 0);
}

TEST_F(PanelPainting, DrawsTheFillAndPlateWithTheMarginOfTheHeight)
{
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
