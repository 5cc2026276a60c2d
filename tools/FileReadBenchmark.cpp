// The cost of the worst inputs that reach the plug-in's three readers of outside bytes: a host's state
// chunk (restored through setStateInformation), a user preset file (loaded through the preset bar's
// path) and the preset bar's settings file (read as the editor reads it when it opens). Each family of
// hostile text is built as large as the reader's size limit allows, and as large as its count limits
// allow where those are smaller; each row gives the longest wall time of three reads in milliseconds and
// whether the input was taken; then the inputs found at the earlier size limit of 1 MiB.
// Run: build/<dir>/tools/k27_file_read_bench [--large] [--write-inputs folder]
// (--large adds the families at 1 MiB as well; --write-inputs keeps the found inputs in the folder, one
// subfolder per fuzz target.)
// It works in a throw-away home folder of its own.
#include "BenchmarkClock.h"
#include "engine/K27CompressorAudioProcessor.h"
#include "engine/ProductInfo.h"
#include "engine/presets/PerUserDataFolder.h"
#include "engine/presets/PresetFileReader.h"
#include "engine/state/StateChunkReader.h"
#include "engine/state/XmlShapeCheck.h"
#include "presetbar/GuiScaleSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::string;

// The width that gives at least count different names.
size_t widthFor(size_t count)
{
    size_t width = 1;
    for (size_t n = 26; n < count; n *= 26)
        ++width;
    return width;
}

// The i-th name of the given width in letters, in the order of i ("aaa", "aab", ...).
Bytes letters(size_t i, size_t width, char first)
{
    Bytes name(width, first);
    for (size_t k = width; k-- > 0 && i > 0; i /= 26)
        name[k] = static_cast<char>(first + i % 26);
    return name;
}

// The framework keeps every name it has seen in a pool: a name met before costs less the next time.
// Every measurement takes names of its own, behind a prefix of two capitals.
Bytes namePrefix = "AA";
size_t measurements = 0;

void takeFreshNames()
{
    namePrefix = letters(++measurements, 2, 'A');
}

Bytes letterName(size_t i, size_t width)
{
    return namePrefix + letters(i, width, 'a');
}

size_t nameBytes(size_t count)
{
    return namePrefix.size() + widthFor(count);
}

// text += the parts, one by one.
void append(Bytes& text, std::initializer_list<const Bytes*> parts)
{
    for (const auto* part : parts)
        text += *part;
}

// How many items of the given size fit between the fixed parts in the budget.
size_t itemsFitting(size_t budget, size_t fixed, size_t item)
{
    return budget > fixed ? (budget - fixed) / item : 0;
}

// A family of hostile texts: the text of the given number of items.
struct Family
{
    const char* what;
    size_t fixedBytes;                       // bytes outside the items (root tags and such)
    std::function<size_t(size_t)> itemBytes; // bytes per item for a given count
    std::function<Bytes(size_t)> make;
    size_t countLimit = SIZE_MAX; // the most items the check's count limits let through
};

const char* const stateRoot = "PARAMETERS";
const char* const settingsRoot = "PROPERTIES";

