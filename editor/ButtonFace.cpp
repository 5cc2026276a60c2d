/*
 * Paints the face shared by the image buttons: the image stretched through the caller's cached
 * picture, or a rounded fallback fill, then one translucent overlay.
 */
#include "editor/ButtonFace.h"

void ButtonFace::paint(juce::Graphics& g, CachedPicture& facePicture, const juce::Image& faceImage, float width,
                       float height, bool highlighted, bool down)
{
    const juce::Rectangle<float> area{0.0f, 0.0f, width, height};

    if (faceImage.isValid())
    {
        // The key is always 0, so the picture is drawn again only on a size or scale change or
        // after the button's invalidate.
        facePicture.draw(g, area.getSmallestIntegerContainer(), 0,
                         [&faceImage, area](juce::Graphics& pictureGraphics)
                         { pictureGraphics.drawImage(faceImage, area, juce::RectanglePlacement::stretchToFit); });
    }
    else
    {
        g.setColour(juce::Colour(fallbackColour));
        g.fillRoundedRectangle(area, cornerSize);
    }

    if (down || highlighted)
    {
        g.setColour(juce::Colour(down ? downOverlay : highlightOverlay));
        g.fillRoundedRectangle(area, cornerSize);
    }
}
