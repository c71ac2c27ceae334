// The editor's header: its drawing, its commands and menus, and the presets
// that its arrows, preset box and SAVE button reach.
#include "editor/VarnokEQEditor.h"

#include "editor/Presets.h"
#include "engine/Parameters.h"
#include "engine/StateGuard.h"
#include "engine/VarnokAudioProcessor.h"

#include <cmath>
#include <utility>

namespace
{
    // Sets colour and font together so every caller gets the same face: the "Bold" or "Regular"
    // style is applied on a plain font of the given height, and drawText's final true lets
    // over-long text be cut short with an ellipsis instead of spilling past the area.
    void drawHeaderText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                         float fontHeight, juce::Colour colour, juce::Justification justification, bool bold)
    {
        g.setColour (colour);
        g.setFont (juce::Font (fontHeight, juce::Font::plain).withTypefaceStyle (bold ? "Bold" : "Regular"));
        g.drawText (text, area, justification, true);
    }

    // A 255-degree arc with an arrowhead at its start: undo turns left from
    // the upper left, redo is its mirror image.
    void drawUndoRedoIcon (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, bool redo)
    {
        // The icon sits centred in its area with a radius of 30% of the shorter side, so a wide or
        // tall area still gives a round icon.
        const float cx = area.getX() + 0.5f * area.getWidth();
        const float cy = area.getY() + 0.5f * area.getHeight();
        const float r = 0.3f * juce::jmin (area.getWidth(), area.getHeight());

        // Angles are in radians, clockwise from twelve o'clock as JUCE's arcs use them; the two
        // ends are 4.45 rad apart, the 255 degrees, and undo's negative angles run the arc
        // counter-clockwise.
        const float from = redo ? 0.6108652f : -0.6108652f;
        const float to = redo ? 5.0614548f : -5.0614548f;

        g.setColour (colour);

        juce::Path arc;
        arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        // The stroke is 30% of the radius but never under 1.2 pixels, so the icon stays visible
        // when the window is small.
        g.strokePath (arc, juce::PathStrokeType (juce::jmax (0.3f * r, 1.2f),
                                                 juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));

        // The arc's start point, found with the same clockwise-from-top convention: sin gives the
        // sideways offset and the minus on cos puts angle zero at the top.
        const float px = cx + r * std::sin (from);
        const float py = cy - r * std::cos (from);
        const float a = 0.55f * r;

        juce::Path head;
        // A vertical triangle base through the start point, 2a tall, with its tip 1.1a to the left
        // for undo or to the right for redo.
        head.addTriangle (px, py - a, px, py + a, redo ? px + 1.1f * a : px - 1.1f * a, py);
        g.fillPath (head);
    }

    void drawPresetArrow (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, bool next)
    {
        const auto centre = area.getCentre();
        // The sign of dx turns the chevron: for next the point is at the right, for previous at
        // the left; its width and height follow the area's size.
        const float dx = (next ? 0.16f : -0.16f) * area.getWidth();
        const float dy = 0.2f * area.getHeight();

        juce::Path chevron;
        chevron.startNewSubPath (centre.x - dx, centre.y - dy);
        chevron.lineTo (centre.x + dx, centre.y);
        chevron.lineTo (centre.x - dx, centre.y + dy);

        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (juce::jmax (0.07f * area.getHeight(), 1.4f),
                                                     juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    }

    // Corner and outline sizes are in pixels: they do not scale with the window.
    void drawBox (juce::Graphics& g, juce::Rectangle<float> area)
    {
        g.setColour (juce::Colour (0xff24292f));
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (juce::Colour (0xff3c444d));
        g.drawRoundedRectangle (area, 3.0f, 0.8f);
    }

    juce::String oversamplingLabel (int factor)
    {
        // Factor 1 (and anything below 2) means no oversampling; for example 8 gives "OS x8".
        return factor < 2 ? juce::String ("OS Off") : "OS x" + juce::String (factor);
    }

    // Menus open against the box that was clicked, not at the mouse.
    juce::PopupMenu::Options menuOptionsFor (juce::Component& editor, juce::Rectangle<float> clickedArea)
    {
        // The float area is rounded to whole pixels and turned into screen coordinates, because
        // the menu is placed on the screen, not inside the editor.
        const juce::Rectangle<int> area (juce::roundToInt (clickedArea.getX()), juce::roundToInt (clickedArea.getY()),
                                         juce::roundToInt (clickedArea.getWidth()), juce::roundToInt (clickedArea.getHeight()));

        return juce::PopupMenu::Options().withTargetComponent (&editor)
                                         .withTargetScreenArea (editor.localAreaToGlobal (area));
    }

    // A menu's result arrives after the menu has closed, and the window may
    // have closed with it: a dismissal (0) or a vanished editor does nothing.
    template <typename Handler>
    std::function<void (int)> resultHandlerFor (VarnokEQEditor& editor, Handler handler)
    {
        // The SafePointer turns null once the editor is deleted, so the handler never calls into a
        // freed editor; the member to call is chosen by the caller, such as presetMenuResult.
        return [safeEditor = juce::Component::SafePointer<VarnokEQEditor> (&editor), handler] (int result)
        {
            if (result == 0)
                return;

            if (auto* e = safeEditor.getComponent())
                (e->*handler) (result);
        };
    }

    void keepParametersTheTreeDoesNotName (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
    {
        // These names must match the layout of the state tree that apvts builds: one PARAM child
        // per parameter with "id" and "value" properties.
        static const juce::Identifier idId ("id"), valueId ("value"), paramType ("PARAM");

        for (auto* p : apvts.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            // Parameters the tree already names keep the value from the file; only the rest are
            // filled in.
            if (ranged == nullptr || tree.getChildWithProperty (idId, ranged->paramID).isValid())
                continue;

            // The current value is the plain, unnormalised one, so replaceState later sets the
            // parameter back to exactly what it already is.
            if (auto* current = apvts.getRawParameterValue (ranged->paramID))
            {
                juce::ValueTree param (paramType);
                param.setProperty (idId, ranged->paramID, nullptr);
                param.setProperty (valueId, current->load(), nullptr);
                tree.appendChild (param, nullptr);
            }
        }
    }

    void changeProcessing (VarnokAudioProcessor& processor, std::function<void()> change)
    {
        // The audio thread outputs silence meanwhile instead of running on
        // half-rebuilt state.
        processor.suspendProcessing (true);
        // The change comes before the rebuild so rebuildProcessing sees the new factor or quality.
        change();
        processor.rebuildProcessing();
        processor.suspendProcessing (false);
    }
}

//==============================================================================
void VarnokEQEditor::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    // Every header size scales with the window's height, not its width; at s = 1 the header is 98
    // pixels: a 50.96-pixel title strip, a 47.04-pixel command band and a box text height of about
    // 16.
    const float s = (float) getHeight() / (float) referenceHeight;

    const float H = 98.0f * s;
    const float T = 0.52f * H;
    const float B = H - T;
    const float p = 0.34f * B;

    const juce::Colour iconColour (0xffb9c4cf);

    g.fillAll (juce::Colour (0xff14181c));

    // Top strip: maker and title.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff31363d), 0.0f, 0.0f,
                                             juce::Colour (0xff20242a), 0.0f, T, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, W, T));

    g.setColour (juce::Colour (0x22ffffff));
    g.drawHorizontalLine (0, 0.0f, W);

    // Both title lines are centred across the full width, the second starting just below the
    // middle of the top strip.
    drawHeaderText (g, "BRIMLEX", { 0.0f, 0.0f, W, 0.5f * T }, 0.3f * T,
                    juce::Colour (0xffeaf2fa), juce::Justification::centred, true);
    drawHeaderText (g, "ZEV-4  PROGRAM EQUALIZER", { 0.0f, 0.46f * T, W, 0.5f * T }, 0.2f * T,
                    juce::Colour (0xff8fa6bc), juce::Justification::centred, true);

    // Band below it: the commands.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff15181c), 0.0f, T,
                                             juce::Colour (0xff0e1013), 0.0f, H, false));
    g.fillRect (juce::Rectangle<float> (0.0f, T, W, B));

    g.setColour (juce::Colour (0xff000000));
    // A dark line with a faint light line under it marks the edge between strip and band; the last
    // dark line closes the header at H - 1.
    g.drawHorizontalLine ((int) T, 0.0f, W);
    g.setColour (juce::Colour (0x15ffffff));
    g.drawHorizontalLine ((int) T + 1, 0.0f, W);
    g.setColour (juce::Colour (0xff000000));
    g.drawHorizontalLine ((int) H - 1, 0.0f, W);

    // What is drawn is what mouseDown tests.
    updateHeaderAreas();

    // The icons and boxes are drawn into the areas that updateHeaderAreas has just set, so paint
    // must run that call first.
    drawUndoRedoIcon (g, iconColour, undoArea, false);
    drawUndoRedoIcon (g, iconColour, redoArea, true);

    drawBox (g, presetBoxArea);
    drawHeaderText (g, currentPresetName, presetBoxArea, p,
                    juce::Colour (0xffd7e2ec), juce::Justification::centred, false);

    drawPresetArrow (g, iconColour, prevPresetArea, false);
    drawPresetArrow (g, iconColour, nextPresetArea, true);

    drawBox (g, oversamplingArea);
    // The label reads osFactor at paint time, which is why the menu result handlers call repaint
    // after a change.
    drawHeaderText (g, oversamplingLabel (processorRef.osFactor), oversamplingArea, 0.86f * p,
                    juce::Colour (0xffe8eef4), juce::Justification::centred, false);

    drawBox (g, setupArea);
    drawHeaderText (g, "SETUP", setupArea, 0.92f * p,
                    juce::Colour (0xffc6d2dd), juce::Justification::centred, false);

    drawBox (g, saveArea);
    drawHeaderText (g, "SAVE", saveArea, 0.92f * p,
                    juce::Colour (0xffc6d2dd), juce::Justification::centred, false);

    // The faceplate fills the width below the header, 413 units tall at reference scale, stretched
    // to fit whatever the image's own proportions are.
    if (faceplateImage.isValid())
        g.drawImage (faceplateImage, juce::Rectangle<float> (0.0f, H, W, 413.0f * s),
                     juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void VarnokEQEditor::mouseDown (const juce::MouseEvent& e)
{
    // Only the position counts: any button, any modifier, every press of a
    // double-click acts as one plain click. Rectangle::contains takes the left
    // and top edges in and leaves the right and bottom edges out.
    const auto position = e.position;

    // The tests run in this order and the first hit wins, so if areas overlapped, the earlier one
    // would take the click.
    if (undoArea.contains (position))
        processorRef.undoManager.undo();
    else if (redoArea.contains (position))
        processorRef.undoManager.redo();
    else if (prevPresetArea.contains (position))
        loadFactoryPreset ((currentPresetIndex + numFactoryPresets - 1) % numFactoryPresets);
    else if (nextPresetArea.contains (position))
        loadFactoryPreset ((currentPresetIndex + 1) % numFactoryPresets);
    else if (presetBoxArea.contains (position))
        showPresetMenu();
    else if (oversamplingArea.contains (position))
        showOversamplingMenu();
    else if (setupArea.contains (position))
        showSetupMenu();
    else if (saveArea.contains (position))
        showSaveDialog();
}

//==============================================================================
juce::PopupMenu VarnokEQEditor::createOversamplingMenu() const
{
    // Item IDs are 200 plus the factor, for example x8 is 208, so the result handler can get the
    // factor back by subtracting 200.
    juce::PopupMenu menu;
    menu.addSectionHeader ("Oversampling");

    for (const int factor : { 1, 2, 4, 8, 16, 32 })
        menu.addItem (200 + factor, factor == 1 ? juce::String ("Off") : "x" + juce::String (factor),
                      true, processorRef.osFactor == factor);

    return menu;
}

juce::PopupMenu VarnokEQEditor::createSetupMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Sound Quality");
    // Exactly one of the two items is ticked, as highQuality is either true or false.
    menu.addItem (101, "Medium", true, ! processorRef.highQuality);
    menu.addItem (102, "High", true, processorRef.highQuality);
    return menu;
}

