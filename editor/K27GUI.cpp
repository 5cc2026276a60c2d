/*
 * Builds and runs the skinned front panel. The constructor first configures each knob, value
 * label, button and switch, then binds them to the processor's parameter tree through attachments,
 * then loads artwork and starts a 33 ms timer. From then on, each tick polls the processor to
 * refresh labels, character-button colours, meters and the power lamp. resized() places everything
 * by fixed fractions of the panel's size, and caption areas and shadows read those bounds at paint
 * time. Each user gesture is wrapped in a begin/end pair of the processor's full-state
 * transaction, so it becomes one undo step.
 */
#include "editor/K27GUI.h"

#include "editor/PanelFont.h"
#include "editor/SkinImages.h"
#include "engine/K27CompressorAudioProcessor.h"

#include <cmath>

namespace
{
// About 30 ticks a second; each tick polls the processor for meter peaks, parameter-driven colours
// and the look.
constexpr int timerIntervalMs = 33;

// Names of the processor's whole-state transactions: knob drags, power and switch presses,
// character-button clicks, and typed label values.
const juce::String editTransaction{"Edit K27"};
const juce::String toggleTransaction{"Toggle K27"};
const juce::String characterTransaction{"Change K27 Character"};
const juce::String valueTransaction{"Edit K27 Value"};

// A value label's text when its editor opened.
const juce::Identifier textAtEditorShow{"textAtEditorShow"};

// Panel painting.
constexpr juce::uint32 panelFill = 0xff19120d;
// Lamp tints handed to the power button by showPowerState, chosen by the processor's power state.
constexpr juce::uint32 lampPowered = 0xfaffffff;
constexpr juce::uint32 lampUnpowered = 0x96ffffff;
constexpr juce::uint32 knobCaptionPowered = 0xffffffff;
constexpr juce::uint32 sectionCaptionColour = 0xc8ffffff;
constexpr juce::uint32 switchCaptionLit = 0xffffffff;
constexpr juce::uint32 switchCaptionDim = 0xaaffffff;
constexpr juce::uint32 shadowColour = 0x19000000;
// Lowest level the meters are given: silence and any peak below -60 dB both read as -60.
constexpr float meterFloorDb = -60.0f;

// Value labels.
constexpr juce::uint32 labelTextPowered = 0xdcffffff;
// Colour of a label's text while the power is off; refreshValueLabel also blanks that text then.
constexpr juce::uint32 labelTextUnpowered = 0x87bebebe;
constexpr juce::uint32 labelEditingBackground = 0xe112181f;
constexpr juce::uint32 labelEditingText = 0xf5fff8eb;

// Character buttons.
constexpr juce::uint32 characterSelected = 0xffffffff;
// characterSelected marks the button matching the tubeCharacter parameter and characterOther the
// other three; with the power off, all four take characterUnpowered.
constexpr juce::uint32 characterOther = 0x96ffffff;
constexpr juce::uint32 characterUnpowered = 0x78b9b9b9;

// The order in which the switches (given in layout order) are attached and listened to.
constexpr std::array<size_t, 6> switchAttachmentOrder{1, 0, 2, 3, 4, 5};

// Caption text with its left edge and top as fractions of the panel's width and height;
// sectionCaptionArea turns these into pixels.
struct SectionCaption
{
    const char* text;
    double x;
    double y;
};

// sectionCaptionArea indexes its artworkAbove and artworkBelow arrays by position in this array,
// so Output must stay fourth, the only one banded below the input meter.
const std::array<SectionCaption, 4> sectionCaptions{
    {{"Character", 0.18, 0.225}, {"Circuit", 0.55, 0.225}, {"Input", 0.84, 0.227}, {"Output", 0.83, 0.562}}};

// The switch images' lever and nut end 0.9 of their height down; the caption stands below that.
constexpr float switchArtworkBottom = 0.9f;

// Cuts toward zero rather than rounding, e.g. 0.78 * 1001 = 780.78 gives 780.
int truncated(double value)
{
    return static_cast<int>(value);
}

// A float that stands for a whole number of pixels, cut toward zero.
int truncated(float value)
{
    return static_cast<int>(value);
}
} // namespace

//==============================================================================================
// Construction and teardown

