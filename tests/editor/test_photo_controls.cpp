// The photographic controls, drawn in-process into images and checked as
// pixels; mouse and wheel input arrive as synthesised events.

#include <gtest/gtest.h>

#include "editor/PhotoKnobLAF.h"
#include "editor/PhotoLever.h"
#include "editor/PhotoToggle.h"
#include "editor/PowerLED.h"

#include <cmath>
#include <vector>

namespace
{
    // Radians per half turn, used by deg() and by the knob angle constants.
    constexpr float pi = juce::MathConstants<float>::pi;
    // Converts degrees to radians, so deg(180) gives pi and deg(-48) gives about -0.838.
    float deg (float d) { return d * pi / 180.0f; }

    const juce::Colour body { 0xff2040c0 };   // the fixture's opaque disc
    const juce::Colour marker { 0xffff0000 }; // a dot near its top edge
    const juce::Colour other { 0xff00c000 };  // the second photo of a toggle

    // An asymmetric stand-in for a photograph: an opaque disc filling the
    // square with a red dot at 10 % of the height, straight above the centre,
    // so both the drawn size and the angle of turn show in the pixels.
    juce::Image makePhoto (int size, juce::Colour fill = body)
    {
        // The image starts fully transparent, so every pixel outside the disc keeps alpha 0, which
        // coveredBounds relies on to measure the drawn size.
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        g.setColour (fill);
        g.fillEllipse (0.0f, 0.0f, (float) size, (float) size);
        g.setColour (marker);
        // The dot's radius is 6 % of the size. For a 200-pixel photo it is 12, centred at (100,
        // 20), the photo point the tests hand to landing.
        const float r = (float) size * 0.06f;
        g.fillEllipse ((float) size * 0.5f - r, (float) size * 0.1f - r, 2.0f * r, 2.0f * r);
        return image;
    }

