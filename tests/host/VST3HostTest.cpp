// Loads the built VST3 bundle through JUCE's own VST3 hosting, as a DAW would, and checks what a
// host sees: identity, class IDs, buses, parameters and audio.
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>

#include "support/HostileStateEnds.h"
#include "support/ReferenceChain.h"
#include "support/TimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
const juce::File bundle{K27_VST3_BUNDLE};

// The plug-in's module inside the bundle, as this system's hosts look for it.
juce::File moduleFile()
{
#if JUCE_WINDOWS
    return bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile("K27 Compressor.vst3");
#else
    return bundle.getChildFile("Contents/x86_64-linux/K27 Compressor.so");
#endif
}

// What a host hands to the framework's VST3 hosting: the bundle, or on Windows the module file inside
// it (the framework's 7.0.5 hosting on Windows takes only a file there).
juce::String pluginPath()
{
#if JUCE_WINDOWS
    return moduleFile().getFullPathName();
#else
    return bundle.getFullPathName();
#endif
}

std::unique_ptr<juce::PluginDescription> findDescription()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, pluginPath());
    if (found.size() != 1)
        return nullptr;
    return std::make_unique<juce::PluginDescription>(*found[0]);
}

std::unique_ptr<juce::AudioPluginInstance> createInstance(double sampleRate = 48000.0, int blockSize = 512)
{
    auto description = findDescription();
    if (description == nullptr)
        return nullptr;
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription(*description, sampleRate, blockSize, error);
}

// A VST3 class ID as the four 32-bit words of its textual form. On Windows the ID is laid out as a COM
// GUID, whose first three fields are little-endian; elsewhere its bytes are in textual order.
std::array<uint32_t, 4> classIdWords(const Steinberg::TUID cid)
{
    const auto byte = [&cid](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(cid[i])); };
    std::array<uint32_t, 4> words{};
    for (size_t w = 0; w < 4; ++w)
        for (size_t b = 0; b < 4; ++b)
            words[w] = (words[w] << 8) | byte(w * 4 + b);
#if JUCE_WINDOWS
    words[0] = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    words[1] = (byte(4) | byte(5) << 8) << 16 | byte(6) | byte(7) << 8;
#endif
    return words;
}

constexpr uint32_t fourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}
} // namespace

TEST(VST3Host, BundleIsBuilt)
{
    ASSERT_TRUE(bundle.isDirectory()) << bundle.getFullPathName();
    EXPECT_TRUE(moduleFile().existsAsFile()) << moduleFile().getFullPathName();
}

TEST(VST3Host, ReportsItsIdentity)
{
    auto description = findDescription();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->name, "K27 Compressor");
    EXPECT_EQ(description->manufacturerName, "Morvek Audio");
    EXPECT_EQ(description->version, "1.2.1");
    EXPECT_TRUE(description->category.contains("Fx")) << description->category;
    EXPECT_TRUE(description->category.contains("Dynamics")) << description->category;
    EXPECT_FALSE(description->isInstrument);
    EXPECT_EQ(description->pluginFormatName, "VST3");
}

TEST(VST3Host, ClassIdsComeFromTheFourCharacterCodes)
{
    juce::DynamicLibrary module;
    ASSERT_TRUE(module.open(moduleFile().getFullPathName())) << moduleFile().getFullPathName();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory>(module.getFunction("GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE(factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Morvek Audio");
    EXPECT_TRUE((factoryInfo.flags & Steinberg::PFactoryInfo::kUnicode) != 0);

    const auto mrvk = fourCC("Mrvk");
    const auto k27c = fourCC("K27c");
    struct Expected
    {
        const char* category;
        std::array<uint32_t, 4> words;
    };
    const Expected expected[] = {
        {"Audio Module Class", {0xABCDEF01u, 0x9182FAEBu, mrvk, k27c}},
        {"Component Controller Class", {0xABCDEF01u, 0x1234ABCDu, mrvk, k27c}},
    };

    int matched = 0;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        ASSERT_EQ(factory->getClassInfo(i, &info), Steinberg::kResultOk);
        EXPECT_STREQ(info.name, "K27 Compressor");
        EXPECT_EQ(info.cardinality, Steinberg::PClassInfo::kManyInstances);
        for (const auto& e : expected)
            if (std::strcmp(info.category, e.category) == 0)
            {
                EXPECT_EQ(classIdWords(info.cid), e.words) << e.category;
                ++matched;
            }
    }
    EXPECT_EQ(matched, 2);
    factory->release();
}

