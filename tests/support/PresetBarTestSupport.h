#pragma once

#include "engine/PresettableProcessor.h"
#include "presetbar/MenuBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/X11ErrorTolerance.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace juce
{
// The framework's own one-message step of its dispatch loop (juce_events, Linux). The plug-in library
// is built without modal loops, so MessageManager::runDispatchLoopUntil is not there to call.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace PresetBarTestSupport
{
// The framework installs its forgiving X error handler only in stand-alone applications (the plug-in's
// editor sets one of its own, editor/FrameworkXErrorHandler, but not before it is made). Without a window manager
// (xvfb) some window-type atoms do not exist, and Xlib's default handler would end the test process over them.
// Installed once, before any window.
inline void tolerateXErrors()
{
    tolerateX11Errors();
}

// Called by pumpUntil whenever no message was waiting (the desktop tests hand over queued X events here).
inline std::function<void()>& whenIdle()
{
    static std::function<void()> hook;
    return hook;
}

// Runs the message loop until `done` holds or the time is up; true when `done` held.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
        {
            if (const auto& idle = whenIdle())
                idle();
            juce::Thread::sleep(1);
        }
    }
    return true;
}

inline void pumpFor(int milliseconds)
{
    pumpUntil([] { return false; }, milliseconds);
}

// Handles what is already waiting (and what that posts in turn), up to half a second: a dialog's callback
// runs from a message posted when its modal state ends, and on Windows the framework hands out its queued
// messages in batches, so the callback comes one batch after the end of the modal state.
inline void handlePendingMessages()
{
    const auto end = juce::Time::getMillisecondCounter() + 500;
    while (juce::dispatchNextMessageOnSystemQueue(true) && juce::Time::getMillisecondCounter() < end)
    {
    }
}

inline juce::AlertWindow* currentAlert()
{
    return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
}

// Waits for the modal alert to appear; null when none did.
inline juce::AlertWindow* waitForAlert()
{
    pumpUntil([] { return currentAlert() != nullptr; }, 5000);
    return currentAlert();
}

// The alert's buttons: its TextButton children in the order they were added.
inline std::vector<juce::TextButton*> alertButtons(juce::AlertWindow& alert)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            buttons.push_back(button);
    return buttons;
}

inline juce::StringArray alertButtonTexts(juce::AlertWindow& alert)
{
    juce::StringArray texts;
    for (auto* button : alertButtons(alert))
        texts.add(button->getButtonText());
    return texts;
}

// The framework keeps the message private; its accessible description is the title, ". " and the message.
inline juce::String alertMessage(juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf(alert.getName() + ". ", false, false);
}

// Clicks the alert's button of that text as the user would and lets the alert's callback run.
inline bool clickAlertButton(juce::AlertWindow* alert, const juce::String& text)
{
    if (alert == nullptr)
        return false;
    juce::Component::SafePointer<juce::AlertWindow> safe(alert);
    for (auto* button : alertButtons(*alert))
        if (button->getButtonText() == text)
        {
            button->triggerClick();
            const bool ended = pumpUntil([safe] { return safe == nullptr || !safe->isCurrentlyModal(); });
            handlePendingMessages();
            return ended;
        }
    return false;
}

// Presses a key in the alert (Return and Escape are its buttons' shortcuts).
inline bool pressKey(juce::AlertWindow* alert, int keyCode)
{
    if (alert == nullptr)
        return false;
    juce::Component::SafePointer<juce::AlertWindow> safe(alert);
    static_cast<juce::Component*>(alert)->keyPressed(juce::KeyPress(keyCode));
    const bool ended = pumpUntil([safe] { return safe == nullptr || !safe->isCurrentlyModal(); });
    handlePendingMessages();
    return ended;
}

// Closes whatever alert is still open, so that one test's windows never reach the next.
inline void closeAllAlerts()
{
    for (int i = 0; i < 10 && currentAlert() != nullptr; ++i)
    {
        currentAlert()->exitModalState(0);
        pumpFor(20);
    }
}

