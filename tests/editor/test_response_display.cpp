// The response strip as pixels: where the grid, the labels and the curve
// land, and how levels beyond the scale are drawn.
#include <gtest/gtest.h>

#include "editor/ResponseDisplay.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr int W = 1480, H = 190; // the strip at the largest window size
    // At this height 0 dB is at 95 and 12 dB is 0.88 * 190 / 2 = 83.6 pixels.
    constexpr float mid = 95.0f, top = 95.0f - 83.6f, bottom = 95.0f + 83.6f;

    const juce::Colour background { 0xff101317 };

    bool isCurve (juce::Colour c) { return c.getRed() > 0xc0 && c.getGreen() > 0x90 && c.getBlue() < 0x90; }

    // Label text is anti-aliased grey-blue; the grid is darker, the curve
    // and its fill are yellow.
    bool isLabelInk (juce::Colour c) { return c.getBlue() > 0x50 && c.getBlue() >= c.getRed() + 8; }

    int countInk (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += isLabelInk (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }

    // The rows in which a column shows the curve.
    std::vector<int> curveRows (const juce::Image& image, int x)
    {
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            if (isCurve (image.getPixelAt (x, y)))
                rows.push_back (y);
        return rows;
    }

    juce::Image draw (const std::function<float (float)>& response, int width = W, int height = H)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        SpectrumAnalyzer::drawResponse (g, width, height, response);
        return image;
    }

    class ResponseStripOnProcessor : public ::testing::Test
    {
    protected:
        VarnokAudioProcessor processor;
        SpectrumAnalyzer display { processor };

        void SetUp() override
        {
            processor.prepareToPlay (48000.0, 512);
            display.setSize (W, H);
        }

        void setPlain (const char* id, float value)
        {
            auto* p = processor.apvts.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        juce::Image snapshot()
        {
            processor.updateDspFromParameters(); // what the next audio block does
            return display.createComponentSnapshot (display.getLocalBounds(), false, 1.0f);
        }
    };
}

TEST_F (ResponseStripOnProcessor, SectionOffDrawsAFlatLineAtMidHeightWithNothingFilled)
{
    // Settings that would bend the curve a long way if the section were in.
    setPlain (ParamIDs::xavLowCut, 10.0f);
    setPlain (ParamIDs::xavHighBoost, 10.0f);
    setPlain (ParamIDs::xavEnabled, 0.0f);
    const auto image = snapshot();

    for (int x = 40; x < W - 40; x += 7)
    {
        const auto rows = curveRows (image, x);
        ASSERT_FALSE (rows.empty()) << x;
        EXPECT_GE (rows.front(), 93) << x;
        EXPECT_LE (rows.back(), 97) << x;
    }

    // Away from grid lines and labels the strip is bare background.
    EXPECT_EQ (image.getPixelAt (700, 80), background);
    EXPECT_EQ (image.getPixelAt (700, 110), background);
}

TEST_F (ResponseStripOnProcessor, ACutDeeperThanTheScaleIsDrawnFlatAtTheBottom)
{
    // With no boost, the low cut takes the bottom octaves down by about
    // 18.6 dB, beyond the -12 dB edge.
    setPlain (ParamIDs::xavLowFreq, 3.0f);
    setPlain (ParamIDs::xavLowCut, 10.0f);
    const auto image = snapshot();
    ASSERT_LT (processor.getXavResponseDb (10.0f), -12.0f);

    for (int x = 2; x < 60; x += 5)
    {
        SCOPED_TRACE (x);
        ASSERT_LT (processor.getXavResponseDb (10.0f * std::exp ((float) x / (W - 1) * 8.006368f)), -12.5f);
        const auto rows = curveRows (image, x);
        ASSERT_FALSE (rows.empty());
        EXPECT_GE (rows.front(), (int) bottom - 2);
        EXPECT_LE (rows.back(), (int) bottom + 2);
    }

    // The fill lies between the curve and 0 dB, above the curve.
    EXPECT_NE (image.getPixelAt (30, 150), background);
    EXPECT_EQ (image.getPixelAt (30, 186), background);
}

