#include "engine/presets/PresetFileReader.h"
#include "engine/ProductInfo.h"
#include "engine/presets/PerUserDataFolder.h"
#include "engine/presets/SafeFileOps.h"
#include "engine/state/XmlShapeCheck.h"
#include "engine/presets/UserPresetStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#if !JUCE_WINDOWS
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace
{
juce::ValueTree makeTree(float threshold, float ratio = 4.0f)
{
    juce::ValueTree tree("PARAMETERS");
    tree.appendChild(
        juce::ValueTree("PARAM").setProperty("id", "threshold", nullptr).setProperty("value", threshold, nullptr),
        nullptr);
    tree.appendChild(juce::ValueTree("PARAM").setProperty("id", "ratio", nullptr).setProperty("value", ratio, nullptr),
                     nullptr);
    return tree;
}

float thresholdOf(const juce::ValueTree& tree)
{
    return static_cast<float>(tree.getChildWithProperty("id", "threshold").getProperty("value"));
}

juce::String nested(int depth)
{
    return juce::String::repeatedString("<a>", depth) + juce::String::repeatedString("</a>", depth);
}

class StoreTest : public ::testing::Test
{
protected:
    StoreTest() { store.setProductInfo(makeProductInfo()); }

    juce::File presets() const { return home.presetsFolder(); }

    // A file placed by hand in the presets folder.
    juce::File put(const juce::String& fileName, const juce::String& text) const
    {
        presets().createDirectory();
        auto file = presets().getChildFile(fileName);
        EXPECT_TRUE(file.replaceWithText(text, false, false, nullptr));
        return file;
    }

    // Names of everything in the presets folder, hidden files included, sorted.
    juce::StringArray folderContents() const
    {
        juce::StringArray names;
        for (const auto& f : presets().findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(f.getFileName());
        names.sort(false);
        return names;
    }

    TempHome home;
    UserPresetStore store;
};
} // namespace

TEST_F(StoreTest, FoldersComeFromTheProductRecordUnderTheUsersConfigFolder)
{
    EXPECT_EQ(store.getUserDataFolder(),
              home.applicationDataFolder().getChildFile("MorvekAudio/K27 Compressor/version_1.2.1"));
    EXPECT_EQ(store.getPresetsFolder(), presets());
    EXPECT_EQ(store.getPresetFile("My Mix"), presets().getChildFile("My Mix.xml"));

    // Asking creates nothing; before the first save there is nothing to list, load or delete.
    juce::ValueTree result;
    EXPECT_TRUE(store.getPresetNames().isEmpty());
    EXPECT_FALSE(store.loadPreset("Anything", result));
    EXPECT_FALSE(store.deletePreset("Anything"));
    EXPECT_FALSE(store.renamePreset("Anything", "Else"));
    EXPECT_TRUE(home.contents().isEmpty());

    // The first save creates the whole folder chain.
    EXPECT_TRUE(store.savePreset("First", makeTree(-10.0f)));
    EXPECT_TRUE(presets().getChildFile("First.xml").existsAsFile());
    EXPECT_EQ(store.getPresetNames(), juce::StringArray("First"));
}

TEST_F(StoreTest, WithoutAProductRecordNothingIsWritten)
{
    UserPresetStore unnamed;
    EXPECT_EQ(unnamed.getUserDataFolder(), juce::File());
    EXPECT_FALSE(unnamed.savePreset("Lost", makeTree(-10.0f)));
    EXPECT_TRUE(unnamed.getPresetNames().isEmpty());
    EXPECT_TRUE(home.contents().isEmpty());
}

TEST_F(StoreTest, SanitisedNamesRoundTripThroughTheList)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"  My Mix  ", "My Mix"},
        {"Vocal: Lead/2", "Vocal Lead2"},
        {"???", "Preset"},
        {"", "Preset"},
        {"Bass !", "Bass"},
        {"! Bass", "Bass"},
        {"../../escape", "escape"},
        {"a.b.c", "abc"},
        {"Under_score-Dash", "Under_score-Dash"},
        {"Tab\tInside", "TabInside"},
        // Windows keeps the names of its devices in every folder: a preset called "con" or "Aux." would be
        // written to the device. Such a name gets a "_" on every system, so that its file is an ordinary one
        // that a presets folder copied between systems keeps.
        {"con", "con_"},
        {"Aux.", "Aux_"},
        {" NUL ", "NUL_"},
        {"prn", "prn_"},
        {"COM1", "COM1_"},
        {"lpt9", "lpt9_"},
        {"Com0", "Com0_"},
        {"AUX:", "AUX_"},
        {"CON.txt", "CONtxt"},
        {"Console", "Console"},
        {"COM10", "COM10"},
        {"con_", "con_"},
    };

    float threshold = -1.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(UserPresetStore::sanitisePresetName(c.typed), c.stored);

        threshold -= 1.0f;
        ASSERT_TRUE(store.savePreset(c.typed, makeTree(threshold)));
        EXPECT_EQ(folderContents(), juce::StringArray(juce::String(c.stored) + ".xml"));
        EXPECT_TRUE(SafeFileOps::isRegularFile(presets().getChildFile(juce::String(c.stored) + ".xml")));

        // The name the list shows, and the name typed, load the preset just saved; a rename to a device
        // name is stored like a save; the typed name deletes it.
        ASSERT_EQ(store.getPresetNames(), juce::StringArray(c.stored));
        for (const auto* name : {c.stored, c.typed})
        {
            juce::ValueTree loaded;
            ASSERT_TRUE(store.loadPreset(name, loaded));
            EXPECT_FLOAT_EQ(thresholdOf(loaded), threshold);
        }
        ASSERT_TRUE(store.renamePreset(c.stored, "lpt1"));
        EXPECT_EQ(store.getPresetNames(), juce::StringArray("lpt1_"));
        EXPECT_TRUE(store.deletePreset("lpt1"));
        EXPECT_TRUE(folderContents().isEmpty());
    }
}

