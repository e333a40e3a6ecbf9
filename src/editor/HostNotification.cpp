/*
 * Sends the host a non-parameter state change through updateHostDisplay, unless one of the
 * processor's two restoring flags is set or the plugin runs under an Audio Unit wrapper.
 */
#include "editor/HostNotification.h"

#include "plugin/PluginProcessor.h"

void notifyHostOfStateChange (CorvaneProcessor& processor)
{
    if (processor.restoringState || processor.applyingUndo)
        return;

    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit ||
        processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3)
        return;

    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}
