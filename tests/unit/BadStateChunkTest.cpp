// A host chunk is outside input: whatever it holds, a restore never crashes, hangs or puts a
// non-finite value into a parameter. A chunk it cannot read changes nothing at all; a readable
// chunk with one unusable value loses that value alone.
#include "engine/K27CompressorAudioProcessor.h"
#include "engine/state/StateChunkReader.h"
#include "engine/state/XmlShapeCheck.h"
#include "engine/presets/UserPresetStore.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace StateTestSupport;

namespace
{
juce::MemoryBlock bytesOf(const void* data, size_t size)
{
    return juce::MemoryBlock(data, size);
}

// Writes the header's length field, bytes 4 to 7, in little-endian order. A block shorter than 8
// bytes has no such field and is returned as it was.
juce::MemoryBlock withLength(juce::MemoryBlock chunk, juce::uint32 length)
{
    const auto stored = juce::ByteOrder::swapIfBigEndian(length);
    if (chunk.getSize() >= 8)
        std::memcpy(static_cast<char*>(chunk.getData()) + 4, &stored, 4);
    return chunk;
}

// The first `size` bytes of the chunk; with a size of 8, only the header is left.
juce::MemoryBlock truncated(const juce::MemoryBlock& chunk, size_t size)
{
    return bytesOf(chunk.getData(), size);
}

juce::String repeated(const juce::String& piece, int times)
{
    // Built in a std::string, then converted once; `repeated("x", 1 << 21)` gives a text of
    // 2,097,152 bytes.
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece.toStdString();
    return juce::String(result);
}

juce::String nested(int depth)
{
    // `depth` opening tags followed by as many closing ones, so nested(3) is
    // "<a><a><a></a></a></a>" and nested(100000) is 700,000 characters.
    return repeated("<a>", depth) + repeated("</a>", depth);
}

// The chunk's text between the header and the trailing zero byte.
juce::String textOf(const juce::MemoryBlock& chunk)
{
    // Eight header bytes are skipped at the front and the trailing zero byte at the end, hence the
    // size minus 9.
    return juce::String::fromUTF8(static_cast<const char*>(chunk.getData()) + 8, static_cast<int>(chunk.getSize() - 9));
}

// The text with the value of one attribute replaced: the first `name="..."` after `after`.
juce::String withAttribute(const juce::String& xml, const juce::String& after, const juce::String& name,
                           const juce::String& value)
{
    // For withParameterValue(xml, "threshold", "nan"), `after` is `id="threshold"`, the next
    // `value="` after it is found, and everything between its quotes becomes "nan", even when the
    // new value is empty.
    const auto start = xml.indexOf(after);
    const auto attribute = xml.indexOf(start, name + "=\"");
    const auto valueStart = attribute + name.length() + 2;
    const auto valueEnd = xml.indexOfChar(valueStart, '"');
    // If `after`, the attribute or its closing quote is missing, the result is empty text instead
    // of a half-edited one.
    if (start < 0 || attribute < 0 || valueEnd < 0)
        return {};
    return xml.substring(0, valueStart) + value + xml.substring(valueEnd);
}

juce::String withParameterValue(const juce::String& xml, const char* id, const juce::String& value)
{
    return withAttribute(xml, "id=\"" + juce::String(id) + "\"", "value", value);
}

// The target: every parameter away from the good chunk's values, one step to undo and one to redo.
struct Target
{
    // Leaves threshold at -3 and the preset named "Target". The two edits followed by one undo
    // leave mix at 10, with one step to undo and the mix 20 edit to redo.
    Target()
    {
        setRaw(processor, ParamIDs::threshold, -3.0f);
        processor.setCurrentPreset("Target", false, true);
        processor.beginFullStateTransaction("Edit K27");
        setRaw(processor, ParamIDs::mix, 10.0f);
        processor.endFullStateTransaction();
        processor.beginFullStateTransaction("Edit K27");
        setRaw(processor, ParamIDs::mix, 20.0f);
        processor.endFullStateTransaction();
        processor.undo();
        // The snapshot that expectUnchanged compares against, taken after the history is set up.
        before = processor.getFullState();
    }

