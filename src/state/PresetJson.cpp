#include "state/PresetJson.h"

#include "state/BoundedJson.h"
#include "state/StoredNumber.h"
#include "state/TrajectoryIds.h"
#include "vocabulary/TrajectoryShapeList.h"

#include <optional>
#include <type_traits>
#include <variant>

namespace PresetJson
{
namespace
{
enum class Kind
{
    text,
    flag,
    number,
    integer,
    shape
};

// One key of a preset file: its spelling, its JSON type, the record member it reads into
// and, for the two resonances, the value used when it is missing or null.
template <typename Record>
struct Field
{
    const char* key;
    Kind kind;
    std::variant<juce::String Record::*, bool Record::*, float Record::*, int Record::*> member;
    std::optional<float> whenMissing {};
};

// The keys in the order the writer emits them; "taps" follows the last one.
const Field<PresetData> presetFields[] = {
    { "name", Kind::text, &PresetData::name },
    { "category", Kind::text, &PresetData::category },
    { "factory", Kind::flag, &PresetData::factory },
    { "delayTime", Kind::number, &PresetData::delayTime },
    { "tempoSync", Kind::flag, &PresetData::tempoSync },
    { "noteDivision", Kind::number, &PresetData::noteDivision },
    { "syncMode", Kind::integer, &PresetData::syncMode },
    { "feedback", Kind::number, &PresetData::feedback },
    { "filterLP", Kind::number, &PresetData::filterLP },
    { "filterHP", Kind::number, &PresetData::filterHP },
    { "filterLPQ", Kind::number, &PresetData::filterLPQ, 0.707f },
    { "filterHPQ", Kind::number, &PresetData::filterHPQ, 0.707f },
    { "dryWet", Kind::number, &PresetData::dryWet },
    { "inputGain", Kind::number, &PresetData::inputGain },
    { "outputGain", Kind::number, &PresetData::outputGain },
    { "airAbsorption", Kind::flag, &PresetData::airAbsorption },
    { "filterEnabled", Kind::flag, &PresetData::filterEnabled },
    { "wobbleEnabled", Kind::flag, &PresetData::wobbleEnabled },
    { "wobbleAmount", Kind::number, &PresetData::wobbleAmount },
    { "wobbleMorph", Kind::number, &PresetData::wobbleMorph },
    { "algorithm", Kind::integer, &PresetData::algorithm },
    { "hrtfProfile", Kind::integer, &PresetData::hrtfProfile },
};

const Field<PresetTap> tapFields[] = {
    { "enabled", Kind::flag, &PresetTap::enabled },
    { "azimuthDeg", Kind::number, &PresetTap::azimuthDeg },
    { "elevationDeg", Kind::number, &PresetTap::elevationDeg },
    { "distance", Kind::number, &PresetTap::distance },
    { "dopplerAmount", Kind::number, &PresetTap::dopplerAmount },
    { "pitchShift", Kind::number, &PresetTap::pitchShift },
    { "trajectoryShape", Kind::shape, &PresetTap::trajectoryShape },
    { "trajectorySpeed", Kind::number, &PresetTap::trajectorySpeed },
    { "trajectoryDirection", Kind::integer, &PresetTap::trajectoryDirection },
    { "inputChannel", Kind::integer, &PresetTap::inputChannel },
};

const char* shapeName (int shape)
{
    using List = TrajectoryShapeList;
    return List::names[juce::isPositiveAndBelow (shape, (int) List::numShapes) ? (size_t) shape : 0].stored;
}

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// Whether a value has the JSON type of its key; null counts as missing.
bool hasKindsType (const juce::var& value, Kind kind)
{
    if (value.isVoid())
        return true;
    switch (kind)
    {
        case Kind::text: return value.isString();
        case Kind::flag: return value.isBool() || isNumber (value);
        case Kind::number:
        case Kind::integer: return isNumber (value);
        case Kind::shape: return value.isString() || isNumber (value);
    }
    return false;
}

const char* typeName (Kind kind)
{
    switch (kind)
    {
        case Kind::text: return "a string";
        case Kind::flag: return "a boolean";
        case Kind::number: return "a number";
        case Kind::integer: return "an integer";
        case Kind::shape: return "a shape name";
    }
    return "";
}

// Reads every key of the table from object into record the lenient way: a missing key or
// one of an unusable type gives 0, false or an empty string (the resonances 0.707 when
// missing). Numbers convert without undefined behaviour: integers are truncated and
// limited to int, floats to float's range. Returns the first key whose type is wrong, as
// a message starting with prefix, or an empty string.
template <typename Record, size_t N>
juce::String readFields (const juce::var& object, Record& record, const Field<Record> (&fields)[N],
                         const juce::String& prefix)
{
    juce::String problem;

    for (const auto& field : fields)
    {
        const auto value = object.getProperty (field.key, {});
        if (problem.isEmpty() && ! hasKindsType (value, field.kind))
            problem = prefix + "\"" + field.key + "\" is not " + typeName (field.kind);

        const auto number = StoredNumber::fromVar (value);
        std::visit (
            [&] (auto member) {
                using Member = std::decay_t<decltype (record.*member)>;
                if constexpr (std::is_same_v<Member, juce::String>)
                    record.*member = value.isString() || isNumber (value) ? value.toString() : juce::String();
                else if constexpr (std::is_same_v<Member, bool>)
                    record.*member = StoredNumber::readBool (value, false);
                else if constexpr (std::is_same_v<Member, float>)
                    record.*member = value.isVoid() && field.whenMissing
                        ? *field.whenMissing
                        : StoredNumber::toFloat (number.value_or (0.0));
                else
                    record.*member =
                        field.kind == Kind::shape ? shapeFromJson (value) : StoredNumber::readInt (value, 0);
            },
            field.member);
    }

    return problem;
}

// A JSON object with every key of the table in table order: booleans, integers, single-
// precision values widened to double, shapes by name (an index out of range as "none").
template <typename Record, size_t N>
juce::var writeFields (const Record& record, const Field<Record> (&fields)[N])
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    for (const auto& field : fields)
        std::visit (
            [&] (auto member) {
                using Member = std::decay_t<decltype (record.*member)>;
                const auto& value = record.*member;
                if constexpr (std::is_same_v<Member, float>)
                    object->setProperty (field.key, juce::var ((double) value));
                else if constexpr (std::is_same_v<Member, int>)
                    object->setProperty (field.key,
                                         field.kind == Kind::shape ? juce::var (shapeName (value)) : juce::var (value));
                else
                    object->setProperty (field.key, value);
            },
            field.member);

