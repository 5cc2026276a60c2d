#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts the repaints asked for by a component and everything inside it, without a window: it holds the
// component in a parent whose cached image sees every repaint on its way to the window.
class RepaintRecorder
{
public:
    explicit RepaintRecorder(juce::Component& component)
    {
        host.setBounds(component.getBounds().getUnion({0, 0, 1, 1}));
        host.addAndMakeVisible(component);
        host.setVisible(true);
        host.setCachedComponentImage(new Sink(*this));
        requests = 0;
    }

    ~RepaintRecorder()
    {
        host.setCachedComponentImage(nullptr);
        host.removeAllChildren();
    }

    int requests = 0;

private:
    struct Sink : juce::CachedComponentImage
    {
        explicit Sink(RepaintRecorder& r) : recorder(r) {}
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override { return record(); }
        bool invalidate(const juce::Rectangle<int>&) override { return record(); }
        void releaseResources() override {}

        bool record()
        {
            ++recorder.requests;
            return false;
        }

        RepaintRecorder& recorder;
    };

    juce::Component host;
};
