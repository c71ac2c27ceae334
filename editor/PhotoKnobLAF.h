#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a rotary slider as one knob photograph turned about its centre.
// Everything else keeps LookAndFeel_V4's look.
class PhotoKnobLAF : public juce::LookAndFeel_V4
{
public:
    PhotoKnobLAF() = default;
    ~PhotoKnobLAF() override = default;

    void setKnobImage (juce::Image image);
    const juce::Image& getKnobImage() const noexcept { return knobImage; }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

private:
    juce::Image knobImage;
};