    // Renders the component, as it paints itself, into a new transparent image of the given size,
    // with no window needed.
    juce::Image paintToImage (juce::Component& c, int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    // Where a photo point lands after: move the pivot to the origin, scale
    // by s, turn clockwise by angle, move to centre.
    juce::Point<float> landing (juce::Point<float> photoPoint, juce::Point<float> pivot,
                                float s, float angle, juce::Point<float> centre)
    {
        // Offset from the pivot, scaled. For photo point (100, 20), pivot (100, 100) and s 0.5
        // this is (0, -40).
        const auto d = (photoPoint - pivot) * s;
        // With y pointing down, this rotation turns a positive angle clockwise on screen. The
        // offset (0, -40) about centre (60, 60) lands at (60, 20) for angle 0 and at (100, 60) for
        // a quarter turn.
        return { centre.x + d.x * std::cos (angle) - d.y * std::sin (angle),
                 centre.y + d.x * std::sin (angle) + d.y * std::cos (angle) };
    }

    juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
    {
        // Rounds to the nearest pixel, so the landing point only has to fall within half a pixel
        // of the marker's area.
        return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
    }

    bool isNear (juce::Colour a, juce::Colour b)
    {
        // Allows 3 levels per channel, alpha included, for the small shifts that resampling and
        // blending leave in a flat area.
        return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
            && std::abs (a.getBlue() - b.getBlue()) <= 3 && std::abs (a.getAlpha() - b.getAlpha()) <= 3;
    }

    // Thresholds rather than an exact colour, because resampling softens the dot. A pixel that is
    // nearly opaque, strongly red and low in blue counts as the marker.
    bool isMarker (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 200 && c.getBlue() < 60; }

    // Number of pixels where two images of the same size differ by more than
    // resampling noise in any channel. A turn that is off by a degree, or a
    // photo moved by a pixel, changes the pixels along every edge of the
    // fixture by far more than this.
    int mismatches (const juce::Image& a, const juce::Image& b)
    {
        // Only a's size is scanned, so b must be at least as large; every caller passes two images
        // of the same size.
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                const int worst = juce::jmax (juce::jmax (std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed())),
                                              juce::jmax (std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue())));
                // A pixel counts only if its worst channel differs by more than 24 levels, which
                // is enough to absorb antialiasing differences between two renderers of the same
                // transform.
                if (worst > 24)
                    ++count;
            }
        return count;
    }

    // The photograph drawn independently of the code under test: scaled and
    // placed unturned, then rotated about the landing point of the pivot.
    juce::Image reference (const juce::Image& photo, int w, int h, float s, float angle,
                           juce::Point<float> centre, float pivotY = 0.5f)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // Every edge pixel depends on the resampling quality, so the tests that expect zero
        // mismatches depend on this image being resampled closely enough to what the code under
        // test draws.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Scale first, then shift so that the photo point (width / 2, height * pivotY) lands on
        // centre, then turn about centre. For a 200-pixel photo, s 0.5 and centre (60, 60) the
        // shift is (10, 10), so the unturned photo covers 10 to 110. With pivotY 1 and centre (50,
        // 120) the shift in y is 20, so the photo spans y 20 to 120.
        const auto t = juce::AffineTransform::scale (s)
                           .translated (centre.x - s * (float) photo.getWidth() * 0.5f,
                                        centre.y - s * (float) photo.getHeight() * pivotY)
                           .rotated (angle, centre.x, centre.y);
        // False keeps the photo's own colours instead of filling its alpha shape with the current
        // brush.
        g.drawImageTransformed (photo, t, false);
        return image;
    }

    // Bounds of the pixels that are at least half covered.
    juce::Rectangle<int> coveredBounds (const juce::Image& image)
    {
        // Starts with an inverted box, so the first covered pixel sets all four edges.
        int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() >= 128)
                {
                    x0 = juce::jmin (x0, x); y0 = juce::jmin (y0, y);
                    x1 = juce::jmax (x1, x); y1 = juce::jmax (y1, y);
                }
        // If no pixel reaches alpha 128, x1 stays -1 and an empty rectangle comes back, which is
        // what the tests read as "nothing drawn".
        return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    // Counts the repaints a visible component asks for.
    struct RepaintCounter : juce::CachedComponentImage
    {
        // Holds a reference to the caller's counter, so that int must outlive the component this
        // image is attached to.
        explicit RepaintCounter (int& countToUse) : count (countToUse) {}
        // Draws nothing, so a component that carries this image paints nothing of its own.
        void paint (juce::Graphics&) override {}
        // Each full or partial invalidation counts as one repaint request.
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}
        int& count;
    };

    void countRepaints (juce::Component& c, int& count)
    {
        // Given a size and made visible before the counter goes in, since a component that is
        // hidden or has no area does not pass repaints on to its cached image.
        c.setBounds (0, 0, 40, 40);
        c.setVisible (true);
        // The component takes ownership of the counter and deletes it.
        c.setCachedComponentImage (new RepaintCounter (count));
        // Reset last, so any repaint the bounds or visibility change may have asked for is not
        // counted.
        count = 0;
    }

    juce::MouseEvent mouseEventFor (juce::Component& c, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // A press at (5, 5) on c itself, with the given modifiers and click count. The tests call
        // the handlers directly, so only the modifiers and click count can matter.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, { 5.0f, 5.0f }, now, clicks, false);
    }

    // A single, non-smooth, non-inertial, non-reversed wheel step, so only the sign and axis of
    // the deltas vary between calls.
    juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f)
    {
        juce::MouseWheelDetails d;
        d.deltaX = deltaX;
        d.deltaY = deltaY;
        d.isReversed = false;
        d.isSmooth = false;
        d.isInertial = false;
        return d;
    }
}

//==============================================================================
// Knob look-and-feel

namespace
{
    // Handed to drawRotarySlider as the start and end angles in radians. Position 0 must draw at
    // knobStart and position 1 at knobEnd.
    constexpr float knobStart = 2.1589f, knobEnd = 7.442f;

    juce::Image drawKnob (PhotoKnobLAF& laf, int w, int h, juce::Rectangle<int> area, float pos)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // Only the passed position and angles should decide the drawing, so a default slider is
        // enough for the last argument.
        juce::Slider unused;
        laf.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), pos, knobStart, knobEnd, unused);
        return image;
    }
}

// The expected turn is start + pos * (end - start), checked at both ends and at the middle.
TEST (PhotoKnobLAF, TurnsThePhotoByTheSliderAngle)
{
    const auto photo = makePhoto (200);
    PhotoKnobLAF laf;
    laf.setKnobImage (photo);

    struct Case { float pos; float angle; };
    // Position 0.5 expects the angle half way between the two ends.
    const Case cases[] = { { 0.0f, knobStart }, { 0.5f, 0.5f * (knobStart + knobEnd) }, { 1.0f, knobEnd } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pos);
        // A 100-pixel area at (10, 10) inside a 120-pixel image: a 200-pixel photo is drawn at
        // scale 0.5 about (60, 60).
        const auto drawn = drawKnob (laf, 120, 120, { 10, 10, 100, 100 }, c.pos);

        EXPECT_EQ (mismatches (drawn, reference (photo, 120, 120, 0.5f, c.angle, { 60.0f, 60.0f })), 0);
        // The marker at photo point (100, 20) must be where the expected clockwise turn puts it.
        EXPECT_TRUE (isMarker (pixelAt (drawn, landing ({ 100, 20 }, { 100, 100 }, 0.5f, c.angle, { 60, 60 }))));
        // A photo turned the other way round would put the marker here instead.
        EXPECT_FALSE (isMarker (pixelAt (drawn, landing ({ 100, 20 }, { 100, 100 }, 0.5f, -c.angle, { 60, 60 }))));
    }
}