    void expectUnchanged(const juce::String& what)
    {
        // A refused chunk must leave the undo and the redo step in place as well as the values; a
        // taken chunk clears the history, as the good chunk does at the end of the first test.
        EXPECT_TRUE(processor.getFullState().isEquivalentTo(before)) << what;
        EXPECT_TRUE(processor.canUndo()) << what;
        EXPECT_TRUE(processor.canRedo()) << what;
    }

    K27CompressorAudioProcessor processor;
    juce::ValueTree before;
};

juce::MemoryBlock goodChunk()
{
    // All parameters at nonDefaultRaw, the preset "Good" and a window size of 800 x 513, so every
    // part of a restored state can be told apart from a target's own.
    K27CompressorAudioProcessor source;
    setAllNonDefault(source);
    source.setCurrentPreset("Good", true, false);
    source.savedWindowWidth.store(800.0f);
    source.savedWindowHeight.store(513.0f);
    source.savedWindowSizeSet.store(true);
    return chunkOf(source);
}

// Every parameter at the good chunk's value except those listed, which keep `kept`.
void expectGoodValuesExcept(K27CompressorAudioProcessor& p, const std::array<float, 18>& kept,
                            std::initializer_list<const char*> skipped, const juce::String& what)
{
    for (size_t i = 0; i < ParamIDs::all.size(); ++i)
    {
        const juce::String id(ParamIDs::all[i]);
        const bool isSkipped = std::any_of(skipped.begin(), skipped.end(), [&](const char* s) { return id == s; });
        // `kept` is indexed like ParamIDs::all, so a skipped parameter is checked against its
        // value before the restore.
        const auto expected = isSkipped ? kept[i] : nonDefaultRaw[i];
        // The tolerance grows with the value: 1e-4 for values up to 1, and 0.05 for an expected
        // 500.
        EXPECT_NEAR(p.getParameterValue(ParamIDs::all[i]), expected, 1.0e-4f * std::max(1.0f, std::abs(expected)))
            << id << " " << what;
    }
}

void expectFiniteAndInRange(K27CompressorAudioProcessor& p, const juce::String& what)
{
    for (const auto* id : ParamIDs::all)
    {
        auto* param = p.valueTreeState.getParameter(id);
        const auto raw = p.getParameterValue(id);
        const auto& range = param->getNormalisableRange();
        // An ASSERT here returns from this helper alone; the range checks that follow would mean
        // nothing for a NaN.
        ASSERT_TRUE(std::isfinite(raw)) << id << " " << what;
        EXPECT_TRUE(raw >= range.start && raw <= range.end) << id << " " << what;
        // The normalised value is checked too, so a raw value inside the range that maps outside 0
        // to 1 is also caught.
        EXPECT_TRUE(param->getValue() >= 0.0f && param->getValue() <= 1.0f) << id << " " << what;
    }
    EXPECT_TRUE(std::isfinite(p.savedWindowWidth.load()) && std::isfinite(p.savedWindowHeight.load())) << what;
}
} // namespace

