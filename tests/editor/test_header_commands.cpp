// The header's commands: which press runs what, and the oversampling and
// SETUP menus with their result handlers.
#include "support/HeaderTestSupport.h"

#include "editor/Presets.h"
#include "engine/Parameters.h"

using namespace zev4test;

namespace
{
    using Area = juce::Rectangle<float> VarnokEQEditor::*;

    // A popup menu window that is open now, if any: the framework names them "menu".
    juce::Component* openMenuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();

        // Walks the desktop's top-level components in order and returns the first visible one
        // named "menu", so if several menus were open only the first in desktop order is seen.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
                return c;

        // A null result lets press() fall through to Command::nothing, and lets pumpUntil in the
        // after-close test stop once the menu window has gone.
        return nullptr;
    }

    // What a press did, read back from the editor and the processor.
    enum class Command { nothing, undo, redo, previous, next, presetMenu, oversamplingMenu, setupMenu, saveDialog };

    // Gives each Command a readable name, so a failed EXPECT_EQ prints "undo" or "setup menu"
    // instead of a number.
    const char* nameOf (Command c)
    {
        switch (c)
        {
            case Command::nothing:          return "nothing";
            case Command::undo:             return "undo";
            case Command::redo:             return "redo";
            case Command::previous:         return "previous";
            case Command::next:             return "next";
            case Command::presetMenu:       return "preset menu";
            case Command::oversamplingMenu: return "oversampling menu";
            case Command::setupMenu:        return "setup menu";
            case Command::saveDialog:       return "save dialog";
        }
        // Reached only for a value outside the enumerators, since every listed case returns.
        return "?";
    }

    // gtest finds this overload by argument-dependent lookup in the same unnamed namespace as
    // Command, so mismatches print the names from nameOf.
    void PrintTo (Command c, std::ostream* os) { *os << nameOf (c); }
}

//==============================================================================
class HeaderDispatchTest : public HeaderEditorTest
{
protected:
    HeaderDispatchTest()
    {
        // An undo history in which undo and redo both have work: the dip
        // went 0 -> 1 -> 2 and one step was undone, so it is at 1. Presets
        // never touch this parameter.
        editor->stopTimer();
        auto& um = processor.undoManager;
        um.beginNewTransaction();
        setValue (ParamIDs::vuxLowDip, 1.0f);
        processor.apvts.copyState(); // records the change in the undo manager
        um.beginNewTransaction();
        setValue (ParamIDs::vuxLowDip, 2.0f);
        processor.apvts.copyState();
        um.beginNewTransaction();
        // Undoing the last transaction moves the dip from 2 back to 1. That leaves one step for
        // undo (to 0) and one for redo (to 2), and press() reads those two values back as its
        // evidence.
        um.undo();
        EXPECT_EQ (value (ParamIDs::vuxLowDip), 1.0f);

        // Index 4 is the reference press() compares against: previous lands on 3 and next on 5, so
        // an unchanged 4 means no stepping happened.
        editor->currentPresetIndex = 4;
    }

    ~HeaderDispatchTest() override
    {
        // Closes any menu a test left open and pumps messages so its window is gone before the
        // next test, where openMenuWindow would otherwise find a stale one.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
    }

    // Presses at a point and tells which command ran. A menu is recognised
    // by where it opened: right against the area that was clicked.
    Command press (juce::Point<float> position, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        // Calls mouseDown directly, so only the editor's own hit testing of the position decides
        // what runs.
        editor->mouseDown (pressAt (*editor, position, mods));

        // The checks run in order and return at the first match. Each one relies on the fixture's
        // start state of dip 1 and preset index 4, so a test that changes either must not use
        // press().
        if (value (ParamIDs::vuxLowDip) == 0.0f) return Command::undo;
        if (value (ParamIDs::vuxLowDip) == 2.0f) return Command::redo;
        if (editor->currentPresetIndex == 3)     return Command::previous;
        if (editor->currentPresetIndex == 5)     return Command::next;
        // A save dialog is reported only after the history and the preset index were seen
        // unchanged.
        if (editor->saveDialog != nullptr)       return Command::saveDialog;

        if (auto* menu = openMenuWindow())
        {
            // The menu's left edge in screen pixels, matched below against each menu-opening area.
            const auto menuLeft = menu->getScreenX();
            const auto nearLeftOf = [&] (juce::Rectangle<float> area)
            {
                // The area is converted to screen coordinates first, because the menu window lives
                // on the desktop while the areas are in editor coordinates. Within 8 pixels counts
                // as opened from that area.
                return std::abs (menuLeft - editor->localAreaToGlobal (area).getX()) < 8.0f;
            };

            // If two areas had left edges within 8 pixels of each other, the first test here would
            // win.
            if (nearLeftOf (editor->presetBoxArea))    return Command::presetMenu;
            if (nearLeftOf (editor->oversamplingArea)) return Command::oversamplingMenu;
            if (nearLeftOf (editor->setupArea))        return Command::setupMenu;
        }

        return Command::nothing;
    }

