#pragma once

// Header only, so that the benchmarks can use it too.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zev4test
{
    // Records every area of a component (and of its children, in the
    // component's coordinates) that is marked for repainting. Installed as
    // the component's cached image, it sees each repaint request on its way
    // to the window; it caches nothing and lets every request through.
    // The component takes ownership: install with install().
    class RepaintRecorder : public juce::CachedComponentImage
    {
    public:
        static RepaintRecorder& install (juce::Component& c)
        {
            auto* recorder = new RepaintRecorder (c);
            c.setCachedComponentImage (recorder);
            return *recorder;
        }

        std::vector<juce::Rectangle<int>> areas;

        void clear() { areas.clear(); }

        juce::int64 totalArea() const
        {
            juce::int64 sum = 0;
            for (const auto& a : areas)
                sum += (juce::int64) a.getWidth() * a.getHeight();
            return sum;
        }

        // The part of the recorded area that lies outside `allowed`.
        juce::int64 areaOutside (juce::Rectangle<int> allowed) const
        {
            juce::int64 sum = 0;
            for (const auto& a : areas)
            {
                juce::RectangleList<int> rest (a);
                rest.subtract (allowed);
                for (const auto& r : rest)
                    sum += (juce::int64) r.getWidth() * r.getHeight();
            }
            return sum;
        }

        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, true); }
        bool invalidateAll() override { areas.push_back (owner.getLocalBounds()); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
        void releaseResources() override {}

    private:
        explicit RepaintRecorder (juce::Component& c) : owner (c) {}

        juce::Component& owner;
    };
}