TEST(BadStateChunk, UnusableChunksChangeNothing)
{
    const auto good = goodChunk();
    const char* goodText = static_cast<const char*>(good.getData()) + 8;
    const auto goodXml = juce::String::fromUTF8(goodText, static_cast<int>(good.getSize() - 9));

    juce::MemoryBlock wrongMagic = good;
    // One bit flipped in the first byte of the magic number; the rest of the chunk is intact.
    static_cast<char*>(wrongMagic.getData())[0] ^= 0x20;

    juce::MemoryBlock badUtf8 = good;
    const auto namePos = goodXml.indexOf("Good");
    // 0xc3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the text is no
    // longer valid UTF-8 at the preset name.
    static_cast<unsigned char*>(badUtf8.getData())[8 + namePos] = 0xc3;
    static_cast<unsigned char*>(badUtf8.getData())[8 + namePos + 1] = 0x28;

    juce::MemoryBlock zeroInside = good;
    // A zero byte halfway through the text, with the header's length still counting past it.
    static_cast<char*>(zeroInside.getData())[8 + goodXml.length() / 2] = 0;

    // A 2 MiB preset name is enough to push the text past the reader's size limit.
    const auto hugeAttribute =
        goodXml.replace("uiCurrentPresetName=\"Good\"", "uiCurrentPresetName=\"" + repeated("x", 1 << 21) + "\"");

    struct Case
    {
        const char* name;
        juce::MemoryBlock chunk;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"header only", truncated(good, 8)},
        {"wrong magic number", wrongMagic},
        {"length zero", withLength(good, 0)},
        {"length with the top bit set", withLength(good, 0x80000010u)},
        {"truncated to half", truncated(good, good.getSize() / 2)},
        {"truncated XML with a matching length", chunkFromText(goodXml.dropLastCharacters(1))},
        {"not XML", chunkFromText("just some words")},
        {"malformed XML", chunkFromText("<PARAMETERS><PARAM id=\"threshold\" value=\"-5\"></PARAMETERS")},
        {"unquoted attribute", chunkFromText("<PARAMETERS><PARAM id=threshold value=-5/></PARAMETERS>")},
        {"invalid UTF-8", badUtf8},
        {"zero byte inside the text", zeroInside},
        {"text over the size limit", chunkFromText(hugeAttribute)},
        {"nested thousands of levels deep", chunkFromText(nested(100000))},
        {"nested one level too deep", chunkFromText(nested(XmlShapeCheck::maxDepth + 1))},
        {"processing instruction followed by text inside an element",
         chunkFromText("<PARAMETERS><?x?>text<PARAM id=\"threshold\" value=\"-5\"/></PARAMETERS>")},
        {"reference without its semicolon hiding the closing tag, deep nesting behind it",
         chunkFromText("<PARAMETERS>&#x</PARAMETERS>" + nested(100000))},
        {"unknown entity reaching past the closing tag, deep nesting behind it",
         chunkFromText("<PARAMETERS>&deep</PARAMETERS>" + nested(100000) + ";")},
        {"reference to no character",
         chunkFromText("<PARAMETERS uiCurrentPresetName=\"&#0;\"><PARAM id=\"threshold\" value=\"-5\"/></PARAMETERS>")},
        {"content after the root element",
         chunkFromText("<PARAMETERS><PARAM id=\"threshold\" value=\"-5\"/></PARAMETERS><PARAMETERS/>")},
        {"self-referencing entity",
         chunkFromText("<!DOCTYPE PARAMETERS [<!ENTITY e \"&e;&e;\">]><PARAMETERS uiCurrentPresetName=\"&e;\"/>")},
        {"internal document type subset",
         chunkFromText("<!DOCTYPE PARAMETERS [<!ELEMENT PARAMETERS ANY>]><PARAMETERS/>")},
        {"document type after the root element", chunkFromText("<PARAMETERS/><!DOCTYPE PARAMETERS>")},
        {"document type literal holding markup", chunkFromText("<!DOCTYPE PARAMETERS SYSTEM \"a>b\"><PARAMETERS/>")},
    };

    Target target;
    for (const auto& c : cases)
    {
        restore(target.processor, c.chunk);
        target.expectUnchanged(c.name);
    }
    // Null data with a size of 100 must be refused without reading anything.
    target.processor.setStateInformation(nullptr, 100);
    target.expectUnchanged("null data");

    // The good chunk itself is taken, so the cases above fail for their fault alone.
    restore(target.processor, good);
    EXPECT_EQ(target.processor.getCurrentPresetName(), "Good");
    // A taken chunk clears the undo history, which the refused cases kept.
    EXPECT_FALSE(target.processor.canUndo());
}

