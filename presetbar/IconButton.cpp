/*
 * Paints the button entirely in code, choosing between two faces on each paint: a text face
 * (plate, caption, optional " *" mark and drawn down triangle) whenever the text is not empty,
 * otherwise an icon face. On the icon face a drawable, when set, wins over the built-in gear or
 * arrows. Every colour goes through faded, so a disabled button dims as a whole without separate
 * palettes. Each setter that changes the look repaints at once, and setIconSize caps the glyph box
 * that would otherwise be a fraction of the icon area.
 */
#include "presetbar/IconButton.h"

#include <cmath>

namespace
{
const juce::Colour platePlain{0xff181e24};
const juce::Colour plateOver{0xff30363b};
const juce::Colour plateDown{0xff3b4045};
const juce::Colour plateOutline{0xff384452};
const juce::Colour foreground{0xffdce6f0};
const juce::Colour arrowFrame{0xff445260};

// faded multiplies each colour's alpha by this while disabled: an opaque colour (alpha 255) drops
// to lround(89.25) = 89.
constexpr float disabledAlpha = 0.35f;

// One arrow drawn from fixed proportions of its glyph box; the redo arrow is the undo arrow mirrored.
struct ArrowGlyph
{
    juce::Rectangle<float> box;
    bool mirrored;

    // Maps fractions of the glyph box to points, flipping x when mirrored: in a box at x 10 and 20
    // wide, fx 0.86 gives 27.2, or 12.8 mirrored.
    juce::Point<float> at(float fx, float fy) const
    {
        const auto x = mirrored ? 1.0f - fx : fx;
        return {box.getX() + x * box.getWidth(), box.getY() + fy * box.getHeight()};
    }

    // An open path that is only stroked: it curves from the lower right up and over, ending at
    // (0.37, 0.34), just beside the head's middle.
    juce::Path shaft() const
    {
        juce::Path p;
        p.startNewSubPath(at(0.86f, 0.76f));
        p.cubicTo(at(0.88f, 0.54f), at(0.77f, 0.34f), at(0.55f, 0.30f));
        p.cubicTo(at(0.48f, 0.29f), at(0.42f, 0.30f), at(0.37f, 0.34f));
        return p;
    }

    // An open chevron whose tip at (0.15, 0.35) points left, with arms reaching back to x 0.36.
    juce::Path head() const
    {
        juce::Path p;
        p.startNewSubPath(at(0.36f, 0.15f));
        p.lineTo(at(0.15f, 0.35f));
        p.lineTo(at(0.36f, 0.55f));
        return p;
    }
};

juce::Font boldFont(float height)
{
    return juce::Font(height, juce::Font::bold);
}

constexpr juce::juce_wchar downTriangle = 0x25be;

// A text face's text in its parts: the name, which may be shortened; the modified mark " *", kept whole;
// and whether it ends in two spaces and the down triangle, which is drawn rather than taken from the font
// (many fonts lack it and would show a missing-glyph box).
struct TextFaceParts
{
    juce::String name;
    juce::String mark;
    bool downArrow = false;

    // The triangle is stripped before the mark, so "Lead *  ▾" yields name "Lead", mark " *" and
    // the arrow flag, while "Lead" alone keeps both empty.
    explicit TextFaceParts(juce::String text)
    {
        const auto arrow = "  " + juce::String::charToString(downTriangle);
        downArrow = text.endsWith(arrow);
        if (downArrow)
            text = text.dropLastCharacters(arrow.length());
        if (text.endsWith(" *"))
        {
            mark = " *";
            text = text.dropLastCharacters(2);
        }
        name = text;
    }
};

// The down triangle pointing to the bottom of its box.
juce::Path downTrianglePath(juce::Rectangle<float> box)
{
    juce::Path triangle;
    triangle.addTriangle(box.getTopLeft(), box.getTopRight(), {box.getCentreX(), box.getBottom()});
    return triangle;
}
} // namespace