K27GUI::K27GUI(K27CompressorAudioProcessor& processor)
    : audioProcessor(processor), backgroundImage(SkinImages::panelBackground()),
      knobs{{{inputKnob, inputValueLabel, inputAttachment, KnobFacts::inKnobOrder()[0]},
             {thresholdKnob, thresholdValueLabel, thresholdAttachment, KnobFacts::inKnobOrder()[1]},
             {ratioKnob, ratioValueLabel, ratioAttachment, KnobFacts::inKnobOrder()[2]},
             {tubeDriveKnob, tubeDriveValueLabel, tubeDriveAttachment, KnobFacts::inKnobOrder()[3]},
             {attackKnob, attackValueLabel, attackAttachment, KnobFacts::inKnobOrder()[4]},
             {releaseKnob, releaseValueLabel, releaseAttachment, KnobFacts::inKnobOrder()[5]},
             {mixKnob, mixValueLabel, mixAttachment, KnobFacts::inKnobOrder()[6]},
             {stereoLinkKnob, stereoLinkValueLabel, stereoLinkAttachment, KnobFacts::inKnobOrder()[7]},
             {sidechainHPFKnob, sidechainHPFValueLabel, sidechainHPFAttachment, KnobFacts::inKnobOrder()[8]},
             {outputKnob, outputValueLabel, outputAttachment, KnobFacts::inKnobOrder()[9]}}},
      characterButtons{&cleanButton, &warmButton, &richButton, &hotButton},
      switches{{{externalSidechainSwitch, externalSidechainAttachment, ParamIDs::externalSidechain, "Ext SC"},
                {sidechainOnSwitch, sidechainOnAttachment, ParamIDs::sidechainOn, "SC HPF"},
                {autoGainSwitch, autoGainAttachment, ParamIDs::autoGain, "Auto Gain"},
                {autoReleaseSwitch, autoReleaseAttachment, ParamIDs::autoRelease, "Auto Rel"},
                {transformerSwitch, transformerAttachment, ParamIDs::transformer, "Transformer"},
                {softClipperSwitch, softClipperAttachment, ParamIDs::softClipper, "Soft Clip"}}}
{
    // Clicks give the keyboard to nothing but the value labels: keys that no visible control uses stay
    // unused (the host's, where the plug-in's wrapper passes them on).
    setMouseClickGrabsKeyboardFocus(false);
    // Opaque holds because paintPanelPicture fills the whole bounds with panelFill before anything
    // else.
    setOpaque(true);
    // The button flips its own state on click; its ButtonAttachment then carries that state to the
    // power parameter.
    powerButton.setClickingTogglesState(true);

    // Controls are configured and added before createAttachments binds them, so each shows its
    // parameter's value as soon as it is attached.
    setUpKnobs();
    setUpValueLabels();

    addAndMakeVisible(powerButton);
    createAttachments();

    // The panel hears presses on the power button and every switch through mouseDown and mouseUp,
    // which bracket each click in one toggle transaction; the destructor removes these listeners.
    powerButton.addMouseListener(this, false);
    for (const auto i : switchAttachmentOrder)
        switches[i].toggle.addMouseListener(this, false);

    setUpImages();
    setUpCharacterButtons();
    addButtonsAndSwitches();

    // Initial refreshes, so the first paint already shows the current parameters instead of
    // waiting for a timer tick.
    updateCharacterButtons();
    updateValueLabels();
    showPowerState(audioProcessor.isPowerOn());
    // Recording the look now keeps the first tick from repainting the whole panel unless something
    // changed since construction.
    shownLook = currentLook();
    startTimer(timerIntervalMs);
}

K27GUI::~K27GUI()
{
    // Stopped first, so that no tick runs while the listeners and attachments are being removed.
    stopTimer();

    powerButton.removeMouseListener(this);
    for (const auto& s : switches)
        s.toggle.removeMouseListener(this);
    // A press still held on the power button or a switch never sees its release now: close its
    // transaction, or every later one would be swallowed by it.
    audioProcessor.endFullStateTransaction();

    // The attachments detach from their controls, so they go while every control still exists.
    for (const auto& k : knobs)
        k.attachment.reset();
    powerAttachment.reset();
    for (const auto i : switchAttachmentOrder)
        switches[i].attachment.reset();
}

void K27GUI::setUpKnobs()
{
    for (const auto& k : knobs)
    {
        k.knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        // No built-in text box; the separate ValueLabel shows and edits the value.
        k.knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible(k.knob);
        // The drag start opens a transaction and the drag end closes it, so a whole drag is one
        // undo step however many values it passes through.
        k.knob.onDragStart = [this] { audioProcessor.beginFullStateTransaction(editTransaction); };
        k.knob.onDragEnd = [this] { audioProcessor.endFullStateTransaction(); };
    }
}

void K27GUI::setUpValueLabels()
{
    for (const auto& k : knobs)
    {
        configureValueLabel(k.label);
        addAndMakeVisible(k.label);
    }

    // onEditorHide is set in this second pass; onEditorShow was set in configureValueLabel, and
    // the two share the textAtEditorShow property.
    for (const auto& k : knobs)
        installValueLabelEditors(k.label, k.knob);
}

