// The editor's life with its processor: what opening the window shows and
// leaves untouched, how the levers, the switch and the knobs write their
// parameters, and how the faceplate follows parameters changed elsewhere.
#include <gtest/gtest.h>

#include "editor/VarnokEQEditor.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/EditorTestSupport.h"
#include "support/RepaintRecorder.h"

#include <functional>
#include <map>

namespace
{
    // Each test gets a fresh processor and a scoped config home, and no editor until open() or the
    // test builds one, so parameters can be set before the editor first reads them. The editor is
    // declared last, so it is destroyed first, before the processor it refers to.
    class EditorOnProcessor : public ::testing::Test
    {
    protected:
        zev4test::ScopedConfigHome configHome;
        VarnokAudioProcessor processor;
        std::unique_ptr<VarnokEQEditor> editor;

        // Sizes the editor to 1480 by 701, the largest size its constrainer allows. The
        // constructor alone gives the smaller opening size that the first test checks.
        void open()
        {
            editor = std::make_unique<VarnokEQEditor> (processor);
            editor->setSize (1480, 701);
        }

        // Dereferences without a check, so the id must name a parameter in the processor's tree.
        juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }

        // Turns the normalised value back into the parameter's own range. For example, a lever
        // left at 1/3 on xavLowFreq, whose positions run from 0 to 3, reads back as 1.
        float plain (const char* id)
        {
            auto& p = param (id);
            return p.convertFrom0to1 (p.getValue());
        }

        // What the user does from the host's generic editor or from code.
        void setPlain (const char* id, float value)
        {
            // Goes through setValueNotifyingHost, so listeners fire. A HostNotificationCounter
            // counts it, and attached controls follow at once.
            auto& p = param (id);
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        // What the host's automation does: the value changes in the plug-in,
        // and nothing is reported back to the host.
        void automate (const char* id, float plainValue)
        {
            // Plain setValue reaches no host listener. The editor only learns of the change when
            // its timer next ticks.
            auto& p = param (id);
            p.setValue (p.convertTo0to1 (plainValue));
        }

        // Samples the lamp's centre pixel, so the editor must exist. A red channel above 0xa0
        // counts as lit.
        bool lampLit()
        {
            auto& lamp = editor->powerLed;
            // The lit body is a bright red, the dark one a deep brown-red.
            return zev4test::pixelOf (lamp, lamp.getWidth() / 2, lamp.getHeight() / 2).getRed() > 0xa0;
        }
    };

    // Gives the parameter's position in the processor's list, the same index a
    // HostNotificationCounter reports as lastIndex. Entries without an ID are skipped, and an
    // unknown id gives -1.
    int indexOf (juce::AudioProcessor& processor, const char* id)
    {
        const auto& params = processor.getParameters();
        for (int i = 0; i < params.size(); ++i)
            if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]); p != nullptr && p->paramID == id)
                return i;
        return -1;
    }
}

