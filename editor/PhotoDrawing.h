#pragma once

#include <juce_graphics/juce_graphics.h>

// The drawing that the photographic controls share, so that a lever, a switch
// and their shadows are placed by one rule.
namespace PhotoDrawing
{
    // A soft disc on the area's centre: `colour` there, fading to transparent
    // at `size` times half the area's width. Nothing when size is 0 or less.
    void drawShadow (juce::Graphics& g, juce::Rectangle<float> area, float size, juce::Colour colour);

    // Draws `photo` as wide as `sizeFactor` times the area's width, with its
    // pivot (its horizontal centre, `pivotY` of its height down from the top)
    // on the area's centre, turned about it by `angle` radians (clockwise on
    // the screen). Nothing for a null photo.
    void drawPhoto (juce::Graphics& g, const juce::Image& photo, juce::Rectangle<float> area,
                    float sizeFactor, float pivotY, float angle);
}
