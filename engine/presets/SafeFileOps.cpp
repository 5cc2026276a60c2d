#include "engine/presets/SafeFileOps.h"

bool SafeFileOps::writeReplacing(const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || !canHold(target))
        return false;

    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return false;

    const auto temporary =
        folder.getChildFile(juce::String(temporaryPrefix) + juce::Uuid().toString() + temporarySuffix);
    if (!canHold(temporary))
        return false;

    if (writeNewFile(temporary, data, numBytes) && replace(temporary, target))
        return true;

    remove(temporary);
    return false;
}

bool SafeFileOps::moveWithoutReplacing(const juce::File& source, const juce::File& target)
{
    if (source == juce::File() || target == juce::File() || !canHold(source) || !canHold(target))
        return false;
    return moveNoReplace(source, target);
}
