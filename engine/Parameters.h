#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter identifiers are part of the saved-state and preset formats:
// never change their text.
namespace ParamIDs
{
    extern const char* const xavEnabled;
    extern const char* const xavLowFreq;
    extern const char* const xavLowBoost;
    extern const char* const xavLowCut;
    extern const char* const xavHighFreq;
    extern const char* const xavAttenSel;
    extern const char* const xavHighBw;
    extern const char* const xavHighBoost;
    extern const char* const xavHighCut;
    extern const char* const vuxEnabled;
    extern const char* const vuxLowDipFreq;
    extern const char* const vuxLowDip;
    extern const char* const vuxMid1Freq;
    extern const char* const vuxMid1Boost;
    extern const char* const vuxMid2Freq;
    extern const char* const vuxMid2Boost;
    extern const char* const vuxHiDipFreq;
    extern const char* const vuxHiDip;
    extern const char* const outputGain;
    extern const char* const drive;
    extern const char* const bypass;

    // All 21, in layout (host list) order.
    extern const char* const all[21];
}

// Nominal frequency of each choice, in Hz, in label order.
namespace FreqTables
{
    inline constexpr float xavLow[]   = { 20.0f, 30.0f, 60.0f, 100.0f };
    inline constexpr float xavHigh[]  = { 3000.0f, 4000.0f, 5000.0f, 8000.0f, 9000.0f, 12000.0f, 16000.0f };
    inline constexpr float xavAtten[] = { 5000.0f, 10000.0f, 20000.0f };
    inline constexpr float vuxLowDip[] = { 200.0f, 250.0f, 300.0f, 350.0f, 400.0f };
    inline constexpr float vuxMid[]   = { 200.0f, 300.0f, 500.0f, 700.0f, 1000.0f, 1500.0f, 2000.0f };
    inline constexpr float vuxHiDip[] = { 1500.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f };
}

juce::AudioProcessorValueTreeState::ParameterLayout createZev4ParameterLayout(); // used by VarnokAudioProcessor::createParameterLayout
