// Times what the preset bar does with a large preset folder, at 100, 1000 and 3500 user presets named
// MyPreset, MyPreset1, MyPreset2 and so on (the worst case for the Save dialog's suggested name):
// - the suggested name and building the preset menu;
// - with an X display: opening the Save dialog, and the preset menu as a user meets it in a real window:
//   the time to open it (built, shown and painted once), its layout (columns, whether its headers are
//   shown whole, rows painted over each other), the message-thread time per mouse-wheel notch, the time a
//   user takes to bring the last preset into view (hovering the scroll arrow or the group entries with the
//   pointer), and whether the menu goes on scrolling by itself once the pointer has left its arrow.
// Run it under xvfb-run (xvfb-run -a -s "-screen 0 1920x1080x24" build/test/tools/k27_preset_bar_bench);
// it works in a temporary home folder. "--counts 100,1000" picks the folder sizes.

#include "engine/K27CompressorAudioProcessor.h"
#include "presetbar/MenuBar.h"
#include "tests/support/X11ErrorTolerance.h"
#include "tools/BenchmarkClock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int repeats = 5;
constexpr int wheelNotches = 5;
constexpr float wheelNotch = 50.0f / 256.0f; // what the framework makes of one notch of an X mouse wheel
constexpr double reachTimeLimitSeconds = 120.0;

using BenchmarkClock::threadCpuSeconds;
using BenchmarkClock::wallSeconds;

double medianMilliseconds(const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i)
    {
        const auto start = wallSeconds();
        step();
        times.push_back((wallSeconds() - start) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void runMessageLoop(double seconds)
{
    const auto end = wallSeconds() + seconds;
    while (wallSeconds() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

bool runMessageLoopUntil(const std::function<bool()>& done, double seconds)
{
    const auto end = wallSeconds() + seconds;
    while (!done())
    {
        if (wallSeconds() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }
    return true;
}

juce::File makeTemporaryHome()
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("k27-bench-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return juce::File(pattern);
}

juce::String presetName(int i)
{
    return "MyPreset" + (i == 0 ? juce::String() : juce::String(i));
}

void fillPresetFolder(const juce::File& folder, int count)
{
    folder.deleteRecursively();
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
        folder.getChildFile(presetName(i) + ".xml").replaceWithText("<PARAMETERS/>");
}

//==============================================================================================
// The open menu windows, as the framework shows them: top-level windows whose items are menu items.

bool hasRole(juce::Component& c, juce::AccessibilityRole role)
{
    auto* handler = c.getAccessibilityHandler();
    return handler != nullptr && handler->getRole() == role;
}

// The menu windows on screen, the first opened first.
std::vector<juce::Component*> menuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c->isShowing() && hasRole(*c, juce::AccessibilityRole::popupMenu))
            windows.push_back(c);
    return windows;
}

juce::Component* deepestMenu()
{
    const auto windows = menuWindows();
    return windows.empty() ? nullptr : windows.back();
}

struct MenuRow
{
    juce::Component* component;
    juce::String title;
};

// The rows of a menu window in their order (separators included, with no title).
std::vector<MenuRow> rowsOf(juce::Component& window)
{
    std::vector<MenuRow> rows;
    for (auto* child : window.getChildren())
    {
        auto* handler = child->getAccessibilityHandler();
        rows.push_back({child, handler != nullptr ? handler->getTitle() : juce::String()});
    }
    return rows;
}

bool isInView(juce::Component& window, juce::Component& row)
{
    return window.getLocalBounds().contains(row.getBounds());
}

struct Layout
{
    int columns = 0;
    int width = 0;
    int height = 0;
    int overlappingRows = 0;
    bool headersWhole = true;
};

// Rows in view that overlap another row in view, and whether each section header has room for its text.
Layout layoutOf(juce::Component& window, const MenuBarLookAndFeel& look)
{
    Layout layout;
    layout.width = window.getWidth();
    layout.height = window.getHeight();
    juce::SortedSet<int> columns;
    std::vector<juce::Rectangle<int>> shown;
    for (const auto& row : rowsOf(window))
    {
        if (!isInView(window, *row.component) || row.component->getHeight() <= 0)
            continue;
        columns.add(row.component->getX());
        shown.push_back(row.component->getBounds());
        if (row.title == "Factory Presets" || row.title == "User Presets")
        {
            const juce::Font font(look.getSectionHeaderFontHeight(), juce::Font::bold);
            // The header is drawn 10 pixels in from each side of its row.
            if (font.getStringWidthFloat(row.title.toUpperCase()) > static_cast<float>(row.component->getWidth() - 20))
                layout.headersWhole = false;
        }
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i].intersects(shown[j]))
                ++layout.overlappingRows;
    layout.columns = columns.size();
    return layout;
}

void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopUntil([] { return menuWindows().empty(); }, 5.0);
    runMessageLoop(0.1);
}

void pointAt(juce::Component& c, juce::Point<int> local)
{
    juce::Desktop::setMousePosition(c.localPointToGlobal(local));
}

//==============================================================================================
// One folder size.

struct MenuFigures
{
    double openMs = 0.0;
    double openCpuMs = 0.0;
    Layout layout;
    double wheelCpuMsPerNotch = 0.0;
    double wheelWallMsPerNotch = 0.0;
    double reachSeconds = -1.0; // -1: not reached within the limit
    double reachCpuSeconds = 0.0;
    int reachSteps = 0;
    bool scrollZones = false;
    double selfScrollSeconds = 0.0;
};

class BarWindow : public juce::Component
{
public:
    explicit BarWindow(PresettableProcessor& processor)
    {
        setSize(892, 572);
        addAndMakeVisible(bar);
        bar.setBounds(0, 0, 892, 57);
        bar.setProcessor(&processor);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setTopLeftPosition(500, 100);
        setVisible(true);
    }

    ~BarWindow() override { removeFromDesktop(); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }

    MenuBar bar;
};

// Opens the menu with the Presets button and paints it once; the time of both, wall and message thread.
void openMenu(BarWindow& window, MenuFigures& figures)
{
    pointAt(window.bar.getPresetsButton(), window.bar.getPresetsButton().getLocalBounds().getCentre());
    runMessageLoop(0.2);
    const auto cpuStart = threadCpuSeconds();
    const auto start = wallSeconds();
    window.bar.getPresetsButton().triggerClick();
    runMessageLoopUntil([] { return deepestMenu() != nullptr; }, 10.0);
    if (auto* menu = deepestMenu())
        if (auto* peer = menu->getPeer())
            peer->performAnyPendingRepaintsNow();
    figures.openMs = (wallSeconds() - start) * 1000.0;
    figures.openCpuMs = (threadCpuSeconds() - cpuStart) * 1000.0;
}

void measureWheel(juce::Component& menu, MenuFigures& figures)
{
    auto* peer = menu.getPeer();
    if (peer == nullptr)
        return;
    const auto centre = menu.getLocalBounds().getCentre().toFloat();
    juce::MouseWheelDetails notch{};
    notch.deltaY = -wheelNotch;
    double cpu = 0.0;
    double wall = 0.0;
    for (int i = 0; i < wheelNotches; ++i)
    {
        const auto cpuStart = threadCpuSeconds();
        const auto start = wallSeconds();
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, centre, juce::Time::currentTimeMillis(),
                               notch);
        peer->performAnyPendingRepaintsNow();
        cpu += threadCpuSeconds() - cpuStart;
        wall += wallSeconds() - start;
        runMessageLoop(0.05);
    }
    figures.wheelCpuMsPerNotch = cpu * 1000.0 / wheelNotches;
    figures.wheelWallMsPerNotch = wall * 1000.0 / wheelNotches;
}

