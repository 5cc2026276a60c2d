/*
 * Hands tests pointers to, and copies of, the panel's and the editor's members: its knobs, value
 * labels, buttons, switches, meters, layout rectangles and the captions with the fonts they are
 * drawn in. KnobIndex and the two parameter-ID arrays follow the panel's own order, so one index
 * picks a knob from knobs() and its parameter from knobParameterIDs. pumpMessages drives the
 * framework's message queue directly for tests that need callbacks to run.
 */
#pragma once

#include "editor/K27CompressorAudioProcessorEditor.h"
#include "editor/K27GUI.h"
#include "engine/K27CompressorAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace juce
{
// The framework's own message pump on Linux (the test executable has no modal loops of its own).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// The panel's controls, for tests.
class K27GUITestAccess
{
public:
    // The pointers point into gui's own knob entries, so they are only valid while that panel
    // lives; index them with KnobIndex.
    static std::array<SpriteKnob*, 10> knobs(K27GUI& gui)
    {
        std::array<SpriteKnob*, 10> result{};
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = &gui.knobs[i].knob;
        return result;
    }
    static std::array<juce::Label*, 10> valueLabels(K27GUI& gui)
    {
        std::array<juce::Label*, 10> result{};
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = &gui.knobs[i].label;
        return result;
    }
    // Returns a copy of the panel's array of pointers, so changing the result leaves the panel
    // unchanged.
    static std::array<ImageTextButton*, 4> characterButtons(K27GUI& gui) { return gui.characterButtons; }
    // externalSidechain, sidechainOn, autoGain, autoRelease, transformer, softClipper.
    static std::array<ToggleSwitch*, 6> switches(K27GUI& gui)
    {
        std::array<ToggleSwitch*, 6> result{};
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = &gui.switches[i].toggle;
        return result;
    }
    static ImagePowerButton& powerButton(K27GUI& gui) { return gui.powerButton; }
    static VUMeter& inputMeter(K27GUI& gui) { return gui.inputMeter; }
    static VUMeter& outputMeter(K27GUI& gui) { return gui.outputMeter; }
    static juce::Rectangle<float> headerArea(K27GUI& gui) { return gui.headerArea; }
    // index goes straight to knobCells, with no check of its own here.
    static juce::Rectangle<float> knobCell(K27GUI& gui, size_t index) { return gui.knobCells[index]; }
    // False as soon as any knob lacks its attachment; otherwise true only if the power attachment
    // and all six switch attachments exist.
    static bool hasAllAttachments(K27GUI& gui)
    {
        for (const auto& k : gui.knobs)
            if (k.attachment == nullptr)
                return false;
        return gui.powerAttachment && gui.sidechainOnAttachment && gui.externalSidechainAttachment &&
               gui.autoGainAttachment && gui.autoReleaseAttachment && gui.transformerAttachment &&
               gui.softClipperAttachment;
    }
    // Where the panel paints its captions, and in which font.
    struct Caption
    {
        juce::String text;
        juce::Rectangle<float> area;
        juce::Font font;
        juce::Justification justification;
        bool fitted; // squeezed into its area, else shortened with an ellipsis
    };
    // Order is fixed: one caption per knob, then the four section captions, then one per switch.
    // Knob and section captions are marked as shortened with an ellipsis, and switch captions as
    // squeezed to fit.
    static std::vector<Caption> captions(K27GUI& gui)
    {
        std::vector<Caption> result;
        for (size_t i = 0; i < gui.knobs.size(); ++i)
            result.push_back({gui.knobs[i].facts.caption, gui.knobCaptionArea(gui.knobCells[i]).toFloat(),
                              gui.knobCaptionFont(), juce::Justification::centred, false});
        // The section texts are written here rather than read from the panel; their areas come
        // from sectionCaptionArea by index 0 to 3 in this order.
        const char* sections[] = {"Character", "Circuit", "Input", "Output"};
        for (size_t i = 0; i < 4; ++i)
            result.push_back({sections[i], gui.sectionCaptionArea(i), gui.sectionCaptionFont(),
                              juce::Justification::centredLeft, false});
        for (const auto& s : gui.switches)
            result.push_back({s.caption, gui.switchCaptionArea(s.toggle).toFloat(), gui.switchCaptionFont(),
                              juce::Justification::centred, true});
        return result;
    }
    // Runs the panel's own value-label formatting for one knob, so a test can check the text right
    // after moving that knob.
    static void applyValueLabelText(K27GUI& gui, size_t index)
    {
        gui.applyValueLabelText(gui.knobs[index].label, gui.knobs[index].knob);
    }
};

// The editor's parts, for tests.
class K27EditorTestAccess
{
public:
    static K27GUI& panel(K27CompressorAudioProcessorEditor& editor) { return editor.panel; }
    static MenuBar& menuBar(K27CompressorAudioProcessorEditor& editor) { return editor.menuBar; }
};

namespace EditorTestSupport
{
// Knob order of the panel.
enum KnobIndex : size_t
{
    // Values start at 0 and match knobParameterIDs position by position: input is 0 and output is
    // 9.
    input,
    threshold,
    ratio,
    tubeDrive,
    attack,
    release,
    mix,
    stereoLink,
    sidechainHPF,
    output
};

inline constexpr std::array<const char*, 10> knobParameterIDs{
    ParamIDs::input,   ParamIDs::threshold, ParamIDs::ratio,      ParamIDs::tubeDrive,    ParamIDs::attack,
    ParamIDs::release, ParamIDs::mix,       ParamIDs::stereoLink, ParamIDs::sidechainHPF, ParamIDs::output};

// The switch parameters in the panel's layout order.
inline constexpr std::array<const char*, 6> switchParameterIDs{ParamIDs::externalSidechain, ParamIDs::sidechainOn,
                                                               ParamIDs::autoGain,          ParamIDs::autoRelease,
                                                               ParamIDs::transformer,       ParamIDs::softClipper};

// Delivers the messages that are waiting, for at most the given time.
inline void pumpMessages(int milliseconds = 50)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    // Keeps dispatching until the time is up and sleeps 1 ms whenever the queue is empty, so it
    // returns only once the whole time has passed, even when nothing was waiting.
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

inline bool hasDisplay()
{
    // True when the desktop reports at least one display; window tests can use it to skip
    // themselves when there is none.
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}
} // namespace EditorTestSupport
