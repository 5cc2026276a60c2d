#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Real input for the desktop tests: mouse clicks and key presses sent through the X server with xdotool,
// so that they go wherever the window manager and the X server send them (the keys to whatever window has
// the X focus), as a user's do. Every wait answers the X server meanwhile.
namespace DesktopInput
{
// Runs xdotool with the arguments until it ends; its output, or nothing when it failed.
std::optional<juce::String> xdotoolOutput(const juce::StringArray& arguments);
bool xdotool(const juce::StringArray& arguments);

bool typeText(const juce::String& text);
bool pressKey(const juce::String& keyName);

// The X window of the component's window, as xdotool names it.
juce::String windowOf(juce::Component& component);

// Moves the mouse onto the point (the component's centre when none is given) and clicks, in coordinates
// of its window, wherever the window manager has put the window. In a menu the button is held a little,
// as a hand holds it: a menu reads the button on its timer.
bool click(juce::Component& component, bool holdTheButton = false);
bool clickAt(juce::Component& component, juce::Point<int> local, int clicks = 1);

// The popup menu item of that text, in whatever menu is on screen; null when none is.
juce::Component* menuItem(const juce::String& text);
// Waits for the menu item and clicks it with the mouse.
bool clickMenuItem(const juce::String& text);

// The X window that has the keyboard now, asked over xdotool's connection.
juce::String xFocusWindow();

// Waits until the X server's keyboard focus is on the X window: keys typed now go to it. The server is
// asked over xdotool's connection, not the framework's: a question on the framework's connection reads
// the events that have arrived meanwhile (the window's FocusIn among them) into Xlib's queue, where the
// framework, which reads its connection only when data arrives on it, would leave them until the next
// event came, and the focus would never move while the test waits.
bool waitForXFocusOn(const juce::String& window);
bool waitForXFocusOn(juce::Component& component);
} // namespace DesktopInput
