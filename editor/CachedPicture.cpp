#include "editor/CachedPicture.h"

bool CachedPicture::needsDrawing(int width, int height, float scale, int key)
{
    const auto sameSize = image.isValid() && width == pictureWidth && height == pictureHeight &&
                          juce::approximatelyEqual(scale, pictureScale);
    if (sameSize && valid && key == pictureKey)
        return false;

    // A new image only when the size or the scale changes; a new key draws into the one there is.
    if (!sameSize)
    {
        const auto imageWidth = juce::jmax(1, static_cast<int>(std::ceil(static_cast<float>(width) * scale)));
        const auto imageHeight = juce::jmax(1, static_cast<int>(std::ceil(static_cast<float>(height) * scale)));
        image = juce::Image(isOpaque ? juce::Image::RGB : juce::Image::ARGB, imageWidth, imageHeight, true);
        pictureWidth = width;
        pictureHeight = height;
        pictureScale = scale;
    }
    pictureKey = key;
    valid = true;
    return true;
}

void CachedPicture::copyTo(juce::Graphics& g, juce::Point<int> position) const
{
    // Opaque: a colour with alpha set before must not fade the picture.
    juce::Graphics::ScopedSaveState saved(g);
    g.setOpacity(1.0f);
    if (juce::approximatelyEqual(pictureScale, 1.0f))
    {
        g.drawImageAt(image, position.x, position.y);
        return;
    }
    g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / pictureScale)
                                      .translated(static_cast<float>(position.x), static_cast<float>(position.y)));
}
