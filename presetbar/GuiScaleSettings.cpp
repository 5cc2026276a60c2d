#include "presetbar/GuiScaleSettings.h"

#include "engine/presets/PerUserDataFolder.h"
#include "engine/presets/PresetFileReader.h"
#include "engine/presets/SafeFileOps.h"

namespace
{
// The framework's names in its settings files.
const char* const rootTag = "PROPERTIES";
const char* const entryTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

// What the framework writes: the root holding entries without children. The framework matches these
// names ignoring case, and asserts on any other spelling: a file that spells them otherwise was not
// written by it, and is taken as damaged.
bool hasSettingsShape(const juce::ValueTree& tree)
{
    if (tree.getType().toString() != rootTag)
        return false;
    for (const auto& entry : tree)
        if (entry.getType().toString() != entryTag || entry.getNumChildren() != 0)
            return false;
    return true;
}

bool isKeptKey(const juce::String& name)
{
    return name == GuiScaleSettings::autoSaveKey || name == GuiScaleSettings::defaultPresetKey;
}

// Sets a key's text, keeping its place, or adds the key at the end (as the framework's property set).
void setEntry(std::vector<std::pair<juce::String, juce::String>>& entries, const juce::String& key,
              const juce::String& value)
{
    for (auto& entry : entries)
    {
        if (entry.first == key)
        {
            entry.second = value;
            return;
        }
    }
    entries.emplace_back(key, value);
}
} // namespace

void GuiScaleSettings::initialise(const ProductInfo& info)
{
    productInfo = info;
    held.clear();
    read = false;
    initialised = true;
}

juce::File GuiScaleSettings::getSettingsFile() const
{
    if (!initialised)
        return {};
    const auto folder = PerUserDataFolder::get(productInfo);
    if (folder == juce::File())
        return {};

    // The file the framework's settings class keeps for these options: beside the "Presets" folder,
    // as an absolute folder name is used as it stands.
    juce::PropertiesFile::Options options;
    options.applicationName = productInfo.productName;
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    return options.getDefaultFile();
}

// The file's keys, read on first use. An entry without a name is skipped, and of two entries of one
// name the later one counts, as the framework reads them.
const GuiScaleSettings::Entries& GuiScaleSettings::entries() const
{
    if (read)
        return held;
    read = true;
    held.clear();

    const auto file = getSettingsFile();
    juce::ValueTree tree;
    if (file == juce::File() || !PresetFileReader::read(file, maxFileBytes, tree) || !hasSettingsShape(tree))
        return held;

    for (const auto& entry : tree)
    {
        const auto name = entry.getProperty(nameAttribute).toString();
        if (isKeptKey(name))
            setEntry(held, name, entry.getProperty(valueAttribute).toString());
    }
    return held;
}

const juce::String* GuiScaleSettings::find(const char* key) const
{
    for (const auto& entry : entries())
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

// Holds the key's new text and writes the whole file again in the framework's form; a text the key
// holds already writes nothing.
bool GuiScaleSettings::store(const char* key, const juce::String& value)
{
    const auto file = getSettingsFile();
    if (file == juce::File())
        return false;

    if (const auto* present = find(key); present != nullptr && *present == value)
        return true;
    setEntry(held, key, value);

    juce::XmlElement root(rootTag);
    for (const auto& [name, text] : held)
    {
        auto* entry = root.createNewChildElement(entryTag);
        entry->setAttribute(nameAttribute, name);
        entry->setAttribute(valueAttribute, text);
    }
    const auto content = root.toString();
    return file.getParentDirectory().createDirectory() &&
           SafeFileOps::writeReplacing(file, content.toRawUTF8(), content.getNumBytesAsUTF8());
}

bool GuiScaleSettings::isGuiScaleAutoSaveEnabled() const
{
    // A number, as the framework reads a flag: "2" is on, "yes" is off.
    const auto* text = find(autoSaveKey);
    return text != nullptr && text->getIntValue() != 0;
}

bool GuiScaleSettings::setGuiScaleAutoSaveEnabled(bool enabled)
{
    return store(autoSaveKey, juce::var(enabled).toString());
}

juce::String GuiScaleSettings::getDefaultGuiScalePreset(const juce::String& fallback) const
{
    const auto* text = find(defaultPresetKey);
    return validateScaleText(text != nullptr ? *text : fallback);
}

bool GuiScaleSettings::setDefaultGuiScalePreset(const juce::String& text)
{
    return store(defaultPresetKey, validateScaleText(text));
}

juce::String GuiScaleSettings::validateScaleText(const juce::String& text)
{
    const auto cleaned = text.trim().toLowerCase();
    for (const auto* accepted : {"50", "75", "100", "125", "150"})
        if (cleaned == accepted)
            return cleaned;
    return "100";
}
