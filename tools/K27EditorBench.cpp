// Opens the editor on the processor in a real window and measures what it costs on the message thread,
// idle and while another thread feeds programme through processBlock in real time, at the default size
// (the 100 % size on a 1920 x 1080 display) and at the largest size. Prints, per case: CPU % of the
// message thread, window paints per second and painted pixels per second, and the time of one full
// paint of the window (its image painted and handed to the X server) and of the same into an image.
//
// Last, the largest size as a VST3 host shows it: the editor in a child window of the host's window, the
// whole window exposed (as a window manager does when it uncovers the window), and the message-thread time
// of handling one expose against that of an empty window of the same size; then what each part of the
// editor costs of that paint.
//
// On Linux it needs an X display: xvfb-run -a -s "-screen 0 1920x1080x24" build/test/tools/k27_editor_bench
// The Windows build's runs under Wine (tools/wine-run.sh <prefix> k27_editor_bench.exe, on a display with a
// window manager); there the whole window is exposed through the system's invalidation of the window.
// With "--snapshots FOLDER" it writes pictures of the settled editor at both sizes instead; with
// "--exposes" it measures only the exposes. The default size follows the display size stored in the
// settings: run it with HOME set to an empty folder.

#if defined(__linux__)
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "editor/K27CompressorAudioProcessorEditor.h"
#include "engine/K27CompressorAudioProcessor.h"
#include "tests/support/X11ErrorTolerance.h"
#include "tools/BenchmarkClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#if JUCE_WINDOWS
#include <windows.h>
#endif

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double settleSeconds = 1.5;
constexpr double measureSeconds = 6.0;
constexpr int fullPaintRuns = 40;
constexpr double twoPi = 6.283185307179586;

using BenchmarkClock::processCpuSeconds;
using BenchmarkClock::threadCpuSeconds;
using BenchmarkClock::wallSeconds;

// Delivers messages, timers, X events and repaints for the given time, as a host's message loop would.
void runMessageLoop(double seconds)
{
    const auto end = wallSeconds() + seconds;
    while (wallSeconds() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
}

// Eight seconds of stereo programme, played in a loop: kick, snare, hats, a bass line and a pad, with a
// slow swell, so that the meters move as they do with music.
std::vector<std::vector<float>> makeProgramme()
{
    const int frames = static_cast<int>(sampleRate) * 8;
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<size_t>(frames)));
    std::uint32_t noiseState = 12345u;
    const auto noise = [&noiseState]
    {
        noiseState = noiseState * 1664525u + 1013904223u;
        return static_cast<double>(noiseState >> 8) / 8388608.0 - 1.0;
    };
    const double roots[4] = {55.0, 43.65, 49.0, 41.2};
    double bassPhase = 0.0, padPhase = 0.0;
    for (int n = 0; n < frames; ++n)
    {
        const double t = n / sampleRate;
        const double beat = t * 2.0;
        const double inBeat = (beat - std::floor(beat)) * 0.5;
        const int beatIndex = static_cast<int>(beat);
        const double root = roots[(beatIndex / 4) % 4];

        const double kick =
            0.9 * std::exp(-inBeat * 9.0) * std::sin(twoPi * (45.0 + 75.0 * std::exp(-inBeat * 30.0)) * inBeat);
        const double snare = beatIndex % 2 == 1 ? 0.35 * std::exp(-inBeat * 22.0) * noise() : 0.0;
        const double hat = 0.1 * std::exp(-std::fmod(t, 0.25) * 80.0) * noise();
        bassPhase += root / sampleRate;
        padPhase += root * 4.0 / sampleRate;
        const double bass = 0.25 * (std::sin(twoPi * bassPhase) + 0.5 * std::sin(twoPi * 2.0 * bassPhase));
        const double pad = 0.08 * std::sin(twoPi * padPhase);
        const double swell = 0.6 + 0.4 * std::sin(twoPi * t / 8.0);

        channels[0][static_cast<size_t>(n)] = static_cast<float>(swell * (kick + snare + bass + 0.8 * hat + pad) * 0.6);
        channels[1][static_cast<size_t>(n)] = static_cast<float>(swell * (kick + snare + bass + 1.2 * hat - pad) * 0.6);
    }
    return channels;
}

