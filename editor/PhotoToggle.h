#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A switch with a few states. With state images it shows one photograph for
// state 0 and another for every other state; otherwise it turns a single
// photograph between +maxAngle and -maxAngle. Clicks step and wrap and report
// through onChange; setState reports nothing.
class PhotoToggle : public juce::Component
{
public:
    // The faceplate's switch has two states; other counts exist for reuse.
    explicit PhotoToggle (int numStates = 2);
    ~PhotoToggle() override;

    void setStateImages (juce::Image stateZeroImage, juce::Image otherStatesImage);
    void setSingleImage (juce::Image image);
    void setSizeFactor (float newSizeFactor);
    void setShadow (float size, juce::Colour colour);

    // What setStateImages stored, for checking how a toggle was set up.
    bool usesStateImages() const noexcept { return useStateImages; }
    const juce::Image& getStateZeroImage() const noexcept { return offImage; }
    const juce::Image& getOtherStatesImage() const noexcept { return onImage; }

    void setState (int newState);
    int getState() const noexcept { return currentState; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void (int)> onChange;

private:
    int clampState (int state) const noexcept;

    int numStates;
    int currentState = 0;
    float maxAngle = 0.31415927f;
    float pivotY = 0.5f;
    float sizeFactor = 1.0f;
    float shadowSize = 0.0f;
    juce::Colour shadowColour { 0xff12181e };
    juce::Image singleImage;
    juce::Image offImage;
    juce::Image onImage;
    bool useStateImages = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoToggle)
};
