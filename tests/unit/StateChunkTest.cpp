/*
 * Tests that the processor's saved state chunk brings back every parameter, the preset record and
 * the saved editor size, and how a restore merges hand-written or partial XML trees into a live
 * processor. Observed gathers the engine's values, the host-facing values, the preset record and
 * the size into one value, so a whole restore can be checked with a single equality. setSavedSize
 * and stateXml build the inputs, while the support helpers write a chunk, wrap text in one and
 * restore it. Each test builds fresh processors, so no state passes between tests. Several tests
 * also check that a restore leaves no undo or redo step behind.
 */
#include "engine/K27CompressorAudioProcessor.h"
#include "support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace StateTestSupport;

namespace
{
// The processor's state as the engine keeps it, comparable as a whole.
struct Observed
{
    // The round-trip test reads these entries by the same index as ParamIDs::all, so one entry
    // stands for each parameter in that order.
    std::array<float, 18> raw;
    // Kept apart from raw because a restore has to update what the host is told as well as the
    // engine's own values.
    std::array<float, 18> host;
    juce::String presetName;
    bool presetIsUser;
    bool presetModified;
    bool sizeSet;
    float width;
    float height;

    // The floats are compared with ==, so a restore must give back each value exactly, not just
    // within a tolerance.
    bool operator==(const Observed& o) const
    {
        return raw == o.raw && host == o.host && presetName == o.presetName && presetIsUser == o.presetIsUser &&
               presetModified == o.presetModified && sizeSet == o.sizeSet && width == o.width && height == o.height;
    }
};

// Takes each atomic's value with load() at the moment of the call, so the result is a plain
// snapshot that can be compared later.
Observed observe(K27CompressorAudioProcessor& p)
{
    return {rawValues(p),
            hostValues(p),
            p.getCurrentPresetName(),
            p.isCurrentPresetUser(),
            p.currentPresetModified.load(),
            p.savedWindowSizeSet.load(),
            p.savedWindowWidth.load(),
            p.savedWindowHeight.load()};
}

// Raises the flag as well as storing the width and height, so the stored size counts as set when
// the state is written.
void setSavedSize(K27CompressorAudioProcessor& p, float width, float height)
{
    p.savedWindowWidth.store(width);
    p.savedWindowHeight.store(height);
    p.savedWindowSizeSet.store(true);
}

// A state written by hand: the root's attributes and one PARAM element per id/value pair.
juce::String stateXml(const juce::String& rootAttributes, const juce::StringPairArray& params,
                      const juce::String& rootTag = "PARAMETERS")
{
    // The attributes are pasted in as given, so callers must pass text that is already escaped.
    // With no attributes this gives "<PARAMETERS >", which is still well-formed.
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " " + rootAttributes + ">";
    // Ids and values are not escaped either. Each key becomes a self-closing PARAM child of the
    // root.
    for (const auto& key : params.getAllKeys())
        xml << "<PARAM id=\"" << key << "\" value=\"" << params[key] << "\"/>";
    return xml + "</" + rootTag + ">";
}
} // namespace