TEST(BadStateChunk, EveryTruncationOfAGoodChunkChangesNothing)
{
    const auto good = goodChunk();
    const auto goodXml =
        juce::String::fromUTF8(static_cast<const char*>(good.getData()) + 8, static_cast<int>(good.getSize() - 9));

    Target target;
    // Cut bytes, the header's length left as it was: the length is cut to the bytes present, and the
    // XML, missing at least its last character, no longer parses.
    for (size_t size = 0; size + 1 < good.getSize(); ++size)
        restore(target.processor, truncated(good, size));
    target.expectUnchanged("cut chunks");

    // Cut text behind a header that matches it.
    for (int length = 0; length < goodXml.length(); ++length)
        restore(target.processor, chunkFromText(goodXml.substring(0, length)));
    target.expectUnchanged("cut texts");
}

TEST(BadStateChunk, RandomBytesChangeNothing)
{
    // Fixed seeds keep these random chunks the same on every run, so a failure can be reproduced.
    juce::Random random(2718);
    Target target;
    for (int i = 0; i < 2000; ++i)
    {
        // Sizes from 0 to 2,999 bytes; some are shorter than a header.
        juce::MemoryBlock chunk(static_cast<size_t>(random.nextInt(3000)));
        random.fillBitsRandomly(chunk.getData(), chunk.getSize());
        if (i % 2 == 0 && chunk.getSize() >= 8)
        {
            // Half of them behind a correct header, so that the text itself is tried.
            const juce::uint32 magic = juce::ByteOrder::swapIfBigEndian(0x21324356u);
            std::memcpy(chunk.getData(), &magic, 4);
            // The length counts every byte after the header, so it points exactly at the end of
            // the data.
            chunk = withLength(chunk, static_cast<juce::uint32>(chunk.getSize() - 8));
        }
        restore(target.processor, chunk);
    }
    target.expectUnchanged("random chunks");
}

TEST(BadStateChunk, DamagedGoodChunksNeverLeaveNonFiniteValues)
{
    // Bytes of a good chunk's text overwritten at random: some still parse (with odd values), most
    // do not. Whatever happens, every parameter stays finite and within its range.
    const auto good = goodChunk();
    // Characters that matter to the XML syntax and to number parsing; sizeof less 1 leaves out the
    // string's terminating zero.
    const char noise[] = "<>/=\"'-+.eE0123456789naif &;#x";
    juce::Random random(1618);
    K27CompressorAudioProcessor p;
    int applied = 0;
    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock chunk = good;
        auto* text = static_cast<char*>(chunk.getData()) + 8;
        const auto textSize = static_cast<int>(chunk.getSize() - 9);
        // Runs 1 to 4 times: 1 + nextInt(4) ranges from 1 to 4.
        for (int n = 1 + random.nextInt(4); --n >= 0;)
            text[random.nextInt(textSize)] = noise[random.nextInt(static_cast<int>(sizeof(noise) - 1))];
        // Renamed before each restore, so a name that changes back to "Good" marks a chunk that
        // was taken.
        p.setCurrentPreset("Untouched", false, false);
        // The same processor is used in every round, so a damaged state that was taken remains in
        // place when the next chunk is tried.
        restore(p, chunk);
        applied += p.getCurrentPresetName() != "Untouched" ? 1 : 0;
        expectFiniteAndInRange(p, juce::String(i));
    }
    // Both outcomes were exercised.
    EXPECT_GT(applied, 100);
    // Out of 3,000 rounds, more than 100 must be taken and more than 100 refused.
    EXPECT_LT(applied, 2900);
}