Bytes repeated(const Bytes& item, size_t count)
{
    Bytes text;
    text.reserve(item.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += item;
    return text;
}

std::vector<Family> families(const Bytes& root)
{
    const auto open = "<" + root;
    const auto close = "</" + root + ">";
    std::vector<Family> list;

    list.push_back({"distinct attribute names, descending", open.size() + 2, [](size_t n) { return nameBytes(n) + 4; },
                    [=](size_t n)
                    {
                        const auto width = widthFor(n);
                        Bytes text = open;
                        const Bytes space = " ", empty = "=\"\"";
                        for (size_t i = n; i-- > 0;)
                        {
                            const auto name = letterName(i, width);
                            append(text, {&space, &name, &empty});
                        }
                        return text + "/>";
                    },
                    static_cast<size_t>(XmlShapeCheck::maxAttributes)});
    list.push_back({"distinct attribute names, ascending", open.size() + 2, [](size_t n) { return nameBytes(n) + 4; },
                    [=](size_t n)
                    {
                        const auto width = widthFor(n);
                        Bytes text = open;
                        const Bytes space = " ", empty = "=\"\"";
                        for (size_t i = 0; i < n; ++i)
                        {
                            const auto name = letterName(i, width);
                            append(text, {&space, &name, &empty});
                        }
                        return text + "/>";
                    },
                    static_cast<size_t>(XmlShapeCheck::maxAttributes)});
    list.push_back({"one attribute name repeated", open.size() + 2, [](size_t) { return 5; },
                    [=](size_t n) { return open + repeated(" a=\"\"", n) + "/>"; },
                    static_cast<size_t>(XmlShapeCheck::maxAttributes)});
    list.push_back({"distinct element names, descending", open.size() + 1 + close.size(),
                    [](size_t n) { return nameBytes(n) + 3; },
                    [=](size_t n)
                    {
                        const auto width = widthFor(n);
                        Bytes text = open + ">";
                        const Bytes lt = "<", end = "/>";
                        for (size_t i = n; i-- > 0;)
                        {
                            const auto name = letterName(i, width);
                            append(text, {&lt, &name, &end});
                        }
                        return text + close;
                    },
                    static_cast<size_t>(XmlShapeCheck::maxElements - 1)});
    list.push_back({"parameter entries, all 18 over and over", open.size() + 1 + close.size(),
                    [](size_t) { return 41; },
                    [=](size_t n)
                    {
                        static const char* const ids[] = {"power",
                                                          "input",
                                                          "threshold",
                                                          "ratio",
                                                          "attack",
                                                          "release",
                                                          "mix",
                                                          "output",
                                                          "tubeDrive",
                                                          "tubeCharacter",
                                                          "sidechainOn",
                                                          "autoGain",
                                                          "externalSidechain",
                                                          "stereoLink",
                                                          "sidechainHPF",
                                                          "autoRelease",
                                                          "transformer",
                                                          "softClipper"};
                        Bytes text = open + ">";
                        for (size_t i = 0; i < n; ++i)
                        {
                            char entry[64];
                            std::snprintf(entry, sizeof entry, "<PARAM id=\"%s\" value=\"%zu\"/>", ids[i % 18], i % 10);
                            text += entry;
                        }
                        return text + close;
                    },
                    static_cast<size_t>(XmlShapeCheck::maxElements - 1)});
    list.push_back({"empty elements of one name", open.size() + 1 + close.size(), [](size_t) { return 4; },
                    [=](size_t n) { return open + ">" + repeated("<a/>", n) + close; },
                    static_cast<size_t>(XmlShapeCheck::maxElements - 1)});
    list.push_back({"elements nested eight deep, side by side", open.size() + 1 + close.size(),
                    [](size_t) { return 49; },
                    [=](size_t n)
                    { return open + ">" + repeated("<a><a><a><a><a><a><a></a></a></a></a></a></a></a>", n) + close; },
                    static_cast<size_t>((XmlShapeCheck::maxElements - 1) / 7)});
    list.push_back({"a name of 10FFFF references", open.size() + 30, [](size_t) { return 10; },
                    [=](size_t n) { return open + " uiCurrentPresetName=\"" + repeated("&#x10FFFF;", n) + "\"/>"; }});
    list.push_back({"an attribute of tab references", open.size() + 40, [](size_t) { return 4; },
                    [=](size_t n) { return open + " a=\"" + repeated("&#9;", n) + "\"/>"; }});
    list.push_back({"an attribute of four-byte characters", open.size() + 10, [](size_t) { return 4; },
                    [=](size_t n) { return open + " a=\"" + repeated("\xf4\x8f\xbf\xbf", n) + "\"/>"; }});
    list.push_back({"comments between elements", open.size() + 1 + close.size(), [](size_t) { return 7; },
                    [=](size_t n) { return open + ">" + repeated("<!---->", n) + close; }});
    list.push_back({"one long name", 8, [](size_t) { return 1; },
                    [=](size_t n)
                    {
                        Bytes text = "<";
                        text.append(n, 'a');
                        return text + "/>";
                    },
                    static_cast<size_t>(XmlShapeCheck::maxNameLength)});
    list.push_back({"settings entries of distinct names", open.size() + 1 + close.size() + 50,
                    [](size_t n) { return nameBytes(n) + 21; },
                    [=](size_t n)
                    {
                        const auto width = widthFor(n);
                        Bytes text = open + ">";
                        const Bytes entry = "<VALUE name=\"", end = "\"/>";
                        for (size_t i = n; i-- > 0;)
                        {
                            const auto name = letterName(i, width);
                            append(text, {&entry, &name, &end});
                        }
                        return text + "<VALUE name=\"defaultGuiScalePreset\" val=\"150\"/>" + close;
                    },
                    static_cast<size_t>(XmlShapeCheck::maxElements - 2)});
    return list;
}

// The largest count whose text fits the budget.
size_t countFitting(const Family& family, size_t budget)
{
    auto n = itemsFitting(budget, family.fixedBytes, family.itemBytes(1));
    while (n > 0 && family.itemBytes(n) * n + family.fixedBytes > budget)
        n = itemsFitting(budget, family.fixedBytes, family.itemBytes(n));
    while (n > 0 && family.make(n).size() > budget)
        --n;
    return n;
}

// The counts to try: as many as fit the budget, and as many as the count limits let through when
// that is fewer.
std::vector<size_t> countsToTry(const Family& family, size_t budget)
{
    const auto fitting = countFitting(family, budget);
    if (family.countLimit < fitting)
        return {fitting, family.countLimit};
    return {fitting};
}

Bytes utf16LittleEndian(const Bytes& ascii)
{
    Bytes result = "\xff\xfe";
    for (const auto c : ascii)
    {
        result += c;
        result += '\0';
    }
    return result;
}

// Milliseconds of one call, the longest of three (one when the first takes over a second): the
// first is the costliest, since the framework then meets the names for the first time.
template <typename Call> double timeOf(Call&& call, bool& taken)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
    {
        const auto start = BenchmarkClock::wallSeconds();
        taken = call();
        times.push_back(1000.0 * (BenchmarkClock::wallSeconds() - start));
        if (times.back() > 1000.0)
            break;
    }
    return *std::max_element(times.begin(), times.end());
}

