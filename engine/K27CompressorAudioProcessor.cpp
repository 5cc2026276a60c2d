/*
 * Turns the host's stereo buffer and optional sidechain bus into channel pointers for the signal
 * chain, and keeps all of the plugin's state: parameters, current-preset record, saved editor size
 * and whole-state undo. A restore, whether from the host chunk, a user preset or undo, merges a
 * stored tree by parameter id into a copy of the live tree and swaps it in under the audio
 * callback lock. It then republishes discrete values to the host and rewrites stored values as
 * plain numbers. Preset loads are bracketed by beginFullStateTransaction and
 * endFullStateTransaction, which snapshot the whole state before and after and record one undo
 * step only when the two differ. While the engine changes parameters itself, applyingState is set,
 * so parameterChanged does not flag the current preset as modified.
 */
#include "engine/K27CompressorAudioProcessor.h"

#include "editor/K27CompressorAudioProcessorEditor.h"

#include "engine/presets/FactoryPresets.h"
#include "engine/state/FullStateUndoAction.h"
#include "engine/state/ScopedProcessingSuspension.h"
#include "engine/state/StateChunkReader.h"
#include "engine/state/StateProperties.h"

#include <cmath>
#include <optional>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// JUCE's version hint marks the plugin version a parameter first appeared in: the
// external-sidechain parameter gets 2, and every other id gets 1.
juce::ParameterID makeId(const char* id)
{
    const int versionHint = juce::String(id) == ParamIDs::externalSidechain ? 2 : 1;
    return juce::ParameterID{id, versionHint};
}

// The 0.01 interval snaps every float parameter to hundredths, so a control or host value of
// -22.004 dB is held as -22.0.
juce::NormalisableRange<float> makeRange(float start, float end)
{
    return juce::NormalisableRange<float>(start, end, 0.01f);
}

// setSkewForCentre puts the centre value at normalised 0.5: for ratio 1..50 with centre 10, a
// control at its midpoint sends 10:1, not 25.5:1.
juce::NormalisableRange<float> makeSkewedRange(float start, float end, float centre)
{
    auto range = makeRange(start, end);
    range.setSkewForCentre(centre);
    return range;
}

// The helpers push into one vector, so the order of the calls in createParameterLayout is the
// order in which the parameters are created.
void addFloat(std::vector<std::unique_ptr<juce::RangedAudioParameter>>& params, const char* id, const char* name,
              juce::NormalisableRange<float> range, float defaultValue)
{
    params.push_back(std::make_unique<juce::AudioParameterFloat>(makeId(id), name, range, defaultValue));
}

void addBool(std::vector<std::unique_ptr<juce::RangedAudioParameter>>& params, const char* id, const char* name,
             bool defaultValue)
{
    params.push_back(std::make_unique<juce::AudioParameterBool>(makeId(id), name, defaultValue));
}

// The only channel sets the layout check accepts for the main bus and for an enabled sidechain.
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
      valueTreeState(*this, nullptr, "PARAMETERS", createParameterLayout()), productInfo(makeProductInfo())
{
    for (auto& peak : inputPeak)
        peak.store(0.0f);
    for (auto& peak : outputPeak)
        peak.store(0.0f);

    // Every id in ParamIDs::all is listened to, so any change made by a control or the host
    // reaches parameterChanged. The destructor removes the same list.
    for (const auto* id : ParamIDs::all)
        valueTreeState.addParameterListener(id, this);

    userPresetStore.setProductInfo(productInfo);
}

K27CompressorAudioProcessor::~K27CompressorAudioProcessor()
{
    for (const auto* id : ParamIDs::all)
        valueTreeState.removeParameterListener(id, this);
}

