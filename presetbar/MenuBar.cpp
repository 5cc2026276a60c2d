#include "presetbar/MenuBar.h"

namespace
{
const char* const settingTexts[] = {"50", "75", "100", "125", "150"};
const char* const labels[] = {"50%", "75%", "100%", "125%", "150%"};

bool isValidPreset(MenuBar::GuiScalePreset preset)
{
    return static_cast<int>(preset) >= 0 && static_cast<int>(preset) <= 4;
}
} // namespace

juce::String guiScalePresetToLabel(MenuBar::GuiScalePreset preset)
{
    return isValidPreset(preset) ? juce::String(labels[static_cast<int>(preset)]) : juce::String("100%");
}

juce::String guiScalePresetToSettingText(MenuBar::GuiScalePreset preset)
{
    return isValidPreset(preset) ? juce::String(settingTexts[static_cast<int>(preset)]) : juce::String("100");
}

MenuBar::GuiScalePreset guiScalePresetFromSettingText(const juce::String& text)
{
    const auto cleaned = text.trim().toLowerCase();
    if (cleaned == "50")
        return MenuBar::scale50;
    if (cleaned == "75")
        return MenuBar::scale75;
    if (cleaned == "125")
        return MenuBar::scale125;
    if (cleaned == "150")
        return MenuBar::scale150;
    return MenuBar::scale100;
}

MenuBar::MenuBar()
{
    setUpButtons();
    startTimer(125);
}

MenuBar::~MenuBar() = default;

void MenuBar::setUpButtons()
{
    for (auto* b : {&undoButton, &redoButton, &presetsButton, &saveButton, &settingsButton})
        addAndMakeVisible(*b);
    settingsButton.setVisible(false);
}

void MenuBar::setProcessor(PresettableProcessor* newProcessor)
{
    processor = newProcessor;
    updatePresetButtonText();
    updateUndoRedoButtons();
}

void MenuBar::setProductInfo(const ProductInfo& info)
{
    productInfo = info;
    guiScaleSettings.initialise(productInfo);
    currentGuiScalePreset = loadDefaultGuiScalePreset();
    updateSettingsButtonVisibility();
}

void MenuBar::enableSettingsButton()
{
    settingsButtonEnabled = true;
    settingsButton.setVisible(true);
    resized();
    repaint();
}

void MenuBar::updateSettingsButtonVisibility()
{
    settingsButton.setVisible(settingsButtonEnabled || onGuiScalePresetChanged != nullptr);
}

void MenuBar::setGuiScalePreset(GuiScalePreset preset)
{
    currentGuiScalePreset = preset;
}

void MenuBar::setGuiScalePresetCallback(std::function<void(GuiScalePreset)> handler)
{
    onGuiScalePresetChanged = std::move(handler);
    updateSettingsButtonVisibility();
}

MenuBar::GuiScalePreset MenuBar::loadDefaultGuiScalePreset() const
{
    // The store opens its file lazily on first read; reading never writes.
    return guiScalePresetFromSettingText(
        const_cast<GuiScaleSettings&>(guiScaleSettings).getDefaultGuiScalePreset("100"));
}

void MenuBar::updatePresetButtonText() {}
void MenuBar::updateUndoRedoButtons() {}
void MenuBar::showSettingsMenu() {}
juce::PopupMenu MenuBar::buildSettingsMenu()
{
    return {};
}
void MenuBar::handleSettingsMenuResult(juce::Component::SafePointer<MenuBar>, int) {}
void MenuBar::showPresetsMenu() {}
juce::PopupMenu MenuBar::buildPresetsMenu()
{
    return {};
}
void MenuBar::handlePresetsMenuResult(juce::Component::SafePointer<MenuBar>, int) {}
void MenuBar::showSaveDialog() {}
juce::String MenuBar::getSuggestedPresetName() const
{
    return "MyPreset";
}
juce::String MenuBar::makeUniquePresetName(const juce::String& base) const
{
    return base;
}
bool MenuBar::userPresetExists(const juce::String&) const
{
    return false;
}
bool MenuBar::savePresetWithOverwriteCheck(const juce::String&)
{
    return false;
}
void MenuBar::showMessageBox(const juce::String&, const juce::String&) {}
void MenuBar::centreDialogOnEditor(juce::AlertWindow&) {}
void MenuBar::showRenameDialog(const juce::String&) {}
void MenuBar::renamePresetWithOverwriteCheck(const juce::String&, const juce::String&) {}
void MenuBar::showDeleteConfirmation(const juce::String&) {}
void MenuBar::replaceExistingPreset(const juce::String&, const juce::String&) {}
juce::String MenuBar::makeBackupName(const juce::String& newName) const
{
    return newName;
}
void MenuBar::showConfirmation(const juce::String&, const juce::String&, const juce::String&,
                               std::function<void(MenuBar&)>)
{
}
juce::Component& MenuBar::findDialogOwner()
{
    return *this;
}

void MenuBar::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}

void MenuBar::resized() {}

void MenuBar::timerCallback()
{
    updatePresetButtonText();
    updateUndoRedoButtons();
}
