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

    // Null while not initialised or when there is no per-user folder to keep the file in.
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
    ProductInfo productInfo;
    // Opens its files on first use, reads included.
    mutable juce::ApplicationProperties properties;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE(GuiScaleSettings)
};
