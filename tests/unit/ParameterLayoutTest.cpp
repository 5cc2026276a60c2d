#include "engine/K27CompressorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Which JUCE parameter class a row is expected to be created as.
enum class Kind
{
    Float,
    Bool,
    Choice
};

// One expected parameter. start and end bound the range, centre is the value that must sit at
// normalised 0.5, and defaultValue is in real units.
struct ParamRow
{
    const char* id;
    const char* name;
    Kind kind;
    float start;
    float end;
    float centre; // NaN: linear
    float defaultValue;
};

// NaN marks a linear row. Any comparison with NaN is false, so rows are told apart only with
// std::isnan.
constexpr float linear = NAN;

const ParamRow table[] = {
    {"power", "Power", Kind::Bool, 0, 1, linear, 1},
    {"input", "Input", Kind::Float, -36, 36, linear, 0},
    {"threshold", "Threshold", Kind::Float, -40, 0, linear, -22},
    {"ratio", "Ratio", Kind::Float, 1, 50, 10, 4},
    {"attack", "Attack", Kind::Float, 0.5f, 100, 12, 18},
    {"release", "Release", Kind::Float, 30, 2000, 220, 240},
    {"mix", "Mix", Kind::Float, 0, 100, linear, 100},
    {"output", "Output", Kind::Float, -24, 24, linear, 0},
    {"tubeDrive", "Tube Drive", Kind::Float, 0, 100, linear, 34},
    {"tubeCharacter", "Tube Character", Kind::Choice, 0, 3, linear, 1},
    {"sidechainOn", "Detector HPF On", Kind::Bool, 0, 1, linear, 1},
    {"externalSidechain", "External Sidechain", Kind::Bool, 0, 1, linear, 0},
    {"sidechainHPF", "Sidechain HPF", Kind::Float, 20, 500, 90, 90},
    {"stereoLink", "Stereo Link", Kind::Float, 0, 100, linear, 100},
    {"autoGain", "Auto Gain", Kind::Bool, 0, 1, linear, 0},
    {"autoRelease", "Auto Release", Kind::Bool, 0, 1, linear, 0},
    {"transformer", "Transformer", Kind::Bool, 0, 1, linear, 0},
    {"softClipper", "Soft Clipper", Kind::Bool, 0, 1, linear, 1},
};

// The skew that puts the centre at normalised 0.5, worked out here in double precision.
double expectedSkew(const ParamRow& row)
{
    // JUCE maps a value to pow(proportion, skew). Requiring 0.5 at the centre gives skew = log 0.5
    // / log proportion. For ratio: (10 - 1) / (50 - 1) = 0.18367, so skew = -0.69315 / -1.69463 =
    // 0.40903.
    return std::log(0.5) / std::log((double(row.centre) - row.start) / (double(row.end) - row.start));
}
} // namespace

TEST(ParameterLayout, HostOrderIdsNamesAndClasses)
{
    K27CompressorAudioProcessor processor;
    const auto& params = processor.getParameters();
    // ASSERT so that indexing the table with i stays inside its 18 rows.
    ASSERT_EQ(params.size(), 18);

    for (int i = 0; i < 18; ++i)
    {
        const auto& row = table[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(ranged, nullptr) << row.id;
        EXPECT_EQ(ranged->getParameterID(), row.id) << "position " << i;
        EXPECT_EQ(juce::String(ParamIDs::all[static_cast<size_t>(i)]), juce::String(row.id));
        // getName(100) allows 100 characters, more than any name here, so nothing is cut short.
        EXPECT_EQ(ranged->getName(100), row.name) << row.id;
        EXPECT_TRUE(ranged->getLabel().isEmpty()) << row.id;
        EXPECT_TRUE(ranged->isAutomatable()) << row.id;
        EXPECT_FALSE(ranged->isMetaParameter()) << row.id;
        EXPECT_FALSE(ranged->isOrientationInverted()) << row.id;
        EXPECT_EQ(ranged->getCategory(), juce::AudioProcessorParameter::genericParameter) << row.id;
        // Only externalSidechain carries version hint 2; every other parameter carries 1.
        EXPECT_EQ(ranged->getVersionHint(), juce::String(row.id) == "externalSidechain" ? 2 : 1) << row.id;

        switch (row.kind)
        {
        case Kind::Float:
            EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(ranged), nullptr) << row.id;
            break;
        case Kind::Bool:
            EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(ranged), nullptr) << row.id;
            break;
        case Kind::Choice:
            EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(ranged), nullptr) << row.id;
            break;
        }
    }
}

