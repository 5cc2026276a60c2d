/*
 * Gives SafeFileOps the two steps that every system shares. The replacing write and the no-replace
 * move turn away an empty File, or a name the system's canHold rejects, before handing the work to
 * the per-system calls. readToEnd grows one buffer as readSome fills it.
 */
#include "engine/presets/SafeFileOps.h"

#include <algorithm>

bool SafeFileOps::writeReplacing(const juce::File& target, const void* data, size_t numBytes)
{
    // An empty File has no folder to write beside, so it is refused before anything is created.
    if (target == juce::File() || !canHold(target))
        return false;

    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return false;

    const auto temporary =
        folder.getChildFile(juce::String(temporaryPrefix) + juce::Uuid().toString() + temporarySuffix);
    // The temporary's own path is checked too: its prefix, UUID and suffix can push it past a
    // limit the target's path stays within.
    if (!canHold(temporary))
        return false;

    if (writeNewFile(temporary, data, numBytes) && replace(temporary, target))
        return true;

    // Reached when the write or the rename fails; a failed rename leaves the target as it was, so
    // only the temporary is removed.
    remove(temporary);
    return false;
}

bool SafeFileOps::moveWithoutReplacing(const juce::File& source, const juce::File& target)
{
    if (source == juce::File() || target == juce::File() || !canHold(source) || !canHold(target))
        return false;
    return moveNoReplace(source, target);
}

bool SafeFileOps::readToEnd(const ReadSome& readSome, size_t expected, size_t maxBytes, juce::MemoryBlock& content)
{
    // The extra byte lets a file of exactly the expected size end with one more read returning 0.
    // With expected 10 the block holds 11, and a larger file fills those 11 and sets off the
    // growth check.
    content.setSize(std::min(expected, maxBytes) + 1, false);
    size_t total = 0;
    for (;;)
    {
        if (total == content.getSize())
        {
            if (total > maxBytes)
                return false;
            // Doubling plus one, capped at maxBytes + 1. With maxBytes 100: 11, 23, 47, 95, then
            // 101; filling 101 means total > maxBytes, so the next pass refuses.
            content.setSize(std::min(maxBytes + 1, 2 * total + 1), false);
        }
        const auto got = readSome(static_cast<char*>(content.getData()) + total, content.getSize() - total);
        if (got == 0)
            break;
        if (got < 0)
            return false;
        total += static_cast<size_t>(got);
    }
    content.setSize(total);
    return true;
}
