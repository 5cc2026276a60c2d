/*
 * Reads numbers and the preset record out of a stored state's value tree and writes them back in
 * fixed types. A text number goes through a strict decimal parse with std::from_chars, other
 * numeric vars are cast directly, and either must stay finite as a float. copyRootProperties joins
 * the reader and the setters, so only the preset name, three flags and two sizes cross from one
 * root to another, each rewritten in its own type.
 */
#include "engine/state/StateProperties.h"

#include "engine/presets/UserPresetStore.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
// Plain decimal notation only ("-20", "0.5", "1e3"): no "nan", "inf", hex or trailing words. Parsed
// without the framework's text-to-number conversion, whose exponent arithmetic overflows on texts
// such as "1e9999999999", and independent of the locale.
std::optional<double> parseNumberText(const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    // Any other character refuses the text at once: "nan", "inf" and "0x10" all hold letters
    // outside this set.
    if (utf8.empty() || utf8.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return std::nullopt;

    const auto* first = utf8.data();
    const auto* last = utf8.data() + utf8.size();
    // std::from_chars takes a leading '-' but not a '+', so "+0.5" is read as "0.5".
    if (*first == '+')
        ++first;
    double number = 0.0;
    const auto [end, error] = std::from_chars(first, last, number);
    // A text only partly consumed is refused: "1.5.2" stops at the second '.', so end differs from
    // last.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return number;
}
} // namespace

namespace StateProperties
{
std::optional<float> readStoredNumber(const juce::var& stored)
{
    double number = 0.0;
    if (stored.isString())
    {
        const auto parsed = parseNumberText(stored.toString());
        if (!parsed)
            return std::nullopt;
        number = *parsed;
    }
    else if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
    {
        // A bool becomes 0 or 1, as the var converts it.
        number = static_cast<double>(stored);
    }
    else
    {
        return std::nullopt;
    }

    const auto narrowed = static_cast<float>(number);
    if (!std::isfinite(number) || !std::isfinite(narrowed))
        return std::nullopt;
    return narrowed;
}

void setNumberProperty(juce::ValueTree& tree, const char* name, double number)
{
    // Removed first so that the property takes the new type, not just a value that compares equal
    // to the old one.
    tree.removeProperty(name, nullptr);
    tree.setProperty(name, number, nullptr);
}

void setBoolProperty(juce::ValueTree& tree, const char* name, bool flag)
{
    tree.removeProperty(name, nullptr);
    tree.setProperty(name, flag, nullptr);
}

juce::String readPresetName(const juce::ValueTree& tree)
{
    // An absent name reads as "Presets"; a longer name keeps only its first maxNameLength
    // characters.
    return tree.getProperty(StateProps::presetName, "Presets").toString().substring(0, UserPresetStore::maxNameLength);
}

void copyRootProperties(const juce::ValueTree& from, juce::ValueTree& to)
{
    // A missing name leaves the target's own name in place.
    if (from.hasProperty(StateProps::presetName))
        to.setProperty(StateProps::presetName, readPresetName(from), nullptr);
    // Each flag is cast to bool, so a flag stored as text or as a number is written back as a
    // bool.
    for (const auto* flag : {StateProps::presetIsUser, StateProps::presetModified, StateProps::windowSizeSet})
        if (from.hasProperty(flag))
            setBoolProperty(to, flag, static_cast<bool>(from.getProperty(flag)));
    // An absent size is a void var, which readStoredNumber refuses, so it is skipped like an
    // unusable one.
    for (const auto* size : {StateProps::windowWidth, StateProps::windowHeight})
        if (const auto number = readStoredNumber(from.getProperty(size)))
            setNumberProperty(to, size, static_cast<double>(*number));
}
} // namespace StateProperties
