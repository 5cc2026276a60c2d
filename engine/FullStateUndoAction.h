#pragma once

#include <juce_data_structures/juce_data_structures.h>

class K27CompressorAudioProcessor;

// One step of the whole-state undo history: the processor's whole state before and after one user
// action. Undo and redo put the whole state back (parameters, current-preset record and saved
// editor size). The two states are kept in the framework's compact binary value-tree form, which
// restores every property with its exact type and value, instead of as live trees.
class FullStateUndoAction : public juce::UndoableAction
{
public:
    FullStateUndoAction(K27CompressorAudioProcessor* processor, juce::ValueTree before, juce::ValueTree after);
    ~FullStateUndoAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

    // The bytes held for the two states.
    size_t getStoredBytes() const;

private:
    static juce::MemoryBlock pack(const juce::ValueTree& state);
    static juce::ValueTree unpack(const juce::MemoryBlock& packed);
    bool applyStoredState(const juce::MemoryBlock& packed);

    K27CompressorAudioProcessor* processor;
    juce::MemoryBlock beforeState;
    juce::MemoryBlock afterState;
    bool firstPerform = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FullStateUndoAction)
};
