/*
 * Draws a rotary slider as eleven tick marks with one frame of a knob sprite sheet over them, the
 * frame chosen from the slider's value. paint turns the value into a proportion, and frameIndexFor
 * turns that into a frame index, which is also the key of the CachedPicture. A value that stays on
 * the same frame therefore reuses the picture. Until setSpriteSheet runs, frameWidth and
 * frameHeight are 0 and canDrawFrames fails, so only the ticks are drawn.
 */
#include "editor/SpriteKnob.h"

#include <cmath>

namespace
{
constexpr int sheetFrameSize = 200;
constexpr int sheetFrameCount = 301;
constexpr int sheetFramesPerRow = 10;

constexpr int tickCount = 11;
constexpr float tickSweep = 5.235988f;    // 300 degrees
constexpr float tickStart = -2.617994f;   // -150 degrees from straight up
constexpr float quarterTurn = 1.5707964f; // from "up" to the positive x axis
// The fitted frame is drawn at 90% of its fitted size, centred in it.
constexpr float frameScale = 0.9f;
} // namespace

SpriteKnob::SpriteKnob()
{
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // The slider draws no text of its own.
    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // A click gives the keyboard focus to nothing, and none to a control that shows no focus.
    setMouseClickGrabsKeyboardFocus(false);
}

SpriteKnob::~SpriteKnob() = default;

void SpriteKnob::setSpriteSheet(juce::Image sheet)
{
    if (sheet != spriteSheet)
        spriteSheet = std::move(sheet);
    // Invalidated even when the same sheet is passed again, so the next paint always rebuilds the
    // picture.
    picture.invalidate();

    // The frame layout is fixed to the sheet format, whatever image was passed; an image smaller
    // than that layout draws no frame.
    frameWidth = sheetFrameSize;
    frameHeight = sheetFrameSize;
    frameCount = sheetFrameCount;
    framesPerRow = sheetFramesPerRow;
    repaint();
}

void SpriteKnob::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // A zero-sized knob paints nothing, which also keeps the aspect division in drawSpriteFrame
    // from dividing by a zero height.
    if (w <= 0.0f || h <= 0.0f)
        return;

    // jlimit passes a NaN through unchanged, and frameIndexFor then turns it into frame 0.
    const auto proportion = juce::jlimit(0.0f, 1.0f, static_cast<float>(valueToProportionOfLength(getValue())));
    // -1 means no frame: the picture then holds only the ticks, under a key that no real frame
    // uses.
    const auto frame = canDrawFrames() ? frameIndexFor(proportion) : -1;

    picture.draw(g, getLocalBounds(), frame,
                 [this, w, h, frame](juce::Graphics& pictureGraphics)
                 {
                     drawTickMarks(pictureGraphics, w, h);
                     // The frame at full opacity, not at the ticks' alpha.
                     juce::Graphics::ScopedSaveState saved(pictureGraphics);
                     pictureGraphics.setOpacity(1.0f);
                     drawSpriteFrame(pictureGraphics, {0.0f, 0.0f, w, h}, frame);
                 });
}

void SpriteKnob::drawTickMarks(juce::Graphics& g, float width, float height) const
{
    const auto side = juce::jmin(width, height);
    const auto cx = width / 2.0f;
    const auto cy = height / 2.0f;
    // For a knob 100 px on its shorter side, ticks start at 45 px from the centre, and major ticks
    // end at 51 px.
    const auto radius = side * 0.42f + 3.0f;

    for (int i = 0; i < tickCount; ++i)
    {
        // Angles run from -150 to +150 degrees measured from straight up. The quarter turn
        // converts them to the screen's convention, where 0 points along +x and y grows downward.
        // So i = 0 gives -240 degrees (lower left), i = 5 gives -90 degrees (straight up) and i =
        // 10 gives 60 degrees (lower right).
        const auto angle = static_cast<float>(i) / 10.0f * tickSweep + tickStart - quarterTurn;
        // Ticks 0, 5 and 10, at both ends and the top, are longer, thicker and more opaque.
        const bool major = i % 5 == 0;
        const auto length = major ? 6.0f : 3.5f;
        const auto c = std::cos(angle);
        const auto s = std::sin(angle);

        g.setColour(juce::Colour(major ? 0xa8c8c8c8u : 0x88c8c8c8u));
        g.drawLine(cx + c * radius, cy + s * radius, cx + c * (radius + length), cy + s * (radius + length),
                   major ? 1.2f : 1.0f);
    }
}

int SpriteKnob::frameIndexFor(float proportion) const
{
    // A proportion that is not a number (a degenerate range) shows the minimum.
    const auto p = std::isfinite(proportion) ? juce::jlimit(0.0f, 1.0f, proportion) : 0.0f;
    // With 301 frames, a proportion of 0.5 gives frame 150 and 1.0 gives frame 300.
    const auto index = static_cast<int>(std::roundf(static_cast<float>(frameCount - 1) * p));
    return juce::jlimit(0, frameCount - 1, index);
}

juce::Rectangle<int> SpriteKnob::sourceRectForFrame(int index) const
{
    // Frames are laid out row by row, ten to a row: frame 123 lies in column 3 of row 12, at (600,
    // 2400).
    return {frameWidth * (index % framesPerRow), frameHeight * (index / framesPerRow), frameWidth, frameHeight};
}

bool SpriteKnob::canDrawFrames() const
{
    return spriteSheet.isValid() && frameWidth > 0 && frameHeight > 0 && frameCount > 0 && framesPerRow > 0;
}

void SpriteKnob::drawSpriteFrame(juce::Graphics& g, juce::Rectangle<float> area, int frame) const
{
    if (frame < 0)
        return;
    const auto source = sourceRectForFrame(frame);
    // A frame that would reach past the sheet's edge draws nothing rather than a partial frame.
    if (!spriteSheet.getBounds().contains(source))
        return;

    // The frame's aspect is fitted into the area and centred: a 300 x 200 area takes a 200 x 200
    // frame at x = 50.
    const auto aspect = static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
    const bool areaIsWider = area.getWidth() / area.getHeight() > aspect;
    const auto fittedWidth = areaIsWider ? area.getHeight() * aspect : area.getWidth();
    const auto fittedHeight = areaIsWider ? area.getHeight() : area.getWidth() / aspect;
    const auto fittedX = area.getX() + (area.getWidth() - fittedWidth) / 2.0f;
    const auto fittedY = area.getY() + (area.getHeight() - fittedHeight) / 2.0f;

    // Then it is shrunk to 90%: 180 x 180 at x = 60, y = 10 in that example.
    const auto width = fittedWidth * frameScale;
    const auto height = fittedHeight * frameScale;
    const auto x = fittedX + (fittedWidth - width) / 2.0f;
    const auto y = fittedY + (fittedHeight - height) / 2.0f;

    g.drawImageWithin(spriteSheet.getClippedImage(source), juce::roundToInt(x), juce::roundToInt(y),
                      juce::roundToInt(width), juce::roundToInt(height), juce::RectanglePlacement::centred);
}