TEST(StateChunk, RoundTripOfEveryParameterRecordAndSize)
{
    K27CompressorAudioProcessor source;
    setAllNonDefault(source);
    source.setCurrentPreset("My Preset", true, true);
    setSavedSize(source, 800.0f, 513.0f);

    const auto chunk = chunkOf(source);

    // The framework's header: magic, the text length (chunk size - 9), the text, a zero byte.
    ASSERT_GT(chunk.getSize(), 9u);
    const auto* bytes = static_cast<const char*>(chunk.getData());
    // The framework's fixed magic number, read little-endian.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    // For example, a 100-byte text gives a 109-byte chunk: 4 bytes of magic, 4 of length, the 100
    // bytes of text and the closing zero.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), static_cast<juce::uint32>(chunk.getSize() - 9));
    EXPECT_EQ(bytes[chunk.getSize() - 1], 0);
    const juce::String text = juce::String::fromUTF8(bytes + 8, static_cast<int>(chunk.getSize() - 9));
    EXPECT_TRUE(text.startsWith("<?xml")) << text;
    // After the declaration the tree is written on a single line, with no line breaks inside the
    // body.
    EXPECT_EQ(text.fromFirstOccurrenceOf("?>", false, false).trim().indexOfAnyOf("\r\n"), -1) << text;
    EXPECT_TRUE(text.contains("uiCurrentPresetName=\"My Preset\"")) << text;

    K27CompressorAudioProcessor restored;
    restore(restored, chunk);
    const auto got = observe(restored);
    const auto raw = rawValues(restored);
    // Checked value by value first, so a failure names the parameter that went wrong.
    for (size_t i = 0; i < raw.size(); ++i)
        EXPECT_FLOAT_EQ(raw[i], nonDefaultRaw[i]) << ParamIDs::all[i];
    // The whole-state comparison also covers the host values, the preset record and the size.
    EXPECT_TRUE(got == observe(source));
    EXPECT_EQ(restored.getCurrentPresetName(), "My Preset");
    EXPECT_TRUE(restored.isCurrentPresetUser());
    EXPECT_TRUE(restored.currentPresetModified.load());
    EXPECT_TRUE(restored.savedWindowSizeSet.load());
    EXPECT_EQ(restored.savedWindowWidth.load(), 800.0f);
    EXPECT_EQ(restored.savedWindowHeight.load(), 513.0f);
    // A restore is not an undoable edit.
    EXPECT_FALSE(restored.canUndo());
    EXPECT_FALSE(restored.canRedo());

    // And the restored instance writes the same state again.
    K27CompressorAudioProcessor again;
    // Restoring a second time catches anything the writer produces that the reader does not take
    // back.
    restore(again, chunkOf(restored));
    EXPECT_TRUE(observe(again) == got);
}

TEST(StateChunk, EveryPresetNameSurvivesTheChunk)
{
    // Names with markup characters, control characters and characters beyond ASCII are written as
    // entities and references, which the reader takes back.
    const juce::String names[] = {
        "Glue & \"Punch\" <Vox> 'n' more",
        juce::String::fromUTF8("Gr\xc3\xbc\x6e \xe2\x80\x93 \xf0\x9f\x8e\xb8 Bus"),
        juce::String("Tab\there\nnew line\r") + juce::String::charToString(1) + "control",
        "   ",
        juce::String::repeatedString(juce::String::fromUTF8("\xe2\x80\x93"), UserPresetStore::maxNameLength),
    };
    // Each name gets its own source and destination, so one failing string cannot affect the
    // others.
    for (const auto& name : names)
    {
        K27CompressorAudioProcessor source;
        source.setCurrentPreset(name, true, false);
        // Setting mix as well shows that the parameters still load when the name needs escaping.
        setRaw(source, ParamIDs::mix, 55.0f);
        K27CompressorAudioProcessor restored;
        restore(restored, chunkOf(source));
        EXPECT_EQ(restored.getCurrentPresetName(), name) << name;
        EXPECT_FLOAT_EQ(restored.getParameterValue(ParamIDs::mix), 55.0f) << name;
    }
}

TEST(StateChunk, PlainXmlVariationsAreRead)
{
    // Hand-written or older states: no declaration, comments, single quotes, spaces around '=',
    // references, a trailing newline.
    const juce::String texts[] = {
        "<PARAMETERS><PARAM id=\"mix\" value=\"55\"/></PARAMETERS>",
        "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<PARAMETERS uiCurrentPresetName='A &amp; B'>\n"
        "  <PARAM id = 'mix' value = '55' ></PARAM>\n  <!-- note -->\n</PARAMETERS>\n",
        "<PARAMETERS uiCurrentPresetName=\"&#65;&#x42;\"><PARAM id=\"mix\" value=\"5&#53;\"/></PARAMETERS>",
    };
    for (const auto& text : texts)
    {
        K27CompressorAudioProcessor p;
        // The text is wrapped in the framework header before the restore, just as a host would
        // hand it over.
        restore(p, chunkFromText(text));
        EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::mix), 55.0f) << text;
    }
}

