#include "presetbar/MenuBar.h"

#include "engine/presets/UserPresetStore.h"
#include "presetbar/PresetNameIndex.h"
#include "presetbar/RoundHalfAway.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
const char* const settingTexts[] = {"50", "75", "100", "125", "150"};
const char* const labels[] = {"50%", "75%", "100%", "125%", "150%"};

// The gear of the Settings button: six flat-tipped teeth around a body with a round hole.
const char* const gearSvgText =
    R"(<svg xmlns="http://www.w3.org/2000/svg" focusable="false" fill="#D1D1D1" aria-hidden="true" viewBox="0 0 24 24">)"
    R"(<path fill-rule="evenodd" d="M10.080 5.061L10.080 2.900Q10.080 2.400 10.580 2.400L13.420 2.400Q13.920 2.400 13.920 2.900)"
    R"(L13.920 5.061A7.2 7.2 0 0 1 17.050 6.868L18.921 5.787Q19.354 5.537 19.604 5.970L21.024 8.430)"
    R"(Q21.274 8.863 20.841 9.113L18.970 10.193A7.2 7.2 0 0 1 18.970 13.807L20.841 14.887Q21.274 15.137 21.024 15.570)"
    R"(L19.604 18.030Q19.354 18.463 18.921 18.213L17.050 17.132A7.2 7.2 0 0 1 13.920 18.939L13.920 21.100)"
    R"(Q13.920 21.600 13.420 21.600L10.580 21.600Q10.080 21.600 10.080 21.100L10.080 18.939A7.2 7.2 0 0 1 6.950 17.132)"
    R"(L5.079 18.213Q4.646 18.463 4.396 18.030L2.976 15.570Q2.726 15.137 3.159 14.887L5.030 13.807)"
    R"(A7.2 7.2 0 0 1 5.030 10.193L3.159 9.113Q2.726 8.863 2.976 8.430L4.396 5.970Q4.646 5.537 5.079 5.787)"
    R"(L6.950 6.868A7.2 7.2 0 0 1 10.080 5.061Z M15.6 12A3.6 3.6 0 1 0 8.4 12A3.6 3.6 0 1 0 15.6 12Z"/></svg>)";

const juce::String defaultPresetBaseName{"MyPreset"};
const juce::String nameFieldId{"presetName"};

