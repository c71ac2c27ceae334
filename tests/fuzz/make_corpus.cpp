// Writes the fuzzers' seed corpora: for the state reader, states as the
// plug-in itself writes them, plus the variants its reader has to take
// (lower-case tag, no settings); for the component state, each of those
// restored into the built bundle's component and saved again, so with the
// VST3 wrapper's trailer.
// Usage: zev4_fuzz_make_corpus STATE_DIRECTORY COMPONENT_STATE_DIRECTORY
// The regress-*.bin seeds beside them are inputs the fuzzers once found to
// hang, crash or break the round trip; they are kept by hand.

#include "BundleComponent.h"
#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"

#include <algorithm>
#include <functional>
#include <iostream>

namespace
{
    juce::MemoryBlock writeState (int osFactor, bool highQuality, bool nonDefault)
    {
        VarnokAudioProcessor p;
        if (nonDefault)
        {
            juce::Random random (osFactor);
            for (auto* param : p.getParameters())
                param->setValueNotifyingHost (random.nextFloat());
        }
        p.osFactor = osFactor;
        p.highQuality = highQuality;

        juce::MemoryBlock bytes;
        p.getStateInformation (bytes);
        return bytes;
    }

    juce::MemoryBlock edited (const juce::MemoryBlock& state, const std::function<void (juce::XmlElement&)>& edit)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        edit (*xml);
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
        return bytes;
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " STATE_DIRECTORY COMPONENT_STATE_DIRECTORY\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File componentDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    dir.createDirectory();
    componentDir.createDirectory();
    const zev4fuzz::BundleComponentFactory bundle (ZEV4_FUZZ_BUNDLE_LIBRARY);

    const auto eightHq = writeState (8, true, true);
    const std::pair<const char*, juce::MemoryBlock> seeds[] = {
        { "default.bin", writeState (1, false, false) },
        { "factor8-hq.bin", eightHq },
        { "factor32-iir.bin", writeState (32, false, true) },
        { "factor3.bin", writeState (3, false, true) },
        { "lower-case-tag.bin", edited (eightHq, [] (auto& x) { x.setTagName ("varnokeq"); }) },
        { "no-settings.bin", edited (eightHq, [] (auto& x) { x.removeAttribute ("osFactor"); x.removeAttribute ("highQuality"); }) },
        { "factor64.bin", edited (eightHq, [] (auto& x) { x.setAttribute ("osFactor", 64); }) },
        { "nan-drive.bin", edited (eightHq, [] (auto& x)
            {
                for (auto* child : x.getChildIterator())
                    if (child->getStringAttribute ("id") == ParamIDs::drive)
                        child->setAttribute ("value", "nan");
            }) },
    };

    std::vector<std::vector<char>> componentStates;
    for (const auto& [name, bytes] : seeds)
    {
        if (! dir.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
            return 1;

        auto* component = bundle.create();
        zev4fuzz::restore (*component, bytes.getData(), bytes.getSize());
        std::vector<char> componentState;
        const bool saved = zev4fuzz::save (*component, componentState);
        component->terminate();
        component->release();
        if (! saved)
            return 1;

        // The variants the reader normalises save as another seed's state.
        if (std::find (componentStates.begin(), componentStates.end(), componentState) != componentStates.end())
            continue;
        componentStates.push_back (componentState);
        if (! componentDir.getChildFile (name).replaceWithData (componentState.data(), componentState.size()))
            return 1;
    }

    return 0;
}