// Expects a scale of area width / photo width about the area's centre, whatever the height.
TEST (PhotoKnobLAF, ScalesByTheAreaWidthAboutTheAreaCentre)
{
    PhotoKnobLAF laf;
    laf.setKnobImage (makePhoto (498));

    // The faceplate's 130-pixel knob, at several angles: always 130 wide, centred.
    for (float pos : { 0.0f, 0.3f, 0.77f })
    {
        SCOPED_TRACE (pos);
        // The area (20, 30, 130, 130) has its centre at (85, 95). The 498-pixel photo drawn at 130
        // / 498 must fill 130 pixels at every angle, since the fixture is a disc.
        const auto bounds = coveredBounds (drawKnob (laf, 200, 200, { 20, 30, 130, 130 }, pos));
        EXPECT_NEAR (bounds.getWidth(), 130, 1);
        EXPECT_NEAR (bounds.getHeight(), 130, 1);
        EXPECT_NEAR (bounds.toFloat().getCentreX(), 85.0f, 1.0f);
        EXPECT_NEAR (bounds.toFloat().getCentreY(), 95.0f, 1.0f);
    }

    // A wide area: the width sets the size, so the knob overhangs top and bottom.
    const auto bounds = coveredBounds (drawKnob (laf, 300, 300, { 40, 100, 200, 100 }, 0.5f));
    EXPECT_NEAR (bounds.getWidth(), 200, 1);
    EXPECT_NEAR (bounds.getHeight(), 200, 1);
    EXPECT_NEAR (bounds.toFloat().getCentreX(), 140.0f, 1.0f);
    EXPECT_NEAR (bounds.toFloat().getCentreY(), 150.0f, 1.0f);
}

TEST (PhotoKnobLAF, DrawsNothingWithoutAPhoto)
{
    PhotoKnobLAF laf;
    // With no photo set, no pixel reaches alpha 128.
    EXPECT_TRUE (coveredBounds (drawKnob (laf, 100, 100, { 0, 0, 100, 100 }, 0.5f)).isEmpty());

    laf.setKnobImage (makePhoto (50));
    EXPECT_FALSE (coveredBounds (drawKnob (laf, 100, 100, { 0, 0, 100, 100 }, 0.5f)).isEmpty());
}

// One look-and-feel object serves both sliders, so each drawing has to use the value of the slider
// being painted.
TEST (PhotoKnobLAF, SlidersSharingOneInstanceEachShowTheirOwnValue)
{
    const auto photo = makePhoto (200);
    PhotoKnobLAF laf;
    laf.setKnobImage (photo);

    juce::Slider a, b;
    for (auto* s : { &a, &b })
    {
        s->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Both sliders use the same angles as the drawKnob checks, so their images can be compared
        // with the same reference.
        s->setRotaryParameters (knobStart, knobEnd, true);
        s->setRange (0.0, 10.0);
        s->setLookAndFeel (&laf);
        s->setBounds (0, 0, 100, 100);
    }
    a.setValue (0.0, juce::dontSendNotification);
    // Five on a 0 to 10 range is proportion 0.5, so slider b should show the middle angle.
    b.setValue (5.0, juce::dontSendNotification);

    const auto imageA = paintToImage (a, 100, 100);
    const auto imageB = paintToImage (b, 100, 100);
    // Both sliders are detached from the look-and-feel before the checks, once their images are
    // taken.
    a.setLookAndFeel (nullptr);
    b.setLookAndFeel (nullptr);

    // 100-pixel sliders with a 200-pixel photo give scale 0.5 about (50, 50).
    EXPECT_EQ (mismatches (imageA, reference (photo, 100, 100, 0.5f, knobStart, { 50, 50 })), 0);
    EXPECT_EQ (mismatches (imageB, reference (photo, 100, 100, 0.5f, 0.5f * (knobStart + knobEnd), { 50, 50 })), 0);
}

