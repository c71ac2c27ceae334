#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A selector with a few fixed positions, drawn as one photograph turned to the
// angle of the current position. Clicks step and wrap, the wheel steps and
// stops at the ends; both report through onChange. setIndex reports nothing.
class PhotoLever : public juce::Component
{
public:
    explicit PhotoLever (int numPositions);
    ~PhotoLever() override;

    void setImage (juce::Image image);
    void setPivotY (float newPivotY);
    void setSizeFactor (float newSizeFactor);
    void setAngleRange (float newStartAngle, float newEndAngle);
    void setShadow (float size, juce::Colour colour);
    void setPositionDegrees (juce::Array<float> degrees);

    // What the setters stored, for checking how a lever was set up.
    const juce::Image& getImage() const noexcept { return leverImage; }
    float getStartAngle() const noexcept { return startAngle; }
    float getEndAngle() const noexcept { return endAngle; }
    const juce::Array<float>& getPositionDegrees() const noexcept { return positionDegrees; }

    void setIndex (int newIndex);
    int getIndex() const noexcept { return currentIndex; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    std::function<void (int)> onChange;

private:
    int clampIndex (int index) const noexcept;
    float currentAngle() const noexcept;

    int numPositions;
    int currentIndex = 0;
    float halfRange = 0.5235988f;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    juce::Array<float> positionDegrees;
    float pivotY = 0.5f;
    float sizeFactor = 1.0f;
    float shadowSize = 0.0f;
    juce::Colour shadowColour { 0xff12181e };
    juce::Image leverImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoLever)
};
