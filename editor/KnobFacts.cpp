/*
 * Builds the ten-entry knob table that pairs each parameter with its caption, a formatter that
 * turns a plain value into label text, and a reader that turns typed text back into a value. The
 * formatters pick their precision from the size of the value, and the readers cut the text at the
 * knob's unit before reading the number. The table is a function-local static, built on the first
 * call and handed out by reference from then on.
 */
#include "editor/KnobFacts.h"

#include "engine/ParameterIDs.h"

#include <cmath>

namespace
{
// Rounded half away from zero, as a whole number without a decimal point ("240").
juce::String wholeNumber(double value)
{
    return juce::String(std::round(value), 0);
}

juce::String decibels(double value)
{
    return juce::String(value, 1) + " dB";
}

juce::String ratio(double value)
{
    // Below 10 the ratio is rounded to tenths and shown with one decimal, so 3.96 gives 39.6,
    // rounds to 40 and shows "4.0:1"; from 10 up it is whole, so 12.4 shows "12:1".
    if (value < 10.0)
        return juce::String(std::round(10.0 * value) / 10.0, 1) + ":1";
    return wholeNumber(value) + ":1";
}

juce::String percent(double value)
{
    return juce::String(value, 1) + "%";
}

juce::String attackTime(double value)
{
    // Under 10 ms one decimal ("2.5 ms"), from 10 ms whole milliseconds ("18 ms").
    return (value < 10.0 ? juce::String(value, 1) : wholeNumber(value)) + " ms";
}

juce::String releaseTime(double value)
{
    // The test comes before rounding, so 999.6 stays in milliseconds and shows "1000 ms", while
    // 1250 shows "1.25 s".
    if (value >= 1000.0)
        return juce::String(value / 1000.0, 2) + " s";
    return wholeNumber(value) + " ms";
}

juce::String hertz(double value)
{
    return wholeNumber(value) + " Hz";
}

double numberBeforeUnit(const juce::String& text, const char* unit)
{
    // The cut is case-sensitive, and text without the unit is kept whole, so "-12" and "-12 dB"
    // both read -12; for the ratio knob "4:1" is cut at ":1" and reads 4.
    return text.upToFirstOccurrenceOf(unit, false, false).trim().getDoubleValue();
}

// "250 ms" and "250" are milliseconds, "1.5 s", "1.5s" and "1.5 sec" seconds.
double releaseMilliseconds(const juce::String& text, const char*)
{
    // "ms" is tested before "s" because it contains an "s"; both tests ignore case, so "250 MS"
    // reads 250, and "1.5 sec", cut at its first "s", reads 1500.
    if (text.containsIgnoreCase("ms"))
        return text.upToFirstOccurrenceOf("ms", false, true).trim().getDoubleValue();
    if (text.containsIgnoreCase("s"))
        return text.upToFirstOccurrenceOf("s", false, true).trim().getDoubleValue() * 1000.0;
    // Text with neither unit is read as milliseconds.
    return text.getDoubleValue();
}
} // namespace

const std::array<KnobFacts, 10>& KnobFacts::inKnobOrder()
{
    // The order must match the panel's knob order; only release uses releaseMilliseconds, and
    // every other knob cuts at its own unit field.
    static const std::array<KnobFacts, 10> facts{{
        {ParamIDs::input, "INPUT", "dB", decibels, numberBeforeUnit},
        {ParamIDs::threshold, "THRESHOLD", "dB", decibels, numberBeforeUnit},
        {ParamIDs::ratio, "RATIO", ":1", ratio, numberBeforeUnit},
        {ParamIDs::tubeDrive, "DRIVE", "%", percent, numberBeforeUnit},
        {ParamIDs::attack, "ATTACK", "ms", attackTime, numberBeforeUnit},
        {ParamIDs::release, "RELEASE", "ms", releaseTime, releaseMilliseconds},
        {ParamIDs::mix, "MIX", "%", percent, numberBeforeUnit},
        {ParamIDs::stereoLink, "STEREO LINK", "%", percent, numberBeforeUnit},
        {ParamIDs::sidechainHPF, "SC HPF", "Hz", hertz, numberBeforeUnit},
        {ParamIDs::output, "OUTPUT", "dB", decibels, numberBeforeUnit},
    }};
    return facts;
}
