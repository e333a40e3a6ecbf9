#include "state/StateMigration.h"

#include "state/StateKeys.h"
#include "state/StoredNumber.h"
#include "state/TrajectoryIds.h"
#include "vocabulary/ParameterIds.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
const juce::Identifier& versionKey = StateKeys::version;
const juce::Identifier& configAlgorithmKey = StateKeys::algorithm;
const juce::Identifier& configHrtfProfileKey = StateKeys::hrtfProfile;
const juce::Identifier& configOutputFormatKey = StateKeys::outputFormat;
const juce::Identifier& configInputFormatKey = StateKeys::inputFormat;
const juce::Identifier paramType ("PARAM");
const juce::Identifier idKey ("id");
const juce::Identifier valueKey ("value");

// Old choice values are stored as fractions of their range; writing them back multiplies
// by the single-precision reciprocal of the new choice count minus one.
constexpr float oneOver5 = 1.0f / 5.0f;
constexpr float oneOver10 = 1.0f / 10.0f;
constexpr float oneOver20 = 1.0f / 20.0f;
constexpr float oneOver21 = 1.0f / 21.0f;
constexpr float oneOver24 = 1.0f / 24.0f;

constexpr std::array<int, 17> v4ToV5FormatMap { 5, 6, 8, 11, 16, 18, 12, 7, 9, 10, 14, 13, 15, 17, 19, 20, 21 };
constexpr std::array<int, 5> v5ToV6AlgoMap { 0, 1, 2, 4, 5 };
constexpr std::array<int, 12> v13ToV14Map { 0, 1, 3, 7, 5, 6, 13, 8, 9, 10, 11, 12 };

// Nearest integer, halves to even, independent of the floating-point rounding mode.
float roundHalfEven (float x) noexcept
{
    const float lower = std::floor (x);
    const float fraction = x - lower;
    if (fraction > 0.5f || (fraction == 0.5f && std::fmod (lower, 2.0f) != 0.0f))
        return lower + 1.0f;
    return lower;
}

// clamp (raw, 0, hi); a value that is not a number counts as 0.
int clampIndex (float raw, int hi) noexcept
{
    if (! (raw > 0.0f))
        return 0;
    return raw >= (float) hi ? hi : (int) raw;
}

bool isParam (const juce::ValueTree& child, const char* id)
{
    return child.hasType (paramType) && child.getProperty (idKey).toString() == id;
}

// A stored value that is missing or not a number counts as 0; one beyond a float's range
// becomes its largest value of that sign (infinities stay).
float readValue (const juce::ValueTree& child)
{
    return StoredNumber::toFloat (StoredNumber::fromVar (child.getProperty (valueKey)).value_or (0.0));
}

void writeValue (juce::ValueTree& child, float value)
{
    child.setProperty (valueKey, value, nullptr);
}

// The PARAM child with the id, added without a value when the state has none: before the
// first PARAM child with a later id, where the parameter tree itself keeps it, so a migrated
// state saves as a new one does.
juce::ValueTree findOrAddParam (juce::ValueTree& state, const juce::String& id)
{
    auto child = state.getChildWithProperty (idKey, id);
    if (child.isValid())
        return child;

    int index = 0;
    while (index < state.getNumChildren() &&
           ! (state.getChild (index).hasType (paramType) &&
              state.getChild (index).getProperty (idKey).toString().compare (id) > 0))
        ++index;
    child = juce::ValueTree (paramType);
    child.setProperty (idKey, id, nullptr);
    state.addChild (child, index, nullptr);
    return child;
}

template <typename Function>
void forEachParam (juce::ValueTree& state, const char* id, Function&& apply)
{
    for (auto child : state)
        if (isParam (child, id))
            apply (child);
}

// The old trajectory shape children: the global one of early versions and the per-object ones.
template <typename Function>
void forEachTrajectoryShape (juce::ValueTree& state, Function&& apply)
{
    for (auto child : state)
        if (child.hasType (paramType) && child.getProperty (idKey).toString().containsIgnoreCase ("trajectoryShape"))
            apply (child);
}

// Remaps old output-format indices with N + 1 choices: index = clamp (round (val * N)),
// then newIndex (index, raw) gives the value to write back.
template <typename Function>
void remapOutputFormat (juce::ValueTree& state, int n, Function&& newValue)
{
    forEachParam (state, "outputFormat", [&] (juce::ValueTree& child) {
        const float raw = roundHalfEven (readValue (child) * (float) n);
        writeValue (child, newValue (clampIndex (raw, n), raw));
    });
}

int incrementedSaturating (int x) noexcept
{
    return x < std::numeric_limits<int>::max() ? x + 1 : x;
}

void setVersion (juce::ValueTree& state, int version)
{
    state.setProperty (versionKey, version, nullptr);
}