TEST_F(StoreTest, FilesAreWrittenAsXmlWithCrLfLineBreaks)
{
    ASSERT_TRUE(store.savePreset("Text", makeTree(-12.5f)));
    const auto text = presets().getChildFile("Text.xml").loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n")) << text;
    EXPECT_TRUE(text.contains("<PARAM id=\"threshold\" value=\"-12.5\"/>"));
}

TEST_F(StoreTest, ListingIsCaseInsensitivelySortedAndShowsOnlyPresetFiles)
{
    put("gamma.xml", "<PARAMETERS/>");
    put("alpha.xml", "<PARAMETERS/>");
    put("Beta.xml", "<PARAMETERS/>");
    put("Lead.alt.xml", "<PARAMETERS/>");
    put("Upper.XML", "<PARAMETERS/>");
    put("notes.txt", "not a preset");
    put(".k27-0123456789abcdef.tmp", "<PARAMETERS/>"); // left behind by a crash during a save
    presets().getChildFile("Old.xml").createDirectory();

    EXPECT_EQ(store.getPresetNames(), juce::StringArray({"alpha", "Beta", "gamma", "Lead.alt", "Upper"}));

    juce::ValueTree upper, result;
    EXPECT_TRUE(store.loadPreset("Upper", upper));
    // A folder is no preset.
    EXPECT_FALSE(store.loadPreset("Old", result));
    EXPECT_FALSE(store.deletePreset("Old"));
    EXPECT_TRUE(presets().getChildFile("Old.xml").isDirectory());
    EXPECT_FALSE(result.isValid());
}

TEST_F(StoreTest, NamesDifferingOnlyInCaseAreOnePreset)
{
    ASSERT_TRUE(store.savePreset("Bass", makeTree(-10.0f)));
    ASSERT_TRUE(store.savePreset("bass", makeTree(-20.0f)));
    ASSERT_TRUE(store.savePreset("Bass!", makeTree(-30.0f)));
    EXPECT_EQ(folderContents(), juce::StringArray("Bass.xml"));

    juce::ValueTree loaded;
    ASSERT_TRUE(store.loadPreset("BASS", loaded));
    EXPECT_FLOAT_EQ(thresholdOf(loaded), -30.0f);

    // Renaming to a name that differs only in case is a rename onto an existing preset.
    EXPECT_FALSE(store.renamePreset("Bass", "BASS"));
    EXPECT_TRUE(store.renamePreset("bAsS", "Drums"));
    EXPECT_EQ(folderContents(), juce::StringArray("Drums.xml"));
    EXPECT_TRUE(store.deletePreset("DRUMS"));
    EXPECT_TRUE(folderContents().isEmpty());
}

