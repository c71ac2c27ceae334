// What a VST3 host sees of the freshly built bundle: identity, buses,
// parameters with their texts, programs, tail, and the bypass rule.
#include "HostSession.h"
#include "engine/Parameters.h"

#include "support/BareVst3Host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The bundle path is fixed at build time by the ZEV4_TEST_BUNDLE macro, so every test in this
    // file loads the same freshly built plug-in.
    juce::File bundle() { return juce::File (ZEV4_TEST_BUNDLE); }

    // Keeps the three results of one load apart; when loading fails plugin stays null and error
    // holds the reason, which each test prints after its ASSERT_NE so a missing bundle fails the
    // test rather than crashing it.
    struct Hosted
    {
        // Defaults to 48 kHz and 512-sample blocks; the bypass test passes 44100 and 256 so that
        // each of its 256-sample buffers is exactly one block.
        explicit Hosted (double rate = 48000.0, int block = 512)
        {
            auto r = zev4host::loadBundle (bundle(), rate, block);
            // The instance is moved out of the load result, so ownership passes to this struct;
            // description and error are copied.
            plugin = std::move (r.instance);
            description = r.description;
            error = r.error;
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::PluginDescription description;
        juce::String error;
    };

    // Looks a parameter up by the plug-in's string ID and throws instead of returning null, so a
    // renamed or missing parameter ends the test with its ID in the message rather than a null
    // dereference.
    juce::AudioProcessorParameter& param (juce::AudioPluginInstance& p, const char* id)
    {
        auto* found = zev4host::findParameter (p, id);
        if (found == nullptr)
            throw std::runtime_error (std::string ("missing parameter ") + id);
        return *found;
    }

    // Sets a parameter as a host's text entry does and checks that it took.
    void setFromText (juce::AudioPluginInstance& p, const char* id, const char* text, const char* shown)
    {
        // ASSERT_TRUE in a void helper returns only from this helper, not from the calling test,
        // so the caller carries on after a failed set.
        ASSERT_TRUE (zev4host::setParameterFromText (p, id, text)) << id;
        // The check is against the text the plug-in reports back, which is formatted its own way,
        // e.g. typing "8" reads back as "8.0000000".
        EXPECT_EQ (param (p, id).getCurrentValueAsText(), shown) << id;
    }

    // Root mean square of the sample-by-sample difference over every channel; b must have at least
    // as many channels and samples as a.
    double differenceRms (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        double sum = 0.0;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                sum += juce::square ((double) a.getSample (c, i) - (double) b.getSample (c, i));
        // Dividing by channels times samples gives the mean square, so a constant difference of
        // 0.1 on every sample yields exactly 0.1.
        return std::sqrt (sum / (a.getNumChannels() * a.getNumSamples()));
    }
}

