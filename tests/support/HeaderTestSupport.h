#pragma once

// Helpers for the tests of the editor's header: a processor with its editor
// and a private preset folder, a way to see whole-window repaints, a readable
// form of popup menus, and an event at a point.

#include "editor/VarnokEQEditor.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/EditorTestSupport.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zev4test
{
    // Records every whole-component repaint (invalidateAll) of the component
    // it is installed on; a child's repaint only invalidates part of it.
    // Installed with setCachedComponentImage, which takes ownership.
    class RepaintProbe : public juce::CachedComponentImage
    {
    public:
        static RepaintProbe& installOn (juce::Component& c)
        {
            auto* probe = new RepaintProbe();
            c.setVisible (true); // an invisible component ignores repaint()
            c.setCachedComponentImage (probe);
            probe->wholeRepaints = 0; // installing it repaints once
            return *probe;
        }

        int wholeRepaints = 0;

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++wholeRepaints; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}
    };

    // Each entry of a popup menu as one line: "[Header]", "---", or
    // "<id> <text>" with " *" when ticked and " (disabled)" when disabled.
    inline std::vector<std::string> describeMenu (const juce::PopupMenu& menu)
    {
        std::vector<std::string> lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                lines.push_back ("---");
            else if (item.isSectionHeader)
                lines.push_back ("[" + item.text.toStdString() + "]");
            else
                lines.push_back (std::to_string (item.itemID) + " " + item.text.toStdString()
                                 + (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " (disabled)"));
        }

        return lines;
    }

    // A press on the component at a position, as the framework would deliver it.
    inline juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> position,
                                     juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &c, &c, now, position, now, clicks, false);
    }

    inline void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Runs the message loop until the condition holds or the time is up;
    // returns the condition's last answer.
    template <typename Condition>
    bool pumpUntil (Condition condition, int timeoutMilliseconds = 3000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! condition() && juce::Time::getMillisecondCounter() < end)
            pumpMessages (50);

        return condition();
    }

    // A prepared processor and its editor, with the user preset folder in a
    // temporary configuration home (set before the editor creates it).
    class HeaderEditorTest : public ::testing::Test
    {
    protected:
        HeaderEditorTest()
        {
            // Never the real user's presets.
            if (! editorPresetFolder().isAChildOf (home.folder()))
                throw std::runtime_error ("the preset folder is not in the temporary home");

            processor.prepareToPlay (48000.0, 512);
            editor = std::make_unique<VarnokEQEditor> (processor);
        }

        ~HeaderEditorTest() override
        {
            editor.reset();
            processor.releaseResources();
        }

        float value (const char* paramId) const
        {
            return processor.apvts.getRawParameterValue (paramId)->load();
        }

        void setValue (const char* paramId, float plainValue)
        {
            auto* p = processor.apvts.getParameter (paramId);
            p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        }

        juce::File presetFile (const juce::String& fileName) const
        {
            return editor->presets.presetFolder.getChildFile (fileName);
        }

        int indexOfUserPreset (const juce::String& fileName) const
        {
            for (int i = 0; i < editor->presets.userPresets.size(); ++i)
                if (editor->presets.userPresets.getReference (i).getFileName() == fileName)
                    return i;

            return -1;
        }

        static juce::File editorPresetFolder()
        {
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                       .getChildFile ("Brimlex").getChildFile ("ZEV-4").getChildFile ("Presets");
        }

        ScopedUserHome home;
        VarnokAudioProcessor processor;
        std::unique_ptr<VarnokEQEditor> editor;
    };
}
