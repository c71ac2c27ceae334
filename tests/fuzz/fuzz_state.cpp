// libFuzzer target: arbitrary bytes handed to the state reader, as a host
// restoring a damaged or hostile project would.
//
// Besides crashes and AddressSanitizer reports it stops on broken promises:
// the oversampling factor leaves 1..32, a parameter holds a value that is not
// a finite number, the audio turns non-finite, or the state written after the
// restore does not read back to itself.

#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

// The entry points libFuzzer looks for.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 64;

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "zev4_fuzz_state: %s\n", what);
        std::abort();
    }

    void prepare (VarnokAudioProcessor& p)
    {
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The framework's message manager and timer thread live for the whole run,
    // so they are not counted as leaks of the first input. Never destroyed: at
    // exit the framework's own statics may already be gone.
    static auto* const framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    VarnokAudioProcessor warmUp;
    prepare (warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    VarnokAudioProcessor p;
    prepare (p);
    p.setStateInformation (data, (int) size);

    if (p.osFactor < 1 || p.osFactor > 32)
        fail ("oversampling factor out of range");

    for (const char* id : ParamIDs::all)
        if (! std::isfinite (p.apvts.getRawParameterValue (id)->load()))
            fail ("a parameter is not a finite number");

    juce::AudioBuffer<float> audio (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, 0.5f * (float) std::sin (0.05 * i));
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                fail ("non-finite audio after the restore");

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    VarnokAudioProcessor reader;
    reader.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    reader.getStateInformation (again);
    if (again != saved)
        fail ("the written state does not read back to itself");

    return 0;
}
