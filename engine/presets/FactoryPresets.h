#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The twelve factory presets, fixed at build time. Every load also switches "power" and
// "sidechainOn" on and "externalSidechain" off; "output" is in no row.
class FactoryPresets
{
public:
    // One row: values in each parameter's own unit, in the order the processor applies them.
    struct Row
    {
        const char* name;
        float input;
        float threshold;
        float attack;
        float release;
        float mix;
        float tubeDrive;
        float sidechainHPF;
        float stereoLink;
        float ratio;
        int tubeCharacter;
        bool autoGain;
        bool autoRelease;
        bool transformer;
        bool softClipper;
    };

    static constexpr size_t numPresets = 12;

    static const std::array<Row, numPresets>& getRows();

    // The names in menu order.
    static juce::StringArray getNames();

    // The row whose name equals the given one exactly (letter case significant), or the default row.
    static const Row& find(const juce::String& name);

    // The row used for any other name: the parameter defaults.
    static const Row& getDefaultRow();
};
