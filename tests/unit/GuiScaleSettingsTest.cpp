/*
 * Tests the GUI scale settings that the menu bar reads once it is given product info: a default
 * display size and an auto-save flag kept in a per-user settings file. Helpers write that file
 * directly, as key and value elements or as raw bytes, and read it back as a map, so each test can
 * seed any content in a temporary home and see exactly what a call wrote. The cases cover
 * first-run defaults, stored texts, validated writes, use without initialise or a folder, the
 * framework's file format, a size limit on reading, and reads racing a program that replaces the
 * file by rename.
 */
#include "engine/ProductInfo.h"
#include "engine/presets/SafeFileOps.h"
#include "presetbar/GuiScaleSettings.h"
#include "presetbar/MenuBar.h"
#include "support/TempHome.h"
#include "support/TimeLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
juce::File settingsFile(const TempHome& home)
{
    return home.applicationDataFolder().getChildFile(
        "MorvekAudio/K27 Compressor/version_1.2.1/K27 Compressor.settings");
}

void storeSettings(const TempHome& home, std::initializer_list<std::pair<const char*, juce::String>> values)
{
    // Uses the framework's properties layout: a PROPERTIES root with one VALUE element per key,
    // holding name and val attributes.
    juce::XmlElement root("PROPERTIES");
    for (const auto& [key, value] : values)
    {
        auto* e = root.createNewChildElement("VALUE");
        e->setAttribute("name", key);
        e->setAttribute("val", value);
    }
    // An ASSERT here ends only this helper on failure, and the calling test goes on with whatever
    // file exists.
    ASSERT_TRUE(settingsFile(home).getParentDirectory().createDirectory());
    ASSERT_TRUE(root.writeTo(settingsFile(home)));
}

void storeBytes(const TempHome& home, const std::string& bytes)
{
    ASSERT_TRUE(settingsFile(home).getParentDirectory().createDirectory());
    ASSERT_TRUE(settingsFile(home).replaceWithData(bytes.data(), bytes.size()));
}

std::string utf16LittleEndian(const std::string& ascii)
{
    // Writes the little-endian byte order mark, then each character followed by a zero byte, so
    // "ab" becomes FF FE, a, 0, b, 0.
    std::string result = "\xff\xfe";
    for (const auto c : ascii)
        result += std::string{c, '\0'};
    return result;
}

std::string repeated(const std::string& piece, size_t times)
{
    std::string result;
    for (size_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

// The stored values as the file holds them now: key -> text.
std::map<juce::String, juce::String> storedSettings(const TempHome& home)
{
    std::map<juce::String, juce::String> values;
    // A missing or unparsable file gives an empty map, and a key stored twice keeps its later
    // value.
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
    // Giving the bar product info makes it read the settings; with no file, everything comes from
    // defaults.
    bar.setProductInfo(makeProductInfo());

    EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale100);
    EXPECT_EQ(bar.loadDefaultGuiScalePreset(), MenuBar::scale100);
    EXPECT_FALSE(bar.guiScaleSettings.isGuiScaleAutoSaveEnabled());
    EXPECT_EQ(bar.guiScaleSettings.getDefaultGuiScalePreset("100"), "100");
    EXPECT_FALSE(home.applicationDataFolder().exists()) << "nothing written on a first run";
}

TEST(GuiScaleSettings, StoredDefaultIsReadThroughTheAcceptedTexts)
{
    // Spaces around the number are trimmed, but a percent sign, words, empty text and numbers that
    // are not one of the five sizes all read as 100.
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
        // The stored text must be unchanged even when it was rejected, because loading only reads.
        EXPECT_EQ(storedSettings(home)["defaultGuiScalePreset"], stored) << "reading must not rewrite";
    }
}