void splitGlobalTrajectory (juce::ValueTree& state)
{
    int shapeIndex = -1, speedIndex = -1;
    float shape = 0.0f, speed = 0.0f;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto child = state.getChild (i);
        if (isParam (child, "trajectoryShape"))
        {
            shapeIndex = i;
            shape = readValue (child);
        }
        else if (isParam (child, "trajectorySpeed"))
        {
            speedIndex = i;
            speed = readValue (child);
        }
    }

    if (shapeIndex < 0 && speedIndex < 0)
    {
        setVersion (state, 10);
        return;
    }

    const auto addUnlessPresent = [&state] (const juce::String& id, float value) {
        if (state.getChildWithProperty (idKey, id).isValid())
            return;
        juce::ValueTree child (paramType);
        child.setProperty (idKey, id, nullptr);
        writeValue (child, value);
        state.appendChild (child, nullptr);
    };

    for (int n = 1; n <= ParamIDs::numObjects; ++n)
    {
        const auto prefix = "object" + juce::String (n) + "_";
        if (shapeIndex >= 0)
            addUnlessPresent (prefix + "trajectoryShape", shape);
        if (speedIndex >= 0)
            addUnlessPresent (prefix + "trajectorySpeed", speed);
    }

    // The later child goes first so that the earlier one's index stays valid, whichever
    // order the two were stored in.
    const int later = std::max (shapeIndex, speedIndex);
    const int earlier = std::min (shapeIndex, speedIndex);
    state.removeChild (later, nullptr);
    if (earlier >= 0)
        state.removeChild (earlier, nullptr);

    setVersion (state, 10);
}

// Moves a former choice parameter into its configuration field: the last child with the
// id wins and is removed; without one the field keeps its value.
void takeParameterIntoConfig (juce::ValueTree& state, const char* id, int choices, int& field)
{
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        const auto child = state.getChild (i);
        if (isParam (child, id))
        {
            field = clampIndex (roundHalfEven (readValue (child) * (float) (choices - 1)), choices - 1);
            state.removeChild (i, nullptr);
            return;
        }
    }
}

void writeConfig (juce::ValueTree& state, const StoredSessionSettings& config)
{
    state.setProperty (configAlgorithmKey, config.algorithm, nullptr);
    state.setProperty (configHrtfProfileKey, config.hrtfProfile, nullptr);
    state.setProperty (configOutputFormatKey, config.outputFormat, nullptr);
    state.setProperty (configInputFormatKey, config.inputFormat, nullptr);
}

void readConfig (const juce::ValueTree& state, StoredSessionSettings& config)
{
    const StoredSessionSettings defaults;
    config.algorithm = StoredNumber::readInt (state.getProperty (configAlgorithmKey), defaults.algorithm);
    config.hrtfProfile = StoredNumber::readInt (state.getProperty (configHrtfProfileKey), defaults.hrtfProfile);
    config.outputFormat = StoredNumber::readInt (state.getProperty (configOutputFormatKey), defaults.outputFormat);
    config.inputFormat = StoredNumber::readInt (state.getProperty (configInputFormatKey), defaults.inputFormat);
}
} // namespace

