#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/BareVst3Host.h"
#include "support/HostedPlugin.h"
#include "support/PluginStates.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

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

//==============================================================================
// A host that restores a project reads every parameter back from the plug-in,
// and what it reads has to be what the state holds, whatever the parameters
// held before: also where the plug-in's parameter tree believed a parameter
// at the state's value already, and for a switch that a host had left between
// its two positions.
namespace
{
    // Host changes reach the plug-in's processor with the next block.
    void deliverChanges (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        zev4host::processInBlocks (plugin, silence, 512);
    }

    // The same noise through any instance, from a restore on.
    juce::AudioBuffer<float> renderNoise (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> audio (2, 512 * 8);
        fillNoise (audio, 7);
        zev4host::processInBlocks (plugin, audio, 512);
        return audio;
    }

    std::unique_ptr<juce::AudioPluginInstance> restoredInstance (const juce::MemoryBlock& hostBlob)
    {
        auto plugin = loadTestBundle (48000.0, 512);
        if (plugin != nullptr)
        {
            plugin->setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());
            zev4host::pumpMessages (hostSettleMs);
        }
        return plugin;
    }

    // Knobs away from their defaults, so that each section is heard while it
    // is switched in.
    const Settings knobs {
        { ParamIDs::xavLowBoost, "6" },  { ParamIDs::xavLowCut, "2" },      { ParamIDs::xavHighBoost, "5" },
        { ParamIDs::xavHighCut, "1.5" }, { ParamIDs::xavHighBw, "0.4" },    { ParamIDs::vuxLowDip, "3" },
        { ParamIDs::vuxMid1Boost, "7" }, { ParamIDs::vuxMid2Boost, "4.5" }, { ParamIDs::vuxHiDip, "2.5" },
        { ParamIDs::outputGain, "-2" },  { ParamIDs::drive, "0.3" },
    };

    // The plug-in's three switches; the host's bypass is the fourth.
    const char* const switches[] = { ParamIDs::xavEnabled, ParamIDs::vuxEnabled, ParamIDs::bypass };

    std::vector<juce::AudioProcessorParameter*> allFourSwitches (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::AudioProcessorParameter*> all { plugin.getBypassParameter() };
        for (const char* id : switches)
            all.push_back (zev4host::findParameter (plugin, id));
        return all;
    }

    // A project the plug-in refuses: restoring it changes nothing, but the
    // host then reads every parameter from the plug-in again.
    juce::MemoryBlock refusedState()
    {
        return wrapForHost (binaryFromXml (juce::XmlElement ("SomeOtherPlugin")));
    }
}

