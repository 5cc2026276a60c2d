#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard in the plug-in's window when the host takes it away right after a click into it.
// Some hosts move the system's keyboard focus between their own windows around every click into a
// plug-in's window (Ardour 7 under X11 hands it to the plug-in's window and, now and then, a moment later
// to a small focus window of its own): an open value editor would close and what is typed would reach the
// host, and an open menu would close as if the user had switched to another program. Within a short time
// of a click into the window, while the pointer is still over it (or over one of its menus), nothing of
// the plug-in has the keyboard and no dialog of the plug-in is open (it has a window of its own), the
// window takes the focus back. Under X11 only: on Windows nothing changes.
class HostFocusKeeper : private juce::MouseListener
{
public:
    explicit HostFocusKeeper(juce::Component& windowContent);
    ~HostFocusKeeper() override;

    // Called when the window's content has just lost the keyboard focus. True when it took it back.
    bool takeBackAfterClick();

    // How long after a click into the window a loss of the focus counts as the host's doing.
    static constexpr juce::uint32 clickWindowMs = 750;

private:
    void mouseDown(const juce::MouseEvent& event) override;
    bool isPointerOverOwnWindow() const;
    static bool isMenu(juce::Component& window);
    bool isDialogOpen() const;

    juce::Component& content;
    juce::uint32 lastClickMs = 0;
    bool clickSeen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HostFocusKeeper)
};