TEST_F(StoreTest, FilesPlacedByHandStayReachableUnderTheirListedNames)
{
    put(" Spaced .xml", "<PARAMETERS a=\"spaced\"/>");
    juce::ValueTree tree;
    ASSERT_TRUE(store.loadPreset(" Spaced ", tree));
    EXPECT_EQ(tree["a"].toString(), "spaced");
    EXPECT_TRUE(store.deletePreset(" Spaced "));
    EXPECT_TRUE(folderContents().isEmpty());

#if !JUCE_WINDOWS // two files differing only in letter case exist on case-sensitive file systems only
    put("Lead.xml", "<PARAMETERS a=\"upper\"/>");
    put("lead.xml", "<PARAMETERS a=\"lower\"/>");
    ASSERT_TRUE(store.loadPreset("Lead", tree));
    EXPECT_EQ(tree["a"].toString(), "upper");
    ASSERT_TRUE(store.loadPreset("lead", tree));
    EXPECT_EQ(tree["a"].toString(), "lower");
    EXPECT_EQ(folderContents(), juce::StringArray({"Lead.xml", "lead.xml"}));
#endif
}

// Names with characters the store would drop (put there by hand) still reach their own files, and only them.
TEST_F(StoreTest, ListedNamesThatSanitisingWouldChangeReachTheirOwnFiles)
{
    put("Bass (old).xml", "<PARAMETERS a=\"old\"/>");
    put("Bass old.xml", "<PARAMETERS a=\"plain\"/>");
    put("Lead.alt.xml", "<PARAMETERS a=\"alt\"/>");
    EXPECT_EQ(store.getPresetNames(), juce::StringArray({"Bass (old)", "Bass old", "Lead.alt"}));

    juce::ValueTree tree;
    ASSERT_TRUE(store.loadPreset("Bass (old)", tree));
    EXPECT_EQ(tree["a"].toString(), "old");
    ASSERT_TRUE(store.loadPreset("Bass old", tree));
    EXPECT_EQ(tree["a"].toString(), "plain");
    ASSERT_TRUE(store.loadPreset("Lead.alt", tree));
    EXPECT_EQ(tree["a"].toString(), "alt");

    ASSERT_TRUE(store.renamePreset("Lead.alt", "Lead (alt)"));
    EXPECT_EQ(folderContents(), juce::StringArray({"Bass (old).xml", "Bass old.xml", "Lead alt.xml"}));
    ASSERT_TRUE(store.deletePreset("Bass (old)"));
    EXPECT_EQ(folderContents(), juce::StringArray({"Bass old.xml", "Lead alt.xml"}));

    // Saving under the listed name replaces that very file.
    put("Pad!.xml", "<PARAMETERS/>");
    ASSERT_TRUE(store.savePreset("Pad!", makeTree(-4.0f)));
    EXPECT_EQ(folderContents(), juce::StringArray({"Bass old.xml", "Lead alt.xml", "Pad!.xml"}));
}

TEST_F(StoreTest, RenameNeverReplacesAnExistingPreset)
{
    ASSERT_TRUE(store.savePreset("A", makeTree(-1.0f)));
    ASSERT_TRUE(store.savePreset("B", makeTree(-2.0f)));

    EXPECT_FALSE(store.renamePreset("A", "B"));
    EXPECT_FALSE(store.renamePreset("A", "b!"));
    EXPECT_FALSE(store.renamePreset("A", "   "));
    EXPECT_FALSE(store.renamePreset("Missing", "C"));

    juce::ValueTree a, b;
    ASSERT_TRUE(store.loadPreset("A", a));
    ASSERT_TRUE(store.loadPreset("B", b));
    EXPECT_FLOAT_EQ(thresholdOf(a), -1.0f);
    EXPECT_FLOAT_EQ(thresholdOf(b), -2.0f);

    // A name that sanitises to nothing goes to the file of "Preset".
    EXPECT_TRUE(store.renamePreset("A", "???"));
    EXPECT_EQ(store.getPresetNames(), juce::StringArray({"B", "Preset"}));

    // A folder in the way of the new name is not replaced either.
    presets().getChildFile("C.xml").createDirectory();
    EXPECT_FALSE(store.renamePreset("B", "C"));
    EXPECT_TRUE(presets().getChildFile("B.xml").existsAsFile());
}

