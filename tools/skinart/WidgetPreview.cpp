/*
 * Renders one preview image by building the editor's own widgets as temporaries, loading them with
 * the embedded skin images, and painting each into a rectangle of a single Graphics context.
 * render fills the canvas, then calls drawPanel followed by the four state rows, passing each row
 * its top y coordinate. The row tops are spaced so that no row overlaps the one above it and the
 * last row ends inside the 1206-pixel height. Every widget helper goes through paintAt, and each
 * widget is destroyed once its helper returns.
 */
#include "skinart/WidgetPreview.h"

#include "editor/ImagePowerButton.h"
#include "editor/ImageTextButton.h"
#include "editor/PanelFont.h"
#include "editor/SkinImages.h"
#include "editor/SpriteKnob.h"
#include "editor/ToggleSwitch.h"
#include "editor/VUMeter.h"

#include <array>

namespace
{
constexpr juce::uint32 panelFill = 0xff19120d;
constexpr float panelWidth = 1000.0f;
constexpr float panelHeight = 577.0f;

// Bounds are set before painting so the widget's paint code sees its final size. The saved state
// restores the clip and origin when the function returns, so one widget's clip never limits the
// next drawing. Moving the origin lets the widget paint in its own coordinates from (0, 0).
void paintAt(juce::Graphics& g, juce::Component& widget, juce::Rectangle<int> bounds)
{
    widget.setBounds(bounds);
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(bounds);
    g.setOrigin(bounds.getPosition());
    g.setColour(juce::Colours::black); // a widget starts from an opaque state, as when its parent paints it
    widget.paintEntireComponent(g, false);
}

void drawKnob(juce::Graphics& g, double proportion, juce::Rectangle<int> bounds)
{
    SpriteKnob knob;
    knob.setRange(0.0, 1.0);
    knob.setValue(proportion, juce::dontSendNotification);
    knob.setSpriteSheet(SkinImages::knobSheet());
    paintAt(g, knob, bounds);
}

void drawMeter(juce::Graphics& g, float levelDb, bool powered, juce::Rectangle<int> bounds)
{
    VUMeter meter;
    meter.setImages(SkinImages::meterLitSheet(), SkinImages::meterUnlitSheet());
    for (int i = 0; i < 3; ++i)
        meter.pushLevel(levelDb);
    meter.setPowered(powered);
    paintAt(g, meter, bounds);
}

void drawTextButton(juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Button::ButtonState state,
                    juce::Rectangle<int> bounds)
{
    ImageTextButton button("Button");
    button.setButtonText(text);
    button.loadFaceImage();
    button.setTextColour(colour);
    // The caption height follows the button height; for example, a 40-pixel button gets 18-pixel
    // text.
    button.setTextHeight(static_cast<float>(bounds.getHeight()) * 0.45f);
    button.setState(state);
    paintAt(g, button, bounds);
}

void drawPowerButton(juce::Graphics& g, bool on, bool enabled, juce::Rectangle<int> bounds)
{
    ImagePowerButton button("PowerButton");
    button.setFaceImage(SkinImages::buttonFace());
    button.setToggleState(on, juce::dontSendNotification);
    button.setLampColour(juce::Colour(0xfaffffff));
    button.setEnabled(enabled);
    paintAt(g, button, bounds);
}

void drawSwitch(juce::Graphics& g, const SkinImages::SwitchPair& pair, bool on, juce::Rectangle<int> bounds)
{
    ToggleSwitch toggle("Button");
    toggle.setImages(pair.off.data, pair.off.size, pair.on.data, pair.on.size);
    toggle.setToggleState(on, juce::dontSendNotification);
    paintAt(g, toggle, bounds);
}

void drawCaption(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour,
                 float fontHeight, juce::Justification justification)
{
    g.setColour(colour);
    g.setFont(PanelFont::bold(fontHeight));
    g.drawText(text, area, justification, true);
}

void drawRowLabel(juce::Graphics& g, const juce::String& text, int top)
{
    drawCaption(g, text, {12, top, 600, 18}, juce::Colour(0xc8ffffff), 14.0f, juce::Justification::centredLeft);
}
} // namespace