TEST(VST3Host, BusesAndParameters)
{
    auto instance = createInstance();
    ASSERT_NE(instance, nullptr);

    ASSERT_EQ(instance->getBusCount(true), 2);
    ASSERT_EQ(instance->getBusCount(false), 1);
    EXPECT_EQ(instance->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(instance->getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(instance->getBus(true, 0)->isEnabled());
    EXPECT_EQ(instance->getBus(true, 1)->getName(), "Sidechain");
    EXPECT_FALSE(instance->getBus(true, 1)->isEnabled());
    EXPECT_EQ(instance->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(instance->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    const juce::StringArray names{
        "Power",         "Input",       "Threshold",  "Ratio",          "Attack",          "Release",
        "Mix",           "Output",      "Tube Drive", "Tube Character", "Detector HPF On", "External Sidechain",
        "Sidechain HPF", "Stereo Link", "Auto Gain",  "Auto Release",   "Transformer",     "Soft Clipper"};
    const auto& params = instance->getParameters();
    ASSERT_EQ(params.size(), 19);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(params[i]->getName(100), names[i]) << "position " << i;
    EXPECT_EQ(params[18]->getName(100), "Bypass");
    EXPECT_EQ(instance->getBypassParameter(), params[18]);
}

TEST(VST3Host, ProcessesABlock)
{
    auto instance = createInstance(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 512);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float s = 0.5f * std::sin(float(i) * 0.05f);
        buffer.setSample(0, i, s);
        buffer.setSample(1, i, -s);
    }
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
        instance->processBlock(buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    instance->releaseResources();
}

namespace
{
// A test signal of two sines per channel, the same for the plug-in and the reference.
struct Signal
{
    double frequency, amplitude;
};

std::vector<std::vector<double>> makeSignal(const std::vector<Signal>& channels, double rate, int numSamples)
{
    std::vector<std::vector<double>> result;
    for (const auto& c : channels)
    {
        std::vector<double> samples(static_cast<size_t>(numSamples));
        for (size_t n = 0; n < samples.size(); ++n)
        {
            const auto t = static_cast<double>(n) / rate;
            samples[n] = static_cast<double>(static_cast<float>(
                c.amplitude * (0.8 * std::sin(2.0 * juce::MathConstants<double>::pi * c.frequency * t) +
                               0.2 * std::sin(2.0 * juce::MathConstants<double>::pi * c.frequency * 2.7 * t))));
        }
        result.push_back(std::move(samples));
    }
    return result;
}

// RMS level in dB over the last `tail` samples.
double tailLevelDb(const std::vector<double>& samples, size_t tail)
{
    double sum = 0.0;
    for (size_t n = samples.size() - tail; n < samples.size(); ++n)
        sum += samples[n] * samples[n];
    return 10.0 * std::log10(sum / static_cast<double>(tail));
}

// Runs the signal through the hosted plug-in block by block. The inputs are the main channels,
// then the sidechain channels; the result is the main output.
std::vector<std::vector<double>> processThroughHost(juce::AudioPluginInstance& instance,
                                                    const std::vector<std::vector<double>>& inputs, int numOutputs,
                                                    int blockSize)
{
    const auto numSamples = static_cast<int>(inputs[0].size());
    std::vector<std::vector<double>> output(static_cast<size_t>(numOutputs),
                                            std::vector<double>(static_cast<size_t>(numSamples)));
    juce::AudioBuffer<float> buffer(static_cast<int>(inputs.size()), blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int count = std::min(blockSize, numSamples - start);
        buffer.setSize(buffer.getNumChannels(), count, false, false, true);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < count; ++i)
                buffer.setSample(ch, i, static_cast<float>(inputs[(size_t)ch][(size_t)(start + i)]));
        instance.processBlock(buffer, midi);
        for (int ch = 0; ch < numOutputs; ++ch)
            for (int i = 0; i < count; ++i)
                output[(size_t)ch][(size_t)(start + i)] = static_cast<double>(buffer.getSample(ch, i));
    }
    return output;
}

// Sets parameters as a host does, through their value texts, and lets a few silent blocks pass so
// that the changes arrive and every ramp settles before the signal starts.
void setAndSettle(juce::AudioPluginInstance& instance, const std::vector<std::pair<int, const char*>>& texts,
                  int numChannels)
{
    for (const auto& [index, text] : texts)
    {
        auto* param = instance.getParameters()[index];
        param->setValueNotifyingHost(param->isDiscrete() ? juce::String(text).getFloatValue()
                                                         : param->getValueForText(text));
    }
    juce::AudioBuffer<float> silence(numChannels, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        silence.clear();
        instance.processBlock(silence, midi);
    }
}

// Runs one block so that the plug-in's audio component receives the host's parameter changes.
void processOneBlock(juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock(buffer, midi);
}

std::vector<float> hostValues(juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (int i = 0; i < 18; ++i)
        values.push_back(instance.getParameters()[i]->getValue());
    return values;
}

juce::MemoryBlock saveState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    return state;
}
} // namespace

TEST(VST3Host, ProcessesAKnownSignalToTheReferenceLevel)
{
    constexpr double rate = 48000.0;
    constexpr int numSamples = 72000; // 1.5 s
    constexpr size_t tail = 24000;    // the last 0.5 s, when the detector has settled

    auto instance = createInstance(rate, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(rate, 512);
    setAndSettle(*instance, {{2, "-34"}, {3, "6"}, {7, "2"}, {8, "50"}}, 2);

    ChainSettings settings;
    settings.threshold = -34.0f;
    settings.ratio = 6.0f;
    settings.output = 2.0f;
    settings.tubeDrive = 50.0f;

    const auto input = makeSignal({{220.0, 0.5}, {330.0, 0.25}}, rate, numSamples);
    auto expected = input;
    ReferenceChain<double> reference(rate, settings);
    for (size_t start = 0; start < static_cast<size_t>(numSamples); start += 512)
    {
        const auto count = std::min<size_t>(512, static_cast<size_t>(numSamples) - start);
        std::vector<std::vector<double>> block;
        for (const auto& channel : expected)
            block.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(start),
                               channel.begin() + static_cast<std::ptrdiff_t>(start + count));
        reference.processBlock(settings, block, {});
        for (size_t ch = 0; ch < block.size(); ++ch)
            std::copy(block[ch].begin(), block[ch].end(), expected[ch].begin() + static_cast<std::ptrdiff_t>(start));
    }

    const auto output = processThroughHost(*instance, input, 2, 512);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto got = tailLevelDb(output[ch], tail);
        const auto want = tailLevelDb(expected[ch], tail);
        // The compressor works here: the expected level is far from the input's.
        EXPECT_GT(std::abs(want - tailLevelDb(input[ch], tail)), 3.0) << ch;
        EXPECT_NEAR(got, want, 0.05) << "channel " << ch;
    }
    instance->releaseResources();
}

TEST(VST3Host, AnEnabledSidechainBusDrivesTheDetector)
{
    constexpr double rate = 48000.0;
    constexpr int numSamples = 72000;
    constexpr size_t tail = 24000;

    auto instance = createInstance(rate, 512);
    ASSERT_NE(instance, nullptr);
    auto layout = instance->getBusesLayout();
    ASSERT_EQ(layout.inputBuses.size(), 2);
    layout.inputBuses.getReference(1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE(instance->setBusesLayout(layout));
    ASSERT_TRUE(instance->getBus(true, 1)->isEnabled());
    ASSERT_EQ(instance->getTotalNumInputChannels(), 4);
    instance->prepareToPlay(rate, 512);
    setAndSettle(*instance, {{2, "-30"}, {3, "10"}, {11, "1"}}, 4);

    ChainSettings settings;
    settings.threshold = -30.0f;
    settings.ratio = 10.0f;
    settings.externalSidechain = 1.0f;

    // A quiet main signal below the threshold and a loud key on the sidechain: the key alone
    // brings the gain down.
    const auto main = makeSignal({{220.0, 0.03}, {330.0, 0.03}}, rate, numSamples);
    const auto key = makeSignal({{110.0, 0.9}, {150.0, 0.6}}, rate, numSamples);
    auto expected = main;
    ReferenceChain<double> reference(rate, settings);
    std::vector<std::vector<double>> keyBlock(2);
    for (size_t start = 0; start < static_cast<size_t>(numSamples); start += 512)
    {
        const auto count = std::min<size_t>(512, static_cast<size_t>(numSamples) - start);
        const auto from = static_cast<std::ptrdiff_t>(start), to = static_cast<std::ptrdiff_t>(start + count);
        std::vector<std::vector<double>> block;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            block.emplace_back(expected[ch].begin() + from, expected[ch].begin() + to);
            keyBlock[ch].assign(key[ch].begin() + from, key[ch].begin() + to);
        }
        reference.processBlock(settings, block, keyBlock);
        for (size_t ch = 0; ch < 2; ++ch)
            std::copy(block[ch].begin(), block[ch].end(), expected[ch].begin() + from);
    }

    auto inputs = main;
    inputs.insert(inputs.end(), key.begin(), key.end());
    const auto output = processThroughHost(*instance, inputs, 2, 512);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto want = tailLevelDb(expected[ch], tail);
        // Without the key the main signal would pass nearly unchanged: the reduction is the key's.
        EXPECT_LT(want, tailLevelDb(main[ch], tail) - 6.0) << ch;
        EXPECT_NEAR(tailLevelDb(output[ch], tail), want, 0.05) << "channel " << ch;
    }
    instance->releaseResources();
}

