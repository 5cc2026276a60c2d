/*
 * Tests CheckedStateRestore::restoreHostState, which takes a host's state bytes: a chunk,
 * optionally followed by the record HostStateTail writes for the host's bypass. A state that
 * restores must leave the processor's chunk equal to the source's and clear undo. It hands the
 * bypass to the callback only when a record is present. A refused state must leave the chunk and
 * the undo step names exactly as they were, and must never call the callback. Each target
 * processor starts away from its defaults, with a preset and an undo step, so any change would
 * show.
 */
#include "engine/K27CompressorAudioProcessor.h"
#include "engine/state/CheckedStateRestore.h"
#include "engine/state/HostStateTail.h"
#include "engine/state/StateChunkReader.h"
#include "support/HostileStateEnds.h"
#include "support/StateTestSupport.h"
#include "support/UndoHistoryProbe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace StateTestSupport;

namespace
{
// Copies the bytes into a string so chunks can be compared and joined byte for byte.
std::string bytesOf(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

std::string recordOf(bool bypass)
{
    // The record is recordBytes long and is appended after a chunk, as the wrapper writes it.
    return std::string(reinterpret_cast<const char*>(HostStateTail::record(bypass)), HostStateTail::recordBytes);
}

// What a restore can change, as a whole.
struct Observed
{
    std::string chunk;
    juce::StringArray undoSteps;
    // Equal only when both the chunk bytes and the undo step names match.
    bool operator==(const Observed&) const = default;
};

Observed observe(K27CompressorAudioProcessor& p)
{
    return {bytesOf(chunkOf(p)), undoStepNames(p)};
}

// Restores through the wrapper's entry; the bypass the host was given, if any.
struct Outcome
{
    bool restored;
    std::optional<bool> bypass;
};

Outcome restoreHostState(K27CompressorAudioProcessor& p, const std::string& state)
{
    // The bypass stays empty unless the callback runs, so "not reported" can be told apart from
    // "off".
    Outcome outcome{false, std::nullopt};
    outcome.restored = CheckedStateRestore::restoreHostState(p, state.data(), static_cast<int>(state.size()),
                                                             [&](bool on) { outcome.bypass = on; });
    return outcome;
}

// A processor away from its defaults, with a preset record and an undo step.
void prepare(K27CompressorAudioProcessor& p)
{
    setAllNonDefault(p);
    p.loadFactoryPreset(p.getFactoryPresetNames()[1]);
    // Moves mix after the preset load, so the state differs from the preset as well as from the
    // defaults.
    setRaw(p, ParamIDs::mix, 33.0f);
}
} // namespace

TEST(CheckedStateRestore, AWrittenStateRestoresWithTheHostsBypass)
{
    K27CompressorAudioProcessor source;
    setAllNonDefault(source);
    source.setCurrentPreset("Kept", true, true);
    const auto chunk = bytesOf(chunkOf(source));

    // The same chunk with the bypass on, with it off, and with no record: only the first two
    // report a bypass.
    const std::pair<std::string, std::optional<bool>> cases[] = {
        {chunk + recordOf(true), true},
        {chunk + recordOf(false), false},
        {chunk, std::nullopt},
    };
    for (const auto& [state, bypass] : cases)
    {
        K27CompressorAudioProcessor p;
        prepare(p);
        const auto outcome = restoreHostState(p, state);
        EXPECT_TRUE(outcome.restored);
        EXPECT_EQ(outcome.bypass, bypass);
        // The restored chunk equals the source's, so the appended record does not become part of
        // the processor's state.
        EXPECT_EQ(bytesOf(chunkOf(p)), chunk);
        // A successful restore leaves nothing to undo, even though prepare left steps.
        EXPECT_FALSE(p.canUndo());
    }
}

TEST(CheckedStateRestore, ARefusedStateChangesNothingNotEvenTheBypass)
{
    K27CompressorAudioProcessor source;
    const auto chunk = bytesOf(chunkOf(source));

    auto states = HostileStateEnds::all(chunk);
    // A chunk the reader refuses, behind the record the wrapper writes with the bypass on.
    states.push_back({"a refused text with the bypass on", bytesOf(chunkFromText("<a b=\"&#0;\"/>")) + recordOf(true)});
    // A record with no chunk in front of it.
    states.push_back({"an empty chunk with the bypass on", recordOf(true)});
    // One space more than StateChunkReader::maxTextBytes, wrapped as a chunk and followed by a
    // record.
    states.push_back({"a chunk one byte over the largest with the bypass on",
                      bytesOf(chunkFromBytes(std::string(StateChunkReader::maxTextBytes + 1, ' ').data(),
                                             StateChunkReader::maxTextBytes + 1)) +
                          recordOf(true)});

    // One processor serves every state, so each refusal is checked against the single snapshot
    // taken before the loop.
    K27CompressorAudioProcessor p;
    prepare(p);
    const auto before = observe(p);
    ASSERT_FALSE(before.undoSteps.isEmpty());
    for (const auto& [what, state] : states)
    {
        const auto outcome = restoreHostState(p, state);
        EXPECT_FALSE(outcome.restored) << what;
        EXPECT_FALSE(outcome.bypass.has_value()) << what;
        EXPECT_TRUE(observe(p) == before) << what;
    }
}
