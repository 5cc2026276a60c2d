#include "support/UndoHistoryProbe.h"

namespace
{
juce::UndoManager& historyOf(K27CompressorAudioProcessor& processor);

// An explicit instantiation may name a private member; the friend it defines hands the member out.
template <juce::UndoManager K27CompressorAudioProcessor::*member> struct HistoryAccess
{
    friend juce::UndoManager& historyOf(K27CompressorAudioProcessor& processor) { return processor.*member; }
};

template struct HistoryAccess<&K27CompressorAudioProcessor::undoManager>;
} // namespace

juce::StringArray undoStepNames(K27CompressorAudioProcessor& processor)
{
    auto names = historyOf(processor).getUndoDescriptions();
    // The framework lists the newest step first.
    juce::StringArray oldestFirst;
    for (int i = names.size(); --i >= 0;)
        oldestFirst.add(names[i]);
    return oldestFirst;
}
