#include "engine/state/HostStateTail.h"
#include "support/HostileStateEnds.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The record as the VST3 wrapper writes it behind the plug-in's chunk, built the wrapper's way.
std::string recordTheWrapperWrites(bool bypass)
{
    juce::MemoryOutputStream out;
    out.writeInt64(0);
    juce::ValueTree privateData("JUCEPrivateData");
    privateData.setProperty("Bypass", juce::var(bypass), nullptr);
    privateData.writeToStream(out);
    out.writeInt64(static_cast<juce::int64>(out.getDataSize() - sizeof(juce::int64)));
    out << "JUCEPrivateData";
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

std::string recordOf(bool bypass)
{
    return std::string(reinterpret_cast<const char*>(HostStateTail::record(bypass)), HostStateTail::recordBytes);
}

HostStateTail::Split split(const std::string& state)
{
    return HostStateTail::split(state.data(), state.size());
}

using namespace std::string_literals;
const std::string chunk = "VC2!\x05\0\0\0<a/>\0"s; // "VC2!", the length 5, "<a/>" and its zero
} // namespace

TEST(HostStateTail, TheRecordIsWhatTheWrapperWritesAndSplitsOffItsBypass)
{
    for (const bool bypass : {false, true})
    {
        ASSERT_EQ(recordOf(bypass), recordTheWrapperWrites(bypass)) << bypass;
        const auto got = split(chunk + recordOf(bypass));
        EXPECT_FALSE(got.refused);
        EXPECT_EQ(got.bodyBytes, chunk.size());
        EXPECT_EQ(got.bypass, std::optional<bool>(bypass));
    }

    // A state without the record is the plug-in's chunk alone, whatever it holds.
    auto otherName = chunk + recordOf(true);
    otherName.back() = 'A';
    for (const auto& plain :
         {chunk, std::string("x"), std::string("JUCEPrivateDat"), std::string(2000, '\xff'), otherName})
    {
        const auto got = split(plain);
        EXPECT_FALSE(got.refused);
        EXPECT_EQ(got.bodyBytes, plain.size());
        EXPECT_FALSE(got.bypass.has_value());
    }
}

TEST(HostStateTail, EveryOtherFormOfTheRecordIsRefused)
{
    std::vector<std::pair<std::string, std::string>> states = HostileStateEnds::all(chunk);

    juce::MemoryOutputStream otherTree;
    juce::ValueTree privateData("JUCEPrivateData");
    privateData.setProperty("Bypass", 1, nullptr);
    privateData.writeToStream(otherTree);
    const std::string intBypass(static_cast<const char*>(otherTree.getData()), otherTree.getDataSize());
    states.push_back({"Bypass as a number", chunk + HostileStateEnds::recordAround(intBypass)});

    privateData.setProperty("Bypass", true, nullptr);
    privateData.setProperty("Other", true, nullptr);
    otherTree.reset();
    privateData.writeToStream(otherTree);
    states.push_back({"a second property",
                      chunk + HostileStateEnds::recordAround(std::string(static_cast<const char*>(otherTree.getData()),
                                                                         otherTree.getDataSize()))});
    states.push_back({"the name alone", HostileStateEnds::recordName});
    states.push_back({"a record one byte short", recordOf(true).substr(1)});
    states.push_back({"a chunk of nothing but the name", chunk + HostileStateEnds::recordName});

    // Every single byte of the record in front of its name changed (but the bool's marker between its
    // two values). A changed name is no record: the state is then the plug-in's chunk alone.
    for (const bool bypass : {false, true})
        for (size_t i = 0; i < HostStateTail::recordBytes - HostileStateEnds::recordName.size(); ++i)
        {
            auto state = chunk + recordOf(bypass);
            const auto at = chunk.size() + i;
            for (const int delta : {1, 0x80})
            {
                auto changed = state;
                changed[at] = static_cast<char>(changed[at] + delta);
                if (changed != chunk + recordOf(!bypass))
                    states.push_back({"byte " + std::to_string(i) + " + " + std::to_string(delta), changed});
            }
        }

    for (const auto& [what, state] : states)
    {
        const auto got = split(state);
        EXPECT_TRUE(got.refused) << what;
        EXPECT_FALSE(got.bypass.has_value()) << what;
    }
}

TEST(HostStateTail, SizeLimits)
{
    EXPECT_TRUE(HostStateTail::split(nullptr, 10).refused);
    EXPECT_TRUE(HostStateTail::split(chunk.data(), 0).refused);

    // The largest state is taken, one byte more is refused unread, with or without the record.
    const auto max = HostStateTail::maxStateBytes();
    for (const auto& end : {std::string("x"), recordOf(true)})
    {
        auto state = std::string(max - end.size(), 'x') + end;
        EXPECT_FALSE(split(state).refused) << end.size();
        state = "x" + state;
        EXPECT_TRUE(split(state).refused) << end.size();
    }
}
