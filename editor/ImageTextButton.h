#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/CachedPicture.h"

// A button drawn as the shared plastic button face with its text centred on top.
class ImageTextButton : public juce::Button
{
public:
    explicit ImageTextButton(const juce::String& name);
    ~ImageTextButton() override;

    // Takes the embedded button face from the image cache.
    void loadFaceImage();
    // Each repaints only when the value changes: the panel sets the colour on every tick of its timer.
    void setTextColour(juce::Colour colour);
    void setTextHeight(float height);

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Image faceImage;
    CachedPicture facePicture;
    juce::Colour textColour{0xffffffff};
    float textHeight = 15.0f;
    int textInset = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImageTextButton)
};
