#pragma once

#include "engine/presets/PerUserDataFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <unistd.h>
#endif

// Points the per-user application-data folder at a fresh empty folder for the lifetime of the object,
// so that anything written to the per-user data folder lands in a throw-away place. On Linux through
// HOME, as a user's own environment would; on Windows, whose shell folders cannot be redirected for
// one process, through the per-user folder's test setting.
class TempHome
{
public:
    // The home folder is a fresh one, or a folder of the given name inside a fresh one (a name with
    // characters outside ASCII, say).
    explicit TempHome(const juce::String& homeName = {})
        : root(makeUniqueFolder()), folder(homeName.isEmpty() ? root : root.getChildFile(homeName))
    {
        folder.createDirectory();
#if JUCE_WINDOWS
        PerUserDataFolder::setApplicationDataFolderForTests(applicationDataFolder());
#else
        if (const char* old = std::getenv("HOME"))
            previous = old;
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
#endif
    }

    ~TempHome()
    {
#if JUCE_WINDOWS
        PerUserDataFolder::setApplicationDataFolderForTests({});
#else
        if (previous.isNotEmpty())
            ::setenv("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv("HOME");
#endif
        root.deleteRecursively();
    }

    const juce::File& path() const
    {
        return folder;
    }

    // The system's application-data folder below this home.
    juce::File applicationDataFolder() const
    {
#if JUCE_WINDOWS
        return folder.getChildFile("AppData").getChildFile("Roaming");
#else
        return folder.getChildFile(".config");
#endif
    }

    // Where the user presets live below this home.
    juce::File presetsFolder() const
    {
        return applicationDataFolder().getChildFile("MorvekAudio/K27 Compressor/version_1.2.1/Presets");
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
        const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
#if JUCE_WINDOWS
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto candidate = temp.getChildFile("k27-home-" + juce::Uuid().toString().substring(0, 12));
            if (::CreateDirectoryW(candidate.getFullPathName().toWideCharPointer(), nullptr))
                return candidate;
        }
        std::abort();
#else
        auto pattern = temp.getChildFile("k27-home-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return juce::File(pattern);
#endif
    }

    juce::File root;
    juce::File folder;
    juce::String previous;
};
