// Each gesture on the panel, made with real mouse events through a desktop window, is one undo step.
#include "presetbar/DialogLookAndFeel.h"
#include "support/PaintCounter.h"
#include "support/PanelTest.h"
#include "support/UndoHistoryProbe.h"
#include "support/X11ErrorTolerance.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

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

    void rightDown(juce::Point<int> p)
    {
        pause();
        send(p, juce::ModifierKeys::rightButtonModifier, 20);
    }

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

// Key presses delivered through the window's peer to the component with the keyboard focus.
class Keyboard
{
public:
    explicit Keyboard(juce::Component& window) : peer(window.getPeer()) {}

    // True when a component used the key; an unused key is the host's, where the wrapper passes it on.
    bool press(int keyCode) { return peer->handleKeyPress(juce::KeyPress(keyCode)); }

    void type(const juce::String& text)
    {
        for (auto character : text)
            peer->handleKeyPress(juce::KeyPress(static_cast<int>(character), 0, character));
    }

private:
    juce::ComponentPeer* peer;
};

struct PanelGestures : PanelTest
{
    std::unique_ptr<Mouse> mouse;
    std::unique_ptr<Keyboard> keyboard;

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
        keyboard = std::make_unique<Keyboard>(gui);
    }

    void TearDown() override
    {
        keyboard.reset();
        mouse.reset();
        if (gui.isOnDesktop())
            gui.removeFromDesktop();
    }

    static juce::Point<int> centreOf(juce::Component& c) { return c.getBounds().getCentre(); }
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

TEST_F(PanelGestures, EscapeOrAnUntouchedLabelChangesNothing)
{
    StateTestSupport::setRaw(processor, ParamIDs::release, 1234.0f);
    gui.updateValueLabels();
    auto& label = *Access::valueLabels(gui)[release];
    ASSERT_EQ(label.getText(), "1.23 s");

    struct Case
    {
        const char* typed;
        int key;
    };
    // Escape with the text left as shown, Escape after typing, Return without typing.
    const Case cases[] = {
        {"", juce::KeyPress::escapeKey}, {"2 s", juce::KeyPress::escapeKey}, {"", juce::KeyPress::returnKey}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.typed) + " then key " + juce::String(c.key));
        mouse->click(centreOf(label));
        ASSERT_TRUE(label.isBeingEdited());
        ASSERT_TRUE(label.getCurrentTextEditor()->hasKeyboardFocus(false));
        keyboard->type(c.typed);
        keyboard->press(c.key);
        pumpMessages(30);
        EXPECT_FALSE(label.isBeingEdited());
        EXPECT_NEAR(raw(ParamIDs::release), 1234.0f, 0.01f);
        EXPECT_EQ(label.getText(), "1.23 s");
        EXPECT_TRUE(steps().isEmpty());
    }
}

TEST_F(PanelGestures, AnEmptyLabelOpenedAndLeftWithThePowerOffChangesNothing)
{
    StateTestSupport::setRaw(processor, ParamIDs::mix, 50.0f);
    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    gui.updateValueLabels();
    auto& label = *Access::valueLabels(gui)[mix];
    ASSERT_TRUE(label.getText().isEmpty());

    const std::function<void()> leave[] = {[this] {
                                               mouse->click({5, 5});
                                           },
                                           [this] { keyboard->press(juce::KeyPress::returnKey); },
                                           [this] { keyboard->press(juce::KeyPress::escapeKey); }};
    for (size_t i = 0; i < std::size(leave); ++i)
    {
        SCOPED_TRACE(i);
        mouse->click(centreOf(label));
        ASSERT_TRUE(label.isBeingEdited());
        leave[i]();
        pumpMessages(30);
        EXPECT_FALSE(label.isBeingEdited());
        EXPECT_FLOAT_EQ(raw(ParamIDs::mix), 50.0f);
        EXPECT_TRUE(label.getText().isEmpty());
        EXPECT_TRUE(steps().isEmpty());
    }
}

