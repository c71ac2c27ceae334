// Presets in the editor: built-in ones, the preset menu, saving through the
// dialog and loading user presets, including files from elsewhere.
#include "support/HeaderTestSupport.h"
#include "support/PipeWatchdog.h"

#include "editor/Presets.h"
#include "engine/Parameters.h"

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace zev4test;

namespace
{
    // The nine parameters a built-in preset sets, in the order it sets them.
    const std::vector<std::string> presetParameters {
        ParamIDs::xavLowFreq, ParamIDs::xavLowBoost, ParamIDs::xavLowCut, ParamIDs::xavHighFreq, ParamIDs::xavAttenSel,
        ParamIDs::xavHighBoost, ParamIDs::xavHighCut, ParamIDs::xavHighBw, ParamIDs::drive };

    // Same order as presetParameters. Choice parameters are held as indices, so their expected
    // value is the index cast to float.
    std::vector<float> presetValues (const FactoryPreset& p)
    {
        return { (float) p.lowFreqIndex, p.lowBoost, p.lowCut, (float) p.highFreqIndex, (float) p.attenSelIndex,
                 p.highBoost, p.highCut, p.highBw, p.driveAmount };
    }

    // Every parameter change the processor reports to its host, in order.
    struct HostRecorder : juce::AudioProcessorListener
    {
        // Listens from construction until destruction, so only changes made while a recorder is in
        // scope are logged.
        explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // Turns the index the processor reports into the parameter's ID; a parameter that is
            // not a ranged one is skipped.
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
                changedIds.push_back (p->paramID.toStdString());
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        std::vector<std::string> changedIds;
    };

    // Linear search over the nine IDs.
    bool isPresetParameter (const char* id)
    {
        return std::find (presetParameters.begin(), presetParameters.end(), id) != presetParameters.end();
    }

    juce::StringArray folderContents (const juce::File& folder)
    {
        juce::StringArray names;
        // Searches recursively and includes folders, so a stray subfolder or a file written deeper
        // also shows up.
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
            names.add (f.getRelativePathFrom (folder));
        // Sorted case-sensitively, so the comparison does not depend on the order the file system
        // returns entries in.
        names.sort (false);
        return names;
    }
}

//==============================================================================
class FactoryPresetTest : public HeaderEditorTest,
                          public ::testing::WithParamInterface<int> {};

TEST_P (FactoryPresetTest, SetsItsNineParametersInOrderAndLeavesTheOthers)
{
    const int index = GetParam();
    const auto& preset = factoryPresets[index];
    // Stops the editor's timer, so no timer callback runs between the steps below.
    editor->stopTimer();

    // Every parameter away from its default.
    for (auto* id : ParamIDs::all)
    {
        auto* p = processor.apvts.getParameter (id);
        // Going from 0.77 to a real value and back lands on a value each parameter can hold, so
        // the later exact comparisons with before are not thrown off by snapping.
        p->setValueNotifyingHost (p->convertTo0to1 (p->convertFrom0to1 (0.77f)));
    }

    // Oversampling set away from its defaults, to show that a factory preset leaves it alone.
    processor.osFactor = 4;
    processor.highQuality = true;

    std::map<std::string, float> before;
    for (auto* id : ParamIDs::all)
        before[id] = value (id);

    // Installed only after the set-up, so it records the preset load and nothing else.
    HostRecorder host (processor);
    editor->loadFactoryPreset (index);

    // The exact IDs in the exact order: no extra parameter, none repeated, none missing.
    EXPECT_EQ (host.changedIds, presetParameters);
    EXPECT_EQ (editor->currentPresetIndex, index);
    EXPECT_EQ (editor->currentPresetName, preset.presetName);

    const auto expected = presetValues (preset);
    for (size_t i = 0; i < presetParameters.size(); ++i)
        EXPECT_NEAR (value (presetParameters[i].c_str()), expected[i], 1.0e-6f) << presetParameters[i];

    for (auto* id : ParamIDs::all)
        EXPECT_TRUE (isPresetParameter (id) || value (id) == before[id]) << id;

    EXPECT_EQ (processor.osFactor, 4);
    EXPECT_TRUE (processor.highQuality);
}

// Runs the test for factory indices 0 and 4.
INSTANTIATE_TEST_SUITE_P (DefaultAndBassPunch, FactoryPresetTest, ::testing::Values (0, 4));

