/*
 * Rewrites JUCE's LV2 Turtle text by splitting it into blank-line-separated statements, replacing
 * or editing the ones that match, and joining them back with blank lines. rewriteDsp maps each
 * ranged parameter's escaped subject to its object and swaps each matching lv2:Parameter statement
 * for parameterBlock's output. parameterBlock uses valueTypeOf to choose the datatype and number
 * format, and unitResource to choose the unit. rewriteManifest drops JUCE's presets and appends a
 * program property, banks and presets. Each rewrite checks counts or exact text and returns
 * nullopt with an error when the layout differs.
 */
#include "Lv2Turtle.h"

#include "core/ParameterLayout.h"

namespace
{
const juce::String pluginUri (JucePlugin_LV2URI);
const juce::String separator (":"); // JUCE joins its URIs to the plug-in's with this

// A number as a Turtle decimal (always with a point, so hosts read it as a float).
juce::String decimal (double value)
{
    // Six decimals, then trailing zeros are trimmed: 2.5 gives "2.500000", then "2.5"; 3.0 gives
    // "3.", then "3.0". A tiny negative value prints as "-0.000000" and ends as "-0.0", which is
    // mapped to "0.0".
    auto text = juce::String (value, 6);
    text = text.trimCharactersAtEnd ("0");
    if (text.endsWithChar ('.'))
        text << "0";
    return text == "-0.0" ? juce::String ("0.0") : text;
}

juce::String integer (double value)
{
    // Rounds to the nearest integer. It is used for whole and boolean values and for scale point
    // values.
    return juce::String (juce::roundToInt (value));
}

enum class ValueType
{
    boolean,
    whole,
    real
};

ValueType valueTypeOf (const juce::RangedAudioParameter& p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return ValueType::boolean;
    if (dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr ||
        dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr)
        return ValueType::whole;

    // Whole-number steps a host can list one by one (semitones), not frequencies in hertz.
    const auto& range = p.getNormalisableRange();
    // The interval must be exactly 1, the start integral and the span at most 128. So -24..24 in
    // steps of 1 is whole, while 20..20000 in steps of 1 stays real.
    const bool wholeSteps = range.interval == 1.0f && range.start == std::round (range.start);
    return wholeSteps && range.end - range.start <= 128.0f ? ValueType::whole : ValueType::real;
}

const char* unitResource (ParameterLayout::Unit unit)
{
    using U = ParameterLayout::Unit;
    switch (unit)
    {
        case U::milliseconds: return "units:ms";
        case U::hertz: return "units:hz";
        case U::decibels: return "units:db";
        case U::percent: return "units:pc";
        case U::degrees: return "units:degree";
        case U::semitones: return "units:semitone12TET";
        case U::none: break;
    }
    // Returning nullptr for none makes parameterBlock write no units:unit line.
    return nullptr;
}

// Splits Turtle text at blank lines, JUCE's separator between statements.
juce::StringArray statements (const juce::String& text)
{
    juce::StringArray parts;
    int start = 0;
    // Each search resumes after the previous separator. The text after the last separator,
    // possibly empty, is still added as a final part.
    for (int at = text.indexOf ("\n\n"); at >= 0; at = text.indexOf (start, "\n\n"))
    {
        parts.add (text.substring (start, at));
        start = at + 2;
    }
    parts.add (text.substring (start));
    return parts;
}

// Replaces the one occurrence of `from` inside `text`; false when it is not there exactly once.
bool replaceOnce (juce::String& text, const juce::String& from, const juce::String& to)
{
    const int at = text.indexOf (from);
    // The second search starts at at + 1, so overlapping occurrences also count as duplicates.
    if (at < 0 || text.indexOf (at + 1, from) >= 0)
        return false;
    text = text.replaceSection (at, from.length(), to);
    return true;
}

// Removes `item` from the list that follows `property` (up to its ";").
bool removeFromList (juce::String& text, const juce::String& property, const juce::String& item)
{
    const int start = text.indexOf (property);
    // The list ends at the first ";" after the property. The item is replaced only inside that
    // slice, so a copy elsewhere in the text is untouched.
    const int end = start < 0 ? -1 : text.indexOf (start, ";");
    if (end < 0)
        return false;
    auto list = text.substring (start, end);
    if (! replaceOnce (list, item, {}))
        return false;
    text = text.replaceSection (start, end - start, list);
    return true;
}
} // namespace

