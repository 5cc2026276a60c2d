#pragma once

#include "engine/ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

// The user's presets, one XML file per preset in the "Presets" folder of the per-user data folder.
// Preset names are matched ignoring letter case, as on a case-insensitive file system: "Bass" and
// "bass" are one preset. Every operation reports success with its result and, on failure, leaves
// every existing file as it was.
class UserPresetStore
{
public:
    void setProductInfo(const ProductInfo& info);

    juce::File getUserDataFolder() const;
    juce::File getPresetsFolder() const;

    // The longest sanitised name whose file ("<name>.xml") the file system can hold: 255 bytes for a file
    // name, and a sanitised name is plain ASCII.
    static constexpr int maxNameLength = 251;

    // Trimmed, only ASCII letters, digits, space, "_" and "-" kept ("Preset" when nothing is left), and a
    // "_" after a name that Windows keeps for a device ("Aux" is stored as "Aux_").
    static juce::String sanitisePresetName(const juce::String& name);

    // The existing file of the name, or where a new one would be written. Creates nothing. A name exactly
    // as listed reaches its own file, also one placed there by hand whose name sanitising would change.
    juce::File getPresetFile(const juce::String& name) const;

    juce::StringArray getPresetNames() const;

    bool savePreset(const juce::String& name, const juce::ValueTree& tree);
    bool loadPreset(const juce::String& name, juce::ValueTree& result) const;
    bool deletePreset(const juce::String& name);
    bool renamePreset(const juce::String& oldName, const juce::String& newName);

private:
    juce::Array<juce::File> findPresetFiles() const;
    static juce::File findExistingFile(const juce::Array<juce::File>& files, const juce::String& name);

    ProductInfo productInfo;
};
