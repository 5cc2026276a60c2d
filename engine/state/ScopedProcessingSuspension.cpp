/*
 * Suspends the given processor's processing when built and resumes it when destroyed, so
 * suspension follows scope.
 */
#include "engine/state/ScopedProcessingSuspension.h"

ScopedProcessingSuspension::ScopedProcessingSuspension(juce::AudioProcessor& processorToSuspend)
    : processor(processorToSuspend)
{
    processor.suspendProcessing(true);
}

ScopedProcessingSuspension::~ScopedProcessingSuspension()
{
    processor.suspendProcessing(false);
}
