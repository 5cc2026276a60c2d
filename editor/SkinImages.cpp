/*
 * Maps each skin image to its embedded PNG bytes in K27BinaryData. The image accessors decode
 * through decode and the image cache, while the switch styles hand back only the raw off and on
 * bytes for the caller to decode.
 */
#include "editor/SkinImages.h"

#include "K27BinaryData.h"

juce::Image SkinImages::decode(Data data)
{
    // Missing data or a size that is not positive gives a null image without calling the cache, so
    // a caller must check the image before drawing it.
    if (data.data == nullptr || data.size <= 0)
        return {};
    return juce::ImageCache::getFromMemory(data.data, data.size);
}

juce::Image SkinImages::panelBackground()
{
    return decode({K27BinaryData::K27Body_png, K27BinaryData::K27Body_pngSize});
}

juce::Image SkinImages::knobSheet()
{
    return decode({K27BinaryData::SilverKnob_png, K27BinaryData::SilverKnob_pngSize});
}

juce::Image SkinImages::meterLitSheet()
{
    return decode({K27BinaryData::VUWhiteLight_png, K27BinaryData::VUWhiteLight_pngSize});
}

juce::Image SkinImages::meterUnlitSheet()
{
    return decode({K27BinaryData::VUWhiteOff_png, K27BinaryData::VUWhiteOff_pngSize});
}

juce::Image SkinImages::buttonFace()
{
    return decode({K27BinaryData::BlackPlasticButton_png, K27BinaryData::BlackPlasticButton_pngSize});
}

SkinImages::SwitchPair SkinImages::switchStyleA()
{
    // Undecoded bytes, in the data-and-size form that a setter such as ToggleSwitch::setImages
    // takes.
    return {{K27BinaryData::SwitchStyleA_Off_png, K27BinaryData::SwitchStyleA_Off_pngSize},
            {K27BinaryData::SwitchStyleA_On_png, K27BinaryData::SwitchStyleA_On_pngSize}};
}

SkinImages::SwitchPair SkinImages::switchStyleB()
{
    return {{K27BinaryData::SwitchStyleB_Off_png, K27BinaryData::SwitchStyleB_Off_pngSize},
            {K27BinaryData::SwitchStyleB_On_png, K27BinaryData::SwitchStyleB_On_pngSize}};
}