void VarnokEQEditor::showOversamplingMenu()
{
    createOversamplingMenu().showMenuAsync (menuOptionsFor (*this, oversamplingArea),
                                            resultHandlerFor (*this, &VarnokEQEditor::oversamplingMenuResult));
}

void VarnokEQEditor::showSetupMenu()
{
    createSetupMenu().showMenuAsync (menuOptionsFor (*this, setupArea),
                                     resultHandlerFor (*this, &VarnokEQEditor::setupMenuResult));
}

void VarnokEQEditor::oversamplingMenuResult (int result)
{
    // Any result outside 201 to 232 is not an oversampling item and is ignored; dismissal has
    // already been filtered out by the handler.
    if (result < 201 || result > 232)
        return;

    const int factor = juce::jlimit (1, 32, result - 200);

    // Picking the factor already in use rebuilds nothing, since a rebuild silences the audio for a
    // moment.
    if (factor != processorRef.osFactor)
        changeProcessing (processorRef, [this, factor] { processorRef.osFactor = factor; });

    repaint();
}

void VarnokEQEditor::setupMenuResult (int result)
{
    if (result != 101 && result != 102)
        return;

    const bool high = result == 102;

    if (high != processorRef.highQuality)
        changeProcessing (processorRef, [this, high] { processorRef.highQuality = high; });

    repaint();
}

