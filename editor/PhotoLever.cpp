/*
 * A selector that keeps an index within 0 to numPositions - 1 and repaints one rotated photograph
 * for it. Each setter only stores a value and repaints. currentAngle turns the index into the
 * angle passed to drawPhoto, taking it from the per-position table when there is one entry per
 * position and otherwise interpolating across the angle range.
 */
#include "PhotoLever.h"

#include "PhotoDrawing.h"

PhotoLever::PhotoLever (int numPositionsToUse)
    // A lever always has somewhere to be: a count below one becomes one, so
    // the click's modulo and the angle's division stay defined.
    : numPositions (juce::jmax (1, numPositionsToUse))
{
}

PhotoLever::~PhotoLever() = default;

void PhotoLever::setImage (juce::Image image)
{
    leverImage = std::move (image);
    repaint();
}

void PhotoLever::setPivotY (float newPivotY)
{
    pivotY = newPivotY;
    repaint();
}

void PhotoLever::setSizeFactor (float newSizeFactor)
{
    sizeFactor = newSizeFactor;
    repaint();
}

void PhotoLever::setAngleRange (float newStartAngle, float newEndAngle)
{
    startAngle = newStartAngle;
    endAngle = newEndAngle;
    repaint();
}

void PhotoLever::setShadow (float size, juce::Colour colour)
{
    shadowSize = size;
    shadowColour = colour;
    repaint();
}

void PhotoLever::setPositionDegrees (juce::Array<float> degrees)
{
    positionDegrees = std::move (degrees);
    repaint();
}

void PhotoLever::setIndex (int newIndex)
{
    const int index = clampIndex (newIndex);

    // An unchanged index returns early and skips the repaint.
    if (index == currentIndex)
        return;

    currentIndex = index;
    repaint();
}

int PhotoLever::clampIndex (int index) const noexcept
{
    return juce::jlimit (0, numPositions - 1, index);
}

float PhotoLever::currentAngle() const noexcept
{
    // The table is used only when its size equals numPositions exactly; any other size falls back
    // to the range.
    if (positionDegrees.size() == numPositions)
        return positionDegrees[currentIndex] * 0.017453292f;

    // With 3 positions, index 1 gives t = 0.5. A lone position also sits at 0.5, the middle of the
    // range.
    const float t = numPositions >= 2 ? (float) currentIndex / (float) (numPositions - 1) : 0.5f;

    float a = startAngle, b = endAngle;

    // An unset range still gives a visible swing.
    if (startAngle == endAngle)
    {
        // The fallback swing is symmetric about zero.
        a = -halfRange;
        b = halfRange;
    }

    return a + t * (b - a);
}

void PhotoLever::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    PhotoDrawing::drawShadow (g, area, shadowSize, shadowColour);
    PhotoDrawing::drawPhoto (g, leverImage, area, sizeFactor, pivotY, currentAngle());
}

void PhotoLever::mouseDown (const juce::MouseEvent&)
{
    // The index wraps: with 3 positions, a click on index 2 goes to 0.
    currentIndex = clampIndex ((currentIndex + 1) % numPositions);

    if (onChange)
        onChange (currentIndex);

    repaint();
}

void PhotoLever::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the sign counts, so each wheel event is one step. A positive deltaY steps up and
    // anything else steps down.
    const int step = wheel.deltaY > 0.0f ? 1 : -1;
    currentIndex = clampIndex (currentIndex + step);

    // Reported even when pinned at an end, so the owner re-asserts the value.
    if (onChange)
        onChange (currentIndex);

    repaint();
}
