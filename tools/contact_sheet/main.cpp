// contact_sheet [output.png]
//
// Draws the faceplate photograph with the editor's controls on it, through the
// same control classes and photos the plug-in uses, so a reader can see the
// product and check that every lever position meets its engraved legend:
//   1. one setting of every control, as a user would see the panel;
//   2. every position of every control laid over each other, half transparent;
//   3. close-ups of each control at each of its positions.

#include "editor/PhotoKnobLAF.h"
#include "editor/PhotoLever.h"
#include "editor/PhotoToggle.h"
#include "editor/PowerLED.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
    // Height subtracted from the top and bottom of every layout rectangle by place(), moving the
    // editor's coordinates onto the faceplate photograph.
    constexpr float header = 98.0f;
    // Rotary start and end angles, in radians, given to every knob through setRotaryParameters
    // with stopAtEnd set.
    constexpr float knobStart = 2.1589f, knobEnd = 7.442f;

    // A decode failure yields an invalid image. main checks that only for the faceplate; other
    // photos are handed to the controls as they come.
    juce::Image photo (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    // Reference-frame rectangles of the editor's layout, moved onto the faceplate.
    juce::Rectangle<int> place (float l, float t, float r, float b)
    {
        // For example, place (362, 143, 492, 273) gives left 362, top 45, right 492 and bottom
        // 175, a 130 by 130 square. toNearestInt rounds half-pixel edges such as 110.5.
        return juce::Rectangle<float>::leftTopRightBottom (l, t - header, r, b - header).toNearestInt();
    }

    // One lever's name, photo bytes, number of positions, angle range in degrees, optional
    // per-position angles and layout bounds.
    struct LeverSpec
    {
        const char* name;
        const char* data;
        int size;
        int positions;
        float startDeg, endDeg;
        // Empty means setPositionDegrees is never called and the lever keeps the angles it derives
        // itself. When filled, it holds one angle per position.
        std::vector<float> table;
        juce::Rectangle<int> bounds;
    };

    // Owns every control of the panel. They are never put in a window: main paints them by hand
    // onto images through drawChild.
    struct Panel
    {
        PhotoKnobLAF knobLAF;
        std::vector<std::unique_ptr<juce::Slider>> knobs;
        std::vector<std::unique_ptr<PhotoLever>> levers;
        std::vector<LeverSpec> leverSpecs;
        PhotoToggle toggle;
        PowerLED lamp;

        Panel()
        {
            knobLAF.setKnobImage (photo (BinaryData::knob_bw_png, BinaryData::knob_bw_pngSize));

            // The five knob rectangles, each 130 pixels square after place().
            for (auto r : { place (362, 143, 492, 273), place (550, 143, 680, 273), place (802, 143, 932, 273),
                            place (986, 143, 1116, 273), place (676, 336, 806, 466) })
            {
                auto k = std::make_unique<juce::Slider>();
                k->setSliderStyle (juce::Slider::RotaryVerticalDrag);
                k->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                // Each knob keeps a pointer to knobLAF, which ~Panel clears before the members are
                // destroyed.
                k->setLookAndFeel (&knobLAF);
                k->setRotaryParameters (knobStart, knobEnd, true);
                k->setRange (0.0, 10.0);
                k->setBounds (r);
                knobs.push_back (std::move (k));
            }

            // The order matters: stack() treats entries 0 to 2 as the levers drawn before the
            // toggle and entry 3 as the one drawn after it.
            leverSpecs = {
                { "LOW FREQUENCY", BinaryData::lever_low_png, BinaryData::lever_low_pngSize, 4, -48.0f, 44.0f, {}, place (450, 312, 594, 492) },
                { "HIGH FREQUENCY", BinaryData::lever_high_png, BinaryData::lever_high_pngSize, 7, -85.5f, 85.5f,
                  { -91.0f, -60.0f, -28.5f, 0.0f, 28.5f, 57.0f, 85.5f }, place (886, 308, 1036, 494) },
                { "ATTEN SEL", BinaryData::atten_sel_png, BinaryData::atten_sel_pngSize, 3, -50.0f, 30.0f, {}, place (1162, 110.5f, 1312, 305.5f) },
                { "POWER", BinaryData::lever_offon_png, BinaryData::lever_offon_pngSize, 2, -24.0f, 24.0f, {}, place (1215, 343, 1307, 459) },
            };

            for (auto& spec : leverSpecs)
            {
                auto l = std::make_unique<PhotoLever> (spec.positions);
                l->setImage (photo (spec.data, spec.size));
                l->setPivotY (0.5f);
                l->setSizeFactor (0.95f);
                l->setAngleRange (juce::degreesToRadians (spec.startDeg), juce::degreesToRadians (spec.endDeg));
                l->setShadow (0.0f, juce::Colour (0xff12181e));
                if (! spec.table.empty())
                    l->setPositionDegrees (juce::Array<float> (spec.table.data(), (int) spec.table.size()));
                l->setBounds (spec.bounds);
                levers.push_back (std::move (l));
            }

            toggle.setStateImages (photo (BinaryData::toggle_off_png, BinaryData::toggle_off_pngSize),
                                   photo (BinaryData::toggle_in_png, BinaryData::toggle_in_pngSize));
            toggle.setSizeFactor (0.95f);
            toggle.setShadow (0.0f, juce::Colour (0xff12181e));
            toggle.setBounds (place (301, 357, 373, 447));

            lamp.setBounds (place (1144, 243, 1268, 367));
        }

        ~Panel()
        {
            for (auto& k : knobs)
                k->setLookAndFeel (nullptr);
        }

        // In the editor's stacking order: knobs, levers, toggle, power lever, lamp.
        std::vector<juce::Component*> stack()
        {
            std::vector<juce::Component*> all;
            for (auto& k : knobs) all.push_back (k.get());
            // Relies on the four entries of leverSpecs. Adding or reordering levers changes which
            // ones are painted above the toggle.
            for (size_t i = 0; i < 3; ++i) all.push_back (levers[i].get());
            all.push_back (&toggle);
            all.push_back (levers[3].get());
            all.push_back (&lamp);
            return all;
        }
    };

    // Paints a component and its children into any Graphics at the component's position in the
    // panel, at the given opacity, without it being on screen.
    void drawChild (juce::Graphics& g, juce::Component& c, float opacity = 1.0f)
    {
        juce::Graphics::ScopedSaveState save (g);
        // The clip is reduced while the origin is still the panel's, so the bounds are in panel
        // coordinates. After setOrigin the component paints at its own (0, 0).
        g.reduceClipRegion (c.getBounds());
        g.setOrigin (c.getPosition());
        g.beginTransparencyLayer (opacity);
        // Passing false keeps each component's own alpha in effect, on top of the layer's opacity.
        c.paintEntireComponent (g, false);
        g.endTransparencyLayer();
    }

    void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
    {
        g.setColour (juce::Colour (0xffc6d2dd));
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (text, area, juce::Justification::centredLeft, true);
    }
}

