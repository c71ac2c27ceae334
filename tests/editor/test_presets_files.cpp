// The user preset files on their own: names typed by the user, the folder
// scan, and reading files that may come from anywhere.
#include "editor/Presets.h"
#include "support/PipeWatchdog.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using zev4test::finishesWithoutWaitingOn;

namespace
{
    struct TempFolder
    {
        juce::TemporaryFile temp { "zev4-presets" };
        juce::File dir = temp.getFile();

        TempFolder() { dir.createDirectory(); }
        ~TempFolder() { dir.deleteRecursively(); }

        // Creates any missing parent folders first, so nested paths such as "sub/deep.xml" can be
        // written in one call, and returns the file so a test can pass it straight to the code
        // under test.
        juce::File write (const juce::String& relativePath, const juce::String& text) const
        {
            auto f = dir.getChildFile (relativePath);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text);
            return f;
        }
    };

    // Uses CRLF line endings and an XML declaration before the root, with one PARAM whose value
    // "0.5" is what ReadsAWellFormedFile checks.
    const char* const wellFormedPreset =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<VarnokEQ>\r\n  <PARAM id=\"drive\" value=\"0.5\"/>\r\n</VarnokEQ>\r\n";

    // The sort is case-sensitive, so expected lists are written in byte order: ".hidden.xml" comes
    // before "a.xml" because '.' sorts before any lowercase letter.
    juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (auto& f : files)
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
}

//==============================================================================
struct NameCase
{
    const char* typed;
    const char* expected; // "" means refused
};

// Test output prints each parameter through this. Bytes of 0x80 and above pass through unchanged,
// and a tab, for example, prints as \x09 because of the two-digit padding.
[[maybe_unused]] static void PrintTo (const NameCase& c, std::ostream* os)
{
    // Control characters as escapes, so that test names stay printable.
    *os << "'";
    for (const char* p = c.typed; *p != 0; ++p)
    {
        // The cast keeps bytes above 0x7f positive. Compared as a signed char, a UTF-8 lead byte
        // such as 0xc3 would be negative, fall below 0x20 and be escaped.
        const auto byte = (unsigned char) *p;
        if (byte < 0x20 || byte == 0x7f)
            *os << "\\x" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2);
        else
            *os << *p;
    }
    *os << "'";
}

class SafeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P (SafeNameTest, CleansTypedName)
{
    const auto c = GetParam();
    // Both sides are decoded as UTF-8, so multi-byte names compare as characters rather than as
    // raw bytes.
    EXPECT_EQ (UserPresets::makeSafeName (juce::CharPointer_UTF8 (c.typed)),
               juce::String (juce::CharPointer_UTF8 (c.expected)));
}

// Outer whitespace is trimmed and separators, control bytes and the characters in "C:*?\"<>|" are
// dropped. Dots inside a name are kept, so "../../../etc/passwd" becomes six dots followed by
// "etcpasswd". A name made only of dots or whitespace ends up empty, which means refused.
INSTANTIATE_TEST_SUITE_P (Names, SafeNameTest, ::testing::Values (
    NameCase { "My Preset", "My Preset" },
    NameCase { "Drums #2 (v1.5) - take_3", "Drums #2 (v1.5) - take_3" },
    NameCase { "Gr\xc3\xbc" "n \xe2\x80\x93 s\xc3\xbc\xc3\x9f", "Gr\xc3\xbc" "n \xe2\x80\x93 s\xc3\xbc\xc3\x9f" },
    NameCase { "  Vocal Take  ", "Vocal Take" },
    NameCase { "\t \n ", "" },
    NameCase { "", "" },
    NameCase { "sub/name", "subname" },
    NameCase { "../../../etc/passwd", "......etcpasswd" },
    NameCase { "/ leading", "leading" },
    NameCase { "back\\slash", "backslash" },
    NameCase { "..", "" },
    NameCase { ".", "" },
    NameCase { " ... ", "" },
    NameCase { "/", "" },
    NameCase { "a\x01" "b\x1f" "c\x7f" "d", "abcd" },
    NameCase { "line\nbreak", "linebreak" },
    NameCase { "C:*?\"<>|x", "Cx" },
    NameCase { "~root", "~root" },
    NameCase { ".hidden", ".hidden" },
    NameCase { "preset.xml", "preset.xml" }));

