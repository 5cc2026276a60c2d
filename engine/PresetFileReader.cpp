#include "engine/PresetFileReader.h"
#include "engine/StateChunkReader.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <sys/stat.h>

bool PresetFileReader::read(const juce::File& file, juce::ValueTree& result)
{
    juce::MemoryBlock data;
    juce::ValueTree tree;
    if (!isRegularFile(file) || !readBounded(file, data) || !parse(data, tree) || !hasUsableNumbers(tree))
        return false;

    result = tree;
    return true;
}

bool PresetFileReader::isRegularFile(const juce::File& file)
{
    // Only a regular file: a folder, a pipe or a device never counts as a preset.
    struct stat info;
    return file != juce::File() && ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PresetFileReader::readBounded(const juce::File& file, juce::MemoryBlock& data)
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;

    // One byte more than the limit shows whether the file is too large, whatever its size claims.
    data.setSize(maxFileBytes + 1, false);
    size_t total = 0;
    while (total < data.getSize())
    {
        const int got = in.read(static_cast<char*>(data.getData()) + total, static_cast<int>(data.getSize() - total));
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    if (in.getStatus().failed() || total > maxFileBytes)
        return false;

    data.setSize(total);
    return true;
}

bool PresetFileReader::parse(const juce::MemoryBlock& data, juce::ValueTree& tree)
{
    std::string_view text(static_cast<const char*>(data.getData()), data.getSize());
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    // A zero byte would cut the text short for the parser, behind the shape check's back.
    if (text.empty() || text.find('\0') != std::string_view::npos ||
        !juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size())) ||
        !StateChunkReader::hasSafeShape(text.data(), text.size()))
        return false;

    const auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    if (xml == nullptr)
        return false;

    tree = juce::ValueTree::fromXml(*xml);
    return tree.isValid();
}

bool PresetFileReader::isUsableNumber(const juce::var& value)
{
    const auto number = static_cast<double>(value);
    return std::isfinite(number) && std::abs(number) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool PresetFileReader::hasUsableNumbers(const juce::ValueTree& tree)
{
    // The numbers the engine takes from a preset: each child's "value" and the saved editor size.
    for (const auto* id : {"uiSavedWindowWidth", "uiSavedWindowHeight"})
        if (tree.hasProperty(id) && !isUsableNumber(tree.getProperty(id)))
            return false;

    for (const auto& child : tree)
        if (child.hasProperty("value") && !isUsableNumber(child.getProperty("value")))
            return false;

    return true;
}
