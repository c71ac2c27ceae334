/*
 * Checks how the processor saves and restores its state. A saved block carries every parameter
 * plus the oversampling factor and quality flag as attributes on the root. Restoring a block
 * applies its values, clamps or converts the two settings, and rebuilds processing once while
 * suspended. A malformed block leaves the settings, engine, latency, parameters and undo history
 * as they were. The last three tests call the StateGuard helpers directly: replacing non-finite
 * values, screening XML text, and accepting or refusing a tree.
 */
#include "editor/Presets.h"
#include "engine/StateGuard.h"
#include "engine/VarnokAudioProcessor.h"
#include "support/PluginStates.h"
#include "support/ProcessorFixtures.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zev4test;

namespace
{
    // Reads the plain value the parameter tree holds for the id, which is what the audio code
    // reads; the id must name a parameter.
    float rawValue (VarnokAudioProcessor& p, const juce::String& id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    // A state element as the writer produces it, for hand-made variations.
    std::unique_ptr<juce::XmlElement> stateXml (int osFactor = 1, bool highQuality = false,
                                                const ParameterValues& values = {})
    {
        // Converts the binary block that makeState builds back into XML, so a test can change tags
        // or attributes before restoring it.
        return xmlFromBinary (makeState (osFactor, highQuality, values));
    }

    void restore (VarnokAudioProcessor& p, const juce::XmlElement& xml)
    {
        // Turns an edited element back into the binary form, so hand-made variations reach the
        // processor the same way a host's block does.
        zev4test::restore (p, binaryFromXml (xml));
    }

    void runNoise (VarnokAudioProcessor& p, int blocks = 2)
    {
        // Two stereo blocks of 512 samples, seeded 50, 51 and so on, leave the filters holding
        // non-zero state, so later checks can tell whether a restore cleared it.
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < blocks; ++i)
        {
            fillNoise (buffer, 50 + i);
            process (p, buffer);
        }
    }
}

TEST (StateSave, RoundTripRestoresEveryParameterAndBothSettings)
{
    auto source = makePrepared (1, false);
    for (const auto& [id, value] : nonDefaultValues())
        setPlain (*source, id.toRawUTF8(), value);
    // Both settings differ from the target's prepared 1 and false, so the restore has to carry
    // them across.
    source->osFactor = 16;
    source->highQuality = true;

    juce::MemoryBlock saved;
    source->getStateInformation (saved);
    // The settings go only into the written block, never onto the live tree.
    EXPECT_FALSE (source->apvts.state.hasProperty ("osFactor")) << "saving changed the processor's own tree";

    auto target = makePrepared (1, false);
    restore (*target, saved);

    for (const auto& [id, value] : nonDefaultValues())
        EXPECT_EQ (rawValue (*target, id), value) << id;
    EXPECT_EQ (target->osFactor, 16);
    EXPECT_TRUE (target->highQuality);
    ASSERT_NE (target->oversampler, nullptr);
    EXPECT_EQ (target->oversampler->getOversamplingFactor(), 16u);
    EXPECT_EQ (target->getLatencySamples(), (int) referenceLatency (4, true));

    juce::MemoryBlock again;
    target->getStateInformation (again);
    // Saving the restored processor must give the same bytes, so a restore followed by a save
    // neither loses nor adds anything.
    EXPECT_EQ (again, saved);

    // The two settings belong to the processor: the tree that user presets are
    // written from must not carry them.
    EXPECT_FALSE (target->apvts.state.hasProperty ("osFactor"));
    EXPECT_FALSE (target->apvts.state.hasProperty ("highQuality"));
}

TEST (StateSave, WritesTheTreeWithBothSettingsOnTheRoot)
{
    auto p = makePrepared (1, false);
    p->osFactor = 8;
    p->highQuality = true;

    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    auto xml = xmlFromBinary (saved);

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VarnokEQ");
    // Both settings are written as text: the factor as a decimal and the flag as "1".
    EXPECT_EQ (xml->getStringAttribute ("osFactor"), "8");
    EXPECT_EQ (xml->getStringAttribute ("highQuality"), "1");
    // The root holds exactly 21 children; storedValue giving NaN for any id means that parameter
    // was not written.
    EXPECT_EQ (xml->getNumChildElements(), 21);
    for (const char* id : ParamIDs::all)
        EXPECT_FALSE (std::isnan (storedValue (*xml, id))) << id;
}