TEST(VST3Host, StateRoundTripThroughTheHost)
{
    // Every parameter away from its default, continuous ones set through their value texts.
    const char* rawTexts[18] = {"0", "-7.5", "-31.2", "12.5", "3.3", "1234", "61", "4.4", "77",
                                "1", "0",    "1",     "250",  "42",  "1",    "1",  "1",   "0"};
    const bool discrete[18] = {true, false, false, false, false, false, false, false, false,
                               true, true,  true,  false, false, true,  true,  true,  true};

    auto source = createInstance();
    ASSERT_NE(source, nullptr);
    source->prepareToPlay(48000.0, 512);
    const auto& params = source->getParameters();
    for (int i = 0; i < 18; ++i)
    {
        const auto value =
            discrete[i] ? juce::String(rawTexts[i]).getFloatValue() : params[i]->getValueForText(rawTexts[i]);
        params[i]->setValueNotifyingHost(value);
        ASSERT_NE(value, params[i]->getDefaultValue()) << i;
    }
    processOneBlock(*source);
    const auto expected = hostValues(*source);
    const auto state = saveState(*source);

    auto restored = createInstance();
    ASSERT_NE(restored, nullptr);
    restored->prepareToPlay(48000.0, 512);
    // The host left the restored instance's on/off switches at values that only read as "on":
    // the restore has to report the stored value anyway.
    restored->getParameters()[0]->setValueNotifyingHost(0.72f);  // power reads as on
    restored->getParameters()[16]->setValueNotifyingHost(0.72f); // transformer reads as on
    processOneBlock(*restored);
    restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    const auto got = hostValues(*restored);
    for (int i = 0; i < 18; ++i)
    {
        if (discrete[i])
            EXPECT_EQ(got[(size_t)i], expected[(size_t)i]) << params[i]->getName(100);
        else
            EXPECT_NEAR(got[(size_t)i], expected[(size_t)i], 1e-6) << params[i]->getName(100);
        EXPECT_EQ(restored->getParameters()[i]->getCurrentValueAsText(),
                  source->getParameters()[i]->getCurrentValueAsText())
            << params[i]->getName(100);
    }
    EXPECT_EQ(got[16], 1.0f);

    // A second round trip changes nothing at all.
    processOneBlock(*restored);
    auto again = createInstance();
    ASSERT_NE(again, nullptr);
    const auto secondState = saveState(*restored);
    again->setStateInformation(secondState.getData(), static_cast<int>(secondState.getSize()));
    EXPECT_EQ(hostValues(*again), got);
}