//==============================================================================================
juce::AudioProcessorValueTreeState::ParameterLayout K27CompressorAudioProcessor::createParameterLayout()
{
    // The order of the additions below is the order of the parameters in the layout and the host's
    // parameter list.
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
    // The default is an index into this list, taken from TubeCharacter::Warm, so the enum values
    // and the order of these four names must match.
    params.push_back(std::make_unique<juce::AudioParameterChoice>(makeId(ParamIDs::tubeCharacter), "Tube Character",
                                                                  juce::StringArray{"Clean", "Warm", "Rich", "Hot"},
                                                                  static_cast<int>(TubeCharacter::Warm)));
    addBool(params, ParamIDs::sidechainOn, "Detector HPF On", true);
    addBool(params, ParamIDs::externalSidechain, "External Sidechain", false);
    addFloat(params, ParamIDs::sidechainHPF, "Sidechain HPF", makeSkewedRange(20.0f, 500.0f, 90.0f), 90.0f);
    addFloat(params, ParamIDs::stereoLink, "Stereo Link", makeRange(0.0f, 100.0f), 100.0f);
    addBool(params, ParamIDs::autoGain, "Auto Gain", false);
    addBool(params, ParamIDs::autoRelease, "Auto Release", false);
    addBool(params, ParamIDs::transformer, "Transformer", false);
    addBool(params, ParamIDs::softClipper, "Soft Clipper", true);

    // The layout takes the unique pointers out of the vector and owns the parameters from here on.
    return Layout(params.begin(), params.end());
}

//==============================================================================================
const juce::String K27CompressorAudioProcessor::getName() const
{
    return "K27 Compressor";
}

void K27CompressorAudioProcessor::prepareToPlay(double sampleRate, int /*samplesPerBlock*/)
{
    // Only the sample rate is passed on: the chain works on whatever block size processBlock is
    // given.
    signalChain.prepare(sampleRate);
}

void K27CompressorAudioProcessor::releaseResources() {}

//==============================================================================================
// The signal chain runs on the main bus in place and reads the sidechain bus.

void K27CompressorAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& /*midi*/)
{
    // Denormal flushing holds only for this block, while the filters and envelopes decay towards
    // zero.
    juce::ScopedNoDenormals noDenormals;
    signalChain.process(findChannels(buffer));
}

SignalChain::ChannelIO K27CompressorAudioProcessor::findChannels(juce::AudioBuffer<float>& buffer) const
{
    // Channel counts never exceed what the buffer really holds.
    SignalChain::ChannelIO io;
    const int available = buffer.getNumChannels();
    io.numSamples = buffer.getNumSamples();
    // The main bus count is capped by the bus, by the buffer and by 2, the size of the per-channel
    // detector arrays. For example, a mono bus in a two-channel buffer gives 1.
    io.numMain = std::min({getChannelCountOfBus(false, 0), available, 2});
    for (int ch = 0; ch < io.numMain; ++ch)
        io.main[static_cast<size_t>(ch)] = buffer.getWritePointer(ch);

    // The sidechain is read only when the processor has a second input bus. With a single bus,
    // none of its fields are touched here.
    if (getBusCount(true) > 1)
    {
        // The sidechain's first channel sits after the main channels in the shared buffer. The
        // std::max guards a buffer shorter than that offset: available 2 and offset 2 gives 0
        // sidechain channels, not a negative count.
        const int offset = getChannelIndexInProcessBlockBuffer(true, 1, 0);
        io.numSidechain = std::max(0, std::min({getChannelCountOfBus(true, 1), available - offset, 2}));
        for (int ch = 0; ch < io.numSidechain; ++ch)
            io.sidechain[static_cast<size_t>(ch)] = buffer.getReadPointer(offset + ch);
    }
    return io;
}

double K27CompressorAudioProcessor::getTailLengthSeconds() const
{
    // A fixed tail of 0.35 s is reported to the host for after the input stops.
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
    return new K27CompressorAudioProcessorEditor(*this);
}

bool K27CompressorAudioProcessor::hasEditor() const
{
    return true;
}

// The host program interface is a single empty program: presets are handled through the preset bar
// methods below instead.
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

void K27CompressorAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // The chunk is the full state with its non-finite numbers already replaced, stored as XML in
    // the framework's binary wrapper. If no XML can be made, destData is left as it was.
    auto state = getFullState();
    replaceNonFiniteNumbers(state);
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void K27CompressorAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // The host interface returns nothing, so whether the chunk was applied is dropped here.
    restoreChunk(data, sizeInBytes);
}

