#pragma once

#include "engine/ProductInfo.h"

#include <juce_data_structures/juce_data_structures.h>

// The preset bar's small per-user settings file: whether a chosen display size becomes the default
// ("Make Default") and which size that default is. Every operation is inert until initialise.
class GuiScaleSettings
{
public:
    GuiScaleSettings() = default;

    void initialise(const ProductInfo& info);
    void setStorage();

    // Null while not initialised, when there is no per-user folder to keep the file in, or while the
    // file there is damaged: the framework's reader could hang or crash on it, so it is opened only
    // after the same checks as a preset file, and a damaged file reads as no setting at all.
    juce::PropertiesFile* getSettingsFile() const;

    bool isGuiScaleAutoSaveEnabled() const;
    bool setGuiScaleAutoSaveEnabled(bool enabled);

    // Always one of "50", "75", "100", "125", "150".
    juce::String getDefaultGuiScalePreset(const juce::String& fallback) const;
    bool setDefaultGuiScalePreset(const juce::String& text);

    static juce::String validateScaleText(const juce::String& text);

    static constexpr const char* autoSaveKey = "guiScaleAutoSaveEnabled";
    static constexpr const char* defaultPresetKey = "defaultGuiScalePreset";

private:
    juce::File settingsFileLocation() const;
    bool isSafeToOpen() const;
    // The settings file for a write: a damaged file holds no setting, and the stored one replaces it.
    juce::PropertiesFile* getWritableSettingsFile();

    ProductInfo productInfo;
    // Opens its files on first use, reads included.
    mutable juce::ApplicationProperties properties;
    bool initialised = false;
    mutable bool opened = false;

    JUCE_DECLARE_NON_COPYABLE(GuiScaleSettings)
};
