#include "engine/state/HostStateTail.h"
#include "engine/state/StateChunkReader.h"

#include <array>
#include <cstring>

namespace
{
constexpr char recordName[] = "JUCEPrivateData";
constexpr size_t nameBytes = sizeof(recordName) - 1;

// The bytes of the record, with the bool's marker (2 for true, 3 for false, as the framework's
// variants write them) at boolMarkerOffset.
//   int64 0 | "JUCEPrivateData\0" | 1 property | "Bypass\0" | 1 byte of value: marker | 0 children
//   | int64 29 (the tree's length) | "JUCEPrivateData"
constexpr size_t treeBytes = 29;
constexpr size_t boolMarkerOffset = 8 + 16 + 2 + 7 + 2;

constexpr std::array<uint8_t, HostStateTail::recordBytes> makeRecord(uint8_t marker)
{
    std::array<uint8_t, HostStateTail::recordBytes> bytes{};
    size_t at = 8; // the int64 zero
    for (size_t i = 0; i <= nameBytes; ++i)
        bytes[at++] = static_cast<uint8_t>(recordName[i]);
    bytes[at++] = 1; // the property count, as a compressed int: one byte of value
    bytes[at++] = 1;
    constexpr char propertyName[] = "Bypass";
    for (size_t i = 0; i < sizeof(propertyName); ++i)
        bytes[at++] = static_cast<uint8_t>(propertyName[i]);
    bytes[at++] = 1; // the value's size, as a compressed int: one byte
    bytes[at++] = 1;
    bytes[at++] = marker;
    bytes[at++] = 0; // no children
    bytes[at++] = static_cast<uint8_t>(treeBytes);
    at += 7;
    for (size_t i = 0; i < nameBytes; ++i)
        bytes[at++] = static_cast<uint8_t>(recordName[i]);
    return bytes;
}

constexpr auto recordOn = makeRecord(2);
constexpr auto recordOff = makeRecord(3);
static_assert(recordOn[boolMarkerOffset] == 2 && recordOff[boolMarkerOffset] == 3);
static_assert(8 + treeBytes + 8 + nameBytes == HostStateTail::recordBytes);

constexpr size_t chunkHeaderBytes = 8;
} // namespace

//==============================================================================================
size_t HostStateTail::maxStateBytes()
{
    return chunkHeaderBytes + StateChunkReader::maxTextBytes + 1 + recordBytes;
}

const uint8_t* HostStateTail::record(bool bypass)
{
    return bypass ? recordOn.data() : recordOff.data();
}

HostStateTail::Split HostStateTail::split(const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes == 0 || sizeInBytes > maxStateBytes())
        return {};

    const auto* bytes = static_cast<const uint8_t*>(data);
    const bool namesTheRecord =
        sizeInBytes >= nameBytes && std::memcmp(bytes + sizeInBytes - nameBytes, recordName, nameBytes) == 0;
    if (!namesTheRecord)
        return {.refused = false, .bodyBytes = sizeInBytes, .bypass = std::nullopt};

    if (sizeInBytes < recordBytes)
        return {};
    const auto bodyBytes = sizeInBytes - recordBytes;
    for (const bool bypass : {false, true})
        if (std::memcmp(bytes + bodyBytes, record(bypass), recordBytes) == 0)
            return {.refused = false, .bodyBytes = bodyBytes, .bypass = bypass};
    return {};
}