TEST (StateRestore, OversamplingFactorIsClampedAndQualityConverted)
{
    struct Case { const char* osFactor; int expectedFactor; int expectedOversampling; };
    // "3" keeps osFactor at 3 while the oversampler runs at 2, so the engine's rate becomes 96000.
    // Unreadable text such as "abc" or "" gives 1 rather than keeping the prepared 4.
    const Case cases[] = {
        { "64", 32, 32 }, { "33", 32, 32 }, { "32", 32, 32 }, { "3", 3, 2 }, { "2", 2, 2 },
        { "1", 1, 1 }, { "0", 1, 1 }, { "-4", 1, 1 }, { "abc", 1, 1 }, { "", 1, 1 },
        // Past the range of an int: read whole, then clamped, never wrapped.
        { "4294967304", 32, 32 }, { "2147483648", 32, 32 }, { "1e10", 32, 32 }, { "-4294967304", 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("osFactor \"") + c.osFactor + "\"");
        // The processor is prepared at factor 4, so every case, including those that end at 1,
        // must move away from the current factor.
        auto p = makePrepared (4, false);
        auto xml = stateXml();
        xml->setAttribute ("osFactor", c.osFactor);
        restore (*p, *xml);

        EXPECT_EQ (p->osFactor, c.expectedFactor);
        // A null oversampler counts as factor 1.
        const int oversampling = p->oversampler != nullptr ? (int) p->oversampler->getOversamplingFactor() : 1;
        EXPECT_EQ (oversampling, c.expectedOversampling);
        EXPECT_EQ (p->engine.xavL.sampleRate, 48000.0 * c.expectedOversampling);
    }

    for (auto [text, expected] : { std::pair { "1", true }, { "0", false }, { "true", true }, { "no", false } })
    {
        // Each processor is prepared with the opposite flag, so every case must change it. Text
        // forms are converted too: "true" reads true and "no" reads false.
        auto p = makePrepared (1, ! expected);
        auto xml = stateXml();
        xml->setAttribute ("highQuality", text);
        restore (*p, *xml);
        EXPECT_EQ (p->highQuality, expected) << text;
    }
}

// Accepted in any case, but kept (and saved again) in the state type's own
// spelling.
TEST (StateRestore, RootTagIsComparedWithoutCase)
{
    for (const char* tag : { "VarnokEQ", "varnokeq", "VARNOKEQ" })
    {
        SCOPED_TRACE (tag);
        auto p = makePrepared (1, false);
        auto xml = stateXml (8, true, nonDefaultValues());
        xml->setTagName (tag);
        restore (*p, *xml);

        EXPECT_EQ (p->osFactor, 8) << tag;
        EXPECT_EQ (rawValue (*p, ParamIDs::drive), nonDefaultValues().at (ParamIDs::drive)) << tag;
        // The tree keeps the state type's own spelling whatever case the incoming tag used.
        EXPECT_EQ (p->apvts.state.getType().toString(), "VarnokEQ");

        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        auto again = xmlFromBinary (saved);
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->getTagName(), "VarnokEQ");
    }
}

TEST (StateRestore, MissingSettingsKeepTheCurrentOnesAndStillRebuild)
{
    auto p = makePrepared (4, true);
    runNoise (*p);
    // Makes sure the engine holds state first, so that statesCleared afterwards proves a rebuild
    // happened.
    ASSERT_FALSE (statesCleared (p->engine));

    auto xml = stateXml (1, false, nonDefaultValues());
    // An absent attribute keeps the current setting (4 and true here). An unreadable one falls to
    // 1, as in the clamping test.
    xml->removeAttribute ("osFactor");
    xml->removeAttribute ("highQuality");
    restore (*p, *xml);

    EXPECT_EQ (p->osFactor, 4);
    EXPECT_TRUE (p->highQuality);
    EXPECT_EQ (rawValue (*p, ParamIDs::xavHighBoost), nonDefaultValues().at (ParamIDs::xavHighBoost));
    EXPECT_TRUE (statesCleared (p->engine)) << "no rebuild after the restore";
}