//==============================================================================
TEST_F (EditorOnProcessor, OpensAtItsOpeningSizeWithControlsShowingTheirParameters)
{
    // The lever fields are plain choice indices. expectedPowerLever runs opposite to bypass: index
    // 1 means running, 0 means bypassed.
    struct Case
    {
        bool bypass, enabled;
        int lowFreq, highFreq, atten;
        int expectedPowerLever, expectedToggle;
        bool expectedLampLit;
    };

    // The second row moves every shown control off its default, so a control that showed defaults
    // instead of reading its parameter would fail.
    const Case cases[] = {
        { false, true,  0, 0, 0, 1, 1, true },
        { true,  false, 3, 5, 2, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bypass ? "bypassed, section out" : "defaults");
        // The values are written before the editor exists, so the constructor has to pick them up
        // rather than a later tick.
        setPlain (ParamIDs::bypass, c.bypass ? 1.0f : 0.0f);
        setPlain (ParamIDs::xavEnabled, c.enabled ? 1.0f : 0.0f);
        setPlain (ParamIDs::xavLowFreq, (float) c.lowFreq);
        setPlain (ParamIDs::xavHighFreq, (float) c.highFreq);
        setPlain (ParamIDs::xavAttenSel, (float) c.atten);

        // Built directly rather than through open(), so the size checked is the one the
        // constructor sets.
        editor = std::make_unique<VarnokEQEditor> (processor);
        EXPECT_EQ (editor->getWidth(), 917);
        EXPECT_EQ (editor->getHeight(), 434);

        EXPECT_EQ (editor->powerLever.getIndex(), c.expectedPowerLever);
        EXPECT_EQ (editor->xavEnableToggle.getState(), c.expectedToggle);
        EXPECT_EQ (lampLit(), c.expectedLampLit);
        EXPECT_EQ (editor->lowFreqLever.getIndex(), c.lowFreq);
        EXPECT_EQ (editor->highFreqLever.getIndex(), c.highFreq);
        EXPECT_EQ (editor->attenSelLever.getIndex(), c.atten);
        EXPECT_EQ (editor->currentPresetName, "Default");
        EXPECT_EQ (editor->currentPresetIndex, 0);
        // Dropped before the next case so that the next editor reads that case's values afresh.
        editor.reset();
    }
}

TEST_F (EditorOnProcessor, OpeningAndClosingChangesNoParameterAndTellsTheHostNothing)
{
    // Every parameter away from its default, so that a control that wrote its
    // own idea of the value back would show.
    for (auto* id : ParamIDs::all)
    {
        auto& p = param (id);
        // Sends each parameter to the far side of 0.5 from its default: a default of 1 gets 0.3,
        // and a default of 0 gets 0.7.
        p.setValueNotifyingHost (p.getDefaultValue() > 0.5f ? 0.3f : 0.7f);
    }

    std::map<juce::String, float> before;
    for (auto* id : ParamIDs::all)
        before[id] = param (id).getValue();

    // Attached only after the setup writes, so it counts only what opening, ticking and closing
    // do.
    zev4test::HostNotificationCounter host (processor);
    open();
    // Let the editor's and the display's timers tick a few times.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // Destroyed while the counter still listens, so anything the editor writes while closing is
    // counted too.
    editor.reset();

    EXPECT_EQ (host.changes.load(), 0);
    EXPECT_EQ (host.gestureBegins.load(), 0);
    for (auto* id : ParamIDs::all)
        EXPECT_EQ (param (id).getValue(), before[id]) << id;
}

TEST_F (EditorOnProcessor, DoubleClickOnAKnobReturnsItAndItsParameterToZero)
{
    open();
    zev4test::ScopedDesktopWindow window (*editor);
    zev4test::DesktopMouse mouse (*editor);

    const std::pair<juce::Slider*, const char*> knobs[] = {
        { &editor->lowBoostKnob, ParamIDs::xavLowBoost },   { &editor->lowCutKnob, ParamIDs::xavLowCut },
        { &editor->highBoostKnob, ParamIDs::xavHighBoost }, { &editor->highCutKnob, ParamIDs::xavHighCut },
        { &editor->highBwKnob, ParamIDs::xavHighBw },
    };

    for (const auto& [knob, id] : knobs)
    {
        SCOPED_TRACE (id);
        // Each knob starts well away from zero, so the double click's return to zero can be seen
        // on both the knob and the parameter.
        const float start = id == ParamIDs::xavHighBw ? 0.6f : 7.0f;
        setPlain (id, start);
        ASSERT_FLOAT_EQ ((float) knob->getValue(), start); // the attachment follows at once

        mouse.doubleClick (zev4test::centreOf (*knob));

        // Both checks are exact: the double click must land on zero itself, not merely near it.
        EXPECT_EQ (knob->getValue(), 0.0);
        EXPECT_EQ (plain (id), 0.0f);
    }
}