void StateMigration::migrate (juce::ValueTree& state, StoredSessionSettings& config)
{
    const int v = StoredNumber::readInt (state.getProperty (versionKey), 0);

    if (v < 5)
    {
        remapOutputFormat (state, 16, [] (int i, float) { return (float) v4ToV5FormatMap[(size_t) i] * oneOver21; });
        setVersion (state, 5);
    }

    if (v < 6)
    {
        remapOutputFormat (state, 21, [] (int i, float) { return (float) i * oneOver24; });
        forEachParam (state, "algorithm", [] (juce::ValueTree& child) {
            const int i = clampIndex (roundHalfEven (readValue (child) * 4.0f), 4);
            writeValue (child, (float) v5ToV6AlgoMap[(size_t) i] * oneOver5);
        });
        setVersion (state, 6);
    }

    if (v < 7)
    {
        // Stereo encodings moved from the output-format list into the algorithm list.
        int lastFormat = -1;
        remapOutputFormat (state, 24, [&lastFormat] (int b, float) {
            lastFormat = b;
            return (float) (b < 4 ? 0 : b - 4) * oneOver20;
        });
        forEachParam (state, "algorithm", [lastFormat] (juce::ValueTree& child) {
            if (lastFormat >= 1 && lastFormat <= 4)
                writeValue (child, (float) (lastFormat + 6) * oneOver10);
            else if (lastFormat == 0)
                writeValue (child, 6.0f * oneOver10);
            else
                writeValue (child, (float) clampIndex (roundHalfEven (readValue (child) * 5.0f), 5) * oneOver10);
        });
        setVersion (state, 7);
    }

    if (v <= 7)
    {
        remapOutputFormat (state, 20, [] (int i, float) {
            return i == 0 ? 1.0f * oneOver20 : (i == 1 ? 0.0f : (float) i * oneOver20);
        });
        setVersion (state, 8);
    }

    if (v == 9)
        splitGlobalTrajectory (state);

    // Old shapes were fractions of their range; today's shape is a choice parameter, which
    // stores its index, so the steps write the index (a fraction would restore as shape 0 or 1).
    if (v <= 12)
    {
        forEachTrajectoryShape (state, [] (juce::ValueTree& child) {
            const int i = clampIndex (roundHalfEven (readValue (child) * 5.0f), 5);
            writeValue (child, (float) TrajectoryIds::trajectoryLegacyMap[(size_t) i]);
        });
        setVersion (state, 15);
    }
    else if (v == 13)
    {
        forEachTrajectoryShape (state, [] (juce::ValueTree& child) {
            const int i = clampIndex (roundHalfEven (readValue (child) * 11.0f), 11);
            writeValue (child, (float) v13ToV14Map[(size_t) i]);
        });
        setVersion (state, 15);
    }
    else if (v == 14)
    {
        forEachTrajectoryShape (state, [] (juce::ValueTree& child) {
            const float raw = roundHalfEven (readValue (child) * 12.0f);
            const int i = clampIndex (raw, 12);
            writeValue (child, (float) (raw > 1.0f ? i + 1 : i));
        });
        setVersion (state, 15);
    }

    if (v < 16)
    {
        remapOutputFormat (state, 20, [] (int i, float raw) { return (float) (raw > 14.0f ? i + 1 : i) * oneOver21; });
        setVersion (state, 16);
    }

    if (v < 17)
    {
        remapOutputFormat (state, 21, [] (int i, float raw) { return (float) (raw > 8.0f ? i - 1 : i) * oneOver20; });
        setVersion (state, 17);
    }

    if (v < 18)
    {
        remapOutputFormat (state, 20, [] (int i, float) {
            switch (i)
            {
                case 6: return 0.4f;
                case 7: return 0.3f;
                case 8: return 0.35f;
                default: return (float) i * oneOver20;
            }
        });
        setVersion (state, 18);
    }

    if (v < 19)
    {
        remapOutputFormat (state, 20, [] (int i, float raw) { return (float) (raw > 12.0f ? i + 1 : i) * oneOver21; });
        setVersion (state, 19);
    }

    if (v <= 19)
    {
        takeParameterIntoConfig (state, "algorithm", 11, config.algorithm);
        takeParameterIntoConfig (state, "hrtfProfile", 6, config.hrtfProfile);
        takeParameterIntoConfig (state, "outputFormat", 22, config.outputFormat);
        takeParameterIntoConfig (state, "inputFormat", 2, config.inputFormat);
        writeConfig (state, config);
        setVersion (state, 20);
    }
    else
    {
        readConfig (state, config);
    }

    if (v <= 20)
    {
        if (config.outputFormat > 7)
            config.outputFormat = incrementedSaturating (config.outputFormat);
        state.setProperty (configOutputFormatKey, config.outputFormat, nullptr);
    }

    if (v <= 21)
    {
        if (config.outputFormat == 7 || config.outputFormat == 8)
            config.outputFormat = 15 - config.outputFormat;
        state.setProperty (configOutputFormatKey, config.outputFormat, nullptr);
    }

    if (v <= 22)
    {
        if (config.algorithm > 0)
            config.algorithm = incrementedSaturating (config.algorithm);
        state.setProperty (configAlgorithmKey, config.algorithm, nullptr);
    }

    if (v <= 23)
    {
        // Sessions from before head tracking face straight ahead, whatever the listener
        // parameters held before the restore.
        for (const char* id : ParamIDs::listenerIds)
        {
            auto child = findOrAddParam (state, id);
            writeValue (child, 0.0f);
        }
    }
}

void StateMigration::normaliseParameterValues (juce::ValueTree& state)
{
    for (auto child : state)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueKey))
            continue;

        const auto number = StoredNumber::fromVar (child.getProperty (valueKey));
        if (number && std::isfinite (*number))
            child.setProperty (valueKey, (double) StoredNumber::toFloat (*number), nullptr);
        else
            child.removeProperty (valueKey, nullptr);
    }
}

void StateMigration::restoreEarlierDefaults (juce::ValueTree& state)
{
    // Every earlier build started an object's azimuth at 0 when the state held no value for it.
    for (int object = 0; object < ParamIDs::numObjects; ++object)
    {
        auto child = findOrAddParam (state, ParamIDs::objectParam (object, ParamIDs::azimuth));
        if (! child.hasProperty (valueKey))
            writeValue (child, 0.0f);
    }
}
