#include "editor/VarnokEQEditor.h"

#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    template <typename ParameterType>
    ParameterType* findParameter (VarnokAudioProcessor& processor, const char* paramId)
    {
        // A missing or differently typed parameter is skipped by every caller.
        return dynamic_cast<ParameterType*> (processor.apvts.getParameter (paramId));
    }

    juce::Image loadPhoto (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    constexpr float degreesToRadians (float degrees) { return degrees * juce::MathConstants<float>::pi / 180.0f; }

    // Knobs turn through 302.7 degrees, from 123.7 to 426.4 (one turn plus 66.4).
    constexpr float knobStartAngle = 2.1589f;
    constexpr float knobEndAngle = 7.442f;

    // A control's place on the faceplate, in reference units.
    struct Placement
    {
        juce::Component& control;
        float left, top, right, bottom;
    };
}

VarnokEQEditor::VarnokEQEditor (VarnokAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      presets (p),
      processorRef (p),
      responseDisplay (p)
{
    // 1-2: the photographs, decoded once and shared through the image cache.
    faceplateImage = loadPhoto (BinaryData::faceplate_png, BinaryData::faceplate_pngSize);
    knobLAF.setKnobImage (loadPhoto (BinaryData::knob_bw_png, BinaryData::knob_bw_pngSize));
    bwKnobLAF.setKnobImage (loadPhoto (BinaryData::knob_bw_png, BinaryData::knob_bw_pngSize));

    // 3: the knobs.
    for (auto* knob : { &lowBoostKnob, &lowCutKnob, &highBoostKnob, &highCutKnob, &highBwKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setLookAndFeel (knob == &highBwKnob ? &bwKnobLAF : &knobLAF);
        knob->setRotaryParameters (knobStartAngle, knobEndAngle, true);
        addAndMakeVisible (*knob);
    }

    // 4: the knobs follow their parameters through the attachments, which also
    // give them range, gestures, undo transactions and double-click to default.
    auto& tree = processorRef.apvts;
    lowBoostAttachment  = std::make_unique<SliderAttachment> (tree, ParamIDs::xavLowBoost, lowBoostKnob);
    lowCutAttachment    = std::make_unique<SliderAttachment> (tree, ParamIDs::xavLowCut, lowCutKnob);
    highBwAttachment    = std::make_unique<SliderAttachment> (tree, ParamIDs::xavHighBw, highBwKnob);
    highBoostAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::xavHighBoost, highBoostKnob);
    highCutAttachment   = std::make_unique<SliderAttachment> (tree, ParamIDs::xavHighCut, highCutKnob);

    // 5: the levers' photographs and swings.
    const juce::Colour shadowColour (0xff12181e);

    const auto setUpLever = [shadowColour] (PhotoLever& lever, const char* data, int size,
                                            float startDegrees, float endDegrees)
    {
        lever.setImage (loadPhoto (data, size));
        lever.setPivotY (0.5f);
        lever.setSizeFactor (0.95f);
        lever.setAngleRange (degreesToRadians (startDegrees), degreesToRadians (endDegrees));
        lever.setShadow (0.0f, shadowColour);
    };

    setUpLever (lowFreqLever, BinaryData::lever_low_png, BinaryData::lever_low_pngSize, -48.0f, 44.0f);
    setUpLever (highFreqLever, BinaryData::lever_high_png, BinaryData::lever_high_pngSize, -85.5f, 85.5f);
    // The high-frequency selector's detents are not evenly spaced.
    highFreqLever.setPositionDegrees ({ -91.0f, -60.0f, -28.5f, 0.0f, 28.5f, 57.0f, 85.5f });
    setUpLever (attenSelLever, BinaryData::atten_sel_png, BinaryData::atten_sel_pngSize, -50.0f, 30.0f);
    setUpLever (powerLever, BinaryData::lever_offon_png, BinaryData::lever_offon_pngSize, -24.0f, 24.0f);

    // 6: the section switch, one photograph per state.
    xavEnableToggle.setStateImages (loadPhoto (BinaryData::toggle_off_png, BinaryData::toggle_off_pngSize),
                                    loadPhoto (BinaryData::toggle_in_png, BinaryData::toggle_in_pngSize));
    xavEnableToggle.setSizeFactor (0.95f);
    xavEnableToggle.setShadow (0.0f, shadowColour);

    // 7: the three selectors start where their parameters are and write them
    // back only when the user moves them.
    const auto setUpSelector = [this] (PhotoLever& lever, const char* paramId)
    {
        addAndMakeVisible (lever);

        if (auto* choice = findParameter<juce::AudioParameterChoice> (processorRef, paramId))
            lever.setIndex (choice->getIndex());

        lever.onChange = [this, paramId] (int position)
        {
            if (auto* choice = findParameter<juce::AudioParameterChoice> (processorRef, paramId))
                choice->setValueNotifyingHost (choice->convertTo0to1 ((float) position));
        };
    };

    setUpSelector (lowFreqLever, ParamIDs::xavLowFreq);
    setUpSelector (highFreqLever, ParamIDs::xavHighFreq);
    setUpSelector (attenSelLever, ParamIDs::xavAttenSel);

    // 8: the section switch.
    addAndMakeVisible (xavEnableToggle);

    if (auto* enabled = findParameter<juce::AudioParameterBool> (processorRef, ParamIDs::xavEnabled))
        xavEnableToggle.setState (enabled->get() ? 1 : 0);

    xavEnableToggle.onChange = [this] (int state)
    {
        if (auto* enabled = findParameter<juce::AudioParameterBool> (processorRef, ParamIDs::xavEnabled))
            enabled->setValueNotifyingHost (state == 1 ? 1.0f : 0.0f);
    };

    // 9: the power lever; position 1 is "on", that is, not bypassed.
    addAndMakeVisible (powerLever);

    if (auto* bypass = findParameter<juce::AudioParameterBool> (processorRef, ParamIDs::bypass))
        powerLever.setIndex (bypass->get() ? 0 : 1);

    powerLever.onChange = [this] (int position)
    {
        if (auto* bypass = findParameter<juce::AudioParameterBool> (processorRef, ParamIDs::bypass))
            bypass->setValueNotifyingHost (position == 1 ? 0.0f : 1.0f);

        // The lamp answers the lever at once, not at the next tick.
        powerLed.setOn (position == 1);
    };

    // 10: the lamp overlaps the selector and the power lever, so clicks must
    // pass through it to them.
    powerLed.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (powerLed);

    if (auto* bypass = findParameter<juce::AudioParameterBool> (processorRef, ParamIDs::bypass))
        powerLed.setOn (! bypass->get());

    // 11
    addAndMakeVisible (responseDisplay);

    // The user preset folder, created when missing, and its first scan.
    presets.openUserFolder();

    // 13-16: size, resizing and its limits. The opening size is not quite at
    // the fixed ratio; the ratio applies from the first resize on.
    setSize (917, 434);
    setResizable (true, true);
    setResizeLimits (621, 294, referenceWidth, referenceHeight);
    getConstrainer()->setFixedAspectRatio ((double) referenceWidth / (double) referenceHeight);

    // 17: the pull-back of levers, switch and lamp.
    startTimerHz (24);
}

VarnokEQEditor::~VarnokEQEditor()
{
    stopTimer();

    // The look-and-feels are members and must not outlive their use.
    lowBoostKnob.setLookAndFeel (nullptr);
    lowCutKnob.setLookAndFeel (nullptr);
    highBwKnob.setLookAndFeel (nullptr);
    highBoostKnob.setLookAndFeel (nullptr);
    highCutKnob.setLookAndFeel (nullptr);
}

//==============================================================================
void VarnokEQEditor::resized()
{
    const float sx = (float) getWidth() / (float) referenceWidth;
    const float s = (float) getHeight() / (float) referenceHeight;

    const Placement placements[] = {
        { lowBoostKnob,    362.0f, 143.0f,  492.0f, 273.0f },
        { lowCutKnob,      550.0f, 143.0f,  680.0f, 273.0f },
        { highBoostKnob,   802.0f, 143.0f,  932.0f, 273.0f },
        { highCutKnob,     986.0f, 143.0f, 1116.0f, 273.0f },
        { highBwKnob,      676.0f, 336.0f,  806.0f, 466.0f },
        { lowFreqLever,    450.0f, 312.0f,  594.0f, 492.0f },
        { highFreqLever,   886.0f, 308.0f, 1036.0f, 494.0f },
        { attenSelLever,  1162.0f, 110.5f, 1312.0f, 305.5f },
        { powerLever,     1215.0f, 343.0f, 1307.0f, 459.0f },
        { xavEnableToggle, 301.0f, 357.0f,  373.0f, 447.0f },
        { powerLed,       1144.0f, 243.0f, 1268.0f, 367.0f },
    };

    for (const auto& placement : placements)
    {
        const float x1 = placement.left * sx, x2 = placement.right * sx;
        const float y1 = placement.top * s, y2 = placement.bottom * s;

        // The size is the rounded scaled size, not the distance between the
        // rounded edges, so equal controls stay equal at every window size.
        placement.control.setBounds (juce::roundToInt (x1), juce::roundToInt (y1),
                                   juce::roundToInt (x2 - x1), juce::roundToInt (y2 - y1));
    }

    // Truncated, so the strip always reaches the bottom edge.
    const int stripTop = (int) (511.0f * s);
    responseDisplay.setBounds (0, stripTop, getWidth(), getHeight() - stripTop);

    updateHeaderAreas();
}

void VarnokEQEditor::updateHeaderAreas()
{
    const auto W = (float) getWidth();
    const float s = (float) getHeight() / (float) referenceHeight;

    const float H = 98.0f * s;
    const float T = 0.52f * H;
    const float B = H - T;

    const float top = T + 0.22f * B;
    const float height = 0.56f * B;

    const auto area = [top, height] (float left, float width)
    {
        return juce::Rectangle<float> (left, top, width, height);
    };

    undoArea = area (0.5f * B, 0.85f * B);
    redoArea = area (0.5f * B + 0.85f * B + 0.2f * B, 0.85f * B);

    presetBoxArea = area ((W - 0.22f * W) * 0.5f, 0.22f * W);
    prevPresetArea = area (presetBoxArea.getX() - B, 0.8f * B);
    nextPresetArea = area (presetBoxArea.getX() + 0.22f * W + 0.2f * B, 0.8f * B);

    saveArea = area (W - 0.5f * B - 2.0f * B, 2.0f * B);
    setupArea = area (saveArea.getX() - 0.3f * B - 2.2f * B, 2.2f * B);
    oversamplingArea = area (setupArea.getX() - 0.3f * B - 2.4f * B, 2.4f * B);
}

//==============================================================================
void VarnokEQEditor::timerCallback()
{
    // Every tick closes the undo transaction in progress, so each user action
    // that lands between ticks is undone on its own.
    processorRef.undoManager.beginNewTransaction();

    // The pull-back only moves controls: it never calls onChange and never
    // writes a parameter, so following the host cannot echo back to it.
    const auto pullSelector = [this] (PhotoLever& lever, const char* paramId)
    {
        if (auto* choice = findParameter<juce::AudioParameterChoice> (processorRef, paramId))
        {
            const int n = choice->getIndex();

            if (n != lever.getIndex())
                lever.setIndex (n);
        }
    };

    pullSelector (lowFreqLever, ParamIDs::xavLowFreq);
    pullSelector (highFreqLever, ParamIDs::xavHighFreq);
    pullSelector (attenSelLever, ParamIDs::xavAttenSel);

    if (auto* enabled = findParameter<juce::AudioParameterBool> (processorRef, ParamIDs::xavEnabled))
    {
        const int n = enabled->get() ? 1 : 0;

        if (n != xavEnableToggle.getState())
            xavEnableToggle.setState (n);
    }

    if (auto* bypass = findParameter<juce::AudioParameterBool> (processorRef, ParamIDs::bypass))
    {
        const bool bypassed = bypass->get();
        const int n = bypassed ? 0 : 1;

        if (n != powerLever.getIndex())
            powerLever.setIndex (n);

        powerLed.setOn (! bypassed);
    }
}