    // A member, so the window exists for every test of this fixture; press() compares screen
    // positions that depend on the editor being shown.
    ScopedDesktopWindow window { *editor };
};

// One row of the area table: the member pointer picks which editor rectangle to press, and command
// is what press() must report for it.
struct AreaCase
{
    const char* name;
    // Applied with ->* to whichever editor the fixture made, so one static table serves every test
    // instance.
    Area area;
    Command command;
};

// Lets gtest print only the case name; marked maybe_unused because only gtest calls it.
[[maybe_unused]] static void PrintTo (const AreaCase& c, std::ostream* os) { *os << c.name; }

class HeaderAreaDispatchTest : public HeaderDispatchTest,
                               public ::testing::WithParamInterface<AreaCase> {};

TEST_P (HeaderAreaDispatchTest, CentreRunsTheCommand)
{
    const auto c = GetParam();
    EXPECT_EQ (press ((editor.get()->*c.area).getCentre()), c.command);
}

TEST_P (HeaderAreaDispatchTest, TopLeftCornerIsInside)
{
    const auto c = GetParam();
    // The top-left corner is the area's first pixel, so hit testing must include the left and top
    // edges.
    EXPECT_EQ (press ((editor.get()->*c.area).getTopLeft()), c.command);
}

TEST_P (HeaderAreaDispatchTest, RightEdgeIsOutside)
{
    const auto r = editor.get()->*GetParam().area;
    // getRight() is the first x past the area, so a press there must miss: the right and bottom
    // edges count as outside.
    EXPECT_EQ (press ({ r.getRight(), r.getCentreY() }), Command::nothing);
}

TEST_P (HeaderAreaDispatchTest, BottomEdgeIsOutside)
{
    const auto r = editor.get()->*GetParam().area;
    EXPECT_EQ (press ({ r.getCentreX(), r.getBottom() }), Command::nothing);
}

TEST_P (HeaderAreaDispatchTest, RightClickActsLikeALeftClick)
{
    const auto c = GetParam();
    // Shift is added too, to show that neither the button nor a modifier changes which command
    // runs.
    EXPECT_EQ (press ((editor.get()->*c.area).getCentre(),
                      juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier)),
               c.command);
}

// Each case runs once per TEST_P above. The lambda names the instances after the case, for example
// Areas/HeaderAreaDispatchTest.CentreRunsTheCommand/undo.
INSTANTIATE_TEST_SUITE_P (Areas, HeaderAreaDispatchTest, ::testing::Values (
    AreaCase { "undo",     &VarnokEQEditor::undoArea,         Command::undo },
    AreaCase { "redo",     &VarnokEQEditor::redoArea,         Command::redo },
    AreaCase { "previous", &VarnokEQEditor::prevPresetArea,   Command::previous },
    AreaCase { "next",     &VarnokEQEditor::nextPresetArea,   Command::next },
    AreaCase { "preset",   &VarnokEQEditor::presetBoxArea,    Command::presetMenu },
    AreaCase { "os",       &VarnokEQEditor::oversamplingArea, Command::oversamplingMenu },
    AreaCase { "setup",    &VarnokEQEditor::setupArea,        Command::setupMenu },
    AreaCase { "save",     &VarnokEQEditor::saveArea,         Command::saveDialog }),
    [] (const auto& p) { return std::string (p.param.name); });

TEST_F (HeaderDispatchTest, PressesOutsideEveryAreaDoNothing)
{
    const auto& e = *editor;
    // Midway between undo's right edge and redo's left edge; this lies in neither area as long as
    // the two do not overlap.
    const float gapBetweenUndoAndRedo = 0.5f * (e.undoArea.getRight() + e.redoArea.getX());

    // The third point is one pixel above the undo area, in the preset box's column.
    for (auto point : { juce::Point<float> (gapBetweenUndoAndRedo, e.undoArea.getCentreY()),
                        juce::Point<float> (e.presetBoxArea.getCentreX(), 5.0f),              // title strip
                        juce::Point<float> (e.presetBoxArea.getCentreX(), e.undoArea.getY() - 1.0f),
                        juce::Point<float> (2.0f, (float) e.getHeight() * 0.5f) })            // faceplate, no control
        EXPECT_EQ (press (point), Command::nothing) << point.toString();
}