TEST(BadStateChunk, AnUnusableValueIsSkippedAndEverythingElseRestored)
{
    const auto goodXml = textOf(goodChunk());
    // One value per entry of ParamIDs::all, in the same order, differing from the good chunk's so
    // that kept values can be told apart.
    const std::array<float, 18> targetValues{1.0f, 1.0f, -3.0f, 2.0f,  50.0f, 500.0f, 80.0f, -2.0f, 10.0f,
                                             2.0f, 1.0f, 0.0f,  60.0f, 80.0f, 0.0f,   0.0f,  0.0f,  1.0f};

    // One unusable value, in every spelling a chunk may hold: JUCE writes "nan" for a NaN value.
    const char* unusable[] = {"nan",  "inf", "-inf", "1e999", "1e39", "loud", "-5dB", "1e2999999999999",
                              "0x10", "",    " "};
    for (const auto* text : unusable)
    {
        const auto chunk = chunkFromText(withParameterValue(goodXml, ParamIDs::threshold, text));
        // Each spelling is restored over default values and over the target values, so a kept
        // threshold is not mistaken for a default that happens to match.
        for (const bool fresh : {true, false})
        {
            const juce::String what = juce::String("threshold \"") + text + (fresh ? "\" fresh" : "\" over values");
            K27CompressorAudioProcessor p;
            if (!fresh)
                for (size_t i = 0; i < targetValues.size(); ++i)
                    setRaw(p, ParamIDs::all[i], targetValues[i]);
            // Taken before the mix edit; mix is not skipped, so its expected value is the good
            // one, 33 being only there to make an undo step.
            const auto kept = rawValues(p);
            p.beginFullStateTransaction("Edit K27");
            setRaw(p, ParamIDs::mix, 33.0f);
            p.endFullStateTransaction();

            restore(p, chunk);
            // Only threshold keeps its present value; every other parameter takes the good chunk's
            // value.
            expectGoodValuesExcept(p, kept, {ParamIDs::threshold}, what);
            EXPECT_EQ(p.getCurrentPresetName(), "Good") << what;
            EXPECT_TRUE(p.isCurrentPresetUser()) << what;
            EXPECT_TRUE(p.savedWindowSizeSet.load()) << what;
            EXPECT_EQ(p.savedWindowWidth.load(), 800.0f) << what;
            EXPECT_EQ(p.savedWindowHeight.load(), 513.0f) << what;
            // Even a partly usable chunk clears the history, as a fully good one does.
            EXPECT_FALSE(p.canUndo()) << what;
            expectFiniteAndInRange(p, what);
        }
    }

    // Every parameter, the external sidechain included: an unusable stored value keeps the present
    // value (it is no missing parameter, which would switch the external sidechain off).
    for (size_t i = 0; i < ParamIDs::all.size(); ++i)
    {
        const auto* id = ParamIDs::all[i];
        K27CompressorAudioProcessor p;
        for (size_t k = 0; k < targetValues.size(); ++k)
            setRaw(p, ParamIDs::all[k], k == 11 ? 1.0f : targetValues[k]);
        const auto kept = rawValues(p);
        restore(p, chunkFromText(withParameterValue(goodXml, id, "nan")));
        expectGoodValuesExcept(p, kept, {id}, juce::String(id) + " nan");
        EXPECT_EQ(p.getCurrentPresetName(), "Good") << id;
    }

    // An unusable saved width or height skips that figure alone.
    struct SizeCase
    {
        const char* name;
        const char* value;
        float width, height;
    };
    // A NaN width keeps the present 640 while the height comes from the chunk as 513; a height of
    // 1e40, beyond the float range, keeps 410 while the width comes as 800.
    const SizeCase sizes[] = {{"uiSavedWindowWidth", "nan", 640.0f, 513.0f},
                              {"uiSavedWindowHeight", "1e40", 800.0f, 410.0f}};
    for (const auto& c : sizes)
    {
        K27CompressorAudioProcessor p;
        p.savedWindowWidth.store(640.0f);
        p.savedWindowHeight.store(410.0f);
        // The root's saved-size attribute of that name gets the unusable value; the rest of the
        // root is left as it was.
        restore(p, chunkFromText(withAttribute(goodXml, "<PARAMETERS", c.name, c.value)));
        EXPECT_TRUE(p.savedWindowSizeSet.load()) << c.name;
        EXPECT_EQ(p.savedWindowWidth.load(), c.width) << c.name;
        EXPECT_EQ(p.savedWindowHeight.load(), c.height) << c.name;
        expectGoodValuesExcept(p, rawValues(p), {}, c.name);
        EXPECT_EQ(p.getCurrentPresetName(), "Good") << c.name;

        // The unusable figure does not travel on into the next chunk.
        K27CompressorAudioProcessor again;
        // A chunk written from the processor must hold the kept figure, not the unusable one it
        // was given.
        restore(again, chunkOf(p));
        EXPECT_EQ(again.savedWindowWidth.load(), c.width) << c.name;
    }

    // Unknown ids and children without an id are ignored entirely, whatever their value.
    const auto odd = goodXml.replace("</PARAMETERS>", "<PARAM id=\"noSuchParameter\" value=\"nan\"/>"
                                                      "<PARAM value=\"loud\"/><OTHER id=\"x\" value=\"\"/>"
                                                      "</PARAMETERS>");
    K27CompressorAudioProcessor p;
    restore(p, chunkFromText(odd));
    expectGoodValuesExcept(p, rawValues(p), {}, "odd children");
    EXPECT_EQ(p.getCurrentPresetName(), "Good");
}

