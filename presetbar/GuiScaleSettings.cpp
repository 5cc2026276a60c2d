#include "presetbar/GuiScaleSettings.h"

#include "engine/presets/PerUserDataFolder.h"
#include "engine/presets/PresetFileReader.h"

namespace
{
// What the framework writes: the root "PROPERTIES" holding "VALUE" entries without children. The
// framework matches these names ignoring case, and asserts on any other spelling.
bool hasSettingsShape(const juce::ValueTree& tree)
{
    if (tree.getType().toString() != "PROPERTIES")
        return false;
    for (const auto& entry : tree)
        if (entry.getType().toString() != "VALUE" || entry.getNumChildren() != 0)
            return false;
    return true;
}
} // namespace

void GuiScaleSettings::initialise(const ProductInfo& info)
{
    productInfo = info;
    setStorage();
    initialised = true;
}

void GuiScaleSettings::setStorage()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productInfo.productName;
    options.filenameSuffix = ".settings";
    // The same per-user folder as the presets. An absolute folder name is used as it stands, so the
    // file sits beside the "Presets" folder rather than wherever the framework would put a relative one.
    options.folderName = PerUserDataFolder::get(productInfo).getFullPathName();
    properties.setStorageParameters(options);
}

juce::PropertiesFile* GuiScaleSettings::getSettingsFile() const
{
    if (!initialised || PerUserDataFolder::get(productInfo) == juce::File())
        return nullptr;
    if (!opened)
    {
        if (!isSafeToOpen())
            return nullptr;
        opened = true;
    }
    return properties.getUserSettings();
}

juce::PropertiesFile* GuiScaleSettings::getWritableSettingsFile()
{
    if (auto* file = getSettingsFile())
        return file;
    if (!initialised || PerUserDataFolder::get(productInfo) == juce::File() || !settingsFileLocation().deleteFile())
        return nullptr;
    return getSettingsFile();
}

// Where the framework keeps the file for these options (the same file for this user and, with an
// absolute folder, for all users).
juce::File GuiScaleSettings::settingsFileLocation() const
{
    return properties.getStorageParameters().getDefaultFile();
}

// No file yet, or one that the preset files' reader takes (well-formed plain XML of bounded size in a
// regular file) in the shape of a settings file. The framework's own reader sees nothing else.
bool GuiScaleSettings::isSafeToOpen() const
{
    const auto file = settingsFileLocation();
    juce::ValueTree tree;
    return !file.exists() || (PresetFileReader::read(file, tree) && hasSettingsShape(tree));
}

bool GuiScaleSettings::isGuiScaleAutoSaveEnabled() const
{
    if (auto* file = getSettingsFile())
        return file->getBoolValue(autoSaveKey, false);
    return false;
}

bool GuiScaleSettings::setGuiScaleAutoSaveEnabled(bool enabled)
{
    auto* file = getWritableSettingsFile();
    if (file == nullptr)
        return false;
    file->setValue(autoSaveKey, juce::var(enabled));
    file->saveIfNeeded();
    return true;
}

juce::String GuiScaleSettings::getDefaultGuiScalePreset(const juce::String& fallback) const
{
    const auto validFallback = validateScaleText(fallback);
    auto* file = getSettingsFile();
    if (file == nullptr)
        return validFallback;
    return validateScaleText(file->getValue(defaultPresetKey, validFallback));
}

bool GuiScaleSettings::setDefaultGuiScalePreset(const juce::String& text)
{
    auto* file = getWritableSettingsFile();
    if (file == nullptr)
        return false;
    file->setValue(defaultPresetKey, validateScaleText(text));
    file->saveIfNeeded();
    return true;
}

juce::String GuiScaleSettings::validateScaleText(const juce::String& text)
{
    const auto cleaned = text.trim().toLowerCase();
    for (const auto* accepted : {"50", "75", "100", "125", "150"})
        if (cleaned == accepted)
            return cleaned;
    return "100";
}
