// Where the editor puts its controls, its response strip and its header hit
// areas at the three sizes that matter: the largest, the opening and the
// smallest.
#include <gtest/gtest.h>

#include "editor/VarnokEQEditor.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/EditorTestSupport.h"

#include <vector>

namespace
{
    using Bounds = juce::Rectangle<int>;

    // One control checked at one editor size: the name is looked up through controlNamed and the
    // expected integer bounds are compared exactly, so a shift of a single pixel fails the case.
    struct ControlCase
    {
        const char* control;
        // In editor pixels, relative to the editor's top-left corner, as getBounds returns them.
        Bounds expected;
    };

    // One header hit area, compared field by field within 0.01 because the expected values are
    // written to two decimals.
    struct AreaCase
    {
        const char* area;
        float x, y, width, height;
    };

    // One editor size, with only the controls and areas worth pinning there; the opening and
    // smallest sizes list a subset of the controls.
    struct LayoutCase
    {
        int width, height;
        std::vector<ControlCase> controls;
        std::vector<AreaCase> areas;
    };

    // Maps a table name to the editor member it stands for. A name not listed trips the assertion
    // in debug builds and otherwise falls through to the response display, so a misspelt name in a
    // table shows up as a wrong-bounds failure rather than a crash.
    juce::Component& controlNamed (VarnokEQEditor& e, const juce::String& name)
    {
        if (name == "lowBoostKnob")    return e.lowBoostKnob;
        if (name == "lowCutKnob")      return e.lowCutKnob;
        if (name == "highBoostKnob")   return e.highBoostKnob;
        if (name == "highCutKnob")     return e.highCutKnob;
        if (name == "highBwKnob")      return e.highBwKnob;
        if (name == "lowFreqLever")    return e.lowFreqLever;
        if (name == "highFreqLever")   return e.highFreqLever;
        if (name == "attenSelLever")   return e.attenSelLever;
        if (name == "powerLever")      return e.powerLever;
        if (name == "xavEnableToggle") return e.xavEnableToggle;
        if (name == "powerLed")        return e.powerLed;
        jassert (name == "responseDisplay");
        return e.responseDisplay;
    }

    // Same lookup for the header areas, returned by value; an unlisted name ends at the save area
    // after the debug assertion.
    juce::Rectangle<float> areaNamed (const VarnokEQEditor& e, const juce::String& name)
    {
        if (name == "undo")   return e.undoArea;
        if (name == "redo")   return e.redoArea;
        if (name == "prev")   return e.prevPresetArea;
        if (name == "next")   return e.nextPresetArea;
        if (name == "preset") return e.presetBoxArea;
        if (name == "os")     return e.oversamplingArea;
        if (name == "setup")  return e.setupArea;
        jassert (name == "save");
        return e.saveArea;
    }

    // GoogleTest finds this overload by argument-dependent lookup in this namespace, so a failing
    // case prints as its size, e.g. 917 x 434, instead of a byte dump.
    void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

