#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A DAW's window as the desktop tests need it: a top-level window made over an X connection of its own,
// as another program's would be, holding the editor's window as a child, as a VST3 host's window holds the
// one the plug-in's wrapper makes. Like the DAW tried (Ardour 7 under openbox), it hands the X focus on to
// the window it holds whenever the window manager gives the focus to the host's window, which openbox does
// on every click into it: the plug-in's window loses the focus and gets it back around each click.
// Ardour does more now and then: a moment after it has handed the focus on, it moves it to a small window
// of its own inside the same top-level window (the toolkit's focus window), where it stays; the plug-in's
// window sees a FocusOut with detail NotifyNonlinear, and keys typed then go to the host.
class HostWindow
{
public:
    enum class Focus
    {
        handedToThePlugIn,       // after each click the X focus ends on the plug-in's window
        movedToItsOwnWindowAfter // after each click the X focus ends on the host's own focus window
    };

    HostWindow(int width, int height, Focus focus = Focus::handedToThePlugIn);
    ~HostWindow();

    // Puts the component into a window of its own inside the host's window, as the wrapper does.
    void embed(juce::Component& content);

    // The host's window as xdotool names it, and its own focus window.
    juce::String id() const;
    juce::String focusWindowId() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
