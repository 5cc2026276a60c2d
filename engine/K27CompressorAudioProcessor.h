#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterIDs.h"
#include "engine/PresettableProcessor.h"
#include "engine/ProductInfo.h"
#include "engine/TubeCharacter.h"
#include "engine/UserPresetStore.h"

#include <array>
#include <atomic>
#include <memory>

class K27CompressorAudioProcessor : public juce::AudioProcessor,
                                    public PresettableProcessor,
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

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother powerSmoother;
    Smoother tubeCharacterSmoother;
    Smoother sidechainOnSmoother;
    Smoother externalSidechainSmoother;
    Smoother autoGainSmoother;
    Smoother autoReleaseSmoother;
    Smoother transformerSmoother;
    Smoother softClipperSmoother;

    //------------------------------------------------------------------------------------------
    // Signal chain: block set-up and the per-sample stages.

    // A parameter's atomic raw value, found once so that the audio thread never looks it up by name,
    // and the last finite value read from it (the default before the first read).
    struct RawParameter
    {
        std::atomic<float>* value = nullptr;
        float lastFinite = 0.0f;
    };

    struct RawParameters
    {
        RawParameter power;
        RawParameter input;
        RawParameter threshold;
        RawParameter ratio;
        RawParameter attack;
        RawParameter release;
        RawParameter mix;
        RawParameter output;
        RawParameter tubeDrive;
        RawParameter tubeCharacter;
        RawParameter sidechainOn;
        RawParameter externalSidechain;
        RawParameter sidechainHPF;
        RawParameter stereoLink;
        RawParameter autoGain;
        RawParameter autoRelease;
        RawParameter transformer;
        RawParameter softClipper;
    };

    struct ChannelIO;      // the main and sidechain channels of one block
    struct BlockSettings;  // values read and derived once per block
    struct SampleControls; // the eight smoothed controls of one sample
    struct ChainScratch;   // per-block caches and the block's peak maxima
    struct Chunk;          // a stretch of samples worked through one stage at a time

    static RawParameters findRawParameters(const juce::AudioProcessorValueTreeState& state);
    static float readRaw(RawParameter& raw);
    static float switchValue(RawParameter& raw);
    static int rampLengthInSamples(double sampleRate, double seconds);
    static float sidechainSample(const ChannelIO& io, int channel, int sample);

    std::array<Smoother*, 8> smoothersInOrder();
    std::array<float, 8> presentSmootherTargets();
    ChannelIO findChannels(juce::AudioBuffer<float>& buffer) const;
    BlockSettings readBlockSettings();
    SampleControls nextSampleControls();
    void prepareChunkControls(Chunk& chunk, const BlockSettings& block, ChainScratch& scratch);
    void runInputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk, ChainScratch& scratch);
    void runDetector(const ChannelIO& io, const BlockSettings& block, Chunk& chunk);
    void runGainComputer(const ChannelIO& io, const BlockSettings& block, Chunk& chunk);
    void runColourStages(const ChannelIO& io, const BlockSettings& block, Chunk& chunk);
    void runOutputStage(const ChannelIO& io, const BlockSettings& block, Chunk& chunk, ChainScratch& scratch);
    float detectLevel(size_t slot, float detectorInput, const BlockSettings& block, const SampleControls& controls);
    float releaseCoefficient(float reduction, const BlockSettings& block, const SampleControls& controls) const;
    void publishPeaks(const ChainScratch& scratch);

    RawParameters rawParameters = findRawParameters(valueTreeState);
    //------------------------------------------------------------------------------------------

    std::array<std::atomic<float>, 2> inputPeak{};
    std::array<std::atomic<float>, 2> outputPeak{};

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
    bool isRestorableState(const juce::ValueTree& tree) const;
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
