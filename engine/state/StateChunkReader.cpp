#include "engine/state/StateChunkReader.h"
#include "engine/state/XmlShapeCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// The first four bytes of a chunk written by juce::AudioProcessor::copyXmlToBinary ("VC2!").
constexpr uint32_t chunkMagic = 0x21324356;
constexpr size_t headerBytes = 8;
} // namespace

//==============================================================================================
juce::ValueTree StateChunkReader::read(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < static_cast<int>(headerBytes) + 1)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != chunkMagic)
        return {};

    // The length is signed: zero or a set top bit is refused. A length that runs past the data is
    // cut to the bytes present (a cut chunk then fails as XML, unless only its trailing zero byte
    // was lost); text over the size limit is refused.
    const auto declared = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (declared <= 0)
        return {};
    const auto available = static_cast<size_t>(sizeInBytes) - headerBytes;
    const auto length = std::min(static_cast<size_t>(declared), available);
    if (length > maxTextBytes)
        return {};

    // The text ends at its length or at the first zero byte, as the framework's strings see it.
    const auto* text = bytes + headerBytes;
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, length));
    const auto textLength = zero != nullptr ? static_cast<size_t>(zero - text) : length;
    return XmlShapeCheck::toTree(text, textLength);
}