TEST (HostState, RestoringGivesEveryParameterTheStatesValueAsTheHostReadsItAndAsItSounds)
{
    struct Row
    {
        const char* name;
        Settings settings; // besides the knobs
        bool hostBypassed;
    };

    const Row rows[] = {
        { "both sections in", { { ParamIDs::xavEnabled, "On" }, { ParamIDs::vuxEnabled, "On" }, { ParamIDs::bypass, "Off" } }, false },
        { "program section out", { { ParamIDs::xavEnabled, "Off" }, { ParamIDs::vuxEnabled, "On" }, { ParamIDs::bypass, "Off" },
                                   { ParamIDs::xavLowFreq, "60 Hz" }, { ParamIDs::xavHighFreq, "12k" }, { ParamIDs::xavAttenSel, "20k" },
                                   { ParamIDs::vuxMid1Freq, "1.5k" }, { ParamIDs::vuxHiDipFreq, "1.5k" } }, false },
        { "mid-range section out", { { ParamIDs::xavEnabled, "On" }, { ParamIDs::vuxEnabled, "Off" }, { ParamIDs::bypass, "Off" },
                                     { ParamIDs::vuxLowDipFreq, "400 Hz" }, { ParamIDs::vuxMid2Freq, "200" } }, false },
        { "bypassed", { { ParamIDs::xavEnabled, "Off" }, { ParamIDs::vuxEnabled, "Off" }, { ParamIDs::bypass, "On" } }, false },
        { "bypassed by the host", { { ParamIDs::xavEnabled, "On" }, { ParamIDs::vuxEnabled, "On" }, { ParamIDs::bypass, "Off" } }, true },
    };

    // The plug-in's own parameters, for their ranges.
    VarnokAudioProcessor ranges;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        // The saved state, and what its parameters sound like restored into
        // a new instance.
        juce::MemoryBlock saved;
        std::unique_ptr<juce::XmlElement> stateXml;
        {
            auto source = loadTestBundle (48000.0, 512);
            ASSERT_NE (source, nullptr);
            apply (*source, knobs);
            apply (*source, row.settings);
            source->getBypassParameter()->setValueNotifyingHost (row.hostBypassed ? 1.0f : 0.0f);
            deliverChanges (*source);
            source->getStateInformation (saved);
            stateXml = pluginXmlFromHost (*source);
            ASSERT_NE (stateXml, nullptr);
        }

        auto reference = restoredInstance (saved);
        ASSERT_NE (reference, nullptr);
        const auto expectedSound = renderNoise (*reference);

        // Each switch that can be heard in this state is: flipped, the same
        // state sounds otherwise. Bypassed one way, only that bypass can be.
        using SwitchOf = juce::AudioProcessorParameter* (*) (juce::AudioPluginInstance&);
        const SwitchOf hostBypass = [] (juce::AudioPluginInstance& p) { return p.getBypassParameter(); };
        const SwitchOf ownBypass = [] (juce::AudioPluginInstance& p) { return zev4host::findParameter (p, ParamIDs::bypass); };
        const SwitchOf xav = [] (juce::AudioPluginInstance& p) { return zev4host::findParameter (p, ParamIDs::xavEnabled); };
        const SwitchOf vux = [] (juce::AudioPluginInstance& p) { return zev4host::findParameter (p, ParamIDs::vuxEnabled); };
        std::vector<SwitchOf> heardSwitches { hostBypass, ownBypass, xav, vux };
        if (row.hostBypassed)
            heardSwitches = { hostBypass };
        else if (storedValue (*stateXml, ParamIDs::bypass) == 1.0f)
            heardSwitches = { ownBypass };

        for (auto* heard : heardSwitches)
        {
            auto flipped = restoredInstance (saved);
            ASSERT_NE (flipped, nullptr);
            auto* s = heard (*flipped);
            s->setValueNotifyingHost (s->getValue() >= 0.5f ? 0.0f : 1.0f);
            EXPECT_FALSE (bitIdentical (renderNoise (*flipped), expectedSound)) << s->getName (64) << " is not heard";
        }

        // Every parameter away from its steps, on one side of a switch's
        // middle and then on the other, then the state restored.
        for (const float away : { 0.44f, 0.56f })
        {
            SCOPED_TRACE (away);
            auto plugin = restoredInstance (saved);
            ASSERT_NE (plugin, nullptr);
            for (auto* parameter : plugin->getParameters())
                parameter->setValueNotifyingHost (away);
            deliverChanges (*plugin);

            plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            zev4host::pumpMessages (hostSettleMs);

            for (const char* id : ParamIDs::all)
            {
                auto* own = ranges.apvts.getParameter (id);
                const float expected = own->convertTo0to1 (storedValue (*stateXml, id));
                const float read = zev4host::findParameter (*plugin, id)->getValue();

                if (own->getNormalisableRange().interval > 0.0f)
                    EXPECT_EQ (read, expected) << id; // a switch or a choice: exactly its step
                else
                    EXPECT_NEAR (read, expected, 1.0e-6f) << id;
            }
            EXPECT_EQ (plugin->getBypassParameter()->getValue(), row.hostBypassed ? 1.0f : 0.0f) << "the host's bypass";

            EXPECT_TRUE (bitIdentical (renderNoise (*plugin), expectedSound)) << "it does not sound as the state says";
        }
    }
}

