/*
 * Builds the host's parameter list: three helpers wrap each JUCE parameter type with the
 * identifier text from ParamIDs and version hint 0, and createZev4ParameterLayout calls them in a
 * fixed order before handing the finished vector to the layout. That call order is the order hosts
 * list and automate parameters in, and ParamIDs::all must follow it. Each choice parameter's
 * labels pair by index with a FreqTables array in the header, so a label added or moved here needs
 * the same change there.
 */
#include "engine/Parameters.h"

// Compile-time constants, so the list below is filled before any code runs.
namespace ParamIDs
{
    constexpr const char* xavEnabled    = "xav_enabled";
    constexpr const char* xavLowFreq    = "xav_low_freq";
    constexpr const char* xavLowBoost   = "xav_low_boost";
    constexpr const char* xavLowCut     = "xav_low_cut";
    constexpr const char* xavHighFreq   = "xav_high_freq";
    constexpr const char* xavAttenSel   = "xav_atten_sel";
    constexpr const char* xavHighBw     = "xav_high_bw";
    constexpr const char* xavHighBoost  = "xav_high_boost";
    constexpr const char* xavHighCut    = "xav_high_cut";
    constexpr const char* vuxEnabled    = "vux_enabled";
    constexpr const char* vuxLowDipFreq = "vux_low_dip_freq";
    constexpr const char* vuxLowDip     = "vux_low_dip";
    constexpr const char* vuxMid1Freq   = "vux_mid1_freq";
    constexpr const char* vuxMid1Boost  = "vux_mid1_boost";
    constexpr const char* vuxMid2Freq   = "vux_mid2_freq";
    constexpr const char* vuxMid2Boost  = "vux_mid2_boost";
    constexpr const char* vuxHiDipFreq  = "vux_hi_dip_freq";
    constexpr const char* vuxHiDip      = "vux_hi_dip";
    constexpr const char* outputGain    = "output_gain";
    constexpr const char* drive         = "drive";
    constexpr const char* bypass        = "bypass";

    // Sized 21 by hand: a 22nd initialiser would not compile, but a missing one would leave a null
    // pointer in the last slot, so this list and the add calls below are kept in step only by
    // hand.
    constexpr const char* all[21] = {
        xavEnabled, xavLowFreq, xavLowBoost, xavLowCut, xavHighFreq, xavAttenSel, xavHighBw,
        xavHighBoost, xavHighCut, vuxEnabled, vuxLowDipFreq, vuxLowDip, vuxMid1Freq, vuxMid1Boost,
        vuxMid2Freq, vuxMid2Boost, vuxHiDipFreq, vuxHiDip, outputGain, drive, bypass
    };
}

namespace
{
    using ParamVector = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    void addBoolParameter (ParamVector& params, const juce::String& id, const juce::String& name, bool defaultValue)
    {
        params.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue));
    }

    void addChoiceParameter (ParamVector& params, const juce::String& id, const juce::String& name,
                             const juce::StringArray& choices, int defaultIndex)
    {
        params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex));
    }

    void addFloatParameter (ParamVector& params, const juce::String& id, const juce::String& name, float minimum, float maximum)
    {
        // Every float is linear with no step and starts at 0.0: Output Gain at 0 dB mid-range,
        // Drive at its minimum, and each boost, cut and dip at its minimum, which the section
        // designs turn into identity filters (gain at or below 0.01 dB).
        params.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name,
                                                                       juce::NormalisableRange<float> (minimum, maximum),
                                                                       0.0f));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createZev4ParameterLayout()
{
    using namespace ParamIDs;
    // Shared by both mid bands and indexed like FreqTables::vuxMid; each default index below picks
    // the frequency VuxChannel's fields start at, e.g. index 2 is 500 Hz for Mid1 and index 4 is
    // 1000 Hz for Mid2.
    const juce::StringArray midChoices { "200", "300", "500", "700", "1k", "1.5k", "2k" };

    ParamVector params;
    addBoolParameter   (params, xavEnabled,    "XAV-7B Enable", true);
    addChoiceParameter (params, xavLowFreq,    "XAV Low Freq", { "20 Hz", "30 Hz", "60 Hz", "100 Hz" }, 0);
    addFloatParameter  (params, xavLowBoost,   "XAV Low Boost", 0.0f, 10.0f);
    addFloatParameter  (params, xavLowCut,     "XAV Low Cut", 0.0f, 10.0f);
    addChoiceParameter (params, xavHighFreq,   "XAV High Freq (KCS)", { "3k", "4k", "5k", "8k", "9k", "12k", "16k" }, 0);
    addChoiceParameter (params, xavAttenSel,   "XAV Atten Sel", { "5k", "10k", "20k" }, 0);
    addFloatParameter  (params, xavHighBw,     "XAV High BW", 0.0f, 1.0f);
    addFloatParameter  (params, xavHighBoost,  "XAV High Boost", 0.0f, 10.0f);
    addFloatParameter  (params, xavHighCut,    "XAV High Cut", 0.0f, 10.0f);
    addBoolParameter   (params, vuxEnabled,    "VUX-3 Enable", true);
    addChoiceParameter (params, vuxLowDipFreq, "VUX Low Dip Freq", { "200 Hz", "250 Hz", "300 Hz", "350 Hz", "400 Hz" }, 0);
    addFloatParameter  (params, vuxLowDip,     "VUX Low Dip", 0.0f, 10.0f);
    addChoiceParameter (params, vuxMid1Freq,   "VUX Mid1 Freq", midChoices, 2);
    addFloatParameter  (params, vuxMid1Boost,  "VUX Mid1 Boost", 0.0f, 10.0f);
    addChoiceParameter (params, vuxMid2Freq,   "VUX Mid2 Freq", midChoices, 4);
    addFloatParameter  (params, vuxMid2Boost,  "VUX Mid2 Boost", 0.0f, 10.0f);
    addChoiceParameter (params, vuxHiDipFreq,  "VUX Hi Dip Freq", { "1.5k", "2k", "3k", "4k", "5k" }, 2);
    addFloatParameter  (params, vuxHiDip,      "VUX Hi Dip", 0.0f, 10.0f);
    addFloatParameter  (params, outputGain,    "Output Gain", -12.0f, 12.0f);
    addFloatParameter  (params, drive,         "Drive", 0.0f, 1.0f);
    addBoolParameter   (params, bypass,        "Bypass", false);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The vector's order becomes the layout's, so the host order is the order of the add calls
    // above.
    layout.add (params.begin(), params.end());
    return layout;
}