void K27GUI::configureValueLabel(ValueLabel& label)
{
    label.setEditorLookAndFeel(&valueEditorLook);
    label.setJustificationType(juce::Justification::centred);
    // Opens on a single click or a double click; leaving the editor keeps the typed text instead
    // of discarding it.
    label.setEditable(true, true, false);
    label.setInterceptsMouseClicks(true, true);
    // The panel itself refuses focus on clicks, so the labels must ask for it for typing to reach
    // an open editor.
    label.setWantsKeyboardFocus(true);
    label.setColour(juce::Label::backgroundColourId, juce::Colour(0x00000000));
    label.setColour(juce::Label::outlineColourId, juce::Colour(0x00000000));
    label.setColour(juce::Label::backgroundWhenEditingColourId, juce::Colour(labelEditingBackground));
    label.setColour(juce::Label::outlineWhenEditingColourId, accentColour.withAlpha(0.35f));
    label.setColour(juce::Label::textWhenEditingColourId, juce::Colour(labelEditingText));
    label.setColour(juce::Label::textColourId, juce::Colour(labelTextPowered));
    // Stores the text at open so applyValueLabelText can tell a real edit from Escape or an
    // unchanged close; the lambda holds a reference to a label the panel owns for its whole life.
    label.onEditorShow = [&label]
    {
        label.getProperties().set(textAtEditorShow, label.getText());
        if (auto* editor = label.getCurrentTextEditor())
        {
            // The justification is set only when it differs, which leaves an already centred
            // editor untouched.
            if (editor->getJustificationType() != juce::Justification::centred)
                editor->setJustification(juce::Justification::centred);
        }
    };
}

void K27GUI::createAttachments()
{
    auto& state = audioProcessor.valueTreeState;

    for (const auto& k : knobs)
        k.attachment = std::make_unique<SliderAttachment>(state, k.facts.parameterID, k.knob);

    powerAttachment = std::make_unique<ButtonAttachment>(state, ParamIDs::power, powerButton);
    // Attached in switchAttachmentOrder, which puts sidechainOn before externalSidechain, not in
    // layout order.
    for (const auto i : switchAttachmentOrder)
        switches[i].attachment = std::make_unique<ButtonAttachment>(state, switches[i].parameterID, switches[i].toggle);
}

void K27GUI::setUpImages()
{
    // The same sheet is handed to all ten knobs.
    const auto knobSheet = SkinImages::knobSheet();
    for (const auto& k : knobs)
        k.knob.setSpriteSheet(knobSheet);

    for (auto* meter : {&inputMeter, &outputMeter})
    {
        meter->setImages(SkinImages::meterLitSheet(), SkinImages::meterUnlitSheet());
        addAndMakeVisible(*meter);
    }
}

void K27GUI::setUpCharacterButtons()
{
    cleanButton.setButtonText("Clean");
    warmButton.setButtonText("Warm");
    richButton.setButtonText("Rich");
    hotButton.setButtonText("Hot");
    powerButton.setButtonText("Power");

    for (auto* button : characterButtons)
        button->loadFaceImage();
    powerButton.setFaceImage(SkinImages::buttonFace());

    const auto styleA = SkinImages::switchStyleA();
    const auto styleB = SkinImages::switchStyleB();
    // Three switches take style A artwork and three style B, each getting its off and on image
    // data with their sizes.
    for (auto* toggle : {&sidechainOnSwitch, &externalSidechainSwitch, &transformerSwitch})
        toggle->setImages(styleA.off.data, styleA.off.size, styleA.on.data, styleA.on.size);
    for (auto* toggle : {&autoGainSwitch, &autoReleaseSwitch, &softClipperSwitch})
        toggle->setImages(styleB.off.data, styleB.off.size, styleB.on.data, styleB.on.size);

    // Each button's index (Clean 0 up to Hot 3) is captured by value and passed to
    // setTubeCharacter as the unnormalised choice value.
    for (size_t i = 0; i < characterButtons.size(); ++i)
    {
        const auto index = static_cast<int>(i);
        characterButtons[i]->onClick = [this, index] { setTubeCharacter(ParamIDs::tubeCharacter, index); };
    }
}

void K27GUI::addButtonsAndSwitches()
{
    for (auto* button : characterButtons)
        addAndMakeVisible(*button);
    for (const auto i : switchAttachmentOrder)
        addAndMakeVisible(switches[i].toggle);
}

//==============================================================================================
// Layout

