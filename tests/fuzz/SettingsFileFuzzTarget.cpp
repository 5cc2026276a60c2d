// Any bytes as the preset bar's settings file, read the way the editor reads it when it opens (from the
// file's one open handle on).
#include "FuzzChecks.h"
#include "engine/ProductInfo.h"
#include "presetbar/GuiScaleSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
juce::File temporaryHome;
juce::File settingsFile;

void removeTemporaryHome()
{
    temporaryHome.deleteRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The settings live below HOME: a folder of this process's own, removed when it exits.
    char pattern[] = "/tmp/k27-fuzz-home-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        std::abort();
    ::setenv("HOME", pattern, 1);
    temporaryHome = juce::File(pattern);
    std::atexit(removeTemporaryHome);

    static juce::ScopedJuceInitialiser_GUI initialiser;
    GuiScaleSettings settings;
    settings.initialise(makeProductInfo());
    settingsFile = settings.getSettingsFile();
    if (!settingsFile.getParentDirectory().createDirectory())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!settingsFile.replaceWithData(data, size))
        std::abort();

    GuiScaleSettings settings;
    settings.initialise(makeProductInfo());
    const auto preset = settings.getDefaultGuiScalePreset("100");
    if (GuiScaleSettings::validateScaleText(preset) != preset)
        FuzzChecks::fail();
    (void)settings.isGuiScaleAutoSaveEnabled();
    return 0;
}
