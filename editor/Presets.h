#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class VarnokAudioProcessor;

// One built-in preset: the program section's nine settings and the drive.
// Choice fields are indices into their parameter's choices.
struct FactoryPreset
{
    const char* presetName;
    int lowFreqIndex;
    float lowBoost;
    float lowCut;
    int highFreqIndex;
    int attenSelIndex;
    float highBoost;
    float highCut;
    float highBw;
    float driveAmount;
};

inline constexpr int numFactoryPresets = 10;

// A preset's index is its place here; the header's arrows step in this order.
extern const FactoryPreset factoryPresets[numFactoryPresets];

// User presets are XML files that people copy around, so everything read from
// the preset folder is treated as outside input and every typed name as a
// possible path.
namespace UserPresets
{
    inline constexpr const char* fileExtension = ".xml";

    // Files larger than this are not presets (ours are about 2 KB) and are
    // refused before they are read.
    inline constexpr juce::int64 maxFileBytes = 1 << 20;

    // Bounds the XML parser's recursion (it nests one call per element level)
    // by bounding the number of '<' in the text; ours have about two dozen.
    inline constexpr int maxMarkupOpenings = 1024;

    // Longest name kept, in UTF-8 bytes, so that the name plus the extension
    // and the writer's temporary suffix stays within a file system's limit.
    inline constexpr int maxNameBytes = 200;

    // Turns a typed name into a plain file name, or an empty string when
    // nothing usable is left. The rule: remove control characters, the path
    // separators and the characters that common file systems refuse
    // (/ \ : * ? " < > |); trim whitespace; shorten to maxNameBytes; refuse a
    // name made only of dots. Ordinary names pass unchanged.
    juce::String makeSafeName (const juce::String& typedName);

    // The preset file for a name in the folder: directly inside it, never
    // elsewhere. An invalid File when the name is not a safe name.
    juce::File fileForName (const juce::File& folder, const juce::String& name);

    // The folder's "*.xml" files (hidden ones included), not its folders and
    // nothing below them, in the file system's order. Empty for a missing folder.
    juce::Array<juce::File> scanFolder (const juce::File& folder);

    // Parses XML text that came from outside. Refuses a document type
    // declaration (its entities can expand without bound or name other files)
    // and markup nested deeper than the parser's stack can take.
    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

    // Reads and parses a preset file: null when it is a link or anything but
    // a regular file, is too large, cannot be read or is not acceptable XML.
    // Never waits: a pipe is refused, not opened for reading.
    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file);

    // Writes the element through a temporary file beside the target, which
    // replaces the target only once the whole text is written.
    bool writeFile (const juce::XmlElement& xml, const juce::File& target);
}

// The window's presets: loads the built-in ones and the user's files, saves
// the parameters as a user preset, and keeps which preset is current and
// which files the folder holds. The editor owns it, so every window starts
// at "Default", and builds the menus, the dialog and the drawing on top.
//
// All of it runs on the message thread; files are read and written there.
class PresetManager
{
public:
    explicit PresetManager (VarnokAudioProcessor& processor);

    // Points at the user preset folder in the user's application data,
    // creates it when missing and scans it. A folder that cannot be created
    // shows later as an empty list.
    void openUserFolder();

    // Makes the built-in preset current and sets its nine parameters, one by
    // one with host notification, as one named undo step. An index outside
    // the table is held to its ends.
    void loadFactoryPreset (int index);

    // Sets the parameters that a user preset file names (replacing the tree,
    // which clears the undo history) and takes the file's name; the index
    // stays. False, with nothing changed at all, for a file that is not an
    // acceptable preset.
    bool loadUserPreset (const juce::File& file);

    // Rescans the folder into userPresets.
    void refreshUserPresetList();

    enum class SaveOutcome
    {
        noName,      // nothing usable was typed: nothing is written
        saved,
        notWritten   // the file stays as it was; the current name too
    };

    struct SaveResult
    {
        SaveOutcome outcome;
        juce::File target;   // the file written or not written
    };

    // Saves all parameters under the typed name (made a plain file name),
    // replacing a file of that name, then rescans the folder.
    SaveResult save (const juce::String& typedName);

    // The editor draws and steps from these; the tests set them directly.
    int currentPresetIndex = 0;
    juce::String currentPresetName { "Default" };
    juce::File presetFolder;
    juce::Array<juce::File> userPresets;

private:
    VarnokAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
