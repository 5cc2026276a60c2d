#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/CachedPicture.h"
#include "editor/DeferredRepaintPump.h"
#include "editor/ImagePowerButton.h"
#include "editor/ImageTextButton.h"
#include "editor/KnobFacts.h"
#include "editor/SpriteKnob.h"
#include "editor/ToggleSwitch.h"
#include "editor/VUMeter.h"
#include "editor/ValueLabel.h"
#include "presetbar/DialogLookAndFeel.h"

#include <array>
#include <functional>
#include <memory>

class K27CompressorAudioProcessor;

// The skinned front panel below the preset bar: ten knobs with editable value labels, the power button,
// two needle meters, four tube-character buttons and six switches, all bound to the processor's
// parameters. Every gesture on these controls becomes one step of the processor's whole-state undo.
class K27GUI : public juce::Component, public juce::Timer
{
public:
    explicit K27GUI(K27CompressorAudioProcessor& processor);
    ~K27GUI() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Value texts of the knobs, as the value labels show and read them.
    juce::String formatKnobValue(const SpriteKnob& knob, double value) const;
    double parseKnobText(const SpriteKnob& knob, const juce::String& text) const;

    void setTubeCharacter(const juce::String& parameterID, int index);

    // The panel's dark fill, under its background plate.
    static juce::Colour fillColour();
    void updateCharacterButtons();
    void updateValueLabels();

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Construction steps.
    void setUpKnobs();
    void setUpValueLabels();
    void configureValueLabel(ValueLabel& label);
    void createAttachments();
    void setUpImages();
    void setUpCharacterButtons();
    void addButtonsAndSwitches();

    // Value labels.
    void installValueLabelEditors(juce::Label& label, SpriteKnob& knob);
    void applyValueLabelText(juce::Label& label, SpriteKnob& knob);
    void refreshValueLabel(juce::Label& label, const SpriteKnob& knob, bool powered);

    // Layout.
    void placePowerButton(juce::Rectangle<float>& header);
    void placeKnobs(juce::Rectangle<float> knobArea);
    void placeMeters();
    void placeCharacterButtons();
    void placeSwitches();
    static void splitRowIntoCells(juce::Rectangle<float> row,
                                  const std::array<juce::Rectangle<float>*, 5>& destinations);
    static void placeKnobInCell(SpriteKnob& knob, juce::Rectangle<float> cell);
    static void placeValueLabelInCell(juce::Label& label, juce::Rectangle<float> cell);

    // Painting. What the panel draws itself changes only with the power and the switches (its look); it
    // is kept in a picture of the panel's size and drawn again only when the look or the size changes.
    int currentLook();
    void paintPanelPicture(juce::Graphics& g, bool powered);
    void pushMeterLevels();
    void showPowerState(bool powered);
    void drawSectionCaptions(juce::Graphics& g);
    void drawShadows(juce::Graphics& g);
    void drawKnobCaptions(juce::Graphics& g, bool powered);
    void drawKnobCaption(juce::Graphics& g, juce::Rectangle<float> cell, const juce::String& text);
    void drawSwitchCaption(juce::Graphics& g, bool powered, ToggleSwitch& toggle, const juce::String& text);
    juce::Font knobCaptionFont() const;
    juce::Rectangle<int> knobCaptionArea(juce::Rectangle<float> cell) const;
    juce::Font sectionCaptionFont() const;
    juce::Rectangle<float> sectionCaptionArea(size_t index) const;
    juce::Font switchCaptionFont() const;
    juce::Rectangle<int> switchCaptionArea(const ToggleSwitch& toggle) const;
    static float peakToDecibels(float level);

    // A knob with its value label, its attachment and what the panel knows of it.
    struct Knob
    {
        SpriteKnob& knob;
        ValueLabel& label;
        std::unique_ptr<SliderAttachment>& attachment;
        const KnobFacts& facts;
    };

    // A switch with its attachment, its parameter and its caption.
    struct Switch
    {
        ToggleSwitch& toggle;
        std::unique_ptr<ButtonAttachment>& attachment;
        const char* parameterID;
        const char* caption;
    };

    const KnobFacts& factsFor(const SpriteKnob& knob) const;

    K27CompressorAudioProcessor& audioProcessor;
    juce::Colour accentColour{0xffd6a05a};
    juce::Colour inactiveTextColour{0xff7e7264};

    SpriteKnob inputKnob, thresholdKnob, ratioKnob, tubeDriveKnob, attackKnob, releaseKnob, mixKnob, stereoLinkKnob,
        sidechainHPFKnob, outputKnob;

    ImagePowerButton powerButton{"PowerButton"};

    std::unique_ptr<SliderAttachment> inputAttachment, thresholdAttachment, ratioAttachment, tubeDriveAttachment,
        attackAttachment, releaseAttachment, mixAttachment, stereoLinkAttachment, sidechainHPFAttachment,
        outputAttachment;

    std::unique_ptr<ButtonAttachment> powerAttachment, sidechainOnAttachment, externalSidechainAttachment,
        autoGainAttachment, autoReleaseAttachment, transformerAttachment, softClipperAttachment;

    juce::Rectangle<float> headerArea;
    std::array<juce::Rectangle<float>, 10> knobCells;

    juce::Image backgroundImage;

    // The look of a value label's open editor and of its right-click menu: the preset dialogs' look.
    DialogLookAndFeel valueEditorLook;

    ValueLabel inputValueLabel, thresholdValueLabel, ratioValueLabel, tubeDriveValueLabel, attackValueLabel,
        releaseValueLabel, mixValueLabel, stereoLinkValueLabel, sidechainHPFValueLabel, outputValueLabel;

    VUMeter inputMeter, outputMeter;

    ImageTextButton cleanButton{"Button"}, warmButton{"Button"}, richButton{"Button"}, hotButton{"Button"};

    ToggleSwitch externalSidechainSwitch{"Button"}, sidechainOnSwitch{"Button"}, autoGainSwitch{"Button"},
        autoReleaseSwitch{"Button"}, transformerSwitch{"Button"}, softClipperSwitch{"Button"};

    CachedPicture panelPicture{true};
    // Gets the repaints of every window of the editor (the panel's, the preset bar's menus and dialogs) onto
    // the screen where the system would hold them back (under Wine).
    juce::SharedResourcePointer<DeferredRepaintPump> repaintPump;
    int shownLook = 0; // the look the whole panel was last repainted for

    // The knobs in knob order, the character buttons from Clean to Hot, and the switches in the order
    // they are laid out and captioned (externalSidechain, sidechainOn, autoGain, autoRelease, transformer,
    // softClipper).
    const std::array<Knob, 10> knobs;
    const std::array<ImageTextButton*, 4> characterButtons;
    const std::array<Switch, 6> switches;

    friend class K27GUITestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(K27GUI)
};
