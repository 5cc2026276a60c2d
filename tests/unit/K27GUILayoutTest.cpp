// Where the panel puts its controls, and what its painting feeds the meters and the power button.
#include "support/PanelArtwork.h"
#include "support/PanelTest.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;
using Access = K27GUITestAccess;

namespace
{
using PanelLayout = PanelTest;

// Builds an integer rectangle so expected bounds read as x, y, width, height.
juce::Rectangle<int> box(int x, int y, int w, int h)
{
    return {x, y, w, h};
}

// Compares the four edges one by one, so a failure shows which coordinate drifted. Used for areas
// the panel computes in floats before rounding.
void expectNear(juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance);
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance);
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), tolerance);
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), tolerance);
}
} // namespace

TEST_F(PanelLayout, LaysOutAThousandWidePanel)
{
    // setSize runs resized when the size changes, so the layout is done before any bounds are
    // read.
    gui.setSize(1000, 577);
    const auto knobs = Access::knobs(gui);
    const auto labels = Access::valueLabels(gui);

    EXPECT_EQ(Access::powerButton(gui).getBounds(), box(888, 46, 56, 56));

    // Top row left to right: input, threshold, ratio, tubeDrive, output; bottom row: attack, release,
    // stereoLink, sidechainHPF, mix.
    const std::array<size_t, 5> topRow{input, threshold, ratio, tubeDrive, output};
    const std::array<size_t, 5> bottomRow{attack, release, stereoLink, sidechainHPF, mix};
    // Columns are 137 px apart (55, 192, 329, ...). Each 125 px label sits about centred under its
    // 90 px knob: in column 0 the knob spans 55 to 145 (centre 100) and the label 37 to 162
    // (centre 99.5).
    const std::array<int, 5> knobX{55, 192, 329, 466, 603};
    const std::array<int, 5> labelX{37, 175, 312, 449, 586};
    for (size_t column = 0; column < 5; ++column)
    {
        // Tags any failure inside the loop with the column index.
        SCOPED_TRACE(column);
        EXPECT_EQ(knobs[topRow[column]]->getBounds(), box(knobX[column], 264, 90, 90));
        EXPECT_EQ(knobs[bottomRow[column]]->getBounds(), box(knobX[column], 424, 90, 90));
        EXPECT_EQ(labels[topRow[column]]->getBounds(), box(labelX[column], 352, 125, 20));
        // Bottom labels are one pixel taller and use a larger font than top labels. This matches
        // the taller bottom cell checked at the end (118 against 113.74).
        EXPECT_EQ(labels[bottomRow[column]]->getBounds(), box(labelX[column], 515, 125, 21));
        EXPECT_NEAR(labels[topRow[column]]->getFont().getHeight(), 15.56f, 0.01f);
        EXPECT_NEAR(labels[bottomRow[column]]->getFont().getHeight(), 16.14f, 0.01f);
        // Boldness is checked only on the top row.
        EXPECT_TRUE(labels[topRow[column]]->getFont().isBold());
    }

    EXPECT_EQ(Access::inputMeter(gui).getBounds(), box(780, 173, 170, 170));
    // Both meters share x 780 and are 190 px apart, with the output meter below.
    EXPECT_EQ(Access::outputMeter(gui).getBounds(), box(780, 363, 170, 170));

    const auto buttons = Access::characterButtons(gui);
    // Buttons are 87 px apart and 82 px wide, leaving a 5 px gap between them.
    const std::array<int, 4> buttonX{55, 142, 229, 316};
    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->getBounds(), box(buttonX[i], 173, 82, 40)) << i;

    const auto switches = Access::switches(gui);
    // Steps of 48 px, except the last one of 49, so the expected values pin the rounding as well.
    const std::array<int, 6> switchX{440, 488, 536, 584, 632, 681};
    for (size_t i = 0; i < switches.size(); ++i)
        EXPECT_EQ(switches[i]->getBounds(), box(switchX[i], 162, 44, 44)) << i;

    // Float areas that feed the painting, checked against the same 1000 x 577 size.
    expectNear(Access::headerArea(gui), {16.0f, 16.156f, 832.48f, 92.597f}, 0.001f);
    expectNear(Access::knobCell(gui, input), {37.49f, 263.53f, 124.97f, 113.74f}, 0.01f);
    expectNear(Access::knobCell(gui, attack), {37.49f, 423.43f, 124.97f, 118.00f}, 0.01f);
}