TEST_F(PanelGestures, TypedTextIsAppliedAsOneValueStep)
{
    StateTestSupport::setRaw(processor, ParamIDs::release, 1234.0f);
    gui.updateValueLabels();
    auto& releaseLabel = *Access::valueLabels(gui)[release];
    mouse->click(centreOf(releaseLabel));
    keyboard->type("2 s");
    keyboard->press(juce::KeyPress::returnKey);
    pumpMessages(30);
    EXPECT_FLOAT_EQ(raw(ParamIDs::release), 2000.0f);
    EXPECT_EQ(releaseLabel.getText(), "2.00 s");
    EXPECT_EQ(steps(), juce::StringArray{"Edit K27 Value"});

    // Typed, then the editor left by a click elsewhere: the typed text is applied too.
    auto& mixLabel = *Access::valueLabels(gui)[mix];
    mouse->click(centreOf(mixLabel));
    keyboard->type("42");
    mouse->click({5, 5});
    pumpMessages(30);
    EXPECT_FLOAT_EQ(raw(ParamIDs::mix), 42.0f);
    EXPECT_EQ(mixLabel.getText(), "42.0%");
    EXPECT_EQ(steps(), (juce::StringArray{"Edit K27 Value", "Edit K27 Value"}));

    processor.undo();
    processor.undo();
    EXPECT_NEAR(raw(ParamIDs::release), 1234.0f, 0.01f);
}

TEST_F(PanelGestures, AnIdlePanelPaintsNothingBetweenTimerTicks)
{
    PaintCounter probe;
    probe.wrap(gui);
    probe.settle(); // the meters rest on silence, the new window is placed

    probe.paints = 0;
    pumpMessages(330); // ten ticks of the timer
    EXPECT_EQ(probe.paints, 0);

    // A change still shows: the power off dims the panel.
    StateTestSupport::setRaw(processor, ParamIDs::power, 0.0f);
    pumpMessages(100);
    EXPECT_GT(probe.paints, 0);
    gui.removeChildComponent(&probe);
}

TEST_F(PanelGestures, ADoubleClickedLabelIsReplacedByWhatIsTyped)
{
    auto& ratioLabel = *Access::valueLabels(gui)[ratio];
    ASSERT_EQ(ratioLabel.getText(), "4.0:1");
    // The middle of "4.0:1" is its "0": the second click of the double-click must not select it alone.
    mouse->doubleClick(centreOf(ratioLabel));
    ASSERT_TRUE(ratioLabel.isBeingEdited());
    EXPECT_EQ(ratioLabel.getCurrentTextEditor()->getHighlightedRegion(), juce::Range<int>(0, 5));
    keyboard->type("8");
    keyboard->press(juce::KeyPress::returnKey);
    pumpMessages(30);
    EXPECT_FLOAT_EQ(raw(ParamIDs::ratio), 8.0f);
    EXPECT_EQ(ratioLabel.getText(), "8.0:1");
}

// A window that gets the keyboard back gives it to the control that had it when the window lost it (in a
// DAW the window loses and regains the keyboard around every click into it), even when a label's editor
// opened in between: what is typed still goes into the open editor.
TEST_F(PanelGestures, AnOpenLabelKeepsWhatIsTypedWhenTheWindowGetsTheKeyboardBack)
{
    auto& thresholdLabel = *Access::valueLabels(gui)[threshold];
    auto& inputLabel = *Access::valueLabels(gui)[input];
    auto* peer = gui.getPeer();
    const std::function<void()> focusBefore[] = {[&] { inputLabel.grabKeyboardFocus(); },
                                                 [] { juce::Component::unfocusAllComponents(); }};
    float typed = -30.0f;
    for (const auto& focus : focusBefore)
    {
        focus();
        peer->handleFocusLoss();
        mouse->click(centreOf(thresholdLabel));
        ASSERT_TRUE(thresholdLabel.isBeingEdited());
        peer->handleFocusGain();
        pumpMessages(30);
        keyboard->type(juce::String(static_cast<int>(typed)));
        keyboard->press(juce::KeyPress::returnKey);
        pumpMessages(30);
        EXPECT_FALSE(thresholdLabel.isBeingEdited());
        EXPECT_FLOAT_EQ(raw(ParamIDs::threshold), typed);
        typed -= 1.0f;
        if (thresholdLabel.isBeingEdited())
            thresholdLabel.hideEditor(true);
    }
}

