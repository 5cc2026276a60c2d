#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/HostFocusKeeper.h"
#include "editor/K27GUI.h"
#include "engine/ProductInfo.h"
#include "presetbar/MenuBar.h"

#include <functional>

class K27CompressorAudioProcessor;

// The plug-in's editor window: the preset bar in a strip across the top and the front panel below it.
// The window keeps a fixed aspect ratio within limits taken from the display and the product record, and
// its size is remembered in the processor. At a size of other proportions, which a host may give it, the
// strip spans the window and the panel keeps its proportions, centred below it.
class K27CompressorAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    // Finds the usable area of the display that holds the given screen rectangle.
    using DisplayAreaFinder = std::function<juce::Rectangle<int>(juce::Rectangle<int> screenBounds)>;

    explicit K27CompressorAudioProcessorEditor(K27CompressorAudioProcessor& owner);
    // The same, with the display area taken from the given finder instead of the desktop.
    K27CompressorAudioProcessorEditor(K27CompressorAudioProcessor& owner, DisplayAreaFinder displayAreaFinder);
    ~K27CompressorAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void applyWindowSize();
    void applyGuiScalePreset(MenuBar::GuiScalePreset preset);

    void focusOfChildComponentChanged(FocusChangeType cause) override;

private:
    struct SizeLimits
    {
        double aspect = 1.0;
        int minW = 1;
        int maxW = 1;
        int minH = 1;
        int maxH = 1;
    };

    void wirePresetBar();
    juce::Rectangle<int> findDisplayArea() const;
    juce::Rectangle<int> findDesktopDisplayArea() const;
    juce::Rectangle<int> computeDefaultSize() const;
    juce::Rectangle<int> fitSizeToDisplay(juce::Rectangle<int> displayArea, double aspect, int minW, int maxW,
                                          int wantedWidth, int wantedHeight) const;
    SizeLimits computeSizeLimits(juce::Rectangle<int> displayArea) const;
    double aspectRatio() const;
    float designHeight(int width, int height) const;
    juce::Rectangle<int> fitPanel(juce::Rectangle<int> area) const;
    void saveWindowSize(int width, int height);

    K27CompressorAudioProcessor& audioProcessor;
    ProductInfo productInfo;
    K27GUI panel;
    MenuBar menuBar;
    bool isApplyingWindowSize = false;
    MenuBar::GuiScalePreset currentGuiScalePreset = MenuBar::scale100;
    DisplayAreaFinder displayAreaFinder;
    HostFocusKeeper hostFocusKeeper{*this};

    friend class K27EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(K27CompressorAudioProcessorEditor)
};
