#pragma once

#include <juce_graphics/juce_graphics.h>

// The embedded skin images. Each accessor decodes its PNG through the framework's image cache, keyed by
// the address of the embedded data, so every caller shares one decoded image while any of them holds it.
class SkinImages
{
public:
    // Embedded PNG data and its size in bytes.
    struct Data
    {
        const void* data = nullptr;
        int size = 0;
    };

    // The off and on images of one switch style.
    struct SwitchPair
    {
        Data off;
        Data on;
    };

    static juce::Image panelBackground(); // 1962 x 1110
    static juce::Image knobSheet();       // 2000 x 6200: 301 frames of 200 x 200, ten per row
    static juce::Image meterLitSheet();   // 5000 x 4500: 85 frames of 500 x 500, ten per row
    static juce::Image meterUnlitSheet(); // the same frames with the scale unlit
    static juce::Image buttonFace();      // 464 x 317

    static SwitchPair switchStyleA(); // 200 x 200 each
    static SwitchPair switchStyleB();

    static juce::Image decode(Data data);
};
