#pragma once

#include <juce_core/juce_core.h>

// What every system the plug-in runs on can hold as a file name. Windows reserves the names of its
// devices (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9) in every folder, in any letter case, with
// or without an extension and with spaces before the extension: a file opened under such a name is
// the device. It also drops a trailing dot or space, so such a name is stored as another one.
class PortableFileName
{
public:
    // True when Windows takes a file of this name for a device.
    static bool isWindowsDeviceName(const juce::String& fileName);

    // True when Windows would store a file under exactly this name: no device name, no trailing dot or
    // space, no empty name.
    static bool isStoredAsItIsOnWindows(const juce::String& fileName);
};