void K27GUI::resized()
{
    // Every placement is a fraction of the current size, so the layout scales with the editor.
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    // Example at 1000 x 600: the margins of 16 and 16.8 leave 968 x 566.4. The header takes 96.3
    // of that height, 22 % of the rest (103.4) is skipped, and 3.6 more is trimmed top and bottom.
    // The knobs get 74 % of the width, 716.3.
    auto area = juce::Rectangle<float>(0.0f, 0.0f, width, height).reduced(width * 0.016f, height * 0.028f);
    headerArea = area.removeFromTop(area.getHeight() * 0.17f);
    area.removeFromTop(area.getHeight() * 0.22f);
    area = area.reduced(0.0f, height * 0.006f);
    const auto knobArea = area.removeFromLeft(area.getWidth() * 0.74f);

    // The header band is passed by reference, so placePowerButton cuts the power cell off
    // headerArea's right side; the caption fonts later read only headerArea's height, which that
    // cut leaves unchanged.
    placePowerButton(headerArea);
    placeKnobs(knobArea);
    placeMeters();
    placeCharacterButtons();
    placeSwitches();
    // The cached artwork was drawn for the old size and control positions; dropping it makes the
    // next paint draw it again.
    panelPicture.invalidate();
}

void K27GUI::placePowerButton(juce::Rectangle<float>& header)
{
    const auto band = header;
    const auto powerCell = header.removeFromRight(header.getWidth() * 0.14f);
    const auto side = juce::jmin(powerCell.getHeight() * 0.6f, powerCell.getWidth() * 0.6f);

    // x is the power cell's left edge (the band's right edge minus the cell's width) plus half its
    // spare width, which centres the square.
    const auto x = juce::roundToInt(((band.getX() + band.getWidth()) - powerCell.getWidth()) +
                                    (powerCell.getWidth() - side) * 0.5f);
    const auto y = juce::roundToInt((powerCell.getHeight() - side) * 0.5f + powerCell.getY());
    const auto size = juce::roundToInt(side);
    // The button is then dropped by 2 % of the panel's height and truncated, e.g. y 40 on a
    // 600-high panel gives 52.
    const auto droppedY = truncated(static_cast<double>(y) + getHeight() * 0.02);
    powerButton.setBounds(x, droppedY, size, size);
}

void K27GUI::placeKnobs(juce::Rectangle<float> knobArea)
{
    // Example with knobArea 716.3 x 359.5: k becomes 673.3 x 251.6 and the top row is 118.3 high.
    // The bottom row starts 8 % of the panel's height lower (48 px at 600) and is 92 % of what is
    // left.
    auto k = knobArea.reduced(knobArea.getWidth() * 0.03f, knobArea.getHeight() * 0.15f);
    const auto topRow = k.removeFromTop(k.getHeight() * 0.47f);
    const juce::Rectangle<float> bottomRow{k.getX(), static_cast<float>(k.getY() + getHeight() * 0.08), k.getWidth(),
                                           static_cast<float>(k.getHeight() * 0.92)};

    // Cells in knob order: input, threshold, ratio, tubeDrive, attack, release, mix, stereoLink,
    // sidechainHPF, output.
    splitRowIntoCells(topRow, {&knobCells[0], &knobCells[1], &knobCells[2], &knobCells[3], &knobCells[9]});
    // Cell indices follow knob order, so the top row holds input, threshold, ratio, tube drive and
    // output, and the bottom row holds attack, release, stereo link, sidechain HPF and mix.
    splitRowIntoCells(bottomRow, {&knobCells[4], &knobCells[5], &knobCells[7], &knobCells[8], &knobCells[6]});

    for (size_t i = 0; i < knobs.size(); ++i)
        placeKnobInCell(knobs[i].knob, knobCells[i]);
    for (size_t i = 0; i < knobs.size(); ++i)
        placeValueLabelInCell(knobs[i].label, knobCells[i]);
}

void K27GUI::splitRowIntoCells(juce::Rectangle<float> row, const std::array<juce::Rectangle<float>*, 5>& destinations)
{
    // Five equal cells with four gaps of 1.8 % of the row's width: a 673.3 row gives a 12.1 gap
    // and 125.0 cells, taken from the row copy left to right.
    const auto gap = row.getWidth() * 0.018f;
    const auto cellWidth = (row.getWidth() - 4.0f * gap) / 5.0f;
    for (auto* destination : destinations)
    {
        *destination = row.removeFromLeft(cellWidth);
        row.removeFromLeft(gap);
    }
}