TEST_F (EditorOnProcessor, AClickOnTheLampLandsOnTheControlBeneathIt)
{
    open();
    zev4test::ScopedDesktopWindow window (*editor);
    zev4test::DesktopMouse mouse (*editor);

    // The lamp overlaps the bottom of the attenuation selector and the top of
    // the power lever.
    const juce::Point<float> overSelector { 1200.0f, 280.0f };
    const juce::Point<float> overPowerLever { 1240.0f, 355.0f };
    ASSERT_TRUE (editor->powerLed.getBounds().toFloat().contains (overSelector));
    ASSERT_TRUE (editor->powerLed.getBounds().toFloat().contains (overPowerLever));

    // Both points lie inside the lamp's bounds, yet the hit test has to give the control beneath,
    // so clicks pass through the lamp.
    EXPECT_EQ (editor->getComponentAt (overSelector.toInt()), &editor->attenSelLever);
    mouse.click (overSelector);
    // One click moves the selector from its default index 0 to index 1.
    EXPECT_EQ (editor->attenSelLever.getIndex(), 1);
    EXPECT_EQ (plain (ParamIDs::xavAttenSel), 1.0f);

    EXPECT_EQ (editor->getComponentAt (overPowerLever.toInt()), &editor->powerLever);
    mouse.click (overPowerLever);
    // The power lever goes from 1 (running) to 0, and that sets bypass to 1.
    EXPECT_EQ (editor->powerLever.getIndex(), 0);
    EXPECT_EQ (plain (ParamIDs::bypass), 1.0f);
}

//==============================================================================
TEST_F (EditorOnProcessor, LeversAndSwitchWriteTheirParameterWithHostNotificationAndNoGesture)
{
    open();
    zev4test::ScopedDesktopWindow window (*editor);
    zev4test::DesktopMouse mouse (*editor);

    struct Case
    {
        juce::Component* control;
        const char* id;
        // Each expected value is one step from the default, so it shows the step count. lowFreq's
        // 1/3 is one of four positions, highFreq's 1/6 one of seven, and atten's 0.5 one of three.
        float expectedValue; // normalised, after one click from the default
    };

    const Case cases[] = {
        { &editor->lowFreqLever, ParamIDs::xavLowFreq, 1.0f / 3.0f },
        { &editor->highFreqLever, ParamIDs::xavHighFreq, 1.0f / 6.0f },
        { &editor->attenSelLever, ParamIDs::xavAttenSel, 0.5f },
        { &editor->xavEnableToggle, ParamIDs::xavEnabled, 0.0f }, // in by default: a click takes it out
        { &editor->powerLever, ParamIDs::bypass, 1.0f },          // on by default: a click bypasses
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // A fresh counter for each case, so every click is counted on its own.
        zev4test::HostNotificationCounter host (processor);

        mouse.click (zev4test::centreOf (*c.control));

        EXPECT_FLOAT_EQ (param (c.id).getValue(), c.expectedValue);
        // A click writes exactly once, naming this parameter's index, and begins and ends no
        // gesture.
        EXPECT_EQ (host.changes.load(), 1);
        EXPECT_EQ (host.lastIndex.load(), indexOf (processor, c.id));
        EXPECT_EQ (host.gestureBegins.load(), 0);
        EXPECT_EQ (host.gestureEnds.load(), 0);
    }
}

TEST_F (EditorOnProcessor, PowerLeverClickSetsBypassAndTheLampAtOnce)
{
    open();
    zev4test::ScopedDesktopWindow window (*editor);
    zev4test::DesktopMouse mouse (*editor);
    ASSERT_TRUE (lampLit());

    mouse.click (zev4test::centreOf (editor->powerLever));
    EXPECT_EQ (plain (ParamIDs::bypass), 1.0f);
    EXPECT_FALSE (lampLit()); // before any tick

    // Two ticks after the click must leave both the lever and the lamp where the click put them:
    // the timer's pull-back may not undo it.
    editor->timerCallback();
    editor->timerCallback();
    EXPECT_EQ (editor->powerLever.getIndex(), 0);
    EXPECT_FALSE (lampLit());

    mouse.click (zev4test::centreOf (editor->powerLever));
    EXPECT_EQ (plain (ParamIDs::bypass), 0.0f);
    EXPECT_TRUE (lampLit());
}

