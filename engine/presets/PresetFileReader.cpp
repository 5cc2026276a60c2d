/*
 * Turns a preset file's bytes into a ValueTree. read takes the file through SafeFileOps with a
 * size cap never above maxFileBytes, readBytes decodes the text to UTF-8 and passes it to
 * XmlShapeCheck::toTree, and result is written only on success. isReadable runs the same path into
 * a tree it then discards, so it answers exactly as readBytes would.
 */
#include "engine/presets/PresetFileReader.h"
#include "engine/presets/SafeFileOps.h"
#include "engine/state/XmlShapeCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

bool PresetFileReader::read(const juce::File& file, juce::ValueTree& result)
{
    return read(file, maxFileBytes, result);
}

bool PresetFileReader::read(const juce::File& file, size_t maxBytes, juce::ValueTree& result)
{
    juce::MemoryBlock data;
    // std::min stops a caller's larger limit from raising the cap. readBytes runs only when the
    // file was read without failure.
    return SafeFileOps::readRegularFile(file, std::min(maxBytes, maxFileBytes), data) &&
           readBytes(data.getData(), data.getSize(), result);
}

bool PresetFileReader::isReadable(const void* data, size_t numBytes)
{
    juce::ValueTree tree;
    return readBytes(data, numBytes, tree);
}

namespace
{
bool hasPrefix(const std::string_view& bytes, const char* prefix, size_t length)
{
    // The length test comes first so memcmp never reads past a shorter buffer; empty input has no
    // prefix.
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, uint32_t code)
{
    // Example: U+00E9 (233) takes the two-byte branch: 0xC0 | 3 gives 0xC3, then 0x80 | 0x29 gives
    // 0xA9.
    if (code < 0x80)
    {
        out += static_cast<char>(code);
        return;
    }
    if (code < 0x800)
    {
        out += static_cast<char>(0xc0 | (code >> 6));
    }
    else
    {
        if (code < 0x10000)
        {
            out += static_cast<char>(0xe0 | (code >> 12));
        }
        else
        {
            // Four-byte form for code points from surrogate pairs; the shared tail then adds bits
            // 6 to 11 and 0 to 5.
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        }
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    }
    out += static_cast<char>(0x80 | (code & 0x3f));
}

// UTF-16 text after its byte-order mark, as UTF-8. An odd byte count or an unpaired surrogate
// makes the text unreadable.
bool utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& utf8)
{
    if (bytes.size() % 2 != 0)
        return false;

    // Builds one 16-bit unit in the marked byte order: bytes 41 00 give 0x0041 little-endian and
    // 0x4100 big-endian.
    const auto unitAt = [&](size_t i)
    {
        const auto first = static_cast<uint8_t>(bytes[i]);
        const auto second = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<uint32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };

    utf8.clear();
    utf8.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 2)
    {
        auto code = unitAt(i);
        // A low surrogate with no high one before it is refused.
        if (code >= 0xdc00 && code <= 0xdfff)
            return false;
        if (code >= 0xd800 && code <= 0xdbff)
        {
            // The pair needs bytes i+2 and i+3; a high surrogate in the last unit is refused.
            if (i + 3 >= bytes.size())
                return false;
            const auto low = unitAt(i + 2);
            if (low < 0xdc00 || low > 0xdfff)
                return false;
            // Example: 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra 2
            // added to i skips the low unit.
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            i += 2;
        }
        appendUtf8(utf8, code);
    }
    return true;
}
} // namespace

// The file's text as UTF-8: UTF-8 with or without its byte-order mark, or UTF-16 in either byte
// order behind its mark.
bool PresetFileReader::decodeToUtf8(const void* data, size_t numBytes, std::string& utf8)
{
    const std::string_view bytes(static_cast<const char*>(data), numBytes);
    // FF FE marks little-endian UTF-16, FE FF big-endian; the two-byte mark is dropped before
    // decoding.
    if (hasPrefix(bytes, "\xFF\xFE", 2))
        return utf16ToUtf8(bytes.substr(2), false, utf8);
    if (hasPrefix(bytes, "\xFE\xFF", 2))
        return utf16ToUtf8(bytes.substr(2), true, utf8);

    // Anything without a UTF-16 mark is taken as UTF-8 as it stands, minus EF BB BF if present. No
    // UTF-8 check is made here, so this path always returns true.
    utf8.assign(hasPrefix(bytes, "\xEF\xBB\xBF", 3) ? bytes.substr(3) : bytes);
    return true;
}

bool PresetFileReader::readBytes(const void* data, size_t numBytes, juce::ValueTree& result)
{
    std::string text;
    // The size is checked before decoding, so direct callers of readBytes get the same cap as
    // read.
    if (numBytes > maxFileBytes || !decodeToUtf8(data, numBytes, text))
        return false;

    const auto tree = XmlShapeCheck::toTree(text.data(), text.size());
    // Nothing has been written to result yet, so a refused text leaves it as the caller passed it.
    if (!tree.isValid())
        return false;
    result = tree;
    return true;
}