TEST(BadStateChunk, ALengthPastTheDataIsCutToTheData)
{
    const auto good = goodChunk();
    // The chunk without its trailing zero byte; the length in its header still counts that byte.
    const auto withoutZero = truncated(good, good.getSize() - 1);
    struct Case
    {
        const char* name;
        juce::MemoryBlock chunk;
    };
    const Case cases[] = {
        {"length a little past the data", withLength(good, static_cast<juce::uint32>(good.getSize() - 7))},
        {"largest positive length", withLength(good, 0x7fffffffu)},
        {"trailing zero byte missing", withoutZero},
        {"trailing zero byte missing, length past the data", withLength(withoutZero, 0x10000u)},
    };
    for (const auto& c : cases)
    {
        K27CompressorAudioProcessor p;
        restore(p, c.chunk);
        EXPECT_EQ(p.getCurrentPresetName(), "Good") << c.name;
        expectGoodValuesExcept(p, rawValues(p), {}, c.name);
    }

    // Cut inside the text, the XML no longer parses: nothing changes.
    Target target;
    // Two bytes cut, the zero and the last text character, and the length pointing far past the
    // data: cut to what is there, the XML is incomplete.
    restore(target.processor, withLength(truncated(good, good.getSize() - 2), 0x10000u));
    target.expectUnchanged("cut text with a length past the data");
}

namespace
{
// Texts that the framework writes six times longer than they are read: a quote inside single quotes
// becomes "&quot;". Each variant of the good state stays well under the reader's limit.
struct Inflated
{
    const char* name;
    juce::String xml;
};

std::vector<Inflated> inflatedStates(const juce::String& goodXml)
{
    // Large, yet well within the size limits of a chunk and of a preset file.
    const auto quotes = repeated("\"", static_cast<int>(StateChunkReader::maxTextBytes / 4));
    // The mix entry's closing "/>" is turned into ">" followed by a child and "</PARAM>", so the
    // entry ends after its new child.
    const auto mixEntry = goodXml.indexOf("id=\"mix\"");
    const auto mixEnd = goodXml.indexOf(mixEntry, "/>");
    const auto withMixChild =
        goodXml.substring(0, mixEnd) + "><NOTE text='" + quotes + "'/></PARAM>" + goodXml.substring(mixEnd + 2);
    // Each quote read takes one byte, so maxTextBytes / 4 quotes take a quarter of the limit.
    // Written back as "&quot;", six bytes each, they would take one and a half times the limit,
    // which the size checks in the next test do not allow.
    return {
        {"preset name", goodXml.replace("uiCurrentPresetName=\"Good\"", "uiCurrentPresetName='" + quotes + "'")},
        {"unknown root attribute", goodXml.replace("<PARAMETERS ", "<PARAMETERS junk='" + quotes + "' ")},
        {"extra attribute on a parameter entry",
         goodXml.replace("<PARAM id=\"mix\"", "<PARAM note='" + quotes + "' id=\"mix\"")},
        {"child of a parameter entry", withMixChild},
        {"user flag followed by quotes",
         goodXml.replace("uiCurrentPresetIsUser=\"1\"", "uiCurrentPresetIsUser='1" + quotes + "'")},
    };
}

juce::File onlyPresetFile(const TempHome& home)
{
    // The first file with an "xml" extension in the temporary home; an empty File if there is
    // none.
    for (const auto& file : home.contents())
        if (file.hasFileExtension("xml"))
            return file;
    return {};
}
} // namespace

