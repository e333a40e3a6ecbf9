/*
 * Builds the plugin's parameter layout in one fixed order: the global parameters, then ten
 * parameters for each object, then the three listener angles. Builder adds each parameter with its
 * automatable flag and text rules. When given a table, it also records the unit of each float
 * parameter under its ID. create runs the build for the processor, and unitOf runs it once more
 * into a static table. The choice name lists are static and shared by both runs.
 */
#include "vocabulary/ParameterLayout.h"

#include "vocabulary/ParameterIds.h"
#include "vocabulary/ParameterText.h"
#include "vocabulary/TrajectoryShapeList.h"

#include <map>

namespace ParameterLayout
{
namespace
{
using Range = juce::NormalisableRange<float>;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using ToText = std::function<juce::String (float, int)>;
using FromText = std::function<float (const juce::String&)>;

// One way to describe the display rules of a float parameter, and the unit its text shows.
struct TextRule
{
    // An empty function leaves the framework's own conversion in place, since addFloat installs
    // only the functions that are set.
    ToText toText;
    FromText fromText;
    Unit unit = Unit::none;
};

// No text functions and Unit::none: the parameter shows and parses its text the framework's way.
TextRule framework()
{
    return {};
}
// Adapts plain functions to the framework's signatures, ignoring the int argument, a maximum text
// length. With no fromText, the framework parses typed text.
TextRule rule (Unit unit, juce::String (*toText) (float), float (*fromText) (const juce::String&) = nullptr)
{
    TextRule r;
    r.toText = [toText] (float v, int) { return toText (v); };
    if (fromText != nullptr)
        r.fromText = [fromText] (const juce::String& t) { return fromText (t); };
    r.unit = unit;
    return r;
}

using UnitTable = std::map<juce::String, Unit>;

struct Builder
{
    bool ableton;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Null when building for create, so no units are recorded.
    UnitTable* units = nullptr; // filled when given

    // Parameters marked as not automatable in Live keep default attributes elsewhere.
    bool automatable (bool liveRestricted) const { return ! (ableton && liveRestricted); }

    void addFloat (const juce::String& id, int version, const juce::String& name, Range range, float defaultValue,
                   const juce::String& label, const TextRule& text, bool liveRestricted = false)
    {
        auto attributes = FloatAttributes().withLabel (label).withAutomatable (automatable (liveRestricted));
        if (text.toText)
            attributes = attributes.withStringFromValueFunction (text.toText);
        if (text.fromText)
            attributes = attributes.withValueFromStringFunction (text.fromText);
        if (units != nullptr)
            (*units)[id] = text.unit;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version }, name, range,
                                                                 defaultValue, attributes));
    }

    void addBool (const juce::String& id, int version, const juce::String& name, bool defaultValue, bool liveRestricted)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID { id, version }, name, defaultValue,
            juce::AudioParameterBoolAttributes().withAutomatable (automatable (liveRestricted))));
    }

    // The default is index 0, the first name of choices.
    void addChoice (const juce::String& id, int version, const juce::String& name, const juce::StringArray& choices,
                    bool liveRestricted)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { id, version }, name, choices, 0,
            juce::AudioParameterChoiceAttributes().withAutomatable (automatable (liveRestricted))));
    }
};
} // namespace

// Built on the first call; C++ initialises the static once even when the first calls are
// concurrent. Choice index n stands for TrajectoryShapeList::names entry n.
const juce::StringArray& trajectoryShapeNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray texts;
        for (const auto& shape : TrajectoryShapeList::names)
            texts.add (shape.display);
        return texts;
    }();
    return names;
}

// A choice parameter stores the index, so Forward is 0 and Reverse is 1. Reordering these lists
// changes what stored indices mean.
const juce::StringArray& trajectoryDirectionNames()
{
    static const juce::StringArray names { "Forward", "Reverse" };
    return names;
}

const juce::StringArray& inputChannelNames()
{
    static const juce::StringArray names { "L+R", "L", "R" };
    return names;
}

const juce::StringArray& syncModeNames()
{
    static const juce::StringArray names { "Straight", "Dotted", "Triplet" };
    return names;
}

// Example: index 2 with "Azimuth" gives "Tap 03 Azimuth". From index 99 on, the number has three
// digits.
juce::String objectDisplayName (int objectIndex, const juce::String& label)
{
    return "Tap " + juce::String (objectIndex + 1).paddedLeft ('0', 2) + " " + label;
}

