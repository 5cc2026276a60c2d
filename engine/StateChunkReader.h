#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// Turns a host state chunk (the XML-behind-a-header form that juce::AudioProcessor::copyXmlToBinary
// writes) back into a value tree. A chunk comes from outside and is read defensively: the header, the
// length, the text's encoding, its size and its nesting depth are all checked before the XML parser
// sees a single byte, so a damaged or hostile chunk is refused instead of crashing or hanging.
class StateChunkReader
{
public:
    // The XML text of a real state is a few kilobytes; anything larger is refused unread.
    static constexpr size_t maxTextBytes = 1u << 20;
    // A state is two levels deep; deeper documents are refused before parsing.
    static constexpr int maxDepth = 32;

    // The tree held by the chunk, or an invalid tree when the chunk is refused.
    static juce::ValueTree read(const void* data, int sizeInBytes);

    // True if the text is a single well-formed-looking element (with an optional prolog) in the
    // plain XML subset that states use, nested no deeper than maxDepth. No DTDs, no entities of
    // their own: anything the check does not understand is refused.
    static bool hasSafeShape(const char* text, size_t length);
};
