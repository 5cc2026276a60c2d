// Times what the preset bar does with a large preset folder: the suggested name of the Save dialog, the
// opening of the Save dialog (with an X display), and building the preset menu. The folder holds 3500
// presets named MyPreset, MyPreset1, MyPreset2 and so on, the worst case for the suggestion. Run it under
// xvfb-run to include the dialog; it works in a temporary home folder.

#include "engine/K27CompressorAudioProcessor.h"
#include "presetbar/MenuBar.h"
#include "tests/support/X11ErrorTolerance.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int presetCount = 3500;
constexpr int repeats = 5;

double medianMilliseconds(const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

juce::File makeTemporaryHome()
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("k27-bench-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return juce::File(pattern);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto home = makeTemporaryHome();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        K27CompressorAudioProcessor processor;
        const auto folder = home.getChildFile(".config/MorvekAudio/K27 Compressor/version_1.2.1/Presets");
        folder.createDirectory();
        for (int i = 0; i < presetCount; ++i)
            folder.getChildFile("MyPreset" + (i == 0 ? juce::String() : juce::String(i)) + ".xml")
                .replaceWithText("<PARAMETERS/>");

        juce::String suggestion;
        {
            MenuBar bar;
            bar.setProcessor(&processor);
            const auto suggest = medianMilliseconds([&] { suggestion = bar.getSuggestedPresetName(); });
            const auto menu = medianMilliseconds([&] { juce::ignoreUnused(bar.buildPresetsMenu()); });
            std::printf("%d user presets\n", presetCount);
            std::printf("  suggested name (%s): %.1f ms\n", suggestion.toRawUTF8(), suggest);
            std::printf("  preset menu built: %.1f ms\n", menu);
        }

        if (std::getenv("DISPLAY") != nullptr)
        {
            tolerateX11Errors();
            const auto open = medianMilliseconds(
                [&]
                {
                    juce::Component editor;
                    editor.setSize(892, 572);
                    MenuBar bar;
                    editor.addAndMakeVisible(bar);
                    bar.setBounds(0, 0, 892, 57);
                    bar.setProcessor(&processor);
                    bar.showSaveDialog(); // closed again when the bar goes
                });
            std::printf("  Save dialog opened: %.1f ms\n", open);
        }
        else
        {
            std::printf("  Save dialog: not timed (no X display; run under xvfb-run)\n");
        }
    }

    home.deleteRecursively();
    return 0;
}
