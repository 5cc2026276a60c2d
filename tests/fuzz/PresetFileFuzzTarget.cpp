// Any bytes as the whole content of a user preset file.
#include "FuzzChecks.h"
#include "engine/presets/PresetFileReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    juce::ValueTree tree;
    const bool read = PresetFileReader::readBytes(data, size, tree);
    if (read != tree.isValid() || read != PresetFileReader::isReadable(data, size))
        FuzzChecks::fail();
    FuzzChecks::checkAcceptedTree(tree);
    return 0;
}