TEST_F(StoreTest, FailedSavesLeaveEveryFileAsItWas)
{
    // A file where the presets folder should be.
    const auto dataFolder = store.getUserDataFolder();
    ASSERT_TRUE(dataFolder.createDirectory());
    ASSERT_TRUE(dataFolder.getChildFile("Presets").replaceWithText("in the way"));
    EXPECT_FALSE(store.savePreset("Blocked", makeTree(-1.0f)));
    EXPECT_EQ(dataFolder.getChildFile("Presets").loadFileAsString(), "in the way");
    EXPECT_TRUE(store.getPresetNames().isEmpty());
    EXPECT_EQ(dataFolder.findChildFiles(juce::File::findFilesAndDirectories, true).size(), 1);
    ASSERT_TRUE(dataFolder.getChildFile("Presets").deleteFile());

    ASSERT_TRUE(store.savePreset("Keep", makeTree(-5.0f)));

    // A folder named like the preset file.
    presets().getChildFile("Folder.xml").createDirectory();
    presets().getChildFile("Folder.xml").getChildFile("inside.txt").replaceWithText("kept");
    EXPECT_FALSE(store.savePreset("Folder", makeTree(-1.0f)));
    EXPECT_EQ(presets().getChildFile("Folder.xml/inside.txt").loadFileAsString(), "kept");

    // A name too long for the file system.
    EXPECT_FALSE(store.savePreset(juce::String::repeatedString("Long", 80), makeTree(-1.0f)));

    EXPECT_EQ(folderContents(), juce::StringArray({"Folder.xml", "Keep.xml"}));
    juce::ValueTree keep;
    ASSERT_TRUE(store.loadPreset("Keep", keep));
    EXPECT_FLOAT_EQ(thresholdOf(keep), -5.0f);
}

#if !JUCE_WINDOWS
// (A file-size limit to fail a write midway exists on POSIX systems only.)
TEST_F(StoreTest, AWriteErrorMidwayKeepsTheOldFile)
{
    ASSERT_TRUE(store.savePreset("Keep", makeTree(-5.0f)));
    const auto before = presets().getChildFile("Keep.xml").loadFileAsString();

    auto big = makeTree(-6.0f);
    for (int i = 0; i < 200; ++i)
        big.appendChild(juce::ValueTree("PARAM").setProperty("id", "extra" + juce::String(i), nullptr), nullptr);

    // The file-size limit makes the write stop partway with an error, as a full disk would.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const bool saved = store.savePreset("Keep", big);

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(presets().getChildFile("Keep.xml").loadFileAsString(), before);
    EXPECT_EQ(folderContents(), juce::StringArray("Keep.xml"));
}

#endif

