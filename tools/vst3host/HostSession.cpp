/*
 * Helpers for loading and driving a VST3 plug-in through JUCE's hosting classes. loadBundle
 * instantiates only the first plug-in type found in a bundle, sets its first input and output
 * buses to stereo and prepares it. Failures come back in LoadResult::error with a null instance.
 * Parameters are found by the identifier the plug-in uses internally, matched against the numeric
 * ID JUCE's VST3 wrapper publishes, with a fallback to the display name. processInBlocks and
 * pumpMessages drive audio and the message loop, and describe builds a text report of what the
 * host sees.
 */
#include "HostSession.h"

#include "engine/Parameters.h"

namespace zev4host
{
    LoadResult loadBundle (const juce::File& bundle, double sampleRate, int blockSize)
    {
        LoadResult result;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        // Scanning loads the bundle. An unreadable bundle or one without plug-ins gives an empty
        // list.
        format.findAllTypesForFile (types, bundle.getFullPathName());

        if (types.isEmpty())
        {
            result.error = "no VST3 plug-in found in " + bundle.getFullPathName();
            return result;
        }

        // Any further plug-in types in the bundle are ignored.
        result.description = *types[0];
        juce::AudioPluginFormatManager manager;
        manager.addFormat (new juce::VST3PluginFormat());
        // On failure the instance is null and the reason is written into result.error, which is
        // returned as is.
        result.instance = manager.createPluginInstance (result.description, sampleRate, blockSize, result.error);

        if (result.instance == nullptr)
            return result;

        // Only bus 0 of each direction is set to stereo. Other buses keep the plug-in's own
        // layout.
        auto layout = result.instance->getBusesLayout();
        if (! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        result.instance->setBusesLayout (layout);
        // Rate and block size are set before prepareToPlay, which gets the same values.
        result.instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        result.instance->prepareToPlay (sampleRate, blockSize);
        return result;
    }

    // For example, a hash of -3 (0xfffffffd as unsigned) masks to 0x7ffffffd and is returned as
    // the decimal text 2147483645.
    juce::String vst3IdFor (const juce::String& paramId)
    {
        // JUCE's VST3 wrapper publishes each parameter under a hash of its
        // identifier, with the top bit cleared.
        return juce::String ((juce::uint32) paramId.hashCode() & 0x7fffffffu);
    }

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& paramId)
    {
        const auto vst3Id = vst3IdFor (paramId);
        // A hosted parameter's ID may be the identifier itself or the published number, so both
        // are tried.
        for (auto* p : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (hosted->getParameterID() == paramId || hosted->getParameterID() == vst3Id)
                    return p;

        // Fallback when no ID matches: the first parameter whose name, read up to 1024 characters,
        // equals the identifier.
        for (auto* p : plugin.getParameters())
            if (p->getName (1024) == paramId)
                return p;

        return nullptr;
    }

    bool setParameterFromText (juce::AudioPluginInstance& plugin, const juce::String& paramId, const juce::String& text)
    {
        auto* p = findParameter (plugin, paramId);
        if (p == nullptr)
            return false;

        // The text is converted to a normalised value by the parameter itself, and the change is
        // announced to the host's listeners.
        p->setValueNotifyingHost (p->getValueForText (text));
        return true;
    }

    void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
    {
        // One empty MIDI buffer is passed to every block.
        juce::MidiBuffer midi;
        const int channels = audio.getNumChannels();

        // For 1000 samples in blocks of 256, the plug-in gets 256, 256, 256 and 232 samples.
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
            // The view refers to the channels' memory from sample start onward, so the plug-in
            // processes audio in place with no copy.
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, start, n);
            plugin.processBlock (view, midi);
        }
    }

    void pumpMessages (int milliseconds)
    {
        // Runs the message loop on the calling thread for that long, delivering asynchronous
        // callbacks queued for it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    juce::String describe (juce::AudioPluginInstance& plugin, const juce::PluginDescription& d)
    {
        juce::String s;
        s << "Plug-in:   " << d.name << "\n"
          << "Vendor:    " << d.manufacturerName << "\n"
          << "Version:   " << d.version << "\n"
          << "Category:  " << d.category << "\n"
          << "Format:    " << d.pluginFormatName << "\n";

        for (bool isInput : { true, false })
            for (int i = 0; i < plugin.getBusCount (isInput); ++i)
                if (auto* bus = plugin.getBus (isInput, i))
                    s << (isInput ? "Input bus: " : "Output bus: ") << bus->getName() << " ("
                      << bus->getCurrentLayout().getDescription() << ", "
                      << bus->getNumberOfChannels() << " channels)\n";

        s << "Latency:   " << plugin.getLatencySamples() << " samples\n"
          << "Tail:      " << plugin.getTailLengthSeconds() << " s\n"
          << "Programs:  " << plugin.getNumPrograms() << "\n";
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            s << "  " << i << ": " << plugin.getProgramName (i) << "\n";

        s << "Parameters: " << plugin.getParameters().size() << "\n";
        int index = 0;
        for (auto* p : plugin.getParameters())
        {
            juce::String id;
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            {
                id = hosted->getParameterID();
                // The published numeric ID is replaced by the known identifier that hashes to it.
                // An ID with no match is shown as it is.
                for (const char* known : ParamIDs::all)
                    if (vst3IdFor (known) == id)
                        id = known;
            }

            // Padding lines up the columns. Longer IDs or names widen their line instead of being
            // cut.
            s << "  " << juce::String (index++).paddedLeft (' ', 2) << "  " << id.paddedRight (' ', 18)
              << p->getName (64).paddedRight (' ', 22)
              << " default " << p->getText (p->getDefaultValue(), 64)
              << "  now " << p->getCurrentValueAsText()
              << "  steps " << p->getNumSteps() << "\n";
        }
        return s;
    }
}
