#include "editor/K27CompressorAudioProcessorEditor.h"

#include "editor/FrameworkXErrorHandler.h"

#include "engine/K27CompressorAudioProcessor.h"
#include "presetbar/RoundHalfAway.h"

#include <cmath>

namespace
{
// Proportions within this share of the design's count as the design's: the rounding of a window of the
// design's proportions stays well within it.
constexpr double proportionTolerance = 0.01;

bool hasProportions(double width, double height, double aspect)
{
    return height > 0.0 && std::abs(width / height - aspect) <= proportionTolerance * aspect;
}

// wanted clamped to the minimum when below it, else to the maximum.
int clampWidth(int wanted, int minimum, int maximum)
{
    return wanted < minimum ? minimum : juce::jmin(wanted, maximum);
}

double scaleFactor(MenuBar::GuiScalePreset preset)
{
    switch (preset)
    {
    case MenuBar::scale50:
        return 0.5;
    case MenuBar::scale75:
        return 0.75;
    case MenuBar::scale100:
        return 1.0;
    case MenuBar::scale125:
        return 1.25;
    case MenuBar::scale150:
        return 1.5;
    }
    return 1.0;
}
} // namespace

K27CompressorAudioProcessorEditor::K27CompressorAudioProcessorEditor(K27CompressorAudioProcessor& owner)
    : K27CompressorAudioProcessorEditor(owner, {})
{
}

K27CompressorAudioProcessorEditor::K27CompressorAudioProcessorEditor(K27CompressorAudioProcessor& owner,
                                                                     DisplayAreaFinder finder)
    : juce::AudioProcessorEditor(owner), audioProcessor(owner), productInfo(makeProductInfo()), panel(owner),
      displayAreaFinder(std::move(finder))
{
    // Before the editor's window is made: no X error of the framework's may end the host.
    FrameworkXErrorHandler::install();
    // A click outside the panel and the bar gives the keyboard focus to nothing either.
    setMouseClickGrabsKeyboardFocus(false);
    // The editor paints its whole window (the panel, the bar, and the panel's fill around them): nothing
    // behind it is painted.
    setOpaque(true);
    setResizable(true, true);
    wirePresetBar();

    addAndMakeVisible(panel);
    addAndMakeVisible(menuBar);

    applyWindowSize();
}

K27CompressorAudioProcessorEditor::~K27CompressorAudioProcessorEditor() = default;

// The window has lost the keyboard (a control in it holds the keyboard whenever the window has the
// system's focus: the framework hands it to one as the window gets the focus). When the host took it right
// after a click, the window takes it back at once, while the framework is still handling the loss: the
// window's focus-in that follows, handled before anything else, gives the keyboard back to the control that
// had it, before an open value editor closes over the loss or an open menu sees the plug-in in the
// background.
void K27CompressorAudioProcessorEditor::focusOfChildComponentChanged(FocusChangeType)
{
    if (!hasKeyboardFocus(true))
        hostFocusKeeper.takeBackAfterClick();
}

// What the panel and the bar leave of the window (at a size of other proportions than the design's) has the
// panel's dark fill.
void K27CompressorAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(K27GUI::fillColour());
}

void K27CompressorAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto stripHeight = roundHalfAway(designHeight(width, height) * productInfo.menuBarHeightFraction);
    menuBar.setBounds(0, 0, width, stripHeight);
    panel.setBounds(fitPanel({0, stripHeight, width, height - stripHeight}));

    if (isApplyingWindowSize)
        return;

    const auto minWidth = juce::roundToInt(productInfo.minWidth);
    const auto minHeight = juce::jmax(1, roundHalfAway(minWidth / aspectRatio()));
    if (width >= minWidth && height >= minHeight)
        saveWindowSize(width, height);
}

void K27CompressorAudioProcessorEditor::saveWindowSize(int width, int height)
{
    audioProcessor.savedWindowWidth.store(static_cast<float>(width));
    audioProcessor.savedWindowHeight.store(static_cast<float>(height));
    audioProcessor.savedWindowSizeSet.store(true);
}

void K27CompressorAudioProcessorEditor::applyWindowSize()
{
    const juce::ScopedValueSetter<bool> applying(isApplyingWindowSize, true);

    const auto defaultSize = computeDefaultSize();
    const auto limits = computeSizeLimits(findDisplayArea());

    const auto savedWidth =
        clampWidth(juce::roundToInt(audioProcessor.savedWindowWidth.load()), limits.minW, limits.maxW);
    const auto savedHeight =
        clampWidth(juce::roundToInt(audioProcessor.savedWindowHeight.load()), limits.minH, limits.maxH);
    const auto sizeIsSaved = audioProcessor.savedWindowSizeSet.load();

    setResizable(true, true);
    setResizeLimits(limits.minW, limits.minH, limits.maxW, limits.maxH);
    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio(limits.aspect);

    if (sizeIsSaved)
    {
        setSize(savedWidth, savedHeight);
        return;
    }

    saveWindowSize(defaultSize.getWidth(), defaultSize.getHeight());
    setSize(defaultSize.getWidth(), defaultSize.getHeight());
}

void K27CompressorAudioProcessorEditor::wirePresetBar()
{
    menuBar.setProcessor(&audioProcessor);
    menuBar.setProductInfo(productInfo);
    menuBar.enableSettingsButton();
    currentGuiScalePreset = menuBar.loadDefaultGuiScalePreset();
    menuBar.setGuiScalePreset(currentGuiScalePreset);
    menuBar.setGuiScalePresetCallback([this](MenuBar::GuiScalePreset preset) { applyGuiScalePreset(preset); });
}

