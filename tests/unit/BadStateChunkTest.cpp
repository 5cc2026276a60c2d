// A host chunk is outside input: whatever it holds, a restore never crashes, hangs or puts a
// non-finite value into a parameter, and a chunk it cannot use changes nothing at all.
#include "engine/K27CompressorAudioProcessor.h"
#include "engine/StateChunkReader.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StateTestSupport;

namespace
{
juce::MemoryBlock bytesOf(const void* data, size_t size)
{
    return juce::MemoryBlock(data, size);
}

juce::MemoryBlock withLength(juce::MemoryBlock chunk, juce::uint32 length)
{
    const auto stored = juce::ByteOrder::swapIfBigEndian(length);
    if (chunk.getSize() >= 8)
        std::memcpy(static_cast<char*>(chunk.getData()) + 4, &stored, 4);
    return chunk;
}

juce::MemoryBlock truncated(const juce::MemoryBlock& chunk, size_t size)
{
    return bytesOf(chunk.getData(), size);
}

juce::String repeated(const juce::String& piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece.toStdString();
    return juce::String(result);
}

juce::String nested(int depth)
{
    return repeated("<a>", depth) + repeated("</a>", depth);
}

juce::String withThreshold(const juce::String& value)
{
    return "<PARAMETERS><PARAM id=\"ratio\" value=\"9\"/><PARAM id=\"threshold\" value=\"" + value +
           "\"/></PARAMETERS>";
}

// The target: every parameter away from the good chunk's values, one step to undo and one to redo.
struct Target
{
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
        before = processor.getFullState();
    }

    void expectUnchanged(const juce::String& what)
    {
        EXPECT_TRUE(processor.getFullState().isEquivalentTo(before)) << what;
        EXPECT_TRUE(processor.canUndo()) << what;
        EXPECT_TRUE(processor.canRedo()) << what;
    }

    K27CompressorAudioProcessor processor;
    juce::ValueTree before;
};

juce::MemoryBlock goodChunk()
{
    K27CompressorAudioProcessor source;
    setAllNonDefault(source);
    source.setCurrentPreset("Good", true, false);
    return chunkOf(source);
}

