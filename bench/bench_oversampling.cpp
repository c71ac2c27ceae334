// Cost of the oversampled audio path and of the rebuild that a new factor or
// quality triggers.
//
// The per-second benchmarks process one second of stereo audio at 48 kHz in
// 512-sample blocks; "core_pct" is the share of one core that takes in real
// time. BM_OversamplerOnly is the up- and down-sampling alone and
// BM_EngineAtRate the chain alone over the up-sampled sample count, so the two
// split BM_ProcessSecond between the oversampler and the engine.

#include "engine/VarnokAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int samplesPerSecond = 48000;

    std::unique_ptr<VarnokAudioProcessor> makeProcessor (int factor, bool highQuality)
    {
        auto p = std::make_unique<VarnokAudioProcessor>();
        p->osFactor = factor;
        p->highQuality = highQuality;
        p->setRateAndBufferSizeDetails (hostRate, blockSize);
        p->prepareToPlay (hostRate, blockSize);

        // A working setting: both sections and the drive doing something.
        const std::pair<const char*, float> settings[] = {
            { ParamIDs::xavLowBoost, 4.0f }, { ParamIDs::xavHighBoost, 5.0f }, { ParamIDs::xavHighCut, 2.0f },
            { ParamIDs::vuxMid1Boost, 3.0f }, { ParamIDs::vuxLowDip, 2.0f }, { ParamIDs::drive, 0.5f },
        };
        for (auto [id, value] : settings)
        {
            auto* param = p->apvts.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }
        return p;
    }

    void fillNoise (juce::AudioBuffer<float>& buffer)
    {
        juce::Random random (1);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    }

    // Wall-clock time per processed second, as a share of one core.
    struct PerSecondReport
    {
        explicit PerSecondReport (benchmark::State& s) : state (s) {}

        ~PerSecondReport()
        {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            if (state.iterations() > 0)
                state.counters["core_pct"] = 100.0 * elapsed.count() / (double) state.iterations();
            state.SetLabel (juce::String (state.range (0)).toStdString() + "x " + (state.range (1) != 0 ? "HQ" : "IIR"));
        }

        benchmark::State& state;
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };

    // One second of audio through processBlock: parameter reading, oversampler
    // and engine.
    void BM_ProcessSecond (benchmark::State& state)
    {
        auto p = makeProcessor ((int) state.range (0), state.range (1) != 0);
        juce::AudioBuffer<float> source (2, samplesPerSecond), audio (2, samplesPerSecond);
        fillNoise (source);
        juce::MidiBuffer midi;
        const PerSecondReport report (state);

        for (auto _ : state)
        {
            audio.makeCopyOf (source, true);
            for (int start = 0; start < samplesPerSecond; start += blockSize)
            {
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start,
                                               juce::jmin (blockSize, samplesPerSecond - start));
                p->processBlock (view, midi);
            }
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }
    }

    // The same second through the oversampler's up- and down-sampling only.
    void BM_OversamplerOnly (benchmark::State& state)
    {
        auto p = makeProcessor ((int) state.range (0), state.range (1) != 0);
        juce::AudioBuffer<float> source (2, samplesPerSecond), audio (2, samplesPerSecond);
        fillNoise (source);
        const PerSecondReport report (state);

        for (auto _ : state)
        {
            audio.makeCopyOf (source, true);
            for (int start = 0; start < samplesPerSecond; start += blockSize)
            {
                juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), 2, (size_t) start,
                                                    (size_t) juce::jmin (blockSize, samplesPerSecond - start));
                auto up = p->oversampler->processSamplesUp (block);
                benchmark::DoNotOptimize (up.getChannelPointer (0));
                p->oversampler->processSamplesDown (block);
            }
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }
    }

    // The chain alone over one second's worth of samples at the processing rate.
    void BM_EngineAtRate (benchmark::State& state)
    {
        const int factor = (int) state.range (0);
        auto p = makeProcessor (factor, state.range (1) != 0);
        juce::AudioBuffer<float> source (2, blockSize * factor), audio (2, blockSize * factor);
        fillNoise (source);
        const int blocksPerSecond = (samplesPerSecond + blockSize - 1) / blockSize;
        juce::ScopedNoDenormals noDenormals;
        const PerSecondReport report (state);

        for (auto _ : state)
        {
            for (int b = 0; b < blocksPerSecond; ++b)
            {
                audio.makeCopyOf (source, true);
                float* const channels[2] = { audio.getWritePointer (0), audio.getWritePointer (1) };
                p->engine.process (channels, audio.getNumSamples());
            }
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }
    }

    void factorsAndQualities (benchmark::internal::Benchmark* b, bool withoutOversampling)
    {
        for (int quality : { 0, 1 })
            for (int factor : { 1, 2, 4, 8, 16, 32 })
                if (factor > 1 || withoutOversampling)
                    b->Args ({ factor, quality });
        b->Unit (benchmark::kMillisecond);
    }

    // What the user waits for after picking a factor or a quality.
    void BM_Rebuild (benchmark::State& state)
    {
        auto p = makeProcessor ((int) state.range (0), state.range (1) != 0);

        for (auto _ : state)
        {
            p->suspendProcessing (true);
            p->rebuildProcessing();
            p->suspendProcessing (false);
        }
        state.SetLabel (juce::String (state.range (0)).toStdString() + "x " + (state.range (1) != 0 ? "HQ" : "IIR"));
    }
}

BENCHMARK (BM_ProcessSecond)->Apply ([] (auto* b) { factorsAndQualities (b, true); });
BENCHMARK (BM_OversamplerOnly)->Apply ([] (auto* b) { factorsAndQualities (b, false); });
BENCHMARK (BM_EngineAtRate)->Apply ([] (auto* b) { factorsAndQualities (b, true); });
BENCHMARK (BM_Rebuild)->Args ({ 32, 1 })->Args ({ 32, 0 })->Args ({ 8, 1 })->Args ({ 2, 1 })->Unit (benchmark::kMillisecond);