TEST (ResponseStrip, ABoostBeyondTheScaleIsDrawnFlatAtTheTopAndFilledDownToZero)
{
    const auto image = draw ([] (float) { return 20.0f; });

    for (int x = 40; x < W - 40; x += 7)
    {
        const auto rows = curveRows (image, x);
        ASSERT_FALSE (rows.empty()) << x;
        EXPECT_GE (rows.front(), (int) top - 2) << x;
        EXPECT_LE (rows.back(), (int) top + 2) << x;
    }

    // Filled from the curve down to the 0 dB level, and not below it.
    const auto filled = image.getPixelAt (700, 50);
    EXPECT_NE (filled, background);
    EXPECT_GT (filled.getRed(), filled.getBlue());
    EXPECT_EQ (image.getPixelAt (700, 110), background);
    // The 0 dB line is uncovered now and shows in its own, brighter colour.
    EXPECT_EQ (image.getPixelAt (700, 95), juce::Colour (0xff53606c));
}

TEST (ResponseStrip, AnUnusableAnswerDrawsAsZeroDecibels)
{
    const auto image = draw ([] (float f) { return f < 1000.0f ? std::nanf ("") : 0.0f; });

    for (int x = 40; x < W - 40; x += 50)
    {
        const auto rows = curveRows (image, x);
        ASSERT_FALSE (rows.empty()) << x;
        EXPECT_GE (rows.front(), 93) << x;
        EXPECT_LE (rows.back(), 97) << x;
    }
}

TEST (ResponseStrip, TheCurveAsksOncePerColumnFrom10HzTo30kHz)
{
    std::vector<float> asked;
    draw ([&asked] (float f) { asked.push_back (f); return 0.0f; });

    ASSERT_EQ ((int) asked.size(), W);
    EXPECT_FLOAT_EQ (asked.front(), 10.0f);
    // The last column is 30 kHz, one column short of where the grid puts it.
    EXPECT_NEAR (asked.back(), 30000.0f, 30000.0f * 1.0e-5f);
    // Evenly spaced on the log axis.
    for (int x : { 1, 370, 740, 1478 })
        EXPECT_NEAR (std::log (asked[(size_t) x] / 10.0f), (float) x / (W - 1) * std::log (3000.0f), 1.0e-4f) << x;
}

TEST (ResponseStrip, GridLinesAndLabelsSitAtTheirPlaces)
{
    const auto image = draw ([] (float) { return 0.0f; });

    struct Line { int x; juce::uint32 colour; };
    // x = trunc (ln (f / 10) * 1480 / ln 3000)
    const Line verticals[] = {
        { 0, 0xff323a44 },    // 10 Hz, major, the first column
        { 425, 0xff323a44 },  // 100 Hz
        { 851, 0xff323a44 },  // 1 kHz
        { 1276, 0xff323a44 }, // 10 kHz
        { 128, 0xff23292f },  // 20 Hz, minor
        { 979, 0xff23292f },  // 2 kHz
        { 1405, 0xff23292f }, // 20 kHz
    };

    for (const auto& line : verticals)
    {
        EXPECT_EQ (image.getPixelAt (line.x, 70), juce::Colour (line.colour)) << line.x;
        EXPECT_EQ (image.getPixelAt (line.x + 1, 70), background) << line.x;
    }

    // 30 kHz falls at x = W, just outside the strip.
    EXPECT_EQ (image.getPixelAt (W - 1, 70), background);

    // Horizontal dB lines at y = trunc (95 - d * 83.6 / 12); the 0 dB line is
    // under the flat curve here.
    for (const auto y : { 11, 53, 136, 178 })
        EXPECT_EQ (image.getPixelAt (700, y), juce::Colour (0xff262c33)) << y;

    // Frequency labels sit in a 15-pixel band at the bottom, centred on their
    // line: "10" on the left edge shows only its right half, "30k" on the
    // right edge only its left half.
    const int labelTop = H - 13 - 3;
    EXPECT_GT (countInk (image, { 0, labelTop, 18, 15 }), 5);
    EXPECT_GT (countInk (image, { W - 18, labelTop, 18, 15 }), 5);
    EXPECT_GT (countInk (image, { 425 - 18, labelTop, 36, 15 }), 5);
    EXPECT_GT (countInk (image, { 851 - 18, labelTop, 36, 15 }), 5);
    // Minor lines have none, and nothing is drawn above the band.
    EXPECT_EQ (countInk (image, { 128 - 18, labelTop, 36, 15 }), 0);
    EXPECT_EQ (countInk (image, { 979 - 18, labelTop, 36, 15 }), 0);
    EXPECT_EQ (countInk (image, { 60, labelTop - 20, W - 120, 20 }), 0);

    // dB labels at the left, vertically centred on their lines.
    for (const auto y : { 11, 53, 95, 136, 178 })
    {
        EXPECT_GT (countInk (image, { 3, y - 6 - 1, 30, 15 }), 5) << y;
        EXPECT_EQ (countInk (image, { 40, y - 7, 30, 15 }), 0) << y;
    }
}
