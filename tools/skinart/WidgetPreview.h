#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture of every panel widget drawing the embedded skin images: on top the panel background at
// 1000 x 577 with all controls where the panel lays them out at that size; below it the widgets in
// their different states (knob positions, meter levels lit and unlit, button overlays, the power
// symbol's colours, both switch styles off and on).
class WidgetPreview
{
public:
    static constexpr int width = 1000;
    static constexpr int height = 1206;

    static juce::Image render();

private:
    static void drawPanel(juce::Graphics& g);
    static void drawKnobStates(juce::Graphics& g, int top);
    static void drawButtonStates(juce::Graphics& g, int top);
    static void drawMeterStates(juce::Graphics& g, int top);
    static void drawSwitchStates(juce::Graphics& g, int top);
};
