#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/CachedPicture.h"

// A rotary slider drawn from a knob sprite sheet: eleven tick marks around the knob and, over them,
// the sheet's frame that matches the slider's current value. The picture of ticks and frame is kept at
// the knob's size until the value moves to another frame.
class SpriteKnob : public juce::Slider
{
public:
    SpriteKnob();
    ~SpriteKnob() override;

    // The sheet holds 301 frames of 200 x 200 pixels, ten per row; frame 0 is the minimum.
    void setSpriteSheet(juce::Image sheet);

    void paint(juce::Graphics& g) override;

private:
    void drawTickMarks(juce::Graphics& g, float width, float height) const;
    void drawSpriteFrame(juce::Graphics& g, juce::Rectangle<float> area, int frame) const;
    bool canDrawFrames() const;
    int frameIndexFor(float proportion) const;
    juce::Rectangle<int> sourceRectForFrame(int index) const;

    juce::Image spriteSheet;
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 301;
    int framesPerRow = 10;
    CachedPicture picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpriteKnob)
};