void expectFiniteAndInRange(K27CompressorAudioProcessor& p, const juce::String& what)
{
    for (const auto* id : ParamIDs::all)
    {
        auto* param = p.valueTreeState.getParameter(id);
        const auto raw = p.getParameterValue(id);
        const auto& range = param->getNormalisableRange();
        ASSERT_TRUE(std::isfinite(raw)) << id << " " << what;
        EXPECT_TRUE(raw >= range.start && raw <= range.end) << id << " " << what;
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
    static_cast<char*>(wrongMagic.getData())[0] ^= 0x20;

    juce::MemoryBlock badUtf8 = good;
    const auto namePos = goodXml.indexOf("Good");
    static_cast<unsigned char*>(badUtf8.getData())[8 + namePos] = 0xc3;
    static_cast<unsigned char*>(badUtf8.getData())[8 + namePos + 1] = 0x28;

    juce::MemoryBlock zeroInside = good;
    static_cast<char*>(zeroInside.getData())[8 + goodXml.length() / 2] = 0;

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
        {"length past the data", withLength(good, static_cast<juce::uint32>(good.getSize()))},
        {"truncated to half", truncated(good, good.getSize() / 2)},
        {"truncated XML with a matching length", chunkFromText(goodXml.dropLastCharacters(1))},
        {"not XML", chunkFromText("just some words")},
        {"malformed XML", chunkFromText("<PARAMETERS><PARAM id=\"threshold\" value=\"-5\"></PARAMETERS")},
        {"unquoted attribute", chunkFromText("<PARAMETERS><PARAM id=threshold value=-5/></PARAMETERS>")},
        {"invalid UTF-8", badUtf8},
        {"zero byte inside the text", zeroInside},
        {"text over the size limit", chunkFromText(hugeAttribute)},
        {"nested thousands of levels deep", chunkFromText(nested(100000))},
        {"nested one level too deep", chunkFromText(nested(StateChunkReader::maxDepth + 1))},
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
        {"value nan", chunkFromText(withThreshold("nan"))},
        {"value inf", chunkFromText(withThreshold("inf"))},
        {"value -inf", chunkFromText(withThreshold("-inf"))},
        {"value beyond double", chunkFromText(withThreshold("1e999"))},
        {"value beyond float", chunkFromText(withThreshold("1e39"))},
        {"value not a number", chunkFromText(withThreshold("loud"))},
        {"value with trailing characters", chunkFromText(withThreshold("-5dB"))},
        {"value with an endless exponent", chunkFromText(withThreshold("1e2999999999999"))},
        {"value in hex", chunkFromText(withThreshold("0x10"))},
        {"value empty", chunkFromText(withThreshold(""))},
        {"saved width nan",
         chunkFromText("<PARAMETERS uiSavedWindowSizeSet=\"1\" uiSavedWindowWidth=\"nan\" uiSavedWindowHeight=\"500\">"
                       "<PARAM id=\"threshold\" value=\"-5\"/></PARAMETERS>")},
        {"saved height infinite",
         chunkFromText("<PARAMETERS uiSavedWindowSizeSet=\"1\" uiSavedWindowWidth=\"800\" uiSavedWindowHeight=\"1e40\">"
                       "<PARAM id=\"threshold\" value=\"-5\"/></PARAMETERS>")},
    };

    Target target;
    for (const auto& c : cases)
    {
        restore(target.processor, c.chunk);
        target.expectUnchanged(c.name);
    }
    target.processor.setStateInformation(nullptr, 100);
    target.expectUnchanged("null data");

    // The good chunk itself is taken, so the cases above fail for their fault alone.
    restore(target.processor, good);
    EXPECT_EQ(target.processor.getCurrentPresetName(), "Good");
    EXPECT_FALSE(target.processor.canUndo());
}

TEST(BadStateChunk, EveryTruncationOfAGoodChunkChangesNothing)
{
    const auto good = goodChunk();
    const auto goodXml =
        juce::String::fromUTF8(static_cast<const char*>(good.getData()) + 8, static_cast<int>(good.getSize() - 9));

    Target target;
    // Cut bytes, the header's length left as it was.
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
    juce::Random random(2718);
    Target target;
    for (int i = 0; i < 2000; ++i)
    {
        juce::MemoryBlock chunk(static_cast<size_t>(random.nextInt(3000)));
        random.fillBitsRandomly(chunk.getData(), chunk.getSize());
        if (i % 2 == 0 && chunk.getSize() >= 8)
        {
            // Half of them behind a correct header, so that the text itself is tried.
            const juce::uint32 magic = juce::ByteOrder::swapIfBigEndian(0x21324356u);
            std::memcpy(chunk.getData(), &magic, 4);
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
    const char noise[] = "<>/=\"'-+.eE0123456789naif &;#x";
    juce::Random random(1618);
    K27CompressorAudioProcessor p;
    int applied = 0;
    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock chunk = good;
        auto* text = static_cast<char*>(chunk.getData()) + 8;
        const auto textSize = static_cast<int>(chunk.getSize() - 9);
        for (int n = 1 + random.nextInt(4); --n >= 0;)
            text[random.nextInt(textSize)] = noise[random.nextInt(static_cast<int>(sizeof(noise) - 1))];
        p.setCurrentPreset("Untouched", false, false);
        restore(p, chunk);
        applied += p.getCurrentPresetName() != "Untouched" ? 1 : 0;
        expectFiniteAndInRange(p, juce::String(i));
    }
    // Both outcomes were exercised.
    EXPECT_GT(applied, 100);
    EXPECT_LT(applied, 2900);
}
