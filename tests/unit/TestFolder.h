#pragma once

#include <juce_core/juce_core.h>

// A new, empty folder for one test, below the build's test folder (CORVANE_TEST_TMP) or the
// system's temporary folder; an invalid File when it cannot be made.
inline juce::File makeTestFolder (const juce::String& prefix)
{
    const auto base = juce::SystemStats::getEnvironmentVariable ("CORVANE_TEST_TMP", {});
    const auto root =
        base.isNotEmpty() ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (! root.createDirectory().wasOk())
        return {};
    const auto folder = root.getNonexistentChildFile (prefix, "", false);
    return folder.createDirectory().wasOk() ? folder : juce::File();
}
