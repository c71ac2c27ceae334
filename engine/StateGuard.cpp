#include "engine/StateGuard.h"

#include <cmath>

void replaceNonFiniteParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    static const juce::Identifier idId ("id");
    static const juce::Identifier valueId ("value");

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);

        if (! child.hasProperty (valueId))
            continue;

        // The same conversion the parameter tree applies when it reads the value.
        const auto value = (double) child.getProperty (valueId);

        if (std::isfinite (value))
            continue;

        if (auto* current = apvts.getRawParameterValue (child.getProperty (idId).toString()))
            child.setProperty (valueId, current->load(), nullptr);
        else
            child.removeProperty (valueId, nullptr);
    }
}