// Object 0 uses 100..109 and object 11 uses 320..329. The step of 20 keeps objects from sharing a
// hint, and all of these stay above the global versions 1..27.
int objectVersionHint (int objectIndex, int k)
{
    return 100 + 20 * objectIndex + k;
}

namespace
{
// units is filled as a side effect. The returned layout is the same whether or not a table is
// given.
juce::AudioProcessorValueTreeState::ParameterLayout build (bool isAbletonLive, UnitTable* units)
{
    namespace T = ParameterText;
    namespace P = ParamIDs;
    using U = Unit;
    Builder b { isAbletonLive, {}, units };

    // The Range arguments are start, end, step and skew. A skew of 0.3 here gives short delay
    // times more of the control's travel, while the gains' 3.0 favours their top end.
    b.addFloat (P::delayTime, 1, "Delay Time", Range (1.0f, 2000.0f, 0.1f, 0.3f), 500.0f, {},
                rule (U::milliseconds, T::time, T::parseTime));
    // The last argument is liveRestricted: in Live this switch is not automatable.
    b.addBool (P::tempoSync, 2, "Delay Sync", false, true);
    b.addFloat (P::noteDivision, 3, "Delay Division", Range (0.5f, 32.0f, 0.5f, 1.0f), 4.0f, {},
                rule (U::none, T::division));
    b.addChoice (P::syncMode, 4, "Sync Mode", syncModeNames(), true);
    // Stored as 0..1 and labelled "%". ParameterText's percent functions handle display and
    // typing, and the unit stays none.
    b.addFloat (P::feedback, 5, "Feedback", Range (0.0f, 1.0f, 0.01f, 1.0f), 0.3f, "%",
                rule (U::none, T::percent, T::parsePercent));
    b.addBool (P::filterEnabled, 6, "Filter On", false, true);
    b.addFloat (P::filterHP, 7, "High-Pass Frequency", Range (20.0f, 20000.0f, 1.0f, 0.3f), 50.0f, {},
                rule (U::hertz, T::frequency, T::parseFrequency));
    b.addFloat (P::filterHPQ, 8, "High-Pass Resonance", Range (0.1f, 8.0f, 0.01f, 0.4f), 0.707f, {},
                rule (U::none, T::resonance));
    b.addFloat (P::filterLP, 9, "Low-Pass Frequency", Range (20.0f, 20000.0f, 1.0f, 0.3f), 5000.0f, {},
                rule (U::hertz, T::frequency, T::parseFrequency));
    b.addFloat (P::filterLPQ, 10, "Low-Pass Resonance", Range (0.1f, 8.0f, 0.01f, 0.4f), 0.707f, {},
                rule (U::none, T::resonance));
    b.addFloat (P::dryWet, 11, "Dry/Wet", Range (0.0f, 1.0f, 0.01f, 1.0f), 0.5f, "%",
                rule (U::none, T::percent, T::parsePercent));
    b.addFloat (P::inputGain, 12, "Input Gain", Range (-100.0f, 40.0f, 0.1f, 3.0f), 0.0f, {},
                rule (U::decibels, T::gain, T::parseGain));
    b.addFloat (P::outputGain, 13, "Output Gain", Range (-100.0f, 12.0f, 0.1f, 3.0f), 0.0f, {},
                rule (U::decibels, T::gain, T::parseGain));
    b.addBool (P::airAbsorption, 14, "Air Absorption", false, true);
    b.addBool (P::wobbleEnabled, 15, "Wobble On", false, true);
    b.addFloat (P::wobbleAmount, 16, "Wobble Amount", Range (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, "%",
                rule (U::percent, T::wobblePercent));
    b.addFloat (P::wobbleMorph, 17, "Wobble Morph", Range (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, "%",
                rule (U::percent, T::wobblePercent));
    b.addFloat (P::globalTapAzimuth, 19, "Global Tap Azimuth", Range (-180.0f, 180.0f, 0.1f, 1.0f), 0.0f, {},
                rule (U::degrees, T::degrees));
    b.addFloat (P::globalTapElevation, 20, "Global Tap Elevation", Range (-90.0f, 90.0f, 0.1f, 1.0f), 0.0f, {},
                rule (U::degrees, T::degrees));
    // framework() gives the tap distance offset the framework's own text and no unit.
    b.addFloat (P::globalTapDistance, 21, "Global Tap Distance", Range (-1.0f, 1.0f, 0.01f, 1.0f), 0.0f, {},
                framework());
    b.addFloat (P::globalTapPitch, 22, "Global Tap Pitch", Range (-12.0f, 12.0f, 1.0f, 1.0f), 0.0f, {},
                rule (U::semitones, T::semitones));
    // Unlike the other global offsets, Doppler and speed pass liveRestricted, so Live cannot
    // automate them.
    b.addFloat (P::globalTapDoppler, 23, "Global Tap Doppler", Range (-100.0f, 100.0f, 0.1f, 1.0f), 0.0f, "%",
                rule (U::percent, T::wobblePercent), true);
    b.addFloat (P::globalTapSpeed, 24, "Global Tap Speed", Range (-5.0f, 5.0f, 0.01f, 1.0f), 0.0f, "Hz",
                rule (U::hertz, T::rate), true);

    // Each lambda captures i, so every ID, name and version hint below belongs to object i.
    for (int i = 0; i < P::numObjects; ++i)
    {
        const auto id = [i] (const char* name) { return P::objectParam (i, name); };
        const auto name = [i] (const char* label) { return objectDisplayName (i, label); };
        const auto ver = [i] (int k) { return objectVersionHint (i, k); };

        // Objects 0 to 3 start on; the rest start off.
        b.addBool (id (P::enabled), ver (0), name ("On"), i < 4, true);
        b.addFloat (id (P::azimuth), ver (1), name ("Azimuth"), Range (-180.0f, 180.0f, 0.1f, 1.0f),
                    startAzimuths[(size_t) i], {}, rule (U::degrees, T::degrees));
        b.addFloat (id (P::elevation), ver (2), name ("Elevation"), Range (-90.0f, 90.0f, 0.1f, 1.0f), 0.0f, {},
                    rule (U::degrees, T::degrees));
        b.addFloat (id (P::distance), ver (3), name ("Distance"), Range (0.0f, 1.0f, 0.01f, 1.0f), 0.5f, {},
                    framework());
        b.addFloat (id (P::dopplerAmount), ver (4), name ("Doppler Amount"), Range (0.0f, 1.0f, 0.01f, 1.0f), 0.0f, "%",
                    rule (U::none, T::percent, T::parsePercent), true);
        b.addFloat (id (P::pitchShift), ver (5), name ("Pitch Shift"), Range (-12.0f, 12.0f, 1.0f, 1.0f), 0.0f, {},
                    rule (U::semitones, T::semitones));
        // Its choices come from trajectoryShapeNames, so the stored index follows
        // TrajectoryShapeList::names order.
        b.addChoice (id (P::trajectoryShape), ver (6), name ("Trajectory Shape"), trajectoryShapeNames(), true);
        b.addFloat (id (P::trajectorySpeed), ver (7), name ("Trajectory Speed"), Range (0.0f, 5.0f, 0.01f, 1.0f), 0.3f,
                    "Hz", rule (U::hertz, T::rate), true);
        b.addChoice (id (P::trajectoryDirection), ver (8), name ("Trajectory Direction"), trajectoryDirectionNames(),
                     true);
        b.addChoice (id (P::inputChannel), ver (9), name ("Input Channel"), inputChannelNames(), true);
    }

    // Head tracking turns the whole scene; appended so that stored sessions and host indices of
    // every earlier parameter stay valid.
    b.addFloat (P::listenerYaw, 25, "Listener Yaw", Range (-180.0f, 180.0f, 0.1f, 1.0f), 0.0f, {},
                rule (U::degrees, T::degrees));
    b.addFloat (P::listenerPitch, 26, "Listener Pitch", Range (-90.0f, 90.0f, 0.1f, 1.0f), 0.0f, {},
                rule (U::degrees, T::degrees));
    b.addFloat (P::listenerRoll, 27, "Listener Roll", Range (-180.0f, 180.0f, 0.1f, 1.0f), 0.0f, {},
                rule (U::degrees, T::degrees));

    // A member is not moved implicitly on return, and the layout owns its parameters uniquely, so
    // it is moved out of b.
    return std::move (b.layout);
}
} // namespace

// Builds without a unit table. isAbletonLive only changes which parameters are automatable.
juce::AudioProcessorValueTreeState::ParameterLayout create (bool isAbletonLive)
{
    return build (isAbletonLive, nullptr);
}

// The table is built on the first call by a full build with isAbletonLive false, and that build's
// layout is dropped. IDs not in the table, including every bool and choice parameter, give
// Unit::none.
Unit unitOf (const juce::String& parameterID)
{
    static const UnitTable units = [] {
        UnitTable table;
        build (false, &table);
        return table;
    }();
    const auto found = units.find (parameterID);
    return found != units.end() ? found->second : Unit::none;
}
} // namespace ParameterLayout
