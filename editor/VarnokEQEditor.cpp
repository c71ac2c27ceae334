#include "editor/VarnokEQEditor.h"

#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"

#include <BinaryData.h>

namespace
{
    template <typename ParameterType>
    ParameterType* findParameter (VarnokAudioProcessor& processor, const char* paramId)
    {
        // Null for a missing or differently typed parameter, which every use
        // then skips.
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
      responseDisplay (p),
      lowFreqParameter (findParameter<juce::AudioParameterChoice> (p, ParamIDs::xavLowFreq)),
      highFreqParameter (findParameter<juce::AudioParameterChoice> (p, ParamIDs::xavHighFreq)),
      attenSelParameter (findParameter<juce::AudioParameterChoice> (p, ParamIDs::xavAttenSel)),
      xavEnabledParameter (findParameter<juce::AudioParameterBool> (p, ParamIDs::xavEnabled)),
      bypassParameter (findParameter<juce::AudioParameterBool> (p, ParamIDs::bypass))
{
    // Decoded through the image cache, so a window opened again reuses the
    // pixels; both knob looks share one photograph.
    faceplateImage = loadPhoto (BinaryData::faceplate_png, BinaryData::faceplate_pngSize);
    knobLAF.setKnobImage (loadPhoto (BinaryData::knob_bw_png, BinaryData::knob_bw_pngSize));
    bwKnobLAF.setKnobImage (loadPhoto (BinaryData::knob_bw_png, BinaryData::knob_bw_pngSize));

    // Vertical drags turn the knobs, which show no value box: the photograph
    // is the readout.
    for (auto* knob : { &lowBoostKnob, &lowCutKnob, &highBoostKnob, &highCutKnob, &highBwKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob->setLookAndFeel (knob == &highBwKnob ? &bwKnobLAF : &knobLAF);
        knob->setRotaryParameters (knobStartAngle, knobEndAngle, true);
        addAndMakeVisible (*knob);
    }

    // The knobs follow their parameters through the attachments, which also
    // give them range, gestures, undo transactions and double-click to default.
    auto& tree = processorRef.apvts;
    lowBoostAttachment  = std::make_unique<SliderAttachment> (tree, ParamIDs::xavLowBoost, lowBoostKnob);
    lowCutAttachment    = std::make_unique<SliderAttachment> (tree, ParamIDs::xavLowCut, lowCutKnob);
    highBwAttachment    = std::make_unique<SliderAttachment> (tree, ParamIDs::xavHighBw, highBwKnob);
    highBoostAttachment = std::make_unique<SliderAttachment> (tree, ParamIDs::xavHighBoost, highBoostKnob);
    highCutAttachment   = std::make_unique<SliderAttachment> (tree, ParamIDs::xavHighCut, highCutKnob);

    // Each lever turns its photograph about the photograph's centre through
    // the swing of the real control. Shadow size 0: none is drawn.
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

    // The section switch shows one photograph per state instead of turning one.
    xavEnableToggle.setStateImages (loadPhoto (BinaryData::toggle_off_png, BinaryData::toggle_off_pngSize),
                                    loadPhoto (BinaryData::toggle_in_png, BinaryData::toggle_in_pngSize));
    xavEnableToggle.setSizeFactor (0.95f);
    xavEnableToggle.setShadow (0.0f, shadowColour);

    // Levers and the switch write their parameter only when the user moves
    // them, with host notification; following the parameter is the timer's
    // job. A parameter that was not found is skipped.
    const auto setUpSelector = [this] (PhotoLever& lever, juce::AudioParameterChoice* choice)
    {
        addAndMakeVisible (lever);

        lever.onChange = [choice] (int position)
        {
            if (choice != nullptr)
                choice->setValueNotifyingHost (choice->convertTo0to1 ((float) position));
        };
    };

    setUpSelector (lowFreqLever, lowFreqParameter);
    setUpSelector (highFreqLever, highFreqParameter);
    setUpSelector (attenSelLever, attenSelParameter);

    addAndMakeVisible (xavEnableToggle);

    xavEnableToggle.onChange = [this] (int state)
    {
        if (xavEnabledParameter != nullptr)
            xavEnabledParameter->setValueNotifyingHost (state == 1 ? 1.0f : 0.0f);
    };

    // Position 1 of the power lever is "on", that is, not bypassed.
    addAndMakeVisible (powerLever);

    powerLever.onChange = [this] (int position)
    {
        if (bypassParameter != nullptr)
            bypassParameter->setValueNotifyingHost (position == 1 ? 0.0f : 1.0f);

        // The lamp answers the lever at once, not at the next tick.
        powerLed.setOn (position == 1);
    };

    // The lamp overlaps the selector and the power lever, so clicks must
    // pass through it to them.
    powerLed.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (powerLed);

    addAndMakeVisible (responseDisplay);

    // The window opens showing the parameters as they are, by the same rule
    // as the timer, and without writing any of them.
    followParameters();

    // The user preset folder, created when missing, and its first scan.
    presets.openUserFolder();

    // The opening size is not quite at the fixed ratio; the ratio applies
    // from the first resize on. Setting it lays the controls out.
    setSize (917, 434);
    setResizable (true, true);
    setResizeLimits (621, 294, referenceWidth, referenceHeight);
    getConstrainer()->setFixedAspectRatio ((double) referenceWidth / (double) referenceHeight);

    // Keeps levers, switch and lamp in step with automation, presets, undo
    // and restored states, and closes an undo transaction at every tick.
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

    followParameters();
}

void VarnokEQEditor::followParameters()
{
    // Only moves controls: it never calls onChange and never writes a
    // parameter, so following the host cannot echo back to it. The controls
    // clamp what they are given and repaint only on a change.
    const auto followSelector = [] (PhotoLever& lever, const juce::AudioParameterChoice* choice)
    {
        if (choice == nullptr)
            return;

        const int n = choice->getIndex();

        if (n != lever.getIndex())
            lever.setIndex (n);
    };

    followSelector (lowFreqLever, lowFreqParameter);
    followSelector (highFreqLever, highFreqParameter);
    followSelector (attenSelLever, attenSelParameter);

    if (xavEnabledParameter != nullptr)
    {
        const int n = xavEnabledParameter->get() ? 1 : 0;

        if (n != xavEnableToggle.getState())
            xavEnableToggle.setState (n);
    }

    if (bypassParameter != nullptr)
    {
        const bool bypassed = bypassParameter->get();
        const int n = bypassed ? 0 : 1;

        if (n != powerLever.getIndex())
            powerLever.setIndex (n);

        powerLed.setOn (! bypassed);
    }
}