void K27GUI::placeKnobInCell(SpriteKnob& knob, juce::Rectangle<float> cell)
{
    // A square 72 % of the cell's width, centred horizontally and set 1 % of its side below the
    // cell's top.
    const auto side = cell.getWidth() * 0.72f;
    const auto x = juce::roundToInt((cell.getWidth() * 0.5f + cell.getX()) - side * 0.5f);
    const auto y = juce::roundToInt(static_cast<float>(cell.getY() + side * 0.01));
    const auto size = juce::roundToInt(side);
    knob.setBounds(x, y, size, size);
}

void K27GUI::placeValueLabelInCell(juce::Label& label, juce::Rectangle<float> cell)
{
    // The label's top is 22 % of the cell's height above its bottom, and the label is 18 % high,
    // which leaves 4 % of the cell below it.
    label.setBounds(juce::roundToInt(cell.getX()),
                    juce::roundToInt((cell.getHeight() + cell.getY()) - cell.getHeight() * 0.22f),
                    juce::roundToInt(cell.getWidth()), juce::roundToInt(cell.getHeight() * 0.18f));
    label.setFont(PanelFont::bold((cell.getHeight() * 0.18f) * 0.76f));
}

void K27GUI::placeMeters()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // Square meters 17 % of the width wide, both at 78 % across, with tops at 30 % and 63 % of the
    // height.
    const auto side = truncated(static_cast<float>(width * 0.17));
    inputMeter.setBounds(truncated(width * 0.78), truncated(height * 0.3), side, side);
    outputMeter.setBounds(truncated(width * 0.78), truncated(height * 0.63), side, side);
}

void K27GUI::placeCharacterButtons()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The positions are summed in float and truncated once each, so rounding does not build up: at
    // width 1000 the step is 87 and x is 55, 142, 229 and 316.
    const auto x0 = static_cast<float>(width * 0.055);
    const auto buttonWidth = static_cast<float>(width * 0.082);
    const auto step = static_cast<float>(width * 0.005) + buttonWidth;
    const auto y = truncated(static_cast<float>(height * 0.3));
    const auto w = truncated(buttonWidth);
    const auto h = truncated(static_cast<float>(height * 0.07));

    cleanButton.setBounds(truncated(x0), y, w, h);
    warmButton.setBounds(truncated(x0 + step), y, w, h);
    richButton.setBounds(truncated((step + step) + x0), y, w, h);
    hotButton.setBounds(truncated(step * 3.0f + x0), y, w, h);

    for (auto* button : characterButtons)
        button->setTextHeight(static_cast<float>(button->getHeight()) * 0.45f);
}

void K27GUI::placeSwitches()
{
    const auto width = static_cast<float>(getWidth());
    const auto side = truncated(width * 0.044f);
    const auto x0 = width * 0.44f;
    // From x0 at 44 % of the width, five equal steps span 28.5 % of the width minus one switch: at
    // width 1000 the step is 48.2, giving x of about 440, 488, 536, 584, 632 and 681.
    const auto step = (width * 0.285f - width * 0.044f) / 5.0f;
    const auto y = truncated(static_cast<float>(getHeight()) * 0.282f);

    auto offset = 0.0f;
    for (const auto& s : switches)
    {
        s.toggle.setBounds(truncated(offset + x0), y, side, side);
        offset += step;
    }
}

//==============================================================================================
// Painting

void K27GUI::paint(juce::Graphics& g)
{
    // The look goes to the cached picture with the bounds; the painter reads bit 0 of the look as
    // the power state.
    const auto look = currentLook();
    panelPicture.draw(g, getLocalBounds(), look,
                      [this, look](juce::Graphics& pictureGraphics)
                      { paintPanelPicture(pictureGraphics, (look & 1) != 0); });
}

juce::Colour K27GUI::fillColour()
{
    return juce::Colour(panelFill);
}

int K27GUI::currentLook()
{
    // Bit 0 the power, then one bit per switch in layout order.
    auto look = audioProcessor.isPowerOn() ? 1 : 0;
    // Switch i sets bit i + 1: power on with autoGain (index 2) and softClipper (index 5) gives 1
    // | 8 | 64 = 73.
    for (size_t i = 0; i < switches.size(); ++i)
        if (switches[i].toggle.getToggleState())
            look |= 2 << i;
    return look;
}

void K27GUI::paintPanelPicture(juce::Graphics& g, bool powered)
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    // The first fill covers every pixel, which keeps the opaque promise and shows panelFill around
    // the plate's margin.
    g.fillAll(juce::Colour(panelFill));

    if (backgroundImage.isValid())
    {
        // A margin of 2 % of the height on every side; jmax keeps the sizes from going negative on
        // a tiny panel.
        const auto margin = 0.02f * height;
        g.drawImage(backgroundImage,
                    {margin, margin, juce::jmax(0.0f, width - 2.0f * margin), juce::jmax(0.0f, height - 2.0f * margin)},
                    juce::RectanglePlacement::stretchToFit);
    }

    drawKnobCaptions(g, powered);
    drawSectionCaptions(g);

    g.setFont(switchCaptionFont());
    for (const auto& s : switches)
        drawSwitchCaption(g, powered, s.toggle, s.caption);

    // The shadows go into the picture, under the knobs and meters, which as child components paint
    // over it.
    drawShadows(g);
}

