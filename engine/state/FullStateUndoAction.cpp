/*
 * Records one undo step as two packed whole-state snapshots. The constructor packs both trees and
 * may reuse the previous step's after-block. perform and undo unpack a snapshot and apply it with
 * the processor's applyingState flag raised. The first perform only checks that the live state
 * already matches.
 */
#include "engine/state/FullStateUndoAction.h"

#include "engine/K27CompressorAudioProcessor.h"

FullStateUndoAction::FullStateUndoAction(K27CompressorAudioProcessor* processorToUse, juce::ValueTree before,
                                         juce::ValueTree after, const PackedState& previousState)
    : processor(processorToUse), beforeState(share(pack(before), previousState)), afterState(pack(after))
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
            // The same tree or an equivalent one means the change is already in place. An
            // after-state that fails to unpack, or that differs from the live state, falls through
            // and is applied.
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
    // Every step counts as one unit, however large its states.
    return 1;
}

const FullStateUndoAction::PackedState& FullStateUndoAction::getPackedAfterState() const
{
    return afterState;
}

bool FullStateUndoAction::applyStoredState(const PackedState& packed)
{
    const auto state = unpack(packed);
    if (!state.isValid())
        return false;

    // exchange, then a store of the old value, keeps the flag raised for an apply already in
    // progress instead of clearing it.
    const auto wasApplying = processor->applyingState.exchange(true);
    processor->applyState(state, true);
    processor->applyingState.store(wasApplying);
    return true;
}

FullStateUndoAction::PackedState FullStateUndoAction::pack(const juce::ValueTree& state)
{
    // An invalid tree packs to a null pointer; unpack turns that back into an invalid tree, and
    // applyStoredState then returns false.
    if (!state.isValid())
        return {};

    juce::MemoryOutputStream binary;
    state.writeToStream(binary);

    auto packed = std::make_shared<juce::MemoryBlock>();
    {
        juce::MemoryOutputStream out(*packed, false);
        juce::GZIPCompressorOutputStream zipped(out, 9);
        zipped.write(binary.getData(), binary.getDataSize());
    }
    return packed;
}

juce::ValueTree FullStateUndoAction::unpack(const PackedState& packed)
{
    if (packed == nullptr || packed->isEmpty())
        return {};
    return juce::ValueTree::readFromGZIPData(packed->getData(), packed->getSize());
}

FullStateUndoAction::PackedState FullStateUndoAction::share(PackedState packed, const PackedState& candidate)
{
    // Compares the blocks' bytes, not the pointers; equal bytes return candidate, so both steps
    // hold one block.
    if (packed != nullptr && candidate != nullptr && *packed == *candidate)
        return candidate;
    return packed;
}