// The rebuild must see the new parameters, and must run while the audio
// callback is kept out.
TEST (StateRestore, ReplacesTheTreeFirstThenRebuildsWhileSuspended)
{
    // Counts only latency-change notifications. At each one it records whether processing was
    // suspended and which output gain the engine held at that moment.
    struct LatencyWatcher : juce::AudioProcessorListener
    {
        VarnokAudioProcessor& p;
        int calls = 0;
        bool suspended = false;
        double gainSeen = 0.0;

        explicit LatencyWatcher (VarnokAudioProcessor& proc) : p (proc) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;
            ++calls;
            suspended = p.isSuspended();
            gainSeen = p.engine.outputGain;
        }
    };

    auto p = makePrepared (1, false);
    LatencyWatcher watcher (*p);
    p->addListener (&watcher);
    // Going from factor 1 to 8 changes the latency, so the rebuild must report it; the gain of -6
    // dB shows which parameters the engine had by then.
    restore (*p, makeState (8, true, { { ParamIDs::outputGain, -6.0f } }));
    p->removeListener (&watcher);

    // Exactly one notification means exactly one rebuild per restore.
    EXPECT_EQ (watcher.calls, 1);
    EXPECT_TRUE (watcher.suspended);
    // -6 dB is 10^(-6/20), about 0.501, so the engine already held the restored gain when the
    // rebuild ran.
    EXPECT_NEAR (watcher.gainSeen, std::pow (10.0, -6.0 / 20.0), 1e-6);
    // The suspension is lifted again once the restore is done.
    EXPECT_FALSE (p->isSuspended());
}