TEST_F(StoreTest, UnsafeOrBrokenFilesAreRefusedWithoutTouchingTheResult)
{
    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const auto deep = juce::String::repeatedString("<a>", 20000) + juce::String::repeatedString("</a>", 20000);
    const auto laughs = juce::String("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>");

    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = {
        {"not XML", "just some words"},
        {"empty", ""},
        {"unclosed root", "<PARAMETERS><PARAM id=\"ratio\" value=\"2\"/>"},
        {"unquoted attribute", "<PARAMETERS><PARAM id=ratio value=\"2\"/></PARAMETERS>"},
        {"deep nesting", declaration + deep},
        {"nesting just over the limit", nested(XmlShapeCheck::maxDepth + 1)},
        {"processing instruction inside an element", "<PARAMETERS>x<?pi?>y</PARAMETERS>"},
        {"reference without its semicolon", "<PARAMETERS a=\"&#65\"/>"},
        {"reference to character zero", "<PARAMETERS a=\"&#0;\"/>"},
        {"content after the root", "<PARAMETERS/><PARAMETERS/>"},
        {"document type with entities", declaration + laughs + "<r>&c;</r>"},
        {"unknown entity", "<PARAMETERS a=\"&unknown;\"/>"},
        {"huge", "<PARAMETERS><!--" +
                     juce::String::repeatedString("x", static_cast<int>(PresetFileReader::maxFileBytes)) +
                     "--></PARAMETERS>"},
        {"document type with an internal subset", "<!DOCTYPE PARAMETERS [<!ELEMENT PARAMETERS ANY>]><PARAMETERS/>"},
        {"two document types", "<!DOCTYPE P><!DOCTYPE P><P/>"},
        {"document type literal holding markup", "<!DOCTYPE P SYSTEM \"<x>\"><P/>"},
        {"document type without a name", "<!DOCTYPE><P/>"},
        // The framework's value tree has no place for text, and asserts on it.
        {"text inside an element", "<P>t</P>"},
        {"character data inside an element", "<P><![CDATA[<x>]]></P>"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        put("Bad.xml", c.text);
        juce::ValueTree result("UNTOUCHED");
        EXPECT_FALSE(store.loadPreset("Bad", result));
        EXPECT_TRUE(result.hasType("UNTOUCHED"));
    }

    // Raw bytes: broken UTF-8, an embedded NUL, and UTF-16 that is cut, holds a zero character or
    // an unpaired surrogate.
    const auto utf16 = [](std::u16string text)
    {
        std::string bytes("\xFF\xFE");
        for (const auto unit : text)
            bytes += {static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)};
        return bytes;
    };
    for (const auto& bytes :
         {std::string("<PARAMETERS a=\"\xC3\x28\"/>"), std::string("<PARAMETERS>\0</PARAMETERS>", 26),
          utf16(u"<P/>").substr(0, 9), utf16(std::u16string(u"<P/>\0<Q>", 9)), utf16(u"<P a=\"\xD800\"/>"),
          utf16(u"<P a=\"\xDC00\xD800\"/>")})
    {
        presets().getChildFile("Bad.xml").replaceWithData(bytes.data(), bytes.size());
        juce::ValueTree result("UNTOUCHED");
        EXPECT_FALSE(store.loadPreset("Bad", result));
        EXPECT_TRUE(result.hasType("UNTOUCHED"));
    }
}

