#include "presetbar/MenuBar.h"
#include "support/PresetBarTestSupport.h"
#include "support/WidgetPainting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PresetBarTestSupport;

namespace
{
juce::Image paintButton(IconButton& button, bool highlighted, bool down)
{
    juce::Image image(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g(image);
    button.paintButton(g, highlighted, down);
    return image;
}

int maxAlpha(const juce::Image& image)
{
    int result = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax(result, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
    return result;
}

// The smallest rectangle holding every pixel with at least this alpha.
juce::Rectangle<int> opaqueBounds(const juce::Image& image, int minAlpha)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() >= minAlpha)
                bounds = bounds.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                          : bounds.getUnion(juce::Rectangle<int>(x, y, 1, 1));
    return bounds;
}

void expectColourNear(juce::Colour actual, juce::Colour expected, int tolerance, const juce::String& what)
{
    EXPECT_NEAR(actual.getAlpha(), expected.getAlpha(), tolerance) << what;
    EXPECT_NEAR(actual.getRed(), expected.getRed(), tolerance) << what;
    EXPECT_NEAR(actual.getGreen(), expected.getGreen(), tolerance) << what;
    EXPECT_NEAR(actual.getBlue(), expected.getBlue(), tolerance) << what;
}
} // namespace

TEST(IconButtonLook, TextPlateFollowsTheButtonState)
{
    struct Case
    {
        bool enabled, highlighted, down;
        juce::uint32 plate;
    };
    const Case cases[] = {{true, false, false, 0xff181e24},
                          {true, true, false, 0xff30363b},
                          {true, true, true, 0xff3b4045},
                          {false, false, false, 0x59181e24}}; // alpha 255 x 0.35 = 89

    for (const auto& c : cases)
    {
        IconButton button("Save");
        button.setText("Save");
        button.setBounds(0, 0, 120, 30);
        button.setEnabled(c.enabled);
        const auto image = paintButton(button, c.highlighted, c.down);
        // Left of the caption, inside the plate.
        expectColourNear(image.getPixelAt(5, 15), juce::Colour(c.plate), 2,
                         "plate " + juce::String::toHexString(static_cast<int>(c.plate)));
        // The caption is drawn in the light text colour somewhere in the middle.
        EXPECT_GT(opaqueBounds(image, 1).getWidth(), 100);
    }
}

namespace
{
// A software renderer that notes every glyph painted on it and where.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecorder(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}

    void drawGlyph(int glyphNumber, const juce::AffineTransform& transform) override
    {
        glyphs.push_back({glyphNumber, transform.getTranslationX()});
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, transform);
    }

    struct Glyph
    {
        int number;
        float x;
    };
    std::vector<Glyph> glyphs;
};

struct PaintedText
{
    juce::String text; // the characters the glyphs stand for (spaces draw no glyph); '?' for any other glyph
    float left = 0.0f;
    float right = 0.0f;
    juce::Image image;
};

// Paints the text face of a button of that size and reads the glyphs back as characters of the printable
// ASCII range (anything else, the down triangle's glyph or a missing-glyph box included, reads '?').
PaintedText paintTextFace(const juce::String& text, int width, int height)
{
    IconButton button("Preset");
    button.setText(text);
    button.setBounds(0, 0, width, height);
    PaintedText painted;
    painted.image = juce::Image(juce::Image::ARGB, width, height, true);
    GlyphRecorder recorder(painted.image);
    {
        juce::Graphics g(recorder);
        button.paintButton(g, false, false);
    }

    const juce::Font font(juce::jmax(0.5f * (static_cast<float>(height) - 1.0f), 11.0f), juce::Font::bold);
    juce::String ascii;
    for (juce::juce_wchar c = 32; c < 127; ++c)
        ascii += juce::String::charToString(c);
    juce::Array<int> numbers;
    juce::Array<float> offsets;
    font.getGlyphPositions(ascii, numbers, offsets);
    painted.left = static_cast<float>(width);
    for (const auto& glyph : recorder.glyphs)
    {
        const auto index = numbers.indexOf(glyph.number);
        painted.text += index >= 0 ? ascii.substring(index, index + 1) : juce::String("?");
        painted.left = juce::jmin(painted.left, glyph.x);
        painted.right = juce::jmax(painted.right, glyph.x + (index >= 0 ? offsets[index + 1] - offsets[index] : 0.0f));
    }
    return painted;
}

