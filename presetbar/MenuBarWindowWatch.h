#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells the preset bar when the window it is shown in goes from the screen: the bar or a component it sits
// in is hidden, the bar is taken off its window, or the system hides the window. A host may hide the
// window it holds the editor's window in (closing the plug-in's window with its title bar) without the
// framework being told: check() looks at the system's window as well, and the bar calls it on its timer.
// A window that is minimised, or that the window manager keeps off the screen for a while (on another
// desktop), counts as shown.
class MenuBarWindowWatch : private juce::ComponentMovementWatcher
{
public:
    MenuBarWindowWatch(juce::Component& watched, std::function<void()> whenHidden);

    // Calls the handler when the window was shown at the last check and is not now.
    void check();

    // Whether the system shows the peer's window on the screen (minimised counts as shown).
    static bool isShownBySystem(juce::ComponentPeer& peer);

private:
    bool isShown() const;

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override { check(); }
    void componentVisibilityChanged() override { check(); }

    juce::Component& component;
    std::function<void()> onHidden;
    bool wasShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuBarWindowWatch)
};
