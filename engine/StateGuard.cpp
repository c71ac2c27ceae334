#include "engine/StateGuard.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

void replaceParameterState (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& tree)
{
    replaceNonFiniteParameterValues (tree, apvts);
    apvts.replaceState (tree);

    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto* stored = ranged != nullptr ? apvts.getRawParameterValue (ranged->paramID) : nullptr;

        if (stored == nullptr)
            continue;

        // Held in the parameter's own terms: a switch or a choice exactly at
        // its step, a float as the tree reads it back (its normalised form
        // may differ in the last bit).
        const float value = stored->load();
        const float normalised = ranged->convertTo0to1 (value);
        const bool stepped = ranged->getNormalisableRange().interval > 0.0f;
        const bool holds = stepped ? ranged->getValue() == normalised
                                   : ranged->convertFrom0to1 (ranged->getValue()) == value;

        if (! holds)
            ranged->setValueNotifyingHost (normalised);
    }
}

namespace
{
    // Well-formed UTF-8 only (no overlong forms, surrogates or values past
    // U+10FFFF): the framework decodes those leniently, and a name it reads
    // from them can be written back as bytes it will not read again.
    bool isStrictUtf8 (const unsigned char* s, size_t n) noexcept
    {
        for (size_t i = 0; i < n;)
        {
            const unsigned c = s[i];
            if (c < 0x80)
            {
                ++i;
                continue;
            }

            size_t length = 0;
            unsigned low = 0x80, high = 0xbf; // allowed range of the second byte
            if (c >= 0xc2 && c <= 0xdf)                   length = 2;
            else if (c == 0xe0)                           { length = 3; low = 0xa0; }
            else if (c == 0xed)                           { length = 3; high = 0x9f; }
            else if (c >= 0xe1 && c <= 0xef)              length = 3;
            else if (c == 0xf0)                           { length = 4; low = 0x90; }
            else if (c == 0xf4)                           { length = 4; high = 0x8f; }
            else if (c >= 0xf1 && c <= 0xf3)              length = 4;
            else                                          return false;

            if (n - i < length || s[i + 1] < low || s[i + 1] > high)
                return false;

            for (size_t k = 2; k < length; ++k)
                if ((s[i + k] & 0xc0) != 0x80)
                    return false;

            i += length;
        }
        return true;
    }
}

bool isSafeXmlText (const char* text, size_t numBytes) noexcept
{
    // Nesting can go no deeper than the number of '<'. That byte never occurs
    // inside a UTF-8 multi-byte character, so looking at bytes is enough.
    int tags = 0;
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (text[i] != '<')
            continue;

        if (++tags > maxStateXmlTags)
            return false;

        const char next = i + 1 < numBytes ? text[i + 1] : '\0';
        if (next == '!' || (next == '?' && tags > 1))
            return false;
    }

    return isStrictUtf8 (reinterpret_cast<const unsigned char*> (text), numBytes);
}

namespace
{
    bool hasRepeatedProperties (const juce::ValueTree& tree)
    {
        // Identifiers are pooled, so equal names share one address; sorting
        // keeps this fast even for an element with thousands of attributes.
        std::vector<const void*> names;
        names.reserve ((size_t) tree.getNumProperties());
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());

        std::sort (names.begin(), names.end());
        return std::adjacent_find (names.begin(), names.end()) != names.end();
    }

    bool isAcceptableSubtree (const juce::ValueTree& tree, int& elementsLeft)
    {
        if (--elementsLeft < 0 || hasRepeatedProperties (tree))
            return false;

        for (const auto& child : tree)
            if (! isAcceptableSubtree (child, elementsLeft))
                return false;

        return true;
    }
}

bool isAcceptableStateTree (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts)
{
    if (! tree.isValid())
        return false;

    static const juce::Identifier idId ("id");
    int elementsLeft = maxStateElements;

    for (auto* parameter : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty (idId, ranged->paramID).isValid())
                --elementsLeft;

    return isAcceptableSubtree (tree, elementsLeft);
}

juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& apvts)
{
    const auto stateType = apvts.state.getType();
    if (! xml.getTagName().equalsIgnoreCase (stateType.toString()))
        return {};

    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (xml), nullptr);
    return tree;
}

std::unique_ptr<juce::XmlElement> readBinaryStateXml (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8; // magic number, then the text's length
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    // Check exactly the text the framework will parse: the stored length, at
    // most up to the end of the bytes.
    const auto storedLength = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textLength = juce::jlimit ((juce::int64) 0, (juce::int64) (sizeInBytes - headerSize), storedLength);

    if (! isSafeXmlText (static_cast<const char*> (data) + headerSize, (size_t) textLength))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}
