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

    // The tree held by the chunk, or an invalid tree when the chunk is refused. A length field
    // larger than the data present is cut to the data.
    static juce::ValueTree read(const void* data, int sizeInBytes);

    // True if the text is one element in the plain XML subset that states use (optional declaration,
    // comments and a plain document type without an internal subset before it), nested no deeper
    // than maxDepth: quoted attributes, the five predefined entities and references to valid
    // characters only, nothing after the root element. Within this subset the framework's parser sees exactly the
    // structure this check walked; anything else is refused, since that parser can loop forever, overflow its stack or
    // read past the text on hostile input.
    static bool hasSafeShape(const char* text, size_t length);
};
