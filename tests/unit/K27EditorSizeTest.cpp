// The editor window's size: limits and aspect ratio from the display and the product record, the
// display-size presets, and the size remembered in the processor.
#include "support/EditorTestSupport.h"
#include "support/PanelArtwork.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
// Each test gets its own TempHome and a fresh processor; editors opened through the fixture share
// that processor, so a size or flag one opening stores is what the next opening reads.
struct EditorSize : ::testing::Test
{
    TempHome home;
    K27CompressorAudioProcessor processor;

    // The lambda ignores the rectangle it is asked about and always answers with displayArea, so
    // every size and limit the editor computes rests on that area and not on the machine's
    // screens.
    std::unique_ptr<K27CompressorAudioProcessorEditor> open(juce::Rectangle<int> displayArea)
    {
        return std::make_unique<K27CompressorAudioProcessorEditor>(processor, [displayArea](juce::Rectangle<int>)
                                                                   { return displayArea; });
    }

    // Writes the width and height before raising the flag; the tests show an opening ignores both
    // values while the flag is false.
    void saveSize(float width, float height)
    {
        processor.savedWindowWidth.store(width);
        processor.savedWindowHeight.store(height);
        processor.savedWindowSizeSet.store(true);
    }

    // Rounds the processor's stored floats to whole pixels as a rectangle at the origin, so it
    // compares directly with sizeOf.
    juce::Rectangle<int> savedSize() const
    {
        return {0, 0, juce::roundToInt(processor.savedWindowWidth.load()),
                juce::roundToInt(processor.savedWindowHeight.load())};
    }
};

juce::Rectangle<int> sizeOf(const juce::Component& c)
{
    return {0, 0, c.getWidth(), c.getHeight()};
}

// Not a real rectangle: x and y carry the minimum width and height, width and height the maximum,
// e.g. {540, 346, 1780, 1141} on a 1920 x 1040 display.
juce::Rectangle<int> limitsOf(K27CompressorAudioProcessorEditor& editor)
{
    auto* constrainer = editor.getConstrainer();
    return {constrainer->getMinimumWidth(), constrainer->getMinimumHeight(), constrainer->getMaximumWidth(),
            constrainer->getMaximumHeight()};
}
} // namespace

TEST_F(EditorSize, DisplaySizesOnDifferentDisplays)
{
    struct Row
    {
        int displayWidth, displayHeight;
        std::array<std::pair<int, int>, 5> sizes; // 50 %, 75 %, 100 %, 125 %, 150 %
        juce::Rectangle<int> limits;              // minimum width and height, maximum width and height
    };
    // The 100 % size is 0.55 of the display height at 1.56:1: 0.55 * 1040 = 572 and 572 * 1.56 =
    // 892.32, so 892 x 572, and 150 % is 1338 x 858. Larger presets stop at the maximum (1780 x
    // 1141 on 2560 x 1400; 1366 x 876 on 1366 x 728, with 1366 / 1.56 = 875.6). On 1920 x 300
    // every preset is 468 x 300 (300 * 1.56), below the 540 x 346 minimum the limits keep.
    const Row rows[] = {
        {1920, 1040, {{{540, 346}, {669, 429}, {892, 572}, {1115, 715}, {1338, 858}}}, {540, 346, 1780, 1141}},
        {2560, 1400, {{{601, 385}, {901, 578}, {1201, 770}, {1501, 962}, {1780, 1141}}}, {540, 346, 1780, 1141}},
        {1366, 728, {{{540, 346}, {540, 346}, {624, 400}, {780, 500}, {936, 600}}}, {540, 346, 1366, 876}},
        {800, 500, {{{540, 346}, {540, 346}, {540, 346}, {675, 433}, {771, 494}}}, {540, 346, 800, 513}},
        {500, 400, {{{500, 321}, {500, 321}, {500, 321}, {500, 321}, {500, 321}}}, {500, 321, 500, 321}},
        {1920, 300, {{{468, 300}, {468, 300}, {468, 300}, {468, 300}, {468, 300}}}, {540, 346, 1780, 1141}},
    };
    const std::array<MenuBar::GuiScalePreset, 5> presets{MenuBar::scale50, MenuBar::scale75, MenuBar::scale100,
                                                         MenuBar::scale125, MenuBar::scale150};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.displayWidth) + " x " + juce::String(row.displayHeight));
        // Clears the flag so that each row opens as a first opening, not at the size the previous
        // row's presets saved.
        processor.savedWindowSizeSet.store(false);
        auto editor = open({0, 0, row.displayWidth, row.displayHeight});
        // With nothing saved and no stored default, the opening size is the 100 % entry, sizes[2].
        EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, row.sizes[2].first, row.sizes[2].second));
        EXPECT_EQ(limitsOf(*editor), row.limits);
        for (size_t i = 0; i < presets.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Choosing a preset resizes the editor, saves that size in the processor, raises the
            // flag and marks the preset as current in the bar.
            editor->applyGuiScalePreset(presets[i]);
            const juce::Rectangle<int> expected{0, 0, row.sizes[i].first, row.sizes[i].second};
            EXPECT_EQ(sizeOf(*editor), expected);
            EXPECT_EQ(savedSize(), expected);
            EXPECT_TRUE(processor.savedWindowSizeSet.load());
            EXPECT_EQ(K27EditorTestAccess::menuBar(*editor).currentGuiScalePreset, presets[i]);
        }
    }
}

