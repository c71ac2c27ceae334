#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VarnokAudioProcessor;

// The strip below the faceplate: the program section's magnitude response,
// -12 to +12 dB over 10 Hz to 30 kHz on a log axis, over a labelled grid.
// It analyses no audio; it asks the processor for the response at every
// pixel column and repaints itself 24 times a second, so it follows any
// change of the section's settings without being told.
class SpectrumAnalyzer : public juce::Component,
                         public juce::Timer
{
public:
    explicit SpectrumAnalyzer (VarnokAudioProcessor& p);
    ~SpectrumAnalyzer() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Draws the strip for a width and height, asking `responseDbAt` for the
    // level in dB at the frequency of each pixel column. paint draws with the
    // processor's response; it is separate so that any response can be drawn.
    static void drawResponse (juce::Graphics& g, int width, int height,
                              const std::function<float (float)>& responseDbAt);

private:
    VarnokAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
