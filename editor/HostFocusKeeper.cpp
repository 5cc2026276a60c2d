#include "editor/HostFocusKeeper.h"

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
    if (peer == nullptr || !content.isShowing() || !clickSeen)
        return false;
    if (juce::Time::getMillisecondCounter() - lastClickMs > clickWindowMs)
        return false;
    if (anyOwnWindowHasFocus() || !isPointerOverOwnWindow())
        return false;

    peer->grabFocus();
    return peer->isFocused();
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
        auto* handler = window->getAccessibilityHandler();
        if (window->isShowing() && window->getScreenBounds().contains(position) && handler != nullptr &&
            handler->getRole() == juce::AccessibilityRole::popupMenu)
            return true;
    }
    return false;
}

// A dialog or another editor of the plug-in may have taken the focus on purpose.
bool HostFocusKeeper::anyOwnWindowHasFocus()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (juce::ComponentPeer::getPeer(i)->isFocused())
            return true;
    return false;
}