TEST_F(PanelLayout, LaysOutTheSmallestPanel)
{
    // Spot checks at width 540, where the sweep below starts; every control shrinks to roughly
    // half of its 1000-wide size.
    gui.setSize(540, 311);
    const auto knobs = Access::knobs(gui);
    const auto buttons = Access::characterButtons(gui);
    const auto switches = Access::switches(gui);

    EXPECT_EQ(Access::powerButton(gui).getBounds(), box(480, 25, 30, 30));
    EXPECT_EQ(knobs[input]->getBounds(), box(30, 143, 49, 49));
    EXPECT_EQ(Access::valueLabels(gui)[input]->getBounds(), box(20, 190, 67, 11));
    EXPECT_EQ(Access::inputMeter(gui).getBounds(), box(421, 93, 91, 91));
    EXPECT_EQ(buttons[0]->getBounds(), box(29, 93, 44, 21));
    EXPECT_EQ(buttons[3]->getBounds(), box(170, 93, 44, 21));
    EXPECT_EQ(switches[0]->getBounds(), box(237, 87, 23, 23));
    EXPECT_EQ(switches[5]->getBounds(), box(367, 87, 23, 23));
}

TEST_F(PanelLayout, LayoutIsRepeatableAndSurvivesZeroSize)
{
    gui.setSize(1000, 577);
    // Going from a real size to zero must collapse every child, not leave it with its previous
    // bounds.
    gui.setSize(0, 0);
    for (auto* child : gui.getChildren())
        EXPECT_TRUE(child->getBounds().isEmpty()) << child->getName();
    EXPECT_TRUE(Access::headerArea(gui).isEmpty());

    gui.setSize(1000, 577);
    const auto first = Access::powerButton(gui).getBounds();
    // Running resized again at the same size must give the same bounds, so the layout depends only
    // on the size and not on earlier passes.
    gui.resized();
    EXPECT_EQ(Access::powerButton(gui).getBounds(), first);
    EXPECT_EQ(Access::knobs(gui)[mix]->getBounds(), box(603, 424, 90, 90));
}

TEST_F(PanelLayout, ChildrenAreStackedInConstructionOrder)
{
    // Back to front: ten knobs, ten value labels, power button, two meters, four character buttons, six switches.
    const auto& children = gui.getChildren();
    // 10 + 10 + 1 + 2 + 4 + 6 = 33. ASSERT so the indexing below stays in range.
    ASSERT_EQ(children.size(), 33);
    const auto knobs = Access::knobs(gui);
    const auto labels = Access::valueLabels(gui);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(children[i], knobs[static_cast<size_t>(i)]);
        EXPECT_EQ(children[10 + i], labels[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(children[20], &Access::powerButton(gui));
    EXPECT_EQ(children[21], &Access::inputMeter(gui));
    EXPECT_EQ(children[22], &Access::outputMeter(gui));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(children[23 + i], Access::characterButtons(gui)[static_cast<size_t>(i)]);
    // Switches are added sidechainOn first, then externalSidechain, then the rest in layout order.
    const auto switches = Access::switches(gui);
    // switches() lists in layout order, but construction adds switches[1] before switches[0], so
    // children 27 and 28 are swapped relative to it.
    EXPECT_EQ(children[27], switches[1]);
    EXPECT_EQ(children[28], switches[0]);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(children[27 + i], switches[static_cast<size_t>(i)]);

    EXPECT_EQ(Access::powerButton(gui).getName(), "PowerButton");
    EXPECT_EQ(Access::powerButton(gui).getButtonText(), "Power");
    // The power button flips its own toggle state on each click.
    EXPECT_TRUE(Access::powerButton(gui).getClickingTogglesState());
    const std::array<const char*, 4> texts{"Clean", "Warm", "Rich", "Hot"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Access::characterButtons(gui)[i]->getButtonText(), texts[i]);
        EXPECT_EQ(Access::characterButtons(gui)[i]->getName(), "Button");
    }
    for (auto* knob : knobs)
    {
        // Every knob is rotary with no built-in text box; its value shows in the separate label.
        EXPECT_EQ(knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ(knob->getTextBoxPosition(), juce::Slider::NoTextBox);
    }
}

// At every size from the smallest to the largest, no artwork crosses a caption or another piece of
// artwork, and everything stays on the panel.
TEST_F(PanelLayout, NothingCrossesAnythingAtAnySize)
{
    for (int width = 540; width <= 1780; width += 10)
    {
        // Height is width * 0.9 / 1.56, rounded. For 1000 this gives 576.92, which rounds to 577,
        // the size used above. The loop covers 125 widths.
        const auto height = juce::roundToInt(width / (1.56 / 0.9));
        gui.setSize(width, height);
        SCOPED_TRACE(juce::String(width) + " x " + juce::String(height));
        const auto pieces = PanelArtwork::of(gui);
        // crossings and outside return an empty string when nothing is found; otherwise their text
        // appears in the failure message.
        EXPECT_EQ(PanelArtwork::crossings(pieces), juce::String());
        EXPECT_EQ(PanelArtwork::outside(pieces, gui.getLocalBounds().toFloat()), juce::String());
    }
}