bool K27CompressorAudioProcessor::restoreChunk(const void* data, int sizeInBytes)
{
    // A chunk is outside input: one that is unreadable, oversized or malformed is ignored as a
    // whole. A readable chunk is applied; a value in it that no parameter can take is skipped alone.
    const auto tree = StateChunkReader::read(data, sizeInBytes);
    // An unreadable chunk returns before anything is touched: parameters, preset record, undo
    // history and the editor size all stay as they were.
    if (!tree.isValid())
        return false;

    // After a host restore the history is cleared, so undo cannot step back into a state from
    // before it. The shared packed state is dropped too, so the next step starts a new chain
    // instead of sharing a block from the old history.
    applyState(tree, true);
    dropPendingTransaction();
    undoManager.clearUndoHistory();
    lastPackedState.reset();
    return true;
}

//==============================================================================================
using namespace StateProperties;

juce::ValueTree K27CompressorAudioProcessor::getFullState()
{
    auto state = valueTreeState.copyState();
    {
        // The name and the user flag are read under one lock, so the state never pairs one
        // preset's name with another preset's flag. The modified flag is atomic and is read
        // outside the lock.
        const juce::ScopedLock lock(presetLock);
        state.removeProperty(StateProps::presetName, nullptr);
        state.setProperty(StateProps::presetName, currentPresetName, nullptr);
        setBoolProperty(state, StateProps::presetIsUser, currentPresetIsUser);
    }
    setBoolProperty(state, StateProps::presetModified, currentPresetModified.load());
    setNumberProperty(state, StateProps::windowWidth, static_cast<double>(savedWindowWidth.load()));
    setNumberProperty(state, StateProps::windowHeight, static_cast<double>(savedWindowHeight.load()));
    setBoolProperty(state, StateProps::windowSizeSet, savedWindowSizeSet.load());
    return state;
}

void K27CompressorAudioProcessor::applyState(const juce::ValueTree& tree, bool restorePresetInfo)
{
    // An invalid tree leaves everything as it was, including the preset record and the editor
    // size.
    if (!tree.isValid())
        return;

    // Holding the callback lock keeps processBlock from running between the tree swap and the two
    // follow-up passes.
    const juce::ScopedLock processingLock(getCallbackLock());

    // The preset record is read from the incoming tree up front, but it is applied only after the
    // parameters are in place.
    const auto name = readPresetName(tree);
    const auto isUser = static_cast<bool>(tree.getProperty(StateProps::presetIsUser, false));
    const auto modified = static_cast<bool>(tree.getProperty(StateProps::presetModified, false));

    // Merging into a copy of the live tree means any parameter the incoming tree lacks keeps its
    // current value.
    auto merged = valueTreeState.copyState();
    copyRootProperties(tree, merged);
    mergeParameterChildren(tree, merged);

    // The flag spans the swap and both passes, because each of them can fire parameterChanged, and
    // none of that counts as a user edit.
    applyingState.store(true);
    valueTreeState.replaceState(merged);
    publishDiscreteParameterValues();
    storeParameterValuesAsNumbers();
    applyingState.store(false);

    // User preset loads pass false and set the record themselves, because a preset file's record
    // is not the one to show.
    if (restorePresetInfo)
        setCurrentPreset(name, isUser, modified);
    restoreSavedWindowSize(tree);
}