juce::String downTriangleSuffix()
{
    return "  " + juce::String::charToString(static_cast<juce::juce_wchar>(0x25BE));
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

// A dialog in the dialog look. It shows no icon (the look draws none), so that its text is centred in it.
juce::AlertWindow* makeDialog(const juce::String& title, const juce::String& message, juce::LookAndFeel& lookAndFeel)
{
    auto* dialog = new juce::AlertWindow(title, message, juce::MessageBoxIconType::NoIcon, nullptr);
    dialog->getProperties().set(DialogLookAndFeel::messageProperty, message);
    dialog->setLookAndFeel(&lookAndFeel);
    return dialog;
}

void addConfirmAndCancel(juce::AlertWindow& dialog, const juce::String& confirmText)
{
    dialog.addButton(confirmText, 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
}

// The text field of the save and rename dialogs, added before the buttons.
void addNameField(juce::AlertWindow& dialog, const juce::String& text)
{
    dialog.addTextEditor(nameFieldId, text, "Preset Name:");
    auto* field = dialog.getTextEditor(nameFieldId);
    // addTextEditor gives the field an outline colour of its own: the dialog look's colour applies instead.
    field->removeColour(juce::TextEditor::outlineColourId);
    // Nothing longer than the store can save can be typed or pasted.
    field->setInputRestrictions(UserPresetStore::maxNameLength);
}

// The alert gives its buttons focus order 1, so the first button would take the keyboard focus and typed
// text would be lost: the name field goes first, then the buttons. The field selects its whole text when
// it takes the focus, so typing replaces the suggestion.
void putNameFieldFirst(juce::AlertWindow& dialog)
{
    if (auto* field = dialog.getTextEditor(nameFieldId))
    {
        field->setExplicitFocusOrder(1);
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
                button->setExplicitFocusOrder(2);
    }
}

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
    // A click on the bar gives the keyboard focus to nothing; its buttons take none either.
    setMouseClickGrabsKeyboardFocus(false);
    setOpaque(true);
    setUpButtons();
    startTimer(125);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

MenuBar::~MenuBar()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    closeOpenDialogs();
}

void MenuBar::setUpButtons()
{
    undoButton.setText({});
    undoButton.setHoverHighlight(false);
    undoButton.setIcon(IconButton::Icon::undoArrow);
    redoButton.setText({});
    redoButton.setHoverHighlight(false);
    redoButton.setIcon(IconButton::Icon::redoArrow);

    presetsButton.setText("Presets" + downTriangleSuffix());
    saveButton.setText("Save");
    settingsButton.setText({});

    std::unique_ptr<juce::Drawable> gear;
    if (auto svg = juce::XmlDocument::parse(gearSvgText))
        gear = juce::Drawable::createFromSVG(*svg);
    if (gear != nullptr)
        settingsButton.setDrawable(std::move(gear));
    else
        settingsButton.setIcon(IconButton::Icon::gear);

    for (auto* button : {&undoButton, &redoButton, &presetsButton, &saveButton, &settingsButton})
        addAndMakeVisible(*button);
    settingsButton.setVisible(false);

    undoButton.onClick = [this]
    {
        if (processor != nullptr)
            processor->undo();
    };
    redoButton.onClick = [this]
    {
        if (processor != nullptr)
            processor->redo();
    };
    presetsButton.onClick = [this] { showPresetsMenu(); };
    saveButton.onClick = [this] { showSaveDialog(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };
}

//==============================================================================
// Wiring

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
    return guiScalePresetFromSettingText(guiScaleSettings.getDefaultGuiScalePreset("100"));
}

//==============================================================================
// Following the engine

void MenuBar::updatePresetButtonText()
{
    juce::String text("Presets");
    bool isUser = false;
    if (processor != nullptr)
    {
        text = processor->getCurrentPresetDisplayName().trim();
        isUser = processor->isCurrentPresetUser();
    }
    // A user preset may well be called "Preset" (the store's name for a name it keeps nothing of).
    if (text.isEmpty() || (text == "Preset" && !isUser))
        text = "Presets";
    presetsButton.setText(text + downTriangleSuffix());
}

void MenuBar::updateUndoRedoButtons()
{
    undoButton.setVisible(true);
    redoButton.setVisible(true);
    undoButton.setEnabled(processor != nullptr && processor->canUndo());
    redoButton.setEnabled(processor != nullptr && processor->canRedo());
}

void MenuBar::timerCallback()
{
    updatePresetButtonText();
    updateUndoRedoButtons();
    // The system's window is looked at while a dialog is open: a host may hide it without telling.
    forgetClosedDialogs();
    if (!openDialogs.isEmpty())
        windowWatch.check();
}

//==============================================================================
// Painting and layout

void MenuBar::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);
}

void MenuBar::resized()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto widthPercent = static_cast<float>(getWidth() * 0.01);

    menuLookAndFeel.setMenuSizes(h);

    const auto margin = juce::jmax(0.12f * h, 6.0f);
    const auto iconSide = juce::jmax(18.0f, 0.9f * h - 2.0f * margin);
    const auto icon = roundHalfAway(iconSide);
    const auto iconY = roundHalfAway((h - static_cast<float>(icon)) * 0.5f);

    undoButton.setBounds(roundHalfAway(widthPercent + margin), iconY, icon, icon);
    const auto redoGap = static_cast<int>(juce::jmax(1.0, static_cast<double>(iconSide) * 0.2));
    redoButton.setBounds(roundHalfAway(margin) + icon + redoGap, iconY, icon, icon);

    const auto presetsWidth = roundHalfAway(0.24f * w);
    const auto presetsX = 0.5f * w - 0.8f * static_cast<float>(presetsWidth);
    const auto top = roundHalfAway(margin);
    presetsButton.setBounds(roundHalfAway(presetsX), top, presetsWidth, icon);
    saveButton.setBounds(roundHalfAway(static_cast<float>(presetsWidth) + presetsX + widthPercent), top,
                         roundHalfAway(1.8f * h), icon);

    const auto side = static_cast<float>(getHeight() * 0.8);
    settingsButton.setBounds(roundHalfAway(0.9f * w), static_cast<int>((h - side) * 0.5f), static_cast<int>(side),
                             static_cast<int>(side));

    const auto arrowIcon = static_cast<float>(0.56 * static_cast<double>(side));
    const auto gearIcon = static_cast<float>(0.5 * static_cast<double>(side));
    undoButton.setIconSize(arrowIcon, arrowIcon);
    redoButton.setIconSize(arrowIcon, arrowIcon);
    settingsButton.setIconSize(gearIcon, gearIcon);
}

