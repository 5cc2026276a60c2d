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
// True when the window or a window it lies in is a minimised top-level window (its window-manager state
// is "iconic"): minimising unmaps it as hiding does.
bool isInMinimisedWindow(::Display* display, ::Window window)
{
    auto* x = juce::X11Symbols::getInstance();
    const auto wmState = x->xInternAtom(display, "WM_STATE", True);
    if (wmState == None)
        return false;
    for (int depth = 0; depth < 32 && window != None; ++depth)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (x->xGetWindowProperty(display, window, wmState, 0, 1, False, wmState, &type, &format, &count, &remaining,
                                  &data) == Success &&
            data != nullptr)
        {
            const auto state = count > 0 && format == 32 ? *reinterpret_cast<long*>(data) : 0L;
            x->xFree(data);
            return state == IconicState;
        }
        if (data != nullptr)
            x->xFree(data);

        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int childCount = 0;
        if (x->xQueryTree(display, window, &root, &parent, &children, &childCount) == 0)
            return false;
        if (children != nullptr)
            x->xFree(children);
        if (parent == root)
            return false;
        window = parent;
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
    auto* display = system->getDisplay();
    const auto window = reinterpret_cast<::Window>(peer.getNativeHandle());
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes{};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes(display, window, &attributes) == 0)
        return false;
    if (attributes.map_state == IsViewable)
        return true;
    // Mapped in an unmapped window: hidden, unless that window is only minimised.
    return attributes.map_state == IsUnviewable && isInMinimisedWindow(display, window);
#else
    juce::ignoreUnused(peer);
    return true;
#endif
}
