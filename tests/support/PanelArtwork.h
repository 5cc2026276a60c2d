#pragma once

#include "support/EditorTestSupport.h"

#include <vector>

// What the panel shows where, as rectangles a user sees: the knobs' sprites, the value labels' texts, the
// meters, buttons and switch artwork, and the ink of every caption's letters. None may cross another.
namespace PanelArtwork
{
struct Piece
{
    juce::String name;
    juce::Rectangle<float> area;
};

// The ink of the text's letters as the panel draws the text into its area.
inline juce::Rectangle<float> textInk(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                      juce::Justification justification, bool fitted)
{
    juce::GlyphArrangement glyphs;
    if (fitted)
    {
        glyphs.addFittedText(font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1,
                             0.0f);
    }
    else
    {
        glyphs.addCurtailedLineOfText(font, text, 0.0f, 0.0f, area.getWidth(), true);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                             justification);
    }
    juce::Path outlines;
    glyphs.createPath(outlines);
    return outlines.getBounds();
}

inline std::vector<Piece> of(K27GUI& gui)
{
    std::vector<Piece> pieces;
    const auto knobs = K27GUITestAccess::knobs(gui);
    const auto labels = K27GUITestAccess::valueLabels(gui);
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The sprite fills 90 % of the knob's square.
        const auto box = knobs[i]->getBounds().toFloat();
        pieces.push_back({"knob " + juce::String(static_cast<int>(i)), box.reduced(0.05f * box.getWidth())});
        const auto text = labels[i]->getText().isEmpty() ? juce::String("-88.8 dB") : labels[i]->getText();
        pieces.push_back({"value label " + juce::String(static_cast<int>(i)),
                          textInk(text, labels[i]->getFont(), labels[i]->getBounds().toFloat(),
                                  juce::Justification::centred, false)});
    }
    pieces.push_back({"power button", K27GUITestAccess::powerButton(gui).getBounds().toFloat()});
    pieces.push_back({"input meter", K27GUITestAccess::inputMeter(gui).getBounds().toFloat()});
    pieces.push_back({"output meter", K27GUITestAccess::outputMeter(gui).getBounds().toFloat()});
    for (auto* button : K27GUITestAccess::characterButtons(gui))
        pieces.push_back({"character button " + button->getButtonText(), button->getBounds().toFloat()});
    int index = 0;
    for (auto* toggle : K27GUITestAccess::switches(gui))
    {
        // The lever and nut of the switch images lie within these shares of the switch's square.
        const auto box = toggle->getBounds().toFloat();
        pieces.push_back({"switch " + juce::String(index++),
                          {box.getX() + 0.15f * box.getWidth(), box.getY() + 0.075f * box.getHeight(),
                           0.73f * box.getWidth(), 0.82f * box.getHeight()}});
    }
    for (const auto& caption : K27GUITestAccess::captions(gui))
        pieces.push_back({"caption " + caption.text,
                          textInk(caption.text, caption.font, caption.area, caption.justification, caption.fitted)});
    return pieces;
}

// The pairs of pieces that cross each other, one per line; empty when none do.
inline juce::String crossings(const std::vector<Piece>& pieces)
{
    juce::String result;
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j)
            if (pieces[i].area.intersects(pieces[j].area))
                result << pieces[i].name << " " << pieces[i].area.toString() << " crosses " << pieces[j].name << " "
                       << pieces[j].area.toString() << "\n";
    return result;
}

// The pieces that do not lie wholly inside the area, one per line.
inline juce::String outside(const std::vector<Piece>& pieces, juce::Rectangle<float> area)
{
    juce::String result;
    for (const auto& piece : pieces)
        if (!area.contains(piece.area))
            result << piece.name << " " << piece.area.toString() << "\n";
    return result;
}
} // namespace PanelArtwork
