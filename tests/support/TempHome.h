#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Points HOME at a fresh empty folder for the lifetime of the object, so that anything written to
// the per-user data folder lands in a throw-away place.
class TempHome
{
public:
    TempHome()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("k27-home", "", false))
    {
        folder.createDirectory();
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

    // Every file and folder below the temporary home, recursively.
    juce::Array<juce::File> contents() const
    {
        return folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*");
    }

private:
    juce::File folder;
    juce::String previous;
};
