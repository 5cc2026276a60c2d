/*
 * Returns the framework's default typeface in bold at the height asked for.
 */
#include "editor/PanelFont.h"

juce::Font PanelFont::bold(float height)
{
    return juce::Font(height, juce::Font::bold);
}