// The bounds of the light pixels (the caption's colour) right of x.
juce::Rectangle<int> lightPixelsRightOf(const juce::Image& image, int x)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int px = juce::jmax(0, x); px < image.getWidth(); ++px)
            if (image.getPixelAt(px, y).getBrightness() > 0.6f && image.getPixelAt(px, y).getAlpha() > 200)
                bounds = bounds.isEmpty() ? juce::Rectangle<int>(px, y, 1, 1)
                                          : bounds.getUnion(juce::Rectangle<int>(px, y, 1, 1));
    return bounds;
}
} // namespace

// The Presets button's down triangle is drawn, not taken from the font (many fonts lack U+25BE and show a
// missing-glyph box); its text stays "Presets", two spaces and the triangle.
TEST(IconButtonLook, TheDownTriangleIsDrawnWithoutTheFont)
{
    const auto painted = paintTextFace("Presets  " + juce::String::charToString(0x25be), 262, 46);
    EXPECT_EQ(painted.text, "Presets");
    const auto triangle = lightPixelsRightOf(painted.image, juce::roundToInt(painted.right) + 2);
    ASSERT_FALSE(triangle.isEmpty()) << "no triangle";
    EXPECT_LT(triangle.getRight(), 262 - 10);
    // Pointing down: its top row is its widest.
    const auto rowWidth = [&](int y)
    {
        int count = 0;
        for (int x = triangle.getX(); x < triangle.getRight(); ++x)
            count += painted.image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
        return count;
    };
    EXPECT_GT(rowWidth(triangle.getY() + 1), rowWidth(triangle.getBottom() - 1));
}

// A name too long for the button keeps its start and the modified mark: it is shortened at the end.
TEST(IconButtonLook, ALongNameIsShortenedAtItsEndAndKeepsTheMark)
{
    const auto down = "  " + juce::String::charToString(0x25be);
    struct Case
    {
        const char* text;
        int width, height;
        bool shortened;
    };
    const Case cases[] = {{"Bass *", 131, 20, false},
                          {"Lead Vocal Parallel Squash 2", 131, 20, true},
                          {"Lead Vocal Parallel Squash 2 *", 131, 20, true},
                          {"Lead Vocal Parallel Squash 2 *", 262, 46, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto painted = paintTextFace(juce::String(c.text) + down, c.width, c.height);
        EXPECT_TRUE(painted.text.startsWith(juce::String(c.text).substring(0, 4))) << painted.text;
        EXPECT_EQ(painted.text.endsWith("*"), juce::String(c.text).endsWith(" *")) << painted.text;
        EXPECT_EQ(painted.text.contains("..."), c.shortened) << painted.text;
        EXPECT_FALSE(painted.text.contains("?")) << painted.text;
        EXPECT_GE(painted.left, 0.0f);
        EXPECT_LE(painted.right, static_cast<float>(c.width));
        EXPECT_FALSE(lightPixelsRightOf(painted.image, juce::roundToInt(painted.right) + 2).isEmpty())
            << "the triangle";
    }
}

TEST(IconButtonLook, IconFaces)
{
    // Nothing to draw: nothing at all unless highlighted, then the round highlight only.
    IconButton empty("Empty");
    empty.setBounds(0, 0, 30, 30);
    EXPECT_EQ(maxAlpha(paintButton(empty, false, false)), 0);
    const auto halo = paintButton(empty, true, false);
    EXPECT_GT(halo.getPixelAt(15, 15).getAlpha(), 30);
    EXPECT_EQ(halo.getPixelAt(1, 1).getAlpha(), 0);
    empty.setHoverHighlight(false);
    EXPECT_EQ(maxAlpha(paintButton(empty, true, true)), 0);

    // A drawable sits in a box of 0.62 x 26.32 (about 16.3 pixels) centred at (14, 14).
    IconButton withDrawable("Drawable");
    withDrawable.setBounds(0, 0, 28, 28);
    auto square = std::make_unique<juce::DrawableRectangle>();
    square->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f)));
    square->setFill(juce::Colours::red);
    withDrawable.setDrawable(std::move(square));
    EXPECT_EQ(opaqueBounds(paintButton(withDrawable, false, false), 128), juce::Rectangle<int>(6, 6, 16, 16));

    // The built-in gear has a filled hub in the icon colour.
    IconButton gear("Gear");
    gear.setBounds(0, 0, 40, 40);
    gear.setIcon(IconButton::Icon::gear);
    expectColourNear(paintButton(gear, false, false).getPixelAt(20, 20), juce::Colour(0xffdce6f0), 2, "hub");
}