float K27GUI::peakToDecibels(float level)
{
    // !(level > 0) catches zero, negatives and NaN before log10: 0.5 gives -6.02 dB, and 0.0005
    // gives -66, which is raised to -60.
    if (!(level > 0.0f))
        return meterFloorDb;
    return juce::jmax(meterFloorDb, 20.0f * std::log10(level));
}

void K27GUI::pushMeterLevels()
{
    // Each meter shows the louder of channels 0 and 1.
    const auto inputLevel = juce::jmax(audioProcessor.getInputPeak(0), audioProcessor.getInputPeak(1));
    const auto outputLevel = juce::jmax(audioProcessor.getOutputPeak(0), audioProcessor.getOutputPeak(1));
    inputMeter.pushLevel(peakToDecibels(inputLevel));
    outputMeter.pushLevel(peakToDecibels(outputLevel));
}

void K27GUI::showPowerState(bool powered)
{
    inputMeter.setPowered(powered);
    outputMeter.setPowered(powered);
    powerButton.setLampColour(juce::Colour(powered ? lampPowered : lampUnpowered));
}

void K27GUI::drawSectionCaptions(juce::Graphics& g)
{
    g.setColour(juce::Colour(sectionCaptionColour));
    g.setFont(sectionCaptionFont());
    for (size_t i = 0; i < sectionCaptions.size(); ++i)
        g.drawText(sectionCaptions[i].text, sectionCaptionArea(i), juce::Justification::centredLeft, true);
}

// 0.23 of the header band's height, but no taller than the narrowest caption band (the output meter's,
// between the two meters) leaves room for: one size for all four.
juce::Font K27GUI::sectionCaptionFont() const
{
    auto height = headerArea.getHeight() * 0.23f;
    for (size_t i = 0; i < sectionCaptions.size(); ++i)
        height = juce::jmin(height, 0.95f * sectionCaptionArea(i).getHeight());
    return PanelFont::bold(height);
}

// A section's caption stands above the controls of its section: its text is centred in the band from its
// top down to them (the character buttons, the switches, a meter), and below the input meter for the
// output meter's caption, so that no artwork reaches into it.
juce::Rectangle<float> K27GUI::sectionCaptionArea(size_t index) const
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto& caption = sectionCaptions[index];
    const auto top = truncated(height * caption.y);
    const std::array<int, 4> artworkAbove{top, top, top, inputMeter.getBottom()};
    // The two fields side by side have their captions on one line, above the higher of their controls.
    const auto firstRowTop = juce::jmin(characterButtons.front()->getY(), switches.front().toggle.getY());
    const std::array<int, 4> artworkBelow{firstRowTop, firstRowTop, inputMeter.getY(), outputMeter.getY()};
    // Example at 1000 x 600: Input's band runs from 136 down to the input meter's top at 180, 44
    // high. Output's top of 337 is pushed down to the input meter's bottom at 350, and its band
    // ends at the output meter's top at 378, 28 high.
    const auto bandTop = juce::jmax(top, artworkAbove[index]);
    const auto bandBottom = juce::jmin(top + truncated(height * 0.1), artworkBelow[index]);
    // jmax keeps the height at zero or more when the controls reach above the caption's top.
    return {static_cast<float>(truncated(width * caption.x)), static_cast<float>(bandTop),
            static_cast<float>(truncated(width * 0.2)), static_cast<float>(juce::jmax(0, bandBottom - bandTop))};
}

void K27GUI::drawShadows(juce::Graphics& g)
{
    g.setColour(juce::Colour(shadowColour));

    // Every knob has the same size as the input knob, so its size scales every shadow; the ellipse
    // uses the width for both of its axes.
    const auto kw = static_cast<float>(inputKnob.getWidth());
    const auto kh = static_cast<float>(inputKnob.getHeight());
    for (const auto& k : knobs)
        g.fillEllipse(static_cast<float>(k.knob.getX()) + 0.16f * kw, static_cast<float>(k.knob.getY()) + 0.21f * kh,
                      0.8f * kw, 0.8f * kw);

    const auto mw = static_cast<float>(inputMeter.getWidth());
    const auto mh = static_cast<float>(inputMeter.getHeight());
    for (auto* meter : {&inputMeter, &outputMeter})
        g.fillRoundedRectangle(static_cast<float>(meter->getX()) + 0.04f * mw,
                               static_cast<float>(meter->getY()) + 0.04f * mh, 0.96f * mw, 0.95f * mh,
                               0.05f * (0.96f * mw));
}

