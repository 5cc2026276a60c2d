#pragma once

#include <juce_core/juce_core.h>

// The product's fixed identity and the figures that size the editor window.
struct ProductInfo
{
    juce::String productName;
    juce::String version;
    juce::String makerName;
    juce::String makerFolder;
    float initialHeightFraction = 0.75f;
    float aspectRatio = 1.61f;
    float menuBarHeightFraction = 0.09f;
    float minWidth = 500.0f;
    float maxWidth = 1700.0f;
};

// The one place that fills a record with the product's values.
ProductInfo makeProductInfo();