// Whatever state is accepted is written back, into the next chunk and the next preset file, in a
// form that is read again.
TEST(BadStateChunk, AnAcceptedStateIsWrittenBackReadable)
{
    TempHome home;
    for (const auto& c : inflatedStates(textOf(goodChunk())))
    {
        const auto chunk = chunkFromText(c.xml);
        // The chunk read stays under the limit, so the restore must take it.
        ASSERT_LT(chunk.getSize(), StateChunkReader::maxTextBytes) << c.name;
        K27CompressorAudioProcessor p;
        restore(p, chunk);
        expectGoodValuesExcept(p, rawValues(p), {}, c.name);
        // An inflated preset name must come back no longer than the preset store allows.
        EXPECT_LE(p.getCurrentPresetName().length(), UserPresetStore::maxNameLength) << c.name;

        const auto written = chunkOf(p);
        // Whatever was taken must be written into a chunk that fits within the reader's own limit,
        // or the host could not restore it.
        EXPECT_LT(written.getSize(), StateChunkReader::maxTextBytes) << c.name;
        K27CompressorAudioProcessor fresh;
        restore(fresh, written);
        expectGoodValuesExcept(fresh, rawValues(fresh), {}, c.name);
        EXPECT_TRUE(fresh.getCurrentPresetName() == p.getCurrentPresetName()) << c.name;
        EXPECT_EQ(fresh.savedWindowWidth.load(), 800.0f) << c.name;

        EXPECT_TRUE(p.saveUserPreset("Round Trip")) << c.name;
        K27CompressorAudioProcessor loader;
        EXPECT_TRUE(loader.loadUserPreset("Round Trip")) << c.name;
        // The output parameter is left out when a loaded preset is compared.
        expectGoodValuesExcept(loader, rawValues(loader), {ParamIDs::output}, c.name);
    }
}

// The same for a preset file placed by hand: loading it and saving again gives a file that loads.
TEST(BadStateChunk, ALoadedPresetFileIsSavedBackReadable)
{
    TempHome home;
    for (const auto& c : inflatedStates(textOf(goodChunk())))
    {
        K27CompressorAudioProcessor p;
        ASSERT_TRUE(p.saveUserPreset("By Hand"));
        // The save above wrote the only preset file in the temporary home, which is then
        // overwritten by the inflated text.
        const auto file = onlyPresetFile(home);
        ASSERT_TRUE(file.replaceWithText(c.xml)) << c.name;

        ASSERT_TRUE(p.loadUserPreset("By Hand")) << c.name;
        expectGoodValuesExcept(p, rawValues(p), {ParamIDs::output}, c.name);
        EXPECT_TRUE(p.saveUserPreset("By Hand")) << c.name;
        K27CompressorAudioProcessor loader;
        EXPECT_TRUE(loader.loadUserPreset("By Hand")) << c.name;
        expectGoodValuesExcept(loader, rawValues(loader), {ParamIDs::output}, c.name);

        K27CompressorAudioProcessor fresh;
        restore(fresh, chunkOf(p));
        expectGoodValuesExcept(fresh, rawValues(fresh), {ParamIDs::output}, c.name);
        // Removed so that the next round's save again leaves a single preset file to find.
        ASSERT_TRUE(file.deleteFile()) << c.name;
    }
}

