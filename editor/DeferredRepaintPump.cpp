#include "editor/DeferredRepaintPump.h"

#if JUCE_WINDOWS
#include <windows.h>
#endif

bool DeferredRepaintPump::isNeeded()
{
#if JUCE_WINDOWS
    // Wine's ntdll exports its version; Windows' own does not.
    static const bool underWine = []
    {
        const auto ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return underWine;
#else
    return false;
#endif
}

void DeferredRepaintPump::tick()
{
    if (!isNeeded())
        return;
    const auto now = juce::Time::getMillisecondCounter();
    if (lastDispatchMs != 0 && now - lastDispatchMs < minimumIntervalMs)
        return;
    lastDispatchMs = now;
    dispatchPendingRepaints();
}

void DeferredRepaintPump::dispatchPendingRepaints()
{
    // Painting a window may run other messages, which may close windows: the windows are taken first and
    // each is looked up again before it is painted.
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer(i))
            windows.add(&peer->getComponent());

    for (auto& window : windows)
        if (window != nullptr)
            if (auto* peer = window->getPeer())
                peer->performAnyPendingRepaintsNow();
}