juce::MemoryBlock chunkAround(const Bytes& text)
{
    // As copyXmlToBinary writes it: magic, length with the trailing zero, text, zero.
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out(chunk, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(text.size() + 1));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return chunk;
}

struct Readers
{
    Readers()
    {
        processor.setCurrentPreset("Target", false, true);
        presetFile = PerUserDataFolder::get(makeProductInfo()).getChildFile("Presets/Bench.xml");
        settingsFile = PerUserDataFolder::get(makeProductInfo()).getChildFile("K27 Compressor.settings");
        presetFile.getParentDirectory().createDirectory();
    }

    bool restore(const juce::MemoryBlock& chunk)
    {
        const auto before = processor.getFullState();
        processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
        const bool changed = !processor.getFullState().isEquivalentTo(before);
        processor.setCurrentPreset("Target", false, true);
        return changed;
    }

    bool loadPreset() { return processor.loadUserPreset("Bench"); }

    bool readSettings()
    {
        GuiScaleSettings settings;
        settings.initialise(makeProductInfo());
        return settings.getDefaultGuiScalePreset("100") == "150";
    }

    K27CompressorAudioProcessor processor;
    juce::File presetFile;
    juce::File settingsFile;
};

void printRow(const char* reader, const Family& family, const char* form, size_t bytes, double ms, bool taken)
{
    std::printf("%-9s %-42s %-7s %8zu bytes %9.2f ms  %s\n", reader, family.what, form, bytes, ms,
                taken ? "taken" : "refused");
}

