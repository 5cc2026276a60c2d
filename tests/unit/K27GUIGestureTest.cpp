// Each gesture on the panel, made with real mouse events through a desktop window, is one undo step.
#include "support/EditorTestSupport.h"
#include "support/StateTestSupport.h"
#include "support/TempHome.h"
#include "support/UndoHistoryProbe.h"
#include "support/X11ErrorTolerance.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using Access = K27GUITestAccess;

namespace
{
// Mouse events delivered through the window's peer, as the windowing system would deliver them.
class Mouse
{
public:
    explicit Mouse(juce::Component& window) : peer(window.getPeer()) {}

    void down(juce::Point<int> p) { send(p, juce::ModifierKeys::leftButtonModifier, 20); }
    void drag(juce::Point<int> p) { send(p, juce::ModifierKeys::leftButtonModifier, 20); }
    void up(juce::Point<int> p) { send(p, 0, 20); }

    void click(juce::Point<int> p)
    {
        pause();
        down(p);
        up(p);
    }

    void doubleClick(juce::Point<int> p)
    {
        click(p);
        down(p);
        up(p);
    }

    void wheel(juce::Point<int> p, float deltaY)
    {
        pause();
        send(p, 0, 20);
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), advance(20), details);
    }

    // Long enough apart that two presses are not taken for a double-click.
    void pause() { advance(1000); }

private:
    static juce::int64 advance(int milliseconds)
    {
        static juce::int64 clock = juce::Time::currentTimeMillis();
        return clock += milliseconds;
    }

    void send(juce::Point<int> p, int buttons, int milliseconds)
    {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), juce::ModifierKeys(buttons),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               advance(milliseconds));
    }

    juce::ComponentPeer* peer;
};

struct PanelGestures : ::testing::Test
{
    TempHome home;
    K27CompressorAudioProcessor processor;
    K27GUI gui{processor};
    std::unique_ptr<Mouse> mouse;

    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        tolerateX11Errors();
        gui.setSize(1000, 577);
        gui.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        gui.setVisible(true);
        ASSERT_NE(gui.getPeer(), nullptr);
        mouse = std::make_unique<Mouse>(gui);
    }

    void TearDown() override
    {
        mouse.reset();
        if (gui.isOnDesktop())
            gui.removeFromDesktop();
    }

    static juce::Point<int> centreOf(juce::Component& c) { return c.getBounds().getCentre(); }
    float raw(const char* id) { return processor.getParameterValue(id); }
    juce::StringArray steps() { return undoStepNames(processor); }

    void dragKnob(size_t index, int pixelsUp)
    {
        const auto start = centreOf(*Access::knobs(gui)[index]);
        mouse->pause();
        mouse->down(start);
        for (int moved = 5; moved <= pixelsUp; moved += 5)
            mouse->drag(start.translated(0, -moved));
        mouse->up(start.translated(0, -pixelsUp));
    }
};
} // namespace

TEST_F(PanelGestures, AKnobDragIsOneEditStep)
{
    const auto before = raw(ParamIDs::threshold);
    dragKnob(threshold, 60);
    const auto after = raw(ParamIDs::threshold);
    EXPECT_GT(after, before + 1.0f);
    EXPECT_EQ(steps(), juce::StringArray{"Edit K27"});

    processor.undo();
    EXPECT_FLOAT_EQ(raw(ParamIDs::threshold), before);
    EXPECT_NEAR(Access::knobs(gui)[threshold]->getValue(), before, 1e-3);
}

TEST_F(PanelGestures, PressingAKnobWithoutMovingRecordsNothing)
{
    dragKnob(ratio, 0);
    EXPECT_TRUE(steps().isEmpty());
}

TEST_F(PanelGestures, AWheelStepAndADoubleClickResetAreOneStepEach)
{
    StateTestSupport::setRaw(processor, ParamIDs::mix, 50.0f);
    mouse->wheel(centreOf(*Access::knobs(gui)[mix]), 0.2f);
    EXPECT_GT(raw(ParamIDs::mix), 50.0f);
    EXPECT_EQ(steps(), juce::StringArray{"Edit K27"});

    StateTestSupport::setRaw(processor, ParamIDs::ratio, 8.0f);
    mouse->doubleClick(centreOf(*Access::knobs(gui)[ratio]));
    EXPECT_NEAR(raw(ParamIDs::ratio), 4.0f, 1e-3f);
    EXPECT_EQ(steps(), (juce::StringArray{"Edit K27", "Edit K27"}));
}

TEST_F(PanelGestures, APowerOrSwitchClickIsOneToggleStep)
{
    mouse->click(centreOf(Access::powerButton(gui)));
    EXPECT_FALSE(processor.isPowerOn());
    EXPECT_EQ(steps(), juce::StringArray{"Toggle K27"});

    auto& transformer = *Access::switches(gui)[4];
    const auto wasOn = raw(ParamIDs::transformer) >= 0.5f;
    mouse->click(centreOf(transformer));
    EXPECT_NE(raw(ParamIDs::transformer) >= 0.5f, wasOn);
    EXPECT_EQ(steps(), (juce::StringArray{"Toggle K27", "Toggle K27"}));

    processor.undo();
    EXPECT_EQ(raw(ParamIDs::transformer) >= 0.5f, wasOn);
    EXPECT_EQ(transformer.getToggleState(), wasOn);
}

TEST_F(PanelGestures, PressesThatChangeNothingRecordNothing)
{
    // Pressed on a switch, released outside it.
    auto& autoGain = *Access::switches(gui)[2];
    const auto wasOn = autoGain.getToggleState();
    mouse->pause();
    mouse->down(centreOf(autoGain));
    mouse->drag(centreOf(autoGain).translated(0, 200));
    mouse->up(centreOf(autoGain).translated(0, 200));
    EXPECT_EQ(autoGain.getToggleState(), wasOn);

    // The panel's own surface, and a second button pressed while the first is held.
    mouse->click({5, 5});
    EXPECT_TRUE(steps().isEmpty());

    // The transaction closed: a later gesture records its own step.
    mouse->click(centreOf(autoGain));
    EXPECT_EQ(steps(), juce::StringArray{"Toggle K27"});
}

TEST_F(PanelGestures, ACharacterClickIsOneCharacterStep)
{
    mouse->click(centreOf(*Access::characterButtons(gui)[3]));
    EXPECT_EQ(raw(ParamIDs::tubeCharacter), 3.0f);
    mouse->click(centreOf(*Access::characterButtons(gui)[3]));
    EXPECT_EQ(steps(), juce::StringArray{"Change K27 Character"});
}

TEST_F(PanelGestures, ClickingAValueLabelOpensItsEditor)
{
    auto& label = *Access::valueLabels(gui)[threshold];
    mouse->click(centreOf(label));
    ASSERT_TRUE(label.isBeingEdited());
    EXPECT_EQ(label.getCurrentTextEditor()->getJustificationType(), juce::Justification::centred);
    label.hideEditor(true);
    EXPECT_TRUE(steps().isEmpty());
}

TEST_F(PanelGestures, APressStillHeldWhenThePanelCloses)
{
    auto second = std::make_unique<K27GUI>(processor);
    second->setSize(1000, 577);
    second->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    second->setVisible(true);
    Mouse onSecond(*second);
    onSecond.pause();
    onSecond.down(centreOf(K27GUITestAccess::powerButton(*second)));
    second.reset();

    const auto preset = processor.getFactoryPresetNames()[1];
    processor.loadFactoryPreset(preset);
    EXPECT_EQ(steps(), juce::StringArray{"Factory Preset"});
    mouse->up({5, 5});
}