//==============================================================================
// Display-size menu

juce::PopupMenu MenuBar::buildSettingsMenu()
{
    const auto makeDefault = guiScaleSettings.isGuiScaleAutoSaveEnabled();

    juce::PopupMenu menu;
    menu.setLookAndFeel(&menuLookAndFeel);
    menu.addSectionHeader("Display Size");
    for (int i = scale50; i <= scale150; ++i)
        menu.addItem(settingsMenuFirstSizeId + i, guiScalePresetToLabel(static_cast<GuiScalePreset>(i)), true,
                     static_cast<int>(currentGuiScalePreset) == i);
    menu.addSeparator();
    menu.addItem(settingsMenuMakeDefaultId, "Make Default", true, makeDefault);
    return menu;
}

void MenuBar::showSettingsMenu()
{
    if (onGuiScalePresetChanged != nullptr)
        showMenu(&MenuBar::buildSettingsMenu, &MenuBar::settingsMenuOptions, handleSettingsMenuResult);
}

juce::PopupMenu::Options MenuBar::settingsMenuOptions()
{
    return menuOptions(settingsButton, 2.8f, 130.0f);
}

// Both menus open alike: sized from the bar's present height, built afresh, shown at their button, and
// their choice handed back with a safe pointer to the bar, which may be gone by then.
void MenuBar::showMenu(juce::PopupMenu (MenuBar::*build)(), juce::PopupMenu::Options (MenuBar::*options)(),
                       void (*handleResult)(juce::Component::SafePointer<MenuBar>, int))
{
    menuLookAndFeel.setMenuSizes(static_cast<float>(getHeight()));
    auto menu = (this->*build)();

    juce::Component::SafePointer<MenuBar> safeThis(this);
    menu.showMenuAsync((this->*options)(), [safeThis, handleResult](int result) { handleResult(safeThis, result); });
}

// At the button, at least the given number of bar heights (and pixels) wide, with the look's item height.
juce::PopupMenu::Options MenuBar::menuOptions(juce::Component& target, float barHeightsWide, float minimumWidth)
{
    const auto h = static_cast<float>(getHeight());
    return juce::PopupMenu::Options()
        .withTargetComponent(&target)
        .withMinimumWidth(roundHalfAway(juce::jmax(barHeightsWide * h, minimumWidth)))
        .withStandardItemHeight(menuLookAndFeel.getItemHeight());
}

void MenuBar::handleSettingsMenuResult(juce::Component::SafePointer<MenuBar> bar, int result)
{
    if (bar == nullptr)
        return;

    if (result >= settingsMenuFirstSizeId && result <= settingsMenuFirstSizeId + scale150)
    {
        const auto preset = static_cast<GuiScalePreset>(result - settingsMenuFirstSizeId);
        bar->currentGuiScalePreset = preset;
        if (bar->guiScaleSettings.isGuiScaleAutoSaveEnabled())
            bar->guiScaleSettings.setDefaultGuiScalePreset(guiScalePresetToSettingText(preset));
        if (bar->onGuiScalePresetChanged != nullptr)
            bar->onGuiScalePresetChanged(preset);
        return;
    }

    if (result == settingsMenuMakeDefaultId)
    {
        const auto wasOn = bar->guiScaleSettings.isGuiScaleAutoSaveEnabled();
        bar->guiScaleSettings.setGuiScaleAutoSaveEnabled(!wasOn);
        if (!wasOn)
            bar->guiScaleSettings.setDefaultGuiScalePreset(guiScalePresetToSettingText(bar->currentGuiScalePreset));

        juce::MessageManager::callAsync(
            [bar]
            {
                if (bar != nullptr)
                    bar->showSettingsMenu();
            });
    }
}

//==============================================================================
// Preset menu

