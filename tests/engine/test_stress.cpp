/*
 * Runs one processor from three threads at once for three seconds. The audio thread processes
 * random-length blocks under the callback lock. The automation thread keeps setting every
 * parameter. The main thread cycles through states, restores its own saves, changes the settings
 * under suspension and queries the response. Afterwards every sample and response must be finite,
 * and both loops must have run often enough to count.
 */
#include "engine/VarnokAudioProcessor.h"
#include "support/PluginStates.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace zev4test;

// Audio, automation and the message thread's state and settings changes all at
// once, for a few seconds. Meant for the sanitizer builds: a data race, a use
// after free or an overrun shows up there even when the figures below pass.
TEST (Stress, AudioAutomationStateChangesAndResponseQueriesRunTogether)
{
    constexpr int preparedSize = 512;
    const auto runFor = juce::RelativeTime::seconds (3.0);

    // Factor 4 at 48 kHz, prepared for blocks of at most 512 samples.
    auto processor = makePrepared (4, false, 48000.0, preparedSize);
    auto& p = *processor;

    auto values = nonDefaultValues();
    // Bypass is left out of the states, so the engine keeps processing.
    values.erase (ParamIDs::bypass);
    const juce::MemoryBlock states[] = {
        makeState (1, false), makeState (8, true, values), makeState (32, false, values),
        makeState (2, true), makeState (3, false, values), makeState (16, true),
    };
    constexpr int menuFactors[] = { 1, 2, 4, 8, 16, 32 };

    std::atomic<bool> stop { false }, nonFiniteAudio { false };
    std::atomic<int> blocksProcessed { 0 };

    // Like the VST3 wrapper: the callback lock around every block, silence
    // while processing is suspended.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> storage (2, preparedSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (! stop.load())
        {
            // n runs from 0 to 512 inclusive, so both empty and full blocks occur.
            const int n = random.nextInt (preparedSize + 1);
            // The block points into storage's channels, so no block allocates memory.
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, 0, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, 0.8f * (2.0f * random.nextFloat() - 1.0f));

            {
                const juce::ScopedLock lock (p.getCallbackLock());
                if (p.isSuspended())
                    block.clear();
                else
                    p.processBlock (block, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        nonFiniteAudio = true;

            ++blocksProcessed;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (2);
        const auto params = p.getParameters();
        auto* bypass = p.apvts.getParameter (ParamIDs::bypass);

        while (! stop.load())
        {
            for (auto* param : params)
            {
                float v = random.nextFloat();
                if (param == bypass)
                    v = v < 0.1f ? 1.0f : 0.0f;
                param->setValueNotifyingHost (v);
            }
            std::this_thread::yield();
        }
    });

    const auto deadline = juce::Time::getCurrentTime() + runFor;
    int round = 0, nonFiniteResponses = 0;

    while (juce::Time::getCurrentTime() < deadline)
    {
        const auto& state = states[round % (int) std::size (states)];
        p.setStateInformation (state.getData(), (int) state.getSize());

        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        // Every second round restores the block it has just saved.
        if (round % 2 == 0)
            p.setStateInformation (saved.getData(), (int) saved.getSize());

        // What the editor's menus do.
        p.suspendProcessing (true);
        p.osFactor = menuFactors[round % (int) std::size (menuFactors)];
        p.highQuality = ! p.highQuality;
        p.rebuildProcessing();
        p.suspendProcessing (false);

        for (float f : { 20.0f, 100.0f, 1000.0f, 8000.0f, 20000.0f })
            if (! std::isfinite (p.getXavResponseDb (f)))
                ++nonFiniteResponses;

        // Lets the parameter tree's timer write automated values into the tree.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        ++round;
    }

    stop = true;
    audio.join();
    automation.join();

    EXPECT_FALSE (nonFiniteAudio.load());
    EXPECT_EQ (nonFiniteResponses, 0);
    // These minimum counts make sure each thread actually ran while the others were busy.
    EXPECT_GT (blocksProcessed.load(), 100);
    EXPECT_GT (round, 10);
}
