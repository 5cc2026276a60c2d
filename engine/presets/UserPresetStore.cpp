#include "engine/presets/UserPresetStore.h"
#include "engine/presets/PerUserDataFolder.h"
#include "engine/presets/PortableFileName.h"
#include "engine/presets/PresetFileReader.h"
#include "engine/presets/SafeFileOps.h"

namespace
{
const char* const presetExtension = ".xml";

bool isPresetFileName(const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase(presetExtension);
}
} // namespace

void UserPresetStore::setProductInfo(const ProductInfo& info)
{
    productInfo = info;
}

juce::File UserPresetStore::getUserDataFolder() const
{
    return PerUserDataFolder::get(productInfo);
}

juce::File UserPresetStore::getPresetsFolder() const
{
    const auto dataFolder = getUserDataFolder();
    return dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile("Presets");
}

juce::String UserPresetStore::sanitisePresetName(const juce::String& name)
{
    // Trimmed again after filtering, so that a removed character next to a space cannot leave a
    // file name that begins or ends with a space (such a name would never be found again).
    const auto kept =
        name.trim().retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-").trim();
    if (kept.isEmpty())
        return "Preset";
    // A name Windows keeps for a device ("Aux", "con") gets a "_", on every system, so that its file is
    // an ordinary one and a presets folder can be copied between systems as it is.
    return PortableFileName::isWindowsDeviceName(kept) ? kept + "_" : kept;
}

juce::Array<juce::File> UserPresetStore::findPresetFiles() const
{
    juce::Array<juce::File> result;
    const auto folder = getPresetsFolder();
    if (folder == juce::File() || !folder.isDirectory())
        return result;

    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        if (isPresetFileName(file))
            result.add(file);
    return result;
}

juce::File UserPresetStore::findExistingFile(const juce::Array<juce::File>& files, const juce::String& name)
{
    // The file listed under exactly this name first: every listed preset can be loaded, renamed and
    // deleted, also "Bass (old).xml" or "Lead.alt.xml" put there by hand.
    for (const auto& file : files)
        if (file.getFileNameWithoutExtension() == name)
            return file;

    // Then the file of the sanitised name; files differing only in case (placed by hand) stay
    // reachable by their exact names; otherwise any file whose name matches ignoring case and
    // surrounding spaces.
    const auto sanitised = sanitisePresetName(name);
    for (const auto& file : files)
        if (file.getFileNameWithoutExtension() == sanitised)
            return file;

    juce::File match;
    for (const auto& file : files)
        if (file.getFileNameWithoutExtension().trim().equalsIgnoreCase(sanitised) &&
            (match == juce::File() || file.getFileName() < match.getFileName()))
            match = file;
    return match;
}

juce::File UserPresetStore::getPresetFile(const juce::String& name) const
{
    const auto folder = getPresetsFolder();
    if (folder == juce::File())
        return {};

    const auto existing = findExistingFile(findPresetFiles(), name);
    return existing != juce::File() ? existing : folder.getChildFile(sanitisePresetName(name) + presetExtension);
}

juce::StringArray UserPresetStore::getPresetNames() const
{
    juce::StringArray names;
    for (const auto& file : findPresetFiles())
        names.add(file.getFileNameWithoutExtension());
    names.sort(true);
    return names;
}

bool UserPresetStore::savePreset(const juce::String& name, const juce::ValueTree& tree)
{
    const auto folder = getPresetsFolder();
    if (folder == juce::File())
        return false;

    if (!folder.exists())
        folder.createDirectory();

    if (!tree.isValid())
        return false;

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    // Never report success for a file that would not load again (too large, for instance).
    const auto text = xml->toString();
    if (!PresetFileReader::isReadable(text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;
    return SafeFileOps::writeReplacing(getPresetFile(name), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool UserPresetStore::loadPreset(const juce::String& name, juce::ValueTree& result) const
{
    const auto file = getPresetFile(name);
    return file.existsAsFile() && PresetFileReader::read(file, result);
}

bool UserPresetStore::deletePreset(const juce::String& name)
{
    const auto file = getPresetFile(name);
    return file.existsAsFile() && file.deleteFile();
}

bool UserPresetStore::renamePreset(const juce::String& oldName, const juce::String& newName)
{
    const auto oldFile = getPresetFile(oldName);
    const auto newFile = getPresetFile(newName);

    if (!oldFile.existsAsFile() || newName.trim().isEmpty() || newFile.exists())
        return false;

    return SafeFileOps::moveWithoutReplacing(oldFile, newFile);
}
