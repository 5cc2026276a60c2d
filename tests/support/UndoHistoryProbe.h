#pragma once

#include "engine/K27CompressorAudioProcessor.h"

// The names of the processor's undoable steps, oldest first. The processor keeps its history to itself;
// the tests read it to check that each gesture leaves exactly one step under the right name.
juce::StringArray undoStepNames(K27CompressorAudioProcessor& processor);

#include <ostream>

namespace juce
{
// Readable step lists in test failures.
inline void PrintTo(const StringArray& strings, std::ostream* os)
{
    *os << "{" << strings.joinIntoString(", ").toStdString() << "}";
}
} // namespace juce