TEST_F(EditorSize, KeepsTheAspectRatioWithinTheLimits)
{
    auto editor = open({0, 0, 1920, 1040});
    EXPECT_TRUE(editor->isResizable());
    // The expected value is 1.56f widened to double, which differs from the double literal 1.56 in
    // its low bits.
    EXPECT_DOUBLE_EQ(editor->getConstrainer()->getFixedAspectRatio(), static_cast<double>(1.56f));

    // A request of other proportions comes back near 1.56:1; one above the maximum stops at 1780 x
    // 1141 and one below the minimum at 540 x 346.
    editor->setBoundsConstrained({0, 0, 1248, 500});
    EXPECT_NEAR(editor->getWidth() / static_cast<double>(editor->getHeight()), 1.56, 0.01);
    editor->setBoundsConstrained({0, 0, 4000, 3000});
    EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, 1780, 1141));
    editor->setBoundsConstrained({0, 0, 100, 60});
    EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, 540, 346));
}

TEST_F(EditorSize, TheFirstOpeningSavesTheDefaultAndLaterOnesRestoreTheSavedSize)
{
    // The processor's initial 500 x 500 is not set, so it is ignored.
    EXPECT_FALSE(processor.savedWindowSizeSet.load());
    // The first opening stores its computed 892 x 572 and raises the flag.
    open({0, 0, 1920, 1040});
    EXPECT_TRUE(processor.savedWindowSizeSet.load());
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 892, 572));

    struct Case
    {
        float savedWidth, savedHeight;
        int width, height;
    };
    // 2000 x 2000 stops at the maximum 1780 x 1141 and 300 x 200 at the minimum 540 x 346, while
    // 500 x 500 only gains width (540 x 500): a restored size is held within the limits, not
    // forced to 1.56:1.
    const Case cases[] = {{1000.0f, 641.0f, 1000, 641},
                          {2000.0f, 2000.0f, 1780, 1141},
                          {500.0f, 500.0f, 540, 500},
                          {300.0f, 200.0f, 540, 346},
                          {700.5f, 449.5f, 700, 450}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.savedWidth) + " x " + juce::String(c.savedHeight));
        saveSize(c.savedWidth, c.savedHeight);
        auto editor = open({0, 0, 1920, 1040});
        EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, c.width, c.height));
        // A restored size is not written back.
        EXPECT_EQ(processor.savedWindowWidth.load(), c.savedWidth);
        EXPECT_EQ(processor.savedWindowHeight.load(), c.savedHeight);
    }
}

TEST_F(EditorSize, AWindowBelowTheDisplayMinimumIsSavedOnlyByTheEditorItself)
{
    // On a 1920 x 300 display the first opening saves 468 x 300, below the minimum; the second
    // restores that saved size and holds it at 540 x 346.
    open({0, 0, 1920, 300});
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 468, 300));
    auto editor = open({0, 0, 1920, 300});
    EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, 540, 346));

    processor.savedWindowSizeSet.store(false);
    // On a 500-wide display the limits shrink to 500 x 321 (500 / 1.56 = 320.5), and a resize to
    // 500 x 320, one pixel under the minimum height, leaves the saved 500 x 321.
    auto narrow = open({0, 0, 500, 400});
    EXPECT_EQ(sizeOf(*narrow), juce::Rectangle<int>(0, 0, 500, 321));
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 500, 321));
    narrow->setSize(500, 320);
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 500, 321));
}