TEST_F (HeaderDispatchTest, ADoubleClickOnNextStepsTwice)
{
    editor->currentPresetIndex = 0;
    // A double click delivers two mouse-downs, so next runs twice: index 0 becomes 2, not 1.
    DesktopMouse (*editor).doubleClick (editor->nextPresetArea.getCentre());
    EXPECT_EQ (editor->currentPresetIndex, 2);
    // The name is taken from the factory list at the new index, so the name must move along with
    // the index.
    EXPECT_EQ (editor->currentPresetName, factoryPresets[2].presetName);
}

//==============================================================================
struct StepCase
{
    int startIndex;
    Area arrow;
    int expectedIndex;
};

// Prints for example "from 9 to 0" as the case label.
[[maybe_unused]] static void PrintTo (const StepCase& c, std::ostream* os)
{
    *os << "from " << c.startIndex << " to " << c.expectedIndex;
}

class PresetStepTest : public HeaderEditorTest,
                       public ::testing::WithParamInterface<StepCase> {};

TEST_P (PresetStepTest, StepsCyclicallyThroughTheBuiltInPresets)
{
    const auto c = GetParam();
    editor->currentPresetIndex = c.startIndex;
    editor->mouseDown (pressAt (*editor, (editor.get()->*c.arrow).getCentre()));
    EXPECT_EQ (editor->currentPresetIndex, c.expectedIndex);
    EXPECT_EQ (editor->currentPresetName, factoryPresets[c.expectedIndex].presetName);
}

// The first two rows test the wrap at both ends of the built-in list (0 back to 9, 9 on to 0). The
// last two are plain single steps from 5.
INSTANTIATE_TEST_SUITE_P (Steps, PresetStepTest, ::testing::Values (
    StepCase { 0, &VarnokEQEditor::prevPresetArea, 9 },
    StepCase { 9, &VarnokEQEditor::nextPresetArea, 0 },
    StepCase { 5, &VarnokEQEditor::prevPresetArea, 4 },
    StepCase { 5, &VarnokEQEditor::nextPresetArea, 6 }));

TEST_F (HeaderEditorTest, NextAfterAUserPresetStepsFromTheLastBuiltInOne)
{
    // Makes 6 the last built-in index before a user preset is loaded.
    editor->loadFactoryPreset (6); // "Drum Bus"
    presetFile ("Mine.xml").replaceWithText ("<VarnokEQ><PARAM id=\"drive\" value=\"0.9\"/></VarnokEQ>");
    editor->createPresetMenu();
    // User preset items are chosen with a result id of 1000 plus their index. The menu is created
    // first so the handler has the current list behind that index.
    editor->presetMenuResult (1000 + indexOfUserPreset ("Mine.xml"));
    ASSERT_EQ (editor->currentPresetName, "Mine");

    editor->mouseDown (pressAt (*editor, editor->nextPresetArea.getCentre()));
    // Next continues from built-in index 6 to 7, not from the user preset's position.
    EXPECT_EQ (editor->currentPresetIndex, 7);
    EXPECT_EQ (editor->currentPresetName, "Mix Bus Glue");
}

TEST_F (HeaderEditorTest, UndoWithAnEmptyHistoryChangesNothingAndDoesNotRepaint)
{
    editor->stopTimer();
    // With the history cleared, both undo and redo have nothing to do.
    processor.undoManager.clearUndoHistory();
    const auto before = processor.apvts.copyState();
    auto& probe = RepaintProbe::installOn (*editor);

    editor->mouseDown (pressAt (*editor, editor->undoArea.getCentre()));
    editor->mouseDown (pressAt (*editor, editor->redoArea.getCentre()));

    EXPECT_TRUE (processor.apvts.copyState().isEquivalentTo (before));
    // Zero whole repaints means neither empty press triggered a redraw of the editor.
    EXPECT_EQ (probe.wholeRepaints, 0);
}

