/*
 * Compares two images channel by channel. compare rejects invalid or differently sized images,
 * converts both to ARGB, and counts the pixels whose largest channel difference exceeds
 * channelTolerance. Result::matches then decides whether that count stays within the allowed
 * fraction. throughPng lets a freshly drawn image be compared in the same form as one read back
 * from a PNG file.
 */
#include "skinart/ImageComparison.h"

#include <cstdlib>

bool ImageComparison::Result::matches() const
{
    // The allowance scales with the image: a 464 x 317 image has 147088 pixels, and 0.0005 of that
    // is 73.544, so up to 73 mismatched pixels still match.
    return sameSize && static_cast<double>(mismatchedPixels) <= allowedMismatchFraction * static_cast<double>(pixels);
}

juce::String ImageComparison::Result::describe() const
{
    if (!sameSize)
        return "sizes differ";
    return juce::String(mismatchedPixels) + " of " + juce::String(pixels) + " pixels differ by more than " +
           juce::String(channelTolerance) + " (largest difference " + juce::String(largestDifference) + ")";
}

juce::Image ImageComparison::throughPng(const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);
    return juce::ImageFileFormat::loadFrom(png.getData(), png.getDataSize());
}

ImageComparison::Result ImageComparison::compare(const juce::Image& expected, const juce::Image& actual)
{
    Result result;
    // An invalid or differently sized image ends the comparison here, with pixels and
    // mismatchedPixels left at zero and matches() false.
    result.sameSize = expected.isValid() && actual.isValid() && expected.getBounds() == actual.getBounds();
    if (!result.sameSize)
        return result;

    // Compared as stored in memory (premultiplied), so that nearly transparent pixels weigh little.
    const auto left = expected.convertedToFormat(juce::Image::ARGB);
    const auto right = actual.convertedToFormat(juce::Image::ARGB);
    const juce::Image::BitmapData a(left, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(right, juce::Image::BitmapData::readOnly);
    result.pixels = static_cast<juce::int64>(a.width) * a.height;

    for (int y = 0; y < a.height; ++y)
    {
        for (int x = 0; x < a.width; ++x)
        {
            const auto p = reinterpret_cast<const juce::PixelARGB*>(a.getPixelPointer(x, y))->getNativeARGB();
            const auto q = reinterpret_cast<const juce::PixelARGB*>(b.getPixelPointer(x, y))->getNativeARGB();
            int difference = 0;
            // Each shift picks one byte of the packed pixel, so difference ends as the largest of
            // the four channel differences. For example, channels of 200 and 197 differ by 3,
            // which exceeds the tolerance of 2 and counts the pixel as mismatched.
            for (int shift = 0; shift < 32; shift += 8)
                difference = juce::jmax(difference, std::abs(static_cast<int>((p >> shift) & 0xffu) -
                                                             static_cast<int>((q >> shift) & 0xffu)));
            result.largestDifference = juce::jmax(result.largestDifference, difference);
            if (difference > channelTolerance)
                ++result.mismatchedPixels;
        }
    }
    return result;
}