void K27GUI::drawKnobCaptions(juce::Graphics& g, bool powered)
{
    g.setColour(powered ? juce::Colour(knobCaptionPowered) : inactiveTextColour);
    g.setFont(knobCaptionFont());
    for (size_t i = 0; i < knobs.size(); ++i)
        drawKnobCaption(g, knobCells[i], knobs[i].facts.caption);
}

void K27GUI::drawKnobCaption(juce::Graphics& g, juce::Rectangle<float> cell, const juce::String& text)
{
    g.drawText(text, knobCaptionArea(cell), juce::Justification::centred, true);
}

juce::Font K27GUI::knobCaptionFont() const
{
    return PanelFont::bold(0.024f * static_cast<float>(getHeight()));
}

// The top 15 % of the knob's cell, raised by 3 % of the panel's height.
juce::Rectangle<int> K27GUI::knobCaptionArea(juce::Rectangle<float> cell) const
{
    return {juce::roundToInt(cell.getX()), juce::roundToInt(cell.getY() - 0.03f * static_cast<float>(getHeight())),
            juce::roundToInt(cell.getWidth()),
            juce::roundToInt(juce::jmin(cell.getHeight(), 0.15f * cell.getHeight()))};
}

void K27GUI::drawSwitchCaption(juce::Graphics& g, bool powered, ToggleSwitch& toggle, const juce::String& text)
{
    // Lit only when the switch is on and the power is on as well.
    g.setColour(juce::Colour(toggle.getToggleState() && powered ? switchCaptionLit : switchCaptionDim));
    g.drawFittedText(text, switchCaptionArea(toggle), juce::Justification::centred, 1, 0.0f);
}

juce::Font K27GUI::switchCaptionFont() const
{
    return PanelFont::bold(headerArea.getHeight() * 0.1f);
}

// Centred below the switch's artwork, half as wide again as the switch but no wider than the distance
// between two switches, so that neither the switch nor the next caption reaches into it.
juce::Rectangle<int> K27GUI::switchCaptionArea(const ToggleSwitch& toggle) const
{
    const auto bounds = toggle.getBounds();
    const auto height = static_cast<float>(getHeight());
    // The spacing is taken from the first two switches, which placeSwitches sets one equal step
    // apart.
    const auto spacing = switches[1].toggle.getX() - switches[0].toggle.getX();
    const auto captionWidth =
        juce::jmin(juce::roundToInt(static_cast<float>(bounds.getWidth()) * 1.5f), juce::jmax(0, spacing - 1));
    const auto x = bounds.getX() + (bounds.getWidth() - captionWidth) / 2;
    // The caption's top sits 90 % of the way down the switch's bounds.
    const auto y = bounds.getY() + juce::roundToInt(static_cast<float>(bounds.getHeight()) * switchArtworkBottom);
    return {x, y, captionWidth, juce::roundToInt(height * 0.03f)};
}

//==============================================================================================
// Value labels

const KnobFacts& K27GUI::factsFor(const SpriteKnob& knob) const
{
    // A linear search by address; a knob not in the list falls back to the first knob's facts.
    for (const auto& k : knobs)
        if (&k.knob == &knob)
            return k.facts;
    return knobs.front().facts;
}

juce::String K27GUI::formatKnobValue(const SpriteKnob& knob, double value) const
{
    return factsFor(knob).textFor(value);
}

double K27GUI::parseKnobText(const SpriteKnob& knob, const juce::String& text) const
{
    return factsFor(knob).valueFor(text);
}

void K27GUI::installValueLabelEditors(juce::Label& label, SpriteKnob& knob)
{
    // The lambda holds references to a label and knob that the panel owns for its whole life.
    label.onEditorHide = [this, &label, &knob] { applyValueLabelText(label, knob); };
}

