#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// On Windows the framework holds every repaint of a window until a thread of its own sees the display's
// vertical blank, which it asks DXGI for. Wine answers that question with "not implemented", so there no
// window of the plug-in would be drawn again until something covers and uncovers it. Under Wine this timer
// hands the held repaints of every window of the plug-in (the editor, its menus, its dialogs) to the system
// at about the display's rate, as the vertical blank does on Windows. Elsewhere it never starts.
//
// The panel holds it through juce::SharedResourcePointer, so that one timer serves every open editor of
// the module.
class DeferredRepaintPump : private juce::Timer
{
public:
    static constexpr int intervalMs = 16;

    DeferredRepaintPump();
    ~DeferredRepaintPump() override;

    // True where the framework's repaints wait for a vertical blank that never comes (under Wine).
    static bool isNeeded();
    bool isRunning() const { return isTimerRunning(); }

    // Paints now what every window of the module has been asked to repaint.
    static void dispatchPendingRepaints();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeferredRepaintPump)
};
