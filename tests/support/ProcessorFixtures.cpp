/*
 * Builds and drives in-process processors for engine tests: prepared processors, parameter changes
 * by plain value, state restores, a reference tone measured at the processing rate, and byte-wise
 * engine comparison. engineToneAtProcessingRate and statesCleared work on copies of the
 * processor's engine, so the processor keeps its own filter states.
 */
#include "support/ProcessorFixtures.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zev4test
{
    std::unique_ptr<VarnokAudioProcessor> makePrepared (int osFactor, bool highQuality, double sampleRate, int blockSize)
    {
        auto processor = std::make_unique<VarnokAudioProcessor>();
        // The oversampling fields are set before prepareToPlay so that preparation sees them.
        // setRateAndBufferSizeDetails stores the rate and block size first, as a host does.
        processor->osFactor = osFactor;
        processor->highQuality = highQuality;
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    void setPlain (VarnokAudioProcessor& processor, const char* paramId, float plainValue)
    {
        // Expects an identifier the processor has.
        auto* p = processor.apvts.getParameter (paramId);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void process (VarnokAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        // An empty MIDI buffer, since processBlock requires one.
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void restore (VarnokAudioProcessor& processor, const juce::MemoryBlock& state)
    {
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    Tone engineToneAtProcessingRate (VarnokAudioProcessor& processor, double frequency, float amplitude,
                                     int length, int settle, int measured)
    {
        juce::ScopedNoDenormals noDenormals;
        // Parameters are pushed into the engine first; the engine is then copied and its states
        // zeroed. The measurement starts from silence, and the processor's engine is left
        // untouched.
        processor.updateDspFromParameters();
        EqEngine engine = processor.engine;
        engine.clearState();

        const double rate = engine.xavL.sampleRate;
        // The oversampling factor comes from the two rates: for example, 192000 / 48000 gives 4.
        const int factor = juce::roundToInt (rate / processor.hostSampleRate);
        const double w = juce::MathConstants<double>::twoPi * frequency / rate;

        // `length` host samples become length * factor samples at the processing rate. Sample i
        // sits at host time i / factor, so the phase matches that of a sine starting at host
        // sample 0.
        std::vector<float> left ((size_t) (length * factor)), right;
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = (float) (amplitude * std::sin (w * (double) i));
        right = left;

        float* const channels[2] = { left.data(), right.data() };
        // Processed in place, in one call over the whole length.
        engine.process (channels, (int) left.size());

        // `settle` and `measured` scale by the factor too, and only the left channel is measured.
        // For example, settle 1000 at factor 4 starts at sample 4000, and firstSample 4000 keeps
        // the phase referred to sample 0.
        return measureTone (left.data() + settle * factor, measured * factor, settle * factor, frequency, rate);
    }

    namespace
    {
        // The channel records hold only doubles, so their bytes compare exactly.
        template <typename T>
        bool sameBytes (const T& a, const T& b)
        {
            return std::memcmp (&a, &b, sizeof (T)) == 0;
        }
    }

    bool sameEngine (const EqEngine& a, const EqEngine& b)
    {
        return sameBytes (a.xavL, b.xavL) && sameBytes (a.xavR, b.xavR)
            && sameBytes (a.vuxL, b.vuxL) && sameBytes (a.vuxR, b.vuxR)
            && sameBytes (a.driveL, b.driveL) && sameBytes (a.driveR, b.driveR)
            && a.xavOn == b.xavOn && a.vuxOn == b.vuxOn
            && sameBytes (a.outputGain, b.outputGain);
    }

    bool statesCleared (const EqEngine& engine)
    {
        // Clears a copy and compares, so the result is true only when clearState would change
        // nothing in the engine.
        auto cleared = engine;
        cleared.clearState();
        return sameEngine (cleared, engine);
    }
}