void K27GUI::applyValueLabelText(juce::Label& label, SpriteKnob& knob)
{
    // Escape puts the shown text back, and opening a label and leaving it closes with the shown text (an
    // empty one while the power is off): neither is an edit, and neither may move the knob to what the
    // rounded or empty text reads as.
    const auto textAtShow = label.getProperties()[textAtEditorShow];
    // Removed before comparing, so a later close with no recorded open sees void and counts as an
    // edit.
    label.getProperties().remove(textAtEditorShow);
    if (!textAtShow.isVoid() && label.getText() == textAtShow.toString())
    {
        refreshValueLabel(label, knob, audioProcessor.isPowerOn());
        return;
    }

    const auto value = parseKnobText(knob, label.getText());
    // A quarter of the knob's step, or 1e-9 for a knob with no step: an interval of 0.1 gives
    // 0.025, so text that reads back to the current value starts no transaction.
    const auto tolerance = juce::jmax(0.25 * knob.getInterval(), 1e-9);

    if (std::abs(value - knob.getValue()) > tolerance)
    {
        audioProcessor.beginFullStateTransaction(valueTransaction);
        // Sent synchronously, so the attachment passes the value to the parameter while the
        // transaction is still open.
        knob.setValue(value, juce::sendNotificationSync);
        audioProcessor.endFullStateTransaction();
    }

    // The label is rewritten from the knob's value after the change, so it shows the value as the
    // knob holds it, not the typed text.
    label.setText(formatKnobValue(knob, knob.getValue()), juce::dontSendNotification);
}

void K27GUI::updateValueLabels()
{
    const auto powered = audioProcessor.isPowerOn();
    const juce::Colour colour(powered ? labelTextPowered : labelTextUnpowered);

    for (const auto& k : knobs)
    {
        // Labels being edited are skipped, so the timer does not overwrite what the user is
        // typing.
        if (!k.label.isBeingEdited())
            refreshValueLabel(k.label, k.knob, powered);
        k.label.setColour(juce::Label::textColourId, colour);
    }
}

void K27GUI::refreshValueLabel(juce::Label& label, const SpriteKnob& knob, bool powered)
{
    // Blank while the power is off.
    label.setText(powered ? formatKnobValue(knob, knob.getValue()) : juce::String(), juce::dontSendNotification);
}

//==============================================================================================
// Gestures, character buttons and timer

void K27GUI::mouseDown(const juce::MouseEvent&)
{
    // Reached through the listeners on the power button and switches, and by clicks on the panel
    // itself; each press is paired with the mouseUp below.
    audioProcessor.beginFullStateTransaction(toggleTransaction);
}

void K27GUI::mouseUp(const juce::MouseEvent&)
{
    audioProcessor.endFullStateTransaction();
}

void K27GUI::setTubeCharacter(const juce::String& parameterID, int index)
{
    // An unknown parameter ID makes the click do nothing.
    auto* parameter = audioProcessor.valueTreeState.getParameter(parameterID);
    if (parameter == nullptr)
        return;

    // The index is mapped to the parameter's 0..1 range; for a range of 0 to 3, index 2 gives
    // about 0.667.
    const auto target = parameter->convertTo0to1(static_cast<float>(index));
    // Clicking the character already selected opens no transaction, so it adds no undo step.
    if (std::abs(parameter->getValue() - target) <= 1e-6f)
        return;

    // One gesture towards the host around the change, as the switches' attachments send, so that a host
    // recording automation in touch or latch mode records it.
    audioProcessor.beginFullStateTransaction(characterTransaction);
    parameter->beginChangeGesture();
    parameter->setValue(target);
    // setValue only stores the value; this call tells the parameter's listeners about it.
    parameter->sendValueChangedMessageToListeners(target);
    parameter->endChangeGesture();
    audioProcessor.endFullStateTransaction();
}

void K27GUI::updateCharacterButtons()
{
    const auto* raw = audioProcessor.valueTreeState.getRawParameterValue(ParamIDs::tubeCharacter);
    // A missing parameter leaves Clean highlighted; the raw value is rounded to the nearest index.
    const auto selected = raw != nullptr ? juce::roundToInt(raw->load()) : 0;
    const auto powered = audioProcessor.isPowerOn();

    for (size_t i = 0; i < characterButtons.size(); ++i)
    {
        const auto isSelected = static_cast<int>(i) == selected;
        const auto colour = !powered ? characterUnpowered : (isSelected ? characterSelected : characterOther);
        characterButtons[i]->setTextColour(juce::Colour(colour));
    }
}

void K27GUI::timerCallback()
{
    updateCharacterButtons();
    updateValueLabels();
    // One level per tick. Every widget repaints itself when what it shows changes; the panel's own
    // painting changes only with its look.
    pushMeterLevels();
    // Runs every tick, so the meters and the lamp follow a power change however it was made.
    showPowerState(audioProcessor.isPowerOn());
    // A switch or the power button repaints only itself when it changes, and a paint of that part
    // alone already draws the new look there: the timer repaints the rest, the captions around it.
    const auto look = currentLook();
    // A full repaint happens only when the look has changed since the last one.
    if (look != shownLook)
    {
        shownLook = look;
        repaint();
    }
    // Under Wine what this tick and anything else asked to repaint reaches the screen only through this.
    repaintPump->tick();
}
