#include "engine/presets/PortableFileName.h"

#include <gtest/gtest.h>

TEST(PortableFileName, WindowsDeviceNamesInAnyCaseWithAnyExtension)
{
    const char* devices[] = {"CON",  "con",  "Aux",     "NUL",      "prn",        "COM0", "com9",
                             "LPT1", "lpt9", "con.xml", "CON .xml", "aux.tar.gz", "Nul.", "com1 . xml"};
    for (const auto* name : devices)
    {
        EXPECT_TRUE(PortableFileName::isWindowsDeviceName(name)) << name;
        EXPECT_FALSE(PortableFileName::isStoredAsItIsOnWindows(name)) << name;
    }
    // A name given as escaped UTF-8 bytes after "COM" also counts as a device name.
    EXPECT_TRUE(PortableFileName::isWindowsDeviceName(juce::String::fromUTF8("COM\xc2\xb9.xml")));

    // A name that only starts with, ends near or contains a device name is not one.
    const char* ordinary[] = {"Console", "COM10", "xcon", "con_", "LPT", "Bass.xml", "CONtxt.xml", "my aux.xml"};
    for (const auto* name : ordinary)
    {
        EXPECT_FALSE(PortableFileName::isWindowsDeviceName(name)) << name;
        EXPECT_TRUE(PortableFileName::isStoredAsItIsOnWindows(name)) << name;
    }

    for (const auto* name : {"Bass.", "Bass ", "Bass.xml.", ""})
        EXPECT_FALSE(PortableFileName::isStoredAsItIsOnWindows(name)) << "'" << name << "'";
}
