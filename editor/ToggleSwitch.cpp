#include "editor/ToggleSwitch.h"

ToggleSwitch::ToggleSwitch(const juce::String& name) : juce::Button(name)
{
    setClickingTogglesState(true);
    // A click gives it no keyboard focus: it uses no keys, and Return or the space bar must not click it
    // unseen.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

ToggleSwitch::~ToggleSwitch() = default;

juce::Image ToggleSwitch::decode(const void* data, int size)
{
    // No data, or a size that is not positive, is no image (the cache would read a negative size as huge).
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory(data, size);
}

void ToggleSwitch::setImages(const void* offData, int offSize, const void* onData, int onSize)
{
    offImage = decode(offData, offSize);
    onImage = decode(onData, onSize);
    picture.invalidate();
    repaint();
}

void ToggleSwitch::paintButton(juce::Graphics& g, bool, bool)
{
    const auto& image = getToggleState() ? onImage : offImage;
    if (image.isNull())
        return;

    const auto bounds = getLocalBounds();
    picture.draw(g, bounds, getToggleState() ? 1 : 0,
                 [&image, bounds](juce::Graphics& pictureGraphics)
                 { pictureGraphics.drawImage(image, bounds.toFloat(), juce::RectanglePlacement::stretchToFit); });
}