TEST_F(EditorSize, UserResizesAreSavedFromTheMinimumSizeOn)
{
    auto editor = open({0, 0, 1920, 1040});
    // A resize is saved only when both sides reach the 540 x 346 minimum: 539 wide or 345 high
    // leaves the last saved size, exactly 540 x 346 replaces it.
    editor->setSize(1000, 641);
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 1000, 641));
    editor->setSize(539, 400);
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 1000, 641));
    editor->setSize(600, 345);
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 1000, 641));
    editor->setSize(540, 346);
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 540, 346));

    // Choosing a display size, even the current one, returns to the computed size.
    editor->setSize(1000, 641);
    // The preset size is recomputed from the display (892 x 572), not kept from the 1000 x 641
    // resize, and saved.
    editor->applyGuiScalePreset(MenuBar::scale100);
    EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, 892, 572));
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 892, 572));
}

TEST_F(EditorSize, TheStripIsATenthOfTheHeight)
{
    auto editor = open({0, 0, 2560, 1400});
    auto& bar = K27EditorTestAccess::menuBar(*editor);
    auto& panel = K27EditorTestAccess::panel(*editor);
    // Each pair is a window height and the strip height it gives: 572 * 0.1 = 57.2 gives 57, 346
    // gives 34.6 and so 35, 575 gives 57.5 and so 58; the width is the height times 1.56, rounded.
    const std::pair<int, int> strips[] = {{572, 57}, {858, 86}, {1141, 114}, {346, 35}, {575, 58}};
    for (const auto& [height, strip] : strips)
    {
        editor->setSize(juce::roundToInt(height * 1.56), height);
        // The bar takes the strip across the top and the panel everything beneath it.
        EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 0, editor->getWidth(), strip)) << height;
        EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, strip, editor->getWidth(), height - strip)) << height;
    }
}

TEST_F(EditorSize, ThePresetBarIsWiredToTheEditor)
{
    auto editor = open({0, 0, 1920, 1040});
    auto& bar = K27EditorTestAccess::menuBar(*editor);
    // The processor is converted to its PresettableProcessor base before comparing, since the bar
    // hands back a pointer of that type.
    EXPECT_EQ(bar.getProcessor(), static_cast<PresettableProcessor*>(&processor));
    EXPECT_TRUE(bar.getSettingsButton().isVisible());
    ASSERT_TRUE(bar.onGuiScalePresetChanged != nullptr);

    // Calling the callback directly stands for the user choosing 150 % in the bar.
    bar.onGuiScalePresetChanged(MenuBar::scale150);
    EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, 1338, 858));
    EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale150);

    // Children back to front: the panel, then the bar (the resize corner stays on top).
    EXPECT_EQ(editor->getIndexOfChildComponent(&K27EditorTestAccess::panel(*editor)) + 1,
              editor->getIndexOfChildComponent(&bar));
}

TEST_F(EditorSize, TheStoredDefaultDisplaySizeIsUsedAtOpening)
{
    {
        // Stores 75 % as the default display size from an editor that is gone before the next
        // opening.
        auto editor = open({0, 0, 1920, 1040});
        ASSERT_TRUE(K27EditorTestAccess::menuBar(*editor).guiScaleSettings.setDefaultGuiScalePreset("75"));
    }
    // Clearing the flag makes the next opening a first one, so it takes the stored default, 75 %,
    // and opens at 669 x 429.
    processor.savedWindowSizeSet.store(false);
    auto editor = open({0, 0, 1920, 1040});
    EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, 669, 429));
    EXPECT_EQ(K27EditorTestAccess::menuBar(*editor).currentGuiScalePreset, MenuBar::scale75);
}

TEST_F(EditorSize, OpensOnTheDesktopsDisplay)
{
    // This test alone uses the real desktop, so it needs a display.
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    K27CompressorAudioProcessorEditor editor(processor);
    // Height is 0.55 of the primary display's user area, as the fixed-display cases show (0.55 *
    // 1040 = 572).
    const auto expectedHeight = static_cast<int>(std::round(static_cast<float>(area.getHeight()) * 0.55f));
    EXPECT_EQ(editor.getHeight(), expectedHeight);
    EXPECT_NEAR(editor.getWidth() / static_cast<double>(editor.getHeight()), 1.56, 0.005);
}

TEST_F(EditorSize, WithoutAnyDisplayEverySizeIsAtLeastOnePixel)
{
    // An empty display area still gives at least a one-pixel window.
    auto editor = open({});
    EXPECT_GE(editor->getWidth(), 1);
    EXPECT_GE(editor->getHeight(), 1);
}

