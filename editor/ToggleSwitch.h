#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/CachedPicture.h"

// An on/off switch drawn as one of two images, stretched over the whole switch and kept at the switch's
// size. Clicking toggles it.
class ToggleSwitch : public juce::Button
{
public:
    explicit ToggleSwitch(const juce::String& name);
    ~ToggleSwitch() override;

    // The PNG data of the off and on images; each is decoded once through the image cache.
    void setImages(const void* offData, int offSize, const void* onData, int onSize);

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    static juce::Image decode(const void* data, int size);

    juce::Image offImage;
    juce::Image onImage;
    CachedPicture picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleSwitch)
};