TEST(IconButtonLook, ArrowsAreMirrorImagesAndFadeWhenDisabled)
{
    IconButton undo("Undo"), redo("Redo");
    for (auto* b : {&undo, &redo})
    {
        b->setBounds(0, 0, 40, 40);
        b->setHoverHighlight(false);
    }
    undo.setIcon(IconButton::Icon::undoArrow);
    redo.setIcon(IconButton::Icon::redoArrow);

    const auto undoImage = paintButton(undo, false, false);
    const auto redoImage = paintButton(redo, false, false);
    int worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto a = undoImage.getPixelAt(x, y);
            const auto b = redoImage.getPixelAt(39 - x, y);
            worst = juce::jmax(worst, std::abs(a.getAlpha() - b.getAlpha()));
        }
    EXPECT_LE(worst, 8) << "the redo glyph mirrors the undo glyph";
    EXPECT_GE(maxAlpha(undoImage), 240) << "the arrow is opaque when enabled";

    // Disabled: every colour at 0.35 of its alpha (arrow 89, frame 14, inner frame 48, shadow 27).
    undo.setEnabled(false);
    const auto faded = paintButton(undo, false, false);
    EXPECT_LE(maxAlpha(faded), 110);
    EXPECT_GE(maxAlpha(faded), 80);

    // Hovering fills the frame; the arrow's own frame shows even when not hovered.
    undo.setEnabled(true);
    const auto hovered = paintButton(undo, true, false);
    EXPECT_GT(hovered.getPixelAt(10, 30).getAlpha(), undoImage.getPixelAt(10, 30).getAlpha());
}