//==============================================================================
// Lever

namespace
{
    // One lever set-up together with the turn it should show. start and end are applied only when
    // they differ, and table only when it is not empty.
    struct LeverCase
    {
        const char* what;
        int positions;
        int index;
        float start, end;                 // radians, set only when they differ
        std::vector<float> table;         // degrees, set only when not empty
        float expectedDegrees;
    };
}

TEST (PhotoLever, DrawsEachPositionAtItsAngle)
{
    // With a range, position i of n turns to start + i * (end - start) / (n - 1), so the second of
    // four is -48 + 92 / 3. A table of angles overrides the range only when it has one entry per
    // position; a six-entry table for seven positions falls back to the range. With no range set,
    // two positions swing to -30 and +30. One or zero positions sit at (start + end) / 2, here
    // (-40 + 20) / 2 = -10.
    const LeverCase cases[] = {
        { "linear range, first",         4, 0, deg (-48), deg (44), {}, -48.0f },
        { "linear range, second",        4, 1, deg (-48), deg (44), {}, -48.0f + 92.0f / 3.0f },
        { "linear range, last",          4, 3, deg (-48), deg (44), {}, 44.0f },
        { "table wins over the range",   7, 0, deg (-85.5f), deg (85.5f), { -91, -60, -28.5f, 0, 28.5f, 57, 85.5f }, -91.0f },
        { "table, middle entry",         7, 4, deg (-85.5f), deg (85.5f), { -91, -60, -28.5f, 0, 28.5f, 57, 85.5f }, 28.5f },
        { "wrong-sized table ignored",   7, 0, deg (-85.5f), deg (85.5f), { -91, -60, -28.5f, 0, 28.5f, 57 }, -85.5f },
        { "empty range swings -30",      2, 0, 0.0f, 0.0f, {}, -30.0f },
        { "empty range swings +30",      2, 1, 0.0f, 0.0f, {}, 30.0f },
        { "one position sits midway",    1, 0, deg (-40), deg (20), {}, -10.0f },
        { "no positions sits midway",    0, 0, deg (-40), deg (20), {}, -10.0f },
    };

    const auto photo = makePhoto (200);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PhotoLever lever (c.positions);
        lever.setImage (photo);
        // When start equals end nothing is set, so the "empty range" cases exercise the lever's
        // own starting range.
        if (c.start != c.end)
            lever.setAngleRange (c.start, c.end);
        if (! c.table.empty())
            lever.setPositionDegrees (juce::Array<float> (c.table.data(), (int) c.table.size()));
        lever.setIndex (c.index);
        // A 100 by 120 lever with a 200-pixel photo gives scale 0.5 (width / photo width) about
        // the centre (50, 60).
        lever.setBounds (0, 0, 100, 120);

        const auto drawn = paintToImage (lever, 100, 120);
        const float angle = deg (c.expectedDegrees);

        EXPECT_EQ (mismatches (drawn, reference (photo, 100, 120, 0.5f, angle, { 50, 60 })), 0);
        // The marker position separates a correct angle from one of the same size turned the wrong
        // way.
        EXPECT_TRUE (isMarker (pixelAt (drawn, landing ({ 100, 20 }, { 100, 100 }, 0.5f, angle, { 50, 60 }))));
    }
}

TEST (PhotoLever, PivotAndSizeFactorPlaceThePhoto)
{
    const auto photo = makePhoto (200);

    // pivotY 1: the middle of the photo's bottom edge sits on the centre and
    // the photo rises above it.
    {
        PhotoLever lever (1);   // one position with an empty range: unturned
        lever.setImage (photo);
        lever.setPivotY (1.0f);
        // The centre is (50, 120). The photo is 100 pixels high at scale 0.5, and with pivotY 1
        // its bottom edge sits at 120, so it reaches up to y 20.
        lever.setBounds (0, 0, 100, 240);
        const auto drawn = paintToImage (lever, 100, 240);

        const auto bounds = coveredBounds (drawn);
        EXPECT_NEAR (bounds.getBottom(), 120, 1);
        EXPECT_NEAR (bounds.getY(), 20, 1);
        EXPECT_NEAR (bounds.toFloat().getCentreX(), 50.0f, 1.0f);
        EXPECT_EQ (mismatches (drawn, reference (photo, 100, 240, 0.5f, 0.0f, { 50, 120 }, 1.0f)), 0);
    }

    // sizeFactor 0.95 of a 72-wide component: 68.4 pixels wide, centred.
    {
        // 72 * 0.95 = 68.4 pixels across for a 556-pixel photo, centred on (36, 45).
        PhotoLever lever (2);
        lever.setImage (makePhoto (556));
        lever.setSizeFactor (0.95f);
        lever.setBounds (0, 0, 72, 90);
        const auto bounds = coveredBounds (paintToImage (lever, 72, 90));
        EXPECT_NEAR (bounds.getWidth(), 68.4, 1.0);
        EXPECT_NEAR (bounds.toFloat().getCentreX(), 36.0f, 1.0f);
        EXPECT_NEAR (bounds.toFloat().getCentreY(), 45.0f, 1.0f);
    }
}