TEST_F (EditorOnProcessor, AWheelStepAgainstALeversEndStillWritesTheUnchangedValue)
{
    open();
    zev4test::ScopedDesktopWindow window (*editor);
    zev4test::DesktopMouse mouse (*editor);
    zev4test::HostNotificationCounter host (processor);

    // The lever already sits at index 0, so this wheel step cannot move it. It still counts as one
    // host notification.
    mouse.wheel (zev4test::centreOf (editor->lowFreqLever), -0.5f);

    EXPECT_EQ (editor->lowFreqLever.getIndex(), 0);
    EXPECT_EQ (plain (ParamIDs::xavLowFreq), 0.0f);
    EXPECT_EQ (host.changes.load(), 1);
}

//==============================================================================
TEST_F (EditorOnProcessor, OneTickBringsLeversSwitchAndLampToAutomatedValuesWithoutWritingBack)
{
    open();

    struct Case
    {
        const char* id;
        float plainValue;
        std::function<bool (VarnokEQEditor&)> shows;
    };

    const Case cases[] = {
        { ParamIDs::xavLowFreq, 2.0f, [] (VarnokEQEditor& e) { return e.lowFreqLever.getIndex() == 2; } },
        { ParamIDs::xavHighFreq, 5.0f, [] (VarnokEQEditor& e) { return e.highFreqLever.getIndex() == 5; } },
        { ParamIDs::xavAttenSel, 1.0f, [] (VarnokEQEditor& e) { return e.attenSelLever.getIndex() == 1; } },
        { ParamIDs::xavEnabled, 0.0f, [] (VarnokEQEditor& e) { return e.xavEnableToggle.getState() == 0; } },
        { ParamIDs::xavEnabled, 1.0f, [] (VarnokEQEditor& e) { return e.xavEnableToggle.getState() == 1; } },
        { ParamIDs::bypass, 1.0f, [] (VarnokEQEditor& e) { return e.powerLever.getIndex() == 0; } },
        { ParamIDs::bypass, 0.0f, [] (VarnokEQEditor& e) { return e.powerLever.getIndex() == 1; } },
    };

    // Each control's original handler is kept by value and still called, so the counter adds only
    // observation. A nonzero count would mean the tick drove a handler that could write back to
    // the host.
    int onChangeCalls = 0;
    for (auto* control : { &editor->lowFreqLever, &editor->highFreqLever, &editor->attenSelLever, &editor->powerLever })
        control->onChange = [&onChangeCalls, original = control->onChange] (int i) { ++onChangeCalls; original (i); };
    editor->xavEnableToggle.onChange = [&onChangeCalls, original = editor->xavEnableToggle.onChange] (int i)
    {
        ++onChangeCalls;
        original (i);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (c.plainValue));
        automate (c.id, c.plainValue);
        // The cases are ordered so that each value differs from what the editor shows before it
        // (xavEnabled 0 then 1, bypass 1 then 0). Otherwise a tick that did nothing would pass.
        ASSERT_FALSE (c.shows (*editor));

        zev4test::HostNotificationCounter host (processor);
        editor->timerCallback();

        EXPECT_TRUE (c.shows (*editor));
        EXPECT_EQ (plain (c.id), c.plainValue);
        EXPECT_EQ (host.changes.load(), 0);
        EXPECT_EQ (onChangeCalls, 0);

        if (c.id == ParamIDs::bypass)
        {
            // The lamp is lit exactly when bypass is below 0.5, that is, when running.
            EXPECT_EQ (lampLit(), c.plainValue < 0.5f);
        }
    }
}