TEST(DialogLook, ButtonPlacementFontsAndColours)
{
    EXPECT_EQ(DialogLookAndFeel::getButtonBounds(0, 2, 400, 200), juce::Rectangle<int>(74, 144, 120, 36));
    EXPECT_EQ(DialogLookAndFeel::getButtonBounds(1, 2, 400, 200), juce::Rectangle<int>(206, 144, 120, 36));
    EXPECT_EQ(DialogLookAndFeel::getButtonBounds(0, 1, 400, 200), juce::Rectangle<int>(132, 144, 136, 36));
    EXPECT_TRUE(DialogLookAndFeel::getButtonBounds(2, 3, 400, 200).isEmpty());

    DialogLookAndFeel lf;
    juce::TextButton button;
    EXPECT_FLOAT_EQ(lf.getTextButtonFont(button, 40).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ(lf.getTextButtonFont(button, 10).getHeight(), 9.0f);
    EXPECT_TRUE(lf.getTextButtonFont(button, 10).isBold());
    EXPECT_FLOAT_EQ(lf.getAlertWindowTitleFont().getHeight(), 20.0f);
    EXPECT_TRUE(lf.getAlertWindowTitleFont().isBold());
    EXPECT_FLOAT_EQ(lf.getAlertWindowMessageFont().getHeight(), 16.0f);
    EXPECT_FALSE(lf.getAlertWindowMessageFont().isBold());

    const std::pair<int, juce::uint32> colours[] = {
        {juce::AlertWindow::backgroundColourId, 0xff12161b},     {juce::AlertWindow::textColourId, 0xdcd2e1eb},
        {juce::TextEditor::backgroundColourId, 0xff161c22},      {juce::TextEditor::textColourId, 0xffeff5ff},
        {juce::TextEditor::highlightedTextColourId, 0xffffffff}, {juce::TextEditor::outlineColourId, 0xff384452},
        {juce::TextEditor::focusedOutlineColourId, 0xff4eff24},  {juce::TextButton::buttonColourId, 0xff1c232b},
        {juce::TextButton::buttonOnColourId, 0xff26303a},        {juce::TextButton::textColourOffId, 0xffeff5ff},
        {juce::TextButton::textColourOnId, 0xffeff5ff}};
    for (const auto& [id, argb] : colours)
        EXPECT_EQ(lf.findColour(id).getARGB(), argb) << juce::String::toHexString(id);
}

TEST(DialogLook, PaintingAnAlertPlacesItsButtons)
{
    tolerateXErrors();
    DialogLookAndFeel lf;
    juce::AlertWindow alert("Delete Preset?", "Are you sure?", juce::MessageBoxIconType::WarningIcon);
    alert.setLookAndFeel(&lf);
    alert.addButton("Delete", 1);
    alert.addButton("Cancel", 0);
    alert.setSize(400, 200);
    WidgetPainting::render(alert);

    const auto buttons = alertButtons(alert);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->getBounds(), juce::Rectangle<int>(74, 144, 120, 36));
    EXPECT_EQ(buttons[1]->getBounds(), juce::Rectangle<int>(206, 144, 120, 36));
    alert.setLookAndFeel(nullptr);
}

TEST(MenuLook, ItemsSeparatorsAndTheMakeDefaultCheckbox)
{
    MenuBarLookAndFeel lf;
    const auto item = [&lf](int w, int h, bool separator, bool ticked, const juce::String& text)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        lf.drawPopupMenuItem(g, {0, 0, w, h}, separator, true, false, ticked, false, text, {}, nullptr, nullptr);
        return image;
    };

    EXPECT_EQ(maxAlpha(item(16, 10, true, false, {})), 0) << "too narrow for a separator line";
    const auto separator = item(40, 10, true, false, {});
    expectColourNear(separator.getPixelAt(20, 5), juce::Colour(0xff2a333d), 1, "separator");
    EXPECT_EQ(separator.getPixelAt(20, 4).getAlpha(), 0);
    EXPECT_EQ(maxAlpha(item(24, 30, false, false, "Vocal Glue")), 0) << "no room for text";

    // Inside the checkbox (x 17..29, y 10..20 of a 200 x 30 item) only its faint fill, the tick when
    // ticked; an ordinary item has its text there instead.
    const auto region = [](const juce::Image& image) { return maxAlpha(image.getClippedImage({18, 11, 11, 9})); };
    EXPECT_LE(region(item(200, 30, false, false, "make DEFAULT")), 30);
    EXPECT_GE(region(item(200, 30, false, true, "Make Default")), 200);
    EXPECT_GE(region(item(200, 30, false, false, "WWWWWW")), 150);

    // A submenu's arrow (x 179..183.5 of a 200 wide item) keeps a gap to a text too long for the item.
    juce::Image longName(juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g(longName);
        lf.drawPopupMenuItem(g, {0, 0, 200, 30}, false, true, false, false, true,
                             "Lead Vocal Parallel Squash Extra Long Name", {}, nullptr, nullptr);
    }
    EXPECT_GE(maxAlpha(longName.getClippedImage({20, 0, 100, 30})), 150) << "the text";
    EXPECT_LE(maxAlpha(longName.getClippedImage({175, 0, 3, 30})), 10) << "the gap before the arrow";
    EXPECT_GE(maxAlpha(longName.getClippedImage({179, 10, 4, 10})), 150) << "the arrow";

    // The background: a 1 pixel frame inside a transparent edge.
    juce::Image background(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(background);
        lf.drawPopupMenuBackground(g, 100, 60);
    }
    EXPECT_EQ(background.getPixelAt(0, 0).getAlpha(), 0);
    expectColourNear(background.getPixelAt(1, 30), juce::Colour(0xff384452), 1, "outer frame");
    expectColourNear(background.getPixelAt(30, 30), juce::Colour(0xff101112), 1, "fill");
}