TEST (PhotoLever, ShadowIsASoftDiscUnderThePhoto)
{
    // A dark opaque shade, so the covered pixels can be told apart from the transparent
    // background.
    const juce::Colour shade (0xff12181e);
    PhotoLever lever (2);
    lever.setBounds (0, 0, 100, 140);

    // No shadow by default and no photo: nothing at all.
    EXPECT_TRUE (coveredBounds (paintToImage (lever, 100, 140)).isEmpty());

    // A factor of 1 on a 100-wide lever gives a shadow radius of 50 about the centre (50, 70), as
    // the checks below expect.
    lever.setShadow (1.0f, shade);
    const auto drawn = paintToImage (lever, 100, 140);

    const auto centre = drawn.getPixelAt (50, 70);
    EXPECT_GE (centre.getAlpha(), 250);
    EXPECT_NEAR (centre.getRed(), shade.getRed(), 2);
    EXPECT_NEAR (centre.getBlue(), shade.getBlue(), 2);
    // 25 pixels out, half the radius, alpha is near half.
    EXPECT_NEAR (drawn.getPixelAt (75, 70).getAlpha(), 128, 20);   // half way out
    // 25 pixels up gives the same alpha as 25 pixels to the side, although the lever is 140 high.
    EXPECT_NEAR (drawn.getPixelAt (50, 45).getAlpha(), 128, 20);   // round, not stretched by the height
    EXPECT_EQ (drawn.getPixelAt (50, 17).getAlpha(), 0);           // beyond the radius of 50
    EXPECT_EQ (drawn.getPixelAt (99, 70).getAlpha(), 0);

    // The photo lies on top of it.
    lever.setImage (makePhoto (100, juce::Colours::white));
    // A 100-pixel white photo at scale 1 about (50, 70) covers y 20 to 120, so the pixel at (50,
    // 100) lies over the shadow and must show the photo.
    EXPECT_TRUE (isNear (paintToImage (lever, 100, 140).getPixelAt (50, 100), juce::Colours::white));
}

// Each press moves one step forward whatever the button, modifiers or click count, wrapping from
// the last of four positions back to 0, and every step calls onChange.
TEST (PhotoLever, ClickStepsAndWrapsReportingEveryStep)
{
    PhotoLever lever (4);
    std::vector<int> reported;
    lever.onChange = [&] (int i) { reported.push_back (i); };

    // Any button and modifier steps once per press; each press of a double click too.
    lever.mouseDown (mouseEventFor (lever));
    lever.mouseDown (mouseEventFor (lever, juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier));
    lever.mouseDown (mouseEventFor (lever, {}, 2));
    lever.mouseDown (mouseEventFor (lever));

    // Four presses from 0: 1, 2, 3, then back to 0.
    EXPECT_EQ (reported, (std::vector<int> { 1, 2, 3, 0 }));
    EXPECT_EQ (lever.getIndex(), 0);
}

// A positive vertical delta steps up and a negative one down, one step per event whatever its
// size. The index is held at 0 and at the last position, and onChange is still called there.
TEST (PhotoLever, WheelStepsAndStopsAtTheEnds)
{
    PhotoLever lever (3);
    std::vector<int> reported;
    lever.onChange = [&] (int i) { reported.push_back (i); };

    lever.mouseWheelMove (mouseEventFor (lever), wheel (-0.5f));  // already at 0: stays, still reported
    lever.mouseWheelMove (mouseEventFor (lever), wheel (0.01f));
    lever.mouseWheelMove (mouseEventFor (lever), wheel (3.0f));   // one step, whatever the delta
    lever.mouseWheelMove (mouseEventFor (lever), wheel (1.0f));   // at the last: stays, still reported
    // With deltaY 0, the horizontal delta of 1 moves the index down, from 2 to 1.
    lever.mouseWheelMove (mouseEventFor (lever), wheel (0.0f, 1.0f)); // horizontal only: steps down

    // The reported sequence: stays at 0, up to 1, up to 2, stays at 2, down to 1.
    EXPECT_EQ (reported, (std::vector<int> { 0, 1, 2, 2, 1 }));
    EXPECT_EQ (lever.getIndex(), 1);
}

