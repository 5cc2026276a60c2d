#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <thread>

// The host's own connection and its thread: the connection is used by that thread alone once the window
// is shown, as a separate program's would be.
struct HostWindow::Connection
{
    Connection(int width, int height, Focus focusBehaviour) : behaviour(focusBehaviour)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        const auto screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 100, 80, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                     BlackPixel(display, screen));
        XStoreName(display, window, "A host's window");
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(display, window, &hints);
        XSelectInput(display, window, FocusChangeMask | StructureNotifyMask | SubstructureNotifyMask);
        // The toolkit's focus window: an input-only 1 x 1 child outside the visible area, made first, so
        // that the plug-in's window is the last child.
        XSetWindowAttributes attributes{};
        focusWindow =
            XCreateWindow(display, window, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &attributes);
        XMapWindow(display, focusWindow);
        XMapWindow(display, window);
        waitUntilMapped();
        thread = std::thread([this] { run(); });
    }

    ~Connection()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        if (display != nullptr)
        {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    void waitUntilMapped()
    {
        for (XEvent event{};;)
        {
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.window == window)
                return;
        }
    }

    // The plug-in's window: the host's last child.
    Window child()
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window result = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && count > 0)
            result = children[count - 1];
        if (children != nullptr)
            XFree(children);
        return result;
    }

    void run()
    {
        using Clock = std::chrono::steady_clock;
        auto handOverPending = false;
        auto handOverAt = Clock::now();
        auto moveAwayPending = false;
        auto moveAwayAt = Clock::now();
        while (running)
        {
            while (XPending(display) > 0)
            {
                XEvent event{};
                XNextEvent(display, &event);
                // The window manager gave the host's window the focus (openbox does on every click into it):
                // the plug-in's window gets it back a moment later, once the host has seen it.
                if (event.type == FocusIn && event.xfocus.window == window && event.xfocus.mode == NotifyNormal &&
                    event.xfocus.detail != NotifyPointer)
                {
                    handOverPending = true;
                    handOverAt =
                        Clock::now() + std::chrono::milliseconds(behaviour == Focus::handedToThePlugIn ? 60 : 0);
                }
            }
            if (handOverPending && Clock::now() >= handOverAt)
            {
                handOverPending = false;
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(display, &focus, &revert);
                if (const auto plugIn = child(); plugIn != 0 && (focus == window || focus == focusWindow))
                {
                    XSetInputFocus(display, plugIn, RevertToParent, CurrentTime);
                    // Ardour's focus window takes it a little later, once the plug-in has handled the click.
                    moveAwayPending = behaviour == Focus::movedToItsOwnWindowAfter;
                    moveAwayAt = Clock::now() + std::chrono::milliseconds(50);
                }
                XFlush(display);
            }
            // Only from inside the host's window: the toolkit sets the focus with the click's time, which the X
            // server ignores once the focus has moved on since (to a dialog, say).
            if (moveAwayPending && Clock::now() >= moveAwayAt)
            {
                moveAwayPending = false;
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(display, &focus, &revert);
                if (focus == window || (focus != 0 && focus == child()))
                    XSetInputFocus(display, focusWindow, RevertToParent, CurrentTime);
                XFlush(display);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    Focus behaviour;
    Display* display = nullptr;
    Window window = 0;
    Window focusWindow = 0;
    std::atomic<bool> running{true};
    std::thread thread;
};

HostWindow::HostWindow(int width, int height, Focus focus)
    : connection(std::make_unique<Connection>(width, height, focus))
{
}

HostWindow::~HostWindow() = default;

void HostWindow::embed(juce::Component& content)
{
    content.setTopLeftPosition(0, 0);
    content.addToDesktop(0, reinterpret_cast<void*>(connection->window));
    content.setVisible(true);
}

juce::String HostWindow::id() const
{
    return juce::String(static_cast<juce::uint64>(connection->window));
}

juce::String HostWindow::focusWindowId() const
{
    return juce::String(static_cast<juce::uint64>(connection->focusWindow));
}
