#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// Turns a host state chunk (the XML-behind-a-header form that juce::AudioProcessor::copyXmlToBinary
// writes) back into a value tree. A chunk comes from outside and is read defensively: the header, the
// length and the size are checked here, the text itself by XmlShapeCheck, before the XML parser sees a
// single byte, so a damaged or hostile chunk is refused instead of crashing or hanging.
class StateChunkReader
{
public:
    // The XML text of a real state is about 2 KB (the 18 values and the preset's record, its name at
    // most 251 characters). The limit leaves wide room for states of a later version and keeps the
    // worst text within it cheap to refuse or read; anything larger is refused unread.
    static constexpr size_t maxTextBytes = 64u << 10;

    // The tree held by the chunk, or an invalid tree when the chunk is refused. A length field
    // larger than the data present is cut to the data.
    static juce::ValueTree read(const void* data, int sizeInBytes);
};