// Every file and folder below the folder with the bytes of each file: what a failed operation must
// leave exactly as it was.
inline std::map<juce::String, std::string> filesBelow(const juce::File& root)
{
    std::map<juce::String, std::string> files;
    for (const auto& f : root.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
    {
        std::string bytes;
        juce::MemoryBlock data;
        if (f.existsAsFile() && f.loadFileAsData(data) && data.getSize() > 0)
            bytes.assign(static_cast<const char*>(data.getData()), data.getSize());
        files[f.getRelativePathFrom(root) + (f.isDirectory() ? "/" : "")] = bytes;
    }
    return files;
}

// An engine with the presets in memory, failures on request, and a log of what it was asked to do.
class FakePresetEngine : public PresettableProcessor
{
public:
    juce::StringArray factory{"Init", "Vocal Glue", "Drum Bus"};
    std::map<juce::String, juce::String> user; // name -> content
    juce::String currentName{"Presets"};
    bool currentIsUser = false;
    juce::String displayName{"Presets"};
    bool undoable = false;
    bool redoable = false;
    juce::StringArray calls;
    std::function<bool(const juce::String&, const juce::String&)> renameFilter; // false: the rename fails
    bool failSave = false;
    bool failLoad = false;
    bool failDelete = false;

    juce::StringArray getFactoryPresetNames() const override { return factory; }

    juce::StringArray getUserPresetNames() const override
    {
        juce::StringArray names;
        for (const auto& entry : user)
            names.add(entry.first);
        names.sort(true);
        return names;
    }

    void loadFactoryPreset(const juce::String& name) override
    {
        calls.add("loadFactory " + name);
        setCurrent(name, false);
    }

    bool saveUserPreset(const juce::String& name) override
    {
        calls.add("save " + name);
        if (failSave)
            return false;
        eraseIgnoringCase(name);
        user[name] = "saved";
        setCurrent(name, true);
        return true;
    }

    bool loadUserPreset(const juce::String& name) override
    {
        calls.add("loadUser " + name);
        if (failLoad || find(name) == user.end())
            return false;
        setCurrent(name, true);
        return true;
    }

    bool deleteUserPreset(const juce::String& name) override
    {
        calls.add("delete " + name);
        auto it = find(name);
        if (it == user.end() || failDelete)
            return false;
        user.erase(it);
        if (currentIsUser && currentName.equalsIgnoreCase(name))
            setCurrent("Presets", false);
        return true;
    }

    bool renameUserPreset(const juce::String& oldName, const juce::String& newName) override
    {
        calls.add("rename " + oldName + " -> " + newName);
        auto it = find(oldName);
        if (it == user.end() || find(newName) != user.end() || (renameFilter && !renameFilter(oldName, newName)))
            return false;
        const auto content = it->second;
        user.erase(it);
        user[newName] = content;
        if (currentIsUser && currentName.equalsIgnoreCase(oldName))
            setCurrent(newName, true);
        return true;
    }

    juce::String getCurrentPresetName() const override { return currentName; }
    juce::String getCurrentPresetDisplayName() const override { return displayName; }
    bool isCurrentPresetUser() const override { return currentIsUser; }
    bool canUndo() const override { return undoable; }
    bool canRedo() const override { return redoable; }
    void undo() override { calls.add("undo"); }
    void redo() override { calls.add("redo"); }

private:
    void setCurrent(const juce::String& name, bool isUser)
    {
        currentName = name;
        currentIsUser = isUser;
        displayName = name;
    }

    std::map<juce::String, juce::String>::iterator find(const juce::String& name)
    {
        for (auto it = user.begin(); it != user.end(); ++it)
            if (it->first.equalsIgnoreCase(name))
                return it;
        return user.end();
    }

    void eraseIgnoringCase(const juce::String& name)
    {
        auto it = find(name);
        if (it != user.end())
            user.erase(it);
    }
};

// One menu item as the iterator sees it.
struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked;
    bool enabled;
    bool separator;
    bool header;
    bool hasSubMenu;
};

// Every item, with `recursive` submenu items right after their submenu's entry.
inline std::vector<MenuEntry> entriesOf(const juce::PopupMenu& menu, bool recursive = true)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it(menu, recursive); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back({item.itemID, item.text, item.isTicked, item.isEnabled, item.isSeparator,
                           item.isSectionHeader, item.subMenu != nullptr});
    }
    return entries;
}

inline juce::String down()
{
    return "  " + juce::String::charToString(static_cast<juce::juce_wchar>(0x25BE));
}
} // namespace PresetBarTestSupport
