#include "PhotoKnobLAF.h"

void PhotoKnobLAF::setKnobImage (juce::Image image)
{
    knobImage = std::move (image);
}

void PhotoKnobLAF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                     float sliderPosProportional, float rotaryStartAngle,
                                     float rotaryEndAngle, juce::Slider&)
{
    if (knobImage.isNull())
        return;

    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto iw = (float) knobImage.getWidth();
    const auto ih = (float) knobImage.getHeight();
    const auto fx = (float) x, fy = (float) y, w = (float) width, h = (float) height;

    // The width alone sets the scale so every knob on the faceplate matches
    // its neighbours even when the window's aspect makes the area non-square.
    const float s = w / iw;

    const auto transform = juce::AffineTransform::translation (-iw / 2.0f, -ih / 2.0f)
                               .scaled (s)
                               .rotated (angle)
                               .translated (fx + w / 2.0f, fy + h / 2.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (knobImage, transform, false);
}
