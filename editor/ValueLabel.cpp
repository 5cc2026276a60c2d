#include "editor/ValueLabel.h"

namespace
{
// The label's text editor. The second click of the double-click that opened it lands on it and would
// select the word under the pointer (the "0" of "4.0:1"): a double-click whose first click it did not see
// leaves the whole text selected instead.
class ValueLabelEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    void mouseDown(const juce::MouseEvent& event) override
    {
        if (event.getNumberOfClicks() == 1)
            sawFirstClick = true;
        juce::TextEditor::mouseDown(event);
    }

    void mouseDoubleClick(const juce::MouseEvent& event) override
    {
        if (!sawFirstClick)
        {
            selectAll();
            return;
        }
        juce::TextEditor::mouseDoubleClick(event);
    }

private:
    bool sawFirstClick = false;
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
