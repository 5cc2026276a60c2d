#pragma once

#include <cmath>

// The nearest whole number, halves rounded away from zero (2.5 gives 3, -2.5 gives -3), as the editor's
// and the preset bar's sizes are rounded. juce::roundToInt rounds halves to even instead.
inline int roundHalfAway(float value)
{
    return static_cast<int>(std::lround(value));
}

inline int roundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}