TEST_F(EditorSize, AUserPresetCarryingASizeSetsTheNextEditorsSize)
{
    // The saved 892 x 572 is there first, so the checks below show the preset's size replacing it.
    open({0, 0, 1920, 1040}); // saves 892 x 572
    const auto presets = home.presetsFolder();
    ASSERT_TRUE(presets.createDirectory());
    // The preset's root carries the saved window size as attributes beside its parameter.
    ASSERT_TRUE(presets.getChildFile("Sized.xml")
                    .replaceWithText("<PARAMETERS uiSavedWindowSizeSet=\"1\" uiSavedWindowWidth=\"800\" "
                                     "uiSavedWindowHeight=\"513\"><PARAM id=\"mix\" value=\"70\"/></PARAMETERS>"));

    ASSERT_TRUE(processor.loadUserPreset("Sized"));
    EXPECT_TRUE(processor.savedWindowSizeSet.load());
    EXPECT_EQ(savedSize(), juce::Rectangle<int>(0, 0, 800, 513));
    EXPECT_EQ(processor.getCurrentPresetName(), "Sized");

    auto editor = open({0, 0, 1920, 1040});
    // The next editor opens at the preset's 800 x 513, which lies within the 540 x 346 to 1780 x
    // 1141 limits.
    EXPECT_EQ(sizeOf(*editor), juce::Rectangle<int>(0, 0, 800, 513));
}

// Hosts may give the editor a size of other proportions (some apply no size limits; a saved 500 x 500 opens
// at 540 x 500): the strip spans the window, as high as for the design fitted into it, and the panel keeps
// its proportions, centred below the strip; nothing crosses anything or leaves the window.
TEST_F(EditorSize, AtAnySizeAHostGivesThePanelKeepsItsProportions)
{
    struct Case
    {
        int width, height, strip;
    };
    // The strip is a tenth of the design's height fitted into the window: 1300 x 666 fits the
    // whole height (1300 / 1.56 = 833 > 666), so 66.6 gives 67; 600 x 900 fits 600 / 1.56 = 384.6
    // high, so 38.
    const Case cases[] = {{1300, 666, 67}, {540, 500, 35}, {600, 900, 38},    {2000, 600, 60},
                          {700, 1000, 45}, {892, 572, 57}, {1780, 1141, 114}, {540, 346, 35}};
    auto editor = open({0, 0, 1920, 1040});
    auto& bar = K27EditorTestAccess::menuBar(*editor);
    auto& panel = K27EditorTestAccess::panel(*editor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        // setBounds bypasses the constrainer, so sizes outside the limits and ratio reach the
        // layout.
        editor->setBounds(0, 0, c.width, c.height); // as a host does, whatever the editor's limits
        EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 0, c.width, c.strip));

        const auto area = juce::Rectangle<int>(0, c.strip, c.width, c.height - c.strip);
        const auto p = panel.getBounds();
        EXPECT_TRUE(area.contains(p)) << p.toString();
        // The panel is the design without its strip, so its ratio is width over 0.9 of the design
        // height: 1.56 / 0.9, within 1 %.
        EXPECT_NEAR(static_cast<double>(p.getWidth()) / p.getHeight(), 1.56 / 0.9, 0.01 * 1.56 / 0.9) << p.toString();
        // One pixel of slack, for an odd leftover that cannot split evenly on both sides.
        EXPECT_LE(std::abs((p.getX() - area.getX()) - (area.getRight() - p.getRight())), 1) << "centred across";
        EXPECT_LE(std::abs((p.getY() - area.getY()) - (area.getBottom() - p.getBottom())), 1) << "centred down";

        const auto pieces = PanelArtwork::of(panel);
        // An empty string means no piece of the panel's artwork crosses another or reaches outside
        // the panel.
        EXPECT_EQ(PanelArtwork::crossings(pieces), juce::String());
        EXPECT_EQ(PanelArtwork::outside(pieces, panel.getLocalBounds().toFloat()), juce::String());
        for (auto* button : {&bar.getPresetsButton(), &bar.getSaveButton(), &bar.getSettingsButton()})
            EXPECT_TRUE(bar.getLocalBounds().contains(button->getBounds())) << button->getName();
        // The three bar buttons stay left to right in this order with a gap between each.
        EXPECT_LT(bar.getPresetsButton().getRight(), bar.getSaveButton().getX());
        EXPECT_LT(bar.getSaveButton().getRight(), bar.getSettingsButton().getX());
    }
}
