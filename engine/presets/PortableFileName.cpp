#include "engine/presets/PortableFileName.h"

bool PortableFileName::isWindowsDeviceName(const juce::String& fileName)
{
    // Windows looks at the part before the first dot, without the spaces that end it.
    const auto stem = fileName.upToFirstOccurrenceOf(".", false, false).trimEnd().toUpperCase();
    for (const auto* device : {"CON", "PRN", "AUX", "NUL"})
        if (stem == device)
            return true;

    if (stem.length() != 4 || !(stem.startsWith("COM") || stem.startsWith("LPT")))
        return false;
    // COM0 to COM9 and LPT0 to LPT9, and the superscript digits one, two and three, which Windows
    // counts as digits here.
    const auto digit = stem[3];
    return (digit >= '0' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}

bool PortableFileName::isStoredAsItIsOnWindows(const juce::String& fileName)
{
    return fileName.isNotEmpty() && !fileName.endsWithChar('.') && !fileName.endsWithChar(' ') &&
           !isWindowsDeviceName(fileName);
}
