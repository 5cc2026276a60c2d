#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "QueuedXEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The framework's hidden window: its X event handler ignores what is sent to it.
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace QueuedXEvents
{
void handOver()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return;

    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x->xEventsQueued(display, QueuedAlready) == 0)
        return;

    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 32;
    x->xSendEvent(display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x->xFlush(display);
}
} // namespace QueuedXEvents
