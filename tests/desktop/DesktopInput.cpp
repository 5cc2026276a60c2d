/*
 * Sends real mouse and keyboard input for the desktop tests by running xdotool, so events reach
 * windows through the X server. Every helper goes through xdotoolOutput, which waits for the
 * process while pumping the message loop. A failed start, a run over 30 seconds or a nonzero exit
 * code all count as failure. Menu items are found through the accessibility handlers of the
 * components on the desktop, and the keyboard focus is asked of xdotool.
 */
#include "DesktopInput.h"

#include "support/PresetBarTestSupport.h"

#include <gtest/gtest.h>

using PresetBarTestSupport::pumpFor;
using PresetBarTestSupport::pumpUntil;

namespace DesktopInput
{
std::optional<juce::String> xdotoolOutput(const juce::StringArray& arguments)
{
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command))
        return std::nullopt;
    // Pumps the message loop while it waits, for at most 30 seconds; a process still running after
    // that counts as failed.
    pumpUntil([&] { return !process.isRunning(); }, 30000);
    if (process.isRunning())
        return std::nullopt;
    const auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0)
        return std::nullopt;
    return output;
}

bool xdotool(const juce::StringArray& arguments)
{
    return xdotoolOutput(arguments).has_value();
}

bool typeText(const juce::String& text)
{
    // "--": text that starts with a minus is text, not an option.
    return xdotool({"type", "--delay", "15", "--", text});
}

bool pressKey(const juce::String& keyName)
{
    return xdotool({"key", keyName});
}

juce::String windowOf(juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};
    // The native handle printed as a decimal number, the form xdotool's --window option takes.
    return juce::String(static_cast<juce::uint64>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle())));
}

bool clickAt(juce::Component& component, juce::Point<int> local, int clicks)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;
    // Converted to the coordinates of the peer's top-level component, since xdotool's mousemove
    // --window places the mouse relative to that window.
    const auto inWindow = peer->getComponent().getLocalPoint(&component, local);
    // Repeated clicks of button 1 come 80 ms apart, so a count of 2 makes a double click.
    return xdotool({"mousemove", "--window", windowOf(component), juce::String(inWindow.x), juce::String(inWindow.y),
                    "click", "--repeat", juce::String(clicks), "--delay", "80", "1"});
}

bool click(juce::Component& component, bool holdTheButton)
{
    if (!holdTheButton)
        return clickAt(component, component.getLocalBounds().getCentre());

    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;
    const auto centre = peer->getComponent().getLocalPoint(&component, component.getLocalBounds().getCentre());
    // Presses button 1, holds it for 0.1 seconds and releases it.
    return xdotool({"mousemove", "--window", windowOf(component), juce::String(centre.x), juce::String(centre.y),
                    "mousedown", "1", "sleep", "0.1", "mouseup", "1"});
}

namespace
{
juce::Component* findMenuItem(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        // Only a showing component with the menu item role and exactly this title matches; the
        // search goes depth first and returns the first match.
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && child->isShowing() &&
                                                              handler->getRole() == juce::AccessibilityRole::menuItem &&
                                                              handler->getTitle() == text)
            return child;
        if (auto* item = findMenuItem(*child, text))
            return item;
    }
    return nullptr;
}
} // namespace

juce::Component* menuItem(const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* item = findMenuItem(*desktop.getComponent(i), text))
            return item;
    return nullptr;
}

bool clickMenuItem(const juce::String& text)
{
    juce::Component* item = nullptr;
    // The lambda stores the item it finds so it can be clicked; the wait lasts up to 5 seconds.
    if (!pumpUntil([&] { return (item = menuItem(text)) != nullptr; }, 5000))
    {
        ADD_FAILURE() << "no menu item \"" << text << "\"";
        return false;
    }
    pumpFor(300); // a menu takes no click in its first quarter of a second
    return click(*item, true);
}

juce::String xFocusWindow()
{
    const auto focus = xdotoolOutput({"getwindowfocus", "-f"});
    // Trimmed to drop xdotool's line end; empty when xdotool failed.
    return focus ? focus->trim() : juce::String();
}

bool waitForXFocusOn(const juce::String& window)
{
    // Asks for the focus every 10 ms or so, pumping the message loop in between, for up to 5
    // seconds.
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (xFocusWindow() == window)
            return true;
        pumpFor(10);
    }
    return false;
}

bool waitForXFocusOn(juce::Component& component)
{
    const auto window = windowOf(component);
    // A component without a window gives an empty name and fails at once, without waiting.
    return window.isNotEmpty() && waitForXFocusOn(window);
}
} // namespace DesktopInput
