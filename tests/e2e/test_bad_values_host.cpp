// NaN from a host on a parameter, through the freshly built bundle. JUCE's
// VST3 hosting and wrapper carry the normalised value to the plug-in's
// parameter as it is, NaN included: a knob or a switch then holds NaN, and
// the plug-in must sound exactly as with that parameter at its default. A
// choice never holds it: JUCE's choice parameter rounds the value to an index
// on the way in (roundToInt of NaN, the first entry for the usual quiet NaN),
// so there only the output staying finite is the plug-in's business.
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
    using Settings = std::vector<std::pair<const char*, const char*>>;

    void apply (juce::AudioPluginInstance& plugin, const Settings& settings)
    {
        for (const auto& [id, text] : settings)
            ASSERT_TRUE (zev4host::setParameterFromText (plugin, id, text)) << id;
    }

    // The same noise through both instances, block by block; false at the
    // first sample that is not finite or (when they should sound alike)
    // differs by a single bit.
    ::testing::AssertionResult compare (juce::AudioPluginInstance& a, juce::AudioPluginInstance& b, bool alike,
                                        int blocks, int seed)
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
            if (alike && ! bitIdentical (x, y))
                return ::testing::AssertionFailure() << "the two differ in block " << block;
        }
        return ::testing::AssertionSuccess();
    }
}

TEST (HostedBadValues, NaNOnAParameterSoundsLikeItsDefault)
{
    struct Case
    {
        const char* id;
        Settings audible;      // what makes the parameter's value heard
        const char* comesBack; // a valid value afterwards
        bool holdsNaN;         // false for a choice (see the top of the file)
    };

    const Case cases[] = {
        { ParamIDs::xavLowBoost, {}, "7", true },
        { ParamIDs::vuxMid1Boost, {}, "4", true },
        { ParamIDs::drive, {}, "0.8", true },
        { ParamIDs::xavEnabled, { { ParamIDs::xavLowBoost, "10" } }, "Off", true }, // a switch that is on by default
        { ParamIDs::vuxMid2Freq, { { ParamIDs::vuxMid2Boost, "10" } }, "300", false },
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
        auto* parameter = zev4host::findParameter (*withNaN, c.id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValue (std::numeric_limits<float>::quiet_NaN());

        EXPECT_TRUE (compare (*withNaN, *untouched, c.holdsNaN, 20, 1));

        // Whether the plug-in's own parameter holds NaN: the state writer
        // writes what it holds.
        auto state = pluginXmlFromHost (*withNaN);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (std::isnan (storedValue (*state, c.id)), c.holdsNaN) << storedValue (*state, c.id);

        // A valid value afterwards is heard as usual.
        apply (*withNaN, { { c.id, c.comesBack } });
        apply (*untouched, { { c.id, c.comesBack } });
        EXPECT_TRUE (compare (*withNaN, *untouched, c.holdsNaN, 10, 100));
    }
}
