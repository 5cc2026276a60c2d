#include "engine/K27CompressorAudioProcessor.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID makeId(const char* id)
{
    const int versionHint = juce::String(id) == ParamIDs::externalSidechain ? 2 : 1;
    return juce::ParameterID{id, versionHint};
}

juce::NormalisableRange<float> makeRange(float start, float end)
{
    return juce::NormalisableRange<float>(start, end, 0.01f);
}

juce::NormalisableRange<float> makeSkewedRange(float start, float end, float centre)
{
    auto range = makeRange(start, end);
    range.setSkewForCentre(centre);
    return range;
}

void addFloat(std::vector<std::unique_ptr<juce::RangedAudioParameter>>& params, const char* id,
              const char* name, juce::NormalisableRange<float> range, float defaultValue)
{
    params.push_back(std::make_unique<juce::AudioParameterFloat>(makeId(id), name, range, defaultValue));
}

void addBool(std::vector<std::unique_ptr<juce::RangedAudioParameter>>& params, const char* id,
             const char* name, bool defaultValue)
{
    params.push_back(std::make_unique<juce::AudioParameterBool>(makeId(id), name, defaultValue));
}

bool isMonoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

//==============================================================================================
K27CompressorAudioProcessor::K27CompressorAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withInput("Sidechain", juce::AudioChannelSet::stereo(), false)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState(*this, nullptr, "PARAMETERS", createParameterLayout()),
      productInfo(makeProductInfo())
{
    for (auto& peak : inputPeak)
        peak.store(0.0f);
    for (auto& peak : outputPeak)
        peak.store(0.0f);

    for (const auto* id : ParamIDs::all)
        valueTreeState.addParameterListener(id, this);
}

K27CompressorAudioProcessor::~K27CompressorAudioProcessor()
{
    for (const auto* id : ParamIDs::all)
        valueTreeState.removeParameterListener(id, this);
}

//==============================================================================================
juce::AudioProcessorValueTreeState::ParameterLayout K27CompressorAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    addBool(params, ParamIDs::power, "Power", true);
    addFloat(params, ParamIDs::input, "Input", makeRange(-36.0f, 36.0f), 0.0f);
    addFloat(params, ParamIDs::threshold, "Threshold", makeRange(-40.0f, 0.0f), -22.0f);
    addFloat(params, ParamIDs::ratio, "Ratio", makeSkewedRange(1.0f, 50.0f, 10.0f), 4.0f);
    addFloat(params, ParamIDs::attack, "Attack", makeSkewedRange(0.5f, 100.0f, 12.0f), 18.0f);
    addFloat(params, ParamIDs::release, "Release", makeSkewedRange(30.0f, 2000.0f, 220.0f), 240.0f);
    addFloat(params, ParamIDs::mix, "Mix", makeRange(0.0f, 100.0f), 100.0f);
    addFloat(params, ParamIDs::output, "Output", makeRange(-24.0f, 24.0f), 0.0f);
    addFloat(params, ParamIDs::tubeDrive, "Tube Drive", makeRange(0.0f, 100.0f), 34.0f);
    params.push_back(std::make_unique<juce::AudioParameterChoice>(
        makeId(ParamIDs::tubeCharacter), "Tube Character", juce::StringArray{"Clean", "Warm", "Rich", "Hot"},
        static_cast<int>(TubeCharacter::Warm)));
    addBool(params, ParamIDs::sidechainOn, "Detector HPF On", true);
    addBool(params, ParamIDs::externalSidechain, "External Sidechain", false);
    addFloat(params, ParamIDs::sidechainHPF, "Sidechain HPF", makeSkewedRange(20.0f, 500.0f, 90.0f), 90.0f);
    addFloat(params, ParamIDs::stereoLink, "Stereo Link", makeRange(0.0f, 100.0f), 100.0f);
    addBool(params, ParamIDs::autoGain, "Auto Gain", false);
    addBool(params, ParamIDs::autoRelease, "Auto Release", false);
    addBool(params, ParamIDs::transformer, "Transformer", false);
    addBool(params, ParamIDs::softClipper, "Soft Clipper", true);

    return Layout(params.begin(), params.end());
}