TEST (SafeName, LongNamesAreShortenedOnCharacterBoundaries)
{
    // Matching exactly maxNameBytes copies of "a" shows that the limit counts bytes and that 400
    // is at least that limit.
    const auto ascii = UserPresets::makeSafeName (juce::String::repeatedString ("a", 400));
    EXPECT_EQ (ascii, juce::String::repeatedString ("a", UserPresets::maxNameBytes));

    // A whole pasted text, too.
    const auto pasted = UserPresets::makeSafeName (juce::String::repeatedString ("word ", 200000));
    // The expected result is maxNameBytes / 5 whole copies of "word " with the final space
    // trimmed, so the cut and the trimming both apply.
    EXPECT_EQ (pasted, juce::String::repeatedString ("word ", UserPresets::maxNameBytes / 5).trim());

    // Two bytes per character in UTF-8: never cut in the middle of one.
    const juce::String umlaut (juce::CharPointer_UTF8 ("\xc3\xbc"));
    const auto wide = UserPresets::makeSafeName (juce::String::repeatedString (umlaut, 150));
    EXPECT_EQ (wide, juce::String::repeatedString (umlaut, UserPresets::maxNameBytes / 2));
    // This confirms that the bytes left after the cut form complete UTF-8 sequences, with no lead
    // byte missing its continuation.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (wide.toRawUTF8(), (int) wide.getNumBytesAsUTF8()));
}

//==============================================================================
TEST (PresetFileName, StaysDirectlyInTheFolder)
{
    // The folder is never created. fileForName only builds a path, so no disk access is needed for
    // these checks.
    const juce::File folder ("/tmp/zev4-folder/Presets");

    for (auto* name : { "My Preset", "~root", "..evil", ".hidden", "preset.xml" })
    {
        const auto f = UserPresets::fileForName (folder, name);
        EXPECT_EQ (f.getParentDirectory(), folder) << name;
        EXPECT_EQ (f.getFileName(), juce::String (name) + ".xml") << name;
        EXPECT_EQ (f.getFileNameWithoutExtension(), juce::String (name)) << name;
    }

    // These names are refused rather than cleaned: fileForName returns an empty juce::File(). Even
    // " padded ", which makeSafeName would trim, counts as unsafe here, so callers clean a name
    // first.
    for (auto* unsafe : { "", "..", "a/b", "../x", "/etc/passwd", " padded ", "a\\b" })
        EXPECT_EQ (UserPresets::fileForName (folder, unsafe), juce::File()) << unsafe;
}

//==============================================================================
TEST (PresetScan, ListsOnlyXmlFilesDirectlyInTheFolder)
{
    TempFolder t;
    t.write ("a.xml", wellFormedPreset);
    t.write (".hidden.xml", wellFormedPreset);
    t.write ("notes.txt", "x");
    t.write ("upper.XML", wellFormedPreset);
    t.write ("sub/deep.xml", wellFormedPreset);
    // A directory whose name ends in .xml must still be left out, as must "sub/deep.xml", so the
    // scan looks only at plain files directly inside the folder.
    t.dir.getChildFile ("folder.xml").createDirectory();

    // The extension matches in any case, as the framework's scan does.
    EXPECT_EQ (namesOf (UserPresets::scanFolder (t.dir)), juce::StringArray (".hidden.xml", "a.xml", "upper.XML"));
}

TEST (PresetScan, MissingOrEmptyFolderGivesNothing)
{
    TempFolder t;
    EXPECT_TRUE (UserPresets::scanFolder (t.dir).isEmpty());
    EXPECT_TRUE (UserPresets::scanFolder (t.dir.getChildFile ("missing")).isEmpty());
    // Passing a file instead of a folder also gives an empty list.
    EXPECT_TRUE (UserPresets::scanFolder (t.write ("file.xml", "x")).isEmpty());
}

//==============================================================================
TEST (PresetRead, ReadsAWellFormedFile)
{
    TempFolder t;
    auto xml = UserPresets::readFile (t.write ("p.xml", wellFormedPreset));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VarnokEQ");
    ASSERT_NE (xml->getChildByName ("PARAM"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), "0.5");
}

