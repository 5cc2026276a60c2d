#pragma once

#include <juce_core/juce_core.h>

// What the preset bar may ask of the engine: the preset lists, loading, saving, deleting and
// renaming presets, the current preset, and undo and redo. Every bool result is true on success.
class PresettableProcessor
{
public:
    virtual ~PresettableProcessor() = default;

    virtual juce::StringArray getFactoryPresetNames() const = 0;
    virtual juce::StringArray getUserPresetNames() const = 0;
    virtual void loadFactoryPreset(const juce::String& name) = 0;
    virtual bool saveUserPreset(const juce::String& name) = 0;
    virtual bool loadUserPreset(const juce::String& name) = 0;
    virtual bool deleteUserPreset(const juce::String& name) = 0;
    virtual bool renameUserPreset(const juce::String& oldName, const juce::String& newName) = 0;
    virtual juce::String getCurrentPresetName() const = 0;
    virtual juce::String getCurrentPresetDisplayName() const = 0;
    virtual bool isCurrentPresetUser() const = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};
