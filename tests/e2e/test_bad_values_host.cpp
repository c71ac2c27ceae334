// NaN from a host on a parameter, through the freshly built bundle. JUCE's
// VST3 hosting carries the normalised value to the plug-in as it is, NaN
// included. The plug-in takes NaN for the parameter's default, whatever its
// kind: a knob, a switch and a choice then hold their default, and the
// plug-in sounds exactly as with that parameter at its default.
#include "engine/Parameters.h"
#include "support/HostedPlugin.h"
#include "support/PluginStates.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace zev4test;

namespace
{
    // The same noise through both instances, block by block; false at the
    // first sample that is not finite or differs by a single bit.
    ::testing::AssertionResult compare (juce::AudioPluginInstance& a, juce::AudioPluginInstance& b, int blocks, int seed)
    {
        juce::AudioBuffer<float> x (2, 512), y (2, 512);
        for (int block = 0; block < blocks; ++block)
        {
            fillNoise (x, seed + block);
            y.makeCopyOf (x);
            zev4host::processInBlocks (a, x, 512);
            zev4host::processInBlocks (b, y, 512);

            if (! allFinite (x))
                return ::testing::AssertionFailure() << "a sample that is not finite in block " << block;
            if (! bitIdentical (x, y))
                return ::testing::AssertionFailure() << "the two differ in block " << block;
        }
        return ::testing::AssertionSuccess();
    }
}

TEST (HostedBadValues, NaNOnAParameterIsItsDefault)
{
    struct Case
    {
        const char* id;
        Settings audible;      // what makes the parameter's value heard
        float storedDefault;   // the plain default the state then holds
        const char* comesBack; // a valid value afterwards
    };

    const Case cases[] = {
        { ParamIDs::xavLowBoost, {}, 0.0f, "7" },
        { ParamIDs::vuxMid1Boost, {}, 0.0f, "4" },
        { ParamIDs::drive, {}, 0.0f, "0.8" },
        { ParamIDs::xavEnabled, { { ParamIDs::xavLowBoost, "10" } }, 1.0f, "Off" },   // a switch that is on by default
        { ParamIDs::vuxMid2Freq, { { ParamIDs::vuxMid2Boost, "10" } }, 4.0f, "300" }, // "1k", not the first entry
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto withNaN = loadTestBundle (48000.0, 512);
        auto untouched = loadTestBundle (48000.0, 512);
        ASSERT_NE (withNaN, nullptr);
        ASSERT_NE (untouched, nullptr);

        apply (*withNaN, c.audible);
        apply (*untouched, c.audible);
        // Away from the default first, so that NaN has something to undo.
        apply (*withNaN, { { c.id, c.comesBack } });
        auto* parameter = zev4host::findParameter (*withNaN, c.id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());

        EXPECT_TRUE (compare (*withNaN, *untouched, 20, 1));

        // The state writer writes what the plug-in's parameter holds.
        auto state = pluginXmlFromHost (*withNaN);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (storedValue (*state, c.id), c.storedDefault);

        // A valid value afterwards is heard as usual.
        apply (*withNaN, { { c.id, c.comesBack } });
        apply (*untouched, { { c.id, c.comesBack } });
        EXPECT_TRUE (compare (*withNaN, *untouched, 10, 100));
    }
}