struct HostileCase
{
    const char* what;
    // A juce::String rather than a char pointer, so the empty case can be written as {} and the
    // nested text can be built at run time.
    juce::String text;
};

[[maybe_unused]] static void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.what; }

class HostilePresetTextTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P (HostilePresetTextTest, IsRefusedWithoutHarm)
{
    TempFolder t;
    // Returning nullptr at all proves the read came back, rather than looping on entities or
    // reading without end.
    EXPECT_EQ (UserPresets::readFile (t.write ("p.xml", GetParam().text)), nullptr) << GetParam().what;
}

namespace
{
    // For depth 100000 this gives 100000 "<a>" tags and 100000 "</a>" tags inside the root,
    // 700,021 characters in all. The text is well-formed, so its refusal cannot come from the
    // syntax.
    juce::String nested (int depth)
    {
        return "<VarnokEQ>" + juce::String::repeatedString ("<a>", depth)
               + juce::String::repeatedString ("</a>", depth) + "</VarnokEQ>";
    }
}

INSTANTIATE_TEST_SUITE_P (Texts, HostilePresetTextTest, ::testing::Values (
    HostileCase { "empty", {} },
    HostileCase { "not XML", "just some words, no markup" },
    HostileCase { "truncated", "<VarnokEQ><PARAM id=\"drive\" value=\"0.5\"" },
    HostileCase { "self-referencing entity",
                  "<!DOCTYPE VarnokEQ [<!ENTITY a \"&a;\">]><VarnokEQ><PARAM id=\"drive\" value=\"&a;\"/></VarnokEQ>" },
    HostileCase { "entity naming another file",
                  "<!DOCTYPE VarnokEQ [<!ENTITY x SYSTEM \"/dev/zero\">]><VarnokEQ><PARAM id=\"drive\" value=\"&x;\"/></VarnokEQ>" },
    HostileCase { "external document type", "<!DOCTYPE VarnokEQ SYSTEM \"/dev/zero\"><VarnokEQ/>" },
    HostileCase { "nested a hundred thousand deep", nested (100000) }));

TEST (PresetRead, RefusesWhatIsNotARegularFileOfPresetSize)
{
    TempFolder t;

    auto folder = t.dir.getChildFile ("folder.xml");
    folder.createDirectory();
    EXPECT_EQ (UserPresets::readFile (folder), nullptr);

    EXPECT_EQ (UserPresets::readFile (t.dir.getChildFile ("vanished.xml")), nullptr);

    // A preset that would load, but far larger than any preset.
    auto big = t.write ("big.xml", "<VarnokEQ>" + juce::String::repeatedString (" ", (int) UserPresets::maxFileBytes)
                                   + "<PARAM id=\"drive\" value=\"0.5\"/></VarnokEQ>");
    EXPECT_EQ (UserPresets::readFile (big), nullptr);

    // Unreadable.
    auto locked = t.write ("locked.xml", wellFormedPreset);
    locked.setReadOnly (true);
    // chmod to 0 clears every permission bit, including the owner's read bit.
    chmod (locked.getFullPathName().toRawUTF8(), 0);
    if (geteuid() != 0) // root reads it anyway
    {
        EXPECT_EQ (UserPresets::readFile (locked), nullptr);
    }
    // Owner read and write are given back before the TempFolder destructor removes the folder.
    chmod (locked.getFullPathName().toRawUTF8(), 0600);
}

// What stands in the folder under a preset's name may be no file at all.
struct SpecialEntryCase
{
    const char* what;
    // Builds the entry at the given path. It also receives the folder so that link targets can be
    // placed beside the entry.
    std::function<void (const juce::File& entry, const TempFolder&)> make;
};

[[maybe_unused]] static void PrintTo (const SpecialEntryCase& c, std::ostream* os) { *os << c.what; }

class SpecialPresetEntryTest : public ::testing::TestWithParam<SpecialEntryCase> {};

