#include "engine/state/ParameterValueGuard.h"

#include <cmath>

ParameterValueGuard::ParameterValueGuard(juce::AudioProcessor& processor)
    : parameters(processor.getParameters()),
      lastValue(std::make_unique<std::atomic<float>[]>(static_cast<size_t>(parameters.size()))),
      refused(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(parameters.size())))
{
    for (int i = 0; i < parameters.size(); ++i)
    {
        lastValue[static_cast<size_t>(i)].store(parameters[i]->getValue());
        refused[static_cast<size_t>(i)].store(false);
        // Listeners added last hear a change first, before the value tree state's own listener.
        parameters[i]->addListener(this);
    }
    startTimerHz(10);
}

ParameterValueGuard::~ParameterValueGuard()
{
    stopTimer();
    for (auto* parameter : parameters)
        parameter->removeListener(this);
}

// Any thread, the audio thread included. A usable value costs two atomic operations. A refused one also
// notifies the parameter's listeners again, which takes the framework's listener locks that the
// notification under way takes as well (the parameter's own is held by this thread already).
void ParameterValueGuard::parameterValueChanged(int parameterIndex, float newValue)
{
    if (!juce::isPositiveAndBelow(parameterIndex, parameters.size()))
        return;
    const auto slot = static_cast<size_t>(parameterIndex);
    auto* parameter = parameters[parameterIndex];

    const float held = parameter->getValue();
    const auto isNormalised = [](float v) { return v >= 0.0f && v <= 1.0f; }; // false for NaN
    if (isNormalised(newValue) && isNormalised(held))
    {
        lastValue[slot].store(held);
        return;
    }

    // NaN keeps the last value; anything else outside 0..1 (an infinity) is the nearer end of the range,
    // which the host then reads back too.
    const float kept = std::isnan(newValue) ? lastValue[slot].load() : juce::jlimit(0.0f, 1.0f, held);
    parameter->setValue(kept);
    lastValue[slot].store(kept);
    refused[slot].store(true);
    // The listeners that heard the refused value before this one hear the kept one.
    parameter->sendValueChangedMessageToListeners(kept);
}

void ParameterValueGuard::parameterGestureChanged(int, bool) {}

void ParameterValueGuard::publishKeptValues()
{
    for (int i = 0; i < parameters.size(); ++i)
        if (refused[static_cast<size_t>(i)].exchange(false))
            parameters[i]->setValueNotifyingHost(parameters[i]->getValue());
}

void ParameterValueGuard::timerCallback()
{
    publishKeptValues();
}
