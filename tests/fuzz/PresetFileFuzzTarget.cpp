// Any bytes as the whole content of a user preset file, read from the file as a preset load reads it
// (one open handle, checked, read to its end).
#include "FuzzChecks.h"
#include "engine/presets/PresetFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
juce::File folder;
juce::File presetFile;

void removeFolder()
{
    folder.deleteRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A folder of this process's own, removed when it exits.
    char pattern[] = "/tmp/k27-fuzz-presets-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        std::abort();
    folder = juce::File(pattern);
    presetFile = folder.getChildFile("Preset.xml");
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!presetFile.replaceWithData(data, size))
        std::abort();

    juce::ValueTree tree;
    const bool read = PresetFileReader::read(presetFile, tree);
    if (read != tree.isValid() || read != PresetFileReader::isReadable(data, size))
        FuzzChecks::fail();
    FuzzChecks::checkAcceptedTree(tree);
    return 0;
}