TEST(GuiScaleSettings, StoredFlagReadsAsANumber)
{
    // The flag reads as a number, so 2 counts as on, while words such as yes and true, and empty
    // text, read as off.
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

    // Each written text is validated first: it is trimmed of spaces and stored as 100 when it is
    // not one of the sizes.
    const std::vector<std::pair<juce::String, juce::String>> cases{
        {"abc", "100"}, {" 50 ", "50"}, {"150", "150"}, {"125%", "100"}, {"75", "75"}};
    for (const auto& [written, stored] : cases)
    {
        // Each setter call writes the file at once: the file is read back right after, while the
        // settings object is still alive.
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
        // Before initialise there is no file: reads return the validated fallback, so nonsense
        // gives 100, and both setters report false.
        EXPECT_EQ(settings.getSettingsFile(), juce::File());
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
        EXPECT_EQ(settings.getSettingsFile(), juce::File());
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
    // -1 and 5 lie outside the five sizes and give the 100 forms; only the five real sizes are
    // parsed back.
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

    // Spaces and a tab around the number are trimmed, but a decimal form or a spaced percent sign
    // is rejected and gives 100.
    const std::pair<const char*, const char*> validations[] = {{"50", "50"},    {" 150\t", "150"}, {"100", "100"},
                                                               {"abc", "100"},  {"", "100"},       {"75.0", "100"},
                                                               {"125 %", "100"}};
    for (const auto& [text, expected] : validations)
        EXPECT_EQ(GuiScaleSettings::validateScaleText(text), expected) << text;
}

// What is written is byte for byte what the framework's own settings class writes for the same keys,
// and a file it wrote with keys of others among ours reads as before; a write keeps only our keys.
TEST(GuiScaleSettings, KeepsTheFrameworksFileFormat)
{
    TempHome home;
    {
        GuiScaleSettings settings;
        settings.initialise(makeProductInfo());
        ASSERT_TRUE(settings.setDefaultGuiScalePreset("125"));
        ASSERT_TRUE(settings.setGuiScaleAutoSaveEnabled(true));
    }
    const auto frameworkFile = home.path().getChildFile("framework.settings");
    {
        // The framework's properties file, with default options, writes the same two values to a
        // separate file whose text must match ours.
        juce::PropertiesFile framework(frameworkFile, juce::PropertiesFile::Options());
        framework.setValue(GuiScaleSettings::defaultPresetKey, "125");
        framework.setValue(GuiScaleSettings::autoSaveKey, juce::var(true));
        ASSERT_TRUE(framework.save());
    }
    EXPECT_EQ(settingsFile(home).loadFileAsString(), frameworkFile.loadFileAsString());

    {
        // The framework now rewrites our file with keys of other programs between ours, and with
        // the flag as the text 1.
        juce::PropertiesFile framework(settingsFile(home), juce::PropertiesFile::Options());
        framework.clear();
        framework.setValue("recentFolder", "/home/someone");
        framework.setValue(GuiScaleSettings::autoSaveKey, "1");
        framework.setValue("windowX", 12);
        framework.setValue(GuiScaleSettings::defaultPresetKey, "75");
        ASSERT_TRUE(framework.save());
    }
    GuiScaleSettings settings;
    settings.initialise(makeProductInfo());
    EXPECT_TRUE(settings.isGuiScaleAutoSaveEnabled());
    EXPECT_EQ(settings.getDefaultGuiScalePreset("100"), "75");
    EXPECT_EQ(storedSettings(home).size(), 4u) << "reading must not rewrite";

    // A write keeps only our two keys, dropping the others' keys, and carries over the flag as it
    // was stored.
    ASSERT_TRUE(settings.setDefaultGuiScalePreset("150"));
    const std::map<juce::String, juce::String> kept{{GuiScaleSettings::autoSaveKey, "1"},
                                                    {GuiScaleSettings::defaultPresetKey, "150"}};
    EXPECT_EQ(storedSettings(home), kept);
}

// The whole file is read and parsed as one, whatever its size below the limit and its encoding: a
// reference across the 8,192nd byte, UTF-16 text over 8 KB and many keys of others all leave the
// setting readable. A file over the limit reads as no setting.
TEST(GuiScaleSettings, TheWholeFileIsReadUpToItsSizeLimit)
{
    const std::string setting = "<VALUE name=\"defaultGuiScalePreset\" val=\"150\"/>";
    const auto settingsAfter = [&](const std::string& before)
    { return "<PROPERTIES>" + before + setting + "</PROPERTIES>"; };
    std::string otherKeys;
    // These are 400 empty elements with other names, each made of fifteen a's and a five-digit
    // number, all placed before ours.
    for (int i = 0; i < 400; ++i)
        otherKeys += "<VALUE name=\"aaaaaaaaaaaaaaa" + std::to_string(10000 + i) + "\"/>";
    const auto paddedTo = [&](size_t bytes)
    {
        const auto text = settingsAfter("<!---->");
        // The first 16 bytes end with the comment's opening <!--, so the x's become comment text
        // and the total is exactly the given size; that size must be at least the unpadded length.
        return text.substr(0, 16) + std::string(bytes - text.size(), 'x') + text.substr(16);
    };

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* expected;
    };
    // In the first case the prefix up to the quote is 15 bytes and 8,174 x's bring it to 8,189, so
    // the six-byte reference takes bytes 8,190 to 8,195 and spans byte 8,192; the UTF-16 text
    // passes 10,000 bytes from its 5,000 x's alone; 262,000 four-byte references make 1,048,000
    // bytes.
    const Case cases[] = {
        {"a reference across the 8,192nd byte",
         "<PROPERTIES a=\"" + std::string(8174, 'x') + "&#x41;\">" + setting + "</PROPERTIES>", "150"},
        {"UTF-16 over 8 KB",
         utf16LittleEndian(settingsAfter("<VALUE name=\"padding\" val=\"" + std::string(5000, 'x') + "\"/>")), "150"},
        {"400 keys of others first", settingsAfter(otherKeys), "150"},
        {"the setting twice: the later one counts", settingsAfter("<VALUE name=\"defaultGuiScalePreset\" val=\"75\"/>"),
         "150"},
        {"the largest size", paddedTo(GuiScaleSettings::maxFileBytes), "150"},
        {"one byte larger", paddedTo(GuiScaleSettings::maxFileBytes + 1), "100"},
        {"262,000 tab references (1 MB)",
         "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"" + repeated("&#9;", 262000) + "150\"/></PROPERTIES>",
         "100"},
    };
    for (const auto& c : cases)
    {
        TempHome home;
        storeBytes(home, c.bytes);
        MenuBar bar;
        bar.setProductInfo(makeProductInfo());
        // Both the stored default and the bar's current size must give the expected text, where
        // 100 is the fallback.
        EXPECT_EQ(bar.guiScaleSettings.getDefaultGuiScalePreset("100"), c.expected) << c.what;
        EXPECT_EQ(guiScalePresetToSettingText(bar.currentGuiScalePreset), c.expected) << c.what;
    }
}

