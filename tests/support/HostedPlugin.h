#pragma once

// Header only: it needs the host library and the bundle path, which only the
// test programs have.

#include "HostSession.h"
#include "support/PluginStates.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The freshly built bundle, loaded through the project's VST3 host.
namespace zev4test
{
    // Latency reaches a hosted instance through the message loop.
    inline constexpr int hostSettleMs = 50;

    // Loads the test bundle prepared for the rate and block size, and lets
    // the notifications of its first preparation arrive.
    inline std::unique_ptr<juce::AudioPluginInstance> loadTestBundle (double sampleRate, int blockSize)
    {
        auto loaded = zev4host::loadBundle (juce::File (ZEV4_TEST_BUNDLE), sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        zev4host::pumpMessages (hostSettleMs);
        return std::move (loaded.instance);
    }

    // Parameter settings as a user types them into a host: plain values or
    // a choice's label, by identifier.
    using Settings = std::vector<std::pair<const char*, const char*>>;

    inline void apply (juce::AudioPluginInstance& plugin, const Settings& settings)
    {
        for (const auto& [id, text] : settings)
            ASSERT_TRUE (zev4host::setParameterFromText (plugin, id, text)) << id;
    }

    // Restores the plug-in's own state bytes through the host, as a host
    // restoring its project does, and lets the latency news arrive.
    inline void restoreThroughHost (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& pluginState)
    {
        const auto blob = wrapForHost (pluginState);
        plugin.setStateInformation (blob.getData(), (int) blob.getSize());
        zev4host::pumpMessages (hostSettleMs);
    }

    // The latency reaches the host through the message loop; on a loaded
    // machine that can take longer than the usual settling time. Pumps until
    // the host sees the expected latency or the time is up, and returns what
    // it sees.
    inline int waitForLatency (juce::AudioPluginInstance& plugin, int expected, int timeoutMs = 5000)
    {
        for (int waited = 0; plugin.getLatencySamples() != expected && waited < timeoutMs; waited += 20)
            zev4host::pumpMessages (20);
        return plugin.getLatencySamples();
    }

    // Counts the latency changes that reach the host.
    struct LatencyChangeCounter : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++changes;
        }
    };
}
