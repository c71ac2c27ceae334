/*
 * A clickable switch that shows either a pair of state photographs or one photograph rotated by
 * state. Whichever of setStateImages and setSingleImage was called last sets useStateImages and so
 * chooses the mode. mouseDown wraps the state and reports it through onChange.
 */
#include "PhotoToggle.h"

#include "PhotoDrawing.h"

PhotoToggle::PhotoToggle (int numStatesToUse)
    // At least one state, so the click's modulo and the angle's division stay defined.
    : numStates (juce::jmax (1, numStatesToUse))
{
}

PhotoToggle::~PhotoToggle() = default;

void PhotoToggle::setStateImages (juce::Image stateZeroImage, juce::Image otherStatesImage)
{
    offImage = std::move (stateZeroImage);
    onImage = std::move (otherStatesImage);
    useStateImages = true;
    repaint();
}

void PhotoToggle::setSingleImage (juce::Image image)
{
    singleImage = std::move (image);
    useStateImages = false;
    repaint();
}

void PhotoToggle::setSizeFactor (float newSizeFactor)
{
    sizeFactor = newSizeFactor;
    repaint();
}

void PhotoToggle::setShadow (float size, juce::Colour colour)
{
    shadowSize = size;
    shadowColour = colour;
    repaint();
}

void PhotoToggle::setState (int newState)
{
    const int state = clampState (newState);

    // An unchanged state returns early and skips the repaint.
    if (state == currentState)
        return;

    currentState = state;
    repaint();
}

int PhotoToggle::clampState (int state) const noexcept
{
    return juce::jlimit (0, numStates - 1, state);
}

void PhotoToggle::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    PhotoDrawing::drawShadow (g, area, shadowSize, shadowColour);

    // State photographs are shown upright and centred.
    if (useStateImages)
    {
        // Any nonzero state picks onImage, so with three states, states 1 and 2 look the same.
        PhotoDrawing::drawPhoto (g, currentState != 0 ? onImage : offImage, area, sizeFactor, 0.5f, 0.0f);
        return;
    }

    // With two states, state 0 gives t = 0 and an angle of +maxAngle, and state 1 gives -maxAngle.
    // A single state gives t = 0.5 and an angle of 0.
    const float t = numStates >= 2 ? (float) currentState / (float) (numStates - 1) : 0.5f;
    const float angle = maxAngle + t * (-maxAngle - maxAngle);

    PhotoDrawing::drawPhoto (g, singleImage, area, sizeFactor, pivotY, angle);
}

void PhotoToggle::mouseDown (const juce::MouseEvent&)
{
    // The state wraps: with two states, 1 goes back to 0.
    currentState = clampState ((currentState + 1) % numStates);

    if (onChange)
        onChange (currentState);

    repaint();
}