namespace juce
{
// The framework's own message pump (the host test runs no message loop of its own).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Delivers messages (timers included) until the condition holds or two seconds have passed.
bool pumpMessagesUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A project holding these bytes as the plug-in's state, the way the host stores it.
juce::MemoryBlock projectWithChunk(const std::string& chunk)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")
        ->addTextElement(juce::MemoryBlock(chunk.data(), chunk.size()).toBase64Encoding());
    juce::MemoryBlock project;
    juce::AudioProcessor::copyXmlToBinary(state, project);
    return project;
}

std::string chunkAround(const std::string& text)
{
    std::string chunk("VC2!");
    const auto length = static_cast<uint32_t>(text.size());
    for (int shift = 0; shift < 32; shift += 8)
        chunk += static_cast<char>((length >> shift) & 0xff);
    return chunk + text + std::string(1, '\0');
}

// A 1 kHz tone at half scale through the instance; its level in dB over the last half.
double toneLevelDb(juce::AudioPluginInstance& instance, double rate)
{
    constexpr int numSamples = 48000;
    std::vector<std::vector<double>> tone(2, std::vector<double>(numSamples));
    for (size_t n = 0; n < static_cast<size_t>(numSamples); ++n)
        tone[0][n] = tone[1][n] =
            0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * static_cast<double>(n) / rate);
    return tailLevelDb(processThroughHost(instance, tone, 2, 512)[0], numSamples / 2);
}
} // namespace

