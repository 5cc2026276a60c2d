#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads a preset file as untrusted input: a regular file of bounded size, UTF-8 text in the plain
// XML subset that states use (checked, nesting depth included, before the parser sees it, as for a
// host state chunk), and numbers the engine uses that are finite. Anything else is refused whole.
class PresetFileReader
{
public:
    static constexpr size_t maxFileBytes = 256 * 1024;

    // True and the file's tree in result, or false with result untouched.
    static bool read(const juce::File& file, juce::ValueTree& result);

private:
    static bool isRegularFile(const juce::File& file);
    static bool readBounded(const juce::File& file, juce::MemoryBlock& data);
    static bool parse(const juce::MemoryBlock& data, juce::ValueTree& tree);
    static bool isUsableNumber(const juce::var& value);
    static bool hasUsableNumbers(const juce::ValueTree& tree);
};
