#include "PhotoToggle.h"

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
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (shadowSize > 0.0f)
    {
        const float cx = w / 2.0f, cy = h / 2.0f, r = shadowSize * w / 2.0f;
        g.setGradientFill (juce::ColourGradient (shadowColour, cx, cy,
                                                 shadowColour.withAlpha ((juce::uint8) 0), cx, cy - r,
                                                 true));
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    }

    juce::Image photo;
    juce::AffineTransform transform;

    if (useStateImages)
    {
        photo = currentState != 0 ? onImage : offImage;

        if (photo.isNull())
            return;

        const auto iw = (float) photo.getWidth();
        const auto ih = (float) photo.getHeight();
        const float s = sizeFactor * w / iw;

        transform = juce::AffineTransform::translation (-iw / 2.0f, -ih / 2.0f)
                        .scaled (s)
                        .translated (w / 2.0f, h / 2.0f);
    }
    else
    {
        const float t = numStates >= 2 ? (float) currentState / (float) (numStates - 1) : 0.5f;
        const float angle = maxAngle + t * (-maxAngle - maxAngle);

        photo = singleImage;

        if (photo.isNull())
            return;

        const auto iw = (float) photo.getWidth();
        const auto ih = (float) photo.getHeight();
        const float s = sizeFactor * w / iw;

        transform = juce::AffineTransform::translation (-iw / 2.0f, -ih * pivotY)
                        .scaled (s)
                        .rotated (angle)
                        .translated (w / 2.0f, h / 2.0f);
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (photo, transform, false);
}

void PhotoToggle::mouseDown (const juce::MouseEvent&)
{
    currentState = clampState ((currentState + 1) % numStates);

    if (onChange)
        onChange (currentState);

    repaint();
}
