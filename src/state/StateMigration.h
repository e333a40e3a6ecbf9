#pragma once

#include "vocabulary/SessionSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// Brings a restored state tree from any earlier layout (versions 0 to 23) to the current
// one. Older versions kept the configuration as parameters, had one global trajectory and
// used shorter or differently ordered choice lists; each step remaps the stored values so
// that a saved project sounds the same after an update.
class StateMigration
{
public:
    static constexpr int currentVersion = 24;

    // Every step is chosen by the version stored in the tree, not by the version an earlier
    // step wrote. config holds the processor's current values on entry; it receives the
    // restored configuration (a value not found in the state is kept).
    static void migrate (juce::ValueTree& state, StoredSessionSettings& config);

    // Stores every "value" of a PARAM child as a number, so the parameter tree never converts
    // stored text itself (the framework's conversion overflows on an exponent of ten digits).
    // A value that is not a finite number ("nan", "inf", "1e9999999999", text) is removed and
    // the parameter takes its default; one beyond a float's range becomes the largest float,
    // which the parameter's range then clamps.
    static void normaliseParameterValues (juce::ValueTree& state);

    // Gives object azimuths the state holds no value for the value earlier builds restored them
    // to (0 degrees) rather than today's start position, so an old session sounds the same.
    static void restoreEarlierDefaults (juce::ValueTree& state);
};
