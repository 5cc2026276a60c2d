#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// The needle meters' scale: the level in dB that each frame of the meter sprite sheets shows. The meter
// widget picks its frame with it and the artwork generator prints the scale and turns the needle with it,
// so that the needle always points at the level it shows. The needle's angle is linear in the frame
// number, from its left rest (frame 0, -40 dB) to the right end of the scale (frame 84, +9 dB).
namespace MeterScale
{
constexpr float minimumDb = -40.0f;
constexpr float maximumDb = 9.0f;
constexpr float spanDb = maximumDb - minimumDb;

constexpr int frameCount = 85;
constexpr int lastFrame = frameCount - 1;

// Frames of 500 x 500 pixels, ten to a row, row by row from the top left.
constexpr int frameSize = 500;
constexpr int framesPerRow = 10;
constexpr int sheetWidth = frameSize * framesPerRow;
constexpr int sheetHeight = frameSize * ((frameCount + framesPerRow - 1) / framesPerRow);

// The frame that shows the level: levels beyond the scale show its ends.
inline int frameForDb(float db)
{
    const auto v = juce::jlimit(minimumDb, maximumDb, db);
    const auto frame = static_cast<int>(std::roundf((v - minimumDb) / spanDb * static_cast<float>(lastFrame)));
    return juce::jlimit(0, lastFrame, frame);
}

// Where a frame lies on the scale, as a source rectangle of the sheet.
inline juce::Rectangle<int> frameArea(int frame)
{
    return {frameSize * (frame % framesPerRow), frameSize * (frame / framesPerRow), frameSize, frameSize};
}
} // namespace MeterScale
