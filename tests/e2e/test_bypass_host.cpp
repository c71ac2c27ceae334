// Bypass through the hosted bundle. With oversampling the plug-in reports a
// latency and the host delays every other track to match, so the bypassed
// plug-in has to be exactly that late too, whichever bypass the host uses, and
// switching bypass must neither drop nor repeat any of the input.
#include "engine/Parameters.h"
#include "support/HostedPlugin.h"
#include "support/PluginStates.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

using namespace zev4test;

namespace
{
    // The ways a bypass reaches the plug-in: its own parameter, the bypass
    // parameter that the wrapper adds for the host, and the host's bypassed
    // block callback (which the hosting sends as that same parameter).
    enum class Route { parameter, hostParameter, hostCallback };

    struct Setting { int osFactor; bool highQuality; };

    juce::String describe (Setting s, Route r)
    {
        return juce::String (s.osFactor) + "x " + (s.highQuality ? "HQ" : "IIR") + ", "
             + (r == Route::parameter ? "bypass parameter"
                : r == Route::hostParameter ? "host's bypass parameter" : "host's bypassed callback");
    }

    constexpr Route routes[] = { Route::parameter, Route::hostParameter, Route::hostCallback };
    constexpr int blockSize = 512;

    // The bundle at one oversampling setting, with its latency arrived, and
    // bypassed block by block the way one route does it.
    struct BypassRig
    {
        BypassRig (Setting s, Route r) : route (r)
        {
            plugin = loadTestBundle (48000.0, blockSize);
            if (plugin == nullptr)
                return;

            restoreThroughHost (*plugin, makeState (s.osFactor, s.highQuality));
            const auto stages = juce::roundToInt (std::log2 (s.osFactor));
            expectedLatency = (int) referenceLatency (stages, s.highQuality);
            latency = waitForLatency (*plugin, expectedLatency);
        }

        // Processes the audio in place in blocks of blockSize, block k bypassed
        // when bypassed (k) says so.
        template <typename Pattern>
        void process (juce::AudioBuffer<float>& audio, Pattern bypassed)
        {
            juce::MidiBuffer midi;

            for (int start = 0, k = 0; start < audio.getNumSamples(); start += blockSize, ++k)
            {
                const bool on = bypassed (k);
                if (route == Route::parameter)
                    zev4host::setParameterFromText (*plugin, ParamIDs::bypass, on ? "On" : "Off");
                else if (route == Route::hostParameter)
                    plugin->getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);

                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(),
                                               start, juce::jmin (blockSize, audio.getNumSamples() - start));
                if (route == Route::hostCallback && on)
                    plugin->processBlockBypassed (view, midi);
                else
                    plugin->processBlock (view, midi);
            }
        }

        Route route;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        int expectedLatency = 0, latency = -1;
    };

    // The delay by which the output is an exact copy of the input, or -1.
    int exactDelay (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
    {
        for (int d = 0; d < 256; ++d)
            if (isDelayedCopy (output, input, d))
                return d;
        return -1;
    }
}

TEST (HostBypass, OutputIsTheInputExactlyTheReportedLatencyLater)
{
    for (auto setting : { Setting { 8, true }, Setting { 4, false }, Setting { 1, false } })
        for (auto route : routes)
        {
            SCOPED_TRACE (describe (setting, route));
            BypassRig rig (setting, route);
            ASSERT_NE (rig.plugin, nullptr);
            ASSERT_NE (rig.plugin->getBypassParameter(), nullptr);
            ASSERT_EQ (rig.latency, rig.expectedLatency);
            EXPECT_EQ (rig.latency > 0, setting.osFactor > 1);

            // Noise with an impulse in each channel, over several blocks and a
            // shorter last one.
            juce::AudioBuffer<float> audio (2, 3 * blockSize + 300);
            fillNoise (audio, 11, 0.1f);
            audio.setSample (0, 700, 1.0f);
            audio.setSample (1, 1100, -1.0f);
            const juce::AudioBuffer<float> input (audio);

            rig.process (audio, [] (int) { return true; });
            EXPECT_EQ (exactDelay (audio, input), rig.latency);
            EXPECT_EQ (rig.plugin->getLatencySamples(), rig.latency) << "the latency stays reported while bypassed";
        }
}