// h.description is what the host reports for the bundle and getName is the loaded instance's own
// answer; both must read the product name, and latency starts at 0.
TEST (HostIdentity, BundleLoadsWithTheProductIdentity)
{
    Hosted h;
    ASSERT_NE (h.plugin, nullptr) << h.error;
    EXPECT_EQ (h.description.name, "Brimlex ZEV-4");
    EXPECT_EQ (h.description.manufacturerName, "Brimlex");
    EXPECT_EQ (h.description.version, "1.0.0");
    EXPECT_EQ (h.description.category, "Fx");
    EXPECT_FALSE (h.description.isInstrument);
    EXPECT_EQ (h.plugin->getName(), "Brimlex ZEV-4");
    EXPECT_FALSE (h.plugin->acceptsMidi());
    EXPECT_FALSE (h.plugin->producesMidi());
    EXPECT_EQ (h.plugin->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (h.plugin->getLatencySamples(), 0);
}

// One bus each way, checked by name and by the stereo layout in force after loading.
TEST (HostIdentity, OneStereoInputAndOneStereoOutput)
{
    Hosted h;
    ASSERT_NE (h.plugin, nullptr) << h.error;
    ASSERT_EQ (h.plugin->getBusCount (true), 1);
    ASSERT_EQ (h.plugin->getBusCount (false), 1);
    EXPECT_EQ (h.plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (h.plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (h.plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (h.plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (HostIdentity, TheParameterListInLayoutOrder)
{
    // steps is checked only when above zero, so 0 marks a continuous parameter; choices, when
    // given, are read back at evenly spaced normalised positions.
    struct Expected { const char* id; const char* name; const char* defaultText; int steps; std::vector<const char*> choices; };
    const std::vector<Expected> table {
        { "xav_enabled", "XAV-7B Enable", "On", 2, {} },
        { "xav_low_freq", "XAV Low Freq", "20 Hz", 4, { "20 Hz", "30 Hz", "60 Hz", "100 Hz" } },
        { "xav_low_boost", "XAV Low Boost", "0.0000000", 0, {} },
        { "xav_low_cut", "XAV Low Cut", "0.0000000", 0, {} },
        { "xav_high_freq", "XAV High Freq (KCS)", "3k", 7, { "3k", "4k", "5k", "8k", "9k", "12k", "16k" } },
        { "xav_atten_sel", "XAV Atten Sel", "5k", 3, { "5k", "10k", "20k" } },
        { "xav_high_bw", "XAV High BW", "0.0000000", 0, {} },
        { "xav_high_boost", "XAV High Boost", "0.0000000", 0, {} },
        { "xav_high_cut", "XAV High Cut", "0.0000000", 0, {} },
        { "vux_enabled", "VUX-3 Enable", "On", 2, {} },
        { "vux_low_dip_freq", "VUX Low Dip Freq", "200 Hz", 5, { "200 Hz", "250 Hz", "300 Hz", "350 Hz", "400 Hz" } },
        { "vux_low_dip", "VUX Low Dip", "0.0000000", 0, {} },
        { "vux_mid1_freq", "VUX Mid1 Freq", "500", 7, { "200", "300", "500", "700", "1k", "1.5k", "2k" } },
        { "vux_mid1_boost", "VUX Mid1 Boost", "0.0000000", 0, {} },
        { "vux_mid2_freq", "VUX Mid2 Freq", "1k", 7, { "200", "300", "500", "700", "1k", "1.5k", "2k" } },
        { "vux_mid2_boost", "VUX Mid2 Boost", "0.0000000", 0, {} },
        { "vux_hi_dip_freq", "VUX Hi Dip Freq", "3k", 5, { "1.5k", "2k", "3k", "4k", "5k" } },
        { "vux_hi_dip", "VUX Hi Dip", "0.0000000", 0, {} },
        { "output_gain", "Output Gain", "0.0000000", 0, {} },
        { "drive", "Drive", "0.0000000", 0, {} },
        { "bypass", "Bypass", "Off", 2, {} },
    };

    Hosted h;
    ASSERT_NE (h.plugin, nullptr) << h.error;
    // Indexes 0 to 20 must match the table row for row, leaving index 21 for the extra bypass
    // checked after the loop.
    const auto& params = h.plugin->getParameters();

    // The 21 in order, then the wrapper's own bypass, and no program-change parameter.
    ASSERT_EQ (params.size(), 22);

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& e = table[i];
        auto* p = params[(int) i];
        // The cast fails for any parameter not wrapped as a hosted parameter, and only a hosted
        // one exposes the ID the host uses.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE (e.id);

        EXPECT_EQ (hosted->getParameterID(), zev4host::vst3IdFor (e.id));
        EXPECT_EQ (p->getName (100), e.name);
        // The default is checked twice: as the text of the default value, and as the current text
        // just after loading, so a fresh instance must sit at its defaults.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), e.defaultText);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        EXPECT_TRUE (p->isAutomatable());
        if (e.steps > 0)
        {
            EXPECT_EQ (p->getNumSteps(), e.steps);
        }

        // For n choices, entry c sits at c / (n - 1); xav_high_freq's seven choices put "8k" at
        // 3/6 = 0.5 and "16k" at 1.0.
        for (size_t c = 0; c < e.choices.size(); ++c)
            EXPECT_EQ (p->getText ((float) c / (float) (e.choices.size() - 1), 100), e.choices[c]);
    }

    // Index 21 is the bypass added beyond the table; it reads "On" at a normalised value of 1.
    EXPECT_EQ (params[21]->getName (100), "Bypass");
    EXPECT_EQ (params[21]->getText (1.0f, 100), "On");
    // No parameter may be a meta-parameter, one whose change moves others.
    for (auto* p : params)
        EXPECT_FALSE (p->isMetaParameter());
}

// Each case sets a normalised value and reads the plug-in's text back; outputGain spans -12 to 12,
// so 0.5 reads 0, and xavLowBoost at 0.325 reading 3.25 fits a 0 to 10 range.
TEST (HostIdentity, NormalisedValuesMapToPlainValues)
{
    Hosted h;
    ASSERT_NE (h.plugin, nullptr) << h.error;
    auto& plugin = *h.plugin;

    struct Case { const char* id; float normalised; const char* text; };
    for (const auto& c : { Case { ParamIDs::outputGain, 0.5f, "0.0000000" },
                           Case { ParamIDs::outputGain, 0.0f, "-12.0000000" },
                           Case { ParamIDs::outputGain, 1.0f, "12.0000000" },
                           Case { ParamIDs::xavHighFreq, 0.5f, "8k" },
                           Case { ParamIDs::xavLowFreq, 1.0f, "100 Hz" },
                           Case { ParamIDs::xavAttenSel, 0.5f, "10k" },
                           Case { ParamIDs::xavLowBoost, 0.325f, "3.2500000" },
                           Case { ParamIDs::drive, 0.5f, "0.5000000" } })
    {
        auto& p = param (plugin, c.id);
        // Setting it on the hosted parameter sends the value through the VST3 layer, so the text
        // read back is the plug-in's own formatting of it.
        p.setValueNotifyingHost (c.normalised);
        EXPECT_EQ (p.getCurrentValueAsText(), c.text) << c.id << " at " << c.normalised;
    }

    // Text typed into a host goes back through the same conversions.
    struct TextCase { const char* id; const char* text; float normalised; };
    // The reverse direction: "12k" is index 5 of xav_high_freq's seven choices, so 5/6, and "6" on
    // the -12 to 12 gain range lands at (6 + 12) / 24 = 0.75.
    for (const auto& c : { TextCase { ParamIDs::xavHighFreq, "12k", 5.0f / 6.0f },
                           TextCase { ParamIDs::vuxMid1Freq, "1.5k", 5.0f / 6.0f },
                           TextCase { ParamIDs::outputGain, "6", 0.75f },
                           TextCase { ParamIDs::xavEnabled, "Off", 0.0f } })
        EXPECT_NEAR (param (plugin, c.id).getValueForText (c.text), c.normalised, 1e-6f) << c.id;
}

TEST (HostIdentity, BypassParameterReturnsBlocksBitIdentical)
{
    Hosted h (44100.0, 256);
    ASSERT_NE (h.plugin, nullptr) << h.error;
    auto& plugin = *h.plugin;

    // A strong boost and drive make the unbypassed output differ clearly from its input, so the
    // later bit-identical check cannot pass by the settings doing nothing.
    setFromText (plugin, ParamIDs::xavLowBoost, "8", "8.0000000");
    setFromText (plugin, ParamIDs::drive, "0.8", "0.8000000");

    // Seed 3 makes the noise the same on every run.
    juce::Random r (3);
    // Each call draws a new 2 x 256 block of uniform noise in [-0.5, 0.5), whose RMS is about
    // 1/sqrt(12) = 0.29, so the 0.01 threshold below is small against it.
    auto makeInput = [&r]
    {
        juce::AudioBuffer<float> b (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                b.setSample (c, i, r.nextFloat() - 0.5f);
        return b;
    };

    // Processing with bypass off changes the signal ...
    for (int block = 0; block < 2; ++block)
    {
        const auto input = makeInput();
        auto processed = input;
        zev4host::processInBlocks (plugin, processed, 256);
        EXPECT_GT (differenceRms (processed, input), 0.01) << "block " << block;
    }

    // ... and with it on, every block comes back untouched (the change
    // reaches the plug-in with the first block, which is already bypassed).
    setFromText (plugin, ParamIDs::bypass, "On", "On");
    // memcmp demands exact bit equality, not a tolerance, so even a change in the lowest bit of
    // one sample fails the block.
    for (int block = 0; block < 5; ++block)
    {
        const auto input = makeInput();
        auto buffer = input;
        zev4host::processInBlocks (plugin, buffer, 256);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (c), input.getReadPointer (c), sizeof (float) * 256), 0)
                << "block " << block << " channel " << c;
    }
}

// Both instances get the same settings; emptyFirst alone gets three zero-length blocks, and
// afterwards each block from the two must match bit for bit, so an empty block may leave no trace
// in the plug-in's state.
TEST (HostIdentity, ZeroSampleBlockLeavesTheNextBlocksAsTheyWouldBe)
{
    // Two instances with the same settings; only one gets empty blocks first.
    Hosted emptyFirst, twin;
    ASSERT_NE (emptyFirst.plugin, nullptr) << emptyFirst.error;
    ASSERT_NE (twin.plugin, nullptr) << twin.error;

    // One empty MidiBuffer serves every call, as the plug-in neither takes nor makes MIDI.
    juce::MidiBuffer midi;
    for (auto* plugin : { emptyFirst.plugin.get(), twin.plugin.get() })
    {
        setFromText (*plugin, ParamIDs::xavHighBoost, "7", "7.0000000");
        setFromText (*plugin, ParamIDs::drive, "0.5", "0.5000000");
    }

    for (int i = 0; i < 3; ++i)
    {
        // Two channels and zero samples, passed straight to processBlock rather than through
        // processInBlocks.
        juce::AudioBuffer<float> empty (2, 0);
        emptyFirst.plugin->processBlock (empty, midi);
    }

    juce::Random r (11);
    // Seed 11 fixes the noise; both instances process their own copy of the same input block.
    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> input (2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                input.setSample (c, i, r.nextFloat() - 0.5f);

        auto a = input, b = input;
        emptyFirst.plugin->processBlock (a, midi);
        twin.plugin->processBlock (b, midi);

        // Proves emptyFirst really altered the signal, so the equality below compares two
        // processed outputs.
        EXPECT_GT (differenceRms (a, input), 0.01) << "block " << block << " was not processed";
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 512), 0)
                << "block " << block << " channel " << c;
    }
}

// The raw VST3 factory, as a validator reads it: class categories, the SDK
// string, and the single program list the wrapper publishes.
TEST (HostIdentity, Vst3FactoryAndProgramList)
{
    using namespace Steinberg;
    // Loads the same bundle without the JUCE hosting layer, giving the factory and controller as
    // raw SDK interfaces.
    zev4test::BareVst3Plugin plugin (bundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error;

    PFactoryInfo info;
    ASSERT_EQ (plugin.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Brimlex");

    IPluginFactory2* factory2 = nullptr;
    // queryInterface adds a reference, which the test releases after walking the classes.
    ASSERT_EQ (plugin.factory->queryInterface (IPluginFactory2::iid, (void**) &factory2), kResultOk);

    bool sawComponent = false, sawController = false;
    // Classes are told apart by their category string: the audio effect must carry every identity
    // string, and a controller class must exist as well.
    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 ci;
        ASSERT_EQ (factory2->getClassInfo2 (i, &ci), kResultOk);
        if (std::string (ci.category) == kVstAudioEffectClass)
        {
            sawComponent = true;
            EXPECT_STREQ (ci.name, "Brimlex ZEV-4");
            EXPECT_STREQ (ci.subCategories, "Fx");
            EXPECT_STREQ (ci.vendor, "Brimlex");
            EXPECT_STREQ (ci.version, "1.0.0");
            EXPECT_STREQ (ci.sdkVersion, "VST 3.7.2");
        }
        else if (std::string (ci.category) == kVstComponentControllerClass)
        {
            sawController = true;
        }
    }
    factory2->release();
    EXPECT_TRUE (sawComponent);
    EXPECT_TRUE (sawController);

    // The controller learns its programs from the component it is joined to.
    Vst::IUnitInfo* units = nullptr;
    // The controller's IUnitInfo must report one program list holding one program, named
    // "Default".
    ASSERT_EQ (plugin.controller->queryInterface (Vst::IUnitInfo::iid, (void**) &units), kResultOk);
    EXPECT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    EXPECT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);
    Vst::String128 name {};
    EXPECT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    // String128 holds UTF-16 text, converted through CharPointer_UTF16 so it can be compared with
    // a juce::String.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)), "Default");
    units->release();
}
