#include "engine/ProductInfo.h"
#include "presetbar/GuiScaleSettings.h"
#include "presetbar/MenuBar.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
juce::File settingsFile(const TempHome& home)
{
    return home.applicationDataFolder().getChildFile(
        "MorvekAudio/K27 Compressor/version_1.2.1/K27 Compressor.settings");
}

void storeSettings(const TempHome& home, std::initializer_list<std::pair<const char*, juce::String>> values)
{
    juce::XmlElement root("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* e = root.createNewChildElement("VALUE");
        e->setAttribute("name", key);
        e->setAttribute("val", value);
    }
    ASSERT_TRUE(settingsFile(home).getParentDirectory().createDirectory());
    ASSERT_TRUE(root.writeTo(settingsFile(home)));
}

// The stored values as the file holds them now: key -> text.
std::map<juce::String, juce::String> storedSettings(const TempHome& home)
{
    std::map<juce::String, juce::String> values;
    if (auto xml = juce::XmlDocument::parse(settingsFile(home)))
        for (auto* e : xml->getChildWithTagNameIterator("VALUE"))
            values[e->getStringAttribute("name")] = e->getStringAttribute("val");
    return values;
}
} // namespace

TEST(GuiScaleSettings, FirstRunReadsDefaultsAndWritesNothing)
{
    TempHome home;
    MenuBar bar;
    bar.setProductInfo(makeProductInfo());

    EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale100);
    EXPECT_EQ(bar.loadDefaultGuiScalePreset(), MenuBar::scale100);
    EXPECT_FALSE(bar.guiScaleSettings.isGuiScaleAutoSaveEnabled());
    EXPECT_EQ(bar.guiScaleSettings.getDefaultGuiScalePreset("100"), "100");
    EXPECT_FALSE(home.applicationDataFolder().exists()) << "nothing written on a first run";
}

TEST(GuiScaleSettings, StoredDefaultIsReadThroughTheAcceptedTexts)
{
    const std::vector<std::pair<juce::String, MenuBar::GuiScalePreset>> cases{
        {"50", MenuBar::scale50},          {"75", MenuBar::scale75},   {"100", MenuBar::scale100},
        {" 125 ", MenuBar::scale125},      {"150", MenuBar::scale150}, {"125%", MenuBar::scale100},
        {"fullscreen", MenuBar::scale100}, {"", MenuBar::scale100},    {"-50", MenuBar::scale100},
        {"1500", MenuBar::scale100}};

    for (const auto& [stored, expected] : cases)
    {
        TempHome home;
        storeSettings(home, {{"defaultGuiScalePreset", stored}});
        MenuBar bar;
        bar.setProductInfo(makeProductInfo());
        EXPECT_EQ(bar.loadDefaultGuiScalePreset(), expected) << "stored \"" << stored << "\"";
        EXPECT_EQ(bar.currentGuiScalePreset, expected) << "stored \"" << stored << "\"";
        EXPECT_EQ(storedSettings(home)["defaultGuiScalePreset"], stored) << "reading must not rewrite";
    }
}

TEST(GuiScaleSettings, StoredFlagReadsAsANumber)
{
    const std::vector<std::pair<juce::String, bool>> cases{{"1", true},    {"0", false}, {"2", true},
                                                           {"yes", false}, {"", false},  {"true", false}};
    for (const auto& [stored, expected] : cases)
    {
        TempHome home;
        storeSettings(home, {{"guiScaleAutoSaveEnabled", stored}});
        GuiScaleSettings settings;
        settings.initialise(makeProductInfo());
        EXPECT_EQ(settings.isGuiScaleAutoSaveEnabled(), expected) << "stored \"" << stored << "\"";
    }
}

TEST(GuiScaleSettings, WritesAreValidatedAndSavedAtOnce)
{
    TempHome home;
    GuiScaleSettings settings;
    settings.initialise(makeProductInfo());

    const std::vector<std::pair<juce::String, juce::String>> cases{
        {"abc", "100"}, {" 50 ", "50"}, {"150", "150"}, {"125%", "100"}, {"75", "75"}};
    for (const auto& [written, stored] : cases)
    {
        ASSERT_TRUE(settings.setDefaultGuiScalePreset(written));
        EXPECT_EQ(storedSettings(home)["defaultGuiScalePreset"], stored) << "written \"" << written << "\"";
        EXPECT_EQ(settings.getDefaultGuiScalePreset("100"), stored);
    }

    ASSERT_TRUE(settings.setGuiScaleAutoSaveEnabled(true));
    EXPECT_EQ(storedSettings(home)["guiScaleAutoSaveEnabled"], "1");
    ASSERT_TRUE(settings.setGuiScaleAutoSaveEnabled(false));
    EXPECT_EQ(storedSettings(home)["guiScaleAutoSaveEnabled"], "0");

    // Only the two keys, in the folder that also holds the presets.
    EXPECT_EQ(storedSettings(home).size(), 2u);
    EXPECT_TRUE(settingsFile(home).existsAsFile());
}

TEST(GuiScaleSettings, InertUntilInitialisedOrWithoutAFolder)
{
    TempHome home;
    {
        GuiScaleSettings settings;
        EXPECT_EQ(settings.getSettingsFile(), nullptr);
        EXPECT_EQ(settings.getDefaultGuiScalePreset("75"), "75");
        EXPECT_EQ(settings.getDefaultGuiScalePreset("nonsense"), "100");
        EXPECT_FALSE(settings.isGuiScaleAutoSaveEnabled());
        EXPECT_FALSE(settings.setGuiScaleAutoSaveEnabled(true));
        EXPECT_FALSE(settings.setDefaultGuiScalePreset("150"));
    }
    {
        // A record without names has no per-user folder: nothing may land in an unintended place.
        GuiScaleSettings settings;
        settings.initialise(ProductInfo{});
        EXPECT_EQ(settings.getSettingsFile(), nullptr);
        EXPECT_FALSE(settings.setDefaultGuiScalePreset("150"));
        EXPECT_EQ(settings.getDefaultGuiScalePreset("125"), "125");
    }
    EXPECT_FALSE(home.applicationDataFolder().exists());
    EXPECT_FALSE(home.path().getChildFile("MorvekAudio").exists());
}

TEST(GuiScaleSettings, TextFormsOfTheDisplaySizes)
{
    struct Case
    {
        int value;
        const char* label;
        const char* setting;
    };
    const Case cases[] = {{0, "50%", "50"},   {1, "75%", "75"},    {2, "100%", "100"}, {3, "125%", "125"},
                          {4, "150%", "150"}, {-1, "100%", "100"}, {5, "100%", "100"}};
    for (const auto& c : cases)
    {
        const auto preset = static_cast<MenuBar::GuiScalePreset>(c.value);
        EXPECT_EQ(guiScalePresetToLabel(preset), c.label) << c.value;
        EXPECT_EQ(guiScalePresetToSettingText(preset), c.setting) << c.value;
        if (c.value >= 0 && c.value <= 4)
        {
            EXPECT_EQ(guiScalePresetFromSettingText(c.setting), preset);
        }
    }

    const std::pair<const char*, const char*> validations[] = {{"50", "50"},    {" 150\t", "150"}, {"100", "100"},
                                                               {"abc", "100"},  {"", "100"},       {"75.0", "100"},
                                                               {"125 %", "100"}};
    for (const auto& [text, expected] : validations)
        EXPECT_EQ(GuiScaleSettings::validateScaleText(text), expected) << text;
}