TEST_F(StoreTest, PlainDocumentsLoadWhateverTheirRoot)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::String type;
    };
    const Case cases[] = {
        {"written by the store",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n  <PARAM id=\"ratio\" "
         "value=\"2.0\"/>\r\n</PARAMETERS>\r\n",
         "PARAMETERS"},
        {"another root", "<Other><PARAM id=\"ratio\" value=\"2\"/></Other>", "Other"},
        {"byte order mark, comments and references",
         juce::String::fromUTF8("\xEF\xBB\xBF<!-- hi --><P a=\"&lt;&amp;&#65;&#x42;\">\n <!-- c --></P>"), "P"},
        {"nesting at the limit", nested(XmlShapeCheck::maxDepth), "a"},
        {"numbers as text", "<PARAMETERS><PARAM id=\"ratio\" value=\"two\"/></PARAMETERS>", "PARAMETERS"},
        // Which values are usable is the merge's business: the file itself is well-formed.
        {"NaN value", "<PARAMETERS><PARAM id=\"ratio\" value=\"nan\"/></PARAMETERS>", "PARAMETERS"},
        {"infinite value", "<PARAMETERS><PARAM id=\"ratio\" value=\"-inf\"/></PARAMETERS>", "PARAMETERS"},
        {"infinite editor size", "<PARAMETERS uiSavedWindowWidth=\"1e400\"/>", "PARAMETERS"},
        {"plain document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMETERS>\n<PARAMETERS/>", "PARAMETERS"},
        {"document type with an external identifier after a comment",
         "<!-- c --><!DOCTYPE PARAMETERS PUBLIC \"-//K27//x\" 'p.dtd' ><!-- d --><PARAMETERS/>", "PARAMETERS"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        put("Good.xml", c.text);
        juce::ValueTree result;
        ASSERT_TRUE(store.loadPreset("Good", result));
        EXPECT_TRUE(result.hasType(c.type));
    }

    // UTF-16 with its byte-order mark, both byte orders, characters beyond the basic plane included.
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<PARAMETERS n=\"\u00e9\U0001F3B8\">"
                                u"<PARAM id=\"ratio\" value=\"2\"/></PARAMETERS>\r\n";
    for (const bool bigEndian : {false, true})
    {
        std::string bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
        for (const auto unit : text)
        {
            const auto high = static_cast<char>(unit >> 8);
            const auto low = static_cast<char>(unit & 0xff);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        presets().getChildFile("Wide.xml").replaceWithData(bytes.data(), bytes.size());
        juce::ValueTree result;
        ASSERT_TRUE(store.loadPreset("Wide", result)) << bigEndian;
        EXPECT_EQ(result["n"].toString(), juce::String::fromUTF8("\xc3\xa9\xf0\x9f\x8e\xb8"));
        EXPECT_EQ(result.getChildWithProperty("id", "ratio")["value"].toString(), "2");
    }
}

TEST_F(StoreTest, ASaveSucceedsOnlyForAFileTheStoreReadsBack)
{
    // A root attribute of half the reader's limit (a host chunk may carry one) saves and loads again.
    const auto largeLength = static_cast<int>(PresetFileReader::maxFileBytes / 2);
    auto large = makeTree(-7.0f);
    large.setProperty("uiCurrentPresetName", juce::String::repeatedString("x", largeLength), nullptr);
    ASSERT_TRUE(store.savePreset("Large", large));
    juce::ValueTree loaded;
    ASSERT_TRUE(store.loadPreset("Large", loaded));
    EXPECT_EQ(loaded["uiCurrentPresetName"].toString().length(), largeLength);

    // One that would make a file over the reader's limit is refused, and nothing is written.
    auto tooLarge = makeTree(-8.0f);
    tooLarge.setProperty("uiCurrentPresetName",
                         juce::String::repeatedString("x", static_cast<int>(PresetFileReader::maxFileBytes)), nullptr);
    EXPECT_FALSE(store.savePreset("Too Large", tooLarge));
    EXPECT_FALSE(store.savePreset("Large", tooLarge));
    EXPECT_EQ(folderContents(), juce::StringArray("Large.xml"));
    ASSERT_TRUE(store.loadPreset("Large", loaded));
    EXPECT_FLOAT_EQ(thresholdOf(loaded), -7.0f);

    // Nesting past what the reader takes is refused as well.
    auto deep = makeTree(-9.0f);
    auto level = deep;
    for (int i = 0; i <= XmlShapeCheck::maxDepth; ++i) // the last one closes itself
    {
        juce::ValueTree child("a");
        level.appendChild(child, nullptr);
        level = child;
    }
    EXPECT_FALSE(store.savePreset("Deep", deep));
    EXPECT_FALSE(store.getPresetNames().contains("Deep"));
}

#if !JUCE_WINDOWS
// (HOME and named pipes, POSIX; on Windows see the device names below.)
TEST_F(StoreTest, AnEmptyOrRelativeHomeMeansNoPerUserFolder)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    for (const auto* value : {"", "relative-k27-home", "~"})
    {
        SCOPED_TRACE(value);
        ::setenv("HOME", value, 1);
        EXPECT_EQ(store.getUserDataFolder(), juce::File());
        EXPECT_EQ(store.getPresetsFolder(), juce::File());
        EXPECT_EQ(store.getPresetFile("Any"), juce::File());
        EXPECT_FALSE(store.savePreset("Any", makeTree(-1.0f)));
        juce::ValueTree result;
        EXPECT_FALSE(store.loadPreset("Any", result));
        EXPECT_FALSE(store.deletePreset("Any"));
        EXPECT_FALSE(store.renamePreset("Any", "Other"));
        EXPECT_TRUE(store.getPresetNames().isEmpty());
    }
    ::setenv("HOME", home.path().getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE(workingFolder.getChildFile("relative-k27-home").exists());
    EXPECT_FALSE(juce::File("/.config/MorvekAudio").exists());

    // With the home folder back, the store works again.
    EXPECT_TRUE(store.savePreset("Any", makeTree(-1.0f)));
}

TEST_F(StoreTest, SpecialFilesAreNoPresets)
{
    presets().createDirectory();
    const auto pipe = presets().getChildFile("Pipe.xml");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(presets().getChildFile("Zero.xml"), true));

    juce::ValueTree result;
    EXPECT_FALSE(store.loadPreset("Pipe", result)); // returns at once instead of waiting for a writer
    EXPECT_FALSE(store.loadPreset("Zero", result));
    EXPECT_FALSE(result.isValid());
}

