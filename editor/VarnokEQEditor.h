#pragma once

#include "editor/PhotoKnobLAF.h"
#include "editor/PhotoLever.h"
#include "editor/PhotoToggle.h"
#include "editor/PowerLED.h"
#include "editor/Presets.h"
#include "editor/ResponseDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VarnokAudioProcessor;

// The plug-in window: a painted header, the faceplate photograph with its
// photographic controls and the power lamp, and the response display.
//
// The data members are public so that the tests can reach the controls and
// the header areas; nothing else in the plug-in touches them from outside.
// Their order matters: the look-and-feels come before the knobs that use them
// and the attachments after every control, so destruction is safe.
class VarnokEQEditor : public juce::AudioProcessorEditor,
                       public juce::Timer
{
public:
    explicit VarnokEQEditor (VarnokAudioProcessor& p);
    ~VarnokEQEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Header commands and presets.
    void showPresetMenu();
    void showOversamplingMenu();
    void showSetupMenu();
    void showSaveDialog();
    void loadFactoryPreset (int index);
    void refreshUserPresetList();

    // The header menus' contents and result handlers, kept apart from the
    // showing so that each can be checked on its own.
    juce::PopupMenu createPresetMenu();
    juce::PopupMenu createOversamplingMenu() const;
    juce::PopupMenu createSetupMenu() const;
    void presetMenuResult (int result);
    void oversamplingMenuResult (int result);
    void setupMenuResult (int result);
    void saveDialogResult (int result);

    // Recomputes the eight header areas from the current size; resized and
    // paint both call it so the hit areas always match what is drawn.
    void updateHeaderAreas();

    // The reference frame every position is measured in: the largest size.
    static constexpr int referenceWidth = 1480;
    static constexpr int referenceHeight = 701;

    juce::Rectangle<float> undoArea, redoArea, prevPresetArea, nextPresetArea,
                           presetBoxArea, setupArea, saveArea, oversamplingArea;

    // Loading, saving and the user's files; the menus and the dialog are the
    // header's. The current preset is the manager's, named here as the
    // header draws it and steps from it.
    PresetManager presets;
    int& currentPresetIndex = presets.currentPresetIndex;
    juce::String& currentPresetName = presets.currentPresetName;
    std::unique_ptr<juce::AlertWindow> saveDialog;

    VarnokAudioProcessor& processorRef;

    juce::Image faceplateImage;

    PhotoKnobLAF knobLAF;
    PhotoKnobLAF bwKnobLAF;

    juce::Slider lowBoostKnob, lowCutKnob, highBoostKnob, highCutKnob, highBwKnob;

    PhotoLever lowFreqLever { 4 };
    PhotoLever highFreqLever { 7 };
    PhotoLever attenSelLever { 3 };
    PhotoLever powerLever { 2 };

    PhotoToggle xavEnableToggle { 2 };

    PowerLED powerLed;

    SpectrumAnalyzer responseDisplay;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> lowBoostAttachment, lowCutAttachment, highBwAttachment,
                                      highBoostAttachment, highCutAttachment;

private:
    // Moves the levers, the switch and the lamp to the parameters' values.
    void followParameters();

    // The parameters behind the levers and the switch, looked up once: the
    // tree keeps its parameter objects for the processor's life, which
    // outlasts the window. Null when missing or of another type, and then
    // skipped.
    juce::AudioParameterChoice* const lowFreqParameter;
    juce::AudioParameterChoice* const highFreqParameter;
    juce::AudioParameterChoice* const attenSelParameter;
    juce::AudioParameterBool* const xavEnabledParameter;
    juce::AudioParameterBool* const bypassParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnokEQEditor)
};
