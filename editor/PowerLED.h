#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The faceplate's pilot lamp, painted rather than photographed: lit red with
// a glow while the plug-in is on, dark red while it is bypassed.
class PowerLED : public juce::Component
{
public:
    PowerLED() = default;
    ~PowerLED() override = default;

    void setOn (bool on);

    void paint (juce::Graphics&) override;

private:
    bool isOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerLED)
};