// Whatever a host sends a switch, the plug-in holds one of its two positions,
// and the host reads that position back: at once (the plug-in tells it), after
// the next block, and whenever it reads from the plug-in again (here, after a
// project it could not use: nothing else changes).
TEST (HostState, ASwitchHoldsOnlyItsTwoPositions)
{
    const std::pair<float, float> sentAndHeld[] = { { 0.0333f, 0.0f }, { 0.44f, 0.0f }, { 0.4999f, 0.0f },
                                                    { 0.5f, 1.0f }, { 0.56f, 1.0f }, { 0.97f, 1.0f } };

    const auto refused = refusedState();

    auto plugin = loadTestBundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    const auto all = allFourSwitches (*plugin);

    for (const auto& [sent, held] : sentAndHeld)
    {
        for (auto* s : all)
            s->setValueNotifyingHost (sent);

        // A block takes the value to the processor; the host reads the
        // plug-in's own again after that.
        deliverChanges (*plugin);
        plugin->setStateInformation (refused.getData(), (int) refused.getSize());
        zev4host::pumpMessages (hostSettleMs);
        for (auto* s : all)
            EXPECT_EQ (s->getValue(), held) << s->getName (64) << " sent " << sent << ", read from the plug-in again";

        // The state the plug-in writes holds that position too.
        auto state = pluginXmlFromHost (*plugin);
        ASSERT_NE (state, nullptr);
        for (const char* id : switches)
            EXPECT_EQ (storedValue (*state, id), held) << id << " sent " << sent;
    }
}

// A value is the host's own: the edit controller must not hand it back
// through the host's component handler (an edit begun, performed or ended, a
// restart, or anything else) from inside the call that brought it, or the
// host takes it for a user's edit and may write it into automation. Asked
// afterwards, the controller answers what the parameter takes: its nearest
// step, or its default for NaN. Tried with a host of our own on the VST3
// interfaces alone, which sees every call the plug-in makes on it.
namespace
{
    struct RecordingComponentHandler : Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2
    {
        using tresult = Steinberg::tresult;
        using ParamID = Steinberg::Vst::ParamID;

        tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            using namespace Steinberg;
            if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
                *object = static_cast<Vst::IComponentHandler*> (this);
            else if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler2::iid))
                *object = static_cast<Vst::IComponentHandler2*> (this);
            else
                return (*object = nullptr, kNoInterface);
            return kResultOk;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // lives on the test's stack
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API beginEdit (ParamID id) override { return note ("beginEdit", id); }
        tresult PLUGIN_API performEdit (ParamID id, double v) override { return note ("performEdit", id, v); }
        tresult PLUGIN_API endEdit (ParamID id) override { return note ("endEdit", id); }
        tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override { return note ("restartComponent", flags); }
        tresult PLUGIN_API setDirty (Steinberg::TBool) override { return note ("setDirty"); }
        tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override { return note ("requestOpenEditor"); }
        tresult PLUGIN_API startGroupEdit() override { return note ("startGroupEdit"); }
        tresult PLUGIN_API finishGroupEdit() override { return note ("finishGroupEdit"); }

        tresult note (const char* call, double a = 0, double b = 0)
        {
            calls.add (juce::String (call) + " (" + juce::String (a) + ", " + juce::String (b) + ")");
            return Steinberg::kResultOk;
        }

        juce::StringArray calls;
    };

    // What a parameter takes from a host, by what the host is told of it: a
    // parameter with steps the nearest (a half rounding up), NaN the default.
    double takenFromHost (const Steinberg::Vst::ParameterInfo& info, double sent)
    {
        if (std::isnan (sent))
            return info.defaultNormalizedValue;
        if (info.stepCount <= 0)
            return sent;
        return std::floor (sent * info.stepCount + 0.5) / info.stepCount;
    }
}

