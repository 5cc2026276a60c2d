#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class K27CompressorAudioProcessor;

// One step of the whole-state undo history: the processor's whole state before and after one user
// action. Undo and redo put the whole state back (parameters, current-preset record and saved
// editor size).
//
// The two states are kept packed, not as live trees: the framework's binary value-tree form
// (exact types and values) compressed with zlib, a few hundred bytes instead of several kilobytes.
// A packed state is immutable, so a step whose before-state has the same bytes as its
// predecessor's after-state (one gesture after another) shares that block instead of copying it.
class FullStateUndoAction : public juce::UndoableAction
{
public:
    using PackedState = std::shared_ptr<const juce::MemoryBlock>;

    // previousState: a packed state to share when it equals the before-state (may be empty).
    FullStateUndoAction(K27CompressorAudioProcessor* processor, juce::ValueTree before, juce::ValueTree after,
                        const PackedState& previousState = {});
    ~FullStateUndoAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    // The packed after-state, for the next step to share.
    const PackedState& getPackedAfterState() const;

    static PackedState pack(const juce::ValueTree& state);
    static juce::ValueTree unpack(const PackedState& packed);

private:
    static PackedState share(PackedState packed, const PackedState& candidate);
    bool applyStoredState(const PackedState& packed);

    K27CompressorAudioProcessor* processor;
    PackedState beforeState;
    PackedState afterState;
    bool firstPerform = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FullStateUndoAction)
};