TEST_F (HeaderEditorTest, BassPunchAndDefaultShowTheirChoicesAsLabelled)
{
    // Index 4 sets the low boost to 5 and the cut to 4, and its low frequency choice must read as
    // labelled.
    editor->loadFactoryPreset (4);
    EXPECT_EQ (value (ParamIDs::xavLowBoost), 5.0f);
    EXPECT_EQ (value (ParamIDs::xavLowCut), 4.0f);
    EXPECT_EQ (processor.apvts.getParameter (ParamIDs::xavLowFreq)->getCurrentValueAsText(), "60 Hz");

    editor->loadFactoryPreset (0);
    EXPECT_EQ (processor.apvts.getParameter (ParamIDs::xavLowFreq)->getCurrentValueAsText(), "20 Hz");
    EXPECT_EQ (processor.apvts.getParameter (ParamIDs::xavHighFreq)->getCurrentValueAsText(), "3k");
    EXPECT_EQ (processor.apvts.getParameter (ParamIDs::xavAttenSel)->getCurrentValueAsText(), "5k");
}

// The first load already sets the values, so the second changes nothing, yet the host must still
// hear all nine in order.
TEST_F (HeaderEditorTest, LoadingAPresetThatIsAlreadySetStillTellsTheHostAllNine)
{
    editor->loadFactoryPreset (0);
    HostRecorder host (processor);
    editor->loadFactoryPreset (0);
    EXPECT_EQ (host.changedIds, presetParameters);
}

TEST_F (HeaderEditorTest, FactoryPresetIndexIsClamped)
{
    // Indices below 0 load 0, and those above 9 load 9, the last of the ten.
    const std::pair<int, int> cases[] = { { -3, 0 }, { -1, 0 }, { 9, 9 }, { 10, 9 }, { 12, 9 } };

    for (auto [asked, loaded] : cases)
    {
        editor->loadFactoryPreset (asked);
        EXPECT_EQ (editor->currentPresetIndex, loaded) << asked;
        EXPECT_EQ (editor->currentPresetName, factoryPresets[loaded].presetName) << asked;
    }

    // The last case loaded index 9.
    EXPECT_EQ (editor->currentPresetName, "Master Warm");
}

// The nine changes form one undo step named after the preset, and undoing it puts every one back
// to its default.
TEST_F (HeaderEditorTest, AFactoryPresetIsOneNamedUndoStep)
{
    editor->stopTimer();
    editor->loadFactoryPreset (4);
    processor.apvts.copyState(); // hands the changes to the undo manager

    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Preset: Bass Punch");
    ASSERT_TRUE (processor.undoManager.undo());

    for (auto& id : presetParameters)
    {
        auto* p = processor.apvts.getParameter (id);
        // An exact comparison, so the undo must restore each default exactly.
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
    }
}

TEST_F (HeaderEditorTest, LoadingAFactoryPresetRepaintsTheWindow)
{
    // The probe counts repaints of the whole editor.
    auto& probe = RepaintProbe::installOn (*editor);
    editor->loadFactoryPreset (6);
    EXPECT_GT (probe.wholeRepaints, 0);
}

//==============================================================================
TEST_F (HeaderEditorTest, PresetMenuWithAnEmptyFolderHasOnlyTheFactorySection)
{
    // Index 6 is the seventh entry, which the menu marks with a trailing star.
    editor->loadFactoryPreset (6);

    // A header line, then ten entries numbered from 1; with no user files, nothing follows.
    EXPECT_EQ (describeMenu (editor->createPresetMenu()), (std::vector<std::string> {
        "[Factory]", "1 Default", "2 Vocal Air", "3 Vocal Warm", "4 Guitar Bright", "5 Bass Punch",
        "6 Bass Tight", "7 Drum Bus *", "8 Mix Bus Glue", "9 Master Air", "10 Master Warm" }));
}

