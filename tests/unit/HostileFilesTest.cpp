// Damaged or hostile bytes in the three places a file reaches the plug-in: a host's project chunk, a
// user preset file and the preset bar's settings file. Each is refused (the settings file reads as no
// setting) within a time limit, changes nothing, and the plug-in and its editor carry on.
#include "editor/K27CompressorAudioProcessorEditor.h"
#include "engine/K27CompressorAudioProcessor.h"
#include "engine/presets/SafeFileOps.h"
#include "engine/state/XmlShapeCheck.h"
#include "presetbar/GuiScaleSettings.h"
#include "support/EditorTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"
#include "support/TimeLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

using namespace StateTestSupport;

namespace
{
using Bytes = std::string;

// Far longer than any of these inputs takes to refuse, even in a sanitizer build on a busy machine.
constexpr std::chrono::seconds timeLimit{60};

Bytes bytes(std::initializer_list<unsigned char> list)
{
    return Bytes(list.begin(), list.end());
}

// "<a>", an overlong "<?", "x", an overlong "?>", then "t</a>". The framework's UTF-8 decoder reads
// C0 BC as '<', C0 BF as '?' and C0 BE as '>': its parser sees a processing instruction followed by
// text inside the element, on which it loops for ever.
Bytes overlongInstruction(const Bytes& root = "a")
{
    return "<" + root + ">" + bytes({0xc0, 0xbc, 0xc0, 0xbf, 0x78, 0xc0, 0xbf, 0xc0, 0xbe}) + "t</" + root + ">";
}

// The root and then overlong "<a>" tags, each a nesting level to the parser (which recurses once per
// level) and plain text to a check that takes overlong forms.
Bytes nestedOverlongTags(int levels, const Bytes& root = "a")
{
    Bytes text = "<" + root + ">";
    for (int i = 0; i < levels; ++i)
        text += bytes({0xc0, 0xbc, 'a', 0xc0, 0xbe});
    return text + "</" + root + ">";
}

Bytes utf16LittleEndian(const std::u16string& text)
{
    Bytes result = bytes({0xff, 0xfe});
    for (const auto unit : text)
        result += bytes({static_cast<unsigned char>(unit & 0xff), static_cast<unsigned char>(unit >> 8)});
    return result;
}

struct Hostile
{
    const char* what;
    Bytes text;
};

// Texts on which the framework's parser hangs or overflows its stack, or its value tree and XML
// classes assert in a debug build.
std::vector<Hostile> hostileTexts()
{
    return {
        {"overlong processing instruction before text", overlongInstruction()},
        {"30,000 nested overlong tags", nestedOverlongTags(30000)},
        {"overlong closing tag", bytes({'<', 'a', '>', 0xc0, 0xbc, '/', 'a', '>', '<', '/', 'a', '>'})},
        {"overlong form of a plain letter in a name", bytes({'<', 0xc1, 0xa1, '/', '>'})},
        {"comment opener that closes nothing", "<a><!--><b c=\"-->\"/></a>"},
        {"comment opener hiding an instruction before text", "<a><!--><b c=\"--><?x?>t\"/></a>"},
        {"instruction opener that closes nothing", "<?><a b=\"?>\"/>"},
        {"text inside an element", "<P>></>"},
        {"character data inside an element", "<P><![CDATA[x]]></P>"},
        {"attribute name starting with a digit", "<P 6=\"\"/>"},
        {"attribute name starting with '-'", "<P -x=\"\"/>"},
        {"attribute name starting with '.'", "<P .x=\"\"/>"},
        {"element name starting with a digit", "<P><6/></P>"},
        {"binary property without a name", "<P base64:=\"0.\"/>"},
        {"binary property of a negative size", "<P base64:x=\"-1.\"/>"},
        {"binary property of 2 GB", "<P base64:x=\"2000000000.\"/>"},
    };
}

juce::MemoryBlock chunkAround(const Bytes& text)
{
    return chunkFromBytes(text.data(), text.size());
}

// A processor away from every default, with a user preset of its own on disk.
struct Target
{
    Target()
    {
        setAllNonDefault(processor);
        processor.setCurrentPreset("Target", false, true);
        before = processor.getFullState();
    }

    void expectUnchanged(const juce::String& what)
    {
        EXPECT_TRUE(processor.getFullState().isEquivalentTo(before)) << what;
    }

    K27CompressorAudioProcessor processor;
    juce::ValueTree before;
};
} // namespace