//==============================================================================
void VarnokEQEditor::loadFactoryPreset (int index)
{
    // An out-of-range index is clamped instead of rejected; for example 99 loads the last preset.
    index = juce::jlimit (0, numFactoryPresets - 1, index);
    const auto& preset = factoryPresets[index];

    currentPresetIndex = index;
    currentPresetName = preset.presetName;

    // A new transaction starts here, so the parameter changes that follow are kept apart from
    // earlier edits under the preset's name.
    processorRef.undoManager.beginNewTransaction (juce::String ("Preset: ") + preset.presetName);

    // Only these nine parameters come from the factory preset; every other parameter, including
    // the vux section and output gain, keeps its current value.
    const std::pair<const char*, float> settings[] = {
        { ParamIDs::xavLowFreq,   (float) preset.lowFreqIndex },
        { ParamIDs::xavLowBoost,  preset.lowBoost },
        { ParamIDs::xavLowCut,    preset.lowCut },
        { ParamIDs::xavHighFreq,  (float) preset.highFreqIndex },
        { ParamIDs::xavAttenSel,  (float) preset.attenSelIndex },
        { ParamIDs::xavHighBoost, preset.highBoost },
        { ParamIDs::xavHighCut,   preset.highCut },
        { ParamIDs::xavHighBw,    preset.highBw },
        { ParamIDs::drive,        preset.driveAmount },
    };

    // Told to the host one by one, even when a value does not change, so the
    // host's automation and display always match the preset.
    for (const auto& [paramId, value] : settings)
        if (auto* parameter = processorRef.apvts.getParameter (paramId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    repaint();
}

void VarnokEQEditor::refreshUserPresetList()
{
    // The list is replaced wholesale, so indices into it are only valid until the next scan.
    userPresets = UserPresets::scanFolder (presetFolder);
}

juce::PopupMenu VarnokEQEditor::createPresetMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");

    // IDs 1 to numFactoryPresets map to factory index plus one; the tick goes by name, so a user
    // preset with a factory preset's name also ticks the factory item.
    for (int i = 0; i < numFactoryPresets; ++i)
        menu.addItem (i + 1, factoryPresets[i].presetName, true, currentPresetName == factoryPresets[i].presetName);

    // The folder as it is now: files may have been added or removed since.
    refreshUserPresetList();

    if (! userPresets.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("User");

        for (int i = 0; i < userPresets.size(); ++i)
        {
            const auto name = userPresets.getReference (i).getFileNameWithoutExtension();
            // User IDs start at 1000 so they never meet the factory IDs as long as there are fewer
            // than 1000 factory presets.
            menu.addItem (1000 + i, name, true, currentPresetName == name);
        }
    }

    return menu;
}

void VarnokEQEditor::showPresetMenu()
{
    createPresetMenu().showMenuAsync (menuOptionsFor (*this, presetBoxArea),
                                      resultHandlerFor (*this, &VarnokEQEditor::presetMenuResult));
}

void VarnokEQEditor::presetMenuResult (int result)
{
    // ID 0 never reaches here, so the factory range begins at 1.
    if (result >= 1 && result <= numFactoryPresets)
    {
        loadFactoryPreset (result - 1);
        return;
    }

    // The bound check keeps a result within the list as it is now; the upper bound guards against
    // the list having shrunk since the menu was built.
    if (result >= 1000 && result - 1000 < userPresets.size())
        loadUserPreset (userPresets[result - 1000]);
}

void VarnokEQEditor::loadUserPreset (const juce::File& file)
{
    // The file may come from anyone: anything unreadable, malformed or for
    // another product changes nothing at all.
    const auto xml = UserPresets::readFile (file);

    // A null result means the file could not be read or parsed, and the current state stays
    // untouched.
    if (xml == nullptr)
        return;

    auto& apvts = processorRef.apvts;
    auto tree = stateTreeFromXml (*xml, apvts);

    // The tree is checked before anything is changed, including the undo transaction, so a
    // rejected file leaves no trace in the undo history.
    if (! isAcceptableStateTree (tree, apvts))
        return;

    const auto name = file.getFileNameWithoutExtension();
    processorRef.undoManager.beginNewTransaction ("Preset: " + name);

    // A preset never changes the oversampling: those settings stay out of
    // the parameter tree (and so out of every later save).
    tree.removeProperty ("osFactor", nullptr);
    tree.removeProperty ("highQuality", nullptr);

    // The parameter tree would reset every parameter the file does not name
    // to its default; a preset only sets what it names.
    keepParametersTheTreeDoesNotName (tree, apvts);
    replaceNonFiniteParameterValues (tree, apvts);
    // replaceState swaps in the whole tree at once; the editor only refreshes its name and
    // repaints afterwards.
    apvts.replaceState (tree);

    currentPresetName = name;
    repaint();
}

//==============================================================================
void VarnokEQEditor::showSaveDialog()
{
    // The dialog is owned by saveDialog, which is why enterModalState below is told not to delete
    // it when dismissed.
    saveDialog = std::make_unique<juce::AlertWindow> ("Save Preset", "Enter a preset name:",
                                                      juce::MessageBoxIconType::NoIcon, nullptr);
    saveDialog->addTextEditor ("name", "My Preset");
    // Return presses Save (result 1) and Escape presses Cancel (result 0).
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The result can arrive after the window, or this dialog, is gone (both
    // send their result as they are deleted): it is then for nobody.
    saveDialog->enterModalState (true,
        juce::ModalCallbackFunction::create (
            [safeEditor = juce::Component::SafePointer<VarnokEQEditor> (this),
             dialog = juce::Component::SafePointer<juce::AlertWindow> (saveDialog.get())] (int result)
            {
                auto* editor = safeEditor.getComponent();

                // Checking that saveDialog still holds this same dialog drops a result from a
                // dialog that a later showSaveDialog call has already replaced.
                if (editor == nullptr || dialog == nullptr || editor->saveDialog.get() != dialog.getComponent())
                    return;

                editor->saveDialogResult (result);
            }),
        false);
}

void VarnokEQEditor::saveDialogResult (int result)
{
    if (result == 1 && saveDialog != nullptr)
    {
        // The typed name is trimmed and passed through makeSafeName first, so the displayed name
        // and the file name are the same string.
        const auto name = UserPresets::makeSafeName (saveDialog->getTextEditorContents ("name").trim());
        const auto target = UserPresets::fileForName (presetFolder, name);

        // A default File means fileForName found no usable target, and nothing is written or
        // renamed.
        if (target != juce::File())
        {
            // Failure is silent: the temporary file goes and the target stays.
            if (const auto xml = processorRef.apvts.copyState().createXml())
                UserPresets::writeFile (*xml, target);

            // The name, list and display are updated whether or not writeFile succeeded.
            currentPresetName = name;
            refreshUserPresetList();
            repaint();
        }
    }

    // The dialog is deleted on every result, Save or Cancel, so the next showSaveDialog always
    // starts with a fresh one.
    saveDialog.reset();
}