TEST (PhotoLever, WithoutPositionsClicksAndWheelStayAtZero)
{
    // With one, zero or a negative count of positions, the index can only be 0.
    for (int count : { 1, 0, -3 })
    {
        SCOPED_TRACE (count);
        PhotoLever lever (count);
        std::vector<int> reported;
        lever.onChange = [&] (int i) { reported.push_back (i); };

        lever.mouseDown (mouseEventFor (lever));
        lever.mouseWheelMove (mouseEventFor (lever), wheel (1.0f));
        lever.mouseWheelMove (mouseEventFor (lever), wheel (-1.0f));
        // setIndex does not report, so only the click and the two wheel events appear in the list.
        lever.setIndex (5);

        EXPECT_EQ (reported, (std::vector<int> { 0, 0, 0 }));
        EXPECT_EQ (lever.getIndex(), 0);
    }
}

TEST (PhotoLever, SetIndexClampsRepaintsOnChangeAndNeverReports)
{
    int repaints = 0;
    PhotoLever lever (4);
    countRepaints (lever, repaints);
    bool reported = false;
    lever.onChange = [&] (int) { reported = true; };

    // Clamped to 0, which is already the index, so nothing repaints.
    lever.setIndex (-3);
    EXPECT_EQ (lever.getIndex(), 0);
    EXPECT_EQ (repaints, 0);

    // Clamped to the last position, 3, and repainted once because the index changed.
    lever.setIndex (99);
    EXPECT_EQ (lever.getIndex(), 3);
    EXPECT_EQ (repaints, 1);

    lever.setIndex (3);
    EXPECT_EQ (repaints, 1);

    lever.setIndex (1);
    EXPECT_EQ (lever.getIndex(), 1);
    EXPECT_EQ (repaints, 2);
    EXPECT_FALSE (reported);

    // Setters repaint every time, even with an unchanged value.
    lever.setPivotY (0.5f);
    lever.setSizeFactor (1.0f);
    EXPECT_EQ (repaints, 4);
}

//==============================================================================
// Toggle

TEST (PhotoToggle, StateImagesShowOnePhotoPerState)
{
    const auto off = makePhoto (100, body);
    const auto on = makePhoto (100, other);

    // Both two- and three-state toggles show the first photo for state 0 and the second for every
    // later state.
    for (int states : { 2, 3 })
    {
        PhotoToggle toggle (states);
        toggle.setStateImages (off, on);
        // 60 by 80 with a 100-pixel photo gives scale 0.6 about (30, 40), so the disc's radius is
        // 30.
        toggle.setBounds (0, 0, 60, 80);

        for (int s = 0; s < states; ++s)
        {
            SCOPED_TRACE (juce::String (states) + " states, state " + juce::String (s));
            toggle.setState (s);
            const auto drawn = paintToImage (toggle, 60, 80);
            // Unturned and centred: the marker is straight above the centre.
            EXPECT_TRUE (isNear (drawn.getPixelAt (30, 40 + 15), s == 0 ? body : other));
            // The dot is at 10 % of the photo's height, 40 above its middle; scaled by 0.6 that is
            // 24 above the centre, at y 16.
            EXPECT_TRUE (isMarker (drawn.getPixelAt (30, 40 - 24)));
            EXPECT_EQ (mismatches (drawn, reference (s == 0 ? off : on, 60, 80, 0.6f, 0.0f, { 30, 40 })), 0);
        }
    }
}

TEST (PhotoToggle, OnePhotoModeTurnsBetweenPlusAndMinusEighteenDegrees)
{
    struct Case { int states; int state; float degrees; };
    // Two states turn to +18 and -18 degrees. With three, the middle state is unturned and the
    // last at -18. One or no state stays unturned.
    const Case cases[] = { { 2, 0, 18.0f }, { 2, 1, -18.0f }, { 3, 1, 0.0f }, { 3, 2, -18.0f }, { 1, 0, 0.0f }, { 0, 0, 0.0f } };

    const auto photo = makePhoto (200);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.states) + " states, state " + juce::String (c.state));
        PhotoToggle toggle (c.states);
        toggle.setSingleImage (photo);
        toggle.setState (c.state);
        toggle.setBounds (0, 0, 100, 100);

        const auto drawn = paintToImage (toggle, 100, 100);
        const float angle = deg (c.degrees);
        // The whole drawing must match an independent transform by that angle, not only the
        // marker.
        EXPECT_EQ (mismatches (drawn, reference (photo, 100, 100, 0.5f, angle, { 50, 50 })), 0);
        EXPECT_TRUE (isMarker (pixelAt (drawn, landing ({ 100, 20 }, { 100, 100 }, 0.5f, angle, { 50, 50 }))));
    }
}

