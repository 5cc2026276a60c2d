// The X errors of the framework's own connection never reach the host's error handler, which in a GTK host
// (Ardour) reports the error and ends the program. The framework sets no handler of its own in a plug-in,
// so without the plug-in's an error on its connection went to the host's.
// GoogleTest before the X headers, whose macros (None, Bool) its names would meet.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/FrameworkXErrorHandler.h"
#include "editor/K27CompressorAudioProcessorEditor.h"
#include "presetbar/MenuBarWindowWatch.h"
#include "support/EditorTestSupport.h"
#include "support/PresetBarTestSupport.h"
#include "support/TempHome.h"

#include <memory>

using PresetBarTestSupport::pumpFor;
using PresetBarTestSupport::pumpUntil;

namespace
{
// A host with an X connection of its own and the process's error handler, which counts every error that
// reaches it (a GTK host's would end the program).
class CountingHost
{
public:
    CountingHost()
    {
        display = XOpenDisplay(nullptr);
        errors = 0;
        previous = XSetErrorHandler(&count);
    }

    ~CountingHost()
    {
        XSetErrorHandler(previous);
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // A mapped top-level window of the host's, for an editor.
    ::Window makeWindow(int width, int height)
    {
        const auto screen = DefaultScreen(display);
        const auto window = XCreateSimpleWindow(display, RootWindow(display, screen), 60, 60,
                                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                                BlackPixel(display, screen), BlackPixel(display, screen));
        XMapWindow(display, window);
        XSync(display, False);
        return window;
    }

    // A window of the host's that is gone again.
    ::Window goneWindow()
    {
        const auto window = makeWindow(10, 10);
        destroy(window);
        return window;
    }

    void destroy(::Window window)
    {
        XDestroyWindow(display, window);
        XSync(display, False);
    }

    // The host's own request for a window that is gone: its error is the host's.
    void askAboutGoneWindow()
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, goneWindow(), &attributes);
        XSync(display, False);
    }

    static int errorsSeen() { return errors; }

    ::Display* display = nullptr;

private:
    static int count(::Display*, XErrorEvent*)
    {
        ++errors;
        return 0;
    }

    static inline int errors = 0;
    XErrorHandler previous = nullptr;
};

class HostXErrors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (host.display == nullptr || !EditorTestSupport::hasDisplay())
            GTEST_SKIP() << "needs a display";
    }

    std::unique_ptr<K27CompressorAudioProcessorEditor> openEditorIn(::Window window)
    {
        auto editor = std::make_unique<K27CompressorAudioProcessorEditor>(
            processor, [](juce::Rectangle<int>) { return juce::Rectangle<int>(0, 0, 1280, 800); });
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0, reinterpret_cast<void*>(window));
        editor->setVisible(true);
        pumpUntil([&editor] { return editor->isShowing(); }, 3000);
        pumpFor(100);
        return editor;
    }

    static ::Window windowOf(juce::Component& component)
    {
        return reinterpret_cast<::Window>(component.getPeer()->getNativeHandle());
    }

    TempHome home;
    K27CompressorAudioProcessor processor;
    CountingHost host;
};

// When its window loses the focus, the framework walks up from the window that has the focus; in Ardour
// under openbox the window manager destroyed a frame on the way now and then, as the host closed the
// plug-in's window, and Ardour ended with BadWindow on X_QueryTree.
TEST_F(HostXErrors, TheFrameworksWalkUpThroughAWindowThatIsGoneReachesNoHostHandler)
{
    const auto window = host.makeWindow(900, 600);
    auto editor = openEditorIn(window);
    const auto keptBefore = FrameworkXErrorHandler::keptFromHost();

    EXPECT_FALSE(juce::XWindowSystem::getInstance()->isParentWindowOf(windowOf(*editor), host.goneWindow()));

    EXPECT_EQ(CountingHost::errorsSeen(), 0);
    EXPECT_GT(FrameworkXErrorHandler::keptFromHost(), keptBefore);
    // The host's own errors still reach its handler.
    host.askAboutGoneWindow();
    EXPECT_EQ(CountingHost::errorsSeen(), 1);
    editor.reset();
    host.destroy(window);
}

// Opened and closed many times, the host closing in either order: after the plug-in has let its window go,
// or destroying its own window (and with it the plug-in's) first. The preset bar's watch asks about the
// destroyed window as well.
TEST_F(HostXErrors, OpeningAndClosingTheEditorManyTimesRaisesNoErrorForTheHost)
{
    enum class Close
    {
        editorFirst,
        hostWindowFirst
    };
    for (const auto close : {Close::editorFirst, Close::hostWindowFirst})
        for (int cycle = 0; cycle < 8; ++cycle)
        {
            SCOPED_TRACE(juce::String(close == Close::editorFirst ? "editor first" : "host window first") + ", cycle " +
                         juce::String(cycle));
            const auto window = host.makeWindow(900, 600);
            auto editor = openEditorIn(window);
            if (close == Close::hostWindowFirst)
            {
                host.destroy(window);
                pumpFor(50);
                EXPECT_FALSE(MenuBarWindowWatch::isShownBySystem(*editor->getPeer()));
                editor.reset();
            }
            else
            {
                editor.reset();
                host.destroy(window);
            }
            pumpFor(50);
            EXPECT_EQ(CountingHost::errorsSeen(), 0);
        }
}
} // namespace