// The inputs found by review at the size limit of earlier versions (1 MiB), each with the reader it
// reaches, and whether it should be taken (read with its setting) or refused.
struct Reproduction
{
    const char* reader; // "chunk", "preset" or "settings"
    const char* name;   // the file name under which --write-inputs keeps it
    Bytes bytes;        // the whole chunk or file
};

Bytes settingsText(const Bytes& entriesBefore)
{
    return "<PROPERTIES>" + entriesBefore + "<VALUE name=\"defaultGuiScalePreset\" val=\"150\"/></PROPERTIES>";
}

Bytes chunkBytes(const Bytes& text)
{
    const auto chunk = chunkAround(text);
    return Bytes(static_cast<const char*>(chunk.getData()), chunk.getSize());
}

std::vector<Reproduction> reproductions()
{
    constexpr size_t mebibyte = 1u << 20;
    std::vector<Reproduction> list;
    for (const auto& family : families(stateRoot))
    {
        takeFreshNames();
        if (std::strcmp(family.what, "distinct attribute names, descending") == 0)
            list.push_back({"chunk", "distinct_attribute_names_1MiB",
                            chunkBytes(family.make(countFitting(family, mebibyte - 9)))});
        if (std::strcmp(family.what, "distinct element names, descending") == 0)
            list.push_back(
                {"chunk", "distinct_element_names_1MiB", chunkBytes(family.make(countFitting(family, mebibyte - 9)))});
    }
    list.push_back({"preset", "name_of_104000_references_1MiB",
                    "<PARAMETERS uiCurrentPresetName=\"" + repeated("&#x10FFFF;", 104000) + "\"/>"});

    Bytes names;
    for (size_t i = 0; i < 29121; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "aaaaaaaaaaaaaaa%05zu", i);
        names += "<VALUE name=\"" + Bytes(name) + "\"/>";
    }
    list.push_back({"settings", "29121_distinct_names_1MiB", settingsText(names)});
    list.push_back({"settings", "262000_tab_references_1MiB",
                    "<PROPERTIES><VALUE name=\"defaultGuiScalePreset\" val=\"" + repeated("&#9;", 262000) +
                        "150\"/></PROPERTIES>"});

    // Over 8 KB: a reference in the root's attribute across the 8,192nd byte, and settings in UTF-16.
    Bytes acrossTheBoundary = "<PROPERTIES a=\"";
    acrossTheBoundary.append(8174, 'x');
    acrossTheBoundary += "&#x41;\"><VALUE name=\"defaultGuiScalePreset\" val=\"150\"/></PROPERTIES>";
    list.push_back({"settings", "reference_across_8KiB", acrossTheBoundary});
    Bytes padding = "<VALUE name=\"padding\" val=\"";
    padding.append(5000, 'x');
    list.push_back({"settings", "utf16_over_8KiB", utf16LittleEndian(settingsText(padding + "\"/>"))});
    return list;
}

double measureReproductions(Readers& readers, const juce::File& inputsFolder)
{
    double worst = 0.0;
    for (const auto& r : reproductions())
    {
        bool taken = false;
        double ms = 0.0;
        if (std::strcmp(r.reader, "chunk") == 0)
        {
            juce::MemoryBlock chunk(r.bytes.data(), r.bytes.size());
            ms = timeOf([&] { return readers.restore(chunk); }, taken);
        }
        else if (std::strcmp(r.reader, "preset") == 0)
        {
            readers.presetFile.replaceWithData(r.bytes.data(), r.bytes.size());
            ms = timeOf([&] { return readers.loadPreset(); }, taken);
        }
        else
        {
            readers.settingsFile.replaceWithData(r.bytes.data(), r.bytes.size());
            ms = timeOf([&] { return readers.readSettings(); }, taken);
            readers.settingsFile.deleteFile();
        }
        std::printf("%-9s %-53s %8zu bytes %9.2f ms  %s\n", r.reader, r.name, r.bytes.size(), ms,
                    taken ? "taken" : "refused");
        worst = std::max(worst, ms);
        if (inputsFolder != juce::File())
        {
            const auto folder = inputsFolder.getChildFile(std::strcmp(r.reader, "chunk") == 0    ? "state_chunk"
                                                          : std::strcmp(r.reader, "preset") == 0 ? "preset_file"
                                                                                                 : "settings_file");
            folder.createDirectory();
            folder.getChildFile(r.name).replaceWithData(r.bytes.data(), r.bytes.size());
        }
    }
    return worst;
}

