/*
 * Names each parameter by a string constant that the engine uses as its key, and lists all of them
 * in one array so that code can walk every parameter without naming each one.
 */
#pragma once

#include <array>

// The eighteen parameter IDs, shared by the engine, the state, the presets and the panel.
namespace ParamIDs
{
// Each value spells its own constant's name; inline constexpr gives every file that includes this
// header one shared definition.
inline constexpr const char* power = "power";
inline constexpr const char* input = "input";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* ratio = "ratio";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
inline constexpr const char* tubeDrive = "tubeDrive";
inline constexpr const char* tubeCharacter = "tubeCharacter";
inline constexpr const char* sidechainOn = "sidechainOn";
inline constexpr const char* externalSidechain = "externalSidechain";
inline constexpr const char* sidechainHPF = "sidechainHPF";
inline constexpr const char* stereoLink = "stereoLink";
inline constexpr const char* autoGain = "autoGain";
inline constexpr const char* autoRelease = "autoRelease";
inline constexpr const char* transformer = "transformer";
// A new ID also needs an entry in all below: with its size fixed at 18, an extra entry fails to
// compile, while a missing one leaves a null pointer at the end.
inline constexpr const char* softClipper = "softClipper";

// The host's order.
inline constexpr std::array<const char*, 18> all{
    power,        input,      threshold, ratio,         attack,      release,
    mix,          output,     tubeDrive, tubeCharacter, sidechainOn, externalSidechain,
    sidechainHPF, stereoLink, autoGain,  autoRelease,   transformer, softClipper};
} // namespace ParamIDs
