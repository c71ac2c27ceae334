/*
 * A lamp drawn only from gradients and ellipses. setOn repaints only on a change, and paint draws
 * either a dark disc with a faint highlight, or a glow, a lit body and a brighter highlight, all
 * sized from the shorter side.
 */
#include "PowerLED.h"

void PowerLED::setOn (bool on)
{
    if (on == isOn)
        return;

    isOn = on;
    repaint();
}

void PowerLED::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float cx = 0.5f * w, cy = 0.5f * h;
    // The shorter side keeps the lamp round and inside any bounds: a 50 by 30 component gives s =
    // 30 and r = 5.7.
    const float s = juce::jmin (w, h);
    const float r = 0.19f * s;

    if (! isOn)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a1414), cx, cy - r,
                                                 juce::Colour (0xff160404), cx, cy + r, false));
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

        g.setColour (juce::Colour (0x1affffff));
        g.fillEllipse (cx - 0.4f * r, cy - 0.5f * r, 0.45f * r, 0.45f * r);
        return;
    }

    // At 0.49 of the shorter side the glow stays just inside the component's half-extent; for s =
    // 30 it reaches 14.7.
    const float glow = 0.49f * s;
    juce::ColourGradient glowFill (juce::Colour (0x99ff3a30), cx, cy,
                                   juce::Colour (0x00000000), cx, cy - glow, true);
    // The middle stop sits 0.55 of the way out from the centre.
    glowFill.addColour (0.55, juce::Colour (0x24ff3a30));
    g.setGradientFill (glowFill);
    g.fillEllipse (cx - glow, cy - glow, 2.0f * glow, 2.0f * glow);

    // Starting the gradient up and to the left of the centre puts the brightest point there. The
    // body is filled after the glow so that it covers the glow's centre.
    juce::ColourGradient body (juce::Colour (0xffffc0b0), cx - 0.3f * r, cy - 0.35f * r,
                               juce::Colour (0xff8e0a0a), cx, cy + r, true);
    body.addColour (0.5, juce::Colour (0xffe52020));
    g.setGradientFill (body);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (juce::Colour (0xb2ffffff));
    g.fillEllipse (cx - 0.42f * r, cy - 0.5f * r, 0.5f * r, 0.5f * r);
}
