#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What the panel knows of each of its ten knobs: the parameter it is bound to, the caption printed above
// it, and how its value reads as text in its value label and back. The table is in knob order: input,
// threshold, ratio, tubeDrive, attack, release, mix, stereoLink, sidechainHPF, output.
struct KnobFacts
{
    const char* parameterID;
    const char* caption;
    // What typed text is cut at before its number is read ("-12 dB" reads -12); the release knob reads
    // "ms" as milliseconds and "s" as seconds.
    const char* unit;
    // The value as the label shows it: "-22.0 dB", "4.0:1", "34.0%", "18 ms", "1.25 s", "90 Hz".
    juce::String (*format)(double value);
    // The plain value that the trimmed typed text stands for; text without a leading number reads as 0.
    double (*read)(const juce::String& trimmedText, const char* unit);

    juce::String textFor(double value) const { return format(value); }
    double valueFor(const juce::String& text) const { return read(text.trim(), unit); }

    static const std::array<KnobFacts, 10>& inKnobOrder();
};
