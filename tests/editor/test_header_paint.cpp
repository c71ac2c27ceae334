// What the header looks like: texts in their places, sizes and colours, the
// OS label, the preset name's ellipsis, the icons' minimum strokes, and the
// faceplate under the header, at the window's smallest, opening and largest
// sizes.
#include "support/HeaderTestSupport.h"

#include <cmath>
#include <functional>

using namespace zev4test;

namespace
{
    struct WindowSize { int width, height; };

    [[maybe_unused]] void PrintTo (const WindowSize& w, std::ostream* os) { *os << w.width << "x" << w.height; }

    constexpr WindowSize smallest { 621, 294 }, opening { 917, 434 }, largest { 1480, 701 };

    // Header metrics as the layout defines them.
    struct Metrics
    {
        explicit Metrics (WindowSize size)
            : W ((float) size.width), s ((float) size.height / 701.0f),
              H (98.0f * s), T (0.52f * H), B (H - T), p (0.34f * B) {}

        float W, s, H, T, B, p;
    };

    int channelDifference (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }

    // The pixels in an area that stand out from the background of their row.
    struct Ink
    {
        juce::Rectangle<int> bounds;
        juce::Colour strongest;
        std::vector<int> columns; // columns with ink, left to right
        std::vector<std::pair<int, int>> columnSpans; // top and bottom row of ink per column
    };

    using Background = std::function<juce::Colour (int row)>;

    // On the header's strips the background of a row is read at its left
    // edge, where nothing is drawn; inside a box it is the box's fill.
    Background rowStartOf (const juce::Image& image) { return [&image] (int y) { return image.getPixelAt (2, y); }; }
    Background boxFill() { return [] (int) { return juce::Colour (0xff24292f); }; }

    Ink inkIn (const juce::Image& image, juce::Rectangle<int> area, Background background, int threshold = 40)
    {
        Ink ink;
        int strongestDifference = -1;

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            int top = -1, bottom = -1;

            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                const auto pixel = image.getPixelAt (x, y);
                const int difference = channelDifference (pixel, background (y));

                if (difference <= threshold)
                    continue;

                if (top < 0)
                    top = y;
                bottom = y;

                ink.bounds = ink.bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                  : ink.bounds.getUnion ({ x, y, 1, 1 });

                if (difference > strongestDifference)
                {
                    strongestDifference = difference;
                    ink.strongest = pixel;
                }
            }

            if (top >= 0)
            {
                ink.columns.push_back (x);
                ink.columnSpans.emplace_back (top, bottom);
            }
        }

        return ink;
    }

    juce::Font headerFont (float height, bool bold)
    {
        return juce::Font (height, juce::Font::plain).withTypefaceStyle (bold ? "Bold" : "Regular");
    }

    class HeaderPaintTest : public HeaderEditorTest
    {
    protected:
        // What the editor itself paints, without its child components.
        juce::Image paintAt (WindowSize size)
        {
            editor->setSize (size.width, size.height);
            return editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f);
        }
    };

    struct TextCase
    {
        const char* what;
        juce::String text;
        juce::Rectangle<float> (*area) (const VarnokEQEditor&, const Metrics&);
        float (*fontHeight) (const Metrics&);
        juce::uint32 colour;
        bool bold;
        bool inBox;
    };

    const TextCase headerTexts[] = {
        { "maker", "BRIMLEX",
          [] (const VarnokEQEditor&, const Metrics& m) { return juce::Rectangle<float> (0.0f, 0.0f, m.W, 0.5f * m.T); },
          [] (const Metrics& m) { return 0.3f * m.T; }, 0xffeaf2fa, true, false },
        { "title", "ZEV-4  PROGRAM EQUALIZER",
          [] (const VarnokEQEditor&, const Metrics& m) { return juce::Rectangle<float> (0.0f, 0.46f * m.T, m.W, 0.5f * m.T); },
          [] (const Metrics& m) { return 0.2f * m.T; }, 0xff8fa6bc, true, false },
        { "preset name", "Default",
          [] (const VarnokEQEditor& e, const Metrics&) { return e.presetBoxArea; },
          [] (const Metrics& m) { return m.p; }, 0xffd7e2ec, false, true },
        { "os label", "OS Off",
          [] (const VarnokEQEditor& e, const Metrics&) { return e.oversamplingArea; },
          [] (const Metrics& m) { return 0.86f * m.p; }, 0xffe8eef4, false, true },
        { "setup", "SETUP",
          [] (const VarnokEQEditor& e, const Metrics&) { return e.setupArea; },
          [] (const Metrics& m) { return 0.92f * m.p; }, 0xffc6d2dd, false, true },
        { "save", "SAVE",
          [] (const VarnokEQEditor& e, const Metrics&) { return e.saveArea; },
          [] (const Metrics& m) { return 0.92f * m.p; }, 0xffc6d2dd, false, true },
    };
}

//==============================================================================
class HeaderTextTest : public HeaderPaintTest,
                       public ::testing::WithParamInterface<WindowSize> {};