TEST(ParameterLayout, RangesIntervalsSkewsAndDefaults)
{
    K27CompressorAudioProcessor processor;
    for (const auto& row : table)
    {
        auto* param = processor.valueTreeState.getParameter(row.id);
        ASSERT_NE(param, nullptr) << row.id;
        const auto& range = param->getNormalisableRange();

        EXPECT_FLOAT_EQ(range.start, row.start) << row.id;
        EXPECT_FLOAT_EQ(range.end, row.end) << row.id;
        // Skewed defaults are not snapped by the framework: allow a hair of slack.
        EXPECT_NEAR(processor.getParameterValue(row.id), row.defaultValue, 1.0e-4f) << row.id;
        EXPECT_NEAR(param->convertFrom0to1(param->getDefaultValue()), row.defaultValue, 1.0e-4f) << row.id;

        // Bool and choice rows have no 0.01 interval or skew to check.
        if (row.kind != Kind::Float)
            continue;

        EXPECT_FLOAT_EQ(range.interval, 0.01f) << row.id;
        EXPECT_FALSE(range.symmetricSkew) << row.id;
        if (std::isnan(row.centre))
        {
            EXPECT_FLOAT_EQ(range.skew, 1.0f) << row.id;
        }
        else
        {
            EXPECT_NEAR(range.skew, expectedSkew(row), 1.0e-5) << row.id;
            // A round trip through the skew must bring 0.5 back to the centre within 0.01.
            EXPECT_NEAR(param->convertFrom0to1(0.5f), row.centre, 0.01f) << row.id;
        }
        EXPECT_FLOAT_EQ(param->convertFrom0to1(0.0f), row.start) << row.id;
        EXPECT_FLOAT_EQ(param->convertFrom0to1(1.0f), row.end) << row.id;
    }
}

TEST(ParameterLayout, SkewFactorsMatchTheTable)
{
    // Literal values as a cross-check on the formula. For attack: (12 - 0.5) / 99.5 = 0.11558, and
    // 0.69315 / 2.1578 = 0.32123.
    const struct
    {
        const char* id;
        float skew;
    } skews[] = {{"ratio", 0.409034f}, {"attack", 0.321227f}, {"release", 0.296373f}, {"sidechainHPF", 0.360022f}};

    K27CompressorAudioProcessor processor;
    for (const auto& s : skews)
        EXPECT_NEAR(processor.valueTreeState.getParameter(s.id)->getNormalisableRange().skew, s.skew, 2.0e-6f) << s.id;
}

TEST(ParameterLayout, FloatValuesSnapToTheInterval)
{
    K27CompressorAudioProcessor processor;
    for (const auto* id : {"input", "threshold", "ratio", "attack", "release", "sidechainHPF"})
    {
        auto* param = processor.valueTreeState.getParameter(id);
        // Three normalised positions that fall between grid steps, so each one must be snapped.
        for (const float normalised : {0.123457f, 0.5f, 0.87654f})
        {
            param->setValueNotifyingHost(normalised);
            const double raw = processor.getParameterValue(id);
            // Allow for the float's own resolution at large values.
            EXPECT_NEAR(raw * 100.0, std::round(raw * 100.0), 1.0e-3 + std::abs(raw) * 1.0e-5)
                << id << " at " << normalised;
        }
    }

    // Threshold cannot go above 0 dB.
    auto* threshold = processor.valueTreeState.getParameter("threshold");
    // The top of the normalised range maps to the range end, which is 0 dB.
    threshold->setValueNotifyingHost(1.0f);
    EXPECT_FLOAT_EQ(processor.getParameterValue("threshold"), 0.0f);
}

TEST(ParameterLayout, TubeCharacterChoices)
{
    K27CompressorAudioProcessor processor;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(processor.valueTreeState.getParameter("tubeCharacter"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->choices, juce::StringArray({"Clean", "Warm", "Rich", "Hot"}));
    // Index 1 is Warm, matching the table's default of 1 for tubeCharacter.
    EXPECT_EQ(choice->getIndex(), static_cast<int>(TubeCharacter::Warm));
    EXPECT_EQ(static_cast<int>(TubeCharacter::Clean), 0);
    EXPECT_EQ(static_cast<int>(TubeCharacter::Hot), 3);
}