// A user after the last preset: in the menu opened last, hovers its last row when it is in view (a group
// opens its submenu), or the bottom scroll arrow when it is not, until the preset's row is in view.
void measureReachingTheEnd(const juce::String& lastPreset, MenuFigures& figures)
{
    const auto cpuStart = threadCpuSeconds();
    const auto start = wallSeconds();
    juce::Component* hovered = nullptr;
    while (wallSeconds() - start < reachTimeLimitSeconds)
    {
        auto* menu = deepestMenu();
        if (menu == nullptr)
            break;
        const auto rows = rowsOf(*menu);
        if (rows.empty())
            break;
        const auto& last = rows.back();
        if (last.title == lastPreset && isInView(*menu, *last.component))
        {
            figures.reachSeconds = wallSeconds() - start;
            break;
        }
        if (isInView(*menu, *last.component))
        {
            if (hovered != last.component)
            {
                hovered = last.component;
                ++figures.reachSteps;
                pointAt(*last.component, last.component->getLocalBounds().getCentre());
            }
        }
        else if (hovered != menu)
        {
            hovered = menu;
            ++figures.reachSteps;
            figures.scrollZones = true;
            pointAt(*menu, {menu->getWidth() / 2, menu->getHeight() - 4});
        }
        runMessageLoop(0.02);
    }
    figures.reachCpuSeconds = threadCpuSeconds() - cpuStart;
}

