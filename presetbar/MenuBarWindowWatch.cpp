#if defined(__linux__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "presetbar/MenuBarWindowWatch.h"

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace
{
#if JUCE_LINUX
// The window-manager state of a top-level window (ICCCM's WM_STATE: WithdrawnState, NormalState or
// IconicState), or -1 for a window that has none.
long windowManagerState(::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto wmState = x->xInternAtom(display, "WM_STATE", True);
    if (wmState == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long state = -1;
    if (x->xGetWindowProperty(display, window, wmState, 0, 1, False, wmState, &type, &format, &count, &remaining,
                              &data) == Success &&
        data != nullptr && count > 0 && format == 32)
        state = *reinterpret_cast<long*>(data);
    if (data != nullptr)
        x->xFree(data);
    return state;
}

::Window parentOf(::Display* display, ::Window window)
{
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned int childCount = 0;
    if (juce::X11Symbols::getInstance()->xQueryTree(display, window, &root, &parent, &children, &childCount) == 0)
        return None;
    if (children != nullptr)
        juce::X11Symbols::getInstance()->xFree(children);
    return parent == root ? None : parent;
}

// From the window up to its top-level window: hidden when a window on the way is unmapped, or when the
// top-level window is withdrawn (its application hid it). A top-level window that is minimised, or that
// the window manager keeps unmapped for a while (on another desktop), counts as shown.
bool isShownOnX11(::Display* display, ::Window window)
{
    for (int depth = 0; depth < 64 && window != None; ++depth)
    {
        XWindowAttributes attributes{};
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes(display, window, &attributes) == 0)
            return false;
        const auto state = windowManagerState(display, window);
        if (state == IconicState)
            return true;
        if (state >= 0)
            return state == NormalState && attributes.map_state != IsUnmapped;
        if (attributes.map_state != IsUnviewable)
            return attributes.map_state == IsViewable;
        window = parentOf(display, window);
    }
    return false;
}
#endif
} // namespace

MenuBarWindowWatch::MenuBarWindowWatch(juce::Component& watched, std::function<void()> whenHidden)
    : juce::ComponentMovementWatcher(&watched), component(watched), onHidden(std::move(whenHidden))
{
}

void MenuBarWindowWatch::check()
{
    const auto shown = isShown();
    const auto hidden = wasShown && !shown;
    wasShown = shown;
    if (hidden && onHidden)
        onHidden();
}

bool MenuBarWindowWatch::isShown() const
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    auto* peer = component.getPeer();
    return peer != nullptr && isShownBySystem(*peer);
}

bool MenuBarWindowWatch::isShownBySystem(juce::ComponentPeer& peer)
{
#if JUCE_WINDOWS
    // False when the window or any window it lies in is hidden; a minimised window stays visible.
    return IsWindowVisible(static_cast<HWND>(peer.getNativeHandle())) != FALSE;
#elif JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return true;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return isShownOnX11(system->getDisplay(), reinterpret_cast<::Window>(peer.getNativeHandle()));
#else
    juce::ignoreUnused(peer);
    return true;
#endif
}