    return result;
}
} // namespace

int shapeFromJson (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString();

        // Two older spellings, read as the shapes they drew.
        if (text == "figure8")
            return TrajectoryShapeList::infinity;
        if (text == "lissajous")
            return TrajectoryShapeList::triangle;

        for (int i = 0; i < TrajectoryShapeList::numShapes; ++i)
            if (text == TrajectoryShapeList::names[(size_t) i].stored)
                return i;

        return 0;
    }

    if (isNumber (value))
    {
        const auto legacy = StoredNumber::readInt (value, 0);
        return juce::isPositiveAndBelow (legacy, (int) TrajectoryIds::trajectoryLegacyMap.size())
            ? TrajectoryIds::trajectoryLegacyMap[(size_t) legacy]
            : 0;
    }

    return 0;
}

ParsedPreset readPresetFile (const juce::String& text)
{
    ParsedPreset parsed;
    juce::var root;

    if (const auto result = BoundedJson::parse (text, root); result.failed())
    {
        parsed.problem = "not JSON: " + result.getErrorMessage();
        return parsed;
    }

    // Arrays count as objects to juce::var, so ask for a real object.
    if (root.getDynamicObject() == nullptr)
    {
        parsed.problem = "not a JSON object";
        return parsed;
    }

    auto& preset = parsed.preset;
    parsed.problem = readFields (root, preset, presetFields, {});

    const auto taps = root.getProperty ("taps", {});
    if (parsed.problem.isEmpty() && ! taps.isVoid() && ! taps.isArray())
        parsed.problem = "\"taps\" is not an array";

    if (const auto* array = taps.getArray())
    {
        const auto count = juce::jmin (array->size(), PresetData::numTaps);

        for (int i = 0; i < count; ++i)
        {
            const auto& element = array->getReference (i);
            const auto prefix = "\"taps\"[" + juce::String (i) + "]";

            if (element.getDynamicObject() == nullptr)
            {
                if (parsed.problem.isEmpty())
                    parsed.problem = prefix + " is not an object";
                continue;
            }

            const auto problem = readFields (element, preset.taps[(size_t) i], tapFields, prefix + ".");
            if (parsed.problem.isEmpty())
                parsed.problem = problem;
        }
    }

    return parsed;
}

PresetData parsePresetJson (const juce::String& text)
{
    return readPresetFile (text).preset;
}

juce::String toJson (const PresetData& preset)
{
    auto record = preset;
    record.factory = false;

    juce::Array<juce::var> taps;
    for (const auto& tap : record.taps)
        taps.add (writeFields (tap, tapFields));

    auto root = writeFields (record, presetFields);
    root.getDynamicObject()->setProperty ("taps", taps);

    // The stream's new-line string is CR LF by default on every platform.
    juce::MemoryOutputStream out;
    out.setNewLineString ("\r\n");
    juce::JSON::writeToStream (out, root, false, 15);
    return out.toUTF8();
}
} // namespace PresetJson
