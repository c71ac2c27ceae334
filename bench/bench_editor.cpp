// The editor's costs: opening the window, repainting it, repainting the
// response strip, and how much of the window is repainted while idle.
#include "editor/VarnokEQEditor.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
    // The editor creates the user preset folder: keep it out of the user's.
    struct TemporaryConfigHome
    {
        TemporaryConfigHome()
        {
            folder.createDirectory();
            ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        ~TemporaryConfigHome() { folder.deleteRecursively(); }

        juce::File folder { juce::File::createTempFile ("zev4-bench-config") };
    };

    // A processor with the section in and a curve that bends both ways.
    struct ShapedProcessor
    {
        ShapedProcessor()
        {
            processor.prepareToPlay (48000.0, 512);
            const std::pair<const char*, float> settings[] = {
                { ParamIDs::xavLowFreq, 2.0f }, { ParamIDs::xavLowBoost, 6.0f }, { ParamIDs::xavLowCut, 3.0f },
                { ParamIDs::xavHighFreq, 4.0f }, { ParamIDs::xavHighBoost, 8.0f }, { ParamIDs::xavHighCut, 2.0f },
            };
            for (const auto& [id, value] : settings)
            {
                auto* p = processor.apvts.getParameter (id);
                p->setValueNotifyingHost (p->convertTo0to1 (value));
            }
            processor.updateDspFromParameters();
        }

        VarnokAudioProcessor processor;
    };

    void paintInto (juce::Component& c, juce::Image& image)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
    }
}

// From construction to the first full paint at the largest size, with every
// photograph decoded afresh (the image cache emptied before each opening).
static void BM_OpenEditorToFirstPaint (benchmark::State& state)
{
    TemporaryConfigHome configHome;
    ShapedProcessor shaped;
    juce::Image image (juce::Image::ARGB, 1480, 701, true);

    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        auto editor = std::make_unique<VarnokEQEditor> (shaped.processor);
        editor->setSize (1480, 701);
        paintInto (*editor, image);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenEditorToFirstPaint)->Unit (benchmark::kMillisecond);

// One repaint of the whole window at its largest size.
static void BM_FullRepaint1480x701 (benchmark::State& state)
{
    TemporaryConfigHome configHome;
    ShapedProcessor shaped;
    VarnokEQEditor editor (shaped.processor);
    editor.setSize (1480, 701);
    juce::Image image (juce::Image::ARGB, 1480, 701, true);
    paintInto (editor, image);

    for (auto _ : state)
        paintInto (editor, image);
}
BENCHMARK (BM_FullRepaint1480x701)->Unit (benchmark::kMillisecond);

// One repaint of the response strip alone (1480 x 190: 1480 response queries).
static void BM_ResponseStripRepaint (benchmark::State& state)
{
    TemporaryConfigHome configHome;
    ShapedProcessor shaped;
    VarnokEQEditor editor (shaped.processor);
    editor.setSize (1480, 701);
    auto& strip = editor.responseDisplay;
    juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);

    for (auto _ : state)
        paintInto (strip, image);

    state.counters["width"] = strip.getWidth();
    state.counters["height"] = strip.getHeight();
}
BENCHMARK (BM_ResponseStripRepaint)->Unit (benchmark::kMillisecond);

// While nothing changes, how many pixels a second the window asks to have
// repainted, and how many of them lie outside the response strip.
static void BM_IdleRepaintAreaPerSecond (benchmark::State& state)
{
    TemporaryConfigHome configHome;
    ShapedProcessor shaped;
    VarnokEQEditor editor (shaped.processor);
    editor.setSize (1480, 701);
    editor.setVisible (true);
    auto& recorder = zev4test::RepaintRecorder::install (editor);
    constexpr int seconds = 2;

    for (auto _ : state)
    {
        recorder.clear();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);
    }

    const auto strip = editor.responseDisplay.getBounds();
    state.counters["pixelsPerSecond"] = (double) recorder.totalArea() / seconds;
    state.counters["outsideStripPerSecond"] = (double) recorder.areaOutside (strip) / seconds;
    state.counters["repaintsPerSecond"] = (double) recorder.areas.size() / seconds;
    state.counters["stripPixels"] = (double) strip.getWidth() * strip.getHeight();
}
BENCHMARK (BM_IdleRepaintAreaPerSecond)->Iterations (1)->Unit (benchmark::kMillisecond);