void WidgetPreview::drawPanel(juce::Graphics& g)
{
    // Positions as the panel lays out its controls at 1000 x 577.
    const auto margin = panelHeight * 0.02f;
    // The margin is 577 × 0.02 = 11.54, so the background is stretched into a 976.92 × 553.92 area
    // inset by that amount on every side.
    g.drawImage(SkinImages::panelBackground(), {margin, margin, panelWidth - 2 * margin, panelHeight - 2 * margin},
                juce::RectanglePlacement::stretchToFit);

    const std::array<const char*, 10> knobCaptions{"INPUT",  "THRESHOLD", "RATIO",       "DRIVE",  "OUTPUT",
                                                   "ATTACK", "RELEASE",   "STEREO LINK", "SC HPF", "MIX"};
    const std::array<double, 10> knobValues{0.5, 0.3, 0.25, 0.6, 0.5, 0.1, 0.4, 1.0, 0.0, 0.75};
    for (int i = 0; i < 10; ++i)
    {
        // Five columns 137 pixels apart (x = 55, 192, 329, 466, 603), with the first five knobs in
        // the row at y 264 and the rest at 424.
        const auto x = 55 + 137 * (i % 5);
        const auto y = i < 5 ? 264 : 424;
        // The translucent ellipse is drawn before the knob so that it lies underneath it as a
        // shadow, offset down and to the right of the knob's face.
        g.setColour(juce::Colour(0x19000000));
        g.fillEllipse(static_cast<float>(x) + 14.4f, static_cast<float>(y) + 18.9f, 72.0f, 72.0f);
        drawKnob(g, knobValues[static_cast<size_t>(i)], {x, y, 90, 90});
        // The 125-pixel caption starts 18 pixels left of the knob, so its centre (x + 44.5) sits
        // almost over the 90-pixel knob's centre (x + 45), 18 pixels above it.
        drawCaption(g, knobCaptions[static_cast<size_t>(i)], {x - 18, y - 18, 125, 17}, juce::Colours::white, 13.85f,
                    juce::Justification::centred);
    }

    // These shadow panels are filled before the meters so the meters paint over them.
    g.setColour(juce::Colour(0x19000000));
    g.fillRoundedRectangle(786.8f, 179.8f, 163.2f, 161.5f, 8.16f);
    g.fillRoundedRectangle(786.8f, 369.8f, 163.2f, 161.5f, 8.16f);
    drawMeter(g, -6.0f, true, {780, 173, 170, 170});
    drawMeter(g, 3.0f, true, {780, 363, 170, 170});

    const std::array<const char*, 4> characters{"Clean", "Warm", "Rich", "Hot"};
    // Buttons are placed 87 pixels apart starting at x 55; only index 1, "Warm", gets a different
    // text colour from the others.
    for (int i = 0; i < 4; ++i)
        drawTextButton(g, characters[static_cast<size_t>(i)], juce::Colour(i == 1 ? 0xffd6a05a : 0xffffffff),
                       juce::Button::buttonNormal, {55 + 87 * i, 173, 82, 40});
    drawPowerButton(g, true, true, {888, 46, 56, 56});

    const std::array<const char*, 6> switchCaptions{"Ext SC",   "SC HPF",      "Auto Gain",
                                                    "Auto Rel", "Transformer", "Soft Clip"};
    const std::array<int, 6> switchX{440, 488, 536, 584, 632, 681};
    const std::array<bool, 6> styleA{true, true, false, false, true, false};
    for (size_t i = 0; i < 6; ++i)
    {
        // Even indices are on, so Ext SC, Auto Gain and Transformer show on and the other three
        // show off.
        const bool on = i % 2 == 0;
        drawSwitch(g, styleA[i] ? SkinImages::switchStyleA() : SkinImages::switchStyleB(), on,
                   {switchX[i], 162, 44, 44});
        // The caption starts at y 197, inside the switch's 162 to 206 span, so it crosses the
        // switch's bottom edge. It uses a dimmer colour when the switch is off.
        drawCaption(g, switchCaptions[i], {switchX[i] - 11, 197, 66, 17}, juce::Colour(on ? 0xffffffff : 0xaaffffff),
                    9.26f, juce::Justification::centred);
    }

    // The product gives a section caption height of about 21.3 pixels.
    const auto sectionFont = 0.23f * 92.597f;
    drawCaption(g, "Character", {180, 129, 200, 57}, juce::Colour(0xc8ffffff), sectionFont,
                juce::Justification::centredLeft);
    drawCaption(g, "Circuit", {550, 129, 200, 57}, juce::Colour(0xc8ffffff), sectionFont,
                juce::Justification::centredLeft);
    drawCaption(g, "Input", {840, 130, 200, 57}, juce::Colour(0xc8ffffff), sectionFont,
                juce::Justification::centredLeft);
    drawCaption(g, "Output", {830, 324, 200, 57}, juce::Colour(0xc8ffffff), sectionFont,
                juce::Justification::centredLeft);
}