    // Expected values worked out by hand from the reference frame (1480 x 701:
    // header 98, faceplate 413, strip 190), rounding halves to even.
    const LayoutCase layoutCases[] = {
        { 1480, 701,
          { { "lowBoostKnob",    { 362, 143, 130, 130 } },
            { "lowCutKnob",      { 550, 143, 130, 130 } },
            { "highBoostKnob",   { 802, 143, 130, 130 } },
            { "highCutKnob",     { 986, 143, 130, 130 } },
            { "highBwKnob",      { 676, 336, 130, 130 } },
            { "lowFreqLever",    { 450, 312, 144, 180 } },
            { "highFreqLever",   { 886, 308, 150, 186 } },
            { "attenSelLever",   { 1162, 110, 150, 195 } }, // 110.5 rounds to the even 110
            { "powerLever",      { 1215, 343, 92, 116 } },
            { "xavEnableToggle", { 301, 357, 72, 90 } },
            { "powerLed",        { 1144, 243, 124, 124 } },
            { "responseDisplay", { 0, 511, 1480, 190 } } },
          { { "undo",   23.52f,  61.31f, 39.98f,  26.34f },
            { "redo",   72.91f,  61.31f, 39.98f,  26.34f },
            { "prev",   530.16f, 61.31f, 37.63f,  26.34f },
            { "next",   912.21f, 61.31f, 37.63f,  26.34f },
            { "preset", 577.2f,  61.31f, 325.6f,  26.34f },
            { "os",     1117.79f, 61.31f, 112.9f, 26.34f },
            { "setup",  1244.8f, 61.31f, 103.49f, 26.34f },
            { "save",   1362.4f, 61.31f, 94.08f,  26.34f } } },

        // The opening size: not quite at the fixed ratio, so knobs come out
        // one pixel wider than high.
        { 917, 434,
          { { "lowBoostKnob",    { 224, 89, 81, 80 } },
            { "highBwKnob",      { 419, 208, 81, 80 } },
            { "attenSelLever",   { 720, 68, 93, 121 } },
            { "powerLed",        { 709, 150, 77, 77 } },
            { "responseDisplay", { 0, 316, 917, 118 } } },
          { { "undo",   14.56f,  37.96f, 24.75f,  16.31f },
            { "redo",   45.14f,  37.96f, 24.75f,  16.31f },
            { "prev",   328.51f, 37.96f, 23.30f,  16.31f },
            { "next",   565.19f, 37.96f, 23.30f,  16.31f },
            { "preset", 357.63f, 37.96f, 201.74f, 16.31f },
            { "os",     692.75f, 37.96f, 69.90f,  16.31f },
            { "setup",  771.38f, 37.96f, 64.07f,  16.31f },
            { "save",   844.19f, 37.96f, 58.25f,  16.31f } } },

        { 621, 294,
          { { "lowBoostKnob",    { 152, 60, 55, 55 } },
            { "xavEnableToggle", { 126, 150, 30, 38 } },
            { "powerLed",        { 480, 102, 52, 52 } },
            { "responseDisplay", { 0, 214, 621, 80 } } },
          { { "undo",   9.86f,   25.71f, 16.77f,  11.05f },
            { "redo",   30.58f,  25.71f, 16.77f,  11.05f },
            { "prev",   222.46f, 25.71f, 15.78f,  11.05f },
            { "next",   382.76f, 25.71f, 15.78f,  11.05f },
            { "preset", 242.19f, 25.71f, 136.62f, 11.05f },
            { "os",     469.09f, 25.71f, 47.35f,  11.05f },
            { "setup",  522.36f, 25.71f, 43.40f,  11.05f },
            { "save",   571.68f, 25.71f, 39.46f,  11.05f } } },
    };

    // Each case gets a fresh processor and editor, so no earlier setSize from another case can
    // leave a layout behind.
    class EditorLayout : public ::testing::TestWithParam<LayoutCase>
    {
    protected:
        // Declared first, so it is constructed before the processor and editor and destroyed after
        // them.
        zev4test::ScopedConfigHome configHome;
        VarnokAudioProcessor processor;
        // Built from the processor above, which must therefore be declared before it.
        VarnokEQEditor editor { processor };
    };
}