// Every row is as wide as its ideal width at least: there its whole text is drawn, in the widest way a row
// draws it (bold when ticked, beside a submenu's arrow, after the "Make Default" checkbox), for a section
// header in its own font. Checked twice: the text area drawn holds the text's width, and the row drawn at
// its ideal width shows the same pixels up to the text's end as the row drawn far wider (no "...").
TEST(MenuLook, EveryRowShowsItsWholeTextAtItsIdealWidth)
{
    const juce::String texts[] = {"Vocal Glue",
                                  "Lead Vocal Parallel Squash Extra Long Name Wide Air",
                                  "Ambient Bright 0187 - Ambient Glue Wide 0241",
                                  "Bass Punchy Tight 0001",
                                  "WWWWWWWWWWWWWWWWWWWWWWWW",
                                  "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
                                  "Make Default",
                                  "100%"};
    struct Row
    {
        bool ticked, subMenu;
    };
    const Row rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};

    MenuBarLookAndFeel lf;
    for (const auto barHeight : {30.0f, 35.0f, 57.0f, 85.0f})
    {
        lf.setMenuSizes(barHeight);
        const auto h = lf.getItemHeight();
        for (const auto& text : texts)
        {
            int idealWidth = 0, idealHeight = 0;
            lf.getIdealPopupMenuItemSize(text, false, h, idealWidth, idealHeight);
            for (const auto& row : rows)
            {
                SCOPED_TRACE(text + " at bar height " + juce::String(barHeight) + (row.ticked ? ", ticked" : "") +
                             (row.subMenu ? ", submenu" : ""));
                const auto isMakeDefault = text == "Make Default";
                const auto area = MenuBarLookAndFeel::itemTextArea({0, 0, idealWidth, idealHeight}, row.subMenu,
                                                                   isMakeDefault, juce::roundToInt(0.9 * idealHeight));
                const auto width = lf.itemFont(row.ticked).getStringWidthFloat(text);
                EXPECT_LE(width, static_cast<float>(area.getWidth()));

                const auto draw = [&](int w)
                {
                    juce::Image image(juce::Image::ARGB, w, idealHeight, true);
                    juce::Graphics g(image);
                    lf.drawPopupMenuItem(g, {0, 0, w, idealHeight}, false, true, false, row.ticked, row.subMenu, text,
                                         {}, nullptr, nullptr);
                    return image;
                };
                const auto atIdeal = draw(idealWidth);
                const auto wide = draw(idealWidth + 300);
                const auto textEnd = juce::jmin(area.getX() + static_cast<int>(std::ceil(width)) + 1, area.getRight());
                for (int x = 0; x < textEnd; ++x)
                    for (int y = 0; y < idealHeight; ++y)
                        if (atIdeal.getPixelAt(x, y) != wide.getPixelAt(x, y))
                        {
                            ADD_FAILURE() << "the text is drawn otherwise at its ideal width, from x " << x;
                            x = textEnd;
                            break;
                        }
            }
        }

        // A section header (the framework asks with a negative height) in its own font, in capitals.
        int w = 0, hh = 0;
        lf.getIdealPopupMenuItemSize("User Presets", false, -1, w, hh);
        EXPECT_LE(lf.sectionHeaderFont().getStringWidthFloat("USER PRESETS"),
                  static_cast<float>(MenuBarLookAndFeel::sectionHeaderTextArea({0, 0, w, hh}).getWidth()));
    }
}

