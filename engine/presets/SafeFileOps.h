#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

// File operations that never lose an existing file when they fail. On Windows they take only names
// that Windows stores as they are (no device name, no trailing dot or space) in paths the plain Win32
// calls can reach, and refuse any other.
class SafeFileOps
{
public:
    // Writes the data to a hidden temporary file beside the target (its name never ends in the
    // target's extension), flushes it to the disk, and then atomically renames it over the target. On
    // any failure the temporary file is removed and the target is left exactly as it was.
    static bool writeReplacing(const juce::File& target, const void* data, size_t numBytes);

    // Moves a file to a name that must not exist yet. Never replaces an existing file, not even one
    // that appears between a check and the move.
    static bool moveWithoutReplacing(const juce::File& source, const juce::File& target);

    // True for a regular file only: a folder, a pipe or a device never counts.
    static bool isRegularFile(const juce::File& file);

    // Reads a whole regular file of at most maxBytes into data, through one open handle: the file is
    // opened without blocking and without following a link in its last name part, then the opened
    // handle itself is checked (a regular file on a disk, no larger than maxBytes) and read to its end.
    // A folder, a pipe, a device, a link or a larger file, even one put in the file's place a moment
    // before, is refused at once. False, with data untouched, on any refusal or failure.
    static bool readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

    // Prefix and suffix of the temporary files writeReplacing creates.
    static constexpr const char* temporaryPrefix = ".k27-";
    static constexpr const char* temporarySuffix = ".tmp";

private:
    // The system's read of up to the given count of bytes into a buffer from an open file: the count
    // read, 0 at the file's end, or a negative number on an error.
    using ReadSome = std::function<std::ptrdiff_t(char* buffer, size_t count)>;

    // Reads through readSome to the end into content, room for the expected size made at first. False on
    // a read error or once more than maxBytes came (one byte more than the limit shows a file that grew
    // since, whatever its size said).
    static bool readToEnd(const ReadSome& readSome, size_t expected, size_t maxBytes, juce::MemoryBlock& content);

    // The system's own calls, one implementation per system.
    static bool canHold(const juce::File& file);
    static bool writeNewFile(const juce::File& file, const void* data, size_t numBytes);
    static bool replace(const juce::File& source, const juce::File& target);
    static bool moveNoReplace(const juce::File& source, const juce::File& target);
    static void remove(const juce::File& file);
};
