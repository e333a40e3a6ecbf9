#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Points HOME at a temporary folder for the lifetime of the object, so user presets never
// touch the real home folder.
struct TemporaryHome
{
    juce::TemporaryFile folder;
    juce::String previous;

    TemporaryHome() : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        folder.getFile().createDirectory();
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.getFile().deleteRecursively();
    }
};
