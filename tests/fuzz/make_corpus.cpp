// Writes the fuzzer's seed corpus: states as the plug-in itself writes them,
// plus the variants its reader has to take (lower-case tag, no settings).
// Usage: zev4_fuzz_make_corpus DIRECTORY
// The regress-*.bin seeds beside them are inputs the fuzzer once found to
// hang, crash or break the round trip; they are kept by hand.

#include "engine/Parameters.h"
#include "engine/VarnokAudioProcessor.h"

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
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " DIRECTORY\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    dir.createDirectory();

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

    for (const auto& [name, bytes] : seeds)
        if (! dir.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()))
            return 1;

    return 0;
}
