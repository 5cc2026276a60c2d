#pragma once

#include "engine/PresettableProcessor.h"
#include "engine/ProductInfo.h"
#include "presetbar/DialogLookAndFeel.h"
#include "presetbar/GuiScaleSettings.h"
#include "presetbar/IconButton.h"
#include "presetbar/MenuBarLookAndFeel.h"
#include "presetbar/MenuBarWindowWatch.h"
#include "presetbar/PresetMenuIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The strip across the top of the editor: undo, redo, the preset menu, saving and the display-size
// menu. It reaches the engine only through PresettableProcessor and polls it every 125 ms.
class MenuBar : public juce::Component, public juce::Timer, private juce::FocusChangeListener
{
public:
    enum GuiScalePreset : int
    {
        scale50 = 0,
        scale75 = 1,
        scale100 = 2,
        scale125 = 3,
        scale150 = 4
    };

    // Menu item identifiers of the display-size menu.
    static constexpr int settingsMenuFirstSizeId = 920001;
    static constexpr int settingsMenuMakeDefaultId = 920007;

    static constexpr int messageBoxTimeoutMs = 3000;
    static constexpr int minimumDialogHeight = 175;

    MenuBar();
    ~MenuBar() override;

    // Wiring by the editor.
    void setProcessor(PresettableProcessor* newProcessor);
    void setProductInfo(const ProductInfo& info);
    void enableSettingsButton();
    void updateSettingsButtonVisibility();
    void setGuiScalePreset(GuiScalePreset preset);
    void setGuiScalePresetCallback(std::function<void(GuiScalePreset)> handler);
    GuiScalePreset loadDefaultGuiScalePreset() const;

    // Keeping the buttons in step with the engine.
    void updatePresetButtonText();
    void updateUndoRedoButtons();

    // Display-size menu.
    void showSettingsMenu();
    juce::PopupMenu buildSettingsMenu();
    // Where and how large the menu opens; the item height is the look-and-feel's present one.
    juce::PopupMenu::Options settingsMenuOptions();
    static void handleSettingsMenuResult(juce::Component::SafePointer<MenuBar> bar, int result);

    // Preset menu.
    void showPresetsMenu();
    juce::PopupMenu buildPresetsMenu();
    juce::PopupMenu::Options presetsMenuOptions();
    static void handlePresetsMenuResult(juce::Component::SafePointer<MenuBar> bar, int result);

    // Save and overwrite.
    void showSaveDialog();
    juce::String getSuggestedPresetName() const;
    juce::String makeUniquePresetName(const juce::String& base) const;
    bool userPresetExists(const juce::String& name) const;
    bool savePresetWithOverwriteCheck(const juce::String& name);
    // A message with one "OK" button; one that closes itself goes after three seconds.
    void showMessageBox(const juce::String& title, const juce::String& message, bool closesItself = true);
    void centreDialogOnEditor(juce::AlertWindow& dialog);

    // Rename and delete.
    void showRenameDialog(const juce::String& oldName);
    void renamePresetWithOverwriteCheck(const juce::String& oldName, const juce::String& newName);
    void showDeleteConfirmation(const juce::String& name);

    // juce::Component
    void paint(juce::Graphics& g) override;
    void resized() override;

    // Parts the editor and the tests look at.
    PresettableProcessor* getProcessor() const { return processor; }
    IconButton& getUndoButton() { return undoButton; }
    IconButton& getRedoButton() { return redoButton; }
    IconButton& getPresetsButton() { return presetsButton; }
    IconButton& getSaveButton() { return saveButton; }
    IconButton& getSettingsButton() { return settingsButton; }
    MenuBarLookAndFeel& getMenuLookAndFeel() { return menuLookAndFeel; }
    DialogLookAndFeel& getDialogLookAndFeel() { return dialogLookAndFeel; }

private:
    PresettableProcessor* processor = nullptr;

public:
    GuiScaleSettings guiScaleSettings;

private:
    ProductInfo productInfo;
    IconButton undoButton{"Undo"};
    IconButton redoButton{"Redo"};
    IconButton presetsButton{"Preset"};
    IconButton saveButton{"Save"};
    IconButton settingsButton{"Settings"};

public:
    GuiScalePreset currentGuiScalePreset = scale100;

private:
    bool settingsButtonEnabled = false;

public:
    std::function<void(GuiScalePreset)> onGuiScalePresetChanged;

private:
    MenuBarLookAndFeel menuLookAndFeel;
    DialogLookAndFeel dialogLookAndFeel;
    juce::Colour backgroundColour{0xff0a0b0c};

    void timerCallback() override;

    void setUpButtons();
    int menuRows() const;
    void addUserPresets(juce::PopupMenu& menu, const juce::StringArray& names, juce::Range<int> range, int rows,
                        int rowsPerMenu);
    void showMenu(juce::PopupMenu (MenuBar::*build)(), juce::PopupMenu::Options (MenuBar::*options)(),
                  void (*handleResult)(juce::Component::SafePointer<MenuBar>, int));
    juce::PopupMenu::Options menuOptions(juce::Component& target, float barHeightsWide, float minimumWidth);
    bool saveAndConfirm(const juce::String& name);
    void showFailure(const juce::String& title, const juce::String& message);
    void showRenameResult(bool renamed, const juce::String& oldName, const juce::String& newName,
                          const juce::String& keptName, const juce::String& keptAs);
    void replaceExistingPreset(const juce::String& oldName, const juce::String& existingName);
    void deleteAndConfirm(const juce::String& name);
    juce::String makeBackupName(const juce::String& name) const;
    void showConfirmation(const juce::String& title, const juce::String& message, const juce::String& confirmText,
                          std::function<void(MenuBar&)> onConfirm);
    juce::Component& findDialogOwner();

    // Every dialog goes through here: placed over the editor, modal, its name field (if any) focused, and
    // remembered, so that the bar closes what it opened when it goes.
    void openModal(juce::AlertWindow* dialog, juce::ModalComponentManager::Callback* callback,
                   bool deleteWhenDismissed);
    void closeOpenDialogs();
    void forgetClosedDialogs();
    void globalFocusChanged(juce::Component* focusedComponent) override;

    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> openDialogs;
    // A dialog belongs to the editor's window: it goes (as cancelled) when that window is closed or hidden.
    MenuBarWindowWatch windowWatch{*this, [this] { closeOpenDialogs(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuBar)
};

// The display sizes' two text forms: the menu label ("125%") and the settings file's text ("125").
juce::String guiScalePresetToLabel(MenuBar::GuiScalePreset preset);
juce::String guiScalePresetToSettingText(MenuBar::GuiScalePreset preset);
MenuBar::GuiScalePreset guiScalePresetFromSettingText(const juce::String& text);
