#pragma once

#include <juce_core/juce_core.h>

// The names a host state stores beside the parameters, as root attributes of the state tree.
// Written and read by the session model; the migrations of older states read and write the
// configuration among them.
namespace StateKeys
{
inline const juce::Identifier version ("pluginStateVersion");
inline const juce::Identifier algorithm ("configAlgorithm");
inline const juce::Identifier hrtfProfile ("configHrtfProfile");
inline const juce::Identifier outputFormat ("configOutputFormat");
inline const juce::Identifier inputFormat ("configInputFormat");
inline const juce::Identifier oscReceiveEnabled ("oscReceiveEnabled");
inline const juce::Identifier oscReceivePort ("oscReceivePort");
inline const juce::Identifier drawerOpen ("globalDrawerOpen");
inline const juce::Identifier presetIndex ("currentPresetIndex");
inline const juce::Identifier oscSendEnabled ("oscSendEnabled");
inline const juce::Identifier oscSendPort ("oscSendPort");
inline const juce::Identifier oscSendAddress ("oscSendIP");
// Stored only while the "Custom SOFA" profile holds a user's file.
inline const juce::Identifier customHrtfPath ("customHrtfPath");
inline const juce::Identifier customHrtfHash ("customHrtfHash");
} // namespace StateKeys
