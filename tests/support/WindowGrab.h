#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_WINDOWS
#include <windows.h>
#endif

// What the system shows of a window: its pixels as they are on the screen, copied from the window's
// device context (on Windows; elsewhere a null image). Nothing is painted for the grab: a repaint the
// framework still holds back is not in it.
namespace WindowGrab
{
inline juce::Image grab(juce::Component& window)
{
#if JUCE_WINDOWS
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};
    const auto hwnd = static_cast<HWND>(peer->getNativeHandle());
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return {};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    juce::Image image(juce::Image::ARGB, width, height, true);
    const auto windowDC = GetDC(hwnd);
    const auto memoryDC = CreateCompatibleDC(windowDC);
    void* bits = nullptr;
    const auto bitmap = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr)
    {
        const auto previous = SelectObject(memoryDC, bitmap);
        BitBlt(memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
        GdiFlush();
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        const auto* source = static_cast<const juce::uint8*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* p = source + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
                data.setPixelColour(x, y, juce::Colour(p[2], p[1], p[0]));
            }
        SelectObject(memoryDC, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDC);
    ReleaseDC(hwnd, windowDC);
    return image;
#else
    juce::ignoreUnused(window);
    return {};
#endif
}

// True when the two pictures differ anywhere inside the area.
inline bool differIn(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection(a.getBounds()).getIntersection(b.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return true;
    return false;
}

// Writes the picture as a PNG file.
inline bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace WindowGrab
