#include "engine/presets/PerUserDataFolder.h"

#include <cstdlib>

namespace
{
juce::File& applicationDataFolderForTests()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::File PerUserDataFolder::get(const ProductInfo& info)
{
    const auto base = getApplicationDataFolder();
    if (base == juce::File() || info.makerFolder.isEmpty() || info.productName.isEmpty() || info.version.isEmpty())
        return {};

    return base.getChildFile(info.makerFolder).getChildFile(info.productName).getChildFile("version_" + info.version);
}

juce::File PerUserDataFolder::getApplicationDataFolder()
{
    const auto& forTests = applicationDataFolderForTests();
    return forTests != juce::File() ? forTests : getSystemApplicationDataFolder();
}

void PerUserDataFolder::setApplicationDataFolderForTests(const juce::File& folder)
{
    applicationDataFolderForTests() = folder;
}

#if JUCE_WINDOWS
juce::File PerUserDataFolder::getSystemApplicationDataFolder()
{
    // The roaming application-data folder as the shell reports it; an empty or relative answer means
    // no per-user folder.
    const auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    return juce::File::isAbsolutePath(folder.getFullPathName()) ? folder : juce::File();
}
#else
juce::File PerUserDataFolder::getSystemApplicationDataFolder()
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
#endif
