// Draws the skin images of the K27 panel, checks the committed ones against the drawing, and renders
// a preview of the panel widgets.
//
//   k27_skin_art --write DIR      write the nine PNG images into DIR (resources/)
//   k27_skin_art --check DIR      draw them in memory and compare with DIR's PNG files, pixel by pixel
//   k27_skin_art --preview FILE   render every widget with the embedded images into a PNG file

#include "skinart/ImageComparison.h"
#include "skinart/SkinArt.h"
#include "skinart/WidgetPreview.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

int writeAll(const juce::File& folder)
{
    folder.createDirectory();
    for (const auto& entry : SkinArt::catalogue())
    {
        const auto file = folder.getChildFile(entry.fileName);
        if (!writePng(entry.render(), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << entry.fileName << ": " << file.getSize() << " bytes\n";
    }
    return 0;
}

int checkAll(const juce::File& folder)
{
    int failures = 0;
    for (const auto& entry : SkinArt::catalogue())
    {
        const auto file = folder.getChildFile(entry.fileName);
        const auto committed = juce::ImageFileFormat::loadFrom(file);
        const auto drawn = ImageComparison::throughPng(entry.render());
        const auto result = ImageComparison::compare(drawn, committed);
        std::cout << entry.fileName << ": " << result.describe() << (result.matches() ? "" : "  MISMATCH") << "\n";
        if (!result.matches())
            ++failures;
    }
    if (failures > 0)
        std::cerr << failures << " committed image(s) differ from the drawing: run k27_skin_art --write resources\n";
    return failures == 0 ? 0 : 1;
}

int writePreview(const juce::File& file)
{
    if (!writePng(WidgetPreview::render(), file))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << file.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc == 3)
    {
        const juce::String mode(argv[1]);
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[2]));
        if (mode == "--write")
            return writeAll(target);
        if (mode == "--check")
            return checkAll(target);
        if (mode == "--preview")
            return writePreview(target);
    }

    std::cerr << "usage: k27_skin_art --write DIR | --check DIR | --preview FILE\n";
    return 2;
}
