#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the X errors of the framework's own display connection away from the host's error handler.
// In a plug-in the framework sets no X error handler (it sets one only in a program of its own), so an
// error on its connection goes to the handler of the host's process, and a GTK host such as Ardour reports
// it and exits. The framework does ask about windows it does not own: when its window loses the focus it
// walks up from the window that has the focus with XQueryTree, and a window manager may just then destroy a
// frame on the way (as openbox does when the host closes the window the editor is in); a host that destroys
// its window before it lets the plug-in go leaves the framework's window destroyed under it. From the first
// editor on, this handler comes before the host's: an error on the framework's connection is counted and
// ignored (as the framework's own handler does in a program of its own), any other is passed on to the
// handler that was there before. Under X11 only; elsewhere nothing is done.
class FrameworkXErrorHandler
{
public:
    // Puts the handler in front again when the host has set one of its own since. On the message thread.
    static void install();

    // The errors on the framework's connection the handler has kept from the host.
    static int keptFromHost();
};
