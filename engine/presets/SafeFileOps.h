#pragma once

#include <juce_core/juce_core.h>

// File operations that never lose an existing file when they fail.
class SafeFileOps
{
public:
    // Writes the data to a hidden temporary file beside the target (its name never ends in the
    // target's extension), syncs it, and then atomically renames it over the target. On any failure
    // the temporary file is removed and the target is left exactly as it was.
    static bool writeReplacing(const juce::File& target, const void* data, size_t numBytes);

    // Moves a file to a name that must not exist yet. Never replaces an existing file, not even one
    // that appears between a check and the move.
    static bool moveWithoutReplacing(const juce::File& source, const juce::File& target);

    // Prefix and suffix of the temporary files writeReplacing creates.
    static constexpr const char* temporaryPrefix = ".k27-";
    static constexpr const char* temporarySuffix = ".tmp";

private:
    static bool writeAll(int fd, const char* data, size_t numBytes);
    static bool writeNewFile(const juce::File& file, const void* data, size_t numBytes);
    static bool checkedRename(const juce::File& source, const juce::File& target);
};