// Another program that swaps files into the settings file's place by renaming, a damaged one among
// them, never makes opening the editor hang: each read takes one of the files whole.
TEST(GuiScaleSettings, AFileSwappedInByRenameIsReadWholeOrNotAtAll)
{
    TempHome home;
    const std::string good = "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"150\"/></PROPERTIES>";
    const std::string damaged = "<PROPERTIES><?x?>t</PROPERTIES>";
    storeBytes(home, good);

    std::atomic<bool> stop{false};
    // The thread keeps replacing the file, alternating damaged and good, until stop is set, so
    // every read meets a file that may have just been swapped.
    std::thread swapper(
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                const auto& text = i % 2 == 0 ? damaged : good;
                SafeFileOps::writeReplacing(settingsFile(home), text.data(), text.size());
#if JUCE_WINDOWS
                // A pause after each swap, so that the swaps do not crowd the Wine server that the tests
                // running side by side share.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
#endif
            }
        });
    {
        // Under Wine every read and every swap goes through the Wine server: fewer reads there keep the
        // test short while many tests run side by side.
#if JUCE_WINDOWS
        constexpr int reads = 200;
#else
        constexpr int reads = 1000;
#endif
        // The reads run inside the scope of a 60-second TimeLimit.
        const TimeLimit limit("reading a settings file swapped by renames", std::chrono::seconds(60));
        for (int i = 0; i < reads; ++i)
        {
            GuiScaleSettings settings;
            settings.initialise(makeProductInfo());
            const auto read = settings.getDefaultGuiScalePreset("100");
            // Each read gets one file whole: the good one gives 150, and the damaged one reads as
            // no setting and gives the fallback 100.
            EXPECT_TRUE(read == "150" || read == "100") << read;
        }
    }
    // Stop only after all reads, then join, so the thread ends before home and the two texts it
    // uses by reference are destroyed.
    stop = true;
    swapper.join();
}
