#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// A new, empty folder for one test, below the build's test folder (CORVANE_TEST_TMP) or the
// system's temporary folder; an invalid File when it cannot be made. Test processes run in
// parallel, so the folder is claimed with mkdir, which fails when another process has it.
inline juce::File makeTestFolder (const juce::String& prefix)
{
    const auto base = juce::SystemStats::getEnvironmentVariable ("CORVANE_TEST_TMP", {});
    const auto root =
        base.isNotEmpty() ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (! root.createDirectory().wasOk())
        return {};
    juce::Random random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto folder = root.getChildFile (prefix + "-" + juce::String::toHexString (random.nextInt64()));
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
    }
    return {};
}