// A damaged or hostile project: the host gets its state back in time, the plug-in keeps its own
// and carries on processing.
TEST(VST3Host, AHostileProjectChunkIsRefusedInTime)
{
    auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);
    instance->getParameters()[2]->setValueNotifyingHost(0.3f); // threshold away from its default
    processOneBlock(*instance);
    const auto before = hostValues(*instance);

    std::string nested = "<a>";
    for (int i = 0; i < 30000; ++i)
        nested += "\xc0\xbc"
                  "a"
                  "\xc0\xbe";
    nested += "</a>";
    const std::pair<const char*, std::string> chunks[] = {
        {"overlong processing instruction before text", chunkAround("<a>\xc0\xbc\xc0\xbfx\xc0\xbf\xc0\xbet</a>")},
        {"30,000 nested overlong tags", chunkAround(nested)},
        {"damaged header before text inside an element", "VC2!b?> <P>></>"},
        {"binary property of a negative size", chunkAround("<PARAMETERS base64:x=\"-1.\"/>")},
        {"comment opener hiding an instruction before text", chunkAround("<a><!--><b c=\"--><?x?>t\"/></a>")},
    };
    const TimeLimit limit("loading the hostile projects", std::chrono::seconds(60));
    for (const auto& [what, chunk] : chunks)
    {
        const auto project = projectWithChunk(chunk);
        instance->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
        processOneBlock(*instance);
        EXPECT_EQ(hostValues(*instance), before) << what;
    }
}

namespace
{
// The plug-in's state inside a project the host saved: the chunk with the wrapper's record behind it.
std::string componentState(const juce::MemoryBlock& project)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(project.getData(), static_cast<int>(project.getSize()));
    if (xml == nullptr || xml->getChildByName("IComponent") == nullptr)
        return {};
    juce::MemoryBlock state;
    state.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText());
    return std::string(static_cast<const char*>(state.getData()), state.getSize());
}

// The wrapper's record of the host's bypass behind the plug-in's chunk: an int64 zero, the tree, its
// int64 length and the record's name.
constexpr size_t recordBytes = 60;
} // namespace

// A project whose state ends in the wrapper's private record in a form the wrapper never writes, or
// whose chunk the plug-in refuses in front of a record that sets the bypass: the state is refused
// whole, in time. Every value stays as it was, the host's bypass included; a state the plug-in wrote
// still restores with its bypass.
TEST(VST3Host, AStateWithADamagedEndOrARefusedChunkChangesNothing)
{
    auto instance = createInstance();
    auto bypassed = createInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(bypassed, nullptr);
    for (auto* each : {instance.get(), bypassed.get()})
    {
        each->prepareToPlay(48000.0, 512);
        each->getParameters()[2]->setValueNotifyingHost(0.3f); // threshold away from its default
        each->getParameters()[6]->setValueNotifyingHost(0.4f); // mix
    }
    bypassed->getParameters()[18]->setValueNotifyingHost(1.0f);
    processOneBlock(*instance);
    processOneBlock(*bypassed);

    const auto written = componentState(saveState(*instance));
    const auto writtenBypassed = componentState(saveState(*bypassed));
    ASSERT_GT(written.size(), recordBytes);
    ASSERT_EQ(written.substr(written.size() - 15), "JUCEPrivateData");
    const auto chunk = written.substr(0, written.size() - recordBytes);
    const auto recordBypassOn = writtenBypassed.substr(writtenBypassed.size() - recordBytes);

    auto states = HostileStateEnds::all(chunk);
    states.push_back({"a refused text with the bypass on", chunkAround("<a b=\"&#0;\"/>") + recordBypassOn});
    states.push_back({"no chunk with the bypass on", recordBypassOn});

    const auto before = saveState(*instance);
    const auto valuesBefore = hostValues(*instance);
    ASSERT_EQ(instance->getParameters()[18]->getValue(), 0.0f);
    {
        const TimeLimit limit("restoring the damaged states", std::chrono::seconds(120));
        for (const auto& [what, state] : states)
        {
            const auto project = projectWithChunk(state);
            instance->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
            processOneBlock(*instance);
            EXPECT_EQ(hostValues(*instance), valuesBefore) << what;
            EXPECT_EQ(instance->getParameters()[18]->getValue(), 0.0f) << what;
            EXPECT_TRUE(saveState(*instance) == before) << what;
        }
    }

    // The state the plug-in wrote with the bypass on restores whole, the bypass with it.
    const auto project = projectWithChunk(writtenBypassed);
    instance->setStateInformation(project.getData(), static_cast<int>(project.getSize()));
    processOneBlock(*instance);
    EXPECT_EQ(instance->getParameters()[18]->getValue(), 1.0f);
    EXPECT_EQ(hostValues(*instance), hostValues(*bypassed));
    EXPECT_EQ(componentState(saveState(*instance)), writtenBypassed);
}

