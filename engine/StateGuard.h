#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Stored parameter values come from outside (host projects, shared preset
// files). A PARAM whose value is not a finite number would set its parameter
// to NaN or infinity and poison every filter state, so such a value is treated
// as absent: it is replaced by the parameter's current value (a PARAM without
// a value would fall back to the default instead). Call before replaceState.
void replaceNonFiniteParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts);
