#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// A host's state restore, applied whole or not at all.
//
// The plug-in implements restoreChunk. The VST3 wrapper hands every state a host restores to
// restoreHostState instead of reading it itself (cmake/K27Vst3Client.cmake puts the call into the
// build's copy of the wrapper): the state's end is checked by HostStateTail before anything parses
// it, and the host's bypass from the wrapper's record is set only once the plug-in has taken its chunk.
class CheckedStateRestore
{
public:
    virtual ~CheckedStateRestore() = default;

    // Restores the plug-in's chunk and returns true, or refuses it, changing nothing, and returns false.
    virtual bool restoreChunk(const void* data, int sizeInBytes) = 0;

    // The largest state a host's stream is read for; a larger one is refused unread.
    static size_t maxStateBytes();

    // Restores a state a host hands to the wrapper: refused whole (false, nothing changed) when its end
    // is not exactly the wrapper's record, when it is larger than any state the plug-in reads, when the
    // plug-in is not a CheckedStateRestore, or when the plug-in refuses its chunk. Otherwise the chunk
    // is restored and, if the state carries the record, setHostBypass is called with its value.
    static bool restoreHostState(juce::AudioProcessor& plugin, const void* data, int sizeInBytes,
                                 const std::function<void(bool)>& setHostBypass);
};
