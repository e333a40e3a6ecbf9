/*
 * Keeps the factory presets followed by user presets read from files, and the menu order derived
 * from them. loadAllPresets rebuilds everything: factory presets first, then the user folder and
 * each direct subfolder in path order. Unreadable or malformed files go to skippedFiles instead of
 * stopping the load. The cached menu order is then taken from getCategorizedPresets.
 * saveUserPreset writes one file and reloads the whole library, so any index held from before may
 * point elsewhere.
 */
#include "state/PresetLibrary.h"

#include "state/BoundedJson.h"
#include "state/FactoryPresets.h"
#include "state/PresetJson.h"
#include "state/RegularFile.h"
#include "state/Utf8.h"

#include <algorithm>

namespace
{
const juce::String userCategory ("User");
const juce::String presetExtension (".crvpreset");

// Sorting by full path makes the listing order, and with it the preset indices, independent of the
// order the file system returns.
juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    // No ignoreHiddenFiles flag: hidden preset files and folders are listed too.
    auto children = folder.findChildFiles (whatToFind, false, pattern);
    std::sort (children.begin(), children.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return children;
}
// A file's text: UTF-16 after its byte-order mark, otherwise UTF-8 (with or without a mark).
// Broken UTF-8 is a problem: the framework's string classes read past a sequence cut short.
juce::String decodeText (RegularFile::Contents& contents)
{
    const auto* bytes = static_cast<const char*> (contents.data.getData());
    const auto size = contents.data.getSize();
    // A byte-order mark takes two bytes, so shorter files are always checked as UTF-8.
    const bool utf16 = size >= 2 &&
        (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) ||
         juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));

    // Text with a UTF-16 mark skips the UTF-8 check, and createStringFromData decodes it according
    // to the mark.
    if (! utf16 && ! Utf8::isWellFormed (bytes, size))
    {
        // The problem is set on contents, so the caller reports "not UTF-8 text" instead of
        // treating the empty result as "empty".
        contents.problem = "not UTF-8 text";
        return {};
    }
    return juce::String::createStringFromData (bytes, (int) size);
}
} // namespace

const juce::StringArray& PresetLibrary::categoryNames()
{
    // Built once on first use: the factory categories in menu order, then "User".
    // getCategorizedPresets groups entries in this order.
    static const juce::StringArray names = [] {
        juce::StringArray texts;
        for (const auto* category : FactoryCategories::inMenuOrder)
            texts.add (category);
        texts.add (userCategory);
        return texts;
    }();
    return names;
}

juce::File PresetLibrary::defaultPresetDirectory()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
#if JUCE_MAC
    return home.getChildFile ("Library").getChildFile ("Audio").getChildFile ("Presets").getChildFile ("Corvane");
#else
    return home.getChildFile (".local").getChildFile ("share").getChildFile ("Corvane").getChildFile ("Presets");
#endif
}

juce::String PresetLibrary::toSafeFileName (const juce::String& name)
{
    juce::String safe;

    // Control characters, DEL and the characters in the set below become '_'. For example, "A/B:
    // 1" becomes "A_B_ 1".
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool unsafe = c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c);
        safe += unsafe ? juce::juce_wchar ('_') : c;
    }

    // A name made only of dots and spaces, such as "..", yields an empty result, which
    // saveUserPreset refuses. Any other name keeps its dots and spaces.
    if (safe.removeCharacters (". ").isEmpty())
        return {};

    return safe;
}

PresetLibrary::PresetLibrary (juce::File directory) : presetDirectory (std::move (directory)) {}

void PresetLibrary::loadAllPresets()
{
    presets.clear();
    skippedFiles.clear();

    for (auto p : factoryPresets())
    {
        p.factory = true;
        presets.push_back (std::move (p));
    }

    const auto userFolder = getUserFolder();

    // Only one level of subfolders is read, and each gives the category "User / <folder name>".
    if (userFolder.isDirectory())
    {
        appendUserPresets (userFolder, userCategory);

        for (const auto& sub : sortedChildren (userFolder, juce::File::findDirectories, "*"))
            appendUserPresets (sub, userCategory + " / " + sub.getFileName());
    }

    // Holds indices into presets, so it is rebuilt every time presets is.
    presetMenuOrder.clear();
    for (const auto& entry : getCategorizedPresets())
        presetMenuOrder.push_back (entry.presetIndex);
}

