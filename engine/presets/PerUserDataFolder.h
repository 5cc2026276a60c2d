#pragma once

#include "engine/ProductInfo.h"

#include <juce_core/juce_core.h>

// The per-user folder that holds the user presets and the preset bar's settings file:
// application-data folder / maker folder / product name / "version_" + version.
class PerUserDataFolder
{
public:
    // An empty path when the system reports no application-data folder (an empty or relative home
    // folder counts as none) or the record lacks a name, so that nothing is ever written to an
    // unintended place.
    static juce::File get(const ProductInfo& info);

    static juce::File getApplicationDataFolder();
};
