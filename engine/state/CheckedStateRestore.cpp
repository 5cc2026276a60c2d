/*
 * Hands a host's state to the plug-in only after HostStateTail has checked and split off its
 * trailing bypass record, and applies that bypass only once the chunk is taken.
 */
#include "engine/state/CheckedStateRestore.h"
#include "engine/state/HostStateTail.h"

//==============================================================================================
size_t CheckedStateRestore::maxStateBytes()
{
    return HostStateTail::maxStateBytes();
}

bool CheckedStateRestore::restoreHostState(juce::AudioProcessor& plugin, const void* data, int sizeInBytes,
                                           const std::function<void(bool)>& setHostBypass)
{
    auto* restorer = dynamic_cast<CheckedStateRestore*>(&plugin);
    if (restorer == nullptr || sizeInBytes <= 0)
        return false;

    const auto split = HostStateTail::split(data, static_cast<size_t>(sizeInBytes));
    // Only the body before the record reaches restoreChunk; bodyBytes never exceeds sizeInBytes,
    // so the int cast holds.
    if (split.refused || !restorer->restoreChunk(data, static_cast<int>(split.bodyBytes)))
        return false;

    // Runs only after restoreChunk succeeded, so a refused state leaves the host's bypass
    // unchanged.
    if (split.bypass.has_value() && setHostBypass)
        setHostBypass(*split.bypass);
    return true;
}