IconButton::IconButton(const juce::String& buttonName) : juce::Button(buttonName)
{
    // A click gives it no keyboard focus: it uses no keys, and Return or the space bar must not click it
    // unseen.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

IconButton::~IconButton() = default;

void IconButton::setText(const juce::String& newText)
{
    // The bar sets its preset button's text on every tick of its timer.
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void IconButton::setDrawable(std::unique_ptr<juce::Drawable> newDrawable)
{
    drawable = std::move(newDrawable);
    repaint();
}

void IconButton::setIcon(Icon newIcon)
{
    icon = newIcon;
    repaint();
}

void IconButton::setIconSize(float width, float height)
{
    hasIconSize = true;
    iconWidth = width;
    iconHeight = height;
    repaint();
}

void IconButton::setHoverHighlight(bool shouldHighlight)
{
    hoverHighlight = shouldHighlight;
}

// The scale never exceeds 1, so jmin only guards the rounding; an enabled button gets its colours
// back unchanged.
juce::Colour IconButton::faded(juce::Colour colour) const
{
    const auto scale = isEnabled() ? 1.0f : disabledAlpha;
    const auto alpha = juce::jmin(255, static_cast<int>(std::lround(colour.getAlpha() * scale)));
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Clearing the text with setText({}) is what switches a button to its icon face.
    if (text.isNotEmpty())
        paintTextFace(g, highlighted, down);
    else
        paintIconFace(g, highlighted, down);
}

void IconButton::paintTextFace(juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // Inset by half a pixel so the 1-pixel outline falls on pixel centres; jmax keeps a button
    // under 1 pixel from getting a negative size.
    const juce::Rectangle<float> plate(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f));

    g.setColour(faded(down ? plateDown : (highlighted ? plateOver : platePlain)));
    g.fillRoundedRectangle(plate, 5.0f);
    g.setColour(faded(plateOutline));
    g.drawRoundedRectangle(plate, 5.0f, 1.0f);

    // 10% of the plate's width is kept clear on each side; the font is half the plate's height but
    // never under 11, e.g. 14.5 for a 30-pixel button.
    const auto content = plate.reduced(plate.getWidth() * 0.1f, 0.0f);
    const auto font = boldFont(juce::jmax(0.5f * plate.getHeight(), 11.0f));
    const TextFaceParts parts(text);

    // Centred in the content area as a whole; a name too long for it starts at the area's left and is
    // squeezed or shortened at its end, so that its start, the mark and the triangle stay in view.
    const auto arrowGap = parts.downArrow ? font.getStringWidthFloat("  ") : 0.0f;
    const auto arrowWidth = parts.downArrow ? 0.45f * font.getHeight() : 0.0f;
    const auto markWidth = font.getStringWidthFloat(parts.mark);
    const auto nameWidth = font.getStringWidthFloat(parts.name);
    const auto totalWidth = nameWidth + markWidth + arrowGap + arrowWidth;
    const auto fits = totalWidth <= content.getWidth();
    const auto textLeft = fits ? content.getCentreX() - totalWidth / 2.0f : content.getX();
    // When the parts do not fit, the name gets what the others leave: content 100 wide, mark 10,
    // gap 8, arrow 6 leaves 76 for the name.
    const auto nameRoom = fits ? nameWidth : juce::jmax(0.0f, content.getWidth() - markWidth - arrowGap - arrowWidth);

    const auto x = static_cast<int>(std::lround(textLeft));
    // Rounded up so the mark starts right after the room given to the name, whatever length the
    // fitted name ends up drawn at.
    const auto nameRight = x + static_cast<int>(std::ceil(nameRoom));
    g.setFont(font);
    g.setColour(faded(foreground));
    g.drawFittedText(parts.name, x, 0, nameRight - x, getHeight(), juce::Justification::centredLeft, 1, 0.0f);
    g.drawText(parts.mark, nameRight, 0, static_cast<int>(std::ceil(markWidth)), getHeight(),
               juce::Justification::centredLeft, false);

    if (parts.downArrow)
    {
        // Standing just above the text's baseline, as tall as the lower-case letters.
        const auto arrowLeft = static_cast<float>(nameRight) + markWidth + arrowGap;
        // The text is centred vertically, so its box starts half the spare height down and the
        // baseline lies one ascent below that.
        const auto baseline = (static_cast<float>(getHeight()) - font.getHeight()) / 2.0f + font.getAscent();
        const auto arrowHeight = 0.4f * font.getHeight();
        const auto arrowBottom = baseline - 0.05f * font.getHeight();
        g.fillPath(downTrianglePath({arrowLeft, arrowBottom - arrowHeight, arrowWidth, arrowHeight}));
    }
}

juce::Rectangle<float> IconButton::getIconArea() const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    // A 3% inset on every side keeps halos and frames drawn at the edge from being clipped.
    return {0.03f * w, 0.03f * h, 0.94f * w, 0.94f * h};
}

juce::Rectangle<float> IconButton::getIconBox(juce::Rectangle<float> area, float defaultFraction) const
{
    // An explicit size is capped by the area and centred; otherwise a square of the fraction of
    // the shorter side, e.g. 0.62 × 30 = 18.6 in a 40 by 30 area.
    if (hasIconSize)
        return juce::Rectangle<float>(juce::jmin(area.getWidth(), iconWidth), juce::jmin(area.getHeight(), iconHeight))
            .withCentre(area.getCentre());

    const auto side = defaultFraction * juce::jmin(area.getWidth(), area.getHeight());
    return juce::Rectangle<float>(side, side).withCentre(area.getCentre());
}

void IconButton::paintIconFace(juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getIconArea();

    // The halo needs all three: a pressed or hovered state, an enabled button and hoverHighlight
    // left on.
    if ((highlighted || down) && isEnabled() && hoverHighlight)
        paintHoverHalo(g, area, down);

    // With Icon::none and no drawable nothing is drawn beyond the halo.
    if (drawable != nullptr)
        drawable->drawWithin(g, getIconBox(area, 0.62f), juce::RectanglePlacement::centred, 1.0f);
    else if (icon == Icon::gear)
        paintGear(g, area);
    else if (icon == Icon::undoArrow || icon == Icon::redoArrow)
        paintArrow(g, area, highlighted, down);
}