TEST_P (HeaderTextTest, EveryTextSitsCentredInItsPlaceAtItsSize)
{
    const auto size = GetParam();
    const auto image = paintAt (size);
    const Metrics m (size);

    for (const auto& t : headerTexts)
    {
        SCOPED_TRACE (t.what);

        const auto area = t.area (*editor, m);
        const float height = t.fontHeight (m);
        const auto pixels = area.getSmallestIntegerContainer();

        // Inside a box, clear of its outline.
        const auto ink = t.inBox ? inkIn (image, pixels.reduced (3), boxFill())
                                 : inkIn (image, pixels, rowStartOf (image));
        ASSERT_FALSE (ink.bounds.isEmpty());

        // Centred both ways, one line no taller than the font.
        const auto inkCentre = ink.bounds.toFloat().getCentre();
        EXPECT_NEAR (inkCentre.x, area.getCentreX(), 1.5f);
        EXPECT_NEAR (inkCentre.y, area.getCentreY(), 0.25f * height + 1.0f);
        EXPECT_LE ((float) ink.bounds.getHeight(), height + 1.0f);

        // As wide as the text set in that font (less the glyphs' side bearings).
        const float advance = headerFont (height, t.bold).getStringWidthFloat (t.text);
        EXPECT_LE ((float) ink.bounds.getWidth(), advance + 2.0f);
        EXPECT_GE ((float) ink.bounds.getWidth(), advance - 0.3f * height - 2.0f);

        // Large enough for solid strokes: the text's own colour.
        if (size.width == largest.width)
        {
            EXPECT_LE (channelDifference (ink.strongest, juce::Colour (t.colour)), 12)
                << ink.strongest.toDisplayString (false) << " instead of " << juce::Colour (t.colour).toDisplayString (false);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, HeaderTextTest, ::testing::Values (smallest, opening, largest),
                          [] (const auto& p) { return std::to_string (p.param.width) + "x" + std::to_string (p.param.height); });

//==============================================================================
TEST_F (HeaderPaintTest, OsLabelShowsTheFactor)
{
    // 3 only comes from a restored state; it is shown as it is.
    const std::pair<int, const char*> labels[] = { { 1, "OS Off" }, { 2, "OS x2" }, { 32, "OS x32" }, { 3, "OS x3" } };

    for (auto [factor, label] : labels)
    {
        processor.osFactor = factor;
        const auto image = paintAt (largest);
        const auto area = editor->oversamplingArea;
        const auto inner = area.getSmallestIntegerContainer().reduced (4);

        // The label set by itself on the box's fill.
        juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.fillAll (juce::Colour (0xff24292f));
            g.setColour (juce::Colour (0xffe8eef4));
            g.setFont (headerFont (0.86f * Metrics (largest).p, false));
            g.drawText (label, area, juce::Justification::centred, true);
        }

        int worst = 0;
        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            for (int x = inner.getX(); x < inner.getRight(); ++x)
                worst = juce::jmax (worst, channelDifference (image.getPixelAt (x, y), expected.getPixelAt (x, y)));

        EXPECT_LE (worst, 2) << label;
    }
}

TEST_F (HeaderPaintTest, AnOverlongPresetNameEndsInAnEllipsisInsideItsBox)
{
    editor->currentPresetName = "THE LONGEST PRESET NAME ANYBODY COULD EVER TYPE INTO THIS LITTLE BOX";
    const auto image = paintAt (smallest);
    const auto box = editor->presetBoxArea;
    const auto pixels = box.getSmallestIntegerContainer();
    const float p = Metrics (smallest).p;

    const auto ink = inkIn (image, pixels.reduced (3), boxFill());
    ASSERT_FALSE (ink.columns.empty());

    // One line across most of the box, never past its edges.
    EXPECT_GE ((float) ink.bounds.getX(), box.getX());
    EXPECT_LE ((float) ink.bounds.getRight(), box.getRight());
    EXPECT_GE ((float) ink.bounds.getWidth(), 0.8f * box.getWidth());
    EXPECT_LE ((float) ink.bounds.getHeight(), p + 1.0f);

    // It ends in dots: over the width of "..." the ink is low and small,
    // where a cut capital letter would be as tall as the line.
    const float dotsWidth = headerFont (p, false).getStringWidthFloat ("...");
    const float dotsStart = (float) ink.bounds.getRight() - dotsWidth + 1.0f;
    int dotColumns = 0;

    for (size_t i = 0; i < ink.columns.size(); ++i)
    {
        if ((float) ink.columns[i] < dotsStart)
            continue;

        const auto [top, bottom] = ink.columnSpans[i];
        EXPECT_LE (bottom - top + 1, (int) std::ceil (0.3f * p)) << "column " << ink.columns[i];
        EXPECT_GT ((float) top, ink.bounds.toFloat().getCentreY()) << "column " << ink.columns[i];
        ++dotColumns;
    }

    EXPECT_GE (dotColumns, 3);
}

TEST_F (HeaderPaintTest, IconStrokesKeepTheirMinimumWidthAtTheSmallestSize)
{
    const auto image = paintAt (smallest);
    const juce::Colour icon (0xffb9c4cf);

    // How much of a pixel the icon colour covers over the band's background
    // (read at the left edge of the same row).
    const auto coverage = [&] (int x, int y)
    {
        const auto bg = image.getPixelAt (2, y), px = image.getPixelAt (x, y);
        return juce::jlimit (0.0f, 1.0f, (float) (px.getGreen() - bg.getGreen()) / (float) (icon.getGreen() - bg.getGreen()));
    };

    // Undo and redo: at the bottom of the arc the stroke runs across the
    // column through the centre, so the column's coverage is its width.
    for (auto area : { editor->undoArea, editor->redoArea })
    {
        const int cx = (int) std::floor (area.getCentreX());
        const int top = (int) area.getCentreY() + 1;
        float widthSum = 0.0f;

        for (int x = cx - 1; x <= cx + 1; ++x)
            for (int y = top; y < (int) std::ceil (area.getBottom()); ++y)
                widthSum += coverage (x, y);

        EXPECT_NEAR (widthSum / 3.0f, 1.2f, 0.12f) << area.toString();
    }

    // The arrows: all their ink over the chevron's length is its mean width.
    for (auto area : { editor->prevPresetArea, editor->nextPresetArea })
    {
        float ink = 0.0f;
        const auto pixels = area.getSmallestIntegerContainer();

        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                ink += coverage (x, y);

        const float dx = 0.16f * area.getWidth(), dy = 0.2f * area.getHeight();
        const float length = 2.0f * std::hypot (2.0f * dx, dy);
        EXPECT_GE (ink / length, 1.3f) << area.toString();
        EXPECT_LE (ink / length, 1.9f) << area.toString();
    }
}

//==============================================================================
class HeaderBandsTest : public HeaderPaintTest,
                        public ::testing::WithParamInterface<WindowSize> {};

TEST_P (HeaderBandsTest, StripsLinesAndFaceplateFillTheirRows)
{
    const auto size = GetParam();
    const auto image = paintAt (size);
    const Metrics m (size);
    const int x = 2; // left of every text and box

    const auto near = [&] (int y, juce::uint32 argb, int tolerance)
    {
        EXPECT_LE (channelDifference (image.getPixelAt (x, y), juce::Colour (argb)), tolerance)
            << "row " << y << ": " << image.getPixelAt (x, y).toDisplayString (false);
    };

    // The top strip's gradient, with the faint line along its top edge.
    near (0, juce::Colour (0xff31363d).overlaidWith (juce::Colour (0x22ffffff)).getARGB(), 4);
    near (1, 0xff31363d, 6);
    near ((int) m.T - 1, 0xff20242a, 6);

    // The band: a black line, a faint light one, the gradient, a black line.
    near ((int) m.T, 0xff000000, 0);
    near ((int) m.T + 1, juce::Colour (0xff15181c).overlaidWith (juce::Colour (0x15ffffff)).getARGB(), 4);
    near ((int) m.T + 3, 0xff15181c, 4);
    near ((int) m.H - 2, 0xff0e1013, 4);
    near ((int) m.H - 1, 0xff000000, 0);

    // The faceplate photograph, stretched to exactly the rows below the header.
    const auto faceplate = editor->faceplateImage;
    ASSERT_TRUE (faceplate.isValid());
    const auto faceplateArea = juce::Rectangle<float> (0.0f, m.H, m.W, 413.0f * m.s);

    for (auto at : { juce::Point<float> (0.1f, 0.1f), juce::Point<float> (0.5f, 0.9f), juce::Point<float> (0.95f, 0.5f) })
    {
        const auto onScreen = faceplateArea.getRelativePoint (at.x, at.y).toInt();
        const auto inPhoto = faceplate.getBounds().toFloat().getRelativePoint (at.x, at.y).toInt();
        EXPECT_LE (channelDifference (image.getPixelAt (onScreen.x, onScreen.y), faceplate.getPixelAt (inPhoto.x, inPhoto.y)), 40)
            << at.toString();
    }

    // Only when drawn 1:1 can the photograph be compared pixel by pixel.
    if (size.width == largest.width)
    {
        for (int y : { 98, 300, 510 })
            for (int px : { 0, 700, 1479 })
                EXPECT_EQ (image.getPixelAt (px, y), faceplate.getPixelAt (px, y - 98)) << px << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, HeaderBandsTest, ::testing::Values (smallest, opening, largest),
                          [] (const auto& p) { return std::to_string (p.param.width) + "x" + std::to_string (p.param.height); });

TEST_F (HeaderPaintTest, PaintingPutsTheHitAreasWhereItDraws)
{
    paintAt (largest);
    editor->presetBoxArea = {};
    editor->nextPresetArea = {};

    juce::Image image (juce::Image::ARGB, largest.width, largest.height, true);
    juce::Graphics g (image);
    editor->paint (g);

    EXPECT_NEAR (editor->presetBoxArea.getX(), 577.2f, 0.01f);
    EXPECT_NEAR (editor->presetBoxArea.getWidth(), 325.6f, 0.01f);
    EXPECT_NEAR (editor->nextPresetArea.getX(), 912.21f, 0.01f);
}
