// Cost of the sound: one second of stereo audio at 48 kHz, through the whole
// block callback and through the engine alone, at several host block sizes,
// with every filter of both sections designed and the drive half way.
// One iteration is one second of audio, so the Time column (ms) divided by 10
// is the share of real time in per cent. The difference between the two at
// the same block size is the per-block work (parameter reading and filter
// design), which BM_UpdateDspFromParameters measures on its own.
#include "engine/VarnokAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int secondOfAudio = 48000;

    void setPlain (VarnokAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Every filter of both sections designed and working, drive half way.
    void setBusySound (VarnokAudioProcessor& p)
    {
        setPlain (p, ParamIDs::xavLowFreq, 2.0f);
        setPlain (p, ParamIDs::xavLowBoost, 6.0f);
        setPlain (p, ParamIDs::xavLowCut, 3.0f);
        setPlain (p, ParamIDs::xavHighFreq, 3.0f);
        setPlain (p, ParamIDs::xavHighBoost, 7.0f);
        setPlain (p, ParamIDs::xavHighBw, 0.4f);
        setPlain (p, ParamIDs::xavHighCut, 2.0f);
        setPlain (p, ParamIDs::vuxLowDip, 2.0f);
        setPlain (p, ParamIDs::vuxMid1Boost, 4.0f);
        setPlain (p, ParamIDs::vuxMid2Boost, 3.0f);
        setPlain (p, ParamIDs::vuxHiDip, 3.0f);
        setPlain (p, ParamIDs::drive, 0.5f);
        setPlain (p, ParamIDs::outputGain, -3.0f);
    }

    // Programme-like material within ±1: a few partials over a little noise.
    std::vector<float> makeInput (int channel)
    {
        std::vector<float> v ((size_t) secondOfAudio);
        juce::Random random (17 + channel);
        for (size_t i = 0; i < v.size(); ++i)
        {
            const double t = (double) i / benchRate;
            const double s = 0.35 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t + channel)
                           + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1234.5 * t)
                           + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 7000.0 * t)
                           + 0.1 * (random.nextDouble() * 2.0 - 1.0);
            v[i] = (float) s;
        }
        return v;
    }

    struct Material
    {
        std::vector<float> in[2] { makeInput (0), makeInput (1) };
        std::vector<float> work[2] { in[0], in[1] };

        // Each block is processed from fresh input, so every iteration sees
        // the same samples however often it runs.
        float* const* loadBlock (int start, int n)
        {
            for (int c = 0; c < 2; ++c)
            {
                std::copy_n (in[c].data() + start, n, work[c].data() + start);
                pointers[c] = work[c].data() + start;
            }
            return pointers;
        }

        float* pointers[2] {};
    };

    void BM_ProcessBlock (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        VarnokAudioProcessor processor;
        processor.prepareToPlay (benchRate, blockSize);
        setBusySound (processor);

        Material material;
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> view;

        for (auto _ : state)
        {
            for (int start = 0; start < secondOfAudio; start += blockSize)
            {
                const int n = std::min (blockSize, secondOfAudio - start);
                view.setDataToReferTo (material.loadBlock (start, n), 2, n);
                processor.processBlock (view, midi);
            }
            benchmark::DoNotOptimize (material.work[0].data());
            benchmark::ClobberMemory();
        }
    }

    void BM_EngineProcess (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        VarnokAudioProcessor processor;
        processor.prepareToPlay (benchRate, blockSize);
        setBusySound (processor);
        processor.updateDspFromParameters();
        auto& engine = processor.engine;

        Material material;
        juce::ScopedNoDenormals noDenormals; // as inside the block callback

        for (auto _ : state)
        {
            for (int start = 0; start < secondOfAudio; start += blockSize)
            {
                const int n = std::min (blockSize, secondOfAudio - start);
                engine.process (material.loadBlock (start, n), n);
            }
            benchmark::DoNotOptimize (material.work[0].data());
            benchmark::ClobberMemory();
        }
    }

    // processBlock and EqEngine::process alone, one second of audio each in
    // turn within every iteration, so that a changing machine load hits both
    // alike: "ratio" is the per-block overhead as a factor.
    void BM_BlockOverhead (benchmark::State& state)
    {
        using Clock = std::chrono::steady_clock;
        const int blockSize = (int) state.range (0);

        VarnokAudioProcessor viaBlock, viaEngine;
        for (auto* p : { &viaBlock, &viaEngine })
        {
            p->prepareToPlay (benchRate, blockSize);
            setBusySound (*p);
            p->updateDspFromParameters();
        }

        Material material;
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> view;
        Clock::duration blockTime {}, engineTime {};

        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            for (int start = 0; start < secondOfAudio; start += blockSize)
            {
                const int n = std::min (blockSize, secondOfAudio - start);
                view.setDataToReferTo (material.loadBlock (start, n), 2, n);
                viaBlock.processBlock (view, midi);
            }
            const auto t1 = Clock::now();
            {
                juce::ScopedNoDenormals noDenormals;
                for (int start = 0; start < secondOfAudio; start += blockSize)
                {
                    const int n = std::min (blockSize, secondOfAudio - start);
                    viaEngine.engine.process (material.loadBlock (start, n), n);
                }
            }
            const auto t2 = Clock::now();
            blockTime += t1 - t0;
            engineTime += t2 - t1;
            benchmark::DoNotOptimize (material.work[0].data());
        }

        const auto ms = [&state] (Clock::duration d)
        {
            return std::chrono::duration<double, std::milli> (d).count() / (double) state.iterations();
        };
        state.counters["processBlock_ms"] = ms (blockTime);
        state.counters["engine_ms"] = ms (engineTime);
        state.counters["ratio"] = ms (blockTime) / ms (engineTime);
    }

    // The same chain one channel at a time through each section's own
    // processSample and the library's tanh: the plain transcription that the
    // two-lane engine is measured against.
    void BM_PlainChain (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        VarnokAudioProcessor processor;
        processor.prepareToPlay (benchRate, blockSize);
        setBusySound (processor);
        processor.updateDspFromParameters();
        auto& e = processor.engine;

        Material material;
        juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            for (int start = 0; start < secondOfAudio; start += blockSize)
            {
                const int n = std::min (blockSize, secondOfAudio - start);
                auto* const* ch = material.loadBlock (start, n);
                for (int i = 0; i < n; ++i)
                {
                    double l = ch[0][i], r = ch[1][i];
                    l = e.vuxL.processSample (e.xavL.processSample (l));
                    r = e.vuxR.processSample (e.xavR.processSample (r));
                    ch[0][i] = (float) (e.driveL.processSample (l) * e.outputGain);
                    ch[1][i] = (float) (e.driveR.processSample (r) * e.outputGain);
                }
            }
            benchmark::DoNotOptimize (material.work[0].data());
            benchmark::ClobberMemory();
        }
    }

    void BM_UpdateDspFromParameters (benchmark::State& state)
    {
        VarnokAudioProcessor processor;
        processor.prepareToPlay (benchRate, 512);
        setBusySound (processor);

        for (auto _ : state)
        {
            processor.updateDspFromParameters();
            benchmark::DoNotOptimize (processor.engine.xavR.highCutShelf.b0);
        }
    }

    // Each block size's two measurements run next to each other, so that a
    // change in the machine's load hits both alike.
    [[maybe_unused]] const bool registered = []
    {
        for (int n : { 1, 16, 64, 512, 4096 })
        {
            benchmark::RegisterBenchmark ("BM_ProcessBlock", BM_ProcessBlock)->Arg (n)->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark ("BM_EngineProcess", BM_EngineProcess)->Arg (n)->Unit (benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark ("BM_BlockOverhead", BM_BlockOverhead)->Arg (512)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("BM_PlainChain", BM_PlainChain)->Arg (512)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("BM_UpdateDspFromParameters", BM_UpdateDspFromParameters);
        return true;
    }();
}
