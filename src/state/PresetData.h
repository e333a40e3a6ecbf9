#pragma once

#include "vocabulary/ParameterIds.h"
#include "vocabulary/RenderAlgorithm.h"

#include <juce_core/juce_core.h>

#include <array>

// One object's settings inside a preset. Angles in degrees, distance normalised 0..1.
struct PresetTap
{
    bool enabled = false;
    float azimuthDeg = 0.0f;
    float elevationDeg = 0.0f;
    float distance = 0.5f;
    float dopplerAmount = 0.0f;
    float pitchShift = 0.0f;      // semitones
    int trajectoryShape = 0;      // index into the trajectory shape list, 0 = None
    float trajectorySpeed = 1.0f; // Hz; deliberately not the parameter default of 0.3
    int trajectoryDirection = 0;  // 0 Forward, 1 Reverse
    int inputChannel = 0;         // 0 L+R, 1 L, 2 R

    bool operator== (const PresetTap& other) const;
    bool operator!= (const PresetTap& other) const { return ! (*this == other); }
};

// A complete preset, factory or user. Values are kept as read; the parameter ranges clamp
// them only when the preset is applied.
struct PresetData
{
    static constexpr int numTaps = ParamIDs::numObjects;

    juce::String name;
    juce::String category;
    float delayTime = 500.0f; // ms
    bool tempoSync = false;
    float noteDivision = 4.0f; // sixteenth notes
    int syncMode = 0;          // 0 Straight, 1 Dotted, 2 Triplet
    float feedback = 0.3f;
    float filterLP = 20000.0f; // Hz
    float filterHP = 20.0f;    // Hz
    float filterLPQ = 0.707f;
    float filterHPQ = 0.707f;
    float dryWet = 0.5f;
    float inputGain = 0.0f;  // dB
    float outputGain = 0.0f; // dB
    bool airAbsorption = false;
    bool filterEnabled = false;
    bool wobbleEnabled = false;
    float wobbleAmount = 0.0f;                       // percent
    float wobbleMorph = 0.0f;                        // percent
    int algorithm = RenderAlgorithm().storedIndex(); // stored and written, never applied by a preset load
    int hrtfProfile = 0;
    std::array<PresetTap, numTaps> taps {};
    bool factory = false;

    bool operator== (const PresetData& other) const;
    bool operator!= (const PresetData& other) const { return ! (*this == other); }
};
