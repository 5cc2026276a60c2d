#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A knob's value label: a label whose text editor opens with its whole text selected, so that typing
// replaces it, also when a double-click opened it; and which keeps the keyboard while its editor is open.
// A window that gets the keyboard back (in a DAW, around every click into the plug-in's window) hands it
// to the control that had it when the window lost it, which the open editor blocks: the editor then takes
// the keyboard back, and keys that reach the label meanwhile go to the editor, so that nothing typed into
// an open editor is lost.
class ValueLabel : public juce::Label, private juce::FocusChangeListener
{
public:
    ValueLabel();
    ~ValueLabel() override;

    // The look of the open editor, its right-click menu included; not owned, it must outlive the label.
    void setEditorLookAndFeel(juce::LookAndFeel* look);

    bool keyPressed(const juce::KeyPress& key) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown(juce::TextEditor* textEditor) override;
    void editorAboutToBeHidden(juce::TextEditor* textEditor) override;

private:
    void globalFocusChanged(juce::Component* focusedComponent) override;
    bool isBlockedByThisLabel(juce::Component& component) const;

    juce::LookAndFeel* editorLook = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ValueLabel)
};
