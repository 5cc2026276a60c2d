#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// The property names of a stored whole state: each parameter child's id and value, and the root's
// current-preset record and saved editor size.
namespace StateProps
{
inline constexpr const char* id = "id";
inline constexpr const char* value = "value";
inline constexpr const char* presetName = "uiCurrentPresetName";
inline constexpr const char* presetIsUser = "uiCurrentPresetIsUser";
inline constexpr const char* presetModified = "uiCurrentPresetModified";
inline constexpr const char* windowWidth = "uiSavedWindowWidth";
inline constexpr const char* windowHeight = "uiSavedWindowHeight";
inline constexpr const char* windowSizeSet = "uiSavedWindowSizeSet";
} // namespace StateProps

// Reading a stored state's values safely and writing them in the types the readers expect.
namespace StateProperties
{
// A stored number as a parameter or the editor size can take it: finite, also once narrowed to
// float. Empty when the value is anything else.
std::optional<float> readStoredNumber(const juce::var& stored);

// Sets a property as a number even where an equal-looking text is stored (the framework would
// keep the text, which then compares unequal to the number the parameter writes back).
void setNumberProperty(juce::ValueTree& tree, const char* name, double number);

void setBoolProperty(juce::ValueTree& tree, const char* name, bool flag);

// The preset name a stored state gives, no longer than a name the store can save.
juce::String readPresetName(const juce::ValueTree& tree);

// Keeps the preset record and the saved size of a stored root, each in its own type, and nothing
// else: what is kept has a bounded size once written out again, so a state that was read is always
// written back in a form the readers take, whatever a hand-edited root carried besides (escaping
// can make a text several times longer than it was read). A saved size that is no usable number is
// skipped, as the size restore skips it.
void copyRootProperties(const juce::ValueTree& from, juce::ValueTree& to);
} // namespace StateProperties
