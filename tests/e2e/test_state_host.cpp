#include "engine/Parameters.h"
#include "support/HostedPlugin.h"
#include "support/PluginStates.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zev4test;

namespace
{
    // What a user would type or pick in a host's generic editor, for the
    // values of nonDefaultValues(): choices by their labels.
    const std::map<juce::String, juce::String> hostTexts {
        { ParamIDs::xavEnabled, "Off" },   { ParamIDs::xavLowFreq, "60 Hz" },     { ParamIDs::xavLowBoost, "3.5" },
        { ParamIDs::xavLowCut, "1.25" },   { ParamIDs::xavHighFreq, "12k" },      { ParamIDs::xavAttenSel, "10k" },
        { ParamIDs::xavHighBw, "0.375" },  { ParamIDs::xavHighBoost, "6.5" },     { ParamIDs::xavHighCut, "2.75" },
        { ParamIDs::vuxEnabled, "Off" },   { ParamIDs::vuxLowDipFreq, "350 Hz" }, { ParamIDs::vuxLowDip, "4.5" },
        { ParamIDs::vuxMid1Freq, "2k" },   { ParamIDs::vuxMid1Boost, "7.25" },    { ParamIDs::vuxMid2Freq, "300" },
        { ParamIDs::vuxMid2Boost, "8.5" }, { ParamIDs::vuxHiDipFreq, "5k" },      { ParamIDs::vuxHiDip, "9.75" },
        { ParamIDs::outputGain, "-3.5" },  { ParamIDs::drive, "0.625" },          { ParamIDs::bypass, "On" },
    };
}

TEST (HostState, RoundTripRestoresAllParametersAndBothSettings)
{
    auto source = loadTestBundle (48000.0, 512);
    ASSERT_NE (source, nullptr);
    restoreThroughHost (*source, makeState (16, true));

    for (const auto& [id, text] : hostTexts)
        ASSERT_TRUE (zev4host::setParameterFromText (*source, id, text)) << id;

    // Host changes reach the plug-in's processor with the next block.
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    zev4host::processInBlocks (*source, block, 512);

    auto sourceXml = pluginXmlFromHost (*source);
    ASSERT_NE (sourceXml, nullptr);
    for (const auto& [id, value] : nonDefaultValues())
        EXPECT_NEAR (storedValue (*sourceXml, id), value, 1e-4) << "the host's change did not arrive: " << id;

    juce::MemoryBlock projectBlob;
    source->getStateInformation (projectBlob);

    auto target = loadTestBundle (48000.0, 512);
    ASSERT_NE (target, nullptr);
    target->setStateInformation (projectBlob.getData(), (int) projectBlob.getSize());
    zev4host::pumpMessages (hostSettleMs);

    auto targetXml = pluginXmlFromHost (*target);
    ASSERT_NE (targetXml, nullptr);
    EXPECT_EQ (targetXml->getIntAttribute ("osFactor"), 16);
    EXPECT_TRUE (targetXml->getBoolAttribute ("highQuality"));
    for (const char* id : ParamIDs::all)
    {
        EXPECT_EQ (storedValue (*targetXml, id), storedValue (*sourceXml, id)) << id;
        EXPECT_EQ (zev4host::findParameter (*target, id)->getValue(), zev4host::findParameter (*source, id)->getValue())
            << "the host shows another value for " << id;
    }
    EXPECT_EQ (waitForLatency (*target, (int) referenceLatency (4, true)), (int) referenceLatency (4, true));
    EXPECT_EQ (waitForLatency (*source, (int) referenceLatency (4, true)), target->getLatencySamples());
}

TEST (HostState, EightTimesHighQualityRestoresAndTheHostSeesTheNewLatency)
{
    auto plugin = loadTestBundle (44100.0, 256);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getLatencySamples(), 0);

    restoreThroughHost (*plugin, makeState (8, true));

    EXPECT_EQ (waitForLatency (*plugin, (int) referenceLatency (3, true)), (int) referenceLatency (3, true));
    EXPECT_GT (plugin->getLatencySamples(), 0);
    auto xml = pluginXmlFromHost (*plugin);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("osFactor"), 8);
    EXPECT_TRUE (xml->getBoolAttribute ("highQuality"));
}