//==============================================================================
TEST_F (HeaderEditorTest, OversamplingMenuTicksTheCurrentFactor)
{
    // Each item's id is 200 plus its factor, for example x4 is 204. "[Oversampling]" is the
    // section heading, which is never ticked.
    const std::vector<std::string> untickedItems { "[Oversampling]", "201 Off", "202 x2", "204 x4", "208 x8", "216 x16", "232 x32" };

    // The factor 3 matches no item id (203 is absent), so for it the expected list stays entirely
    // unticked.
    for (const int factor : { 1, 4, 32, 3 })
    {
        processor.osFactor = factor;
        auto expected = untickedItems;

        for (auto& line : expected)
            if (line.rfind (std::to_string (200 + factor) + " ", 0) == 0)
                line += " *";

        // The factor is streamed into the failure message so a mismatch names which of the four
        // settings failed.
        EXPECT_EQ (describeMenu (editor->createOversamplingMenu()), expected) << "factor " << factor;
    }
}

TEST_F (HeaderEditorTest, SetupMenuTicksTheCurrentQuality)
{
    processor.highQuality = false;
    // Items 101 and 102 are Medium and High, and exactly one of them carries the tick.
    EXPECT_EQ (describeMenu (editor->createSetupMenu()),
               (std::vector<std::string> { "[Sound Quality]", "101 Medium *", "102 High" }));

    processor.highQuality = true;
    EXPECT_EQ (describeMenu (editor->createSetupMenu()),
               (std::vector<std::string> { "[Sound Quality]", "101 Medium", "102 High *" }));
}

//==============================================================================
namespace
{
    // What the host is told about latency, and whether block processing was
    // suspended while it was told (the rebuild must run suspended).
    struct LatencyListener : juce::AudioProcessorListener
    {
        // Registers in the constructor and unregisters in the destructor, so the listener never
        // stays attached after it is gone.
        explicit LatencyListener (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~LatencyListener() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
            {
                // The latency is read at the moment of the notification; the test later checks
                // that the last value recorded equals the final one.
                latencies.push_back (processor.getLatencySamples());
                // Stays true only if every latency notification arrived while the processor was
                // suspended.
                allWhileSuspended = allWhileSuspended && processor.isSuspended();
            }
        }

        juce::AudioProcessor& processor;
        std::vector<int> latencies;
        bool allWhileSuspended = true;
    };
}

struct ProcessingChoiceCase
{
    const char* what;
    int startFactor;
    bool startHighQuality;
    bool setupMenu;      // else the oversampling menu
    // The menu result id passed to the handler; 0 is the dismissed case in the table.
    int result;
    int expectedFactor;
    bool expectedHighQuality;
    // Whether the oversampler object is expected to be replaced by a new one.
    bool rebuilds;
    bool latencyChanges;
    bool repaints;
};

[[maybe_unused]] static void PrintTo (const ProcessingChoiceCase& c, std::ostream* os) { *os << c.what; }

class ProcessingMenuResultTest : public HeaderEditorTest,
                                 public ::testing::WithParamInterface<ProcessingChoiceCase> {};

TEST_P (ProcessingMenuResultTest, ChangesRebuildsAndRepaintsOnlyAsChosen)
{
    const auto c = GetParam();
    editor->stopTimer();

    processor.osFactor = c.startFactor;
    processor.highQuality = c.startHighQuality;
    // Rebuilds at the start settings, so the oversampler and latency match them before the handler
    // runs.
    processor.rebuildProcessing();

    // Kept only as an address to detect replacement; it is never dereferenced.
    const auto* oversamplerBefore = processor.oversampler.get();
    const auto latencyBefore = processor.getLatencySamples();
    auto& probe = RepaintProbe::installOn (*editor);
    // Attached after the setup rebuild, so it records only notifications caused by the handler.
    LatencyListener host (processor);

    if (c.setupMenu)
        editor->setupMenuResult (c.result);
    else
        editor->oversamplingMenuResult (c.result);

    EXPECT_EQ (processor.osFactor, c.expectedFactor);
    EXPECT_EQ (processor.highQuality, c.expectedHighQuality);
    // A factor of 1 must leave no oversampler object, and any other factor must have one.
    EXPECT_EQ (processor.oversampler == nullptr, c.expectedFactor == 1);
    // Processing must be running again once the handler returns, whatever it chose.
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_EQ (probe.wholeRepaints > 0, c.repaints);

    // Every rebuild at a factor above 1 makes a new oversampler.
    if (c.startFactor > 1 && c.expectedFactor > 1)
    {
        // Checked only when both factors exceed 1, because otherwise one side has no oversampler
        // to compare.
        EXPECT_EQ (processor.oversampler.get() != oversamplerBefore, c.rebuilds);
    }

    // A new latency reaches the host, and is sent while processing is suspended.
    if (c.latencyChanges)
    {
        ASSERT_FALSE (host.latencies.empty());
        EXPECT_EQ (host.latencies.back(), processor.getLatencySamples());
        EXPECT_NE (processor.getLatencySamples(), latencyBefore);
        // Every latency notification must have been sent during the suspended rebuild, not after
        // processing resumed.
        EXPECT_TRUE (host.allWhileSuspended);
    }
    else
    {
        // No notification and no change: cases that rebuild without a latency change, like "os 3
        // to x2", must stay silent too.
        EXPECT_TRUE (host.latencies.empty());
        EXPECT_EQ (processor.getLatencySamples(), latencyBefore);
    }
}