//==============================================================================
// Whatever a bad block holds, the processor stays exactly as it was.
TEST (StateRestore, BadInputChangesNothing)
{
    // The valid block uses factor 2 and non-default values, while each processor below is prepared
    // at 4 and true, so anything leaking from a bad block would show.
    const auto valid = makeState (2, false, nonDefaultValues());

    // Builds a header followed by raw text, so the size field can disagree with the text that
    // follows it.
    const auto withHeader = [] (juce::uint32 sizeField, const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356); // the framework's binary XML magic
        // The cast keeps the bit pattern, so 0x80000010 is written as a negative size.
        out.writeInt ((int) sizeField);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    };

    // Gives the same bytes for the same seed, so every run tests the same data.
    const auto randomBytes = [] (size_t n, juce::int64 seed)
    {
        std::string bytes (n, '\0');
        juce::Random r (seed);
        for (auto& b : bytes)
            b = (char) r.nextInt (256);
        return bytes;
    };

    const auto validText = xmlFromBinary (valid)->toString().toStdString();
    const auto half = validText.substr (0, validText.size() / 2);

    juce::MemoryBlock otherRoot, nearMissRoot;
    {
        auto xml = xmlFromBinary (valid);
        xml->setTagName ("Other");
        otherRoot = binaryFromXml (*xml);
        // A tag that only starts with the right name must still be refused: the comparison covers
        // the whole tag.
        xml->setTagName ("VarnokEQ2");
        nearMissRoot = binaryFromXml (*xml);
    }

    // A text cut off inside a two-byte character: its last byte announces a
    // byte that is not there. (The writer escapes such characters, so the
    // text is made by hand.)
    std::string cutInCharacter = validText;
    {
        // Adding 9, the length of "<VarnokEQ", places the new attribute right after the tag name.
        const auto tagEnd = cutInCharacter.find ("<VarnokEQ") + 9;
        cutInCharacter.insert (tagEnd, " note=\"caf\xc3\xa9\"");
        // Cutting at find ("caf") + 4 keeps "caf" and the first byte of the two-byte character,
        // then drops everything after it.
        cutInCharacter.resize (cutInCharacter.find ("caf") + 4);
    }

    struct Case { const char* name; juce::MemoryBlock bytes; };
    std::vector<Case> cases;
    cases.push_back ({ "empty", {} });
    // Five bytes are shorter than the 8-byte header of magic and size field.
    cases.push_back ({ "5 bytes", juce::MemoryBlock (valid.getData(), 5) });
    cases.push_back ({ "8 bytes (header only)", juce::MemoryBlock (valid.getData(), 8) });
    cases.push_back ({ "random bytes", juce::MemoryBlock (randomBytes (4096, 1).data(), 4096) });
    cases.push_back ({ "random bytes behind the header", withHeader (1000, randomBytes (1000, 2)) });
    cases.push_back ({ "truncated valid block", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) });
    cases.push_back ({ "cut inside a character", withHeader ((juce::uint32) cutInCharacter.size(), cutInCharacter) });
    cases.push_back ({ "a byte that is not UTF-8", withHeader ((juce::uint32) validText.size(), [&] {
        auto text = validText;
        // Adding 7, the length of value=", places the byte at the start of the first value.
        text.insert (text.find ("value=\"") + 7, "\xff");
        return text;
    }()) });
    cases.push_back ({ "an attribute named twice", withHeader (0x7fffffff, [&] {
        auto text = validText;
        // Adding 10, the length of id="drive", puts a second value attribute into the same PARAM
        // element.
        text.insert (text.find ("id=\"drive\"") + 10, " value=\"0.9\"");
        return text;
    }()) });
    cases.push_back ({ "an attribute named twice, once in base64", withHeader (0x7fffffff, [&] {
        auto text = validText;
        const auto encoded = juce::MemoryBlock ("abc", 3).toBase64Encoding().toStdString();
        // The base64: prefix gives a second spelling of the same value property, which the
        // duplicate check must also catch.
        text.insert (text.find ("id=\"drive\"") + 10, " base64:value=\"" + encoded + "\"");
        return text;
    }()) });
    cases.push_back ({ "a processing instruction between elements", withHeader (0x7fffffff, [&] {
        auto text = validText;
        // The "x" after the instruction is text between elements.
        text.insert (text.find ("<PARAM"), "<?pi?>x");
        return text;
    }()) });
    cases.push_back ({ "a DTD", withHeader (0x7fffffff, [&] {
        auto text = validText;
        text.insert (text.find ("<VarnokEQ"), "<!DOCTYPE VarnokEQ [<!ENTITY p \"<PARAM id='drive' value='1'/>\">]>");
        return text;
    }()) });
    cases.push_back ({ "more elements than a state could hold", withHeader (0x7fffffff, [&] {
        auto text = validText;
        // Adds maxStateElements elements on top of the valid ones, which pushes the tree past the
        // limit.
        for (int i = 0; i < maxStateElements; ++i)
            text.insert (text.find ("<PARAM"), "<x/>");
        return text;
    }()) });
    cases.push_back ({ "another root tag", otherRoot });
    cases.push_back ({ "root tag with a suffix", nearMissRoot });
    cases.push_back ({ "huge size field, half a text", withHeader (0x7fffffff, half) });
    cases.push_back ({ "huge size field, no text", withHeader (0x7fffffff, {}) });
    cases.push_back ({ "negative size field", withHeader (0x80000010, validText) });
    cases.push_back ({ "zero size field", withHeader (0, validText) });
    // The 100000 open tags are never closed.
    cases.push_back ({ "tags nested too deep for the parser's stack", withHeader (0x7fffffff, "<VarnokEQ>" + [] {
        std::string nested;
        for (int i = 0; i < 100000; ++i)
            nested += "<a>";
        return nested;
    }()) });
    // Plain XML text without the magic and size header.
    cases.push_back ({ "XML text without the binary form", juce::MemoryBlock (validText.data(), validText.size()) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makePrepared (4, true);
        setPlain (*p, ParamIDs::drive, 0.25f);
        // An undoable edit, as the editor's controls make them.
        p->apvts.getParameterAsValue (ParamIDs::xavLowBoost).setValue (7.0f);
        runNoise (*p);

        ASSERT_TRUE (p->undoManager.canUndo());
        const auto undoCount = p->undoManager.getUndoDescriptions().size();
        const auto* oversamplerBefore = p->oversampler.get();
        // Copies the whole engine, so sameEngine can compare filter state afterwards.
        const EqEngine engineBefore = p->engine;
        const int latencyBefore = p->getLatencySamples();
        std::vector<float> valuesBefore;
        for (const char* id : ParamIDs::all)
            valuesBefore.push_back (rawValue (*p, id));

        // An empty block is passed as a null pointer with size 0.
        p->setStateInformation (c.bytes.getSize() > 0 ? c.bytes.getData() : nullptr, (int) c.bytes.getSize());

        EXPECT_EQ (p->osFactor, 4);
        EXPECT_TRUE (p->highQuality);
        EXPECT_EQ (p->oversampler.get(), oversamplerBefore);
        EXPECT_EQ (p->getLatencySamples(), latencyBefore);
        EXPECT_TRUE (sameEngine (p->engine, engineBefore)) << "the engine was rebuilt or cleared";
        EXPECT_TRUE (p->undoManager.canUndo());
        EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), undoCount);
        for (size_t i = 0; i < valuesBefore.size(); ++i)
            EXPECT_EQ (rawValue (*p, ParamIDs::all[i]), valuesBefore[i]) << ParamIDs::all[i];
    }
}