TEST(HostileFiles, ProjectChunksAreRefusedInTime)
{
    Target target;
    {
        const TimeLimit limit("restoring the hostile chunks", timeLimit);
        for (const auto& hostile : hostileTexts())
        {
            const auto chunk = chunkAround(hostile.text);
            target.processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
            target.expectUnchanged(hostile.what);
        }
        // As a damaged project brings it: a length field that is no length at all, before "<P>></>".
        const auto damaged = Bytes("VC2!b?> <P>></>");
        target.processor.setStateInformation(damaged.data(), static_cast<int>(damaged.size()));
        target.expectUnchanged("damaged header before text inside an element");
    }
    EXPECT_EQ(chunkAround(overlongInstruction()).getSize(), 26u);
    EXPECT_EQ(nestedOverlongTags(30000).size(), 150007u);
}

TEST(HostileFiles, PresetFilesAreRefusedInTime)
{
    TempHome home;
    Target target;
    ASSERT_TRUE(target.processor.saveUserPreset("Hostile"));
    target.processor.setCurrentPreset("Target", false, true);
    const auto file = home.presetsFolder().getChildFile("Hostile.xml");
    ASSERT_TRUE(file.existsAsFile());

    auto cases = hostileTexts();
    cases.push_back({"UTF-16 attribute name starting with a digit", utf16LittleEndian(u"<P 6=\"\"/>")});
    cases.push_back({"UTF-16 text inside an element", utf16LittleEndian(u"<P>t</P>")});

    const TimeLimit limit("loading the hostile preset files", timeLimit);
    for (const auto& hostile : cases)
    {
        ASSERT_TRUE(file.replaceWithData(hostile.text.data(), hostile.text.size()));
        EXPECT_FALSE(target.processor.loadUserPreset("Hostile")) << hostile.what;
        target.expectUnchanged(hostile.what);
    }
}

// A damaged settings file reads as no setting: the editor opens at the default size, and the next
// setting the user stores replaces the damaged file.
TEST(HostileFiles, ADamagedSettingsFileReadsAsNoSetting)
{
    const auto openTheEditorOver = [](const juce::String& what, const std::function<bool(const juce::File&)>& damage)
    {
        TempHome home;
        const auto file = home.applicationDataFolder().getChildFile(
            "MorvekAudio/K27 Compressor/version_1.2.1/K27 Compressor.settings");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(damage(file)) << what;

        K27CompressorAudioProcessor processor;
        {
            const TimeLimit limit(("opening the editor over " + what).toStdString(), timeLimit);
            K27CompressorAudioProcessorEditor editor(processor);
            auto& bar = K27EditorTestAccess::menuBar(editor);
            EXPECT_EQ(bar.loadDefaultGuiScalePreset(), MenuBar::scale100) << what;
            EXPECT_EQ(bar.currentGuiScalePreset, MenuBar::scale100) << what;
            EXPECT_FALSE(bar.guiScaleSettings.isGuiScaleAutoSaveEnabled()) << what;
            EXPECT_TRUE(bar.guiScaleSettings.setDefaultGuiScalePreset("150")) << what;
        }
        GuiScaleSettings reopened;
        reopened.initialise(makeProductInfo());
        EXPECT_EQ(reopened.getDefaultGuiScalePreset("100"), "150") << what;
    };

    // The framework parses a settings file whole only when its root is the settings root.
    auto cases = hostileTexts();
    cases.push_back({"processing instruction before text", "<PROPERTIES><?x?>t</PROPERTIES>"});
    // The framework matches its names ignoring case, and asserts on another spelling.
    cases.push_back({"settings root in lower case", "<properties><VALUE name=\"defaultGuiScalePreset\" val=\"75\"/>"
                                                    "</properties>"});
    cases.push_back({"entry name in mixed case", "<PROPERTIES><VaLUE name=\"defaultGuiScalePreset\" val=\"75\"/>"
                                                 "</PROPERTIES>"});
    cases.push_back({"overlong processing instruction in the settings root", overlongInstruction("PROPERTIES")});
    cases.push_back({"30,000 nested overlong tags in the settings root", nestedOverlongTags(30000, "PROPERTIES")});
    // Over the size limit: 29,121 keys of distinct names (1 MB) before the real setting.
    Bytes distinctKeys = "<PROPERTIES>";
    for (int i = 0; i < 29121; ++i)
        distinctKeys += "<VALUE name=\"aaaaaaaaaaaaaaa" + std::to_string(100000 + i).substr(1) + "\"/>";
    cases.push_back({"29,121 distinct keys before the setting",
                     distinctKeys + "<VALUE name=\"defaultGuiScalePreset\" val=\"150\"/></PROPERTIES>"});
    for (const auto& hostile : cases)
        openTheEditorOver(hostile.what, [&](const juce::File& file)
                          { return file.replaceWithData(hostile.text.data(), hostile.text.size()); });
#if !JUCE_WINDOWS
    openTheEditorOver("a named pipe",
                      [](const juce::File& file) { return ::mkfifo(file.getFullPathName().toRawUTF8(), 0600) == 0; });
#endif
}

