#if defined(__linux__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "editor/FrameworkXErrorHandler.h"

#if JUCE_LINUX
#include <dlfcn.h>

#include <atomic>
#endif

namespace
{
#if JUCE_LINUX
// Read by the handler on whichever thread an error comes in: the framework's own message thread reads its
// connection while no host window holds an editor.
std::atomic<::Display*> frameworkDisplay{nullptr};
std::atomic<XErrorHandler> previousHandler{nullptr};
std::atomic<int> keptErrors{0};
// The handler this one passes errors on to may pass them on in turn, back to this one: they end there.
thread_local bool passingOn = false;

int handleError(::Display* display, XErrorEvent* event)
{
    if (display != nullptr && display == frameworkDisplay.load())
    {
        ++keptErrors;
        return 0;
    }
    auto* previous = previousHandler.load();
    if (previous == nullptr || passingOn)
        return 0;
    passingOn = true;
    const auto result = previous(display, event);
    passingOn = false;
    return result;
}

// Forgets the framework's connection before the framework closes it (objects deleted at shut-down go in
// the reverse order of their making, and this one is made after the framework's window system).
struct ConnectionRecord : public juce::DeletedAtShutdown
{
    ~ConnectionRecord() override { frameworkDisplay = nullptr; }
};

// Once the handler is set, a host may have saved it (to put it back later) or stay behind it: its code
// must stay in the process even when the host lets the plug-in's module go.
void keepModuleLoaded()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&handleError), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif
} // namespace

void FrameworkXErrorHandler::install()
{
#if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    if (frameworkDisplay.exchange(display) != display)
        new ConnectionRecord();

    static const bool moduleKept = (keepModuleLoaded(), true);
    juce::ignoreUnused(moduleKept);

    const auto before = juce::X11Symbols::getInstance()->xSetErrorHandler(&handleError);
    if (before != &handleError)
        previousHandler = before;
#endif
}

int FrameworkXErrorHandler::keptFromHost()
{
#if JUCE_LINUX
    return keptErrors.load();
#else
    return 0;
#endif
}