//==============================================================================
// The parameter tree sets a parameter from a new state only where the state's
// value differs from the one the tree last heard of. A parameter that has moved
// without the tree hearing (set without notification, or held between the
// steps that the tree rounds it to) must still come back to the state's value,
// for the host and for the sound alike, whichever way the state comes in.
TEST (StateRestore, EveryParameterTakesTheStatesValueEvenWhereTheTreeBelievedItThere)
{
    struct Drift
    {
        const char* id;
        // Each drift leaves the tree believing inState while the parameter itself sits at moved.
        float inState;          // plain, as the tree believes it
        float moved;            // normalised, set without notification
    };
    const Drift drifts[] = {
        { ParamIDs::xavEnabled, 0.0f, 0.0333f }, // reads off, but is not at off
        { ParamIDs::vuxEnabled, 1.0f, 0.56f },
        { ParamIDs::bypass, 0.0f, 1.0f },        // the sound reads the tree's belief, the host the parameter
        { ParamIDs::xavLowBoost, 3.0f, 0.7f },
        { ParamIDs::vuxMid1Freq, 1.0f, 1.0f },   // "300", moved to "2k"
    };

    const auto presetFile = juce::File::createTempFile (".xml");
    // The destructor deletes the temp file when the test ends, even when an ASSERT returns early.
    struct FileRemover { juce::File f; ~FileRemover() { f.deleteFile(); } } removeLater { presetFile };

    for (const bool asUserPreset : { false, true })
    {
        SCOPED_TRACE (asUserPreset ? "user preset" : "host state");
        auto p = makePrepared (1, false);
        for (const auto& d : drifts)
            setPlain (*p, d.id, d.inState);

        juce::MemoryBlock state;
        p->getStateInformation (state);
        // The preset is written from the processor's tree, which carries no settings, so only the
        // parameters come back this way.
        ASSERT_TRUE (UserPresets::writeFile (*p->apvts.copyState().createXml(), presetFile));

        for (const auto& d : drifts)
            p->apvts.getParameter (d.id)->setValue (d.moved);

        if (asUserPreset)
        {
            PresetManager presets (*p);
            ASSERT_TRUE (presets.loadUserPreset (presetFile));
        }
        else
        {
            restore (*p, state);
        }

        for (const auto& d : drifts)
        {
            auto* parameter = p->apvts.getParameter (d.id);
            // Both the normalised value the host sees and the plain value the audio reads must
            // match the state exactly.
            EXPECT_EQ (parameter->getValue(), parameter->convertTo0to1 (d.inState)) << d.id;
            EXPECT_EQ (rawValue (*p, d.id), d.inState) << d.id;
        }

        // What the engine makes of them: the program section out, the
        // mid-range section in, its first mid at 300 Hz, not bypassed.
        juce::AudioBuffer<float> buffer (2, 512), input (2, 512);
        fillNoise (buffer, 9);
        input.makeCopyOf (buffer);
        process (*p, buffer);
        EXPECT_FALSE (p->engine.xavOn);
        EXPECT_TRUE (p->engine.vuxOn);
        EXPECT_EQ (p->engine.xavL.lowBoost, 3.0);
        EXPECT_EQ (p->engine.vuxL.mid1Freq, 300.0);
        // The output must differ from the input, so the restored values really reached the audio
        // path and it was not bypassed.
        EXPECT_FALSE (bitIdentical (buffer, input));
    }
}