void K27CompressorAudioProcessor::mergeParameterChildren(const juce::ValueTree& incoming, juce::ValueTree& merged) const
{
    bool externalSeen = false;
    // An entry with no id, or with an id that no parameter has, is skipped.
    for (const auto& child : incoming)
    {
        const auto id = child.getProperty(StateProps::id).toString();
        if (id.isEmpty())
            continue;
        auto target = merged.getChildWithProperty(StateProps::id, id);
        if (!target.isValid())
            continue;

        // Only an entry that matched a live parameter counts as seen.
        externalSeen = externalSeen || id == ParamIDs::externalSidechain;

        // A value no parameter can take ("nan", "inf", "", text) is skipped alone: the parameter
        // keeps the value it has, and the rest of the state is still restored.
        std::optional<float> number;
        // An entry with no value property removes the target's value. An entry with an unreadable
        // value changes nothing for that parameter.
        if (child.hasProperty(StateProps::value))
        {
            number = readStoredNumber(child.getProperty(StateProps::value));
            if (!number)
                continue;
        }

        // Only the value is taken: other attributes and children of a stored entry are read by
        // nothing and would be written out again, possibly larger than they were read.
        if (number)
            setNumberProperty(target, StateProps::value, static_cast<double>(*number));
        else
            target.removeProperty(StateProps::value, nullptr);
    }

    // When the incoming tree carries no external-sidechain entry, that parameter is turned off
    // instead of keeping its current setting.
    if (!externalSeen)
    {
        auto external = merged.getChildWithProperty(StateProps::id, juce::String(ParamIDs::externalSidechain));
        if (external.isValid())
            setNumberProperty(external, StateProps::value, 0.0);
    }
}

// An on/off parameter keeps whatever normalised value the host last sent (0.72 reads as on), and
// restoring "on" over it changes nothing inside the parameter tree. The host would go on reading
// 0.72, so every discrete parameter whose host-visible value is not exactly its restored value is
// set and reported. Continuous parameters always hold the normalised form of their own value.
void K27CompressorAudioProcessor::publishDiscreteParameterValues()
{
    for (const auto* id : ParamIDs::all)
    {
        auto* param = valueTreeState.getParameter(id);
        if (param == nullptr || !param->isDiscrete())
            continue;
        // The wanted value comes from the parameter's real value. A bool whose raw value is 1 but
        // whose host value is 0.72 is set to exactly 1.0 and reported, while applyingState keeps
        // the listener from marking the preset modified.
        const auto wanted = param->convertTo0to1(getParameterValue(id));
        if (param->getValue() != wanted)
            param->setValueNotifyingHost(wanted);
    }
}

// The parameter tree holds each value as the number the parameter writes back itself, so a value
// restored from text (or clamped, or snapped) compares equal to the same value set by a control.
void K27CompressorAudioProcessor::storeParameterValuesAsNumbers()
{
    auto tree = valueTreeState.copyState();
    bool changed = false;
    for (auto child : tree)
    {
        // Tree entries whose id is not a parameter have no raw value and are left alone.
        const auto* raw = valueTreeState.getRawParameterValue(child.getProperty(StateProps::id).toString());
        if (raw == nullptr)
            continue;
        const auto wanted = static_cast<double>(raw->load());
        const auto* stored = child.getPropertyPointer(StateProps::value);
        // A value already stored as a double equal to the raw value is kept. Text such as "4", or
        // an integer var, is rewritten as the double 4.0.
        if (stored != nullptr && stored->isDouble() && static_cast<double>(*stored) == wanted)
            continue;
        setNumberProperty(child, StateProps::value, wanted);
        changed = true;
    }
    // The tree is swapped back only when at least one entry was rewritten, which avoids a second
    // replaceState on a clean restore.
    if (changed)
        valueTreeState.replaceState(tree);
}

// A non-finite number that reached a parameter (a host may send NaN) would make the whole chunk
// unreadable on the next restore: the chunk stores that parameter's default instead, and a
// non-finite saved editor size as not set.
void K27CompressorAudioProcessor::replaceNonFiniteNumbers(juce::ValueTree& state) const
{
    for (auto child : state)
    {
        auto* param = valueTreeState.getParameter(child.getProperty(StateProps::id).toString());
        // The default is stored in real units, not normalised: a bad threshold value becomes -22
        // dB, from convertFrom0to1 of the default.
        if (param != nullptr && child.hasProperty(StateProps::value) &&
            !readStoredNumber(child.getProperty(StateProps::value)))
            setNumberProperty(child, StateProps::value,
                              static_cast<double>(param->convertFrom0to1(param->getDefaultValue())));
    }
    for (const auto* size : {StateProps::windowWidth, StateProps::windowHeight})
    {
        if (state.hasProperty(size) && !readStoredNumber(state.getProperty(size)))
        {
            // 500 matches the size members' own initial values, and clearing windowSizeSet keeps
            // that placeholder from being used as a saved size.
            setNumberProperty(state, size, 500.0);
            setBoolProperty(state, StateProps::windowSizeSet, false);
        }
    }
}