TEST_P (EditorLayout, ControlsStripAndHeaderAreasSitOnTheirPlaces)
{
    const auto& c = GetParam();
    // The checks read the bounds straight after setSize, without running the message loop.
    editor.setSize (c.width, c.height);

    // The response strip keeps the reference share of the height and fills the bottom: 190 × 434 /
    // 701 ≈ 117.6 gives 118 and 316 + 118 = 434 at the opening size, while 190 × 294 / 701 ≈ 79.7
    // gives 80 and 214 + 80 = 294 at the smallest.
    for (const auto& control : c.controls)
        EXPECT_EQ (controlNamed (editor, control.control).getBounds(), control.expected) << control.control;

    // The header areas scale with the height: 61.31 × 434 / 701 ≈ 37.96 is the top at the opening
    // size, and 26.34 × 294 / 701 ≈ 11.05 the height at the smallest.
    for (const auto& area : c.areas)
    {
        // The right margin mirrors undo's left inset: at 1480 the save area ends at 1362.4 + 94.08
        // = 1456.48, leaving 23.52, and at 917 it ends at 902.44, leaving 14.56.
        const auto actual = areaNamed (editor, area.area);
        EXPECT_NEAR (actual.getX(), area.x, 0.01f) << area.area;
        EXPECT_NEAR (actual.getY(), area.y, 0.01f) << area.area;
        EXPECT_NEAR (actual.getWidth(), area.width, 0.01f) << area.area;
        EXPECT_NEAR (actual.getHeight(), area.height, 0.01f) << area.area;
    }
}

// Each case is named after its size, such as 1480x701; the names stay unique only while no two
// cases share both width and height.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& sizeCase) { return std::to_string (sizeCase.param.width) + "x"
                                                         + std::to_string (sizeCase.param.height); });

// Only the width changes between the two layouts, so every header area must keep its top and
// height; how it moves sideways depends on its group.
TEST (EditorLayoutResize, WidthAloneMovesOnlyTheCentreAndRightGroups)
{
    zev4test::ScopedConfigHome configHome;
    VarnokAudioProcessor processor;
    VarnokEQEditor editor (processor);

    editor.setSize (1480, 701);
    // The order undo, redo, prev, next, preset, os, setup, save is what the indices below rely on.
    const std::vector<juce::Rectangle<float>> before {
        editor.undoArea, editor.redoArea, editor.prevPresetArea, editor.nextPresetArea,
        editor.presetBoxArea, editor.oversamplingArea, editor.setupArea, editor.saveArea };

    editor.setSize (1200, 701);
    // Same order as before, so before[i] and after[i] are the same area.
    const std::vector<juce::Rectangle<float>> after {
        editor.undoArea, editor.redoArea, editor.prevPresetArea, editor.nextPresetArea,
        editor.presetBoxArea, editor.oversamplingArea, editor.setupArea, editor.saveArea };

    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_FLOAT_EQ (after[i].getY(), before[i].getY()) << i;
        EXPECT_FLOAT_EQ (after[i].getHeight(), before[i].getHeight()) << i;
    }

    // Undo and redo are anchored to the left edge and sized by the height.
    EXPECT_EQ (after[0], before[0]);
    EXPECT_EQ (after[1], before[1]);

    // The arrows keep their width and follow the preset box, which is centred
    // and 22 % of the width wide.
    EXPECT_NEAR (after[4].getX(), 468.0f, 0.01f);
    // 22 % of 1200 is 264, and centring gives (1200 − 264) / 2 = 468.
    EXPECT_NEAR (after[4].getWidth(), 264.0f, 0.01f);
    // The prev arrow ends 9.41 short of the box at both widths: 468 − 37.63 − 9.41 = 420.96, just
    // as 577.2 − 37.63 − 9.41 = 530.16 at 1480.
    EXPECT_NEAR (after[2].getX(), 420.96f, 0.01f);
    // The next arrow starts 9.41 past the box's right edge: 468 + 264 + 9.41 = 741.41.
    EXPECT_NEAR (after[3].getX(), 741.41f, 0.01f);
    // Only prev's width is compared; next has the same width in the reference table.
    EXPECT_FLOAT_EQ (after[2].getWidth(), before[2].getWidth());

    // The right-hand group moves by exactly the change of width.
    for (size_t i = 5; i < 8; ++i)
    {
        // Indices 5 to 7 are os, setup and save; the width shrinks by 1480 − 1200 = 280, so the
        // oversampling area goes from 1117.79 to 837.79.
        EXPECT_NEAR (after[i].getX(), before[i].getX() - 280.0f, 0.001f) << i;
        EXPECT_FLOAT_EQ (after[i].getWidth(), before[i].getWidth()) << i;
    }
}