// Ids 200 and 233 lie just outside 201..232 and change nothing. Choosing the current setting
// repaints without rebuilding. "os 3 to x2" rebuilds but keeps the same latency.
INSTANTIATE_TEST_SUITE_P (Results, ProcessingMenuResultTest, ::testing::Values (
    //                      what                  factor  hq    setup  result  factor hq     rebuild latency repaint
    ProcessingChoiceCase { "os dismissed",          2, false, false,    0,      2, false, false, false, false },
    ProcessingChoiceCase { "os below range",        2, false, false,  200,      2, false, false, false, false },
    ProcessingChoiceCase { "os above range",        2, false, false,  233,      2, false, false, false, false },
    ProcessingChoiceCase { "os same factor",        4, false, false,  204,      4, false, false, false, true  },
    ProcessingChoiceCase { "os off to x4",          1, false, false,  204,      4, false, true,  true,  true  },
    ProcessingChoiceCase { "os x2 to x4",           2, false, false,  204,      4, false, true,  true,  true  },
    ProcessingChoiceCase { "os x2 to x32",          2, false, false,  232,     32, false, true,  true,  true  },
    ProcessingChoiceCase { "os x8 to off",          8, false, false,  201,      1, false, true,  true,  true  },
    ProcessingChoiceCase { "os 3 to x2",            3, false, false,  202,      2, false, true,  false, true  },
    ProcessingChoiceCase { "setup dismissed",       2, false, true,     0,      2, false, false, false, false },
    ProcessingChoiceCase { "setup other id",        2, false, true,   103,      2, false, false, false, false },
    ProcessingChoiceCase { "setup same quality",    2, true,  true,   102,      2, true,  false, false, true  },
    ProcessingChoiceCase { "setup to high",         2, false, true,   102,      2, true,  true,  true,  true  },
    ProcessingChoiceCase { "setup to medium",       2, true,  true,   101,      2, false, true,  true,  true  }),
    [] (const auto& p) { return juce::String (p.param.what).replaceCharacter (' ', '_').toStdString(); });

// The framework keeps a menu open when its window goes: a choice made there
// afterwards must not reach the editor that is gone.
class MenuAfterCloseTest : public HeaderEditorTest,
                           public ::testing::WithParamInterface<bool> {};

TEST_P (MenuAfterCloseTest, ChoosingX4ReachesOnlyAnEditorThatStillExists)
{
    // True destroys the editor before the choice is made; false keeps it.
    const bool closeWindowFirst = GetParam();

    editor->showOversamplingMenu();
    auto* menu = openMenuWindow();
    ASSERT_NE (menu, nullptr);

    // Resetting the pointer destroys the editor while its menu window stays open.
    if (closeWindowFirst)
        editor.reset();

    // Down to the third item (Off, x2, x4) and choose it, as from the keyboard.
    auto& keys = static_cast<juce::Component&> (*menu);
    // The keys go straight to the menu component's keyPressed, so no editor is involved in making
    // the choice.
    for (int i = 0; i < 3; ++i)
        keys.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    keys.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    // Waits until the menu window is gone, then pumps more so any pending result callback has had
    // time to run.
    EXPECT_TRUE (pumpUntil ([] { return openMenuWindow() == nullptr; }));
    pumpMessages (50);

    // With the editor destroyed the factor must stay at 1; with it open, the x4 choice must arrive
    // as 4.
    EXPECT_EQ (processor.osFactor, closeWindowFirst ? 1 : 4);
}

// Names the two instances "open" and "closed" after the parameter.
INSTANTIATE_TEST_SUITE_P (WindowOpenOrClosed, MenuAfterCloseTest, ::testing::Values (false, true),
                          [] (const auto& p) { return p.param ? std::string ("closed") : std::string ("open"); });
