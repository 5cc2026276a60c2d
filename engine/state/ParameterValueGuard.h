#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// Keeps a value that is not a number out of the processor's parameters. A host may send one; the
// framework's parameters would keep it (a float or on/off parameter) or round it to the first choice
// (a choice parameter), so that what the engine plays, what the state chunk stores and what the host
// reads back would differ. The guard puts the parameter back to its last value before anything else
// reads the change, and afterwards, on the message thread, tells the host that value (the plug-in
// wrapper does not pass a change on to the host while the host itself is setting the parameter).
// A value outside 0..1 (an infinity) is the nearer end of the range, as the float and choice
// parameters make it themselves; an on/off parameter, which keeps any value it is given, is limited
// here; and the host is told that end.
class ParameterValueGuard : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    // Guards every parameter the processor has now; build it after the parameters.
    explicit ParameterValueGuard(juce::AudioProcessor& processor);
    ~ParameterValueGuard() override;

    // Tells the host the value of every parameter that refused a value since the last call. Message
    // thread; the guard's own timer calls it ten times a second.
    void publishKeptValues();

private:
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void timerCallback() override;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    // Per parameter: its last usable normalised value, and whether it refused one since the last publish.
    std::unique_ptr<std::atomic<float>[]> lastValue;
    std::unique_ptr<std::atomic<bool>[]> refused;

    JUCE_DECLARE_NON_COPYABLE(ParameterValueGuard)
};