void PresetLibrary::appendUserPresets (const juce::File& folder, const juce::String& category)
{
    for (const auto& file : sortedChildren (folder, juce::File::findFiles, "*.crvpreset;*.json"))
    {
        auto contents = RegularFile::read (file, BoundedJson::maxTextBytes);
        // When the read already failed, decoding is skipped, and the read problem takes precedence
        // below.
        const auto text = contents.problem.isEmpty() ? decodeText (contents) : juce::String();
        auto parsed = PresetJson::readPresetFile (text);

        // The reason is chosen in order: read or decode error, then empty text, then the parser's
        // first type problem. A zero-byte file therefore reports "empty", not "not JSON".
        if (const auto reason = contents.problem.isNotEmpty() ? contents.problem
                : text.isEmpty()                              ? juce::String ("empty")
                                                              : parsed.problem;
            reason.isNotEmpty())
        {
            skippedFiles.push_back ({ file, reason });
            continue;
        }

        auto& preset = parsed.preset;
        // A file without a usable "name" takes its file name without the extension.
        if (preset.name.isEmpty())
            preset.name = file.getFileNameWithoutExtension();

        // The category comes from the folder, whatever the file says.
        preset.category = category;
        preset.factory = false;
        presets.push_back (std::move (preset));
    }
}

const PresetData* PresetLibrary::getPreset (int index) const
{
    return juce::isPositiveAndBelow (index, size()) ? &presets[(size_t) index] : nullptr;
}

int PresetLibrary::indexOf (const juce::String& name) const
{
    // Matches on the name alone and returns the first hit, so a factory preset shadows a user
    // preset with the same name.
    for (int i = 0; i < size(); ++i)
        if (presets[(size_t) i].name == name)
            return i;

    return -1;
}

std::vector<CategorizedPreset> PresetLibrary::getCategorizedPresets() const
{
    std::vector<CategorizedPreset> entries;
    entries.reserve (presets.size());

    auto addWhere = [&] (auto&& wanted) {
        for (int i = 0; i < size(); ++i)
        {
            const auto& p = presets[(size_t) i];
            if (wanted (p))
                entries.push_back ({ p.category, p.name, i, p.factory });
        }
    };

    // Within each listed category, factory entries come before user entries.
    for (const auto& category : categoryNames())
    {
        addWhere ([&] (const PresetData& p) { return p.factory && p.category == category; });
        addWhere ([&] (const PresetData& p) { return ! p.factory && p.category == category; });
    }

    // Categories not in the list, such as "User / Drums" from a subfolder, come last in presets
    // order.
    addWhere ([] (const PresetData& p) { return ! categoryNames().contains (p.category); });
    return entries;
}

int PresetLibrary::saveUserPreset (const juce::String& name, const juce::String& category, PresetData record)
{
    const auto usedCategory = category.isEmpty() ? userCategory : category;
    const auto fileName = toSafeFileName (name);
    const auto folderName = toSafeFileName (usedCategory);

    // Nothing is written, but the library is still reloaded before returning -1.
    if (fileName.isEmpty() || folderName.isEmpty())
    {
        loadAllPresets();
        return -1;
    }

    record.name = name;
    record.category = usedCategory;
    record.factory = false;

    const auto folder = presetDirectory.getChildFile (folderName);
    folder.createDirectory();
    folder.getChildFile (fileName + presetExtension).replaceWithText (PresetJson::toJson (record));

    // The reload rebuilds presets, so indices taken before this call may shift.
    loadAllPresets();

    // Matches the category the reload assigned from the file's folder, so this finds the file only
    // when that equals usedCategory.
    for (int i = 0; i < size(); ++i)
        if (presets[(size_t) i].name == name && presets[(size_t) i].category == usedCategory)
            return i;

    return -1;
}