// Bypass switches on and off at block starts while an impulse train runs. An
// impulse lies just before every switch, still inside the oversampler when the
// switch comes, and another in the middle of every block. Each must come out
// once, at its place: the reported latency after it went in. Neighbouring
// impulses differ in size or sign, so that one coming out in another's place
// shows too.
TEST (HostBypass, SwitchingNeitherDropsNorRepeatsAnImpulse)
{
    constexpr bool pattern[] = { false, false, true, true, false, true, false, false, true, true, true, false, false };
    constexpr int numBlocks = (int) std::size (pattern);
    constexpr float sizes[] = { 0.5f, -0.25f, -0.5f, 0.25f };

    struct Impulse { int at; float amplitude; };
    std::vector<Impulse> impulses;
    for (int k = 1; k < numBlocks; ++k)
    {
        impulses.push_back ({ k * blockSize - 2, sizes[k % 4] });
        impulses.push_back ({ k * blockSize + blockSize / 2, sizes[(k + 2) % 4] });
    }

    for (auto setting : { Setting { 8, true }, Setting { 4, false } })
        for (auto route : routes)
        {
            SCOPED_TRACE (describe (setting, route));
            BypassRig rig (setting, route);
            ASSERT_NE (rig.plugin, nullptr);
            ASSERT_EQ (rig.latency, rig.expectedLatency);

            juce::AudioBuffer<float> audio (2, numBlocks * blockSize);
            audio.clear();
            for (const auto& impulse : impulses)
                for (int ch = 0; ch < 2; ++ch)
                    audio.setSample (ch, impulse.at, impulse.amplitude);

            rig.process (audio, [&] (int k) { return pattern[k]; });

            // Bypassed, an impulse comes out as itself; processed, as the
            // oversampler's band-limited pulse (its delay's fraction puts the
            // peak a sample later) with the drive's gain, and across a switch
            // back to processing as a blend of the two. All stay within a short
            // window; everything outside the windows is the processed pulses'
            // faint ringing and the drive's DC blockers settling.
            std::vector<bool> inWindow ((size_t) audio.getNumSamples(), false);
            for (const auto& impulse : impulses)
            {
                const int due = impulse.at + rig.latency;
                SCOPED_TRACE ("impulse at " + juce::String (impulse.at) + ", due at " + juce::String (due));
                for (int ch = 0; ch < 2; ++ch)
                {
                    double energy = 0.0;
                    int peakAt = due;
                    for (int i = due - 8; i < due + 32; ++i)
                    {
                        const float y = audio.getSample (ch, i);
                        energy += (double) y * y;
                        if (std::abs (y) > std::abs (audio.getSample (ch, peakAt)))
                            peakAt = i;
                        inWindow[(size_t) i] = true;
                    }
                    const double relative = energy / (impulse.amplitude * impulse.amplitude);
                    EXPECT_GT (relative, 0.4) << "dropped or smaller";
                    EXPECT_LT (relative, 1.6) << "repeated or larger";
                    EXPECT_TRUE (peakAt >= due && peakAt <= due + 2) << "peak at " << peakAt;
                    EXPECT_EQ (audio.getSample (ch, peakAt) > 0.0f, impulse.amplitude > 0.0f) << "sign";
                }
            }

            float strayPeak = 0.0f;
            int strayAt = -1;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    if (! inWindow[(size_t) i] && std::abs (audio.getSample (ch, i)) > strayPeak)
                    {
                        strayPeak = std::abs (audio.getSample (ch, i));
                        strayAt = i;
                    }
            EXPECT_LT (strayPeak, 0.05f) << "something came out at " << strayAt;
        }
}