TEST (PhotoToggle, SizeFactorAndShadow)
{
    // The default toggle has two states, as the click check further down shows.
    PhotoToggle toggle;
    toggle.setBounds (0, 0, 72, 90);
    // A 556-pixel photo at 0.95 of the 72-pixel width is 68.4 wide, as for the lever.
    toggle.setStateImages (makePhoto (556), makePhoto (556, other));
    toggle.setSizeFactor (0.95f);

    const auto bounds = coveredBounds (paintToImage (toggle, 72, 90));
    EXPECT_NEAR (bounds.getWidth(), 68.4, 1.0);
    EXPECT_NEAR (bounds.toFloat().getCentreX(), 36.0f, 1.0f);
    EXPECT_NEAR (bounds.toFloat().getCentreY(), 45.0f, 1.0f);

    // A missing photo leaves only the shadow.
    PhotoToggle bare;
    bare.setBounds (0, 0, 100, 100);
    // Empty images stand for missing photos; with no shadow set, nothing is drawn.
    bare.setStateImages ({}, {});
    EXPECT_TRUE (coveredBounds (paintToImage (bare, 100, 100)).isEmpty());
    // A factor of 0.5 on a 100-pixel toggle must give a shadow between 10 and 50 pixels across,
    // centred.
    bare.setShadow (0.5f, juce::Colour (0xff12181e));
    const auto shadow = coveredBounds (paintToImage (bare, 100, 100));
    EXPECT_NEAR (shadow.toFloat().getCentreX(), 50.0f, 1.0f);
    EXPECT_LT (shadow.getWidth(), 50);
    EXPECT_GT (shadow.getWidth(), 10);
}

TEST (PhotoToggle, ClickStepsAndWrapsReportingEveryStep)
{
    PhotoToggle toggle;
    std::vector<int> reported;
    toggle.onChange = [&] (int s) { reported.push_back (s); };

    // Three presses, right button and double click included, flip the default toggle 0, 1, 0, 1.
    toggle.mouseDown (mouseEventFor (toggle));
    toggle.mouseDown (mouseEventFor (toggle, juce::ModifierKeys::rightButtonModifier));
    toggle.mouseDown (mouseEventFor (toggle, {}, 2));

    EXPECT_EQ (reported, (std::vector<int> { 1, 0, 1 }));
    EXPECT_EQ (toggle.getState(), 1);

    PhotoToggle none (0);
    none.onChange = [&] (int s) { reported.push_back (s); };
    // A toggle with no states stays at 0 but still reports the press.
    none.mouseDown (mouseEventFor (none));
    EXPECT_EQ (reported.back(), 0);
    EXPECT_EQ (none.getState(), 0);
}

TEST (PhotoToggle, SetStateClampsRepaintsOnChangeAndNeverReports)
{
    int repaints = 0;
    PhotoToggle toggle;
    countRepaints (toggle, repaints);
    bool reported = false;
    toggle.onChange = [&] (int) { reported = true; };

    // 5 is clamped to the last state, 1, and repaints once.
    toggle.setState (5);
    EXPECT_EQ (toggle.getState(), 1);
    EXPECT_EQ (repaints, 1);

    // Already 1, so no repaint.
    toggle.setState (1);
    EXPECT_EQ (repaints, 1);

    // -1 is clamped to 0, a change, so the count rises to 2.
    toggle.setState (-1);
    EXPECT_EQ (toggle.getState(), 0);
    EXPECT_EQ (repaints, 2);
    EXPECT_FALSE (reported);
}

//==============================================================================
// Power lamp

namespace
{
    // Distance from the centre to the right edge of the last pixel along the
    // row that is covered at least minAlpha.
    float coveredRadius (const juce::Image& image, int cx, int cy, int minAlpha)
    {
        // Walks right along row cy from the centre while alpha stays at or above minAlpha,
        // stopping at the image edge. A centre pixel below the threshold gives 0.
        int x = cx;
        while (x < image.getWidth() && image.getPixelAt (x, cy).getAlpha() >= minAlpha)
            ++x;
        return (float) (x - cx);
    }
}

