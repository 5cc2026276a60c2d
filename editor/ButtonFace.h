#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/CachedPicture.h"

// The face shared by the image buttons: the face image stretched over the whole button (a mid-grey
// rounded rectangle when there is none), darkened while held down or lightened while the mouse is over it.
// The stretched face is kept in the button's picture of it.
class ButtonFace
{
public:
    static void paint(juce::Graphics& g, CachedPicture& facePicture, const juce::Image& faceImage, float width,
                      float height, bool highlighted, bool down);

    static constexpr float cornerSize = 6.0f;
    static constexpr juce::uint32 fallbackColour = 0xff555555;
    static constexpr juce::uint32 downOverlay = 0x59000000;
    static constexpr juce::uint32 highlightOverlay = 0x14ffffff;
};
