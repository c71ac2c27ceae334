/*
 * Draws the program section's response strip. A timer repaints about 24 times a second, and paint
 * passes drawResponse a function that asks the processor for the level in dB at a frequency.
 * drawResponse paints the background, the log-spaced frequency grid with labels on its major
 * lines, and the dB lines. It then samples the response once per pixel column into a path, fills
 * the area between that curve and 0 dB, and strokes the curve on top.
 */
#include "editor/ResponseDisplay.h"

#include "engine/VarnokAudioProcessor.h"

#include <cmath>

namespace
{
    // ln (30000 / 10): the span of the frequency axis, 10 Hz to 30 kHz.
    constexpr float logSpan = 8.006368f;

    struct GridLine
    {
        float frequency;
        bool major;
    };

    // frequencyLabel picks its form by position in this table, so indices 0 to 7 must stay below 1
    // kHz.
    constexpr GridLine gridLines[] = {
        { 10.0f, true },     { 20.0f, false },    { 30.0f, false },    { 50.0f, false },
        { 100.0f, true },    { 200.0f, false },   { 300.0f, false },   { 500.0f, false },
        { 1000.0f, true },   { 2000.0f, false },  { 3000.0f, false },  { 5000.0f, false },
        { 10000.0f, true },  { 20000.0f, false }, { 30000.0f, true }
    };

    constexpr int dbLines[] = { -12, -6, 0, 6, 12 };

    const juce::Colour backgroundColour { 0xff101317 };
    const juce::Colour majorLineColour  { 0xff323a44 };
    const juce::Colour minorLineColour  { 0xff23292f };
    const juce::Colour dbLineColour     { 0xff262c33 };
    const juce::Colour zeroLineColour   { 0xff53606c };
    const juce::Colour labelColour      { 0xff7e8a96 };
    const juce::Colour fillColour       { 0x33d4aa3c };
    const juce::Colour curveColour      { 0xffebc45a };

    // The index, not the frequency, chooses the form; index 8 is the first kilohertz line.
    juce::String frequencyLabel (int index, float f)
    {
        // Up to 500 Hz the whole number, from 1 kHz on in kilohertz.
        if (index < 8)
            return juce::String ((int) f);

        return juce::String (f / 1000.0f) + "k";
    }

    juce::String dbLabel (int d)
    {
        return d > 0 ? "+" + juce::String (d) : juce::String (d);
    }
}

SpectrumAnalyzer::SpectrumAnalyzer (VarnokAudioProcessor& p) : processorRef (p)
{
    // 41 ms per tick, about 24.4 repaints a second.
    startTimer (41);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::timerCallback()
{
    // No change detection: the curve follows knobs, automation, presets and
    // undo alike because it is simply redrawn at every tick.
    repaint();
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    drawResponse (g, getWidth(), getHeight(),
                  [this] (float frequency) { return processorRef.getXavResponseDb (frequency); });
}

void SpectrumAnalyzer::drawResponse (juce::Graphics& g, int W, int H,
                                     const std::function<float (float)>& responseDbAt)
{
    const auto w = (float) W;
    const auto h = (float) H;

    g.fillAll (backgroundColour);
    // Keeps lines and labels inside W by H even when the Graphics covers a larger area.
    g.reduceClipRegion (0, 0, W, H);

    // 7.5% of the height, held between 8 and 13; for example h = 100 gives 7.5, raised to 8.
    const float fh = juce::jlimit (8.0f, 13.0f, 0.075f * h);
    const int fhi = (int) fh;
    g.setFont (juce::Font (fh, juce::Font::plain));

    // 24 dB spans 88% of the height, so ±12 dB sits 6% inside each edge; h = 100 gives 3.67 px per
    // dB and puts +12 dB at y = 6.
    const float ppdB = 0.88f * h / 24.0f;
    const float mid = 0.5f * h;

    for (int i = 0; i < (int) std::size (gridLines); ++i)
    {
        const auto& line = gridLines[i];
        // 10 Hz lands at 0 and 30 kHz at w; with w = 800, 1 kHz gives ln 100 / logSpan * 800 ≈
        // 460.
        const int x = (int) (std::log (line.frequency / 10.0f) * w / logSpan);

        g.setColour (line.major ? majorLineColour : minorLineColour);
        g.fillRect (x, 0, 1, H);

        if (line.major)
        {
            g.setColour (labelColour);
            g.drawText (frequencyLabel (i, line.frequency),
                        juce::Rectangle<int> (x - 18, H - fhi - 3, 36, fhi + 2).toFloat(),
                        juce::Justification::centred, true);
        }
    }

    for (const int d : dbLines)
    {
        const int y = (int) (mid - (float) d * ppdB);

        g.setColour (d == 0 ? zeroLineColour : dbLineColour);
        g.fillRect (0, y, W, 1);

        g.setColour (labelColour);
        g.drawText (dbLabel (d),
                    juce::Rectangle<int> (3, y - fhi / 2 - 1, 30, fhi + 2).toFloat(),
                    juce::Justification::centredLeft, true);
    }

    const int N = W;

    if (N < 1)
        return;

    // Dividing by N - 1 puts the last column at 30 kHz; jmax keeps a one-column strip from
    // dividing by zero, and that column reads 10 Hz.
    const auto d = (float) (juce::jmax (N, 2) - 1);
    juce::Path curve;
    curve.preallocateSpace (3 * N + 12);

    for (int x = 0; x < N; ++x)
    {
        const float fx = 10.0f * std::exp ((float) x / d * logSpan);
        float v = responseDbAt (fx);

        // A NaN would survive the clamp and poison the whole path's bounds.
        if (std::isnan (v))
            v = 0.0f;

        // Levels beyond ±12 dB are pinned to the outer dB lines.
        v = juce::jlimit (-12.0f, 12.0f, v);
        const float y = mid - v * ppdB;

        if (x == 0)
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
    }

    // A copy of the curve, closed back along the 0 dB line, so the fill lies between the curve and
    // 0 dB.
    juce::Path area (curve);
    area.lineTo (w, mid);
    area.lineTo (0.0f, mid);
    area.closeSubPath();

    g.setColour (fillColour);
    g.fillPath (area);

    g.setColour (curveColour);
    g.strokePath (curve, juce::PathStrokeType (2.4f));
}