// 124 by 62, so the smaller side, 62, sets both radii and the centre is (62, 31).
TEST (PowerLED, LitLampHasBodyAndGlowSizedByTheSmallerSide)
{
    PowerLED led;
    led.setBounds (0, 0, 124, 62);
    const auto drawn = paintToImage (led, 124, 62);

    // Body radius 0.19 * 62 = 11.8, glow 0.49 * 62 = 30.4, both about (62, 31).
    EXPECT_NEAR (coveredRadius (drawn, 62, 31, 200), 0.19f * 62.0f, 1.0f);
    // The glow is faint at its rim, so any alpha above 0 counts and the tolerance is wider.
    EXPECT_NEAR (coveredRadius (drawn, 62, 31, 1), 0.49f * 62.0f, 1.5f);
    // 32 pixels left of the centre lies past the 30.4-pixel glow.
    EXPECT_EQ (drawn.getPixelAt (62 - 32, 31).getAlpha(), 0);
    EXPECT_EQ (drawn.getPixelAt (0, 0).getAlpha(), 0);

    // Lit body: bright red below its highlight.
    const auto bodyColour = drawn.getPixelAt (62, 31 + 6);
    EXPECT_GT (bodyColour.getRed(), 150);
    EXPECT_LT (bodyColour.getGreen(), 80);
}

TEST (PowerLED, DarkLampHasNoGlow)
{
    PowerLED led;
    led.setBounds (0, 0, 100, 100);
    led.setOn (false);
    const auto drawn = paintToImage (led, 100, 100);

    // 0.19 of the smaller side, 100, gives a body radius of 19.
    EXPECT_NEAR (coveredRadius (drawn, 50, 50, 128), 19.0f, 1.0f);
    // 21 to the right is just past the body; with no glow, nothing is drawn there.
    EXPECT_EQ (drawn.getPixelAt (50 + 21, 50).getAlpha(), 0);   // nothing beyond the body

    const auto bodyColour = drawn.getPixelAt (50, 50 + 10);
    EXPECT_LT (bodyColour.getRed(), 80);
    // Dark, yet still more red than green.
    EXPECT_GT (bodyColour.getRed(), bodyColour.getGreen());
}

TEST (PowerLED, HighlightsDifferBetweenStates)
{
    PowerLED led;
    led.setBounds (0, 0, 200, 200);
    const auto lit = paintToImage (led, 200, 200);
    led.setOn (false);
    const auto dark = paintToImage (led, 200, 200);

    // r = 38. The lit highlight spans x 84.04..103.04, the dark one 84.8..101.9,
    // both from y 81: the lit one is white, the dark one a faint veil.
    EXPECT_GT (lit.getPixelAt (92, 90).getBrightness(), 0.9f);
    // x 102 is still inside the lit highlight, which reaches 103.04.
    EXPECT_GT (lit.getPixelAt (102, 90).getBrightness(), 0.8f);
    EXPECT_LT (dark.getPixelAt (92, 90).getBrightness(), 0.4f);

    // 10 below the centre is body; 10 above is in the highlight, which must stay a little brighter
    // than the body even when dark.
    const auto darkBody = dark.getPixelAt (92, 110);
    const auto darkHighlight = dark.getPixelAt (92, 90);
    EXPECT_GT (darkHighlight.getBrightness(), darkBody.getBrightness());
}

TEST (PowerLED, SetOnRepaintsOnlyOnChange)
{
    int repaints = 0;
    PowerLED led;
    countRepaints (led, repaints);

    // The lamp starts lit, so setting it on again repaints nothing.
    led.setOn (true);
    EXPECT_EQ (repaints, 0);
    led.setOn (false);
    EXPECT_EQ (repaints, 1);
    led.setOn (false);
    EXPECT_EQ (repaints, 1);
    led.setOn (true);
    EXPECT_EQ (repaints, 2);
}

TEST (PowerLED, ZeroSizeDrawsNothing)
{
    // One case has zero width, the other zero height.
    for (auto size : { juce::Rectangle<int> (0, 0, 0, 50), juce::Rectangle<int> (0, 0, 50, 0) })
    {
        PowerLED led;
        led.setBounds (size);
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        // paint is called directly, so the lamp's own drawing runs even though it has no area;
        // anything it drew would land in the 60-pixel image.
        led.paint (g);
        EXPECT_TRUE (coveredBounds (image).isEmpty());
    }
}
