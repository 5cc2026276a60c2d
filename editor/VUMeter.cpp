#include "editor/VUMeter.h"

#include "editor/MeterScale.h"

#include <cmath>
#include <numeric>

VUMeter::VUMeter() : levelWindow(static_cast<size_t>(windowSize), 0.0f)
{
    // A click on the meter gives the keyboard focus to nothing.
    setMouseClickGrabsKeyboardFocus(false);
}

VUMeter::~VUMeter() = default;

void VUMeter::setImages(juce::Image lit, juce::Image unlit)
{
    if (lit != litImage)
        litImage = std::move(lit);
    if (unlit != unlitImage)
        unlitImage = std::move(unlit);
    framePicture.invalidate();
    repaint();
}

float VUMeter::sanitisedLevel(float level)
{
    // A level that is not a number rests the needle; infinities pin it to the ends of the scale
    // (both in one window would otherwise average to a NaN).
    if (std::isnan(level))
        return MeterScale::minimumDb;
    if (std::isinf(level))
        return level > 0.0f ? MeterScale::maximumDb : MeterScale::minimumDb;
    return level;
}

void VUMeter::pushLevel(float newLevelDb)
{
    const auto shownFrame = frameForLevel();

    if (levelWindow.empty())
    {
        levelDb = 0.0f;
    }
    else
    {
        levelWindow[static_cast<size_t>(writeIndex)] = sanitisedLevel(newLevelDb);
        const auto sum = std::accumulate(levelWindow.begin(), levelWindow.end(), 0.0f);
        levelDb = sum / static_cast<float>(levelWindow.size());
        writeIndex = (writeIndex + 1) % static_cast<int>(levelWindow.size());
    }

    // The needle moves in whole frames: a level that keeps the frame leaves the picture as it is.
    if (frameForLevel() != shownFrame)
        repaint();
}

void VUMeter::setPowered(bool isPowered)
{
    if (isPowered == powered)
        return;
    powered = isPowered;
    repaint();
}

int VUMeter::frameForLevel() const
{
    return powered ? MeterScale::frameForDb(levelDb) : 0;
}

void VUMeter::paint(juce::Graphics& g)
{
    const auto& sheet = powered ? litImage : unlitImage;
    if (sheet.isNull())
        return;

    const auto frame = frameForLevel();
    const auto source = MeterScale::frameArea(frame);
    // Unpowered, the needle rests on frame 0 of the unlit sheet; powered, frame n of the lit one is key n + 1.
    const auto width = getWidth();
    const auto height = getHeight();
    framePicture.draw(g, getLocalBounds(), powered ? frame + 1 : 0,
                      [&sheet, source, width, height](juce::Graphics& pictureGraphics)
                      {
                          pictureGraphics.drawImageWithin(sheet.getClippedImage(source), 0, 0, width, height,
                                                          juce::RectanglePlacement::centred);
                      });
}
