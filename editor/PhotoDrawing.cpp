/*
 * Shared placement for the photographic controls: drawShadow paints a radial-gradient disc sized
 * from the area's width, and drawPhoto maps a photograph through one affine transform so that its
 * pivot lands on the area's centre. The lever and the toggle draw the shadow first, so the
 * photograph sits over it.
 */
#include "PhotoDrawing.h"

namespace PhotoDrawing
{
    void drawShadow (juce::Graphics& g, juce::Rectangle<float> area, float size, juce::Colour colour)
    {
        if (size <= 0.0f)
            return;

        const auto centre = area.getCentre();
        // Only the width counts: a size of 0.8 on a 100 by 60 area gives r = 40, a disc 80 wide.
        const float r = size * area.getWidth() / 2.0f;

        // Round whatever the area's shape: the gradient's radius is r in
        // every direction.
        g.setGradientFill (juce::ColourGradient (colour, centre.x, centre.y,
                                                 colour.withAlpha ((juce::uint8) 0), centre.x, centre.y - r,
                                                 true));
        // The square around the centre matches the gradient's extent, so the disc ends where the
        // alpha reaches zero.
        g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    }

    void drawPhoto (juce::Graphics& g, const juce::Image& photo, juce::Rectangle<float> area,
                    float sizeFactor, float pivotY, float angle)
    {
        if (photo.isNull())
            return;

        const auto iw = (float) photo.getWidth();
        const auto ih = (float) photo.getHeight();

        // One factor for both axes keeps the photograph's proportions.
        const float s = sizeFactor * area.getWidth() / iw;
        const auto centre = area.getCentre();

        // The steps apply in order: the pivot moves to the origin, then the image is scaled,
        // rotated about the pivot and moved onto the centre. For example, a 200 by 400 photo with
        // pivotY 0.75 puts (100, 300) at the origin, and sizeFactor 1 on a 100-wide area gives s =
        // 0.5.
        const auto transform = juce::AffineTransform::translation (-iw / 2.0f, -ih * pivotY)
                                   .scaled (s)
                                   .rotated (angle)
                                   .translated (centre.x, centre.y);

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The false leaves the image's own alpha, not the current brush, to shape what is drawn.
        g.drawImageTransformed (photo, transform, false);
    }
}