// The host sends NaN for every parameter: the plug-in keeps each value, tells the host so, stores it
// in the project and plays it.
TEST(VST3Host, ANotANumberFromTheHostKeepsEveryParameterValue)
{
    // Values the parameters hold exactly, continuous ones set through their value texts.
    const char* texts[18] = {"1",         "-7.5", "-31.2", "12.5", "3.3", "1234", "61", "4.4", "77",
                             "0.6666667", "0",    "1",     "250",  "42",  "1",    "1",  "1",   "0"};
    auto spoilt = createInstance();
    auto steady = createInstance();
    ASSERT_NE(spoilt, nullptr);
    ASSERT_NE(steady, nullptr);
    for (auto* instance : {spoilt.get(), steady.get()})
    {
        instance->prepareToPlay(48000.0, 512);
        for (int i = 0; i < 18; ++i)
        {
            auto* param = instance->getParameters()[i];
            param->setValueNotifyingHost(param->isDiscrete() ? juce::String(texts[i]).getFloatValue()
                                                             : param->getValueForText(texts[i]));
        }
        processOneBlock(*instance);
    }
    const auto expected = hostValues(*steady);
    ASSERT_EQ(hostValues(*spoilt), expected);

    for (int i = 0; i < 18; ++i)
        spoilt->getParameters()[i]->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    processOneBlock(*spoilt);
    processOneBlock(*steady); // the same history of blocks for both
    EXPECT_TRUE(pumpMessagesUntil([&] { return hostValues(*spoilt) == expected; }));
    EXPECT_EQ(hostValues(*spoilt), expected);

    const auto state = saveState(*spoilt);
    auto reloaded = createInstance();
    ASSERT_NE(reloaded, nullptr);
    reloaded->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(hostValues(*reloaded), expected);

    EXPECT_EQ(toneLevelDb(*spoilt, 48000.0), toneLevelDb(*steady, 48000.0));
}

// A host that activates the plug-in at a sample rate that is not a number, zero or negative: the
// plug-in goes on at the last usable rate, and a tone keeps its level.
TEST(VST3Host, AnUnusableSampleRateKeepsTheToneLevel)
{
    auto reference = createInstance();
    ASSERT_NE(reference, nullptr);
    reference->prepareToPlay(48000.0, 512);
    const auto expected = toneLevelDb(*reference, 48000.0);
    EXPECT_GT(expected, -20.0);

    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0})
    {
        auto instance = createInstance();
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(48000.0, 512);
        instance->releaseResources();
        instance->prepareToPlay(bad, 512);
        EXPECT_NEAR(toneLevelDb(*instance, 48000.0), expected, 1e-6) << "rate " << bad;
    }
}

TEST(VST3Host, EditorOpensWithItsSizeAndClosesCleanly)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    auto instance = createInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(instance->getActiveEditor(), editor.get());

        // The first opening takes 0.55 of the display's usable height at the aspect ratio 1.56.
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        const auto expectedHeight = static_cast<int>(std::round(static_cast<float>(area.getHeight()) * 0.55f));
        EXPECT_NEAR(editor->getHeight(), expectedHeight, 1);
        EXPECT_NEAR(editor->getWidth() / static_cast<double>(editor->getHeight()), 1.56, 0.005);
    }
    EXPECT_EQ(instance->getActiveEditor(), nullptr);

    // A second opening comes back at the size the first one saved.
    std::unique_ptr<juce::AudioProcessorEditor> again(instance->createEditorIfNeeded());
    ASSERT_NE(again, nullptr);
    EXPECT_NEAR(again->getWidth() / static_cast<double>(again->getHeight()), 1.56, 0.005);
    again.reset();
    EXPECT_EQ(instance->getActiveEditor(), nullptr);
    instance.reset();
}
