#pragma once

#include "engine/ProductInfo.h"

#include <juce_core/juce_core.h>

// The per-user folder that holds the user presets and the preset bar's settings file:
// application-data folder / maker folder / product name / "version_" + version. The application-data
// folder is $HOME/.config on Linux and the roaming one on Windows (%APPDATA%, as the shell reports it).
class PerUserDataFolder
{
public:
    // An empty path when the system reports no application-data folder (an empty or relative home
    // folder counts as none) or the record lacks a name, so that nothing is ever written to an
    // unintended place.
    static juce::File get(const ProductInfo& info);

    static juce::File getApplicationDataFolder();

    // Tests only: an absolute folder used in place of the system's application-data folder while set,
    // cleared by an empty one. Windows' shell folders cannot be redirected for one process.
    static void setApplicationDataFolderForTests(const juce::File& folder);

private:
    static juce::File getSystemApplicationDataFolder();
};
