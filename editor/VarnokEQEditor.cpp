#include "editor/VarnokEQEditor.h"

#include "engine/VarnokAudioProcessor.h"

VarnokEQEditor::VarnokEQEditor (VarnokAudioProcessor& p) : juce::AudioProcessorEditor (p)
{
    setSize (917, 434);
}

void VarnokEQEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey);
}