//==============================================================================
// A stored value that is not a finite number would put NaN into every filter
// from the next block on; it counts as absent instead.
TEST (StateRestore, NonFiniteParameterValuesKeepTheCurrentValue)
{
    // "1e999" overflows to infinity.
    for (const char* text : { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999" })
    {
        SCOPED_TRACE (text);
        auto p = makePrepared (2, false);
        // Bypass stays at its default of 0, so the block still passes through the filters and
        // allFinite below tests them.
        for (const auto& [id, value] : nonDefaultValues())
            if (id != ParamIDs::bypass)
                setPlain (*p, id.toRawUTF8(), value);

        // Every PARAM is poisoned except one, which must still be applied.
        auto xml = stateXml (4, true);
        // Every child except xavLowCut gets the non-finite text; xavLowCut gets 9, to show the
        // valid values in the same block are still applied.
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") != ParamIDs::xavLowCut)
                child->setAttribute ("value", text);
            else
                child->setAttribute ("value", 9.0);
        restore (*p, *xml);

        for (const auto& [id, value] : nonDefaultValues())
        {
            if (id == ParamIDs::bypass)
                EXPECT_EQ (rawValue (*p, id), 0.0f);
            else if (id == ParamIDs::xavLowCut)
                EXPECT_EQ (rawValue (*p, id), 9.0f);
            else
                EXPECT_EQ (rawValue (*p, id), value) << id;
        }
        // The settings in the same block are applied despite the poisoned values.
        EXPECT_EQ (p->osFactor, 4);

        juce::AudioBuffer<float> buffer (2, 512);
        fillNoise (buffer, 3);
        process (*p, buffer);
        EXPECT_TRUE (allFinite (buffer));

        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        auto written = xmlFromBinary (saved);
        for (const char* id : ParamIDs::all)
            EXPECT_TRUE (std::isfinite (storedValue (*written, id))) << "saved again: " << id;
    }
}

TEST (StateGuard, OnlyNonFiniteValuesOfTheTreeAreTouched)
{
    VarnokAudioProcessor p;
    setPlain (p, ParamIDs::drive, 0.5f);

    auto tree = juce::ValueTree::fromXml (R"(<VarnokEQ>
        <PARAM id="drive" value="nan"/>
        <PARAM id="output_gain" value="2.5"/>
        <PARAM id="xav_low_boost"/>
        <PARAM id="no_such_parameter" value="inf"/>
    </VarnokEQ>)");
    // Trace: drive's "nan" becomes the current 0.5, "2.5" stays untouched text, the missing value
    // stays missing, and the unknown id's "inf" is removed because there is no current value to
    // put in its place.
    replaceNonFiniteParameterValues (tree, p.apvts);

    EXPECT_EQ ((float) tree.getChild (0).getProperty ("value"), 0.5f);
    EXPECT_EQ (tree.getChild (1).getProperty ("value").toString(), "2.5");
    EXPECT_FALSE (tree.getChild (2).hasProperty ("value"));
    EXPECT_FALSE (tree.getChild (3).hasProperty ("value"));
}

TEST (StateGuard, OnlyXmlTextShapedLikeAStateIsParsed)
{
    const auto tags = [] (int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "<a>";
        return text;
    };

    const std::pair<std::string, bool> cases[] = {
        { tags (maxStateXmlTags), true },
        { tags (maxStateXmlTags + 1), false },
        { "<?xml version=\"1.0\"?> <a note=\"caf\xc3\xa9\"><b/></a>", true },
        { "<a><?pi?>x</a>", false },
        { "<a><!-- comment --></a>", false },
        { "<a note=\"caf\xc3", false },
        { "<a note=\"\xe2\x82\"/>", false },
        { "<a note=\"\x80\"/>", false },
        { "<PAR\xc1\xb2 id=\"drive\"/>", false },  // an overlong form
        { "<a note=\"\xed\xa0\x80\"/>", false },      // a surrogate
        { "<a note=\"\xf0\x9f\x8e\x9b\"/>", true },
        { std::string ("<a>\0</a>", 8), true },
        { "", true },
    };

    // The length is passed explicitly, so the embedded zero byte in the one case is counted and
    // screened like any other byte.
    for (const auto& [text, safe] : cases)
        EXPECT_EQ (isSafeXmlText (text.data(), text.size()), safe) << text.substr (0, 40);
}

TEST (StateGuard, TreesWithRepeatedAttributesOrTooManyElementsAreRefused)
{
    VarnokAudioProcessor p;
    // One PARAM per entry of ParamIDs::all.
    const int numParameters = (int) std::size (ParamIDs::all);

    // The root, one PARAM per named parameter and further elements up to the
    // given total; parameters left unnamed are added by the parameter tree
    // and count as well.
    const auto treeWith = [&] (int named, int elements)
    {
        juce::ValueTree root ("VarnokEQ");
        for (int i = 0; i < named; ++i)
            root.appendChild (juce::ValueTree ("PARAM").setProperty ("id", ParamIDs::all[i], nullptr), nullptr);
        // The +1 counts the root, so elements is the total including it. For example, treeWith (n,
        // maxStateElements) holds the root, n PARAMs and enough "x" children to reach exactly the
        // limit.
        while (root.getNumChildren() + 1 < elements)
            root.appendChild (juce::ValueTree ("x"), nullptr);
        return root;
    };

    EXPECT_TRUE (isAcceptableStateTree (treeWith (numParameters, maxStateElements), p.apvts));
    EXPECT_FALSE (isAcceptableStateTree (treeWith (numParameters, maxStateElements + 1), p.apvts));
    // With no parameter named, the tree adds one element per parameter, so maxStateElements -
    // numParameters elements plus those reach the limit exactly; one more is refused.
    EXPECT_TRUE (isAcceptableStateTree (treeWith (0, maxStateElements - numParameters), p.apvts));
    EXPECT_FALSE (isAcceptableStateTree (treeWith (0, maxStateElements - numParameters + 1), p.apvts));
    // A default-constructed, invalid tree is refused.
    EXPECT_FALSE (isAcceptableStateTree (juce::ValueTree(), p.apvts));

    // The parser accepts the repeated attribute "a" on the nested y element, so only the tree
    // check can refuse it.
    auto xml = juce::parseXML (R"(<VarnokEQ><PARAM id="drive" value="0.1"/><x><y a="0" a="1"/></x></VarnokEQ>)");
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (isAcceptableStateTree (juce::ValueTree::fromXml (*xml), p.apvts));
    // With one of the two removed, the same tree passes, which shows that the repeat alone caused
    // the refusal.
    xml->getChildElement (1)->getChildElement (0)->removeAttribute ("a");
    EXPECT_TRUE (isAcceptableStateTree (juce::ValueTree::fromXml (*xml), p.apvts));
}