namespace
{
// The preset menu's windows on screen.
std::vector<juce::Component*> shownMenuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c->isShowing())
            if (auto* handler = c->getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                windows.push_back(c);
    return windows;
}

// Rows of the menu window whose drawing left of a submenu's arrow changes when the row is 400 pixels wider:
// their text is cut ("...") at the width the menu gives them.
juce::StringArray rowsDrawnCut(juce::Component& window)
{
    juce::StringArray cut;
    for (auto* row : window.getChildren())
    {
        if (row->getHeight() <= 0 || row->getWidth() <= 30 || !window.getLocalBounds().contains(row->getBounds()))
            continue;
        const auto width = row->getWidth();
        const auto asShown = row->createComponentSnapshot(row->getLocalBounds());
        row->setSize(width + 400, row->getHeight());
        const auto wider = row->createComponentSnapshot(row->getLocalBounds());
        row->setSize(width, row->getHeight());
        auto* handler = row->getAccessibilityHandler();
        const auto title = handler != nullptr ? handler->getTitle() : juce::String("?");
        for (int y = 0; y < asShown.getHeight() && !cut.contains(title); ++y)
            for (int x = 0; x < width - 26; ++x)
                if (asShown.getPixelAt(x, y) != wider.getPixelAt(x, y))
                {
                    cut.add(title);
                    break;
                }
    }
    return cut;
}
} // namespace

// The preset menu on screen, as the framework lays it out: no row's text is cut, with a few presets (the
// longest one current, so drawn in bold) and with 3500 in groups; its pictures are written as
// k27-preset-menu-<count>.png.
TEST(MenuLook, TheShownPresetMenuCutsNoRow)
{
    tolerateXErrors();
    struct Case
    {
        int count;
        const char* current;
    };
    const Case cases[] = {{5, "Lead Vocal Parallel Squash Extra Wide Air"}, {3500, "Bass Punchy 0002"}};
    const char* words[] = {"Ambient Bright", "Bass Punchy", "Drum Room Wide", "Vocal Air", "Keys Glue"};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.count) + " user presets");
        FakePresetEngine engine;
        if (c.count == 5)
            for (const auto* name : {"Air", "Bass Punchy Tight", c.current, "Pad", "Snare Crack"})
                engine.user[name] = "";
        else
            for (int i = 0; i < c.count; ++i)
                engine.user[juce::String(words[i % 5]) + " " + juce::String(i / 5).paddedLeft('0', 4)] = "";
        engine.currentName = c.current;
        engine.currentIsUser = true;
        engine.displayName = c.current;

        juce::Component window;
        MenuBar bar;
        bar.setProcessor(&engine);
        window.setSize(892, 572);
        window.addAndMakeVisible(bar);
        bar.setBounds(0, 0, 892, 57);
        window.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        window.setTopLeftPosition(100, 100);
        window.setVisible(true);

        window.toFront(true);
        pumpFor(100);

        bar.showPresetsMenu();
        ASSERT_TRUE(pumpUntil([] { return !shownMenuWindows().empty(); }, 5000));
        auto* menu = shownMenuWindows().front();
        EXPECT_EQ(rowsDrawnCut(*menu).joinIntoString(" | "), "") << "rows drawn cut";
        const auto picture = menu->createComponentSnapshot(menu->getLocalBounds());
        const auto file =
            juce::File::getCurrentWorkingDirectory().getChildFile("k27-preset-menu-" + juce::String(c.count) + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(picture, out);

        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil([] { return shownMenuWindows().empty(); }, 3000);
        window.removeFromDesktop();
    }
}

