#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// States whose end names the VST3 wrapper's private record ("JUCEPrivateData") in forms the wrapper
// never writes: a length that runs outside the state, and binary value trees that cost the framework's
// reader a crash, gigabytes or seconds. Each is a whole state as a host hands it back.
namespace HostileStateEnds
{
inline std::string int64Le(uint64_t value)
{
    std::string bytes;
    for (int shift = 0; shift < 64; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xff);
    return bytes;
}

inline const std::string recordName = "JUCEPrivateData";

// The record's framing around a binary tree: an int64 zero, the tree, its length, the name.
inline std::string recordAround(const std::string& tree)
{
    return int64Le(0) + tree + int64Le(tree.size()) + recordName;
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const auto v : values)
        out += static_cast<char>(v);
    return out;
}

// A length of 0x0000100000000010 in front of the name, and nothing else.
inline std::string wildLength()
{
    return bytes({0x10, 0, 0, 0, 0, 0x10, 0, 0}) + recordName;
}

// Trees of type "a" nested `levels` deep.
inline std::string nestedTree(int levels)
{
    std::string tree;
    tree.reserve(static_cast<size_t>(levels) * 5 + 4);
    for (int i = 0; i < levels; ++i)
        tree += bytes({'a', 0, 0, 1, 1}); // no property, one child
    return tree + bytes({'a', 0, 0, 0});
}

// A tree with `count` properties of distinct names, each a bool.
inline std::string manyPropertiesTree(int count)
{
    std::string tree = bytes({'a', 0, 3}) + static_cast<char>(count & 0xff) + static_cast<char>((count >> 8) & 0xff) +
                       static_cast<char>((count >> 16) & 0xff);
    for (int i = 0; i < count; ++i)
    {
        auto name = std::to_string(10000000 + i);
        name[0] = 'k';
        tree += name + std::string(1, '\0') + bytes({1, 1, 2});
    }
    return tree + std::string(1, '\0');
}

// Each damaged state with what it is; validChunk is a chunk the plug-in wrote, without the record.
inline std::vector<std::pair<std::string, std::string>> all(const std::string& validChunk)
{
    return {
        {"a wild record length alone (23 bytes)", wildLength()},
        {"a wild record length behind a valid chunk", validChunk + wildLength()},
        {"a record tree nested 80,000 deep", recordAround(nestedTree(80000))},
        {"a record tree with an array of 2^31 values",
         recordAround(bytes({'a', 0, 1, 1, 'b', 0, 1, 1, 7, 4, 0xff, 0xff, 0xff, 0x7f, 0}))},
        {"a record tree with 0x50000000 children", recordAround(bytes({'a', 0, 0, 4, 0, 0, 0, 0x50, 'b', 0, 0, 0}))},
        {"a record tree with 200,000 properties", recordAround(manyPropertiesTree(200000))},
        {"a 36-byte record with a property count of 200", recordAround(bytes({'a', 0, 1, 0xc8, 'b'}))},
    };
}
} // namespace HostileStateEnds