void K27CompressorAudioProcessorEditor::applyGuiScalePreset(MenuBar::GuiScalePreset preset)
{
    currentGuiScalePreset = preset;
    menuBar.setGuiScalePreset(preset);
    audioProcessor.savedWindowSizeSet.store(false);
    applyWindowSize();
    resized();
    repaint();
}

// The height of the design fitted into the window: the window's own, unless the window is narrower than
// the design's proportions, as a host may make it whatever size the editor asks for.
float K27CompressorAudioProcessorEditor::designHeight(int width, int height) const
{
    const auto aspect = aspectRatio();
    if (hasProportions(width, height, aspect) || width >= height * aspect)
        return static_cast<float>(height);
    return static_cast<float>(width / aspect);
}

// The panel keeps its proportions (those of the design below the strip): fitted into the area and centred
// in it, unless the area has them already.
juce::Rectangle<int> K27CompressorAudioProcessorEditor::fitPanel(juce::Rectangle<int> area) const
{
    const auto panelAspect = aspectRatio() / (1.0 - static_cast<double>(productInfo.menuBarHeightFraction));
    const auto width = static_cast<double>(area.getWidth());
    const auto height = static_cast<double>(area.getHeight());
    if (area.isEmpty() || hasProportions(width, height, panelAspect))
        return area;
    if (width > height * panelAspect)
        return area.withSizeKeepingCentre(juce::jmax(1, roundHalfAway(height * panelAspect)), area.getHeight());
    return area.withSizeKeepingCentre(area.getWidth(), juce::jmax(1, roundHalfAway(width / panelAspect)));
}

double K27CompressorAudioProcessorEditor::aspectRatio() const
{
    return juce::jmax(0.1, static_cast<double>(productInfo.aspectRatio));
}

K27CompressorAudioProcessorEditor::SizeLimits
K27CompressorAudioProcessorEditor::computeSizeLimits(juce::Rectangle<int> displayArea) const
{
    SizeLimits limits;
    limits.aspect = aspectRatio();
    limits.maxW = juce::jmax(1, juce::jmin(displayArea.getWidth(), roundHalfAway(productInfo.maxWidth)));
    limits.minW = juce::jmax(1, juce::jmin(limits.maxW, roundHalfAway(productInfo.minWidth)));
    limits.minH = juce::jmax(1, roundHalfAway(limits.minW / limits.aspect));
    limits.maxH = juce::jmax(limits.minH, roundHalfAway(limits.maxW / limits.aspect));
    return limits;
}

juce::Rectangle<int> K27CompressorAudioProcessorEditor::findDisplayArea() const
{
    if (displayAreaFinder)
        return displayAreaFinder(getScreenBounds());
    return findDesktopDisplayArea();
}

juce::Rectangle<int> K27CompressorAudioProcessorEditor::findDesktopDisplayArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* display = displays.getDisplayForRect(getScreenBounds()))
        return display->userArea;
    if (const auto* primary = displays.getPrimaryDisplay())
        return primary->userArea;
    return displays.getRectangleList(true).getBounds();
}

juce::Rectangle<int> K27CompressorAudioProcessorEditor::computeDefaultSize() const
{
    const auto area = findDisplayArea();
    const auto limits = computeSizeLimits(area);
    const auto aspect = limits.aspect;

    const auto fraction = juce::jlimit(0.1f, 1.0f, productInfo.initialHeightFraction);
    const auto baseHeight = juce::jmax(1, roundHalfAway(static_cast<float>(area.getHeight()) * fraction));
    const auto baseWidth = juce::jmax(1, roundHalfAway(baseHeight * aspect));

    auto width = clampWidth(baseWidth, limits.minW, limits.maxW);
    auto height = juce::jmax(1, roundHalfAway(width / aspect));
    if (height > area.getHeight())
    {
        height = juce::jmax(1, area.getHeight());
        width = juce::jmax(1, juce::jmin(area.getWidth(), roundHalfAway(area.getHeight() * aspect)));
    }

    const auto factor = scaleFactor(currentGuiScalePreset);
    return fitSizeToDisplay(area, aspect, limits.minW, limits.maxW, juce::jmax(1, roundHalfAway(width * factor)),
                            juce::jmax(1, roundHalfAway(height * factor)));
}

juce::Rectangle<int> K27CompressorAudioProcessorEditor::fitSizeToDisplay(juce::Rectangle<int> displayArea,
                                                                         double aspect, int minW, int maxW,
                                                                         int wantedWidth, int wantedHeight) const
{
    const auto w1 = clampWidth(wantedWidth, minW, maxW);
    const auto widthScale = w1 > 0 ? static_cast<double>(maxW) / w1 : 1.0;
    const auto heightScale = static_cast<double>(displayArea.getHeight()) / juce::jmax(1, wantedHeight);
    const auto scale = juce::jmin(heightScale, widthScale, 1.0);

    auto width = clampWidth(juce::jmax(1, roundHalfAway(w1 * scale)), minW, maxW);
    auto height = juce::jmax(1, roundHalfAway(width / aspect));
    if (height > displayArea.getHeight())
    {
        height = juce::jmax(1, displayArea.getHeight());
        width = juce::jmax(1, juce::jmin(maxW, roundHalfAway(displayArea.getHeight() * aspect)));
    }
    return {0, 0, width, height};
}