// Clicks give the keyboard focus to no button, switch, knob or the panel: keys that no visible control
// uses change nothing and are left unused, for the host.
TEST_F(PanelGestures, ClicksGiveNoControlTheKeyboard)
{
    auto& power = Access::powerButton(gui);
    auto& autoGain = *Access::switches(gui)[2];
    auto& hot = *Access::characterButtons(gui)[3];
    const auto header = Access::headerArea(gui);
    const juce::Point<int> background{juce::roundToInt(header.getRight() - 0.1f * header.getWidth()),
                                      juce::roundToInt(header.getCentreY())};
    const std::function<void()> clicks[] = {[&] { mouse->click(background); },
                                            [&]
                                            {
                                                mouse->click(centreOf(power));
                                                mouse->click(centreOf(power));
                                            },
                                            [&]
                                            {
                                                mouse->click(centreOf(autoGain));
                                                mouse->click(centreOf(autoGain));
                                            },
                                            [&] { mouse->click(centreOf(hot)); },
                                            [&] { mouse->click(centreOf(*Access::knobs(gui)[mix])); },
                                            [&] { mouse->click(centreOf(Access::inputMeter(gui))); }};
    for (size_t i = 0; i < std::size(clicks); ++i)
    {
        SCOPED_TRACE("click " + juce::String(static_cast<int>(i)));
        clicks[i]();
        pumpMessages(30);
        EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);
        const auto characterBefore = raw(ParamIDs::tubeCharacter);
        for (const auto key : {juce::KeyPress::returnKey, juce::KeyPress::spaceKey, juce::KeyPress::tabKey})
            EXPECT_FALSE(keyboard->press(key)) << "key " << key;
        EXPECT_TRUE(processor.isPowerOn());
        EXPECT_FLOAT_EQ(raw(ParamIDs::autoGain), 0.0f);
        EXPECT_FLOAT_EQ(raw(ParamIDs::tubeCharacter), characterBefore);
    }
}

// The right-click menu of a label's open editor has the dark look of the preset dialogs. (Looked at as it
// opens, with the button still down: a window system may close a menu whose window has no focus.)
TEST_F(PanelGestures, ALabelsRightClickMenuHasTheDialogLook)
{
    auto& mixLabel = *Access::valueLabels(gui)[mix];
    mouse->click(centreOf(mixLabel));
    ASSERT_TRUE(mixLabel.isBeingEdited());
    mouse->rightDown(centreOf(mixLabel));

    juce::Component* menu = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* handler = desktop.getComponent(i)->getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
            menu = desktop.getComponent(i);
    EXPECT_NE(menu, nullptr) << "no menu opened";
    if (menu != nullptr)
    {
        EXPECT_NE(dynamic_cast<DialogLookAndFeel*>(&menu->getLookAndFeel()), nullptr);
        const auto picture = menu->createComponentSnapshot(menu->getLocalBounds());
        EXPECT_EQ(picture.getPixelAt(picture.getWidth() / 2, 0).getARGB(), 0xff384452u) << "the dialogs' frame";
        EXPECT_EQ(picture.getPixelAt(1, picture.getHeight() / 2).getARGB(), 0xff12161bu) << "the dialogs' fill";
    }

    juce::PopupMenu::dismissAllActiveMenus();
    mouse->up(centreOf(mixLabel));
    pumpMessages(50);
    if (mixLabel.isBeingEdited())
        mixLabel.hideEditor(true);
}

namespace
{
// What a host hears of one parameter: the gestures begun and ended, and the changes made inside one.
struct HostView : juce::AudioProcessorListener
{
    explicit HostView(int watchedIndex) : watched(watchedIndex) {}

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        if (index == watched)
            (inGesture ? changesInGesture : changesOutside) += 1;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        if (index == watched)
        {
            ++begins;
            inGesture = true;
        }
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        if (index == watched)
        {
            ++ends;
            inGesture = false;
        }
    }

    int watched;
    bool inGesture = false;
    int begins = 0, ends = 0, changesInGesture = 0, changesOutside = 0;
};

int parameterIndex(K27CompressorAudioProcessor& processor, const char* id)
{
    return processor.valueTreeState.getParameter(id)->getParameterIndex();
}
} // namespace

// A click on a character button is one gesture towards the host, as a click on a switch is: a host that
// records automation in touch or latch mode sees its start and its end around the change.
TEST_F(PanelGestures, ACharacterClickIsOneGestureForTheHost)
{
    struct Case
    {
        const char* id;
        juce::Component* control;
    };
    const Case cases[] = {{ParamIDs::tubeCharacter, Access::characterButtons(gui)[3]},
                          {ParamIDs::autoGain, Access::switches(gui)[2]}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        HostView host(parameterIndex(processor, c.id));
        processor.addListener(&host);
        mouse->click(centreOf(*c.control));
        processor.removeListener(&host);
        EXPECT_EQ(host.begins, 1);
        EXPECT_EQ(host.ends, 1);
        EXPECT_GE(host.changesInGesture, 1);
        EXPECT_EQ(host.changesOutside, 0);
    }
    EXPECT_EQ(steps(), (juce::StringArray{"Change K27 Character", "Toggle K27"}));

    // A click on the character already selected changes nothing and tells the host nothing.
    HostView host(parameterIndex(processor, ParamIDs::tubeCharacter));
    processor.addListener(&host);
    mouse->click(centreOf(*Access::characterButtons(gui)[3]));
    processor.removeListener(&host);
    EXPECT_EQ(host.begins + host.ends + host.changesInGesture + host.changesOutside, 0);
}