TEST (HostState, TheControllerNeverHandsAHostsValueBackAndHoldsWhatTheParameterTakes)
{
    using namespace Steinberg;
    const double sentValues[] = { 0.0333, 0.44, 0.5, 0.56, 0.97, std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0 };

    BareVst3Plugin plugin (juce::File (ZEV4_TEST_BUNDLE));
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;
    auto& controller = *plugin.controller;

    RecordingComponentHandler host;
    ASSERT_EQ (controller.setComponentHandler (&host), kResultOk);

    std::vector<Vst::ParameterInfo> parameters ((size_t) controller.getParameterCount());
    ASSERT_EQ (parameters.size(), 22u); // the plug-in's 21 and the bypass
    int stepped = 0;
    for (int32 i = 0; i < (int32) parameters.size(); ++i)
    {
        ASSERT_EQ (controller.getParameterInfo (i, parameters[(size_t) i]), kResultOk);
        stepped += parameters[(size_t) i].stepCount > 0 ? 1 : 0;
    }
    ASSERT_EQ (stepped, 11) << "the controller no longer tells of the switches' and choices' steps";

    for (const double sent : sentValues)
    {
        for (const auto& p : parameters)
        {
            const auto name = juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) p.title));
            SCOPED_TRACE (name + " sent " + juce::String (sent, 4));

            host.calls.clear();
            controller.setParamNormalized (p.id, sent);
            EXPECT_EQ (host.calls.joinIntoString ("; "), "") << "calls on the host from inside setParamNormalized";

            EXPECT_NEAR (controller.getParamNormalized (p.id), takenFromHost (p, sent), 1.0e-6);
        }
    }
}

// A value that a host sets on another thread while the transport plays (as a
// validator's test thread does) reaches the plug-in in the next block, before
// its edit controller hears of it: the block alone must leave a switch at one
// of its positions and take NaN for the default, also on a choice (which
// would round NaN to its first entry).
TEST (HostState, AValueSentInABlockAloneIsTakenAsFromTheController)
{
    struct Playing : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            return info;
        }
    } playing;

    const auto refused = refusedState();

    for (const auto& [sent, held] : { std::pair<float, float> { 0.44f, 0.0f }, { 0.56f, 1.0f } })
    {
        SCOPED_TRACE (sent);
        auto plugin = loadTestBundle (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        apply (*plugin, { { ParamIDs::vuxMid2Freq, "300" } });
        plugin->setPlayHead (&playing);
        deliverChanges (*plugin);

        const auto all = allFourSwitches (*plugin);
        auto* choice = zev4host::findParameter (*plugin, ParamIDs::vuxMid2Freq);

        std::thread validator ([&, value = sent]
        {
            for (auto* s : all)
                s->setValueNotifyingHost (value);
            choice->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        });
        validator.join();
        deliverChanges (*plugin);

        auto state = pluginXmlFromHost (*plugin);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (storedValue (*state, ParamIDs::vuxMid2Freq), 4.0f) << "not the choice's default";
        for (const char* id : switches)
            EXPECT_EQ (storedValue (*state, id), held) << id;

        // Read from the plug-in, before and after the message loop runs again.
        plugin->setStateInformation (refused.getData(), (int) refused.getSize());
        for (auto* s : all)
            EXPECT_EQ (s->getValue(), held) << s->getName (64);
        zev4host::pumpMessages (hostSettleMs);
        for (auto* s : all)
            EXPECT_EQ (s->getValue(), held) << s->getName (64) << ", after the message loop";

        plugin->setPlayHead (nullptr);
    }
}

// What a validator does: it reads every parameter, saves the state, sets every
// parameter at random, restores the state and reads every parameter again.
// Its earlier tests have left the parameters at random values too. A switch
// or a choice is given one of its steps: a value between them reads back as
// the step after a restore (shown above), not as what the host once sent.
TEST (HostState, AValidatorsRoundTripReadsBackWhatItReadBeforeSaving)
{
    auto plugin = loadTestBundle (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto& parameters = plugin->getParameters();

    juce::Random random (20261214);
    const auto randomValueOf = [&random] (const juce::AudioProcessorParameter& p)
    {
        const int steps = p.isDiscrete() ? p.getNumSteps() : 0;
        return steps > 1 ? (float) random.nextInt (steps) / (float) (steps - 1) : random.nextFloat();
    };

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        for (auto* p : parameters)
            p->setValueNotifyingHost (randomValueOf (*p));
        deliverChanges (*plugin);

        std::vector<float> before;
        for (auto* p : parameters)
            before.push_back (p->getValue());

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);

        for (auto* p : parameters)
            p->setValueNotifyingHost (randomValueOf (*p));
        deliverChanges (*plugin);

        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        zev4host::pumpMessages (hostSettleMs);

        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR (parameters[i]->getValue(), before[(size_t) i], 1.0e-6f) << parameters[i]->getName (64);
    }
}
