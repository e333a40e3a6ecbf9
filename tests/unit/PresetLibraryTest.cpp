/*
 * Tests PresetLibrary against a fresh temporary folder. The list always starts with the 70 factory
 * presets, followed by user presets scanned from Presets/User and its first level of subfolders.
 * Files that cannot be used are reported as skipped, each with a reason. Other cases cover saving
 * under a sanitised file name, the categorised menu order, and the default preset directory. Each
 * case gets its own root folder, which TearDown deletes, and writeFile places files relative to
 * the User folder.
 */
#include <gtest/gtest.h>

#include "state/BoundedJson.h"
#include "state/FactoryPresets.h"
#include "state/PresetJson.h"
#include "state/PresetLibrary.h"

#include <cstring>
#include <map>
#include <sys/stat.h>

namespace
{
// Fixture that gives each test an isolated preset tree and helpers to fill and inspect it.
class PresetLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A unique name: ctest runs these cases in parallel processes, and a name merely free at
        // the time of asking can be taken, and deleted, by another case before it is created.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("corvane-presets-test-" + juce::Uuid().toString());
        // Only the root is created, and Presets and User are left absent, so a case can check that
        // loading does not create them.
        ASSERT_TRUE (root.createDirectory());
        presetDir = root.getChildFile ("Presets");
        userFolder = presetDir.getChildFile ("User");
    }

    void TearDown() override { root.deleteRecursively(); }

    void writeFile (const juce::String& relativePath, const juce::String& text)
    {
        // Creates any intermediate subfolders, so paths like "Live/Deep/z.crvpreset" work. A
        // failed ASSERT here returns only from this helper, not from the test.
        const auto file = userFolder.getChildFile (relativePath);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // Text written by the real writer for a default record with only the name and category
    // changed.
    static juce::String presetJson (const juce::String& name, const juce::String& category = "Rhythmic")
    {
        PresetData p;
        p.name = name;
        p.category = category;
        return PresetJson::toJson (p);
    }

    juce::StringArray userNames (const PresetLibrary& library) const
    {
        juce::StringArray names;
        // Starts at 70 because indices 0..69 are the factory presets, and gives "name | category"
        // for each user entry.
        for (int i = 70; i < library.size(); ++i)
            names.add (library.getPreset (i)->name + " | " + library.getPreset (i)->category);
        return names;
    }

    // Every file below the temporary root, as paths relative to it.
    juce::StringArray allFiles() const
    {
        juce::StringArray paths;
        // Recursive search over files only. The paths are sorted case-sensitively so that
        // comparisons do not depend on the order in which the directory is listed.
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*"))
            paths.add (f.getRelativePathFrom (root));
        paths.sort (false);
        return paths;
    }

    juce::File root, presetDir, userFolder;
};
} // namespace

