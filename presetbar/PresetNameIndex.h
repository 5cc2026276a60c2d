#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>
#include <unordered_set>

// The user presets' names as listed, indexed for the questions the preset dialogs ask: which listed
// preset a typed name would be stored as (and so replace), and under which name a new preset is stored.
// It mirrors the store's matching: the listed name itself, then the listed name equal to it ignoring
// case, then the listed name of the file its sanitised form would go to. Each question costs a constant
// time, whatever the number of presets.
class PresetNameIndex
{
public:
    explicit PresetNameIndex(const juce::StringArray& listedNames);

    // The listed preset the name refers to, or an empty text when it refers to none.
    juce::String findListed(const juce::String& name) const;

    bool isTaken(const juce::String& name) const { return findListed(name).isNotEmpty(); }

    // The name a preset saved under the name is stored and listed as: the listed preset it refers to,
    // else its sanitised form.
    juce::String storedName(const juce::String& name) const;

private:
    std::unordered_set<juce::String> exact;
    std::unordered_map<juce::String, juce::String> byLowerCase;
    std::unordered_map<juce::String, juce::String> byTrimmedLowerCase;
};
