#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>

// Reads a preset file as untrusted input: a regular file of bounded size, read once through one open
// handle (SafeFileOps::readRegularFile), UTF-8 text (or UTF-16 behind its byte-order mark) that
// XmlShapeCheck accepts, checked before the parser sees it, as for a host state chunk; the parser sees
// the same bytes that were checked. Anything else is refused whole. Which values are taken from a
// readable file is the state merge's business, not the reader's. The preset bar's settings file, XML
// of the same plain kind, is read through this reader too.
class PresetFileReader
{
public:
    // A preset file the store writes holds about 1 KB (the 18 values and the preset's record, its
    // name at most 251 characters); the limit leaves room for files edited by hand or written by a
    // later version, and keeps the worst text within it cheap to refuse or read.
    static constexpr size_t maxFileBytes = 64u << 10;

    // True and the file's tree in result, or false with result untouched.
    static bool read(const juce::File& file, juce::ValueTree& result);

    // The same for a file of another kind with a lower size limit (never above maxFileBytes).
    static bool read(const juce::File& file, size_t maxBytes, juce::ValueTree& result);

    // True if these bytes, as a file's whole content, would be read back as a tree.
    static bool isReadable(const void* data, size_t numBytes);

    // A file's whole content as read: true and its tree in result, or false with result untouched.
    static bool readBytes(const void* data, size_t numBytes, juce::ValueTree& result);

private:
    static bool decodeToUtf8(const void* data, size_t numBytes, std::string& utf8);
};