// Feeds the programme through processBlock in blocks of 512 samples, one block per 10.7 ms of real time.
class AudioFeeder
{
public:
    explicit AudioFeeder(K27CompressorAudioProcessor& p) : processor(p), programme(makeProgramme()) {}
    ~AudioFeeder() { stop(); }

    void start()
    {
        running = true;
        thread = std::thread([this] { run(); });
    }

    void stop()
    {
        if (!thread.joinable())
            return;
        running = false;
        thread.join();
    }

    // CPU % of the audio thread over its last run.
    double cpuPercent() const { return cpuShare * 100.0; }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        const auto length = programme[0].size();
        size_t position = 0;
        const auto period = std::chrono::duration<double>(blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = wallSeconds();
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(ch, i,
                                     programme[static_cast<size_t>(ch)][(position + static_cast<size_t>(i)) % length]);
            position = (position + blockSize) % length;
            processor.processBlock(buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        cpuShare = (threadCpuSeconds() - cpuStart) / (wallSeconds() - wallStart);
    }

    K27CompressorAudioProcessor& processor;
    std::vector<std::vector<float>> programme;
    std::atomic<bool> running{false};
    std::thread thread;
    double cpuShare = 0.0;
};

// An empty component in front of everything in the window: every paint of the window paints it last,
// with the area being painted as its clip. It counts the paints, the pixels painted and the full paints.
class PaintCounter : public juce::Component
{
public:
    PaintCounter() { setInterceptsMouseClicks(false, false); }

    // Puts it in front of everything else in the window.
    void wrap(juce::Component& window)
    {
        window.addAndMakeVisible(*this);
        setBounds(window.getLocalBounds());
    }

    void paint(juce::Graphics& g) override
    {
        ++paints;
        const auto clip = g.getClipBounds();
        pixels += static_cast<double>(clip.getWidth()) * clip.getHeight();
        if (clip == getLocalBounds())
            ++fullPaints;
    }