int main (int argc, char** argv)
{
    // Sets up JUCE's GUI support, which image decoding, fonts and component painting need in a
    // program without a window.
    juce::ScopedJuceInitialiser_GUI juce;

    // A relative argument is resolved against the working directory. Without an argument the sheet
    // goes to docs/contact-sheet.png there.
    const juce::File output (argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File::getCurrentWorkingDirectory().getChildFile ("docs/contact-sheet.png"));

    const auto faceplate = photo (BinaryData::faceplate_png, BinaryData::faceplate_pngSize);
    if (! faceplate.isValid())
    {
        std::cerr << "the faceplate photograph does not decode\n";
        return 1;
    }

    Panel panel;
    const int width = faceplate.getWidth(), plate = faceplate.getHeight();
    // cell is the side, in faceplate pixels, of the square cropped around a control for a
    // close-up.
    const int captionH = 30, cell = 200, margin = 16;

    // Close-ups: every lever position, toggle state, lamp state, and the knob
    // at 0, 2.5, 5, 7.5 and 10.
    struct Shot { juce::String label; juce::Rectangle<int> crop; std::function<void()> set; };
    // One row per lever, then a row for the knob, then a row for the toggle and lamp. Each Shot's
    // set lambda holds pointers into panel, which outlives rows.
    std::vector<std::vector<Shot>> rows;

    for (size_t i = 0; i < panel.levers.size(); ++i)
    {
        std::vector<Shot> row;
        auto* lever = panel.levers[i].get();
        // A 200 by 200 crop centred on the lever, shared by all of that lever's shots.
        const auto crop = lever->getBounds().withSizeKeepingCentre (cell, cell);
        for (int p = 0; p < panel.leverSpecs[i].positions; ++p)
            row.push_back ({ juce::String (panel.leverSpecs[i].name) + " " + juce::String (p), crop, [lever, p] { lever->setIndex (p); } });
        rows.push_back (row);
    }
    {
        std::vector<Shot> row;
        auto* knob = panel.knobs[0].get();
        for (double v : { 0.0, 2.5, 5.0, 7.5, 10.0 })
            row.push_back ({ "BOOST " + juce::String (v, 1), knob->getBounds().withSizeKeepingCentre (cell, cell),
                             [knob, v] { knob->setValue (v, juce::dontSendNotification); } });
        rows.push_back (row);
        // rows holds a copy of the knob row, so row can be cleared and reused for the toggle and
        // lamp.
        row.clear();
        for (int s = 0; s < 2; ++s)
            row.push_back ({ s == 0 ? "OUT (state 0)" : "IN (state 1)", panel.toggle.getBounds().withSizeKeepingCentre (cell, cell),
                             [&panel, s] { panel.toggle.setState (s); } });
        for (bool on : { true, false })
            row.push_back ({ on ? "LAMP ON" : "LAMP OFF", panel.lamp.getBounds().withSizeKeepingCentre (cell, cell),
                             [&panel, on] { panel.lamp.setOn (on); } });
        rows.push_back (row);
    }

    size_t perRow = 0;
    for (auto& r : rows)
        perRow = juce::jmax (perRow, r.size());
    // perRow is the longest row: 7 for the seven-position lever. With a faceplate 1400 wide, shotW
    // = min (200, 1384 / 7 - 16) = 181, and seven shots need 16 + 7 × (181 + 16) = 1395 pixels.
    const int shotW = juce::jmin (cell, (width - margin) / (int) perRow - margin);
    // Two captioned full panels, then for each row a margin, a caption and a shot, then a closing
    // margin.
    const int height = 2 * (captionH + plate) + (int) rows.size() * (captionH + shotW + margin) + margin;

    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff14181c));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Draws the photo and the controls at the Graphics' origin. Callers move the origin to place
    // it.
    auto drawPanel = [&] (juce::Graphics& pg, float opacity)
    {
        pg.drawImageAt (faceplate, 0, 0);
        for (auto* c : panel.stack())
            drawChild (pg, *c, opacity);
    };

    // 1. A working setting.
    int y = 0;
    caption (g, "Brimlex ZEV-4 faceplate, one setting of every control", { margin, y, width - 2 * margin, captionH });
    y += captionH;
    {
        // One value per knob, so this list must have as many entries as panel.knobs.
        const double values[] = { 3.0, 6.0, 5.0, 2.0, 7.0 };
        for (size_t i = 0; i < panel.knobs.size(); ++i)
            panel.knobs[i]->setValue (values[i], juce::dontSendNotification);
        // Each index must be below that lever's position count (4, 7, 3 and 2).
        panel.levers[0]->setIndex (2);
        panel.levers[1]->setIndex (4);
        panel.levers[2]->setIndex (1);
        panel.levers[3]->setIndex (1);
        panel.toggle.setState (1);
        panel.lamp.setOn (true);

        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin ({ 0, y });
        drawPanel (g, 1.0f);
    }
    y += plate;

    // 2. Every position at once, each drawn half transparent.
    caption (g, "Every position of every control laid over each other (knobs at 0, 5 and 10)", { margin, y, width - 2 * margin, captionH });
    y += captionH;
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOrigin ({ 0, y });
        g.drawImageAt (faceplate, 0, 0);

        // Every knob is drawn three times at 40 percent opacity and ends at 10.
        for (double v : { 0.0, 5.0, 10.0 })
            for (auto& k : panel.knobs)
            {
                k->setValue (v, juce::dontSendNotification);
                drawChild (g, *k, 0.4f);
            }
        // Each lever is left at its last position here. The close-ups set only the control they
        // show.
        for (size_t i = 0; i < panel.levers.size(); ++i)
            for (int p = 0; p < panel.leverSpecs[i].positions; ++p)
            {
                panel.levers[i]->setIndex (p);
                drawChild (g, *panel.levers[i], 0.45f);
            }
        for (int s = 0; s < 2; ++s)
        {
            panel.toggle.setState (s);
            drawChild (g, panel.toggle, 0.5f);
        }
        // The lamp is drawn once, off and fully opaque, since it has no positions to overlay.
        panel.lamp.setOn (false);
        drawChild (g, panel.lamp);
    }
    y += plate;

    // 3. Close-ups.
    for (auto& row : rows)
    {
        y += margin;
        int x = margin;
        for (auto& shot : row)
        {
            // Only this shot's control changes. The rest keep the states left by section 2 and by
            // earlier shots, and these states show in crops that reach neighbouring controls.
            shot.set();
            // The whole panel is rendered again for each shot so that overlapping controls stack
            // as in the editor, and then it is cropped.
            juce::Image full (juce::Image::RGB, width, plate, true);
            {
                juce::Graphics fg (full);
                drawPanel (fg, 1.0f);
            }
            caption (g, shot.label, { x, y, shotW, captionH });
            // The cell-sized crop is scaled to a shotW square beneath its caption.
            g.drawImage (full.getClippedImage (shot.crop), { (float) x, (float) (y + captionH), (float) shotW, (float) shotW });
            x += shotW + margin;
        }
        y += captionH + shotW;
    }

    output.getParentDirectory().createDirectory();
    // The old file is deleted first because FileOutputStream appends to an existing file.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (sheet, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    // On success the written path is the only output on stdout.
    std::cout << output.getFullPathName() << "\n";
    return 0;
}
