#include "engine/presets/PerUserDataFolder.h"

#include <cstdlib>

juce::File PerUserDataFolder::get(const ProductInfo& info)
{
    const auto base = getApplicationDataFolder();
    if (base == juce::File() || info.makerFolder.isEmpty() || info.productName.isEmpty() || info.version.isEmpty())
        return {};

    return base.getChildFile(info.makerFolder).getChildFile(info.productName).getChildFile("version_" + info.version);
}

juce::File PerUserDataFolder::getApplicationDataFolder()
{
    // On Linux this is $HOME/.config. An empty HOME would put it at the file system's root and a
    // relative one below whatever the working folder happens to be: both mean no per-user folder.
    // (Without HOME the framework asks the user database, which gives an absolute path.)
    // The framework counts "~" as absolute, and a home of "~" would make it resolve itself for ever.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '/')
        return {};

    const auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    return folder.getFullPathName().startsWithChar('/') ? folder : juce::File();
}
