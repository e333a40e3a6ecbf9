#pragma once

#include "state/HostPrograms.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Rewrites the Turtle files JUCE 7.0.5 writes into the LV2 bundle, from the plug-in's own
// parameter table and program list.
//
// JUCE describes each parameter as an lv2:Parameter (a patch property) with scale points on
// 0..1 whatever the range, lv2:portProperty hints that LV2 defines for ports only, no units,
// the plain lv2:Plugin class, empty author addresses, and a UI with features listed as
// extension data. Each function takes JUCE's text and returns the corrected one, or nothing
// (with the reason in `error`) when the text is not laid out as expected.
class Lv2Turtle
{
public:
    // dsp.ttl: every parameter block rebuilt from its parameter object; the plug-in typed as a
    // delay and spatial plug-in and a doap:Project, with its author's name only.
    static std::optional<juce::String> rewriteDsp (const juce::String& dsp,
                                                   const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                                   juce::String& error);

    // manifest.ttl: the presets replaced by the host programs, labelled and filed in one bank
    // per category; the program property JUCE's presets restore is declared.
    static std::optional<juce::String> rewriteManifest (const juce::String& manifest, const HostPrograms& programs,
                                                        juce::String& error);

    // ui.ttl: ui:noUserResize leaves the extension data and options:interface the features.
    static std::optional<juce::String> rewriteUi (const juce::String& ui, juce::String& error);

    // The Turtle description of one parameter, in real units: its value type (atom:Bool for
    // switches, atom:Int for choices and whole-number parameters, else atom:Float), default,
    // range, scale points for switches and choices, and unit.
    static juce::String parameterBlock (const juce::RangedAudioParameter& parameter);

    // A Turtle string literal.
    static juce::String quoted (const juce::String& text);
};