juce::PopupMenu MenuBar::buildPresetsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&menuLookAndFeel);
    if (processor == nullptr)
        return menu;

    const auto currentName = processor->getCurrentPresetName();
    const auto currentIsUser = processor->isCurrentPresetUser();

    menu.addSectionHeader("Factory Presets");
    const auto factoryNames = processor->getFactoryPresetNames();
    for (int i = 0; i < factoryNames.size(); ++i)
        if (const auto id = PresetMenuIds::factoryId(i); id != 0)
            menu.addItem(id, factoryNames[i], true, !currentIsUser && currentName == factoryNames[i]);

    const auto userNames = processor->getUserPresetNames();
    if (userNames.isEmpty())
        return menu;

    menu.addSeparator();
    menu.addSectionHeader("User Presets");
    // The factory presets, the separator and the two headers (each about one and a half rows) come first.
    const auto rows = menuRows();
    addUserPresets(menu, userNames, {0, userNames.size()}, juce::jmax(4, rows - factoryNames.size() - 4), rows);
    return menu;
}

// As many rows as a menu shows on the bar's display without scrolling, at the present item height.
int MenuBar::menuRows() const
{
    auto displayHeight = 1080;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds()))
        displayHeight = display->userArea.getHeight();
    return juce::jlimit(8, 60, displayHeight * 8 / 10 / juce::jmax(1, menuLookAndFeel.getItemHeight()));
}

// The user presets of the range, each with its submenu of actions; when there are more than the menu has
// rows for, in groups named after their first and last preset (the list is sorted), each group a submenu
// laid out the same way with a whole menu's rows. No menu ever needs to scroll, however long the list.
void MenuBar::addUserPresets(juce::PopupMenu& menu, const juce::StringArray& names, juce::Range<int> range, int rows,
                             int rowsPerMenu)
{
    if (range.getLength() <= rows)
    {
        for (auto i = range.getStart(); i < range.getEnd(); ++i)
        {
            juce::PopupMenu actions;
            actions.setLookAndFeel(&menuLookAndFeel);
            actions.addItem(PresetMenuIds::userId(PresetMenuIds::Action::loadUser, i), "Load", true, false);
            actions.addItem(PresetMenuIds::userId(PresetMenuIds::Action::renameUser, i), "Rename", true, false);
            actions.addItem(PresetMenuIds::userId(PresetMenuIds::Action::deleteUser, i), "Delete", true, false);
            menu.addSubMenu(names[i], actions, true, nullptr, false);
        }
        return;
    }

    // The fewest levels of groups that fit, then the groups made as even as possible.
    juce::int64 perGroup = rowsPerMenu;
    while ((range.getLength() + perGroup - 1) / perGroup > rows)
        perGroup *= rowsPerMenu;
    const auto groups = static_cast<int>((range.getLength() + perGroup - 1) / perGroup);
    const auto groupSize = (range.getLength() + groups - 1) / groups;
    for (auto start = range.getStart(); start < range.getEnd(); start += groupSize)
    {
        const juce::Range<int> group(start, juce::jmin(start + groupSize, range.getEnd()));
        juce::PopupMenu submenu;
        submenu.setLookAndFeel(&menuLookAndFeel);
        addUserPresets(submenu, names, group, rowsPerMenu, rowsPerMenu);
        menu.addSubMenu(names[group.getStart()] + " - " + names[group.getEnd() - 1], submenu, true, nullptr, false);
    }
}

void MenuBar::showPresetsMenu()
{
    if (processor != nullptr)
        showMenu(&MenuBar::buildPresetsMenu, &MenuBar::presetsMenuOptions, handlePresetsMenuResult);
}

juce::PopupMenu::Options MenuBar::presetsMenuOptions()
{
    return menuOptions(presetsButton, 4.0f, 180.0f);
}

void MenuBar::handlePresetsMenuResult(juce::Component::SafePointer<MenuBar> bar, int result)
{
    if (bar == nullptr || bar->processor == nullptr || result == 0)
        return;

    using Action = PresetMenuIds::Action;
    const auto item = PresetMenuIds::decode(result);
    if (item.action == Action::none)
        return;

    auto& engine = *bar->processor;
    const auto names =
        item.action == Action::loadFactory ? engine.getFactoryPresetNames() : engine.getUserPresetNames();
    if (!juce::isPositiveAndBelow(item.index, names.size()))
        return;
    const auto name = names[item.index];

    switch (item.action)
    {
    case Action::loadFactory:
        engine.loadFactoryPreset(name);
        bar->updatePresetButtonText();
        break;
    case Action::loadUser:
        if (engine.loadUserPreset(name))
            bar->updatePresetButtonText();
        else
            bar->showFailure("Load Failed", "Preset " + quoted(name) + " could not be loaded. Nothing was changed.");
        break;
    case Action::renameUser:
        bar->showRenameDialog(name);
        break;
    case Action::deleteUser:
        bar->showDeleteConfirmation(name);
        break;
    case Action::none:
        break;
    }
}