TEST_F (PresetLibraryTest, WithoutAUserFolderTheListIsTheFactorySet)
{
    PresetLibrary library (presetDir);
    library.loadAllPresets();

    ASSERT_EQ (library.size(), 70);
    for (int i = 0; i < 70; ++i)
    {
        // The library holds each factoryPresets record with factory set to true, and every other
        // field must be equal.
        auto expected = factoryPresets()[(size_t) i];
        expected.factory = true;
        EXPECT_EQ (*library.getPreset (i), expected) << i;
    }

    EXPECT_EQ (library.getPreset (-1), nullptr);
    EXPECT_EQ (library.getPreset (70), nullptr);
    EXPECT_EQ (library.indexOf ("Quad Ping-Pong"), 0);
    // Loading only reads, so it must not create the preset folder.
    EXPECT_FALSE (presetDir.exists());

    // Menu order: categories in menu order, list order inside each.
    const auto entries = library.getCategorizedPresets();
    ASSERT_EQ (entries.size(), 70u);
    // Inside a category, entries keep list order, so the first eight menu entries are list indices
    // 0, 1, 8..13 and not 0..7.
    const int classicOrder[] = { 0, 1, 8, 9, 10, 11, 12, 13 };
    for (size_t i = 0; i < std::size (classicOrder); ++i)
    {
        EXPECT_EQ (entries[i].presetIndex, classicOrder[i]);
        EXPECT_EQ (entries[i].category, "Classic Delays");
        EXPECT_TRUE (entries[i].isFactory);
    }
    // The ninth entry is the first one after Classic Delays, and the last belongs to the last menu
    // category.
    EXPECT_EQ (entries[8].name, "Cardinal");
    EXPECT_EQ (entries.back().name, "Dotted Gallop");

    // The menu order is the presetIndex column of getCategorizedPresets, entry for entry.
    const auto& order = library.getPresetMenuOrder();
    ASSERT_EQ (order.size(), entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (order[i], entries[i].presetIndex);
}

TEST_F (PresetLibraryTest, ScansTheUserFolderThenItsSubfoldersInPathOrder)
{
    writeFile ("b.crvpreset", presetJson ("B"));
    writeFile ("a.json", presetJson ("A"));
    writeFile ("c.crvpreset", presetJson ("C"));
    // A user file that claims "factory": true is still listed as a user preset.
    writeFile ("old.json", R"({"name": "Old", "category": "Rhythmic", "factory": true})");
    // Hidden files are scanned like any other.
    writeFile (".hidden.crvpreset", presetJson ("Hidden"));
    writeFile ("Empty.crvpreset", {});
    writeFile ("Broken.crvpreset", "this is not JSON");
    // Only .crvpreset and .json files are considered, so notes.txt is neither listed nor reported
    // as skipped.
    writeFile ("notes.txt", presetJson ("Notes"));
    writeFile ("Live/x.crvpreset", presetJson ("X"));
    // Only one level of subfolder is scanned, so Live/Deep/z never appears.
    writeFile ("Live/Deep/z.crvpreset", presetJson ("Z"));
    writeFile ("Archive/y.json", presetJson ("Y"));

    PresetLibrary library (presetDir);
    library.loadAllPresets();

    // Top-level files come first in case-sensitive path order, so ".hidden" and "A" come before
    // "b", then subfolders in path order. The category stored in a file is replaced by "User" or
    // "User / <subfolder>".
    EXPECT_EQ (userNames (library),
               juce::StringArray ({ "Hidden | User", "A | User", "B | User", "C | User", "Old | User",
                                    "Y | User / Archive", "X | User / Live" }));

    for (int i = 70; i < library.size(); ++i)
        EXPECT_FALSE (library.getPreset (i)->factory);

    // A file that does not parse is left out, not listed with the record defaults.
    juce::StringArray skipped;
    for (const auto& file : library.getSkippedFiles())
        skipped.add (file.file.getFileName() + " | " + file.reason.upToFirstOccurrenceOf (":", false, false));
    EXPECT_EQ (skipped, juce::StringArray ({ "Broken.crvpreset | not JSON", "Empty.crvpreset | empty" }));

    // User entries come after the eight factory categories; subfolder categories last.
    const auto entries = library.getCategorizedPresets();
    // 70 factory entries plus the 7 listed user presets.
    ASSERT_EQ (entries.size(), 77u);
    juce::StringArray tail;
    for (size_t i = 70; i < entries.size(); ++i)
        tail.add (entries[i].name + " | " + entries[i].category + " | " + juce::String (entries[i].presetIndex));
    EXPECT_EQ (tail,
               juce::StringArray ({ "Hidden | User | 70", "A | User | 71", "B | User | 72", "C | User | 73",
                                    "Old | User | 74", "Y | User / Archive | 75", "X | User / Live | 76" }));
    EXPECT_FALSE (entries.back().isFactory);
    EXPECT_EQ (library.getPresetMenuOrder().back(), 76);
}

TEST_F (PresetLibraryTest, FilesThatAreNotPresetsAreLeftOutWithoutBlockingOrReadingWithoutBound)
{
    // The "a " prefix makes this file sort first, ahead of the other names.
    writeFile ("a Good.crvpreset", presetJson ("Good"));
    writeFile ("Truncated.crvpreset", presetJson ("Truncated").dropLastCharacters (40));
    writeFile ("ObjectName.crvpreset", R"({"name": {"a": 1}})");
    // 100000 open brackets must be stopped by the nesting limit instead of recursing.
    writeFile ("Nested.crvpreset", juce::String::repeatedString ("[", 100000));
    // Text one name longer than BoundedJson::maxTextBytes, which must be refused as too large.
    writeFile ("Huge.crvpreset",
               "{\"name\": \"" + juce::String::repeatedString ("x", BoundedJson::maxTextBytes) + "\"}");
    // A folder named like a preset file is scanned as a subfolder category, not read as a file.
    writeFile ("Folder.crvpreset/inner.crvpreset", presetJson ("Inner"));
    // A lone 0xE9 byte is Latin-1 and not valid UTF-8, so the file must be refused rather than
    // guessed at.
    const char latin1[] = "{\"name\": \"caf\xe9\"}";
    ASSERT_TRUE (userFolder.getChildFile ("Latin1.crvpreset").replaceWithData (latin1, std::strlen (latin1)));
    // Opening a FIFO for reading with no writer blocks, so the scan must recognise it and skip it
    // as "a FIFO".
    ASSERT_EQ (mkfifo (userFolder.getChildFile ("Fifo.crvpreset").getFullPathName().toRawUTF8(), 0644), 0);
    // Links to character devices that never end must be refused as devices instead of being read.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (userFolder.getChildFile ("Zero.crvpreset"), false));
    ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (userFolder.getChildFile ("Random.json"), false));
    // A link to a good preset file is read like the file itself.
    ASSERT_TRUE (userFolder.getChildFile ("a Good.crvpreset")
                     .createSymbolicLink (userFolder.getChildFile ("b Link.crvpreset"), false));
    // A link whose target does not exist is reported with the system's reason.
    ASSERT_TRUE (
        userFolder.getChildFile ("gone").createSymbolicLink (userFolder.getChildFile ("Dangling.crvpreset"), false));

    PresetLibrary library (presetDir);
    library.loadAllPresets();

    // A link to a preset file is read like the file; the folder is a subfolder category.
    EXPECT_EQ (userNames (library),
               juce::StringArray ({ "Good | User", "Good | User", "Inner | User / Folder.crvpreset" }));

    std::map<juce::String, juce::String> reasons;
    for (const auto& skipped : library.getSkippedFiles())
        reasons[skipped.file.getFileName()] = skipped.reason;

    const std::map<juce::String, juce::String> expected {
        { "Dangling.crvpreset", "No such file" },
        { "Fifo.crvpreset", "a FIFO" },
        { "Huge.crvpreset", "larger than" },
        { "Latin1.crvpreset", "not UTF-8" },
        { "Nested.crvpreset", "nested deeper" },
        { "ObjectName.crvpreset", "\"name\" is not a string" },
        { "Random.json", "a device" },
        { "Truncated.crvpreset", "not JSON" },
        { "Zero.crvpreset", "a device" },
    };
    // Every non-preset file must be skipped, with none missing and none extra.
    ASSERT_EQ (reasons.size(), expected.size());
    for (const auto& [name, reason] : expected)
        EXPECT_TRUE (reasons[name].contains (reason)) << name << ": " << reasons[name];
}