void WidgetPreview::drawKnobStates(juce::Graphics& g, int top)
{
    drawRowLabel(g, "Knob at 0, 0.25, 0.5, 0.75, 1 (90 px) and at 0.5 (180 px)", top);
    // 0.25 × i yields the proportions 0, 0.25, 0.5, 0.75 and 1 in slots 100 pixels apart, leaving
    // room at x 512 for the 180-pixel knob.
    for (int i = 0; i < 5; ++i)
        drawKnob(g, 0.25 * i, {12 + 100 * i, top + 24, 90, 90});
    drawKnob(g, 0.5, {512, top + 24, 180, 180});
}

void WidgetPreview::drawButtonStates(juce::Graphics& g, int top)
{
    drawRowLabel(g, "Button normal, mouse over, held down; power on, off, disabled", top);
    drawTextButton(g, "Clean", juce::Colours::white, juce::Button::buttonNormal, {12, top + 24, 82, 40});
    drawTextButton(g, "Warm", juce::Colours::white, juce::Button::buttonOver, {104, top + 24, 82, 40});
    drawTextButton(g, "Rich", juce::Colours::white, juce::Button::buttonDown, {196, top + 24, 82, 40});
    // The power buttons start 8 pixels higher than the text buttons, so their 56-pixel height and
    // the buttons' 40-pixel height share the centre line top + 44.
    drawPowerButton(g, true, true, {300, top + 16, 56, 56});
    drawPowerButton(g, false, true, {366, top + 16, 56, 56});
    drawPowerButton(g, true, false, {432, top + 16, 56, 56});
}

void WidgetPreview::drawMeterStates(juce::Graphics& g, int top)
{
    drawRowLabel(g, "Meter lit at -40, -20, -10, 0 and +9 dB; unlit at 0 dB", top);
    const std::array<float, 5> levels{-40.0f, -20.0f, -10.0f, 0.0f, 9.0f};
    // The lit meters sit 164 pixels apart from x 12 to 668, and the unlit one is placed after them
    // at x 832.
    for (size_t i = 0; i < levels.size(); ++i)
        drawMeter(g, levels[i], true, {12 + 164 * static_cast<int>(i), top + 24, 156, 156});
    drawMeter(g, 0.0f, false, {832, top + 24, 156, 156});
}

void WidgetPreview::drawSwitchStates(juce::Graphics& g, int top)
{
    drawRowLabel(g, "Switch style A off, on; style B off, on (44 px and 100 px)", top);
    const std::array<bool, 4> isA{true, true, false, false};
    for (int i = 0; i < 4; ++i)
    {
        const auto pair = isA[static_cast<size_t>(i)] ? SkinImages::switchStyleA() : SkinImages::switchStyleB();
        // Odd indices are on, so each style appears as an off/on pair. The small copies are 54
        // pixels apart and the 100-pixel copies start at x 250, 110 pixels apart.
        drawSwitch(g, pair, i % 2 == 1, {12 + 54 * i, top + 24, 44, 44});
        drawSwitch(g, pair, i % 2 == 1, {250 + 110 * i, top + 24, 100, 100});
    }
}

juce::Image WidgetPreview::render()
{
    // The image is created cleared and then filled completely with the panel colour before
    // anything is drawn.
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(panelFill));

    drawPanel(g);
    drawKnobStates(g, 590);
    drawMeterStates(g, 800);
    drawButtonStates(g, 986);
    drawSwitchStates(g, 1072);
    return image;
}
