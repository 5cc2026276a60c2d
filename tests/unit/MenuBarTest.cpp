/*
 * Tests MenuBar on its own: the buttons it builds, when the Settings button shows, how it lays out
 * at different sizes, and how the Presets caption and the Undo and Redo buttons follow a
 * processor. Some tests use a FakePresetEngine whose display name they set directly. Others use a
 * real K27CompressorAudioProcessor under a TempHome. Undo and Redo are refreshed by the bar's 125
 * ms timer, not by the clicks themselves, so those tests run the message loop with pumpUntil until
 * the change appears. The static menu handlers are called directly with item ids instead of
 * opening real menus.
 */
#include "engine/K27CompressorAudioProcessor.h"
#include "presetbar/MenuBar.h"
#include "support/PresetBarTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace PresetBarTestSupport;

// Pins the state right after construction: button names, icons, captions, child order, default GUI
// scale and the running timer.
TEST(MenuBar, ConstructionLeavesTheButtonsAsDescribed)
{
    MenuBar bar;

    EXPECT_EQ(bar.getUndoButton().getName(), "Undo");
    EXPECT_EQ(bar.getRedoButton().getName(), "Redo");
    EXPECT_EQ(bar.getPresetsButton().getName(), "Preset");
    EXPECT_EQ(bar.getSaveButton().getName(), "Save");
    EXPECT_EQ(bar.getSettingsButton().getName(), "Settings");

    EXPECT_EQ(bar.getUndoButton().getIcon(), IconButton::Icon::undoArrow);
    EXPECT_EQ(bar.getRedoButton().getIcon(), IconButton::Icon::redoArrow);
    EXPECT_FALSE(bar.getUndoButton().getHoverHighlight());
    EXPECT_FALSE(bar.getRedoButton().getHoverHighlight());
    EXPECT_TRUE(bar.getPresetsButton().getHoverHighlight());
    // The Presets caption always ends with the suffix from down(), so each expected caption adds
    // it.
    EXPECT_EQ(bar.getPresetsButton().getText(), "Presets" + down());
    EXPECT_EQ(bar.getSaveButton().getText(), "Save");
    EXPECT_TRUE(bar.getSettingsButton().getText().isEmpty());
    EXPECT_TRUE(bar.getSettingsButton().hasDrawable()) << "the gear text must parse into a drawable";

    // Children in order; the Settings button hidden until the editor enables it.
    ASSERT_EQ(bar.getNumChildComponents(), 5);
    EXPECT_EQ(bar.getChildComponent(0), &bar.getUndoButton());
    EXPECT_EQ(bar.getChildComponent(4), &bar.getSettingsButton());
    EXPECT_FALSE(bar.getSettingsButton().isVisible());
    EXPECT_TRUE(bar.getSaveButton().isVisible());
    // scale100 is the default until a stored default or a setter changes it.
    EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale100);
    EXPECT_TRUE(bar.isTimerRunning());
    EXPECT_EQ(bar.getTimerInterval(), 125);

    // Without a processor: the default caption, Undo and Redo disabled, clicks harmless.
    bar.setProcessor(nullptr);
    EXPECT_EQ(bar.getPresetsButton().getText(), "Presets" + down());
    EXPECT_FALSE(bar.getUndoButton().isEnabled());
    EXPECT_FALSE(bar.getRedoButton().isEnabled());
    bar.getUndoButton().onClick();
    bar.getPresetsButton().onClick();
    bar.getSaveButton().onClick();
    EXPECT_EQ(currentAlert(), nullptr);
}