    long paints = 0;
    double pixels = 0.0;
    long fullPaints = 0;
};

struct LoopFigures
{
    double processCpuPercent; // every thread of the process
    double messageCpuPercent;
    double paintsPerSecond;
    double megapixelsPerSecond;
};

LoopFigures measureLoop(PaintCounter* counter)
{
    const auto paintsBefore = counter != nullptr ? counter->paints : 0;
    const auto pixelsBefore = counter != nullptr ? counter->pixels : 0.0;
    const auto processBefore = processCpuSeconds();
    const auto cpuBefore = threadCpuSeconds();
    const auto wallBefore = wallSeconds();
    runMessageLoop(measureSeconds);
    const auto wall = wallSeconds() - wallBefore;
    const auto cpu = threadCpuSeconds() - cpuBefore;
    const auto process = (processCpuSeconds() - processBefore) / wall * 100.0;
    if (counter == nullptr)
        return {process, cpu / wall * 100.0, 0.0, 0.0};
    return {process, cpu / wall * 100.0, static_cast<double>(counter->paints - paintsBefore) / wall,
            (counter->pixels - pixelsBefore) / wall / 1e6};
}

struct PaintTimes
{
    double windowMedianMs;
    double renderMedianMs;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Full repaints of the window as the window system does them (painting the window's image and handing it
// to the X server), and the same rendering into an image of the window's size.
PaintTimes measureFullPaint(juce::Component& window, PaintCounter& counter)
{
    std::vector<double> windowTimes;
    auto* peer = window.getPeer();
    for (int run = 0; run < fullPaintRuns && peer != nullptr; ++run)
    {
        runMessageLoop(0.05); // the server has taken the last image
        const auto fullPaintsBefore = counter.fullPaints;
        window.repaint();
        const auto start = wallSeconds();
        peer->performAnyPendingRepaintsNow();
        if (counter.fullPaints > fullPaintsBefore)
            windowTimes.push_back((wallSeconds() - start) * 1000.0);
    }

    std::vector<double> renderTimes;
    juce::Image image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    for (int run = 0; run < fullPaintRuns; ++run)
    {
        juce::Graphics g(image);
        const auto start = wallSeconds();
        window.paintEntireComponent(g, false);
        renderTimes.push_back((wallSeconds() - start) * 1000.0);
    }
    return {windowTimes.empty() ? -1.0 : median(windowTimes), median(renderTimes)};
}

struct SizeCase
{
    const char* name;
    int savedWidth; // 0: the default size computed for the display
    int savedHeight;
};

void printLoop(const char* what, const LoopFigures& f)
{
    std::printf("  %-22s message thread %5.1f %% CPU (process %5.1f %%), %6.1f paints/s, %6.2f Mpixel/s painted\n",
                what, f.messageCpuPercent, f.processCpuPercent, f.paintsPerSecond, f.megapixelsPerSecond);
}

void runCase(K27CompressorAudioProcessor& processor, AudioFeeder& feeder, const SizeCase& sizeCase,
             double baselineWithAudio)
{
    processor.savedWindowSizeSet = sizeCase.savedWidth > 0;
    processor.savedWindowWidth = static_cast<float>(sizeCase.savedWidth);
    processor.savedWindowHeight = static_cast<float>(sizeCase.savedHeight);

    auto editor = std::make_unique<K27CompressorAudioProcessorEditor>(
        processor, [](juce::Rectangle<int>) { return juce::Rectangle<int>(0, 0, 1920, 1080); });
    PaintCounter counter;
    counter.wrap(*editor);
    // An opaque window, as the VST3 wrapper makes the one that holds the editor.
    editor->setOpaque(true);
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setTopLeftPosition(0, 0);
    editor->setVisible(true);

    std::printf("%s: %d x %d\n", sizeCase.name, editor->getWidth(), editor->getHeight());
    runMessageLoop(settleSeconds);
    printLoop("idle", measureLoop(&counter));

    feeder.start();
    runMessageLoop(settleSeconds);
    const auto withAudio = measureLoop(&counter);
    feeder.stop();
    printLoop("with audio", withAudio);
    std::printf("  %-22s editor adds %5.1f %% CPU on the message thread (audio thread %.1f %%)\n", "",
                withAudio.messageCpuPercent - baselineWithAudio, feeder.cpuPercent());

    const auto times = measureFullPaint(*editor, counter);
    std::printf("  %-22s %6.2f ms in the window, %6.2f ms into an image\n", "full paint", times.windowMedianMs,
                times.renderMedianMs);

    editor->removeFromDesktop();
    editor.reset();
    runMessageLoop(0.3);
}
// A host's window: a plain top-level window holding the plug-in's window as a child of its own, as a
// VST3 host's window holds the one the wrapper creates.
class HostWindow : public juce::Component
{
public:
    HostWindow(int width, int height)
    {
        setSize(width, height);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        setTopLeftPosition(0, 0);
        setVisible(true);
    }

    ~HostWindow() override { removeFromDesktop(); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    // Puts the content into a window of its own inside this one.
    void embed(juce::Component& content)
    {
        content.setTopLeftPosition(0, 0);
        content.setOpaque(true);
        content.addToDesktop(0, getPeer()->getNativeHandle());
        content.setVisible(true);
    }
};

// What a host shows when the plug-in draws nothing: its window filled black.
class EmptyContent : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

// Asks the X server to expose the whole window, as it does when a window manager uncovers it (on Windows,
// the system invalidates the whole window).
void exposeWholeWindow(juce::Component& content)
{
#if JUCE_WINDOWS
    if (auto* peer = content.getPeer())
        InvalidateRect(static_cast<HWND>(peer->getNativeHandle()), nullptr, FALSE);
#else
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = content.getPeer();
    if (system == nullptr || peer == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    const auto window = reinterpret_cast<::Window>(peer->getNativeHandle());
    juce::XWindowSystemUtilities::ScopedXLock lock;
    x->xClearArea(system->getDisplay(), window, 0, 0, 0, 0, True);
    x->xFlush(system->getDisplay());
#endif
}

// The message-thread time of one expose of the whole window: from the request until the window has
// been painted whole and nothing is left to do. Median of the runs, in milliseconds.
double exposeMilliseconds(juce::Component& content, PaintCounter& counter)
{
    std::vector<double> times;
    for (int run = 0; run < fullPaintRuns; ++run)
    {
        runMessageLoop(0.1);
        const auto paintsBefore = counter.fullPaints;
        const auto cpuStart = threadCpuSeconds();
        exposeWholeWindow(content);
        const auto end = wallSeconds() + 2.0;
        while (counter.fullPaints == paintsBefore && wallSeconds() < end)
            juce::dispatchNextMessageOnSystemQueue(true);
        // The blit and whatever the paint left queued.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (counter.fullPaints > paintsBefore)
            times.push_back((threadCpuSeconds() - cpuStart) * 1000.0);
    }
    return times.empty() ? -1.0 : median(times);
}

// The time of painting each part of the editor (with what lies inside it) into an image of the window's
// size, grouped by kind of part; "panel" is what the panel draws itself.
void printPaintBreakdown(juce::Component& editor)
{
    std::map<std::string, double> partMs;
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const auto timePart = [&image](juce::Component& part, juce::Point<int> origin)
    {
        std::vector<double> times;
        for (int run = 0; run < fullPaintRuns; ++run)
        {
            juce::Graphics g(image);
            g.setOrigin(origin);
            const auto start = wallSeconds();
            part.paintEntireComponent(g, false);
            times.push_back((wallSeconds() - start) * 1000.0);
        }
        return median(times);
    };

    double whole = timePart(editor, {});
    for (auto* part : editor.getChildren())
    {
        if (part->getNumChildComponents() == 0 || dynamic_cast<K27GUI*>(part) == nullptr)
        {
            partMs[dynamic_cast<MenuBar*>(part) != nullptr ? "preset bar" : "other"] +=
                timePart(*part, part->getPosition());
            continue;
        }
        double children = 0.0;
        for (auto* child : part->getChildren())
        {
            if (!child->isVisible())
                continue;
            const auto ms = timePart(*child, part->getPosition() + child->getPosition());
            children += ms;
            std::string kind = typeid(*child).name();
            if (dynamic_cast<SpriteKnob*>(child) != nullptr)
                kind = "10 knobs";
            else if (dynamic_cast<juce::Label*>(child) != nullptr)
                kind = "10 value labels";
            else if (dynamic_cast<VUMeter*>(child) != nullptr)
                kind = "2 meters";
            else if (dynamic_cast<ToggleSwitch*>(child) != nullptr)
                kind = "6 switches";
            else if (dynamic_cast<ImageTextButton*>(child) != nullptr)
                kind = "4 character buttons";
            else if (dynamic_cast<ImagePowerButton*>(child) != nullptr)
                kind = "power button";
            partMs[kind] += ms;
        }
        partMs["panel"] += timePart(*part, part->getPosition()) - children;
    }

    std::printf("  %-22s %6.2f ms into an image:", "parts of that paint", whole);
    for (const auto& [kind, ms] : partMs)
        std::printf(" %s %.2f,", kind.c_str(), ms);
    std::printf("\n");
}

void runExposeCase(K27CompressorAudioProcessor& processor, const SizeCase& sizeCase)
{
    processor.savedWindowSizeSet = true;
    processor.savedWindowWidth = static_cast<float>(sizeCase.savedWidth);
    processor.savedWindowHeight = static_cast<float>(sizeCase.savedHeight);
    auto editor = std::make_unique<K27CompressorAudioProcessorEditor>(
        processor, [](juce::Rectangle<int>) { return juce::Rectangle<int>(0, 0, 1920, 1080); });
    HostWindow host(editor->getWidth(), editor->getHeight());
    PaintCounter editorCounter;
    editorCounter.wrap(*editor);
    host.embed(*editor);

    EmptyContent empty;
    empty.setSize(editor->getWidth(), editor->getHeight());
    PaintCounter emptyCounter;
    emptyCounter.wrap(empty);

    std::printf("%s in a host's window: %d x %d, whole window exposed, medians of %d\n", sizeCase.name,
                editor->getWidth(), editor->getHeight(), fullPaintRuns);
    runMessageLoop(settleSeconds);
    const auto editorMs = exposeMilliseconds(*editor, editorCounter);
    editor->removeFromDesktop();
    runMessageLoop(0.3);

    host.embed(empty);
    runMessageLoop(settleSeconds);
    const auto emptyMs = exposeMilliseconds(empty, emptyCounter);
    empty.removeFromDesktop();

    std::printf("  %-22s editor %6.2f ms, empty window %6.2f ms: the editor adds %6.2f ms\n",
                "one expose, message thread", editorMs, emptyMs, editorMs - emptyMs);
    printPaintBreakdown(*editor);
    editor.reset();
    runMessageLoop(0.3);
}

// Pictures of the settled editor, powered and unpowered, written as PNG files into the folder: the
// reference for checking that a change to the painting leaves the picture as it was.
void writeSnapshots(K27CompressorAudioProcessor& processor, const SizeCase& sizeCase, const juce::File& folder)
{
    processor.savedWindowSizeSet = sizeCase.savedWidth > 0;
    processor.savedWindowWidth = static_cast<float>(sizeCase.savedWidth);
    processor.savedWindowHeight = static_cast<float>(sizeCase.savedHeight);
    auto editor = std::make_unique<K27CompressorAudioProcessorEditor>(
        processor, [](juce::Rectangle<int>) { return juce::Rectangle<int>(0, 0, 1920, 1080); });
    editor->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible(true);

    auto* power = processor.valueTreeState.getParameter(ParamIDs::power);
    for (const auto powered : {true, false})
    {
        power->setValueNotifyingHost(powered ? 1.0f : 0.0f);
        runMessageLoop(settleSeconds);
        const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
        const auto file = folder.getChildFile(juce::String(editor->getWidth()) + "x" +
                                              juce::String(editor->getHeight()) + (powered ? "-on" : "-off") + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        std::printf("wrote %s\n", file.getFullPathName().toRawUTF8());
    }
    power->setValueNotifyingHost(1.0f);
    editor->removeFromDesktop();
}
} // namespace

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    tolerateX11Errors();
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::fprintf(stderr, "k27_editor_bench needs an X display (run it under xvfb-run)\n");
        return 1;
    }

    K27CompressorAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    const SizeCase sizes[] = {{"default size", 0, 0}, {"largest size", 1780, 1141}};
    if (argc == 2 && juce::String(argv[1]) == "--exposes")
    {
        runExposeCase(processor, sizes[1]);
        return 0;
    }
    if (argc == 3 && juce::String(argv[1]) == "--snapshots")
    {
        const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
        folder.createDirectory();
        for (const auto& sizeCase : sizes)
            writeSnapshots(processor, sizeCase, folder);
        return 0;
    }

    AudioFeeder feeder(processor);
    std::printf("K27 editor bench: %.0f s per measurement, audio in blocks of %d at %.0f Hz, medians of %d full "
                "paints\n",
                measureSeconds, blockSize, sampleRate, fullPaintRuns);

    // What the process does idle and the message thread with audio running, with no editor open (the
    // parameter tree's timer).
    const auto idle = measureLoop(nullptr);
    std::printf("no editor, idle: message thread %.1f %% CPU (process %.1f %%)\n", idle.messageCpuPercent,
                idle.processCpuPercent);
    feeder.start();
    runMessageLoop(settleSeconds);
    const auto baseline = measureLoop(nullptr);
    feeder.stop();
    std::printf("no editor, with audio: message thread %.1f %% CPU (audio thread %.1f %%)\n",
                baseline.messageCpuPercent, feeder.cpuPercent());

    for (const auto& sizeCase : sizes)
        runCase(processor, feeder, sizeCase, baseline.messageCpuPercent);
    runExposeCase(processor, sizes[1]);
    return 0;
}