// Hovers the top scroll arrow for a second, then moves the pointer onto a row in the middle of the
// menu and watches for three seconds whether the rows still move.
void measureSelfScrolling(juce::Component& menu, MenuFigures& figures)
{
    if (!figures.scrollZones)
        return;
    pointAt(menu, {menu.getWidth() / 2, 3});
    runMessageLoop(1.0);
    pointAt(menu, menu.getLocalBounds().getCentre());
    runMessageLoop(0.2);

    const auto rows = rowsOf(menu);
    if (rows.empty())
        return;
    auto* watched = rows[rows.size() / 2].component;
    auto lastY = watched->getY();
    const auto start = wallSeconds();
    double lastMove = 0.0;
    while (wallSeconds() - start < 3.0)
    {
        runMessageLoop(0.02);
        if (watched->getY() != lastY)
        {
            lastY = watched->getY();
            lastMove = wallSeconds() - start;
        }
    }
    figures.selfScrollSeconds = lastMove;
}

MenuFigures measureMenu(K27CompressorAudioProcessor& processor, const juce::String& lastPreset)
{
    MenuFigures figures;
    BarWindow window(processor);
    runMessageLoop(0.5);

    openMenu(window, figures);
    if (auto* menu = deepestMenu())
        figures.layout = layoutOf(*menu, window.bar.getMenuLookAndFeel());
    closeMenus();

    openMenu(window, figures);
    if (auto* menu = deepestMenu())
        measureWheel(*menu, figures);
    closeMenus();

    openMenu(window, figures);
    measureReachingTheEnd(lastPreset, figures);
    if (auto* menu = deepestMenu(); menu != nullptr && menuWindows().size() == 1)
        measureSelfScrolling(*menu, figures);
    closeMenus();
    return figures;
}

void printMenuFigures(const MenuFigures& f)
{
    std::printf("  preset menu opened and painted: %.0f ms (message thread %.0f ms)\n", f.openMs, f.openCpuMs);
    std::printf("  layout: %d column(s), %d x %d pixels, headers %s, %d overlapping rows\n", f.layout.columns,
                f.layout.width, f.layout.height, f.layout.headersWhole ? "whole" : "cut", f.layout.overlappingRows);
    std::printf("  one wheel notch: message thread %.1f ms (%.1f ms wall)\n", f.wheelCpuMsPerNotch,
                f.wheelWallMsPerNotch);
    if (f.reachSeconds < 0.0)
        std::printf("  last preset not in view after %.0f s (message thread %.1f s)\n", reachTimeLimitSeconds,
                    f.reachCpuSeconds);
    else
        std::printf("  last preset in view after %.1f s, %d pointer move(s) (message thread %.2f s)\n", f.reachSeconds,
                    f.reachSteps, f.reachCpuSeconds);
    if (!f.scrollZones)
        std::printf("  no scroll arrows: the menu never scrolls\n");
    else if (f.selfScrollSeconds > 0.0)
        std::printf("  scrolled by itself for %.1f s after the pointer left the arrow\n", f.selfScrollSeconds);
    else
        std::printf("  stopped scrolling when the pointer left the arrow\n");
}

std::vector<int> parseCounts(int argc, char** argv)
{
    std::vector<int> counts{100, 1000, 3500};
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String(argv[i]) == "--counts")
        {
            counts.clear();
            for (const auto& text : juce::StringArray::fromTokens(argv[i + 1], ",", ""))
                counts.push_back(text.getIntValue());
        }
    return counts;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto home = makeTemporaryHome();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto hasDisplay = std::getenv("DISPLAY") != nullptr;
    if (hasDisplay)
        tolerateX11Errors();

    {
        K27CompressorAudioProcessor processor;
        const auto folder = home.getChildFile(".config/MorvekAudio/K27 Compressor/version_1.2.1/Presets");
        for (const auto count : parseCounts(argc, argv))
        {
            fillPresetFolder(folder, count);
            std::printf("%d user presets\n", count);

            {
                MenuBar bar;
                bar.setProcessor(&processor);
                juce::String suggestion;
                const auto suggest = medianMilliseconds([&] { suggestion = bar.getSuggestedPresetName(); });
                const auto menu = medianMilliseconds([&] { juce::ignoreUnused(bar.buildPresetsMenu()); });
                std::printf("  suggested name (%s): %.1f ms\n", suggestion.toRawUTF8(), suggest);
                std::printf("  preset menu built: %.1f ms\n", menu);
            }

            if (!hasDisplay)
            {
                std::printf("  dialog and menu on screen: not timed (no X display; run under xvfb-run)\n");
                continue;
            }

            const auto open = medianMilliseconds(
                [&]
                {
                    juce::Component editor;
                    editor.setSize(892, 572);
                    MenuBar bar;
                    editor.addAndMakeVisible(bar);
                    bar.setBounds(0, 0, 892, 57);
                    bar.setProcessor(&processor);
                    bar.showSaveDialog(); // closed again when the bar goes
                });
            std::printf("  Save dialog opened: %.1f ms\n", open);

            auto names = processor.getUserPresetNames();
            printMenuFigures(measureMenu(processor, names[names.size() - 1]));
            std::fflush(stdout);
        }
    }

    home.deleteRecursively();
    return 0;
}