#endif

// A read opens the file once and reads what that open handle is: a regular file up to the limit, read
// whole. Anything else (a folder, a pipe, a device, a link, a larger file) is refused at once.
TEST_F(StoreTest, AFileIsReadFromItsOneOpenHandle)
{
    presets().createDirectory();
    const auto fileOf = [&](const char* name, const std::string& bytes)
    {
        const auto file = presets().getChildFile(name);
        EXPECT_TRUE(file.create() && (bytes.empty() || file.replaceWithData(bytes.data(), bytes.size()))) << name;
        return file;
    };
    constexpr size_t limit = 100;
    struct Case
    {
        const char* what;
        juce::File file;
        bool read;
    };
    std::vector<Case> cases{
        {"a regular file", fileOf("Plain.xml", "<a/>"), true},
        {"an empty file", fileOf("Empty.xml", ""), true},
        {"a file of the largest size", fileOf("Largest.xml", std::string(limit, 'x')), true},
        {"a file one byte larger", fileOf("Larger.xml", std::string(limit + 1, 'x')), false},
        {"a folder", presets(), false},
        {"no file", presets().getChildFile("Missing.xml"), false},
        {"no file at all", juce::File(), false},
    };
#if !JUCE_WINDOWS
    const auto pipe = presets().getChildFile("Pipe.xml");
    EXPECT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto linkTo = [&](const juce::File& target, const char* name)
    {
        const auto link = presets().getChildFile(name);
        EXPECT_TRUE(target.createSymbolicLink(link, true));
        return link;
    };
    cases.push_back({"a pipe", pipe, false});
    cases.push_back({"a link to a pipe", linkTo(pipe, "PipeLink.xml"), false});
    cases.push_back({"a link to a device", linkTo(juce::File("/dev/zero"), "ZeroLink.xml"), false});
    cases.push_back({"a link to a regular file", linkTo(presets().getChildFile("Plain.xml"), "PlainLink.xml"), false});
#endif
    for (const auto& c : cases)
    {
        juce::MemoryBlock data("untouched", 9);
        EXPECT_EQ(SafeFileOps::readRegularFile(c.file, limit, data), c.read) << c.what;
        juce::MemoryBlock content;
        // Compared by size first: the framework compares two empty blocks through null pointers.
        if (c.read)
            EXPECT_TRUE(c.file.loadFileAsData(content) && data.getSize() == content.getSize() &&
                        (data.getSize() == 0 || data == content))
                << c.what;
        else
            EXPECT_TRUE(data == juce::MemoryBlock("untouched", 9)) << c.what;
    }
}

TEST_F(StoreTest, AnotherVersionStartsWithAnEmptyFolder)
{
    ASSERT_TRUE(store.savePreset("Old Version", makeTree(-1.0f)));

    auto info = makeProductInfo();
    info.version = "1.3.0";
    UserPresetStore newer;
    newer.setProductInfo(info);
    EXPECT_TRUE(newer.getPresetNames().isEmpty());
    EXPECT_EQ(newer.getPresetsFolder(),
              home.applicationDataFolder().getChildFile("MorvekAudio/K27 Compressor/version_1.3.0/Presets"));
    EXPECT_EQ(store.getPresetNames(), juce::StringArray("Old Version"));
}

// As on Windows, renaming "A" to "a" while A.xml exists finds the same, existing file: nothing changes.
TEST_F(StoreTest, ALetterCaseRenameOfOnePresetChangesNothing)
{
    ASSERT_TRUE(store.savePreset("A", makeTree(-3.0f)));
    EXPECT_FALSE(store.renamePreset("A", "a"));
    EXPECT_EQ(folderContents(), juce::StringArray("A.xml"));
    juce::ValueTree loaded;
    ASSERT_TRUE(store.loadPreset("a", loaded));
    EXPECT_FLOAT_EQ(thresholdOf(loaded), -3.0f);
}

