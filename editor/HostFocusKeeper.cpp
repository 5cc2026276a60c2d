#include "editor/HostFocusKeeper.h"

namespace
{
// Only hosts on X11 move the focus so; on Windows a host keeps the focus it takes.
#if JUCE_LINUX
constexpr bool onX11 = true;
#else
constexpr bool onX11 = false;
#endif
} // namespace

HostFocusKeeper::HostFocusKeeper(juce::Component& windowContent) : content(windowContent)
{
    content.addMouseListener(this, true);
}

HostFocusKeeper::~HostFocusKeeper()
{
    content.removeMouseListener(this);
}

void HostFocusKeeper::mouseDown(const juce::MouseEvent&)
{
    lastClickMs = juce::Time::getMillisecondCounter();
    clickSeen = true;
}

bool HostFocusKeeper::takeBackAfterClick()
{
    auto* peer = content.getPeer();
    if (!onX11 || peer == nullptr || !content.isShowing() || !clickSeen)
        return false;
    if (juce::Time::getMillisecondCounter() - lastClickMs > clickWindowMs)
        return false;
    // A control of the plug-in that takes the keyboard is focused before the window loses it, and a dialog
    // takes it in a window of its own; the host's move leaves nothing focused.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr || isDialogOpen() || !isPointerOverOwnWindow())
        return false;

    peer->grabFocus();
    // Asking the system where the focus is now also reads the window's focus-in, which the framework then
    // handles before anything else: the control that had the keyboard gets it back before an open value
    // editor handles the loss (and would close).
    return peer->isFocused();
}

bool HostFocusKeeper::isMenu(juce::Component& window)
{
    auto* handler = window.getAccessibilityHandler();
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu;
}

// A modal component outside the window that is not a menu: one of the plug-in's dialogs. (An open value
// editor's label is modal inside the window.)
bool HostFocusKeeper::isDialogOpen() const
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* c = modal.getModalComponent(i);
            c != nullptr && c != &content && !content.isParentOf(c) && !isMenu(*c))
            return true;
    return false;
}

// The pointer over the window's content, or over a menu of this plug-in (which opens in a window of its own).
bool HostFocusKeeper::isPointerOverOwnWindow() const
{
    auto& desktop = juce::Desktop::getInstance();
    const auto position = desktop.getMainMouseSource().getScreenPosition().roundToInt();
    if (content.getScreenBounds().contains(position))
        return true;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent(i);
        if (window->isShowing() && window->getScreenBounds().contains(position) && isMenu(*window))
            return true;
    }
    return false;
}
