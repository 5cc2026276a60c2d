/*
 * Indexes the listed preset names once in three hash lookups so that findListed answers in
 * constant time. storedName builds on findListed, falling back to the sanitised name.
 */
#include "presetbar/PresetNameIndex.h"

#include "engine/presets/UserPresetStore.h"

PresetNameIndex::PresetNameIndex(const juce::StringArray& listedNames)
{
    // The store lists names in order; where several match ignoring case, the first listed one is taken,
    // unless one matches exactly.
    for (const auto& name : listedNames)
    {
        exact.insert(name);
        // emplace leaves a key that is already there untouched, which is how the first listed name
        // keeps the key.
        byLowerCase.emplace(name.toLowerCase(), name);
        byTrimmedLowerCase.emplace(name.trim().toLowerCase(), name);
    }
}

juce::String PresetNameIndex::findListed(const juce::String& name) const
{
    if (exact.count(name) > 0)
        return name;

    const auto trimmed = name.trim();
    if (exact.count(trimmed) > 0)
        return trimmed;
    if (const auto it = byLowerCase.find(trimmed.toLowerCase()); it != byLowerCase.end())
        return it->second;

    const auto sanitised = UserPresetStore::sanitisePresetName(name);
    if (exact.count(sanitised) > 0)
        return sanitised;
    // Finds a listed name whose trimmed lower-case form equals the sanitised name in lower case.
    if (const auto it = byTrimmedLowerCase.find(sanitised.toLowerCase()); it != byTrimmedLowerCase.end())
        return it->second;
    // Empty when nothing matches, which storedName and isTaken rely on.
    return {};
}

juce::String PresetNameIndex::storedName(const juce::String& name) const
{
    const auto listed = findListed(name);
    return listed.isNotEmpty() ? listed : UserPresetStore::sanitisePresetName(name);
}
