#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Suspends a processor's audio processing for the guard's lifetime: while suspended, the wrapper
// outputs silence instead of calling processBlock. Processing resumes when the guard ends.
class ScopedProcessingSuspension
{
public:
    explicit ScopedProcessingSuspension(juce::AudioProcessor& processorToSuspend);
    ~ScopedProcessingSuspension();

private:
    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(ScopedProcessingSuspension)
};