TEST_F (HeaderEditorTest, PresetMenuListsTheFolderAsItIsWhenOpened)
{
    // Written after the editor's first scan: the menu must scan again.
    presetFile ("Drum Bus.xml").replaceWithText ("<VarnokEQ/>");
    // Of these, only the two XML files are expected in the list: the text file, the directory with
    // an XML name and the file in a subfolder are all left out.
    presetFile ("Late Night.xml").replaceWithText ("<VarnokEQ/>");
    presetFile ("notes.txt").replaceWithText ("x");
    presetFile ("folder.xml").createDirectory();
    presetFile ("sub").getChildFile ("deep.xml").create();
    // The ticked factory name matches one user file's name, so the star follows the name and both
    // entries get one.
    editor->loadFactoryPreset (6); // "Drum Bus", as is one user preset

    auto lines = describeMenu (editor->createPresetMenu());
    ASSERT_EQ (editor->presets.userPresets.size(), 2);

    // The header and ten factory entries come first.
    const std::vector<std::string> factory (lines.begin(), lines.begin() + 11);
    EXPECT_EQ (factory[7], "7 Drum Bus *");

    std::vector<std::string> user (lines.begin() + 11, lines.end());
    ASSERT_EQ (user.size(), 4u);
    EXPECT_EQ (user[0], "---");
    EXPECT_EQ (user[1], "[User]");

    // The scan's order is the file system's: find each by its ID.
    const auto lineFor = [&] (const char* fileName) { return std::to_string (1000 + indexOfUserPreset (fileName)); };
    std::vector<std::string> items (user.begin() + 2, user.end());
    std::sort (items.begin(), items.end());
    std::vector<std::string> expected { lineFor ("Drum Bus.xml") + " Drum Bus *", lineFor ("Late Night.xml") + " Late Night" };
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (items, expected);

    // And gone again once the files are.
    presetFile ("Drum Bus.xml").deleteFile();
    presetFile ("Late Night.xml").deleteFile();
    // With both files gone, only the eleven factory lines remain.
    EXPECT_EQ (describeMenu (editor->createPresetMenu()).size(), 11u);
}

TEST_F (HeaderEditorTest, PresetMenuResultsOutsideItsItemsDoNothing)
{
    presetFile ("Only.xml").replaceWithText ("<VarnokEQ><PARAM id=\"drive\" value=\"0.9\"/></VarnokEQ>");
    // Scans the folder so Only.xml takes menu result 1000.
    editor->createPresetMenu();
    editor->loadFactoryPreset (3);
    const auto state = processor.apvts.copyState();
    auto& probe = RepaintProbe::installOn (*editor);

    // 0 is a dismissed menu, 11 is past the ten factory entries, 500 and 999 fall between the
    // sections, 1001 is past the single user preset, and -1 is negative. None of them may change
    // the state, the name or the window.
    for (int result : { 0, 11, 500, 999, 1001, -1 })
        editor->presetMenuResult (result);

    EXPECT_TRUE (processor.apvts.copyState().isEquivalentTo (state));
    EXPECT_EQ (editor->currentPresetName, "Guitar Bright");
    EXPECT_EQ (probe.wholeRepaints, 0);

    // Result n loads factory index n - 1, so 2 loads index 1.
    editor->presetMenuResult (2);
    EXPECT_EQ (editor->currentPresetName, "Vocal Air");
}

//==============================================================================
class SaveDialogTest : public HeaderEditorTest
{
protected:
    // Types a name in the open dialog and presses a key, as a person would.
    void typeAndPress (const juce::String& name, juce::KeyPress key)
    {
        // A failed assertion here only returns from this helper; the caller goes on.
        ASSERT_NE (editor->saveDialog, nullptr);
        editor->saveDialog->getTextEditor ("name")->setText (name);
        // The key goes to the dialog, whose buttons own Return and Escape as shortcuts.
        static_cast<juce::Component&> (*editor->saveDialog).keyPressed (key);
        // The dialog's result arrives asynchronously, so messages are pumped until the editor has
        // let the dialog go.
        EXPECT_TRUE (pumpUntil ([this] { return editor->saveDialog == nullptr; })) << "the dialog stays open";
    }

    void save (const juce::String& name)
    {
        editor->showSaveDialog();
        typeAndPress (name, juce::KeyPress (juce::KeyPress::returnKey));
    }
};