juce::String Lv2Turtle::quoted (const juce::String& text)
{
    juce::String out ("\"");
    for (const auto c : text)
    {
        // Quotes and backslashes are escaped and newlines become \n. Any other control character,
        // such as a tab or carriage return, becomes a space.
        if (c == '"' || c == '\\')
            out << '\\' << juce::String::charToString (c);
        else if (c == '\n')
            out << "\\n";
        else if (c < 0x20)
            out << ' ';
        else
            out << juce::String::charToString (c);
    }
    return out + "\"";
}

juce::String Lv2Turtle::parameterBlock (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    const auto type = valueTypeOf (p);
    const auto number = [type] (double v) { return type == ValueType::real ? decimal (v) : integer (v); };
    // The default is stored normalised, so it is converted to real units like the range bounds.
    const auto defaultValue = p.convertFrom0to1 (p.getDefaultValue());

    juce::String block;
    // The subject is built exactly as the byIri keys in rewriteDsp, so a rebuilt block keeps the
    // subject it replaced.
    block << "plug:" << juce::URL::addEscapeChars (p.getParameterID(), true) << "\n"
          << "\ta lv2:Parameter ;\n"
          << "\trdfs:label " << quoted (p.getName (1024)) << " ;\n"
          << "\trdfs:range "
          << (type == ValueType::boolean     ? "atom:Bool"
                  : type == ValueType::whole ? "atom:Int"
                                             : "atom:Float")
          << " ;\n"
          << "\tlv2:default " << number (defaultValue) << " ;\n"
          << "\tlv2:minimum " << number (range.start) << " ;\n"
          << "\tlv2:maximum " << number (range.end);

    // Only switches and choices get scale points; an AudioParameterInt gets none even though it is
    // typed atom:Int.
    const bool listed = type == ValueType::boolean || dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr;
    if (listed)
    {
        block << " ;\n\tlv2:scalePoint ";
        const int count = p.getNumSteps();
        for (int i = 0; i < count; ++i)
        {
            // The steps are spread evenly over 0..1, so a three-item choice samples 0, 0.5 and 1.
            // Its rdf:value entries are then the real values, 0, 1 and 2.
            const auto normalised = (float) i / (float) (count - 1);
            block << (i > 0 ? " , " : "") << "[\n\t\trdfs:label " << quoted (p.getText (normalised, 1024))
                  << " ;\n\t\trdf:value " << integer (p.convertFrom0to1 (normalised)) << "\n\t]";
        }
    }

    if (const auto* unit = unitResource (ParameterLayout::unitOf (p.getParameterID())))
        block << " ;\n\tunits:unit " << unit;

    // The statement ends with " ." and no trailing blank line, because the caller's join adds the
    // separators.
    return block + " .";
}

std::optional<juce::String> Lv2Turtle::rewriteDsp (const juce::String& dsp,
                                                   const juce::Array<juce::AudioProcessorParameter*>& parameters,
                                                   juce::String& error)
{
    // Parameters that are not RangedAudioParameter get no key, so they are neither rebuilt nor
    // counted.
    std::map<juce::String, const juce::RangedAudioParameter*> byIri;
    for (const auto* param : parameters)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (param))
            byIri["plug:" + juce::URL::addEscapeChars (ranged->getParameterID(), true)] = ranged;

    auto parts = statements (dsp);
    int rebuilt = 0;
    bool pluginFound = false;
    for (auto& part : parts)
    {
        const auto subject = part.upToFirstOccurrenceOf ("\n", false, false);
        // A statement is replaced only if its first line is a known subject, it is typed
        // lv2:Parameter and it has no pg:group.
        if (const auto found = byIri.find (subject);
            found != byIri.end() && part.contains ("\n\ta lv2:Parameter ;\n") && ! part.contains ("pg:group"))
        {
            part = parameterBlock (*found->second);
            ++rebuilt;
        }
        else if (subject == "<" + pluginUri + ">")
        {
            // All three exact replacements must succeed, and && skips the later ones once one
            // fails. Only the plug-in's own statement sets pluginFound.
            pluginFound = replaceOnce (part, "\n\ta lv2:Plugin ;\n",
                                       "\n\ta lv2:Plugin , lv2:DelayPlugin , lv2:SpatialPlugin , doap:Project ;\n") &&
                replaceOnce (part, "\t\tfoaf:homepage <> ;\n", {}) && replaceOnce (part, "\t\tfoaf:mbox <> ;\n", {});
        }
    }

    // rebuilt counts replaced statements, so a missing block or a duplicated subject both make it
    // differ from the map size.
    if (rebuilt != (int) byIri.size())
        return (error = "dsp.ttl: rebuilt " + juce::String (rebuilt) + " of " + juce::String ((int) byIri.size()) +
                    " parameters"),
               std::nullopt;
    if (! pluginFound)
        return (error = "dsp.ttl: the plug-in's class and author lines are not as JUCE 7.0.5 writes them"),
               std::nullopt;
    return parts.joinIntoString ("\n\n");
}