//==============================================================================
// Save and overwrite

void MenuBar::showSaveDialog()
{
    if (processor == nullptr)
        return;

    auto* dialog = makeDialog("Save Preset", "Enter a name:", dialogLookAndFeel);
    addNameField(*dialog, getSuggestedPresetName());
    addConfirmAndCancel(*dialog, "Save");

    juce::Component::SafePointer<MenuBar> safeThis(this);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog(dialog);
    openModal(dialog,
              juce::ModalCallbackFunction::create(
                  [safeThis, safeDialog](int result)
                  {
                      if (safeDialog == nullptr) // closed with the bar
                          return;
                      if (safeThis != nullptr && safeThis->processor != nullptr && result == 1)
                          safeThis->savePresetWithOverwriteCheck(safeDialog->getTextEditorContents(nameFieldId).trim());
                      delete safeDialog.getComponent();
                  }),
              false);
}

juce::String MenuBar::getSuggestedPresetName() const
{
    if (processor == nullptr)
        return defaultPresetBaseName;

    if (processor->isCurrentPresetUser())
    {
        const auto current = processor->getCurrentPresetName().trim();
        if (current.isNotEmpty())
            return current;
    }
    return makeUniquePresetName(defaultPresetBaseName);
}

juce::String MenuBar::makeUniquePresetName(const juce::String& base) const
{
    if (processor == nullptr)
        return base;

    const PresetNameIndex names(processor->getUserPresetNames());
    const auto trimmed = base.trim();
    const auto b = trimmed.isEmpty() ? defaultPresetBaseName : trimmed;
    if (!names.isTaken(b))
        return b;

    for (int i = 1; i <= 9999; ++i)
    {
        const auto candidate = b + juce::String(i);
        if (!names.isTaken(candidate))
            return candidate;
    }
    return b + "_New";
}

// A name is taken when it names a listed preset ignoring case, or when the store would file it under a
// listed preset's file: saving or renaming to it would replace that preset.
bool MenuBar::userPresetExists(const juce::String& name) const
{
    if (processor == nullptr)
        return false;
    return PresetNameIndex(processor->getUserPresetNames()).isTaken(name.trim());
}

bool MenuBar::savePresetWithOverwriteCheck(const juce::String& name)
{
    if (processor == nullptr)
        return false;

    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return false;

    // The question names the preset that would be replaced, and the save goes to that very preset.
    const PresetNameIndex names(processor->getUserPresetNames());
    const auto existing = names.findListed(trimmed);
    if (existing.isNotEmpty())
    {
        showConfirmation("Overwrite Preset?",
                         "A preset named " + quoted(existing) + " already exists.\nDo you want to overwrite it?",
                         "Overwrite", [existing](MenuBar& bar) { bar.saveAndConfirm(existing); });
        return false;
    }

    // Saved, shown and reported under the name the store keeps ("Vocal: Lead/2" is stored as "Vocal Lead2").
    return saveAndConfirm(names.storedName(trimmed));
}

bool MenuBar::saveAndConfirm(const juce::String& name)
{
    const auto saved = processor->saveUserPreset(name);
    if (saved)
    {
        updatePresetButtonText();
        showMessageBox("Success", "Preset " + quoted(name) + " has been saved.");
    }
    else
    {
        showFailure("Save Failed", "Preset " + quoted(name) + " could not be saved. Nothing was changed.");
    }
    return saved;
}

void MenuBar::showMessageBox(const juce::String& title, const juce::String& message, bool closesItself)
{
    auto* box = makeDialog(title, message, dialogLookAndFeel);
    box->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));

    juce::Component::SafePointer<juce::AlertWindow> safeBox(box);
    openModal(box, nullptr, true);

    if (closesItself)
        juce::Timer::callAfterDelay(messageBoxTimeoutMs,
                                    [safeBox]
                                    {
                                        if (safeBox != nullptr)
                                            safeBox->exitModalState(0);
                                    });
}

// A failure stays on screen until the user has seen it.
void MenuBar::showFailure(const juce::String& title, const juce::String& message)
{
    showMessageBox(title, message, false);
}