void K27CompressorAudioProcessor::restoreSavedWindowSize(const juce::ValueTree& tree)
{
    // If the tree has no windowSizeSet property, the current flag decides. A stored false clears
    // only the flag and leaves the saved width and height untouched.
    const auto sizeSet = static_cast<bool>(tree.getProperty(StateProps::windowSizeSet, savedWindowSizeSet.load()));
    if (!sizeSet)
    {
        savedWindowSizeSet.store(false);
        return;
    }
    // Each dimension falls back on its own: a stored width of "abc" with height 640 keeps the
    // current width and takes 640.
    const auto width = readStoredNumber(tree.getProperty(StateProps::windowWidth)).value_or(savedWindowWidth.load());
    const auto height = readStoredNumber(tree.getProperty(StateProps::windowHeight)).value_or(savedWindowHeight.load());
    savedWindowWidth.store(width);
    savedWindowHeight.store(height);
    savedWindowSizeSet.store(true);
}

//==============================================================================================
void K27CompressorAudioProcessor::beginFullStateTransaction(const juce::String& name)
{
    // Transactions do not nest, so a second begin while one is pending is ignored. A begin during
    // undo or redo is ignored too, so the replayed change is not recorded again.
    if (undoRedoBusy.load() || transactionPending)
        return;
    undoManager.beginNewTransaction(name);
    transactionSnapshot = getFullState();
    transactionPending = true;
}

void K27CompressorAudioProcessor::endFullStateTransaction()
{
    if (!transactionPending)
        return;

    // A copy is taken first, because dropPendingTransaction clears the snapshot.
    const auto before = transactionSnapshot;
    dropPendingTransaction();
    if (!before.isValid())
        return;

    const auto after = getFullState();
    // The == test checks for the same shared tree, and isEquivalentTo compares contents. When
    // nothing changed, for example when the preset already loaded is loaded again, no undo step is
    // added.
    if (before == after || before.isEquivalentTo(after))
        return;

    // The previous step's packed after-state is handed on so the new step can share it. The new
    // step's after-state then becomes the one the next step can share.
    auto* action = new FullStateUndoAction(this, before, after, lastPackedState);
    lastPackedState = action->getPackedAfterState();
    // The undo manager takes ownership of the action.
    undoManager.perform(action);
}

bool K27CompressorAudioProcessor::canUndo() const
{
    return undoManager.canUndo();
}

bool K27CompressorAudioProcessor::canRedo() const
{
    return undoManager.canRedo();
}

void K27CompressorAudioProcessor::undo()
{
    stepThroughHistory(false);
}

void K27CompressorAudioProcessor::redo()
{
    stepThroughHistory(true);
}

void K27CompressorAudioProcessor::stepThroughHistory(bool forward)
{
    // With nothing to step to, it returns before the busy flag is touched.
    if (!(forward ? undoManager.canRedo() : undoManager.canUndo()))
        return;
    // exchange returns the earlier value, so a nested call made while a step is running returns at
    // once instead of stepping twice.
    if (undoRedoBusy.exchange(true))
        return;

    // A transaction still pending would otherwise end later against a snapshot taken before this
    // step, and record a bogus change.
    dropPendingTransaction();
    applyingState.store(true);
    if (forward)
        undoManager.redo();
    else
        undoManager.undo();
    applyingState.store(false);
    undoRedoBusy.store(false);
}

juce::String K27CompressorAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock(presetLock);
    return currentPresetName;
}

bool K27CompressorAudioProcessor::isCurrentPresetUser() const
{
    const juce::ScopedLock lock(presetLock);
    return currentPresetIsUser;
}

bool K27CompressorAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // The main input must equal the output (mono to mono, or stereo to stereo). A mono input with
    // a stereo output is rejected.
    const auto output = layouts.getMainOutputChannelSet();
    if (!isMonoOrStereo(output))
        return false;

    if (layouts.getMainInputChannelSet() != output)
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        const auto& sidechain = layouts.inputBuses.getReference(1);
        // A disabled sidechain (zero channels) is accepted, and an enabled one must be mono or
        // stereo.
        if (sidechain.size() > 0 && !isMonoOrStereo(sidechain))
            return false;
    }
    return true;
}

