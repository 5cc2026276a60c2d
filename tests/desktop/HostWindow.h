#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A DAW's window as the desktop tests need it: a top-level window made over an X connection of its own,
// as another program's would be, holding the editor's window as a child, as a VST3 host's window holds the
// one the plug-in's wrapper makes. Like the DAW tried (Ardour 7 under openbox), it hands the X focus on to
// the window it holds whenever the window manager gives the focus to the host's window, which openbox does
// on every click into it: the plug-in's window loses the focus and gets it back around each click.
class HostWindow
{
public:
    HostWindow(int width, int height);
    ~HostWindow();

    // Puts the component into a window of its own inside the host's window, as the wrapper does.
    void embed(juce::Component& content);

    // The host's window as xdotool names it.
    juce::String id() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
