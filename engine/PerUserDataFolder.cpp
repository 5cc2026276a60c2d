/*
 * Builds the product's per-user folder as maker, then product, then version_ plus the version,
 * under the user's application data folder.
 */
#include "engine/PerUserDataFolder.h"

juce::File PerUserDataFolder::get(const ProductInfo& info)
{
    const auto base = getApplicationDataFolder();
    // An empty name, or no data folder, gives an empty File rather than a path that lacks a level.
    if (base == juce::File() || info.makerFolder.isEmpty() || info.productName.isEmpty() || info.version.isEmpty())
        return {};

    return base.getChildFile(info.makerFolder).getChildFile(info.productName).getChildFile("version_" + info.version);
}

juce::File PerUserDataFolder::getApplicationDataFolder()
{
    // On Linux this is $HOME/.config.
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}
