#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// On Windows the framework holds every repaint of a window until a thread of its own sees the display's
// vertical blank, which it asks DXGI for. Wine answers that question with "not implemented", so there no
// window of the plug-in would be drawn again until something covers and uncovers it. Under Wine the panel's
// timer hands the held repaints of every window of the plug-in (the editor, its menus, its dialogs) to the
// system through this, at the timer's rate, as the vertical blank does on Windows. Elsewhere it does nothing.
//
// The panels hold it through juce::SharedResourcePointer: however many editors of the module are open, the
// windows are gone through once per tick.
class DeferredRepaintPump
{
public:
    // True where the framework's repaints wait for a vertical blank that never comes (under Wine).
    static bool isNeeded();

    // Called on each tick of a panel's timer: paints what every window of the module has been asked to
    // repaint, unless that was done within the last few milliseconds (on another editor's tick).
    void tick();

    // Paints now what every window of the module has been asked to repaint.
    static void dispatchPendingRepaints();

private:
    static constexpr juce::uint32 minimumIntervalMs = 10;
    juce::uint32 lastDispatchMs = 0;
};