TEST_F (EditorOnProcessor, BothTimersTick24TimesASecond)
{
    open();
    EXPECT_TRUE (editor->isTimerRunning());
    // 41 ms is 1000/24, about 41.67, truncated to whole milliseconds.
    EXPECT_EQ (editor->getTimerInterval(), 41);
    EXPECT_TRUE (editor->responseDisplay.isTimerRunning());
    EXPECT_EQ (editor->responseDisplay.getTimerInterval(), 41);

    // The pull-back really runs on its own (within a generous time: a loaded
    // machine may be slow to deliver timer ticks).
    automate (ParamIDs::xavHighFreq, 6.0f);
    // Polls in 20 ms slices for up to 5000 ms, stopping as soon as the lever shows 6.
    for (int waited = 0; editor->highFreqLever.getIndex() != 6 && waited < 5000; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (editor->highFreqLever.getIndex(), 6);

    editor.reset();
}

TEST_F (EditorOnProcessor, EveryTickStartsANewUndoTransaction)
{
    open();
    // Drive the ticks by hand so that only they can split transactions.
    editor->stopTimer();

    auto& p = param (ParamIDs::xavLowBoost);
    // Polls the tree in 10 ms slices, up to 100 times, until its stored value matches. The undo
    // history only sees a change once it is copied there.
    const auto flushToTree = [this] (float expected)
    {
        // The parameter tree copies values into its state (and so into the
        // undo history) on its own timer.
        const auto tree = processor.apvts.state.getChildWithProperty ("id", ParamIDs::xavLowBoost);
        for (int i = 0; i < 100 && ! juce::approximatelyEqual ((float) tree["value"], expected); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_FLOAT_EQ ((float) tree["value"], expected);
    };

    // Two changes with no tick between them are undone together...
    processor.undoManager.clearUndoHistory();
    // One transaction is opened by hand, so both later writes fall into it.
    processor.undoManager.beginNewTransaction();
    p.setValueNotifyingHost (p.convertTo0to1 (2.0f));
    flushToTree (2.0f);
    p.setValueNotifyingHost (p.convertTo0to1 (4.0f));
    flushToTree (4.0f);
    // Undoing that single transaction rolls back both writes, to 0.
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (plain (ParamIDs::xavLowBoost), 0.0f);

    // ...while a tick between them makes each its own step.
    processor.undoManager.clearUndoHistory();
    // A tick opens a new transaction, so the write of 2 and the write of 4 each get a transaction
    // of their own. One undo therefore goes back only to 2.
    editor->timerCallback();
    p.setValueNotifyingHost (p.convertTo0to1 (2.0f));
    flushToTree (2.0f);
    editor->timerCallback();
    p.setValueNotifyingHost (p.convertTo0to1 (4.0f));
    flushToTree (4.0f);
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (plain (ParamIDs::xavLowBoost), 2.0f);
}

//==============================================================================
TEST_F (EditorOnProcessor, ResizingKeepsTheLimitsAndTheFixedRatio)
{
    open();
    // About 2.111. The minimum of 621 by 294 keeps it within a pixel.
    constexpr double ratio = 1480.0 / 701.0;

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 621);
    EXPECT_EQ (constrainer->getMinimumHeight(), 294);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1480);
    EXPECT_EQ (constrainer->getMaximumHeight(), 701);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), ratio);
    EXPECT_TRUE (editor->isResizable());

    // What the framework's wrapper does with a size asked for by the host.
    const juce::Rectangle<int> hostRequests[] = { { 4000, 2000 }, { 100, 50 }, { 1000, 600 }, { 1300, 300 } };
    for (const auto& request : hostRequests)
    {
        SCOPED_TRACE (request.toString());
        editor->setBoundsConstrained (request);
        EXPECT_GE (editor->getWidth(), 621);
        EXPECT_LE (editor->getWidth(), 1480);
        EXPECT_GE (editor->getHeight(), 294);
        EXPECT_LE (editor->getHeight(), 701);
        // Within one pixel, since integer sizes cannot meet the ratio exactly.
        EXPECT_NEAR (editor->getWidth(), editor->getHeight() * ratio, 1.0);
    }

    editor->setBoundsConstrained ({ 4000, 2000 });
    // An oversize request is clamped to the maximum, and one too small to the minimum.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1480, 701));
    editor->setBoundsConstrained ({ 100, 50 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (621, 294));

    // The corner grip, dragged by the mouse in a real window.
    editor->setSize (917, 434);
    zev4test::ScopedDesktopWindow window (*editor);
    zev4test::DesktopMouse mouse (*editor);

    juce::Component* grip = nullptr;
    // Takes the last ResizableCornerComponent among the children, if there is more than one.
    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            grip = child;
    ASSERT_NE (grip, nullptr);
    // The grip sits flush with the editor's bottom-right corner.
    EXPECT_EQ (grip->getBounds().getBottomRight(), editor->getLocalBounds().getBottomRight());

    const auto dragGripBy = [&] (float dx, float dy)
    {
        // The grip's centre is read anew for each drag, because earlier drags move the grip along
        // with the corner.
        const auto from = zev4test::centreOf (*grip);
        mouse.drag (from, from + juce::Point<float> (dx, dy));
    };

    dragGripBy (2000.0f, 2000.0f);
    EXPECT_EQ (editor->getWidth(), 1480);
    EXPECT_EQ (editor->getHeight(), 701);

    dragGripBy (-2000.0f, -2000.0f);
    EXPECT_EQ (editor->getWidth(), 621);
    EXPECT_EQ (editor->getHeight(), 294);

    // A drag with mostly horizontal movement still has to keep the ratio while it widens the
    // editor.
    dragGripBy (300.0f, 100.0f);
    EXPECT_GT (editor->getWidth(), 621);
    EXPECT_NEAR (editor->getWidth(), editor->getHeight() * ratio, 1.0);
}