// Renders the bar, both menus and a dialog at a typical size into k27-preset-bar.png for a look.
TEST(PresetBarPreview, RendersToAnImage)
{
    tolerateXErrors();
    FakePresetEngine engine;
    engine.user = {{"Bass", ""}, {"Lead", ""}};
    engine.currentName = "Vocal Glue";
    engine.displayName = "Vocal Glue *";
    engine.undoable = true;
    MenuBar bar;
    bar.setProcessor(&engine);
    bar.enableSettingsButton();
    juce::Component editor; // dialogs size themselves against the editor window
    editor.setSize(892, 572);
    editor.addAndMakeVisible(bar);
    bar.setBounds(0, 0, 892, 57);

    const int menuWidth = 240;
    juce::Image preview(juce::Image::ARGB, 892 + 2 * (menuWidth + 10), 57 + 10 + 420 + 45, true);
    juce::Graphics g(preview);
    g.fillAll(juce::Colour(0xff202428));
    g.drawImageAt(WidgetPainting::render(bar), 0, 0);

    // Below, the bar at the smallest size with a long modified name: shortened at its end, mark kept.
    {
        FakePresetEngine longName;
        longName.displayName = "Lead Vocal Parallel Squash 2 *";
        MenuBar small;
        small.setProcessor(&longName);
        small.enableSettingsButton();
        small.setBounds(0, 0, 546, 35);
        g.drawImageAt(WidgetPainting::render(small), 0, 57 + 10 + 420 + 5);
    }

    // The two menus as the look-and-feel draws them, side by side under their buttons.
    const auto drawMenu = [&](const juce::PopupMenu& menu, int left)
    {
        auto& lf = bar.getMenuLookAndFeel();
        const auto entries = entriesOf(menu, false);
        int height = 8;
        for (const auto& e : entries)
            height += e.separator ? 6 : lf.getItemHeight();
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(left, 67);
        lf.drawPopupMenuBackground(g, menuWidth, height);
        int y = 4;
        for (const auto& e : entries)
        {
            const auto h = e.separator ? 6 : lf.getItemHeight();
            if (e.header)
                lf.drawPopupMenuSectionHeader(g, {4, y, menuWidth - 8, h}, e.text);
            else
                lf.drawPopupMenuItem(g, {4, y, menuWidth - 8, h}, e.separator, true, e.text == "Lead", e.ticked,
                                     e.hasSubMenu, e.text, {}, nullptr, nullptr);
            y += h;
        }
    };
    bar.getMenuLookAndFeel().setMenuSizes(57.0f);
    drawMenu(bar.buildPresetsMenu(), 200);
    drawMenu(bar.buildSettingsMenu(), 892 - menuWidth - 10);

    // On the right, the preset menu of a bar with 1000 user presets, and the first of its groups.
    {
        FakePresetEngine many;
        for (int i = 0; i < 1000; ++i)
            many.user["Preset " + juce::String(i).paddedLeft('0', 4)] = "";
        MenuBar manyBar;
        manyBar.setBounds(0, 0, 892, 57);
        manyBar.setProcessor(&many);
        manyBar.getMenuLookAndFeel().setMenuSizes(57.0f);
        const auto menu = manyBar.buildPresetsMenu();
        drawMenu(menu, 892 + 10);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().subMenu != nullptr)
            {
                drawMenu(*it.getItem().subMenu, 892 + menuWidth + 20);
                break;
            }
    }

    // The save dialog as it opens.
    bar.showSaveDialog();
    auto* dialog = waitForAlert();
    ASSERT_NE(dialog, nullptr);
    g.drawImageAt(WidgetPainting::render(*dialog), 200, 250);
    closeAllAlerts();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("k27-preset-bar.png");
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    out.setPosition(0);
    out.truncate();
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(preview, out));

    // The bar itself is opaque dark, the Presets caption and the buttons drawn on it.
    EXPECT_EQ(preview.getPixelAt(400, 2).getARGB(), 0xff0a0b0cu);
}