std::optional<juce::String> Lv2Turtle::rewriteManifest (const juce::String& manifest, const HostPrograms& programs,
                                                        juce::String& error)
{
    // The subject prefix has no closing ">", so it matches preset1>, preset12> and so on.
    const auto presetSubject = "<" + pluginUri + separator + "preset";
    juce::StringArray kept;
    int removed = 0;
    for (const auto& part : statements (manifest))
    {
        if (part.startsWith (presetSubject))
            ++removed;
        else if (part.trim().isNotEmpty())
            kept.add (part);
    }
    if (kept.isEmpty() || ! kept[0].startsWith ("@prefix"))
        return (error = "manifest.ttl: no prefixes at the start"), std::nullopt;

    // The first kept statement must be the prefix block, and the rdf prefix used below is appended
    // to it.
    kept.set (0, kept[0] + "\n@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .");

    // JUCE restores a preset through this property, holding the program index.
    const auto programProperty = "<" + pluginUri + separator + "Program>";
    kept.add (programProperty + "\n\ta rdf:Property ;\n\trdfs:label \"program\" ;\n\trdfs:range xsd:int .");

    juce::StringArray banks;
    // Banks are kept in order of first appearance. Categories A, B, A give bank1 for A and bank2
    // for B.
    for (int i = 0; i < programs.size(); ++i)
        banks.addIfNotAlreadyThere (programs.get (i)->category);
    const auto bankUri = [&banks] (const juce::String& category) {
        return "<" + pluginUri + separator + "bank" + juce::String (banks.indexOf (category) + 1) + ">";
    };
    for (const auto& category : banks)
        kept.add (bankUri (category) + "\n\ta pset:Bank ;\n\trdfs:label " + quoted (category) + " .");

    for (int i = 0; i < programs.size(); ++i)
    {
        const auto* program = programs.get (i);
        // Preset subjects count from 1, but the state holds the zero-based program index i.
        kept.add (presetSubject + juce::String (i + 1) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri +
                  "> ;\n\trdfs:label " + quoted (program->label()) + " ;\n\tpset:bank " + bankUri (program->category) +
                  " ;\n\tstate:state [\n\t\t" + programProperty + " \"" + juce::String (i) + "\"^^xsd:int\n\t] .");
    }

    // The count is checked only after building, and every preset statement JUCE wrote counts
    // toward removed.
    if (removed != programs.size())
        return (error = "manifest.ttl: JUCE wrote " + juce::String (removed) + " presets for " +
                    juce::String (programs.size()) + " programs"),
               std::nullopt;
    return kept.joinIntoString ("\n\n") + "\n";
}

std::optional<juce::String> Lv2Turtle::rewriteUi (const juce::String& ui, juce::String& error)
{
    auto text = ui;
    // The second list is not edited if the first fails. text is a copy, so ui is left unchanged on
    // failure.
    if (! removeFromList (text, "lv2:extensionData", "\t\tui:noUserResize ,\n") ||
        ! removeFromList (text, "lv2:optionalFeature", "\t\topts:interface ,\n"))
        return (error = "ui.ttl: the extension data and feature lists are not as JUCE 7.0.5 writes them"), std::nullopt;
    return text;
}