TEST_P (SpecialPresetEntryTest, IsRefusedWithoutWaiting)
{
    TempFolder t;
    const auto entry = t.dir.getChildFile ("entry.xml");
    GetParam().make (entry, t);
    // An ASSERT inside the make lambda returns only from the lambda, so this line stops the test
    // when the setup failed.
    ASSERT_TRUE (entry.exists() || entry.isSymbolicLink());

    std::unique_ptr<juce::XmlElement> xml;
    // The lambda captures xml by reference, so the result is still there to check after
    // finishesWithoutWaitingOn returns.
    EXPECT_TRUE (finishesWithoutWaitingOn (entry, [&] { xml = UserPresets::readFile (entry); })) << "waited for a writer";
    EXPECT_EQ (xml, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Entries, SpecialPresetEntryTest, ::testing::Values (
    // Opening a pipe that nobody writes to waits forever, unless told not to.
    SpecialEntryCase { "pipe", [] (const juce::File& e, const TempFolder&)
                               { ASSERT_EQ (mkfifo (e.getFullPathName().toRawUTF8(), 0600), 0); } },
    // A link leads out of the folder, wherever it points: even to a preset.
    SpecialEntryCase { "link to a preset", [] (const juce::File& e, const TempFolder& folder)
                                           { ASSERT_TRUE (folder.write ("elsewhere/real.txt", wellFormedPreset).createSymbolicLink (e, false)); } },
    SpecialEntryCase { "link to a pipe", [] (const juce::File& e, const TempFolder& folder)
                                         {
                                             const auto pipe = folder.dir.getChildFile ("elsewhere.pipe");
                                             ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
                                             ASSERT_TRUE (pipe.createSymbolicLink (e, false));
                                         } },
    SpecialEntryCase { "link to an endless device", [] (const juce::File& e, const TempFolder&)
                                                    { ASSERT_EQ (symlink ("/dev/zero", e.getFullPathName().toRawUTF8()), 0); } }),
    [] (const auto& p) { return juce::String (p.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST (PresetRead, ClosesEveryFileItOpens)
{
    TempFolder t;
    const auto good = t.write ("good.xml", wellFormedPreset);
    const auto notXml = t.write ("words.xml", "no markup");
    // One byte over the limit, so this file is refused before reading.
    const auto big = t.write ("big.xml", juce::String::repeatedString ("x", (int) UserPresets::maxFileBytes + 1));

    const auto openDescriptors = []
    {
        // Counts the entries in /proc/self/fd, one per open descriptor. The listing's own
        // descriptor is counted the same way both times, so it does not change the comparison.
        return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    };

    const int before = openDescriptors();

    for (int round = 0; round < 20; ++round)
    {
        EXPECT_NE (UserPresets::readFile (good), nullptr);

        // Refused after reading, before reading, and after opening (a folder).
        for (const auto& refused : { notXml, big, t.dir })
            EXPECT_EQ (UserPresets::readFile (refused), nullptr) << refused.getFileName();
    }

    // Each round makes three refused reads, so a descriptor leaked on any one refusal path would
    // raise the count by at least 20.
    EXPECT_EQ (openDescriptors(), before);
}

//==============================================================================
TEST (PresetWrite, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    TempFolder t;
    auto target = UserPresets::fileForName (t.dir, "Take");
    target.replaceWithText ("old contents");

    juce::XmlElement xml ("VarnokEQ");
    xml.createNewChildElement ("PARAM")->setAttribute ("id", "drive");
    ASSERT_TRUE (UserPresets::writeFile (xml, target));

    auto back = UserPresets::readFile (target);
    ASSERT_NE (back, nullptr);
    // With false as the second argument, attribute order must match too. The recursive listing
    // after it shows that any temporary file used while writing is gone.
    EXPECT_TRUE (back->isEquivalentTo (&xml, false));
    EXPECT_EQ (namesOf (t.dir.findChildFiles (juce::File::findFilesAndDirectories, true)), juce::StringArray ("Take.xml"));
}

TEST (PresetWrite, FailureLeavesNothingBehind)
{
    TempFolder t;
    juce::XmlElement xml ("VarnokEQ");

    // The missing parent folder is not created, so the write fails. A default juce::File() has no
    // path at all.
    EXPECT_FALSE (UserPresets::writeFile (xml, t.dir.getChildFile ("missing").getChildFile ("x.xml")));
    EXPECT_FALSE (UserPresets::writeFile (xml, juce::File()));
    // Neither the missing folder nor any partly written file may be left in the temporary folder.
    EXPECT_TRUE (t.dir.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}