// Setting a handler shows the Settings button and clearing it hides it again. After
// enableSettingsButton the button stays shown even without a handler.
TEST(MenuBar, SettingsButtonVisibility)
{
    MenuBar bar;
    bar.setGuiScalePresetCallback([](MenuBar::GuiScalePreset) {});
    EXPECT_TRUE(bar.getSettingsButton().isVisible());
    bar.setGuiScalePresetCallback(nullptr);
    EXPECT_FALSE(bar.getSettingsButton().isVisible());

    bar.enableSettingsButton();
    EXPECT_TRUE(bar.getSettingsButton().isVisible());
    bar.setGuiScalePresetCallback(nullptr);
    EXPECT_TRUE(bar.getSettingsButton().isVisible()) << "an enabled button stays shown without a handler";

    bar.setGuiScalePreset(MenuBar::scale150);
    EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale150);
}

TEST(MenuBar, LayoutFollowsTheBarSize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> undo, redo, presets, save, settings;
        float arrowIcon, gearIcon;
    };
    // The second case is the first one at double size: boxes roughly double (Presets 131 to 262
    // wide) and icon sizes double exactly (15.68 to 31.36, 14 to 28). The icons scale with the
    // height even in the low case: 15.68 / 35 * 20 = 8.96 and 14 / 35 * 20 = 8.
    const Case cases[] = {
        {546,
         35,
         {11, 8, 20, 20},
         {29, 8, 20, 20},
         {168, 6, 131, 20},
         {305, 6, 63, 20},
         {491, 3, 28, 28},
         15.68f,
         14.0f},
        {1092,
         70,
         {19, 12, 46, 46},
         {63, 12, 46, 46},
         {336, 8, 262, 46},
         {609, 8, 126, 46},
         {983, 7, 56, 56},
         31.36f,
         28.0f},
        // A low bar keeps the minimum margin of 6 and the minimum icon size of 18.
        {600, 20, {12, 1, 18, 18}, {27, 1, 18, 18}, {185, 6, 144, 18}, {335, 6, 36, 18}, {540, 2, 16, 16}, 8.96f, 8.0f},
    };

    for (const auto& c : cases)
    {
        // A fresh bar for each case, so no layout from an earlier size carries over.
        MenuBar bar;
        bar.setSize(c.w, c.h);
        SCOPED_TRACE(juce::String(c.w) + " x " + juce::String(c.h));
        EXPECT_EQ(bar.getUndoButton().getBounds(), c.undo);
        EXPECT_EQ(bar.getRedoButton().getBounds(), c.redo);
        EXPECT_EQ(bar.getPresetsButton().getBounds(), c.presets);
        EXPECT_EQ(bar.getSaveButton().getBounds(), c.save);
        EXPECT_EQ(bar.getSettingsButton().getBounds(), c.settings);
        EXPECT_NEAR(bar.getUndoButton().getIconSize().x, c.arrowIcon, 1e-4);
        EXPECT_NEAR(bar.getRedoButton().getIconSize().y, c.arrowIcon, 1e-4);
        EXPECT_NEAR(bar.getSettingsButton().getIconSize().x, c.gearIcon, 1e-4);
        // The menus follow the bar's height.
        EXPECT_NEAR(bar.getMenuLookAndFeel().getItemFontHeight(), 0.28f * static_cast<float>(c.h), 1e-4);
    }
}

TEST(MenuBar, PresetButtonShowsTheTrimmedDisplayName)
{
    // Each pair is the display name, then the caption shown. Empty, blank and exactly "Preset"
    // fall back to "Presets". The match is case-sensitive, so "preset" stays, and a trailing " *"
    // is kept as given.
    const std::pair<juce::String, juce::String> cases[] = {
        {"Preset", "Presets"}, {"", "Presets"},      {"   ", "Presets"},        {"  Vocal Glue  ", "Vocal Glue"},
        {"preset", "preset"},  {"Bass *", "Bass *"}, {"Presets *", "Presets *"}};

    FakePresetEngine engine;
    MenuBar bar;
    bar.setProcessor(&engine);
    for (const auto& [display, shown] : cases)
    {
        engine.displayName = display;
        // Called directly, as the timer would, so the new name shows without waiting for a tick.
        bar.updatePresetButtonText();
        EXPECT_EQ(bar.getPresetsButton().getText(), shown + down()) << "display name \"" << display << "\"";
    }
}

