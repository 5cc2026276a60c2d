#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/CachedPicture.h"

// The power button: the shared plastic button face with a drawn power symbol (an open circle with a
// vertical bar) whose colour shows whether the button is toggled on. Clicking toggles it.
class ImagePowerButton : public juce::Button
{
public:
    explicit ImagePowerButton(const juce::String& name);
    ~ImagePowerButton() override;

    void setFaceImage(juce::Image image);
    // Repaints only when the colour changes: the panel sets it on every tick of its timer.
    void setLampColour(juce::Colour colour);

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void drawLamp(juce::Graphics& g, juce::Rectangle<float> area);
    juce::Colour currentLampColour() const;

    juce::Image faceImage;
    CachedPicture facePicture;
    juce::Colour lampColour{0xffffffff};
    juce::Colour lampOffColour{0x73ffffff};
    float lampSize = 0.55f;
    float lampThickness = 0.0f;
    bool useLampOffColour = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ImagePowerButton)
};