#if !JUCE_WINDOWS
// A named pipe put into a preset's place by renaming, between any two steps of a load, never holds the
// load up: the load takes the preset file whole or refuses the pipe at once.
TEST(HostileFiles, APipeRenamedIntoAPresetsPlaceNeverHoldsUpALoad)
{
    TempHome home;
    Target target;
    ASSERT_TRUE(target.processor.saveUserPreset("Raced"));
    const auto saved = rawValues(target.processor);
    const auto file = home.presetsFolder().getChildFile("Raced.xml");
    const auto presetBytes = file.loadFileAsString().toStdString();
    const auto pipe = home.presetsFolder().getChildFile(".pipe").getFullPathName().toStdString();

    std::atomic<bool> stop{false};
    std::thread swapper(
        [&]
        {
            while (!stop)
            {
                if (::mkfifo(pipe.c_str(), 0600) == 0)
                    std::rename(pipe.c_str(), file.getFullPathName().toRawUTF8());
                SafeFileOps::writeReplacing(file, presetBytes.data(), presetBytes.size());
            }
        });
    int loaded = 0;
    {
        const TimeLimit limit("loading a preset while a pipe is renamed into its place", timeLimit);
        for (int i = 0; i < 1000; ++i)
        {
            if (target.processor.loadUserPreset("Raced"))
            {
                ++loaded;
                EXPECT_EQ(rawValues(target.processor), saved);
            }
        }
    }
    stop = true;
    swapper.join();
    EXPECT_GT(loaded, 0);
}
#endif

// Only the shortest UTF-8 form of a Unicode scalar value counts as a character.
TEST(XmlShapeCheck, TakesOnlyStrictUtf8)
{
    struct Case
    {
        const char* what;
        Bytes text;
        bool strict;
    };
    const Case cases[] = {
        {"ASCII", "<a/>", true},
        {"two bytes, lowest and highest", bytes({0xc2, 0x80, 0xdf, 0xbf}), true},
        {"three bytes, lowest and highest", bytes({0xe0, 0xa0, 0x80, 0xef, 0xbf, 0xbf}), true},
        {"just below the surrogates", bytes({0xed, 0x9f, 0xbf}), true},
        {"just above the surrogates", bytes({0xee, 0x80, 0x80}), true},
        {"four bytes, lowest and highest", bytes({0xf0, 0x90, 0x80, 0x80, 0xf4, 0x8f, 0xbf, 0xbf}), true},
        {"overlong '<'", bytes({0xc0, 0xbc}), false},
        {"overlong two bytes, highest", bytes({0xc1, 0xbf}), false},
        {"overlong three bytes", bytes({0xe0, 0x80, 0xbc}), false},
        {"overlong three bytes, highest", bytes({0xe0, 0x9f, 0xbf}), false},
        {"overlong four bytes", bytes({0xf0, 0x80, 0x80, 0xbc}), false},
        {"overlong four bytes, highest", bytes({0xf0, 0x8f, 0xbf, 0xbf}), false},
        {"first surrogate", bytes({0xed, 0xa0, 0x80}), false},
        {"last surrogate", bytes({0xed, 0xbf, 0xbf}), false},
        {"past U+10FFFF", bytes({0xf4, 0x90, 0x80, 0x80}), false},
        {"lead byte F5", bytes({0xf5, 0x80, 0x80, 0x80}), false},
        {"five-byte form", bytes({0xf8, 0x88, 0x80, 0x80, 0x80}), false},
        {"lone continuation byte", bytes({'a', 0x80}), false},
        {"continuation byte missing", bytes({0xe2, 0x82, 'a'}), false},
        {"cut at the end", bytes({'a', 0xe2, 0x82}), false},
        {"zero character", Bytes("a\0b", 3), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(XmlShapeCheck::isStrictUtf8(c.text.data(), c.text.size()), c.strict) << c.what;
        const auto inAttribute = "<a b=\"" + c.text + "\"/>";
        EXPECT_EQ(XmlShapeCheck::accepts(inAttribute.data(), inAttribute.size()), c.strict) << c.what;
    }
}