TEST_F (SaveDialogTest, DialogAsksForANameWithSaveAndCancel)
{
    editor->showSaveDialog();
    auto* dialog = editor->saveDialog.get();
    ASSERT_NE (dialog, nullptr);

    EXPECT_EQ (dialog->getName(), "Save Preset");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    ASSERT_NE (dialog->getTextEditor ("name"), nullptr);
    // The name field starts with the text "My Preset" and shows what is typed.
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "My Preset");
    EXPECT_EQ (dialog->getTextEditor ("name")->getPasswordCharacter(), 0);

    std::map<std::string, juce::TextButton*> buttons;
    for (auto* child : dialog->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons[b->getButtonText().toStdString()] = b;

    ASSERT_EQ (buttons.size(), 2u);
    ASSERT_TRUE (buttons.count ("Save") && buttons.count ("Cancel"));
    // Save ends the dialog with result 1 and Cancel with 0; the later checks send these results
    // directly.
    EXPECT_EQ (buttons["Save"]->getCommandID(), 1);
    EXPECT_EQ (buttons["Cancel"]->getCommandID(), 0);
    EXPECT_TRUE (buttons["Save"]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (buttons["Cancel"]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (SaveDialogTest, SaveThenLoadRoundTripsEveryParameter)
{
    // Stops the timer so that no timer callback runs during the test.
    editor->stopTimer();
    setValue (ParamIDs::xavLowBoost, 3.5f);
    setValue (ParamIDs::vuxMid1Boost, 6.0f);
    setValue (ParamIDs::outputGain, -4.5f);
    setValue (ParamIDs::drive, 0.4f);
    setValue (ParamIDs::bypass, 1.0f);
    processor.osFactor = 8;
    processor.highQuality = true;

    // Taken before the save; the file must hold exactly this text, and the state must come back to
    // it after the reload.
    const auto expectedBytes = processor.apvts.copyState().createXml()->toString();
    // The spaces around the name are trimmed, both for the file name and for the current preset
    // name.
    save ("  Round Trip  ");

    EXPECT_EQ (editor->saveDialog, nullptr);
    EXPECT_EQ (editor->currentPresetName, "Round Trip");
    EXPECT_EQ (folderContents (editor->presets.presetFolder), juce::StringArray ("Round Trip.xml"));

    // The framework's XML text: declaration, CR LF line ends, the tree with
    // every parameter and nothing about the oversampling.
    const auto file = presetFile ("Round Trip.xml");
    EXPECT_EQ (file.loadFileAsString(), expectedBytes);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VarnokEQ>\r\n"));

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VarnokEQ");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    juce::StringArray ids;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (param->getStringAttribute ("id"));
    ids.sort (false);
    // All 21 parameter IDs, each written once.
    juce::StringArray allIds (ParamIDs::all, 21);
    allIds.sort (false);
    EXPECT_EQ (ids, allIds);

    // Elsewhere, then back through the preset menu.
    editor->loadFactoryPreset (9);
    setValue (ParamIDs::vuxMid1Boost, 0.0f);
    setValue (ParamIDs::outputGain, 0.0f);
    setValue (ParamIDs::bypass, 0.0f);
    // Oversampling changed after the save must survive the reload, since the file does not carry
    // it.
    processor.osFactor = 2;

    auto lines = describeMenu (editor->createPresetMenu());
    EXPECT_EQ (lines.back(), "1000 Round Trip");
    editor->presetMenuResult (1000);

    EXPECT_EQ (editor->currentPresetName, "Round Trip");
    // A user preset leaves the factory index where it was.
    EXPECT_EQ (editor->currentPresetIndex, 9);
    EXPECT_EQ (value (ParamIDs::xavLowBoost), 3.5f);
    EXPECT_EQ (value (ParamIDs::vuxMid1Boost), 6.0f);
    EXPECT_EQ (value (ParamIDs::outputGain), -4.5f);
    EXPECT_NEAR (value (ParamIDs::drive), 0.4f, 1.0e-6f);
    EXPECT_EQ (value (ParamIDs::bypass), 1.0f);
    EXPECT_EQ (processor.osFactor, 2);
    EXPECT_FALSE (processor.undoManager.canUndo());
    // Same text as before the save even though oversampling was 8 then and is 2 now, which shows
    // it is not in the tree.
    EXPECT_EQ (processor.apvts.copyState().createXml()->toString(), expectedBytes);
}

struct SaveNameCase
{
    const char* typed;
    // The name the preset should be saved under, in UTF-8.
    const char* savedAs;    // nullptr: nothing is saved
};

// Lets the framework print a failing case by its typed name.
[[maybe_unused]] static void PrintTo (const SaveNameCase& c, std::ostream* os)
{
    *os << "'" << c.typed << "'";
}

class SaveNameTest : public SaveDialogTest,
                     public ::testing::WithParamInterface<SaveNameCase> {};

TEST_P (SaveNameTest, NameDecidesTheFileWhichStaysInTheFolder)
{
    const auto c = GetParam();
    editor->loadFactoryPreset (3);
    // The typed text is read as UTF-8.
    save (juce::CharPointer_UTF8 (c.typed));

    EXPECT_EQ (editor->saveDialog, nullptr);

    if (c.savedAs == nullptr)
    {
        EXPECT_TRUE (folderContents (editor->presets.presetFolder).isEmpty());
        EXPECT_EQ (editor->currentPresetName, "Guitar Bright");
    }
    else
    {
        const juce::String name (juce::CharPointer_UTF8 (c.savedAs));
        EXPECT_EQ (folderContents (editor->presets.presetFolder), juce::StringArray (name + ".xml"));
        EXPECT_EQ (editor->currentPresetName, name);

        // The menu lists it, ticked, under the name it was saved as.
        EXPECT_EQ (describeMenu (editor->createPresetMenu()).back(), "1000 " + name.toStdString() + " *");
    }

    // Nothing anywhere else in the configuration home.
    EXPECT_EQ (folderContents (home.folder()).size(),
               3 + folderContents (editor->presets.presetFolder).size()); // Brimlex, ZEV-4, Presets
}

// The name is trimmed and stripped of slashes and tabs. A name that is empty, only spaces, a lone
// slash or "..", saves nothing. "../../escape" loses its slashes and keeps its dots, becoming
// "....escape".
INSTANTIATE_TEST_SUITE_P (Names, SaveNameTest, ::testing::Values (
    SaveNameCase { "Late Night", "Late Night" },
    SaveNameCase { "  Padded  ", "Padded" },
    SaveNameCase { "     ", nullptr },
    SaveNameCase { "", nullptr },
    SaveNameCase { "..", nullptr },
    SaveNameCase { "/", nullptr },
    SaveNameCase { "sub/name", "subname" },
    SaveNameCase { "../../escape", "....escape" },
    SaveNameCase { "~root", "~root" },
    SaveNameCase { "Tab\there", "Tabhere" }));

TEST_F (SaveDialogTest, SavingAnExistingNameReplacesItsFile)
{
    setValue (ParamIDs::xavLowBoost, 1.0f);
    save ("Take");
    setValue (ParamIDs::xavLowBoost, 7.0f);
    // The second save with the same name overwrites the first file rather than adding a second
    // one.
    save ("Take");

    EXPECT_EQ (folderContents (editor->presets.presetFolder), juce::StringArray ("Take.xml"));
    const auto xml = juce::XmlDocument::parse (presetFile ("Take.xml"));
    ASSERT_NE (xml, nullptr);
    // The file holds the second value, 7, not the first.
    EXPECT_EQ (xml->getChildByAttribute ("id", ParamIDs::xavLowBoost)->getDoubleAttribute ("value"), 7.0);
}

TEST_F (SaveDialogTest, CancelAndEscapeWriteNothing)
{
    editor->loadFactoryPreset (2);

    const auto expectNothingSaved = [this]
    {
        EXPECT_EQ (editor->saveDialog, nullptr);
        EXPECT_TRUE (folderContents (editor->presets.presetFolder).isEmpty());
        EXPECT_EQ (editor->currentPresetName, "Vocal Warm");
    };

    editor->showSaveDialog();
    // Escape closes the dialog as Cancel would.
    typeAndPress ("Never", juce::KeyPress (juce::KeyPress::escapeKey));
    expectNothingSaved();

    editor->showSaveDialog();
    editor->saveDialog->getTextEditor ("name")->setText ("Never");
    // triggerClick acts asynchronously, which is why messages are pumped below until the dialog is
    // gone.
    for (auto* child : editor->saveDialog->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == "Cancel")
            b->triggerClick();
    pumpUntil ([this] { return editor->saveDialog == nullptr; });
    expectNothingSaved();
}

TEST_F (SaveDialogTest, AResultArrivingAfterTheWindowClosedDoesNothing)
{
    editor->showSaveDialog();
    editor->saveDialog->getTextEditor ("name")->setText ("Orphan");
    // Queues the Save result; it is delivered only once messages are pumped, after the editor is
    // gone.
    editor->saveDialog->exitModalState (1); // "Save", delivered later

    // Copied out first, since the editor is destroyed next.
    const auto folder = editor->presets.presetFolder;
    editor.reset();
    pumpMessages (200);

    // The late result wrote nothing.
    EXPECT_TRUE (folderContents (folder).isEmpty());
}

TEST_F (SaveDialogTest, AReplacedDialogsLateResultLeavesTheNewOneOpen)
{
    editor->showSaveDialog();
    // The first dialog's Cancel result arrives after the second has opened, and the second must
    // stay open and modal.
    editor->showSaveDialog(); // the first is deleted, and sends its 0 later
    pumpMessages (200);

    ASSERT_NE (editor->saveDialog, nullptr);
    EXPECT_TRUE (editor->saveDialog->isCurrentlyModal());

    // The second dialog still saves normally.
    typeAndPress ("Second", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (folderContents (editor->presets.presetFolder), juce::StringArray ("Second.xml"));
}

// The ways a save can fail for root as well as for a user: the folder is
// gone, or something that is not a folder stands in its place.
class FailedSaveTest : public SaveDialogTest,
                       public ::testing::WithParamInterface<bool> {};

TEST_P (FailedSaveTest, KeepsTheNameRescansAndSaysWhere)
{
    const bool fileInPlaceOfFolder = GetParam();
    presetFile ("Earlier.xml").replaceWithText ("<VarnokEQ/>");
    // Scans now, so the list holds one entry and the rescan after the failed save can be seen to
    // empty it.
    editor->refreshUserPresetList();
    ASSERT_EQ (editor->presets.userPresets.size(), 1);
    editor->loadFactoryPreset (6);

    // Removed entirely; the failed save must not recreate it.
    editor->presets.presetFolder.deleteRecursively();
    if (fileInPlaceOfFolder)
    {
        // A plain file now stands at the folder's path.
        ASSERT_TRUE (editor->presets.presetFolder.replaceWithText ("not a folder"));
    }

    auto& probe = RepaintProbe::installOn (*editor);
    save ("Nowhere");

    // A failed save keeps the name of the preset loaded before, index 6.
    EXPECT_EQ (editor->currentPresetName, "Drum Bus");
    EXPECT_TRUE (editor->presets.userPresets.isEmpty()); // scanned again
    EXPECT_GT (probe.wholeRepaints, 0);
    EXPECT_EQ (editor->presets.presetFolder.existsAsFile(), fileInPlaceOfFolder);
    // Only the parent folders remain, plus the plain file when one stands in the folder's place.
    EXPECT_EQ (folderContents (home.folder()),
               juce::StringArray::fromTokens (fileInPlaceOfFolder ? "Brimlex,Brimlex/ZEV-4,Brimlex/ZEV-4/Presets"
                                                                  : "Brimlex,Brimlex/ZEV-4", ",", ""));

    // A message box, modal and on screen, names the file that was not written.
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr) << "nothing tells the user";
    EXPECT_TRUE (box->isShowing());
    EXPECT_EQ (box->getName(), "Preset Not Saved");
    EXPECT_TRUE (box->getDescription().contains ("could not be saved")) << box->getDescription();
    EXPECT_TRUE (box->getDescription().contains (presetFile ("Nowhere.xml").getFullPathName())) << box->getDescription();

    // It goes with its button, like any message box.
    box->exitModalState (0);
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}

INSTANTIATE_TEST_SUITE_P (Causes, FailedSaveTest, ::testing::Values (false, true),
                          [] (const auto& p) { return p.param ? std::string ("FileInPlaceOfFolder") : std::string ("FolderRemoved"); });

TEST_F (SaveDialogTest, ASuccessfulSaveShowsNoMessage)
{
    save ("Fine");
    EXPECT_EQ (editor->currentPresetName, "Fine");
    // No modal component is left once a save succeeds.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

//==============================================================================
class UserPresetLoadTest : public HeaderEditorTest
{
protected:
    // Every test starts from index 5 with the output gain changed and one undo step on record.
    UserPresetLoadTest()
    {
        editor->stopTimer();
        editor->loadFactoryPreset (5);
        setValue (ParamIDs::outputGain, 2.0f);
        // Copying the state hands the gain change to the undo manager, as the first test notes.
        processor.apvts.copyState(); // something to undo
    }

    // Writes a file into the preset folder and chooses it from the menu.
    void loadFromMenu (const juce::String& fileName)
    {
        // Scans the folder, so the file just written gets an index in the list.
        editor->createPresetMenu();
        const int index = indexOfUserPreset (fileName);
        ASSERT_GE (index, 0) << fileName;
        // User entries are numbered 1000 plus their index.
        editor->presetMenuResult (1000 + index);
    }
};

struct BadFileCase
{
    const char* what;
    juce::String text;
};

[[maybe_unused]] static void PrintTo (const BadFileCase& c, std::ostream* os) { *os << c.what; }

class BadUserPresetTest : public UserPresetLoadTest,
                          public ::testing::WithParamInterface<BadFileCase> {};

TEST_P (BadUserPresetTest, ChangesNothingAtAll)
{
    // The name stays listed, since it is an XML file, but its contents must be refused.
    presetFile ("Bad.xml").replaceWithText (GetParam().text);

    const auto state = processor.apvts.copyState();
    const auto undoDescription = processor.undoManager.getUndoDescription();
    auto& probe = RepaintProbe::installOn (*editor);

    loadFromMenu ("Bad.xml");

    // The state, the preset name and index, the undo history and the window all stay exactly as
    // they were.
    EXPECT_TRUE (processor.apvts.copyState().isEquivalentTo (state));
    EXPECT_EQ (editor->currentPresetName, "Bass Tight");
    EXPECT_EQ (editor->currentPresetIndex, 5);
    EXPECT_TRUE (processor.undoManager.canUndo());
    EXPECT_EQ (processor.undoManager.getUndoDescription(), undoDescription);
    EXPECT_EQ (probe.wholeRepaints, 0);
}

// Unparseable text, an empty file, a different root tag, an unclosed root, an entity that refers
// to itself and a hundred thousand nested elements must each be refused.
INSTANTIATE_TEST_SUITE_P (Files, BadUserPresetTest, ::testing::Values (
    BadFileCase { "not XML", "these are not the presets you are looking for" },
    BadFileCase { "empty", {} },
    BadFileCase { "another root", "<OtherPlugin><PARAM id=\"drive\" value=\"1\"/></OtherPlugin>" },
    BadFileCase { "unterminated", "<VarnokEQ><PARAM id=\"drive\" value=\"1\"/>" },
    BadFileCase { "entity bomb", "<!DOCTYPE VarnokEQ [<!ENTITY a \"&a;&a;\">]><VarnokEQ><PARAM id=\"drive\" value=\"&a;\"/></VarnokEQ>" },
    BadFileCase { "deep nesting", "<VarnokEQ>" + juce::String::repeatedString ("<a>", 100000) + "</VarnokEQ>" }),
    [] (const auto& p) { return juce::String (p.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST_F (UserPresetLoadTest, AFileThatVanishedSinceTheMenuOpenedChangesNothing)
{
    presetFile ("Gone.xml").replaceWithText ("<VarnokEQ><PARAM id=\"drive\" value=\"1\"/></VarnokEQ>");
    editor->createPresetMenu();
    presetFile ("Gone.xml").deleteFile();

    const auto state = processor.apvts.copyState();
    // The index still comes from the scan made while the file existed.
    editor->presetMenuResult (1000 + indexOfUserPreset ("Gone.xml"));
    EXPECT_TRUE (processor.apvts.copyState().isEquivalentTo (state));
    EXPECT_EQ (editor->currentPresetName, "Bass Tight");
}

// Both are listed, since neither is a folder; choosing one must neither hang
// the host's main thread nor load what lies elsewhere.
class SpecialUserPresetTest : public UserPresetLoadTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P (SpecialUserPresetTest, ChoosingItChangesNothingAndNeverWaits)
{
    // A named pipe blocks a reader until a writer appears; a link points outside the preset
    // folder.
    const bool pipe = GetParam();
    const auto entry = presetFile ("Special.xml");

    if (pipe)
    {
        // Read and write for the owner only.
        ASSERT_EQ (mkfifo (entry.getFullPathName().toRawUTF8(), 0600), 0);
    }
    else
    {
        const auto elsewhere = home.folder().getChildFile ("elsewhere.xml");
        ASSERT_TRUE (elsewhere.replaceWithText ("<VarnokEQ><PARAM id=\"drive\" value=\"0.9\"/></VarnokEQ>"));
        // Makes the preset entry a symbolic link to the file outside; false leaves any existing
        // entry alone.
        ASSERT_TRUE (elsewhere.createSymbolicLink (entry, false));
    }

    const auto state = processor.apvts.copyState();
    // Fails if the load waits on the entry.
    EXPECT_TRUE (finishesWithoutWaitingOn (entry, [this] { loadFromMenu ("Special.xml"); })) << "waited for a writer";

    // The linked file's drive of 0.9 must not have been loaded.
    EXPECT_TRUE (processor.apvts.copyState().isEquivalentTo (state));
    EXPECT_EQ (editor->currentPresetName, "Bass Tight");
    EXPECT_TRUE (processor.undoManager.canUndo());
}

INSTANTIATE_TEST_SUITE_P (Entries, SpecialUserPresetTest, ::testing::Values (true, false),
                          [] (const auto& p) { return p.param ? std::string ("Pipe") : std::string ("Link"); });

// Named parameters are set, unnamed ones keep their values, unknown IDs are ignored, and the undo
// history is cleared.
TEST_F (UserPresetLoadTest, TakesWhatItNamesKeepsTheRestAndClearsTheUndoHistory)
{
    const float gainBefore = value (ParamIDs::outputGain);
    presetFile ("Partial.xml").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<VarnokEQ osFactor=\"8\" highQuality=\"1\">\n"
        "  <PARAM id=\"drive\" value=\"0.75\"/>\n"
        "  <PARAM id=\"xav_low_boost\" value=\"2.5\"/>\n"
        "  <PARAM id=\"no_such_parameter\" value=\"3\"/>\n"
        "</VarnokEQ>\n");

    auto& probe = RepaintProbe::installOn (*editor);
    loadFromMenu ("Partial.xml");

    EXPECT_EQ (editor->currentPresetName, "Partial");
    EXPECT_EQ (editor->currentPresetIndex, 5);
    EXPECT_GT (probe.wholeRepaints, 0);
    EXPECT_EQ (value (ParamIDs::drive), 0.75f);
    EXPECT_EQ (value (ParamIDs::xavLowBoost), 2.5f);
    // The output gain is not named, so it keeps the 2.0 the fixture gave it.
    EXPECT_EQ (value (ParamIDs::outputGain), gainBefore);
    EXPECT_FALSE (processor.undoManager.canUndo());

    // The oversampling belongs to the host's state, never to a preset, and
    // does not travel on into later saves either.
    EXPECT_EQ (processor.osFactor, 1);
    EXPECT_FALSE (processor.highQuality);
    EXPECT_FALSE (processor.apvts.copyState().hasProperty ("osFactor"));
    EXPECT_FALSE (processor.apvts.copyState().hasProperty ("highQuality"));
}

// "nan" and "1e999", which overflows a double to infinity, leave their parameters where they were,
// while the finite value next to them is still taken.
TEST_F (UserPresetLoadTest, NonFiniteValuesCountAsAbsent)
{
    const float driveBefore = value (ParamIDs::drive);
    const float cutBefore = value (ParamIDs::xavLowCut);
    presetFile ("Poison.xml").replaceWithText (
        "<VarnokEQ>"
        "<PARAM id=\"drive\" value=\"nan\"/>"
        "<PARAM id=\"xav_low_cut\" value=\"1e999\"/>"
        "<PARAM id=\"xav_low_boost\" value=\"4\"/>"
        "</VarnokEQ>");

    loadFromMenu ("Poison.xml");

    EXPECT_EQ (editor->currentPresetName, "Poison");
    EXPECT_EQ (value (ParamIDs::xavLowBoost), 4.0f);
    EXPECT_EQ (value (ParamIDs::drive), driveBefore);
    EXPECT_EQ (value (ParamIDs::xavLowCut), cutBefore);

    for (auto* id : ParamIDs::all)
        EXPECT_TRUE (std::isfinite (value (id))) << id;
}

// The root tag matches in any case, but the state keeps its own tree name.
TEST_F (UserPresetLoadTest, RootInAnotherCaseIsAcceptedAndSavedUnderTheTreesOwnName)
{
    presetFile ("lower.xml").replaceWithText ("<varnokeq><PARAM id=\"drive\" value=\"0.5\"/></varnokeq>");
    loadFromMenu ("lower.xml");

    EXPECT_EQ (editor->currentPresetName, "lower");
    EXPECT_EQ (value (ParamIDs::drive), 0.5f);
    EXPECT_EQ (processor.apvts.state.getType().toString(), "VarnokEQ");
}

// 1e30 is held at the boost's upper bound of 10 and -7 at the first choice, 0. Text that is not a
// number reads as 0, so the output gain moves from the fixture's 2.0 to 0 rather than being
// skipped as the non-finite values are.
TEST_F (UserPresetLoadTest, OutOfRangeValuesAreHeldToTheParameterRange)
{
    presetFile ("Wild.xml").replaceWithText (
        "<VarnokEQ><PARAM id=\"xav_low_boost\" value=\"1e30\"/><PARAM id=\"xav_high_freq\" value=\"-7\"/>"
        "<PARAM id=\"output_gain\" value=\"twelve\"/></VarnokEQ>");
    loadFromMenu ("Wild.xml");

    EXPECT_EQ (value (ParamIDs::xavLowBoost), 10.0f);
    EXPECT_EQ (value (ParamIDs::xavHighFreq), 0.0f);
    EXPECT_EQ (value (ParamIDs::outputGain), 0.0f);
}
