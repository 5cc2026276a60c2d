#include "editor/ValueLabel.h"

namespace
{
// The label's text editor. A double-click on it would select the word under the pointer (the "0" of
// "4.0:1"), both the one that opened it (its second click lands on the editor) and one on an editor that is
// already open: it selects the whole text instead, so that what is typed replaces the value.
class ValueLabelEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    void mouseDoubleClick(const juce::MouseEvent&) override { selectAll(); }
};

// A label colour copied to the editor, as juce::Label does for the colours it was given.
void copyColourIfGiven(const juce::Label& label, juce::TextEditor& textEditor, int labelColourId, int editorColourId)
{
    if (label.isColourSpecified(labelColourId) || label.getLookAndFeel().isColourSpecified(labelColourId))
        textEditor.setColour(editorColourId, label.findColour(labelColourId));
}
} // namespace

ValueLabel::ValueLabel() = default;

ValueLabel::~ValueLabel()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void ValueLabel::setEditorLookAndFeel(juce::LookAndFeel* look)
{
    editorLook = look;
}

// What juce::Label makes, as a ValueLabelEditor in the editor look.
juce::TextEditor* ValueLabel::createEditorComponent()
{
    auto* newEditor = new ValueLabelEditor(getName());
    newEditor->setLookAndFeel(editorLook);
    newEditor->applyFontToAllText(getLookAndFeel().getLabelFont(*this));
    copyAllExplicitColoursTo(*newEditor);
    copyColourIfGiven(*this, *newEditor, textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfGiven(*this, *newEditor, backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfGiven(*this, *newEditor, outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
    return newEditor;
}

void ValueLabel::editorShown(juce::TextEditor* textEditor)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
    juce::Label::editorShown(textEditor);
}

void ValueLabel::editorAboutToBeHidden(juce::TextEditor* textEditor)
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    juce::Label::editorAboutToBeHidden(textEditor);
}

bool ValueLabel::isBlockedByThisLabel(juce::Component& component) const
{
    return isCurrentlyModal() && component.isCurrentlyBlockedByAnotherModalComponent();
}

// The framework hands the keyboard to a control behind the open editor (the one that had it when the
// window last lost the keyboard): the editor takes it back.
void ValueLabel::globalFocusChanged(juce::Component* focusedComponent)
{
    auto* openEditor = getCurrentTextEditor();
    if (openEditor == nullptr || focusedComponent == nullptr || focusedComponent == openEditor)
        return;
    if (focusedComponent == this || isBlockedByThisLabel(*focusedComponent))
        openEditor->grabKeyboardFocus();
}

// Keys reach the label itself while its editor is open only when the keyboard focus is elsewhere: on a
// control the editor blocks, or on nothing. They belong to the editor.
bool ValueLabel::keyPressed(const juce::KeyPress& key)
{
    auto* openEditor = getCurrentTextEditor();
    if (openEditor == nullptr || openEditor->hasKeyboardFocus(false))
        return false;
    openEditor->grabKeyboardFocus();
    return openEditor->keyPressed(key);
}
