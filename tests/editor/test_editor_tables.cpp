// The editor's fixed tables, written out as literal values and checked on a
// built editor: the ten built-in presets as they reach the parameters, and
// how each knob, lever and the switch of the faceplate is set up.
#include <gtest/gtest.h>

#include "editor/VarnokEQEditor.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/ScopedUserHome.h"

#include <BinaryData.h>

#include <memory>
#include <vector>

namespace
{
    // The editor is built in SetUp rather than as a member, so its timer can be stopped before any
    // test touches a parameter. The home exists before the processor, and the editor, declared
    // last, is destroyed first while the processor it refers to still exists.
    class BuiltEditor : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            editor = std::make_unique<VarnokEQEditor> (processor);
            editor->stopTimer(); // nothing but the calls under test moves a parameter
        }

        zev4test::ScopedUserHome home;
        VarnokAudioProcessor processor;
        std::unique_ptr<VarnokEQEditor> editor;

        // Reads a parameter in its own units by converting its normalised 0..1 value back through
        // the parameter's range, so preset values such as 2.0 or 0.15 can be compared directly.
        float plain (const char* id)
        {
            auto* p = processor.apvts.getParameter (id);
            return p->convertFrom0to1 (p->getValue());
        }

        // Sets a choice parameter to an index by converting the index to its normalised value and
        // notifying the host.
        void setChoice (const char* id, int index)
        {
            auto* p = processor.apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 ((float) index));
        }

        int choiceIndex (const char* id)
        {
            // The reference dynamic_cast throws std::bad_cast if the id names a parameter that is
            // not an AudioParameterChoice.
            return dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter (id)).getIndex();
        }
    };

    // The photograph embedded under a resource name, decoded afresh (not
    // through the image cache the editor uses).
    juce::Image embeddedPhoto (const char* resourceName)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (resourceName, size);
        // An unknown resource name yields an invalid image, which samePhoto reports as a failure
        // of its own.
        return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    }

    ::testing::AssertionResult samePhoto (const juce::Image& shown, const char* resourceName)
    {
        // Checks run from cheapest to costliest, presence, then size, then every pixel, each with
        // its own message, so a failure says which step broke.
        const auto expected = embeddedPhoto (resourceName);
        if (! expected.isValid())
            return ::testing::AssertionFailure() << "no embedded photo " << resourceName;
        if (! shown.isValid())
            return ::testing::AssertionFailure() << "no photo set, expected " << resourceName;
        if (shown.getBounds() != expected.getBounds())
            return ::testing::AssertionFailure() << "photo of another size than " << resourceName;

        const juce::Image::BitmapData a (shown, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (expected, juce::Image::BitmapData::readOnly);
        // Scans row by row, so the reported difference is the first in reading order; any
        // difference in colour, alpha included, counts.
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                    return ::testing::AssertionFailure() << "another photo than " << resourceName
                                                         << " (first difference at " << x << ", " << y << ")";

        return ::testing::AssertionSuccess();
    }
}

//==============================================================================
// The built-in presets, each through the editor's loading path. Choice
// fields are the parameters' choice indices.
TEST_F (BuiltEditor, FactoryPresetsSetTheirNineValues)
{
    // One preset in parameter terms; the row's position in the table must equal the preset index
    // passed to loadFactoryPreset.
    struct Row { const char* name; int lowFreq; float lowBoost, lowCut; int highFreq, attenSel;
                 float highBoost, highCut, highBw, drive; };
    const Row table[] = {
        { "Default",       0, 0.0f, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f  },
        { "Vocal Air",     3, 2.0f, 0.0f, 4, 2, 4.0f, 0.0f, 0.3f, 0.15f },
        { "Vocal Warm",    3, 3.0f, 0.0f, 3, 2, 2.0f, 0.0f, 0.2f, 0.25f },
        { "Guitar Bright", 2, 2.0f, 0.0f, 2, 1, 4.0f, 1.0f, 0.5f, 0.2f  },
        { "Bass Punch",    2, 5.0f, 4.0f, 0, 0, 1.0f, 0.0f, 0.3f, 0.2f  },
        { "Bass Tight",    1, 3.0f, 5.0f, 2, 1, 2.0f, 0.0f, 0.4f, 0.15f },
        { "Drum Bus",      2, 3.0f, 1.0f, 4, 2, 3.0f, 0.0f, 0.5f, 0.3f  },
        { "Mix Bus Glue",  1, 2.0f, 2.0f, 5, 2, 2.0f, 0.0f, 0.4f, 0.2f  },
        { "Master Air",    1, 1.5f, 0.0f, 6, 2, 2.5f, 0.0f, 0.6f, 0.1f  },
        { "Master Warm",   3, 2.0f, 3.0f, 5, 2, 2.0f, 0.0f, 0.3f, 0.15f },
    };

    // Float parameters round-trip through their normalised value, so values such as 0.15 are
    // compared within 1e-5 rather than exactly.
    constexpr float tolerance = 1.0e-5f;

    for (int index = 0; index < (int) std::size (table); ++index)
    {
        const auto& row = table[index];
        // Tags every failure in this iteration with the preset name.
        SCOPED_TRACE (row.name);

        // Start each preset from values that none of the rows holds.
        for (auto* id : { ParamIDs::xavLowBoost, ParamIDs::xavLowCut, ParamIDs::xavHighBoost,
                          ParamIDs::xavHighCut, ParamIDs::xavHighBw, ParamIDs::drive })
            processor.apvts.getParameter (id)->setValueNotifyingHost (0.77f);

        // Each choice starts one step past the preset's value, wrapping at its 4, 7 or 3 choices:
        // Master Warm's low frequency 3 starts at 0 and Master Air's high frequency 6 starts at 0,
        // so a preset that left any choice untouched fails.
        setChoice (ParamIDs::xavLowFreq, (row.lowFreq + 1) % 4);
        setChoice (ParamIDs::xavHighFreq, (row.highFreq + 1) % 7);
        setChoice (ParamIDs::xavAttenSel, (row.attenSel + 1) % 3);

        // The editor's own loading path, which must set the shown name and index as well as all
        // nine parameters.
        editor->loadFactoryPreset (index);

        EXPECT_EQ (editor->currentPresetName, row.name);
        EXPECT_EQ (editor->currentPresetIndex, index);
        EXPECT_EQ (choiceIndex (ParamIDs::xavLowFreq), row.lowFreq);
        EXPECT_NEAR (plain (ParamIDs::xavLowBoost), row.lowBoost, tolerance);
        EXPECT_NEAR (plain (ParamIDs::xavLowCut), row.lowCut, tolerance);
        EXPECT_EQ (choiceIndex (ParamIDs::xavHighFreq), row.highFreq);
        EXPECT_EQ (choiceIndex (ParamIDs::xavAttenSel), row.attenSel);
        EXPECT_NEAR (plain (ParamIDs::xavHighBoost), row.highBoost, tolerance);
        EXPECT_NEAR (plain (ParamIDs::xavHighCut), row.highCut, tolerance);
        EXPECT_NEAR (plain (ParamIDs::xavHighBw), row.highBw, tolerance);
        EXPECT_NEAR (plain (ParamIDs::drive), row.drive, tolerance);
    }
}