//==============================================================================================
void K27CompressorAudioProcessor::parameterChanged(const juce::String& /*parameterID*/, float /*newValue*/)
{
    // Changes the engine makes itself (restore, preset load, undo, redo) leave the modified flag
    // as it is.
    if (applyingState.load())
        return;
    currentPresetModified.store(true);
}

bool K27CompressorAudioProcessor::isPowerOn() const
{
    // The power switch reads as on at raw 0.5 and above.
    return getParameterValue(ParamIDs::power) >= 0.5f;
}

float K27CompressorAudioProcessor::getParameterValue(const juce::String& parameterID) const
{
    if (const auto* value = valueTreeState.getRawParameterValue(parameterID))
        return value->load();
    // An unknown id reads as 0, which isPowerOn treats as off.
    return 0.0f;
}

int K27CompressorAudioProcessor::clampPeakChannel(int channel)
{
    // Every channel index maps to one of the two meter slots: 5 reads channel 1, and -1 reads
    // channel 0.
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
        // An empty name is stored as the "Presets" placeholder, so the preset bar never shows a
        // blank.
        currentPresetName = name.isEmpty() ? juce::String("Presets") : name;
        currentPresetIsUser = isUser;
    }
    currentPresetModified.store(modified);
}

void K27CompressorAudioProcessor::dropPendingTransaction()
{
    // An invalid snapshot marks that no before-state is held.
    transactionSnapshot = juce::ValueTree();
    transactionPending = false;
}

//==============================================================================================
// Presets and the current-preset record.
juce::StringArray K27CompressorAudioProcessor::getFactoryPresetNames() const
{
    return FactoryPresets::getNames();
}

juce::StringArray K27CompressorAudioProcessor::getUserPresetNames() const
{
    return userPresetStore.getPresetNames();
}

void K27CompressorAudioProcessor::loadFactoryPreset(const juce::String& name)
{
    // The transaction starts before the lock is taken and ends after the preset record is set, so
    // the recorded after-state carries the new preset name.
    beginFullStateTransaction("Factory Preset");
    {
        // The row is one change for the audio thread, as a state restore is: no block runs on half of it.
        const juce::ScopedLock processingLock(getCallbackLock());
        // Set inside the lock, so none of the row's writes mark the preset modified.
        applyingState.store(true);

        // The output level is kept across factory presets: the row's writes are followed by
        // putting the earlier output value back.
        const auto keptOutput = getParameterValue(ParamIDs::output);
        const auto& row = FactoryPresets::find(name);
        applyFactoryValues(row.input, row.threshold, row.attack, row.release, row.mix, row.tubeDrive, row.sidechainHPF,
                           row.stereoLink, row.ratio, row.tubeCharacter, row.autoGain, row.autoRelease, row.transformer,
                           row.softClipper);
        setParameterValue(ParamIDs::output, keptOutput);

        applyingState.store(false);
    }
    setCurrentPreset(name, false, false);
    endFullStateTransaction();
}

void K27CompressorAudioProcessor::applyFactoryValues(float input, float threshold, float attack, float release,
                                                     float mix, float tubeDrive, float sidechainHPF, float stereoLink,
                                                     float ratio, int character, bool autoGain, bool autoRelease,
                                                     bool transformer, bool softClipper)
{
    const auto onOff = [](bool on) { return on ? 1.0f : 0.0f; };

    // Power, detector HPF on and external sidechain are fixed by every factory row rather than
    // taken from it.
    setParameterValue(ParamIDs::power, 1.0f);
    setParameterValue(ParamIDs::input, input);
    setParameterValue(ParamIDs::threshold, threshold);
    setParameterValue(ParamIDs::attack, attack);
    setParameterValue(ParamIDs::release, release);
    setParameterValue(ParamIDs::mix, mix);
    setParameterValue(ParamIDs::tubeDrive, tubeDrive);
    setParameterValue(ParamIDs::sidechainOn, 1.0f);
    setParameterValue(ParamIDs::externalSidechain, 0.0f);
    setParameterValue(ParamIDs::sidechainHPF, sidechainHPF);
    setParameterValue(ParamIDs::stereoLink, stereoLink);
    setParameterValue(ParamIDs::ratio, ratio);
    // The character's index passes through the choice parameter's 0..3 range; Hot (3) becomes
    // normalised 1.0.
    setParameterValue(ParamIDs::tubeCharacter, static_cast<float>(character));
    setParameterValue(ParamIDs::autoGain, onOff(autoGain));
    setParameterValue(ParamIDs::autoRelease, onOff(autoRelease));
    setParameterValue(ParamIDs::transformer, onOff(transformer));
    setParameterValue(ParamIDs::softClipper, onOff(softClipper));
}