// Every family of a file reader's sweep, in UTF-8 and in UTF-16, up to the reader's limit: written to the
// file, then read. The slowest read in ms.
template <typename Read>
double measureFileFamilies(const char* reader, const Bytes& root, size_t limit, const juce::File& file, Read&& read)
{
    double worst = 0.0;
    for (const auto& family : families(root))
    {
        for (const bool utf16 : {false, true})
        {
            for (const auto count : countsToTry(family, utf16 ? limit / 2 - 1 : limit))
            {
                takeFreshNames();
                const auto text = family.make(count);
                const auto bytes = utf16 ? utf16LittleEndian(text) : text;
                file.replaceWithData(bytes.data(), bytes.size());
                bool taken = false;
                const auto ms = timeOf(read, taken);
                printRow(reader, family, utf16 ? "UTF-16" : "UTF-8", bytes.size(), ms, taken);
                worst = std::max(worst, ms);
            }
        }
    }
    return worst;
}

double measureFamilies(Readers& readers, size_t chunkLimit, size_t presetLimit, size_t settingsLimit)
{
    double worst = 0.0;
    for (const auto& family : families(stateRoot))
    {
        for (const auto count : countsToTry(family, chunkLimit - 9))
        {
            takeFreshNames();
            const auto chunk = chunkAround(family.make(count));
            bool taken = false;
            const auto ms = timeOf([&] { return readers.restore(chunk); }, taken);
            printRow("chunk", family, "UTF-8", chunk.getSize(), ms, taken);
            worst = std::max(worst, ms);
        }
    }
    worst = std::max(worst, measureFileFamilies("preset", stateRoot, presetLimit, readers.presetFile,
                                                [&] { return readers.loadPreset(); }));
    worst = std::max(worst, measureFileFamilies("settings", settingsRoot, settingsLimit, readers.settingsFile,
                                                [&] { return readers.readSettings(); }));
    readers.settingsFile.deleteFile();
    return worst;
}
} // namespace

int main(int argc, char** argv)
{
    bool large = false;
    juce::File inputsFolder;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--large") == 0)
            large = true;
        else if (std::strcmp(argv[i], "--write-inputs") == 0 && i + 1 < argc)
            inputsFolder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
    }

    // A home folder of the tool's own, removed at the end.
    char pattern[] = "/tmp/k27-file-read-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    ::setenv("HOME", pattern, 1);
    const juce::File home(pattern);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI initialiser;
        Readers readers;
        std::printf("size limits: state chunk text %zu bytes, preset file %zu bytes, settings file %zu bytes\n",
                    StateChunkReader::maxTextBytes, PresetFileReader::maxFileBytes, GuiScaleSettings::maxFileBytes);
        const auto worst = measureFamilies(readers, StateChunkReader::maxTextBytes, PresetFileReader::maxFileBytes,
                                           GuiScaleSettings::maxFileBytes);
        std::printf("worst at the size limits: %.2f ms\n", worst);
        std::printf("\nthe inputs found at the earlier limit of 1 MiB:\n");
        const auto worstFound = measureReproductions(readers, inputsFolder);
        std::printf("worst of these: %.2f ms\n", worstFound);
        if (large)
        {
            constexpr size_t earlierLimit = 1u << 20;
            std::printf("\nthe same families at 1 MiB:\n");
            const auto worstLarge = measureFamilies(readers, earlierLimit, earlierLimit, earlierLimit);
            std::printf("worst at 1 MiB: %.2f ms\n", worstLarge);
        }
    }
    home.deleteRecursively();
    return result;
}