//==============================================================================
TEST_F (BuiltEditor, KnobsTurnThroughTheirRangeWithTheKnobPhoto)
{
    // Holds references into the fixture's editor, which stays alive for the whole test body.
    struct Row { const char* name; juce::Slider& knob; PhotoKnobLAF& lookAndFeel; };
    const Row table[] = {
        { "low boost",  editor->lowBoostKnob,  editor->knobLAF },
        { "low cut",    editor->lowCutKnob,    editor->knobLAF },
        { "high boost", editor->highBoostKnob, editor->knobLAF },
        { "high cut",   editor->highCutKnob,   editor->knobLAF },
        { "bandwidth",  editor->highBwKnob,    editor->bwKnobLAF },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.name);
        const auto rotary = row.knob.getRotaryParameters();
        // All five knobs share one span: 7.442 − 2.1589 = 5.2831 radians, about 302.7 degrees, and
        // stop at the ends rather than wrapping.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 2.1589f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 7.442f);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (row.knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (row.knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Compares addresses, so the knob must use that exact look-and-feel object; only the
        // bandwidth knob uses bwKnobLAF.
        EXPECT_EQ (&row.knob.getLookAndFeel(), &row.lookAndFeel);
    }

    // Both look-and-feels must show the same embedded photo.
    for (auto* lookAndFeel : { &editor->knobLAF, &editor->bwKnobLAF })
        EXPECT_TRUE (samePhoto (lookAndFeel->getKnobImage(), "knob_bw_png"));
}

TEST_F (BuiltEditor, LeversHaveTheirPhotoPositionsAndAngles)
{
    // The per-position angle list is expected empty for every lever but high frequency.
    struct Row { const char* name; PhotoLever& lever; const char* photo; int positions;
                 float startRadians, endRadians; std::vector<float> positionDegrees; };
    // In degrees the spans read −48 to 44, ±85.5, −50 to 30 and ±24; the position counts 4, 7 and
    // 3 match the choice counts used in the preset test.
    const Row table[] = {
        { "low frequency",  editor->lowFreqLever,  "lever_low_png",   4, -0.8377581f, 0.7679449f, {} },
        { "high frequency", editor->highFreqLever, "lever_high_png",  7, -1.4922565f, 1.4922565f,
          { -91.0f, -60.0f, -28.5f, 0.0f, 28.5f, 57.0f, 85.5f } },
        { "attenuation",    editor->attenSelLever, "atten_sel_png",   3, -0.8726646f, 0.5235988f, {} },
        { "power",          editor->powerLever,    "lever_offon_png", 2, -0.4188790f, 0.4188790f, {} },
    };

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (samePhoto (row.lever.getImage(), row.photo));
        EXPECT_NEAR (row.lever.getStartAngle(), row.startRadians, 1.0e-6f);
        EXPECT_NEAR (row.lever.getEndAngle(), row.endRadians, 1.0e-6f);

        const auto& degrees = row.lever.getPositionDegrees();
        // Copied into a std::vector so the returned range compares with the expected list element
        // by element, empty list included.
        EXPECT_EQ (std::vector<float> (degrees.begin(), degrees.end()), row.positionDegrees);

        // The last position is where a too-large index ends up.
        const int before = row.lever.getIndex();
        // 99 exceeds every lever's count, so the index must clamp to the last position, 6 for high
        // frequency and 1 for power.
        row.lever.setIndex (99);
        EXPECT_EQ (row.lever.getIndex(), row.positions - 1);
        // Put back so the lever ends the check where it started.
        row.lever.setIndex (before);
    }
}

TEST_F (BuiltEditor, SectionSwitchShowsOnePhotoPerState)
{
    auto& toggle = editor->xavEnableToggle;
    // State zero must show toggle_off_png and every other state toggle_in_png.
    EXPECT_TRUE (toggle.usesStateImages());
    EXPECT_TRUE (samePhoto (toggle.getStateZeroImage(), "toggle_off_png"));
    EXPECT_TRUE (samePhoto (toggle.getOtherStatesImage(), "toggle_in_png"));
}