TEST_F (PresetLibraryTest, SavingWritesTheFileListsItAndReturnsItsIndex)
{
    writeFile ("a.json", presetJson ("A"));

    PresetLibrary library (presetDir);
    library.loadAllPresets();

    // The record is marked as factory on purpose, and saving must clear the flag.
    auto record = factoryPresets()[3];
    record.factory = true;
    const auto index = library.saveUserPreset ("Wide Pad", "User", record);

    const auto file = userFolder.getChildFile ("Wide Pad.crvpreset");
    ASSERT_TRUE (file.existsAsFile());
    // The index is the position in the list after the save, and uppercase "W" sorts before
    // lowercase "a" here.
    EXPECT_EQ (index, 70); // "W" sorts before "a" in the path order
    EXPECT_EQ (library.getPreset (index)->name, "Wide Pad");
    EXPECT_EQ (library.getPreset (index)->category, "User");
    EXPECT_FALSE (library.getPreset (index)->factory);
    EXPECT_EQ (library.getPreset (index)->delayTime, record.delayTime);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{'); // no byte-order mark
    const auto text = bytes.toString();
    // The saved file is exactly the writer's text for its own parsed record.
    EXPECT_EQ (text, PresetJson::toJson (PresetJson::parsePresetJson (text)));
    // Every line break in the file is part of a CRLF pair.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    // Saving the same name again replaces the file.
    record.feedback = 0.9f;
    // An empty category saves into the User folder. Reusing the name overwrites the file, and the
    // size stays at 72, so no second entry is added.
    EXPECT_EQ (library.saveUserPreset ("Wide Pad", {}, record), 70);
    EXPECT_EQ (library.size(), 72);
    EXPECT_EQ (library.getPreset (70)->feedback, 0.9f);
    EXPECT_EQ (allFiles(), juce::StringArray ({ "Presets/User/Wide Pad.crvpreset", "Presets/User/a.json" }));

    // An earlier name shifts the saved preset's index.
    EXPECT_EQ (library.saveUserPreset ("0 First", "User", record), 70);
    EXPECT_EQ (library.indexOf ("Wide Pad"), 71);
}

TEST_F (PresetLibraryTest, TypedNamesNeverWriteOutsideTheCategoryFolder)
{
    struct Case
    {
        const char* name;
        const char* fileName;
    };
    // Path separators, drive colons, wildcards, quotes and control characters each become "_".
    // Leading dots are kept, so the result is always a single name inside the folder, such as
    // ".._x".
    const Case cases[] = {
        { "../x", ".._x.crvpreset" },       { "a/b", "a_b.crvpreset" },          { "a\\b", "a_b.crvpreset" },
        { "c:d", "c_d.crvpreset" },         { "q*?\"<>|", "q______.crvpreset" }, { "tab\tname", "tab_name.crvpreset" },
        { ".hidden", ".hidden.crvpreset" }, { "..a", "..a.crvpreset" },
    };

    for (const auto& c : cases)
    {
        // Each case uses a new library and removes the User folder at the end, so allFiles shows
        // only that case's file.
        PresetLibrary library (presetDir);
        const auto index = library.saveUserPreset (c.name, "User", PresetData {});

        EXPECT_EQ (allFiles(), juce::StringArray ("Presets/User/" + juce::String (c.fileName))) << c.name;
        ASSERT_GE (index, 70) << c.name;
        EXPECT_EQ (library.getPreset (index)->name, c.name); // the file keeps the name as typed
        userFolder.deleteRecursively();
    }

    // Names that are empty or made only of dots and spaces are rejected with -1, write no file and
    // add no entry.
    for (const char* rejected : { "", "..", "...", " ", " . ", ". ." })
    {
        PresetLibrary library (presetDir);
        EXPECT_EQ (library.saveUserPreset (rejected, "User", PresetData {}), -1) << "[" << rejected << "]";
        // The factory set is present even without loadAllPresets.
        EXPECT_EQ (library.size(), 70);
        EXPECT_TRUE (allFiles().isEmpty()) << "[" << rejected << "]";
    }
}

TEST_F (PresetLibraryTest, CategoryFoldersAreSanitisedToo)
{
    PresetLibrary library (presetDir);

    // Another category is written beside "User", where the scan does not look.
    EXPECT_EQ (library.saveUserPreset ("P", "../Other", PresetData {}), -1);
    // The file is still written under its sanitised folder name inside Presets, but it is not
    // listed, hence -1.
    EXPECT_EQ (allFiles(), juce::StringArray ("Presets/.._Other/P.crvpreset"));

    // ".." as a category is rejected outright and writes no new file.
    EXPECT_EQ (library.saveUserPreset ("Q", "..", PresetData {}), -1);
    EXPECT_EQ (allFiles().size(), 1);
}

TEST (PresetLibrary, SafeFileNames)
{
    // Letters, spaces and non-ASCII characters are kept. DEL (0x7f) becomes "_" like other control
    // characters, and a name made only of dots becomes empty, which saveUserPreset rejects.
    EXPECT_EQ (PresetLibrary::toSafeFileName ("Wide Pad"), "Wide Pad");
    EXPECT_EQ (PresetLibrary::toSafeFileName (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9"))),
               juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    EXPECT_EQ (PresetLibrary::toSafeFileName ("a\x7f"
                                              "b"),
               "a_b");
    EXPECT_EQ (PresetLibrary::toSafeFileName ("/"), "_");
    EXPECT_EQ (PresetLibrary::toSafeFileName ("..."), "");
}

TEST (PresetLibrary, DefaultDirectoryIsBelowTheHomeFolder)
{
    // The expected location differs per platform, but both are below the user's home folder.
    const auto dir = PresetLibrary::defaultPresetDirectory();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (dir.isAChildOf (home));
#if JUCE_MAC
    EXPECT_EQ (dir.getRelativePathFrom (home), "Library/Audio/Presets/Corvane");
#else
    EXPECT_EQ (dir.getRelativePathFrom (home), ".local/share/Corvane/Presets");
#endif
}
