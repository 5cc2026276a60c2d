#pragma once

#include "engine/ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <utility>
#include <vector>

// The preset bar's small per-user settings file: whether a chosen display size becomes the default
// ("Make Default") and which size that default is. Every operation is inert until initialise.
//
// The file keeps the framework's settings-file format (the root "PROPERTIES" holding one "VALUE" entry
// per key), but it is read here, once, on first use: one open handle, bounded in size, whose bytes
// are checked and parsed like a preset file's (PresetFileReader). Only the two keys below are kept; a
// missing, damaged or oversized file reads as no setting. A write replaces the whole file atomically
// with the keys held, in the form the framework writes.
class GuiScaleSettings
{
public:
    GuiScaleSettings() = default;

    void initialise(const ProductInfo& info);

    // Where the file is kept, or no file while not initialised or when there is no per-user folder.
    juce::File getSettingsFile() const;

    bool isGuiScaleAutoSaveEnabled() const;
    bool setGuiScaleAutoSaveEnabled(bool enabled);

    // Always one of "50", "75", "100", "125", "150".
    juce::String getDefaultGuiScalePreset(const juce::String& fallback) const;
    bool setDefaultGuiScalePreset(const juce::String& text);

    static juce::String validateScaleText(const juce::String& text);

    static constexpr const char* autoSaveKey = "guiScaleAutoSaveEnabled";
    static constexpr const char* defaultPresetKey = "defaultGuiScalePreset";

    // The file this class writes holds about 150 bytes; anything over the limit is no settings file.
    static constexpr size_t maxFileBytes = 16u << 10;

private:
    using Entries = std::vector<std::pair<juce::String, juce::String>>;

    // The stored text of a key, or null when the file holds none.
    const juce::String* find(const char* key) const;
    const Entries& entries() const;
    bool store(const char* key, const juce::String& value);

    ProductInfo productInfo;
    bool initialised = false;
    // The keys as the file held them when first read, in the file's order, and any stored since.
    mutable Entries held;
    mutable bool read = false;

    JUCE_DECLARE_NON_COPYABLE(GuiScaleSettings)
};
