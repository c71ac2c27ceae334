#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VarnokAudioProcessor;

// Placeholder window until the photographic editor lands.
class VarnokEQEditor : public juce::AudioProcessorEditor
{
public:
    explicit VarnokEQEditor (VarnokAudioProcessor& p);
    void paint (juce::Graphics& g) override;
};
