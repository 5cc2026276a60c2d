#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/CachedPicture.h"

#include <vector>

// A needle meter drawn from a sprite sheet: one 500 x 500 frame per position, 85 frames from -40 dB
// (needle at rest) to +9 dB. The needle follows the mean of the last three levels pushed. A lit sheet
// is shown while the plug-in is powered, an unlit one (needle at rest) while it is not. The meter repaints
// only when the frame or the sheet it shows changes, and keeps that frame scaled to its size.
class VUMeter : public juce::Component
{
public:
    VUMeter();
    ~VUMeter() override;

    void setImages(juce::Image lit, juce::Image unlit);
    void pushLevel(float newLevelDb);
    void setPowered(bool isPowered);

    void paint(juce::Graphics& g) override;

private:
    static float sanitisedLevel(float level);
    int frameForLevel() const;

    juce::Image litImage;
    juce::Image unlitImage;
    float levelDb = -40.0f;
    bool powered = true;
    int windowSize = 3;
    std::vector<float> levelWindow;
    int writeIndex = 0;
    CachedPicture framePicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VUMeter)
};