void MenuBar::showConfirmation(const juce::String& title, const juce::String& message, const juce::String& confirmText,
                               std::function<void(MenuBar&)> onConfirm)
{
    auto* dialog = makeDialog(title, message, dialogLookAndFeel);
    addConfirmAndCancel(*dialog, confirmText);

    juce::Component::SafePointer<MenuBar> safeThis(this);
    openModal(dialog,
              juce::ModalCallbackFunction::create(
                  [safeThis, onConfirm](int result)
                  {
                      if (safeThis != nullptr && safeThis->processor != nullptr && result == 1)
                          onConfirm(*safeThis);
                  }),
              true);
}

void MenuBar::openModal(juce::AlertWindow* dialog, juce::ModalComponentManager::Callback* callback,
                        bool deleteWhenDismissed)
{
    forgetClosedDialogs();
    windowWatch.check(); // whether the window is shown as the dialog opens
    openDialogs.add(dialog);

    putNameFieldFirst(*dialog);
    centreDialogOnEditor(*dialog);
    dialog->enterModalState(true, callback, deleteWhenDismissed);

    // Taken now if the window already has the system's focus; otherwise the window hands the focus to the
    // field (first in focus order) as soon as the window manager activates it.
    if (auto* field = dialog->getTextEditor(nameFieldId))
        field->grabKeyboardFocus();
}

void MenuBar::forgetClosedDialogs()
{
    openDialogs.removeIf([](const juce::Component::SafePointer<juce::AlertWindow>& d) { return d == nullptr; });
}

// A dialog left open would stay on screen in the stock look (its look-and-feel goes with the bar) and
// confirm into nothing. Deleting it ends its modal state with result 0: its callback does nothing.
void MenuBar::closeOpenDialogs()
{
    for (auto& dialog : openDialogs)
        dialog.deleteAndZero();
    openDialogs.clear();
}

// A window manager may activate the editor's window while one of our dialogs is up (after a menu closes,
// say). The framework then focuses a control behind the dialog, and keys meant for the name field reach
// the dialog's window no more: the focus goes back to the dialog.
void MenuBar::globalFocusChanged(juce::Component* focusedComponent)
{
    if (focusedComponent == nullptr || !focusedComponent->isCurrentlyBlockedByAnotherModalComponent())
        return;
    auto* modal = juce::Component::getCurrentlyModalComponent();
    for (auto& dialog : openDialogs)
    {
        if (dialog == nullptr || dialog.getComponent() != modal)
            continue;
        dialog->toFront(true);
        if (auto* field = dialog->getTextEditor(nameFieldId))
            field->grabKeyboardFocus();
        return;
    }
}

juce::Component& MenuBar::findDialogOwner()
{
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *getTopLevelComponent();
}

void MenuBar::centreDialogOnEditor(juce::AlertWindow& dialog)
{
    auto& owner = findDialogOwner();
    const auto onScreen = owner.localAreaToGlobal(owner.getLocalBounds());

    auto width = dialog.getWidth();
    auto height = juce::jmax(dialog.getHeight(), minimumDialogHeight);
    // An owner with no size yet would shrink the dialog to nothing: keep the dialog's own size then.
    if (!onScreen.isEmpty())
    {
        width = juce::jmin(width, onScreen.getWidth());
        height = juce::jmin(height, onScreen.getHeight());
    }
    dialog.centreAroundComponent(&owner, width, height);
}

//==============================================================================
// Rename and delete

void MenuBar::showRenameDialog(const juce::String& oldName)
{
    if (processor == nullptr)
        return;

    auto* dialog = makeDialog("Rename Preset", "Enter a new name:", dialogLookAndFeel);
    addNameField(*dialog, oldName);
    addConfirmAndCancel(*dialog, "Rename");

    juce::Component::SafePointer<MenuBar> safeThis(this);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog(dialog);
    openModal(dialog,
              juce::ModalCallbackFunction::create(
                  [safeThis, safeDialog, oldName](int result)
                  {
                      if (safeDialog == nullptr) // closed with the bar
                          return;
                      if (safeThis != nullptr && safeThis->processor != nullptr && result == 1)
                          safeThis->renamePresetWithOverwriteCheck(
                              oldName, safeDialog->getTextEditorContents(nameFieldId).trim());
                      delete safeDialog.getComponent();
                  }),
              false);
}