TEST(MenuBar, UndoAndRedoFollowTheProcessorAtTheNextTick)
{
    TempHome home;
    K27CompressorAudioProcessor processor;
    MenuBar bar;
    bar.setProcessor(&processor);

    EXPECT_FALSE(bar.getUndoButton().isEnabled());
    EXPECT_FALSE(bar.getRedoButton().isEnabled());
    EXPECT_EQ(bar.getPresetsButton().getText(), "Presets" + down());

    // One undoable knob gesture: the modified marker and Undo appear within a tick.
    processor.beginFullStateTransaction("Edit K27");
    StateTestSupport::setRaw(processor, ParamIDs::threshold, -30.0f);
    processor.endFullStateTransaction();
    // The buttons change only at a timer tick, so the test runs the message loop until Undo is
    // enabled, with 1000 as the limit.
    ASSERT_TRUE(pumpUntil([&] { return bar.getUndoButton().isEnabled(); }, 1000));
    EXPECT_EQ(bar.getPresetsButton().getText(), "Presets *" + down());
    EXPECT_FALSE(bar.getRedoButton().isEnabled());

    // A click only asks the engine; the buttons change at the next tick.
    bar.getUndoButton().onClick();
    // The engine has already undone, yet the button still shows the old state until the next tick.
    EXPECT_FALSE(processor.canUndo());
    EXPECT_TRUE(bar.getUndoButton().isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return bar.getRedoButton().isEnabled(); }, 1000));
    EXPECT_FALSE(bar.getUndoButton().isEnabled());

    bar.getRedoButton().onClick();
    EXPECT_TRUE(processor.canUndo());
    ASSERT_TRUE(pumpUntil([&] { return bar.getUndoButton().isEnabled() && !bar.getRedoButton().isEnabled(); }, 1000));

    // Loading a factory preset from the menu shows the name at once, without the marker.
    const auto factory = processor.getFactoryPresetNames();
    // factoryBase + 1 selects the second factory preset, factory[1]. The caption changes at once,
    // with no " *" marker.
    MenuBar::handlePresetsMenuResult(&bar, PresetMenuIds::factoryBase + 1);
    EXPECT_EQ(bar.getPresetsButton().getText(), factory[1] + down());
}

TEST(MenuBar, WiringAsTheEditorDoesIt)
{
    TempHome home;
    {
        // Writes a stored default of 75 in its own scope, so the settings are saved and released
        // before the bar reads them.
        GuiScaleSettings settings;
        settings.initialise(makeProductInfo());
        ASSERT_TRUE(settings.setDefaultGuiScalePreset("75"));
    }

    K27CompressorAudioProcessor processor;
    MenuBar bar;
    std::vector<MenuBar::GuiScalePreset> applied;
    bar.setProcessor(&processor);
    // Giving the bar product info loads the stored default, so the scale is already scale75
    // without a setter call. The button still stays hidden until it is enabled.
    bar.setProductInfo(makeProductInfo());
    EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale75);
    EXPECT_FALSE(bar.getSettingsButton().isVisible());
    bar.enableSettingsButton();
    bar.setGuiScalePreset(bar.loadDefaultGuiScalePreset());
    bar.setGuiScalePresetCallback([&](MenuBar::GuiScalePreset p) { applied.push_back(p); });
    EXPECT_TRUE(bar.getSettingsButton().isVisible());

    // The fifth size entry (first id + 4) maps to scale150. The handler runs the callback once and
    // stores the new scale.
    MenuBar::handleSettingsMenuResult(&bar, MenuBar::settingsMenuFirstSizeId + 4);
    EXPECT_EQ(applied, std::vector<MenuBar::GuiScalePreset>{MenuBar::scale150});
    EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale150);
}