// A user folder outside ASCII (C:\Users\Jürgen, /home/jürgen) holds the presets, and preset files whose names
// are outside ASCII (copied in from elsewhere) list, load, save, rename and delete under their listed names.
// A name typed anew keeps only what the store keeps, on every system.
TEST(StoreOutsideAscii, NamesAndFoldersOutsideAscii)
{
    const TempHome home(juce::String::fromUTF8("J\xc3\xbcrgen Gr\xc3\xb6\xc3\x9f"
                                               "e \xce\xa9 \xe6\x97\xa5\xe6\x9c\xac"));
    UserPresetStore store;
    store.setProductInfo(makeProductInfo());
    const auto folder = home.presetsFolder();
    const auto groesse = juce::String::fromUTF8("Gr\xc3\xb6\xc3\x9f"
                                                "e \xce\xa9");
    const auto japanese = juce::String::fromUTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e 2");

    ASSERT_TRUE(store.savePreset("Bass", makeTree(-1.0f)));
    ASSERT_TRUE(folder.getChildFile("Bass.xml").existsAsFile());
    for (const auto& name : {groesse, japanese})
        ASSERT_TRUE(folder.getChildFile(name + ".xml").replaceWithText(makeTree(-2.0f).toXmlString()));
    EXPECT_EQ(store.getPresetNames(), juce::StringArray(juce::Array<juce::String>{"Bass", groesse, japanese}));

    juce::ValueTree loaded;
    ASSERT_TRUE(store.loadPreset(groesse, loaded));
    EXPECT_FLOAT_EQ(thresholdOf(loaded), -2.0f);
    ASSERT_TRUE(store.savePreset(groesse, makeTree(-7.0f)));
    ASSERT_TRUE(store.loadPreset(groesse, loaded));
    EXPECT_FLOAT_EQ(thresholdOf(loaded), -7.0f);
    EXPECT_EQ(store.getPresetNames().size(), 3);

    EXPECT_FALSE(store.renamePreset("Bass", groesse));
    ASSERT_TRUE(store.renamePreset(groesse, "Kick"));
    ASSERT_TRUE(store.renamePreset("Bass", japanese + " (copy)")); // typed anew: " 2 copy" kept
    EXPECT_TRUE(store.deletePreset(japanese));
    EXPECT_EQ(store.getPresetNames(), juce::StringArray({"2 copy", "Kick"}));

    ASSERT_TRUE(store.savePreset(groesse, makeTree(-8.0f)));
    EXPECT_TRUE(folder.getChildFile("Gre.xml").existsAsFile());
}

#if JUCE_WINDOWS
// The per-user folder is in the roaming application-data folder that the shell reports.
TEST(PerUserFolderOnWindows, IsInTheRoamingApplicationDataFolder)
{
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    EXPECT_TRUE(appData.getFullPathName().endsWithIgnoreCase("\\AppData\\Roaming")) << appData.getFullPathName();
    EXPECT_EQ(PerUserDataFolder::get(makeProductInfo()),
              appData.getChildFile("MorvekAudio").getChildFile("K27 Compressor").getChildFile("version_1.2.1"));
}

// Paths the plain Win32 calls cannot reach (MAX_PATH) are refused whole rather than written half-way: the
// file could not be listed, loaded or deleted afterwards.
TEST_F(StoreTest, PathsTooLongForWindowsAreRefused)
{
    ASSERT_TRUE(store.savePreset("Keep", makeTree(-5.0f)));
    const auto room = 259 - presets().getFullPathName().length() - 1 - 4; // separator and ".xml"
    const auto fits = juce::String::repeatedString("f", room);
    const auto tooLong = fits + "g";

    EXPECT_FALSE(store.savePreset(tooLong, makeTree(-1.0f)));
    EXPECT_FALSE(store.renamePreset("Keep", tooLong));
    EXPECT_EQ(folderContents(), juce::StringArray("Keep.xml"));
    EXPECT_TRUE(store.savePreset(fits, makeTree(-1.0f)) || room > 37) << "the temporary file's name is longer";
}
#endif