namespace
{
int occurrences(const juce::String& text, const juce::String& piece)
{
    int count = 0;
    // Counts occurrences that do not overlap, searching on from the end of each match; text
    // without the piece gives 0.
    for (int at = text.indexOf(piece); at >= 0; at = text.indexOf(at + piece.length(), piece))
        ++count;
    return count;
}

juce::String beforeRootEnd(const juce::String& xml, const juce::String& inserted)
{
    // Puts `inserted` just before the root's closing tag, as its last children.
    return xml.replace("</PARAMETERS>", inserted + "</PARAMETERS>");
}

juce::String afterRootName(const juce::String& xml, const juce::String& inserted)
{
    // Puts `inserted` after the root's name and before its first attribute; it needs "<PARAMETERS
    // " with the space to be present.
    return xml.replace("<PARAMETERS ", "<PARAMETERS" + inserted + " ");
}
} // namespace

// The size and count limits of the check, each at its edge: at the limit a state is taken, one past it
// the chunk is refused whole.
TEST(BadStateChunk, TheSizeAndCountLimitsHoldAtTheirEdges)
{
    const auto goodXml = textOf(goodChunk());
    // The part after the XML declaration, so that the declaration's own "=\"" pairs are not
    // counted.
    const auto root = goodXml.fromFirstOccurrenceOf("?>", false, false);
    const int elements = occurrences(root, "<P");
    const int attributes = occurrences(root, "=\"");
    // These counts pin the starting point from which each case adds exactly what reaches its
    // limit.
    ASSERT_EQ(elements, 19);
    ASSERT_EQ(attributes, 42);

    const auto paddedTo = [&](size_t bytes)
    {
        // "<!--" and "-->" add seven bytes. For a 2,000-byte text padded to 2,100 bytes, 93 x's
        // and the seven bytes of the comment make up the 100 bytes.
        const auto padding = static_cast<int>(bytes - goodXml.getNumBytesAsUTF8()) - 7;
        return beforeRootEnd(goodXml, "<!--" + repeated("x", padding) + "-->");
    };
    // `<X/>` elements added until the count reaches `total`.
    const auto withElements = [&](int total) { return beforeRootEnd(goodXml, repeated("<X/>", total - elements)); };
    const auto withAttributes = [&](int total)
    {
        juce::String extra;
        // Numbered names y42, y43 and so on, so that no attribute repeats an existing name and
        // none repeats another.
        for (int i = attributes; i < total; ++i)
            extra << " y" << i << "=\"\"";
        return afterRootName(goodXml, extra);
    };
    // One empty attribute whose name is `length` characters long.
    const auto withNameOf = [&](int length) { return afterRootName(goodXml, " " + repeated("n", length) + "=\"\""); };

    struct Case
    {
        const char* what;
        juce::String xml;
        bool taken;
    };
    const Case cases[] = {
        {"text of the largest size", paddedTo(StateChunkReader::maxTextBytes), true},
        {"text one byte larger", paddedTo(StateChunkReader::maxTextBytes + 1), false},
        {"the most elements", withElements(XmlShapeCheck::maxElements), true},
        {"one element more", withElements(XmlShapeCheck::maxElements + 1), false},
        {"the most attributes", withAttributes(XmlShapeCheck::maxAttributes), true},
        {"one attribute more", withAttributes(XmlShapeCheck::maxAttributes + 1), false},
        {"the longest name", withNameOf(XmlShapeCheck::maxNameLength), true},
        {"a name one character longer", withNameOf(XmlShapeCheck::maxNameLength + 1), false},
    };
    for (const auto& c : cases)
    {
        // A fresh target for each case, so a case that is taken does not change the starting point
        // of the next.
        Target target;
        restore(target.processor, chunkFromText(c.xml));
        if (c.taken)
        {
            EXPECT_EQ(target.processor.getCurrentPresetName(), "Good") << c.what;
            expectGoodValuesExcept(target.processor, rawValues(target.processor), {}, c.what);
        }
        else
        {
            target.expectUnchanged(c.what);
        }
    }
}
