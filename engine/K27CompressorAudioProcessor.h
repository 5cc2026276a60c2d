#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterIDs.h"
#include "engine/PresettableProcessor.h"
#include "engine/ProductInfo.h"
#include "engine/dsp/SignalChain.h"
#include "engine/dsp/TubeCharacter.h"
#include "engine/presets/UserPresetStore.h"
#include "engine/state/CheckedStateRestore.h"
#include "engine/state/ParameterValueGuard.h"

#include <array>
#include <atomic>
#include <memory>

class K27CompressorAudioProcessor : public juce::AudioProcessor,
                                    public PresettableProcessor,
                                    public CheckedStateRestore,
                                    public juce::AudioProcessorValueTreeState::Listener
{
public:
    K27CompressorAudioProcessor();
    ~K27CompressorAudioProcessor() override;

    //==========================================================================================
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool restoreChunk(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    //==========================================================================================
    // Presets, current preset and undo, as the preset bar reaches them.
    juce::StringArray getFactoryPresetNames() const override;
    juce::StringArray getUserPresetNames() const override;
    void loadFactoryPreset(const juce::String& name) override;
    bool saveUserPreset(const juce::String& name) override;
    bool loadUserPreset(const juce::String& name) override;
    bool deleteUserPreset(const juce::String& name) override;
    bool renameUserPreset(const juce::String& oldName, const juce::String& newName) override;
    juce::String getCurrentPresetName() const override;
    juce::String getCurrentPresetDisplayName() const override;
    bool isCurrentPresetUser() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

private:
    void applyFactoryValues(float input, float threshold, float attack, float release, float mix, float tubeDrive,
                            float sidechainHPF, float stereoLink, float ratio, int character, bool autoGain,
                            bool autoRelease, bool transformer, bool softClipper);
    void setParameterValue(const juce::String& parameterID, float value);
    juce::ValueTree makeSavablePresetTree();

public:
    //==========================================================================================
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    bool isPowerOn() const;
    float getParameterValue(const juce::String& parameterID) const;
    float getInputPeak(int channel) const;
    float getOutputPeak(int channel) const;

    void setCurrentPreset(const juce::String& name, bool isUser, bool modified);
    void dropPendingTransaction();

    //==========================================================================================
    // Shared with the editor and the panel.
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    static int clampPeakChannel(int channel);
    SignalChain::ChannelIO findChannels(juce::AudioBuffer<float>& buffer) const;

    double currentSampleRate = 44100.0;

    // Per-channel detector, filter and gain-reduction state of the signal chain.
    std::array<float, 2> envelope{};
    std::array<float, 2> meanSquare{};
    std::array<double, 2> gainReductionDb{}; // double, so that the longest release still reaches its target
    std::array<float, 2> hpfPrevInput{};
    std::array<float, 2> hpfPrevOutput{};
    std::array<float, 2> transformerLowpass{};
    std::array<float, 2> dcPrevInput{};
    std::array<float, 2> dcPrevOutput{};

    using Smoother = SignalChain::Smoother;
    Smoother powerSmoother;
    Smoother tubeCharacterSmoother;
    Smoother sidechainOnSmoother;
    Smoother externalSidechainSmoother;
    Smoother autoGainSmoother;
    Smoother autoReleaseSmoother;
    Smoother transformerSmoother;
    Smoother softClipperSmoother;

    std::array<std::atomic<float>, 2> inputPeak{};
    std::array<std::atomic<float>, 2> outputPeak{};

    // The chain works on the members above.
    SignalChain signalChain{{.currentSampleRate = currentSampleRate,
                             .envelope = envelope,
                             .meanSquare = meanSquare,
                             .gainReductionDb = gainReductionDb,
                             .hpfPrevInput = hpfPrevInput,
                             .hpfPrevOutput = hpfPrevOutput,
                             .transformerLowpass = transformerLowpass,
                             .dcPrevInput = dcPrevInput,
                             .dcPrevOutput = dcPrevOutput,
                             .powerSmoother = powerSmoother,
                             .tubeCharacterSmoother = tubeCharacterSmoother,
                             .sidechainOnSmoother = sidechainOnSmoother,
                             .externalSidechainSmoother = externalSidechainSmoother,
                             .autoGainSmoother = autoGainSmoother,
                             .autoReleaseSmoother = autoReleaseSmoother,
                             .transformerSmoother = transformerSmoother,
                             .softClipperSmoother = softClipperSmoother,
                             .inputPeak = inputPeak,
                             .outputPeak = outputPeak},
                            valueTreeState};

public:
    // The editor's saved size: written by the editor and by a state restore.
    std::atomic<bool> savedWindowSizeSet{false};
    std::atomic<float> savedWindowWidth{500.0f};
    std::atomic<float> savedWindowHeight{500.0f};

private:
    UserPresetStore userPresetStore;
    juce::UndoManager undoManager;
    juce::CriticalSection presetLock;
    juce::String currentPresetName{"Presets"};
    bool currentPresetIsUser = false;

public:
    // Set by any parameter change that the engine did not make itself.
    std::atomic<bool> currentPresetModified{false};
    // True while the engine itself changes parameters (restore, preset load, undo, redo).
    std::atomic<bool> applyingState{false};

private:
    std::atomic<bool> undoRedoBusy{false};
    bool transactionPending = false;
    juce::ValueTree transactionSnapshot;

    ProductInfo productInfo;

    // A host value outside 0..1 (NaN, an infinity) never stays in a parameter (built after them).
    ParameterValueGuard parameterValueGuard{*this};

    //==========================================================================================
    // Whole state, host state chunk and whole-state undo.
public:
    // A deep copy of the parameter tree carrying the current-preset record and the saved editor size.
    juce::ValueTree getFullState();
    // Merges a stored tree into the parameters by parameter id (and restores the saved editor size,
    // and with restorePresetInfo the current-preset record).
    void applyState(const juce::ValueTree& tree, bool restorePresetInfo);

    // One undo step per transaction that changed the whole state; transactions do not nest.
    void beginFullStateTransaction(const juce::String& name);
    void endFullStateTransaction();

private:
    void mergeParameterChildren(const juce::ValueTree& incoming, juce::ValueTree& merged) const;
    void publishDiscreteParameterValues();
    void storeParameterValuesAsNumbers();
    void replaceNonFiniteNumbers(juce::ValueTree& state) const;
    void restoreSavedWindowSize(const juce::ValueTree& tree);
    void stepThroughHistory(bool forward);

    // The packed after-state of the last recorded step, which the next step can share.
    std::shared_ptr<const juce::MemoryBlock> lastPackedState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(K27CompressorAudioProcessor)
};