TEST(StateChunk, MergeRulesForStoredTrees)
{
    // Each case pairs the tree to restore with the checks to run on the processor afterwards.
    struct Case
    {
        const char* name;
        juce::String xml;
        std::function<void(K27CompressorAudioProcessor&)> check;
    };

    juce::StringPairArray someParams;
    someParams.set("threshold", "-12");
    someParams.set("externalSidechain", "1");

    juce::StringPairArray withoutExternal;
    withoutExternal.set("ratio", "8");

    juce::StringPairArray oddChildren;
    oddChildren.set("noSuchParameter", "5");
    oddChildren.set("mix", "25");

    // The checks compare against the setup below: threshold -30, external sidechain on, size 700
    // by 449, preset "Before", user and modified.
    const Case cases[] = {
        {"no record: back to Presets, size untouched", stateXml("", someParams),
         [](K27CompressorAudioProcessor& p)
         {
             // A tree without preset attributes resets the record to "Presets", not user and not
             // modified.
             EXPECT_EQ(p.getCurrentPresetName(), "Presets");
             EXPECT_FALSE(p.isCurrentPresetUser());
             EXPECT_FALSE(p.currentPresetModified.load());
             EXPECT_TRUE(p.savedWindowSizeSet.load());
             EXPECT_EQ(p.savedWindowWidth.load(), 700.0f);
             EXPECT_FLOAT_EQ(p.getParameterValue("threshold"), -12.0f);
             EXPECT_FLOAT_EQ(p.getParameterValue("externalSidechain"), 1.0f);
         }},
        {"size flag off keeps width and height",
         stateXml("uiSavedWindowSizeSet=\"0\" uiSavedWindowWidth=\"1000\" uiSavedWindowHeight=\"641\"", someParams),
         [](K27CompressorAudioProcessor& p)
         {
             // With the flag off, the width and height in the file are not applied, and the
             // previous 700 by 449 stays.
             EXPECT_FALSE(p.savedWindowSizeSet.load());
             EXPECT_EQ(p.savedWindowWidth.load(), 700.0f);
             EXPECT_EQ(p.savedWindowHeight.load(), 449.0f);
         }},
        {"lacking externalSidechain switches it off, lacking threshold keeps it", stateXml("", withoutExternal),
         [](K27CompressorAudioProcessor& p)
         {
             // Missing parameters are handled differently: externalSidechain is switched off,
             // while threshold keeps -30.
             EXPECT_FLOAT_EQ(p.getParameterValue("externalSidechain"), 0.0f);
             EXPECT_FLOAT_EQ(p.getParameterValue("threshold"), -30.0f);
             EXPECT_FLOAT_EQ(p.getParameterValue("ratio"), 8.0f);
         }},
        {"unknown ids and children without an id are ignored",
         stateXml("", oddChildren).replace("</PARAMETERS>", "<PARAM value=\"3\"/></PARAMETERS>"),
         [](K27CompressorAudioProcessor& p)
         {
             // The unknown id and the child without an id change nothing. Only mix is applied.
             EXPECT_FLOAT_EQ(p.getParameterValue("mix"), 25.0f);
             EXPECT_FLOAT_EQ(p.getParameterValue("threshold"), -30.0f);
         }},
        {"a child without a value gives its parameter the default",
         "<PARAMETERS><PARAM id=\"threshold\"/><PARAM id=\"externalSidechain\" value=\"1\"/></PARAMETERS>",
         [](K27CompressorAudioProcessor& p) { EXPECT_FLOAT_EQ(p.getParameterValue("threshold"), -22.0f); }},
        {"any root tag is merged by id, the tree keeps its type", stateXml("", someParams, "SOMETHING"),
         [](K27CompressorAudioProcessor& p)
         {
             EXPECT_FLOAT_EQ(p.getParameterValue("threshold"), -12.0f);
             // The tag read from the file does not replace the tree's own type.
             EXPECT_EQ(p.valueTreeState.state.getType().toString(), "PARAMETERS");
             EXPECT_EQ(p.getFullState().getType().toString(), "PARAMETERS");
         }},
        {"values out of range are clamped",
         "<PARAMETERS><PARAM id=\"threshold\" value=\"15\"/>"
         "<PARAM id=\"mix\" value=\"-1e30\"/></PARAMETERS>",
         [](K27CompressorAudioProcessor& p)
         {
             // Threshold 15 is held at its top of 0, and mix -1e30 at its bottom of 0.
             EXPECT_FLOAT_EQ(p.getParameterValue("threshold"), 0.0f);
             EXPECT_FLOAT_EQ(p.getParameterValue("mix"), 0.0f);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        K27CompressorAudioProcessor p;
        setRaw(p, ParamIDs::threshold, -30.0f);
        setRaw(p, ParamIDs::externalSidechain, 1.0f);
        p.setCurrentPreset("Before", true, true);
        setSavedSize(p, 700.0f, 449.0f);
        // This edit on input leaves one undo step, so the check after the restore shows that the
        // restore clears the history.
        p.beginFullStateTransaction("Edit K27");
        setRaw(p, ParamIDs::input, 3.0f);
        p.endFullStateTransaction();
        ASSERT_TRUE(p.canUndo());

        // The case's tree is restored over the modified state and the undo step.
        restore(p, chunkFromText(c.xml));
        c.check(p);
        EXPECT_FALSE(p.canUndo());
        EXPECT_FALSE(p.canRedo());
    }
}

TEST(StateChunk, RestoreDropsAPendingTransaction)
{
    K27CompressorAudioProcessor source;
    setRaw(source, ParamIDs::mix, 50.0f);
    const auto chunk = chunkOf(source);

    K27CompressorAudioProcessor p;
    p.beginFullStateTransaction("Edit K27");
    setRaw(p, ParamIDs::ratio, 20.0f);
    // The restore comes while the transaction is still open. Ending it afterwards must record
    // nothing, and mix must match the chunk.
    restore(p, chunk);
    p.endFullStateTransaction();
    EXPECT_FALSE(p.canUndo());
    EXPECT_FLOAT_EQ(p.getParameterValue(ParamIDs::mix), 50.0f);
}

TEST(StateChunk, RestoredValuesCompareEqualToValuesSetByAControl)
{
    // Texts that are not the shortest form of their float, values that get clamped or snapped:
    // after the restore, moving any parameter away and back records no step (the record is
    // already modified, so only a difference in the stored values could make one).
    juce::StringPairArray params;
    params.set("threshold", "-20");
    params.set("mix", "0.1");
    params.set("sidechainHPF", "33.333333333333");
    params.set("ratio", "7.77");
    params.set("attack", "150");
    params.set("release", "1e3");
    params.set("input", " +2.50 ");
    params.set("power", "1");
    params.set("tubeCharacter", "2.0");
    params.set("autoGain", "0.6");
    params.set("stereoLink", "250"); // already at its maximum: the clamped value changes nothing
    const auto xml = stateXml("uiCurrentPresetModified=\"1\"", params)
                         .replace("</PARAMETERS>", "<PARAM id=\"output\"/></PARAMETERS>"); // default
    const auto chunk = chunkFromText(xml);

    K27CompressorAudioProcessor p;
    restore(p, chunk);
    ASSERT_TRUE(p.currentPresetModified.load());
    ASSERT_FLOAT_EQ(p.getParameterValue("threshold"), -20.0f);
    EXPECT_FLOAT_EQ(p.getParameterValue("input"), 2.5f);
    EXPECT_FLOAT_EQ(p.getParameterValue("release"), 1000.0f);
    // The text 150 is clamped to 100, the top of attack's range.
    EXPECT_FLOAT_EQ(p.getParameterValue("attack"), 100.0f);

    for (const auto* id : ParamIDs::all)
    {
        auto* param = p.valueTreeState.getParameter(id);
        const auto original = param->getValue();
        p.beginFullStateTransaction("Edit K27");
        // Moving to the far end guarantees a real change: an original of 0.3 goes to 1.0, one of
        // 0.8 to 0.0. Only when the original is restored exactly does the transaction end with
        // nothing recorded.
        param->setValueNotifyingHost(original > 0.5f ? 0.0f : 1.0f);
        param->setValueNotifyingHost(original);
        p.endFullStateTransaction();
        EXPECT_FALSE(p.canUndo()) << id;
    }
}

TEST(StateChunk, HostSeesTheRestoredOnOffAndChoiceValues)
{
    K27CompressorAudioProcessor source;
    setRaw(source, ParamIDs::transformer, 1.0f);
    setRaw(source, ParamIDs::softClipper, 0.0f);
    const auto chunk = chunkOf(source);

    // The host sent values that read as on/off but are not exactly 1 or 0.
    K27CompressorAudioProcessor p;
    auto* transformer = p.valueTreeState.getParameter(ParamIDs::transformer);
    auto* softClipper = p.valueTreeState.getParameter(ParamIDs::softClipper);
    auto* power = p.valueTreeState.getParameter(ParamIDs::power);
    // Each of these reads as on or off without being exactly 1 or 0. For example, 0.72 reads as 1
    // for transformer, as the assertion below shows.
    transformer->setValueNotifyingHost(0.72f);
    softClipper->setValueNotifyingHost(0.3f);
    power->setValueNotifyingHost(0.9f);
    ASSERT_FLOAT_EQ(p.getParameterValue(ParamIDs::transformer), 1.0f);

    struct Recorder : juce::AudioProcessorListener
    {
        std::map<int, float> reported;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            reported[index] = value;
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    } recorder;
    // The listener is attached only for the duration of the restore, so it records only the values
    // the restore reports.
    p.addListener(&recorder);
    restore(p, chunk);
    p.removeListener(&recorder);

    // The stored normalised values are snapped to exactly 1 or 0.
    EXPECT_EQ(transformer->getValue(), 1.0f);
    EXPECT_EQ(softClipper->getValue(), 0.0f);
    EXPECT_EQ(power->getValue(), 1.0f);
    EXPECT_EQ(recorder.reported[transformer->getParameterIndex()], 1.0f);
    EXPECT_EQ(recorder.reported[softClipper->getParameterIndex()], 0.0f);
    EXPECT_EQ(recorder.reported[power->getParameterIndex()], 1.0f);
    // What the host sees now matches the source exactly.
    EXPECT_TRUE(hostValues(p) == hostValues(source));
}

TEST(StateChunk, ANonFiniteValueFromTheHostDoesNotSpoilTheSavedState)
{
    // A host may send NaN: the parameter keeps its value, which the chunk stores. A saved editor size
    // that is not finite is stored as not set.
    K27CompressorAudioProcessor source;
    setRaw(source, ParamIDs::ratio, 12.5f);
    setRaw(source, ParamIDs::threshold, -31.0f);
    // Sent after threshold has been set to -31, which the assertion below shows is kept.
    source.valueTreeState.getParameter(ParamIDs::threshold)->setValueNotifyingHost(std::nanf(""));
    // An infinite width with the flag raised, which the chunk must write as not set.
    source.savedWindowWidth.store(std::numeric_limits<float>::infinity());
    source.savedWindowSizeSet.store(true);
    ASSERT_FLOAT_EQ(source.getParameterValue(ParamIDs::threshold), -31.0f);

    K27CompressorAudioProcessor restored;
    // Starting the destination at -5 shows that the chunk's -31 is what gets applied.
    setRaw(restored, ParamIDs::threshold, -5.0f);
    restore(restored, chunkOf(source));
    EXPECT_FLOAT_EQ(restored.getParameterValue(ParamIDs::ratio), 12.5f);
    EXPECT_FLOAT_EQ(restored.getParameterValue(ParamIDs::threshold), -31.0f);
    // The width read back is finite, so the infinite value never reaches the restored processor.
    EXPECT_FALSE(restored.savedWindowSizeSet.load());
    EXPECT_TRUE(std::isfinite(restored.savedWindowWidth.load()));
}