void MenuBar::renamePresetWithOverwriteCheck(const juce::String& oldName, const juce::String& newName)
{
    if (processor == nullptr)
        return;

    const auto n = newName.trim();
    if (oldName.trim().isEmpty() || n.isEmpty())
        return;

    // The preset as listed (its own file, whatever characters its name holds), and the listed preset the
    // new name would replace, if any.
    const PresetNameIndex names(processor->getUserPresetNames());
    auto source = names.findListed(oldName);
    if (source.isEmpty())
        source = oldName.trim();
    const auto existing = names.findListed(n);

    // Another spelling of the same preset: nothing to rename.
    if (source.equalsIgnoreCase(n) || existing == source)
        return;

    if (existing.isNotEmpty())
    {
        showConfirmation("Overwrite Preset?",
                         "A preset named " + quoted(existing) + " already exists.\nDo you want to overwrite it?",
                         "Overwrite",
                         [source, existing](MenuBar& bar) { bar.replaceExistingPreset(source, existing); });
        return;
    }

    const auto stored = names.storedName(n);
    const auto renamed = processor->renameUserPreset(source, stored);
    if (renamed)
        updatePresetButtonText();
    showRenameResult(renamed, source, stored, {}, {});
}

// After a rename that worked: the success message, which also names a replaced preset that had to be kept
// under its backup name. After one that failed: the failure, and where a preset went if it could not be
// put back.
void MenuBar::showRenameResult(bool renamed, const juce::String& oldName, const juce::String& newName,
                               const juce::String& keptName, const juce::String& keptAs)
{
    const auto kept =
        keptAs.isEmpty() ? juce::String() : " The preset " + quoted(keptName) + " is kept as " + quoted(keptAs) + ".";
    if (renamed)
        showMessageBox("Success", "Preset " + quoted(oldName) + " was renamed to " + quoted(newName) + "." + kept,
                       kept.isEmpty());
    else
        showFailure("Rename Failed", "Preset " + quoted(oldName) + " could not be renamed to " + quoted(newName) + "." +
                                         (kept.isEmpty() ? juce::String(" Nothing was changed.") : kept));
}

// The backup name of a preset being replaced: the name, "__backup" and, when that is taken, the first free
// number; the name is shortened so that the whole fits what the store can save.
juce::String MenuBar::makeBackupName(const juce::String& name) const
{
    const PresetNameIndex names(processor->getUserPresetNames());
    const juce::String suffix("__backup");
    for (int d = 0;; ++d)
    {
        const auto number = d == 0 ? juce::String() : juce::String(d);
        const auto room = UserPresetStore::maxNameLength - suffix.length() - number.length();
        const auto candidate = name.substring(0, room).trimEnd() + suffix + number;
        if (!names.isTaken(candidate))
            return candidate;
    }
}

void MenuBar::replaceExistingPreset(const juce::String& oldName, const juce::String& existingName)
{
    // The existing preset is moved aside first and comes back if the rename fails, so that a failed
    // replacement never loses it. The renamed preset takes the name the store keeps of the existing one.
    const auto newName = UserPresetStore::sanitisePresetName(existingName);
    const auto backup = makeBackupName(newName);
    if (!processor->renameUserPreset(existingName, backup))
    {
        showRenameResult(false, oldName, newName, {}, {});
        return;
    }

    if (processor->renameUserPreset(oldName, newName))
    {
        const auto backupDeleted = processor->deleteUserPreset(backup);
        updatePresetButtonText();
        showRenameResult(true, oldName, newName, existingName, backupDeleted ? juce::String() : backup);
        return;
    }

    const auto restored = processor->renameUserPreset(backup, existingName);
    showRenameResult(false, oldName, newName, existingName, restored ? juce::String() : backup);
}

void MenuBar::showDeleteConfirmation(const juce::String& name)
{
    if (processor == nullptr)
        return;

    showConfirmation("Delete Preset?", "Are you sure you want to delete " + quoted(name) + "?", "Delete",
                     [name](MenuBar& bar) { bar.deleteAndConfirm(name); });
}

void MenuBar::deleteAndConfirm(const juce::String& name)
{
    if (processor->deleteUserPreset(name))
    {
        updatePresetButtonText();
        showMessageBox("Success", "Preset " + quoted(name) + " has been deleted.");
    }
    else
    {
        showFailure("Delete Failed", "Preset " + quoted(name) + " could not be deleted.");
    }
}
