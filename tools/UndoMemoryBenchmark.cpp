// Measures the heap memory that one whole-state undo step keeps alive, and the time a gesture
// (begin, change, end) and an undo take. Run: build/<dir>/tools/k27_undo_memory_bench [steps]
#include "engine/K27CompressorAudioProcessor.h"
#include "engine/ParameterIDs.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One gesture on the threshold, alternating so that every step changes the state.
void gesture(K27CompressorAudioProcessor& processor, int i)
{
    auto* param = processor.valueTreeState.getParameter(ParamIDs::threshold);
    processor.beginFullStateTransaction("Edit K27");
    param->setValueNotifyingHost(static_cast<float>(i % 100) / 100.0f);
    processor.endFullStateTransaction();
}

void measureUndoSteps(int steps)
{
    K27CompressorAudioProcessor processor;
    processor.setCurrentPreset("Vocal Glue", false, false);
    gesture(processor, 1); // the first step sets up the tree's own buffers

    const auto heapBefore = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
        gesture(processor, i + 2);
    const auto gestureSeconds = secondsSince(start);
    const auto heapAfter = heapInUse();

    const auto undoStart = std::chrono::steady_clock::now();
    int undone = 0;
    for (; undone < 1000 && processor.canUndo(); ++undone)
        processor.undo();
    const auto undoSeconds = secondsSince(undoStart);

    std::printf("undo steps recorded:        %d\n", steps);
    std::printf("heap per undo step:         %.0f bytes\n",
                static_cast<double>(heapAfter - heapBefore) / static_cast<double>(steps));
    std::printf("gesture (begin/set/end):    %.1f us\n", 1e6 * gestureSeconds / steps);
    std::printf("undo:                       %.1f us\n", 1e6 * undoSeconds / undone);
}

// For comparison: the same two states held as live value trees.
void measureLiveTrees(int steps)
{
    K27CompressorAudioProcessor processor;
    processor.setCurrentPreset("Vocal Glue", false, false);
    std::vector<juce::ValueTree> kept;
    kept.reserve(static_cast<size_t>(2 * steps));
    const auto heapBefore = heapInUse();
    for (int i = 0; i < steps; ++i)
    {
        kept.push_back(processor.getFullState());
        kept.push_back(processor.getFullState());
    }
    const auto heapAfter = heapInUse();
    std::printf("two states as value trees:  %.0f bytes\n",
                static_cast<double>(heapAfter - heapBefore) / static_cast<double>(steps));
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int steps = argc > 1 ? juce::jmax(1, juce::String(argv[1]).getIntValue()) : 5000;
    measureUndoSteps(steps);
    measureLiveTrees(steps);
    return 0;
}
