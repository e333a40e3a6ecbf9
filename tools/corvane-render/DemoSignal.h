#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short stereo demo signal made by the tool itself: percussive hits and a plucked phrase.
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds);