//==============================================================================================
const juce::String K27CompressorAudioProcessor::getName() const
{
    return "K27 Compressor";
}

void K27CompressorAudioProcessor::prepareToPlay(double sampleRate, int /*samplesPerBlock*/)
{
    currentSampleRate = sampleRate;
}

void K27CompressorAudioProcessor::releaseResources() {}

void K27CompressorAudioProcessor::processBlock(juce::AudioBuffer<float>& /*buffer*/, juce::MidiBuffer& /*midi*/)
{
    juce::ScopedNoDenormals noDenormals;
    // Pass-through: the main channels are processed in place.
}

double K27CompressorAudioProcessor::getTailLengthSeconds() const
{
    return 0.35;
}

bool K27CompressorAudioProcessor::acceptsMidi() const
{
    return false;
}

bool K27CompressorAudioProcessor::producesMidi() const
{
    return false;
}

bool K27CompressorAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* K27CompressorAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool K27CompressorAudioProcessor::hasEditor() const
{
    return true;
}

int K27CompressorAudioProcessor::getNumPrograms()
{
    return 1;
}

int K27CompressorAudioProcessor::getCurrentProgram()
{
    return 0;
}

void K27CompressorAudioProcessor::setCurrentProgram(int /*index*/) {}

const juce::String K27CompressorAudioProcessor::getProgramName(int /*index*/)
{
    return {};
}

void K27CompressorAudioProcessor::changeProgramName(int /*index*/, const juce::String& /*newName*/) {}

void K27CompressorAudioProcessor::getStateInformation(juce::MemoryBlock& /*destData*/) {}

void K27CompressorAudioProcessor::setStateInformation(const void* /*data*/, int /*sizeInBytes*/) {}

bool K27CompressorAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (!isMonoOrStereo(output))
        return false;

    if (layouts.getMainInputChannelSet() != output)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto& sidechain = layouts.inputBuses.getReference(1);
        if (sidechain.size() > 0 && !isMonoOrStereo(sidechain))
            return false;
    }
    return true;
}

//==============================================================================================
void K27CompressorAudioProcessor::parameterChanged(const juce::String& /*parameterID*/, float /*newValue*/)
{
    if (applyingState.load())
        return;
    currentPresetModified.store(true);
}

bool K27CompressorAudioProcessor::isPowerOn() const
{
    return getParameterValue(ParamIDs::power) >= 0.5f;
}

float K27CompressorAudioProcessor::getParameterValue(const juce::String& parameterID) const
{
    if (const auto* value = valueTreeState.getRawParameterValue(parameterID))
        return value->load();
    return 0.0f;
}

int K27CompressorAudioProcessor::clampPeakChannel(int channel)
{
    return juce::jlimit(0, 1, channel);
}

float K27CompressorAudioProcessor::getInputPeak(int channel) const
{
    return inputPeak[static_cast<size_t>(clampPeakChannel(channel))].load();
}

float K27CompressorAudioProcessor::getOutputPeak(int channel) const
{
    return outputPeak[static_cast<size_t>(clampPeakChannel(channel))].load();
}

void K27CompressorAudioProcessor::setCurrentPreset(const juce::String& name, bool isUser, bool modified)
{
    {
        const juce::ScopedLock lock(presetLock);
        currentPresetName = name.isEmpty() ? juce::String("Presets") : name;
        currentPresetIsUser = isUser;
    }
    currentPresetModified.store(modified);
}

void K27CompressorAudioProcessor::dropPendingTransaction()
{
    transactionSnapshot = juce::ValueTree();
    transactionPending = false;
}

//==============================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new K27CompressorAudioProcessor();
}
