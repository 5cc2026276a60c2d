#include "editor/VUMeter.h"

#include <cmath>
#include <numeric>

namespace
{
constexpr float minimumDb = -40.0f;
constexpr float maximumDb = 9.0f;
constexpr float spanDb = 49.0f;
constexpr int lastFrame = 84;
constexpr int frameSize = 500;
constexpr int framesPerRow = 10;
} // namespace

VUMeter::VUMeter() : levelWindow(static_cast<size_t>(windowSize), 0.0f) {}

VUMeter::~VUMeter() = default;

void VUMeter::setImages(juce::Image lit, juce::Image unlit)
{
    if (lit != litImage)
        litImage = std::move(lit);
    if (unlit != unlitImage)
        unlitImage = std::move(unlit);
    repaint();
}

float VUMeter::sanitisedLevel(float level)
{
    // A level that is not a number rests the needle; infinities pin it to the ends of the scale
    // (both in one window would otherwise average to a NaN).
    if (std::isnan(level))
        return minimumDb;
    if (std::isinf(level))
        return level > 0.0f ? maximumDb : minimumDb;
    return level;
}

void VUMeter::pushLevel(float newLevelDb)
{
    if (levelWindow.empty())
    {
        levelDb = 0.0f;
        repaint();
        return;
    }

    levelWindow[static_cast<size_t>(writeIndex)] = sanitisedLevel(newLevelDb);
    const auto sum = std::accumulate(levelWindow.begin(), levelWindow.end(), 0.0f);
    levelDb = sum / static_cast<float>(levelWindow.size());
    writeIndex = (writeIndex + 1) % static_cast<int>(levelWindow.size());
    repaint();
}

void VUMeter::setPowered(bool isPowered)
{
    powered = isPowered;
    repaint();
}

int VUMeter::frameForLevel() const
{
    if (!powered)
        return 0;

    const auto v = juce::jlimit(minimumDb, maximumDb, levelDb);
    const auto frame = static_cast<int>(std::roundf((v - minimumDb) / spanDb * static_cast<float>(lastFrame)));
    return juce::jlimit(0, lastFrame, frame);
}

void VUMeter::paint(juce::Graphics& g)
{
    const auto& sheet = powered ? litImage : unlitImage;
    if (sheet.isNull())
        return;

    const auto frame = frameForLevel();
    const juce::Rectangle<int> source{frameSize * (frame % framesPerRow), frameSize * (frame / framesPerRow), frameSize,
                                      frameSize};
    g.drawImageWithin(sheet.getClippedImage(source), 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}
