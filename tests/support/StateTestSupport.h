#pragma once

#include "engine/K27CompressorAudioProcessor.h"

#include <array>

// Small helpers shared by the state and undo tests.
namespace StateTestSupport
{
// Sets a parameter by its raw value, as a control or the host does (normalised, host notified).
inline void setRaw(K27CompressorAudioProcessor& processor, const char* id, float raw)
{
    auto* param = processor.valueTreeState.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(raw));
}

// All eighteen raw values in the host's order.
inline std::array<float, 18> rawValues(const K27CompressorAudioProcessor& processor)
{
    std::array<float, 18> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processor.getParameterValue(ParamIDs::all[i]);
    return values;
}

// All eighteen normalised values as a host reads them.
inline std::array<float, 18> hostValues(K27CompressorAudioProcessor& processor)
{
    std::array<float, 18> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processor.valueTreeState.getParameter(ParamIDs::all[i])->getValue();
    return values;
}

// A value away from the default for every parameter, in the host's order.
inline constexpr std::array<float, 18> nonDefaultRaw{
    0.0f,    // power off
    -7.5f,   // input
    -31.2f,  // threshold
    12.5f,   // ratio
    3.3f,    // attack
    1234.0f, // release
    61.0f,   // mix
    4.4f,    // output
    77.0f,   // tubeDrive
    3.0f,    // tubeCharacter Hot
    0.0f,    // sidechainOn off
    1.0f,    // externalSidechain on
    250.0f,  // sidechainHPF
    42.0f,   // stereoLink
    1.0f,    // autoGain on
    1.0f,    // autoRelease on
    1.0f,    // transformer on
    0.0f,    // softClipper off
};

inline void setAllNonDefault(K27CompressorAudioProcessor& processor)
{
    for (size_t i = 0; i < nonDefaultRaw.size(); ++i)
        setRaw(processor, ParamIDs::all[i], nonDefaultRaw[i]);
}

inline juce::MemoryBlock chunkOf(K27CompressorAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

// A chunk around any bytes, with a correct header.
inline juce::MemoryBlock chunkFromBytes(const void* text, size_t size)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out(chunk, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(size));
    out.write(text, size);
    out.writeByte(0);
    out.flush();
    return chunk;
}

// A chunk around any XML text, with a correct header.
inline juce::MemoryBlock chunkFromText(const juce::String& xmlText)
{
    return chunkFromBytes(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
}

inline void restore(K27CompressorAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
}

// Counts the undoable steps, then redoes them all so that nothing changes.
inline int countUndoSteps(K27CompressorAudioProcessor& processor)
{
    int steps = 0;
    while (processor.canUndo())
    {
        processor.undo();
        ++steps;
    }
    for (int i = 0; i < steps; ++i)
        processor.redo();
    return steps;
}
} // namespace StateTestSupport
