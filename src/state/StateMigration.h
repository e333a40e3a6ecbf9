#pragma once

#include "state/StateConfiguration.h"

#include <juce_data_structures/juce_data_structures.h>

// Brings a restored state tree from any earlier layout (versions 0 to 22) to the current
// one. Older versions kept the configuration as parameters, had one global trajectory and
// used shorter or differently ordered choice lists; each step remaps the stored values so
// that a saved project sounds the same after an update.
class StateMigration
{
public:
    static constexpr int currentVersion = 23;

    // Every step is chosen by the version stored in the tree, not by the version an earlier
    // step wrote. config holds the processor's current values on entry; it receives the
    // restored configuration (a value not found in the state is kept).
    static void migrate (juce::ValueTree& state, StateConfiguration& config);

    // Removes every "value" of a PARAM child that is not a finite number ("nan" in a damaged
    // block would otherwise become the parameter's value); the parameter then takes its default.
    static void removeNonFiniteValues (juce::ValueTree& state);

    // Gives object azimuths the state holds no value for the value earlier builds restored them
    // to (0 degrees) rather than today's start position, so an old session sounds the same.
    static void restoreEarlierDefaults (juce::ValueTree& state);
};