void K27CompressorAudioProcessor::setParameterValue(const juce::String& parameterID, float value)
{
    // An unknown id is ignored. convertTo0to1 clamps to 0..1, so a value beyond a range lands at
    // its edge.
    if (auto* param = valueTreeState.getParameter(parameterID))
        param->setValueNotifyingHost(param->convertTo0to1(value));
}

bool K27CompressorAudioProcessor::saveUserPreset(const juce::String& name)
{
    // The file holds the parameter tree only, without the preset record or editor size. The
    // current preset changes only when the store reports success.
    const bool ok = userPresetStore.savePreset(name, makeSavablePresetTree());
    if (ok)
        setCurrentPreset(name, true, false);
    return ok;
}

// The parameter tree as a preset file stores it, with any non-finite number replaced so that the
// file always loads again.
juce::ValueTree K27CompressorAudioProcessor::makeSavablePresetTree()
{
    auto tree = valueTreeState.copyState();
    replaceNonFiniteNumbers(tree);
    return tree;
}

bool K27CompressorAudioProcessor::loadUserPreset(const juce::String& name)
{
    // A file that cannot be read changes nothing.
    juce::ValueTree tree;
    // The store fills tree on success; a failed load returns before any transaction is begun.
    if (!userPresetStore.loadPreset(name, tree))
        return false;

    // Read before anything is applied, so a user preset, like a factory one, leaves the output
    // level unchanged.
    const auto keptOutput = getParameterValue(ParamIDs::output);
    beginFullStateTransaction("Load User Preset");
    {
        const ScopedProcessingSuspension suspension(*this);
        // Passing false keeps the record stored in the file from replacing the one set just below.
        applyState(tree, false);

        applyingState.store(true);
        setParameterValue(ParamIDs::output, keptOutput);
        applyingState.store(false);

        setCurrentPreset(name, true, false);
        // Ending inside the suspension records the after-state with the kept output and the new
        // preset name already applied.
        endFullStateTransaction();
    }
    return true;
}

bool K27CompressorAudioProcessor::deleteUserPreset(const juce::String& name)
{
    const bool ok = userPresetStore.deletePreset(name);
    // The record falls back to the placeholder only when the deleted preset is the current user
    // preset; names compare without regard to case.
    if (ok && isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase(name))
        setCurrentPreset("Presets", false, false);
    return ok;
}

bool K27CompressorAudioProcessor::renameUserPreset(const juce::String& oldName, const juce::String& newName)
{
    const bool ok = userPresetStore.renamePreset(oldName, newName);
    // A rename of the current user preset carries the record over to the new name, which is still
    // marked unmodified.
    if (ok && isCurrentPresetUser() && getCurrentPresetName().equalsIgnoreCase(oldName))
        setCurrentPreset(newName, true, false);
    return ok;
}

juce::String K27CompressorAudioProcessor::getCurrentPresetDisplayName() const
{
    const bool modified = currentPresetModified.load();
    auto name = getCurrentPresetName();
    if (name.isEmpty())
        name = "Presets";
    // A modified preset named Glue shows as "Glue *".
    return modified ? name + " *" : name;
}

//==============================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Entry point through which the host creates each plugin instance.
    return new K27CompressorAudioProcessor();
}