void IconButton::paintHoverHalo(juce::Graphics& g, juce::Rectangle<float> area, bool down)
{
    const auto halo = area.reduced(0.08f * area.getWidth(), 0.08f * area.getHeight());
    g.setColour(faded(juce::Colours::white.withAlpha(static_cast<juce::uint8>(down ? 60 : 40))));
    g.fillEllipse(halo);
    g.setColour(faded(juce::Colour(0x8296af).withAlpha(static_cast<juce::uint8>(down ? 120 : 82))));
    // The ring is 3% of the button's height thick, and never under one pixel.
    g.drawEllipse(halo, juce::jmax(0.03f * static_cast<float>(getHeight()), 1.0f));
}

void IconButton::paintGear(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto box = getIconBox(area, 0.64f);
    const auto centre = area.getCentre();
    // The ring's diameter is 2r, 84% of the box's shorter side, with a filled hub 0.92r across.
    const auto r = 0.42f * juce::jmin(box.getWidth(), box.getHeight());

    g.setColour(faded(foreground));
    g.drawEllipse(juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre(centre), 1.6f);
    g.fillEllipse(juce::Rectangle<float>(0.92f * r, 0.92f * r).withCentre(centre));

    // Eight spokes 45 degrees apart run from 0.76r to 1.12r, crossing the ring of radius r and
    // standing 0.12r outside it.
    for (int i = 0; i < 8; ++i)
    {
        const auto a = static_cast<float>(i) * juce::MathConstants<float>::twoPi / 8.0f;
        const auto c = std::cos(a);
        const auto s = std::sin(a);
        g.drawLine(centre.x + 0.76f * r * c, centre.y + 0.76f * r * s, centre.x + 1.12f * r * c,
                   centre.y + 1.12f * r * s, 1.5f);
    }
}

void IconButton::paintArrow(juce::Graphics& g, juce::Rectangle<float> area, bool highlighted, bool down)
{
    const auto aw = area.getWidth();
    const auto ah = area.getHeight();
    // The frame is 86% of a centred square of the shorter side, inset 7% on each side: in a 40 by
    // 30 area it is 25.8 square, starting 5 + 2.1 from the left.
    const auto m = juce::jmin(aw, ah);
    const auto s = 0.86f * m;
    const auto left = area.getX() + (aw - m) / 2.0f + 0.07f * m;
    const auto top = area.getY() + (ah - m) / 2.0f + 0.07f * m;
    const juce::Rectangle<float> frame(left, top, s, s);
    const auto corner = 0.18f * s;
    const auto thickness = 0.025f * s;

    g.setColour(faded(juce::Colours::white.withAlpha(static_cast<juce::uint8>(down ? 60 : 40))));
    // Only a hovered frame is filled; a press alone changes just the outline's alpha from 40 to
    // 60.
    if (highlighted)
        g.fillRoundedRectangle(frame, corner);
    g.drawRoundedRectangle(frame, corner, thickness);

    // The inner outline's alpha comes to 199 hovered and 138 otherwise.
    const auto innerAlpha = static_cast<juce::uint8>(std::lround((highlighted ? 0.78f : 0.54f) * 255.0f));
    g.setColour(faded(arrowFrame.withAlpha(innerAlpha)));
    g.drawRoundedRectangle(frame.reduced(thickness / 2.0f), corner, thickness);

    g.setColour(faded(juce::Colours::white.withAlpha(0.065f)));
    // A faint strip near the frame's top edge, inset 13% on each side.
    g.fillRoundedRectangle(left + 0.13f * s, top + 0.045f * s, 0.74f * s, 0.018f * s, 0.009f * s);

    auto glyphSide = 0.57f * s;
    // A set icon size wins over 57% of the frame, capped by the frame's side and taking the
    // smaller dimension so the glyph box stays square.
    if (hasIconSize)
        glyphSide = juce::jmin(juce::jmin(s, iconWidth), juce::jmin(s, iconHeight));

    const ArrowGlyph glyph{juce::Rectangle<float>(glyphSide, glyphSide).withCentre(frame.getCentre()),
                           icon == Icon::redoArrow};
    const auto shaft = glyph.shaft();
    const auto head = glyph.head();
    const juce::PathStrokeType stroke(0.095f * glyphSide, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The shadow is the same strokes moved down 2.5% of the glyph side; it is drawn first so the
    // foreground covers all but its lower edge.
    const auto shadowOffset = juce::AffineTransform::translation(0.0f, 0.025f * glyphSide);

    g.setColour(faded(juce::Colours::black.withAlpha(0.3f)));
    g.strokePath(shaft, stroke, shadowOffset);
    g.strokePath(head, stroke, shadowOffset);

    g.setColour(faded(foreground));
    g.strokePath(shaft, stroke);
    g.strokePath(head, stroke);
}
