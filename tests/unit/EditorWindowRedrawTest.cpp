// Every window of the editor shows what changes in it without being exposed: a value the host changes,
// the meters under signal, and what is typed into the preset bar's dialogs. On Windows the editor's
// pixels are also grabbed as the system shows them, and the pictures before and after the host's change
// are written to k27-window-grabs/ beside the test.
#include "support/EditorTestSupport.h"
#include "support/PaintCounter.h"
#include "support/PresetBarTestSupport.h"
#include "support/TempHome.h"
#include "support/WindowGrab.h"
#include "support/X11ErrorTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace EditorTestSupport;
using PresetBarTestSupport::pumpFor;
using PresetBarTestSupport::pumpUntil;

namespace
{
struct EditorWindowRedraw : ::testing::Test
{
    TempHome home;
    K27CompressorAudioProcessor processor;
    std::unique_ptr<K27CompressorAudioProcessorEditor> editor;
    PaintCounter counter;

    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        tolerateX11Errors();
        processor.prepareToPlay(48000.0, 512);
        editor = std::make_unique<K27CompressorAudioProcessorEditor>(
            processor, [](juce::Rectangle<int>) { return juce::Rectangle<int>(0, 0, 1920, 1080); });
        counter.wrap(*editor);
        editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition(40, 40);
        editor->setVisible(true);
        ASSERT_NE(editor->getPeer(), nullptr);
        counter.settle();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        PresetBarTestSupport::closeAllAlerts();
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
    }

    K27GUI& panel() { return K27EditorTestAccess::panel(*editor); }
    MenuBar& menuBar() { return K27EditorTestAccess::menuBar(*editor); }

    juce::Rectangle<int> areaInEditor(juce::Component& part)
    {
        return editor->getLocalArea(&part, part.getLocalBounds());
    }

    // Waits until the window has painted something inside the area.
    bool waitForPaintIn(juce::Rectangle<int> area)
    {
        return pumpUntil([this, area] { return counter.painted.intersects(area); }, 2000);
    }

    void processLoudBlock()
    {
        juce::AudioBuffer<float> buffer(2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const auto sample = 0.8f * static_cast<float>(std::sin(6.283185307179586 * 1000.0 * (phase + i) / 48000.0));
            buffer.setSample(0, i, sample);
            buffer.setSample(1, i, sample);
        }
        phase += 512;
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
    }

    double phase = 0.0;
};
} // namespace

// The VST3 wrapper hands a host's change to the parameter and its listeners; the knob follows on the
// panel's timer and the window shows the knob's new position, with nothing covering or uncovering it.
TEST_F(EditorWindowRedraw, AValueTheHostChangesShowsInTheWindow)
{
    auto& knob = *K27GUITestAccess::knobs(panel())[threshold];
    const auto knobArea = areaInEditor(knob);
    const auto before = WindowGrab::grab(*editor);
    counter.reset();

    auto* parameter = processor.valueTreeState.getParameter(ParamIDs::threshold);
    const auto value = parameter->convertTo0to1(-6.0f);
    parameter->setValue(value);
    parameter->sendValueChangedMessageToListeners(value);

    EXPECT_TRUE(waitForPaintIn(knobArea)) << "painted: " << counter.painted.toString();
    EXPECT_EQ(knob.getValue(), -6.0);
#if JUCE_WINDOWS
    pumpFor(100);
    const auto after = WindowGrab::grab(*editor);
    EXPECT_TRUE(WindowGrab::differIn(before, after, knobArea));
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("k27-window-grabs");
    folder.createDirectory();
    EXPECT_TRUE(WindowGrab::writePng(before, folder.getChildFile("editor-before-host-change.png")));
    EXPECT_TRUE(WindowGrab::writePng(after, folder.getChildFile("editor-after-host-change.png")));
#endif
}

TEST_F(EditorWindowRedraw, TheMetersMoveInTheWindowUnderSignal)
{
    const auto inputMeterArea = areaInEditor(K27GUITestAccess::inputMeter(panel()));
    const auto before = WindowGrab::grab(*editor);
    counter.reset();

    for (int block = 0; block < 40 && !counter.painted.intersects(inputMeterArea); ++block)
    {
        processLoudBlock();
        pumpFor(10);
    }

    EXPECT_TRUE(counter.painted.intersects(inputMeterArea)) << "painted: " << counter.painted.toString();
#if JUCE_WINDOWS
    pumpFor(100);
    EXPECT_TRUE(WindowGrab::differIn(before, WindowGrab::grab(*editor), inputMeterArea));
#endif
}

// The preset bar's dialogs are windows of their own: what is typed into the Save dialog's name field shows
// in it as it is typed.
TEST_F(EditorWindowRedraw, TheSaveDialogShowsWhatIsTypedIntoIt)
{
    menuBar().showSaveDialog();
    juce::Component::SafePointer<juce::AlertWindow> dialog(PresetBarTestSupport::waitForAlert());
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->getTextEditor("presetName");
    ASSERT_NE(field, nullptr);
    PaintCounter dialogCounter;
    dialogCounter.wrap(*dialog);
    dialogCounter.settle();
    const auto fieldArea = dialog->getLocalArea(field, field->getLocalBounds());
    const auto before = WindowGrab::grab(*dialog);
    dialogCounter.reset();

    field->setText("Typed Name", true);

    EXPECT_TRUE(pumpUntil([&] { return dialogCounter.painted.intersects(fieldArea); }, 2000))
        << "painted: " << dialogCounter.painted.toString();
#if JUCE_WINDOWS
    pumpFor(100);
    EXPECT_TRUE(WindowGrab::differIn(before, WindowGrab::grab(*dialog), fieldArea));
#endif
    if (dialog != nullptr)
        dialog->removeChildComponent(&dialogCounter);
}
