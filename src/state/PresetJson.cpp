#include "state/PresetJson.h"

#include "state/TrajectoryIds.h"

namespace PresetJson
{
namespace
{
float readFloat (const juce::var& object, const char* key)
{
    return (float) (double) object.getProperty (key, {});
}
int readInt (const juce::var& object, const char* key)
{
    return (int) object.getProperty (key, {});
}
bool readBool (const juce::var& object, const char* key)
{
    return (bool) object.getProperty (key, {});
}

float readResonance (const juce::var& object, const char* key)
{
    const auto value = object.getProperty (key, {});
    return value.isVoid() ? 0.707f : (float) (double) value;
}

PresetTap readTap (const juce::var& object)
{
    PresetTap tap;
    tap.enabled = readBool (object, "enabled");
    tap.azimuthDeg = readFloat (object, "azimuthDeg");
    tap.elevationDeg = readFloat (object, "elevationDeg");
    tap.distance = readFloat (object, "distance");
    tap.dopplerAmount = readFloat (object, "dopplerAmount");
    tap.pitchShift = readFloat (object, "pitchShift");
    tap.trajectoryShape = shapeFromJson (object.getProperty ("trajectoryShape", {}));
    tap.trajectorySpeed = readFloat (object, "trajectorySpeed");
    tap.trajectoryDirection = readInt (object, "trajectoryDirection");
    tap.inputChannel = readInt (object, "inputChannel");
    return tap;
}

juce::var widened (float value)
{
    return juce::var ((double) value);
}

juce::var tapToJson (const PresetTap& tap)
{
    const auto shape =
        juce::isPositiveAndBelow (tap.trajectoryShape, TrajectoryIds::numShapes) ? tap.trajectoryShape : 0;

    auto* object = new juce::DynamicObject();
    object->setProperty ("enabled", tap.enabled);
    object->setProperty ("azimuthDeg", widened (tap.azimuthDeg));
    object->setProperty ("elevationDeg", widened (tap.elevationDeg));
    object->setProperty ("distance", widened (tap.distance));
    object->setProperty ("dopplerAmount", widened (tap.dopplerAmount));
    object->setProperty ("pitchShift", widened (tap.pitchShift));
    object->setProperty ("trajectoryShape", TrajectoryIds::trajectoryStringIds[(size_t) shape]);
    object->setProperty ("trajectorySpeed", widened (tap.trajectorySpeed));
    object->setProperty ("trajectoryDirection", tap.trajectoryDirection);
    object->setProperty ("inputChannel", tap.inputChannel);
    return juce::var (object);
}
} // namespace

int shapeFromJson (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString();

        if (text == "figure8")
            return 7;
        if (text == "lissajous")
            return 13;

        for (int i = 0; i < TrajectoryIds::numShapes; ++i)
            if (text == TrajectoryIds::trajectoryStringIds[(size_t) i])
                return i;

        return 0;
    }

    if (value.isInt() || value.isInt64() || value.isDouble())
    {
        const auto legacy = (int) value;
        return juce::isPositiveAndBelow (legacy, (int) TrajectoryIds::trajectoryLegacyMap.size())
            ? TrajectoryIds::trajectoryLegacyMap[(size_t) legacy]
            : 0;
    }

    return 0;
}

PresetData parsePresetJson (const juce::String& text)
{
    PresetData preset;
    juce::var root;

    // Arrays count as objects to juce::var, so ask for a real object.
    if (juce::JSON::parse (text, root).failed() || root.getDynamicObject() == nullptr)
        return preset;

    preset.name = root.getProperty ("name", {}).toString();
    preset.category = root.getProperty ("category", {}).toString();
    preset.factory = readBool (root, "factory");
    preset.delayTime = readFloat (root, "delayTime");
    preset.tempoSync = readBool (root, "tempoSync");
    preset.noteDivision = readFloat (root, "noteDivision");
    preset.syncMode = readInt (root, "syncMode");
    preset.feedback = readFloat (root, "feedback");
    preset.filterLP = readFloat (root, "filterLP");
    preset.filterHP = readFloat (root, "filterHP");
    preset.filterLPQ = readResonance (root, "filterLPQ");
    preset.filterHPQ = readResonance (root, "filterHPQ");
    preset.dryWet = readFloat (root, "dryWet");
    preset.inputGain = readFloat (root, "inputGain");
    preset.outputGain = readFloat (root, "outputGain");
    preset.airAbsorption = readBool (root, "airAbsorption");
    preset.filterEnabled = readBool (root, "filterEnabled");
    preset.wobbleEnabled = readBool (root, "wobbleEnabled");
    preset.wobbleAmount = readFloat (root, "wobbleAmount");
    preset.wobbleMorph = readFloat (root, "wobbleMorph");
    preset.algorithm = readInt (root, "algorithm");
    preset.hrtfProfile = readInt (root, "hrtfProfile");

    if (const auto* taps = root.getProperty ("taps", {}).getArray())
    {
        const auto count = juce::jmin (taps->size(), PresetData::numTaps);

        for (int i = 0; i < count; ++i)
            if (taps->getReference (i).getDynamicObject() != nullptr)
                preset.taps[(size_t) i] = readTap (taps->getReference (i));
    }

    return preset;
}

juce::String toJson (const PresetData& preset)
{
    auto* object = new juce::DynamicObject();
    juce::var root (object);

    object->setProperty ("name", preset.name);
    object->setProperty ("category", preset.category);
    object->setProperty ("factory", false);
    object->setProperty ("delayTime", widened (preset.delayTime));
    object->setProperty ("tempoSync", preset.tempoSync);
    object->setProperty ("noteDivision", widened (preset.noteDivision));
    object->setProperty ("syncMode", preset.syncMode);
    object->setProperty ("feedback", widened (preset.feedback));
    object->setProperty ("filterLP", widened (preset.filterLP));
    object->setProperty ("filterHP", widened (preset.filterHP));
    object->setProperty ("filterLPQ", widened (preset.filterLPQ));
    object->setProperty ("filterHPQ", widened (preset.filterHPQ));
    object->setProperty ("dryWet", widened (preset.dryWet));
    object->setProperty ("inputGain", widened (preset.inputGain));
    object->setProperty ("outputGain", widened (preset.outputGain));
    object->setProperty ("airAbsorption", preset.airAbsorption);
    object->setProperty ("filterEnabled", preset.filterEnabled);
    object->setProperty ("wobbleEnabled", preset.wobbleEnabled);
    object->setProperty ("wobbleAmount", widened (preset.wobbleAmount));
    object->setProperty ("wobbleMorph", widened (preset.wobbleMorph));
    object->setProperty ("algorithm", preset.algorithm);
    object->setProperty ("hrtfProfile", preset.hrtfProfile);

    juce::Array<juce::var> taps;
    for (const auto& tap : preset.taps)
        taps.add (tapToJson (tap));
    object->setProperty ("taps", taps);

    // The stream's new-line string is CR LF by default on every platform.
    juce::MemoryOutputStream out;
    out.setNewLineString ("\r\n");
    juce::JSON::writeToStream (out, root, false, 15);
    return out.toUTF8();
}
} // namespace PresetJson
