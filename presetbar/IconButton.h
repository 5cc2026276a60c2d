#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The preset bar's button, painted entirely in code and scaled with its size: a dark rounded plate
// with a bold caption when it has text, otherwise an icon (a drawable or a built-in gear or arrow).
class IconButton : public juce::Button
{
public:
    enum class Icon
    {
        none,
        gear,
        undoArrow,
        redoArrow
    };

    explicit IconButton(const juce::String& buttonName);
    ~IconButton() override;

    void setText(const juce::String& newText);
    void setDrawable(std::unique_ptr<juce::Drawable> newDrawable);
    void setIcon(Icon newIcon);
    void setIconSize(float width, float height);
    void setHoverHighlight(bool shouldHighlight);

    const juce::String& getText() const { return text; }
    Icon getIcon() const { return icon; }
    bool hasDrawable() const { return drawable != nullptr; }
    bool getHoverHighlight() const { return hoverHighlight; }
    juce::Point<float> getIconSize() const { return {iconWidth, iconHeight}; }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Colour faded(juce::Colour colour) const;
    juce::Rectangle<float> getIconArea() const;
    juce::Rectangle<float> getIconBox(juce::Rectangle<float> area, float defaultFraction) const;

    void paintTextFace(juce::Graphics& g, bool highlighted, bool down);
    void paintIconFace(juce::Graphics& g, bool highlighted, bool down);
    void paintHoverHalo(juce::Graphics& g, juce::Rectangle<float> area, bool down);
    void paintGear(juce::Graphics& g, juce::Rectangle<float> area);
    void paintArrow(juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down);

    juce::String text;
    std::unique_ptr<juce::Drawable> drawable;
    Icon icon = Icon::none;
    bool hasIconSize = false;
    float iconWidth = 0.0f;
    float iconHeight = 0.0f;
    bool hoverHighlight = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};
