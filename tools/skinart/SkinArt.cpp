/*
 * Lists the skin images the generator draws, pairing each file name with a lambda that renders it;
 * nothing is drawn until a caller invokes an entry's render.
 */
#include "skinart/SkinArt.h"

#include "skinart/ButtonFaceArt.h"
#include "skinart/KnobArt.h"
#include "skinart/MeterArt.h"
#include "skinart/PanelArt.h"
#include "skinart/SwitchArt.h"

std::vector<SkinArt::Entry> SkinArt::catalogue()
{
    using Style = SwitchArt::Style;
    // The two meter sheets differ only in the lit flag, and each switch style gets an off and an
    // on image.
    return {
        {"K27Body.png", [] { return PanelArt::render(); }},
        {"SilverKnob.png", [] { return KnobArt::render(); }},
        {"VUWhiteLight.png", [] { return MeterArt::render(true); }},
        {"VUWhiteOff.png", [] { return MeterArt::render(false); }},
        {"BlackPlasticButton.png", [] { return ButtonFaceArt::render(); }},
        {"SwitchStyleA_Off.png", [] { return SwitchArt::render(Style::a, false); }},
        {"SwitchStyleA_On.png", [] { return SwitchArt::render(Style::a, true); }},
        {"SwitchStyleB_Off.png", [] { return SwitchArt::render(Style::b, false); }},
        {"SwitchStyleB_On.png", [] { return SwitchArt::render(Style::b, true); }},
    };
}
