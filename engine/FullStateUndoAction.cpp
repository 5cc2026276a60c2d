/*
 * Stores the processor's whole state before and after a change as serialised ValueTree bytes, and
 * restores one or the other on undo and redo. Because the step is recorded after the change has
 * happened, the first perform applies nothing when the processor already holds the after state.
 * Both directions go through applyStoredState, which sets the processor's applyingState flag while
 * applyState runs.
 */
#include "engine/FullStateUndoAction.h"

#include "engine/K27CompressorAudioProcessor.h"

// Packing takes a snapshot, so later changes to the shared trees passed in leave the stored states
// as they were.
FullStateUndoAction::FullStateUndoAction(K27CompressorAudioProcessor* processorToUse, juce::ValueTree before,
                                         juce::ValueTree after)
    : processor(processorToUse), beforeState(pack(before)), afterState(pack(after))
{
}

FullStateUndoAction::~FullStateUndoAction()
{
    afterState.reset();
    beforeState.reset();
}

bool FullStateUndoAction::perform()
{
    if (firstPerform)
    {
        // The first call comes from recording the step, after the change has already happened.
        firstPerform = false;
        const auto after = unpack(afterState);
        if (after.isValid())
        {
            const auto present = processor->getFullState();
            // == matches the same shared tree and isEquivalentTo matches equal content; either way
            // nothing needs applying, and returning true keeps the step.
            if (present == after || present.isEquivalentTo(after))
                return true;
        }
    }
    return applyStoredState(afterState);
}

bool FullStateUndoAction::undo()
{
    return applyStoredState(beforeState);
}

int FullStateUndoAction::getSizeInUnits()
{
    // Each step counts as one unit, whatever its size in bytes.
    return 1;
}

size_t FullStateUndoAction::getStoredBytes() const
{
    return beforeState.getSize() + afterState.getSize();
}

bool FullStateUndoAction::applyStoredState(const juce::MemoryBlock& packed)
{
    const auto state = unpack(packed);
    // An empty or unreadable block leaves the processor untouched and reports failure.
    if (!state.isValid())
        return false;

    // The earlier flag value is restored rather than cleared, so a nested application keeps the
    // flag set.
    const auto wasApplying = processor->applyingState.exchange(true);
    processor->applyState(state, true);
    processor->applyingState.store(wasApplying);
    return true;
}

juce::MemoryBlock FullStateUndoAction::pack(const juce::ValueTree& state)
{
    juce::MemoryBlock packed;
    // An invalid tree packs to an empty block, which unpack reads back as an invalid tree.
    if (state.isValid())
    {
        juce::MemoryOutputStream out(packed, false);
        state.writeToStream(out);
    }
    return packed;
}

juce::ValueTree FullStateUndoAction::unpack(const juce::MemoryBlock& packed)
{
    if (packed.isEmpty())
        return {};
    return juce::ValueTree::readFromData(packed.getData(), packed.getSize());
}
