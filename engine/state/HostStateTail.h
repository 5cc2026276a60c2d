#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The end of a state as the VST3 wrapper hands it to a host: the plug-in's own chunk, then the
// wrapper's private record of the host's bypass. The record is an int64 zero, a binary value tree
// "JUCEPrivateData" with the one bool property "Bypass", that tree's length as an int64, and the
// 15-byte name "JUCEPrivateData" at the very end.
//
// A host hands back whatever bytes it has, so the record is recognised here before anything parses
// it: only the exact bytes the wrapper writes are accepted (one of two, bypass on or off); a state
// whose end names the record in any other form, or that is larger than any state this plug-in can
// read, is refused whole. A state without the record at its end is the plug-in's chunk alone.
class HostStateTail
{
public:
    // The size of the wrapper's record, from its int64 zero to its closing name.
    static constexpr size_t recordBytes = 60;

    // The largest state taken at all: the largest chunk the plug-in's reader takes (its 8-byte header,
    // its text and the text's closing zero) with the wrapper's record behind it.
    static size_t maxStateBytes();

    struct Split
    {
        bool refused = true;
        // The plug-in's chunk: the first bodyBytes of the state.
        size_t bodyBytes = 0;
        // The host's bypass, when the state carries the wrapper's record.
        std::optional<bool> bypass;
    };

    // Where the plug-in's chunk ends and what the record says, or refused.
    static Split split(const void* data, size_t sizeInBytes);

    // The record exactly as the wrapper writes it for this bypass.
    static const uint8_t* record(bool bypass);
};
