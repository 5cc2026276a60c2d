#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Points HOME at a fresh empty folder for the lifetime of the object, so that anything written to
// the per-user data folder lands in a throw-away place.
class TempHome
{
public:
    TempHome() : folder(makeUniqueFolder())
    {
        if (const char* old = std::getenv("HOME"))
            previous = old;
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        if (previous.isNotEmpty())
            ::setenv("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv("HOME");
        folder.deleteRecursively();
    }

    const juce::File& path() const { return folder; }

    // Where the user presets live below this home.
    juce::File presetsFolder() const
    {
        return folder.getChildFile(".config/MorvekAudio/K27 Compressor/version_1.2.1/Presets");
    }

    // Every file and folder below the temporary home, recursively.
    juce::Array<juce::File> contents() const
    {
        return folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*");
    }

private:
    // Created atomically under a unique name: test processes run in parallel, and a name that is
    // merely free at the moment of asking could be taken by two of them.
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("k27-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return juce::File(pattern);
    }

    juce::File folder;
    juce::String previous;
};
