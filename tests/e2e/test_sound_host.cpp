// The sound of the freshly built bundle as a VST3 host hears it: sine gains
// through the program section against the response the display draws, and a
// minute of automation at every block without a NaN, an infinity or a
// subnormal sample.
#include "HostSession.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/HostedPlugin.h"
#include "support/ToneMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int blockSize)
    {
        auto loaded = zev4host::loadBundle (juce::File (ZEV4_TEST_BUNDLE), rate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        return std::move (loaded.instance);
    }

    // The steady gain of a quiet sine through the hosted plug-in: half a second
    // to settle, half a second (whole periods for every tested frequency at
    // 48 kHz) to measure.
    double hostedGain (juce::AudioPluginInstance& plugin, double hz, double rate)
    {
        constexpr double amplitude = 0.001;
        juce::AudioBuffer<float> buffer (2, 48000);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }

        zev4host::processInBlocks (plugin, buffer, 512);
        return zev4test::toneAmplitude (buffer.getReadPointer (0, 24000), 24000, hz, rate) / amplitude;
    }
}

// The drive is always in the path; at these levels it is linear, so the
// program section's share of the gain is the ratio to the same plug-in with
// the section flat, and that is what the display must draw.
TEST (HostedSound, SineGainsMatchTheDisplayedResponse)
{
    constexpr double rate = 48000.0;
    auto plugin = loadPlugin (rate, 512);
    ASSERT_NE (plugin, nullptr);

    const zev4test::Settings flat { { ParamIDs::xavLowBoost, "0" }, { ParamIDs::xavLowCut, "0" }, { ParamIDs::xavHighBoost, "0" }, { ParamIDs::xavHighCut, "0" } };
    const double frequencies[] = { 40.0, 100.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 12000.0, 16000.0 };

    std::vector<double> flatGain;
    zev4test::apply (*plugin, flat);
    for (double hz : frequencies)
        flatGain.push_back (hostedGain (*plugin, hz, rate));

    const zev4test::Settings cases[] = {
        { { ParamIDs::xavLowFreq, "60 Hz" }, { ParamIDs::xavLowBoost, "10" }, { ParamIDs::xavLowCut, "0" },
          { ParamIDs::xavHighFreq, "8k" }, { ParamIDs::xavHighBoost, "6" }, { ParamIDs::xavHighBw, "0.5" }, { ParamIDs::xavHighCut, "0" } },
        { { ParamIDs::xavLowFreq, "100 Hz" }, { ParamIDs::xavLowBoost, "0" }, { ParamIDs::xavLowCut, "8" },
          { ParamIDs::xavHighBoost, "0" }, { ParamIDs::xavAttenSel, "10k" }, { ParamIDs::xavHighCut, "7" } },
        { { ParamIDs::xavLowFreq, "30 Hz" }, { ParamIDs::xavLowBoost, "5" }, { ParamIDs::xavLowCut, "5" },
          { ParamIDs::xavHighFreq, "16k" }, { ParamIDs::xavHighBoost, "10" }, { ParamIDs::xavHighBw, "1" },
          { ParamIDs::xavAttenSel, "20k" }, { ParamIDs::xavHighCut, "3" } },
    };

    for (const auto& settings : cases)
    {
        // The response the display would draw for the same settings.
        VarnokAudioProcessor reference;
        for (const auto& [id, text] : settings)
        {
            auto* p = reference.apvts.getParameter (id);
            p->setValueNotifyingHost (p->getValueForText (text));
        }
        reference.prepareToPlay (rate, 512);

        zev4test::apply (*plugin, flat);
        zev4test::apply (*plugin, settings);
        for (size_t i = 0; i < std::size (frequencies); ++i)
        {
            const double hz = frequencies[i];
            const double measuredDb = zev4test::toDb (hostedGain (*plugin, hz, rate) / flatGain[i]);
            const double displayedDb = reference.getXavResponseDb ((float) hz);
            EXPECT_NEAR (measuredDb, displayedDb, 0.02) << settings[0].second << " ... at " << hz << " Hz";
        }
    }
}

// Every sound parameter jumps to a new value at every block, for a minute of
// audio of noise, sines and silence in blocks of every size.
class HostedAutomation : public ::testing::TestWithParam<double> {};

TEST_P (HostedAutomation, AMinuteOfChangesAtEveryBlockStaysClean)
{
    const double rate = GetParam();
    constexpr int maxBlock = 512;
    auto plugin = loadPlugin (rate, maxBlock);
    ASSERT_NE (plugin, nullptr);

    std::vector<juce::AudioProcessorParameter*> params;
    for (const char* id : ParamIDs::all)
        if (juce::String (id) != ParamIDs::bypass)
        {
            params.push_back (zev4host::findParameter (*plugin, id));
            ASSERT_NE (params.back(), nullptr) << id;
        }
    ASSERT_EQ (params.size(), 20u);

    juce::Random random (juce::roundToInt (rate));
    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    const auto total = (juce::int64) (60.0 * rate);
    double phase = 0.0;
    int nonFinite = 0, subnormal = 0;

    for (juce::int64 done = 0; done < total;)
    {
        const int n = (int) std::min<juce::int64> (total - done, random.nextInt ({ 1, maxBlock + 1 }));

        for (auto* p : params)
            p->setValueNotifyingHost (random.nextFloat());

        const int kind = random.nextInt (4); // noise, sine, full-scale square, silence
        const float level = random.nextFloat();
        const double step = 2.0 * juce::MathConstants<double>::pi * (20.0 + random.nextDouble() * 20000.0) / rate;
        for (int i = 0; i < n; ++i)
        {
            phase += step;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = kind == 0 ? level * (2.0f * random.nextFloat() - 1.0f)
                              : kind == 1 ? level * (float) std::sin (phase + ch)
                              : kind == 2 ? (std::sin (phase) >= 0.0 ? 1.0f : -1.0f)
                                          : 0.0f;
                buffer.setSample (ch, i, x);
            }
        }

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        plugin->processBlock (view, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float y = view.getSample (ch, i);
                nonFinite += std::isfinite (y) ? 0 : 1;
                subnormal += std::fpclassify (y) == FP_SUBNORMAL ? 1 : 0;
            }

        done += n;
    }

    EXPECT_EQ (nonFinite, 0);
    EXPECT_EQ (subnormal, 0);
}

INSTANTIATE_TEST_SUITE_P (HostRates, HostedAutomation, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param); });
