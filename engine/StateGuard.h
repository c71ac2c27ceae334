#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Saved states and preset files come from outside (host projects, shared
// files), so they are read defensively.

// A PARAM whose value is not a finite number would set its parameter to NaN or
// infinity and poison every filter state, so such a value is treated as
// absent: it is replaced by the parameter's current value (a PARAM without a
// value would fall back to the default instead). Call before replaceState.
void replaceNonFiniteParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts);

// Makes a tree from outside (a host state, a user preset) the parameter
// tree's state: its values that are not finite are replaced as above, then
// every parameter holds the value the new state gives it. The framework's
// replaceState alone skips a parameter whose new value equals the one the
// tree last heard of, which leaves a parameter whose own value has moved
// without the tree hearing (changed without notification, or held between
// the steps that the tree rounds it to) where it was.
void replaceParameterState (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree& tree);

// XML text from outside that the framework's parser must not be given. A
// state is a header, one root element and one element per parameter, so
// anything beyond that is refused before parsing:
// - more tags than a state could hold: the parser recurses once per nesting
//   level, and a few ten thousand nested tags overflow the stack;
// - "<!" (comments, CDATA, DTDs with their entities) and "<?" anywhere but in
//   the header: a processing instruction between elements sends the parser
//   into an endless loop, and DTD entities expand into further elements;
// - bytes that are not well-formed UTF-8: the parser steps past the end of a
//   text that ends inside a multi-byte character, and reads overlong forms
//   into names that it writes back as bytes it cannot read again.
inline constexpr int maxStateXmlTags = 1024;
bool isSafeXmlText (const char* text, size_t numBytes) noexcept;

// Whether a tree made from outside XML may replace the parameter tree:
// - no element names an attribute twice. Such XML is not well formed, but the
//   framework takes it, and the tree it makes then reads the first of the two
//   and writes the last: a state saved after loading it would not be the
//   state in use;
// - no more than maxStateElements elements, counting the one the parameter
//   tree adds for each parameter that no element names (a state has 22).
//   Saved again, with closing tags, it then stays within maxStateXmlTags, so
//   every state the processor writes can be read back.
inline constexpr int maxStateElements = 256;
bool isAcceptableStateTree (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& apvts);

// The tree that a state or preset element describes, or an invalid tree when
// the element's tag is not the parameter tree's state type in any mixture of
// case. The tree always takes the state type's own spelling, so that later
// saves write it so.
juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& apvts);

// juce::AudioProcessor::getXmlFromBinary for bytes from outside: the same
// element, or null when the text is not safe to parse (above).
std::unique_ptr<juce::XmlElement> readBinaryStateXml (const void* data, int sizeInBytes);
