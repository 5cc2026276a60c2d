// Pictures of the whole editor with the embedded skin at each display size of the preset bar on a
// 1920 x 1080 display, written as k27-editor-<percent>.png into the test's working folder, to look at after a
// change to the artwork; also k27-editor-100-off.png with the power off, at 50 % and 75 % the switches and
// at 75 % the input meter enlarged three times (k27-editor-<percent>-switches.png, k27-editor-75-meter.png),
// and the editor at a size of other proportions that a host may give it (k27-editor-1300x666.png).
#include "support/EditorTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
struct DisplaySize
{
    MenuBar::GuiScalePreset preset;
    const char* name;
};

const juce::Rectangle<int> fullHdDisplay{0, 0, 1920, 1080};

void writePicture(const juce::Image& image, const juce::String& fileName)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(fileName);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk()) << fileName;
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out)) << fileName;
}

// The area of the picture enlarged three times, pixel for pixel, so that single pixels can be seen.
juce::Image enlargedCrop(const juce::Image& image, juce::Rectangle<int> area)
{
    constexpr int factor = 3;
    area = area.getIntersection(image.getBounds());
    juce::Image crop(juce::Image::ARGB, juce::jmax(1, area.getWidth() * factor),
                     juce::jmax(1, area.getHeight() * factor), true);
    juce::Graphics g(crop);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image.getClippedImage(area), juce::AffineTransform::scale(static_cast<float>(factor)));
    return crop;
}

// The number of distinct colours in a row of the image: a skinned editor shows many, a blank one few.
int coloursAlong(const juce::Image& image, int y)
{
    juce::SortedSet<juce::uint32> colours;
    for (int x = 0; x < image.getWidth(); ++x)
        colours.add(image.getPixelAt(x, y).getARGB());
    return colours.size();
}

struct EditorPictures : ::testing::Test
{
    TempHome home;
    K27CompressorAudioProcessor processor;

    void SetUp() override
    {
        // A steady level on both meters (input about -6 dB) and each switch style shown on and off.
        processor.prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> buffer(2, 256);
        for (int i = 0; i < 256; ++i)
            buffer.setSample(0, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
        buffer.copyFrom(1, 0, buffer, 0, 0, 256);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        StateTestSupport::setRaw(processor, ParamIDs::transformer, 1.0f);
    }

    // Paints the editor three times, so that the meters show the mean of three equal levels.
    static juce::Image snapshot(K27CompressorAudioProcessorEditor& editor)
    {
        juce::Image image;
        for (int i = 0; i < 3; ++i)
            image = editor.createComponentSnapshot(editor.getLocalBounds());
        return image;
    }
};
} // namespace

TEST_F(EditorPictures, ShowTheWholeEditorAtEveryDisplaySize)
{
    const DisplaySize sizes[] = {{MenuBar::scale50, "50"},
                                 {MenuBar::scale75, "75"},
                                 {MenuBar::scale100, "100"},
                                 {MenuBar::scale125, "125"},
                                 {MenuBar::scale150, "150"}};
    K27CompressorAudioProcessorEditor editor(processor, [](juce::Rectangle<int>) { return fullHdDisplay; });

    int previousWidth = 0;
    for (const auto& size : sizes)
    {
        editor.applyGuiScalePreset(size.preset);
        EXPECT_GT(editor.getWidth(), previousWidth) << size.name << " %";
        previousWidth = editor.getWidth();

        const auto image = snapshot(editor);
        ASSERT_EQ(image.getBounds(), editor.getLocalBounds()) << size.name << " %";
        EXPECT_GT(coloursAlong(image, image.getHeight() / 2), 50) << size.name << " %: the skin is missing";
        writePicture(image, "k27-editor-" + juce::String(size.name) + ".png");

        auto& panel = K27EditorTestAccess::panel(editor);
        if (size.preset == MenuBar::scale50 || size.preset == MenuBar::scale75)
        {
            // The switches with the section's caption above them and theirs below.
            const auto switches = K27GUITestAccess::switches(panel);
            const auto switchRow = switches.front()->getBounds().getUnion(switches.back()->getBounds());
            const auto switchArea = editor.getLocalArea(
                &panel, switchRow.expanded(16, 4).withTrimmedBottom(-12).withTop(switchRow.getY() - 30));
            writePicture(enlargedCrop(image, switchArea), "k27-editor-" + juce::String(size.name) + "-switches.png");
        }
        if (size.preset == MenuBar::scale75)
        {
            auto& meter = K27GUITestAccess::inputMeter(panel);
            const auto meterArea = editor.getLocalArea(&panel, meter.getBounds()).expanded(4);
            writePicture(enlargedCrop(image, meterArea), "k27-editor-75-meter.png");
        }
    }
}

TEST_F(EditorPictures, ShowTheEditorSwitchedOff)
{
    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    K27CompressorAudioProcessorEditor editor(processor, [](juce::Rectangle<int>) { return fullHdDisplay; });
    editor.applyGuiScalePreset(MenuBar::scale100);
    writePicture(snapshot(editor), "k27-editor-100-off.png");
}

// A host that applies no size limits may make the window wider than the design: the panel keeps its
// proportions in the middle, and the panel's dark fill is on either side of it.
TEST_F(EditorPictures, ShowTheEditorAtASizeOfOtherProportions)
{
    K27CompressorAudioProcessorEditor editor(processor, [](juce::Rectangle<int>) { return fullHdDisplay; });
    editor.setBounds(0, 0, 1300, 666);
    const auto image = snapshot(editor);
    writePicture(image, "k27-editor-1300x666.png");

    const auto panel = K27EditorTestAccess::panel(editor).getBounds();
    ASSERT_GT(panel.getX(), 2);
    const auto middle = (panel.getY() + panel.getBottom()) / 2;
    EXPECT_EQ(image.getPixelAt(panel.getX() / 2, middle), K27GUI::fillColour()) << "left of the panel";
    EXPECT_EQ(image.getPixelAt((panel.getRight() + 1300) / 2, middle), K27GUI::fillColour()) << "right of it";
}