//==============================================================================
TEST_F (EditorOnProcessor, RepaintsOnlyWhatChanged)
{
    open();
    // Made visible so that repaint requests reach the recorder.
    editor->setVisible (true);
    auto& recorder = zev4test::RepaintRecorder::install (*editor);
    // Clears what opening already queued, so only later repaints are counted.
    recorder.clear();
    const auto strip = editor->responseDisplay.getBounds();

    // Idle: only the response strip, at every one of its ticks (waiting for
    // six of them as long as a loaded machine needs).
    for (int waited = 0; recorder.areas.size() < 6 && waited < 10000; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_GE (recorder.areas.size(), 6u);
    EXPECT_EQ (recorder.areaOutside (strip), 0);
    for (const auto& area : recorder.areas)
        EXPECT_TRUE (strip.contains (area)) << area.toString();

    // A parameter moved elsewhere: the lever that shows it, and nothing else.
    recorder.clear();
    // xavHighFreq moves to index 3 without the host being told; only the next tick shows it.
    automate (ParamIDs::xavHighFreq, 3.0f);
    editor->timerCallback();
    EXPECT_EQ (recorder.areaOutside (editor->highFreqLever.getBounds()), 0);
    EXPECT_FALSE (recorder.areas.empty());

    // The bypass moved elsewhere: the power lever and the lamp.
    recorder.clear();
    automate (ParamIDs::bypass, 1.0f);
    editor->timerCallback();
    juce::RectangleList<int> expected (editor->powerLever.getBounds());
    expected.add (editor->powerLed.getBounds());
    for (const auto& area : recorder.areas)
        EXPECT_TRUE (expected.containsRectangle (area)) << area.toString();
    // Exactly two areas, one for the power lever and one for the lamp, with nothing else
    // repainted.
    EXPECT_EQ (recorder.areas.size(), 2u);
}
