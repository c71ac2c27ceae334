#include "editor/Presets.h"

#include "engine/Parameters.h"
#include "engine/StateGuard.h"
#include "engine/VarnokAudioProcessor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

const FactoryPreset factoryPresets[numFactoryPresets] =
{
    // name              lowF boost  cut   hiF  att  boost  cut  bw    drive
    { "Default",          0,  0.0f,  0.0f,  0,  0,  0.0f, 0.0f, 0.0f, 0.0f  },
    { "Vocal Air",        3,  2.0f,  0.0f,  4,  2,  4.0f, 0.0f, 0.3f, 0.15f },
    { "Vocal Warm",       3,  3.0f,  0.0f,  3,  2,  2.0f, 0.0f, 0.2f, 0.25f },
    { "Guitar Bright",    2,  2.0f,  0.0f,  2,  1,  4.0f, 1.0f, 0.5f, 0.2f  },
    { "Bass Punch",       2,  5.0f,  4.0f,  0,  0,  1.0f, 0.0f, 0.3f, 0.2f  },
    { "Bass Tight",       1,  3.0f,  5.0f,  2,  1,  2.0f, 0.0f, 0.4f, 0.15f },
    { "Drum Bus",         2,  3.0f,  1.0f,  4,  2,  3.0f, 0.0f, 0.5f, 0.3f  },
    { "Mix Bus Glue",     1,  2.0f,  2.0f,  5,  2,  2.0f, 0.0f, 0.4f, 0.2f  },
    { "Master Air",       1,  1.5f,  0.0f,  6,  2,  2.5f, 0.0f, 0.6f, 0.1f  },
    { "Master Warm",      3,  2.0f,  3.0f,  5,  2,  2.0f, 0.0f, 0.3f, 0.15f },
};

namespace UserPresets
{
    namespace
    {
        bool isRefusedInName (juce::juce_wchar c) noexcept
        {
            if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
                return true;

            return juce::CharPointer_ASCII ("/\\:*?\"<>|").indexOf (c) >= 0;
        }

        bool isOnlyDots (const juce::String& s)
        {
            return s.containsOnly (".");
        }

        // Closes a descriptor on every way out.
        struct FileDescriptor
        {
            explicit FileDescriptor (int descriptor) noexcept : fd (descriptor) {}
            ~FileDescriptor() { if (fd >= 0) ::close (fd); }

            const int fd;

            JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
        };
    }

    juce::String makeSafeName (const juce::String& typedName)
    {
        juce::MemoryOutputStream keptBytes;

        for (auto p = typedName.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (! isRefusedInName (c))
                keptBytes.appendUTF8Char (c);
        }

        // Removing characters can leave whitespace at either end.
        auto kept = keptBytes.toUTF8().trim();

        // Cut on a character boundary at the byte limit, in one pass: a
        // pasted text can be long.
        if (kept.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        {
            size_t bytes = 0;
            int characters = 0;

            for (auto p = kept.getCharPointer(); ! p.isEmpty(); ++characters)
            {
                const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance());

                if (bytes + size > (size_t) maxNameBytes)
                    break;

                bytes += size;
            }

            kept = kept.substring (0, characters).trim();
        }

        if (kept.isEmpty() || isOnlyDots (kept))
            return {};

        return kept;
    }

    juce::File fileForName (const juce::File& folder, const juce::String& name)
    {
        if (name.isEmpty() || name != makeSafeName (name) || folder == juce::File())
            return {};

        // Built by hand rather than with getChildFile, which reads a leading
        // '~' as somebody's home folder.
        const juce::File target (folder.getFullPathName() + juce::File::getSeparatorString()
                                  + name + fileExtension);

        if (target.getParentDirectory() != folder || target.getFileName() != name + fileExtension)
            return {};

        return target;
    }

    juce::Array<juce::File> scanFolder (const juce::File& folder)
    {
        if (! folder.isDirectory())
            return {};

        return folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension);
    }

    std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
    {
        if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
            return nullptr;

        // Each nesting level costs the parser (and the tree built from it)
        // stack; a level needs a '<', so counting them bounds the depth
        // whatever the markup says.
        int openings = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() == '<' && ++openings > maxMarkupOpenings)
                return nullptr;

        return juce::XmlDocument (text).getDocumentElement();
    }

    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file)
    {
        // Opened first and checked afterwards, on what was opened: a path that
        // is checked and then opened may have become a pipe in between. The
        // open neither waits for a pipe's writer nor follows a link.
        const FileDescriptor in (::open (file.getFullPathName().toRawUTF8(),
                                         O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};

        if (in.fd < 0 || ::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxFileBytes)
            return nullptr;

        // One byte more than the file's size: a file that grows while it is
        // read is still being written, and is refused.
        juce::MemoryBlock data ((size_t) info.st_size + 1);
        auto* const text = static_cast<char*> (data.getData());
        size_t size = 0;

        while (size < data.getSize())
        {
            const auto n = ::read (in.fd, text + size, data.getSize() - size);

            if (n == 0)
                break;

            if (n < 0 && errno != EINTR)
                return nullptr;

            if (n > 0)
                size += (size_t) n;
        }

        if (size > (size_t) info.st_size)
            return nullptr;

        // The same text checks as a host state: no markup that hangs or
        // overflows the parser, only well-formed UTF-8.
        if (! isSafeXmlText (text, size))
            return nullptr;

        return parseUntrustedXml (juce::String::createStringFromData (text, (int) size));
    }

    bool writeFile (const juce::XmlElement& xml, const juce::File& target)
    {
        if (target == juce::File())
            return false;

        return xml.writeTo (target, juce::XmlElement::TextFormat());
    }
}

//==============================================================================
namespace
{
    void keepParametersTheTreeDoesNotName (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
    {
        static const juce::Identifier idId ("id"), valueId ("value"), paramType ("PARAM");

        for (auto* p : apvts.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (ranged == nullptr || tree.getChildWithProperty (idId, ranged->paramID).isValid())
                continue;

            if (auto* current = apvts.getRawParameterValue (ranged->paramID))
            {
                juce::ValueTree param (paramType);
                param.setProperty (idId, ranged->paramID, nullptr);
                param.setProperty (valueId, current->load(), nullptr);
                tree.appendChild (param, nullptr);
            }
        }
    }
}

PresetManager::PresetManager (VarnokAudioProcessor& p)
    : processor (p)
{
}

void PresetManager::openUserFolder()
{
    presetFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                       .getChildFile ("Brimlex")
                       .getChildFile ("ZEV-4")
                       .getChildFile ("Presets");
    presetFolder.createDirectory();
    refreshUserPresetList();
}

void PresetManager::loadFactoryPreset (int index)
{
    index = juce::jlimit (0, numFactoryPresets - 1, index);
    const auto& preset = factoryPresets[index];

    currentPresetIndex = index;
    currentPresetName = preset.presetName;

    processor.undoManager.beginNewTransaction (juce::String ("Preset: ") + preset.presetName);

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
        if (auto* parameter = processor.apvts.getParameter (paramId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool PresetManager::loadUserPreset (const juce::File& file)
{
    // The file may come from anyone: anything unreadable, malformed or for
    // another product changes nothing at all.
    const auto xml = UserPresets::readFile (file);

    if (xml == nullptr)
        return false;

    auto& apvts = processor.apvts;
    auto tree = stateTreeFromXml (*xml, apvts);

    if (! isAcceptableStateTree (tree, apvts))
        return false;

    const auto name = file.getFileNameWithoutExtension();
    processor.undoManager.beginNewTransaction ("Preset: " + name);

    // A preset never changes the oversampling: those settings stay out of
    // the parameter tree (and so out of every later save).
    tree.removeProperty ("osFactor", nullptr);
    tree.removeProperty ("highQuality", nullptr);

    // The parameter tree would reset every parameter the file does not name
    // to its default; a preset only sets what it names.
    keepParametersTheTreeDoesNotName (tree, apvts);
    replaceParameterState (apvts, tree);

    currentPresetName = name;
    return true;
}

void PresetManager::refreshUserPresetList()
{
    userPresets = UserPresets::scanFolder (presetFolder);
}

PresetManager::SaveResult PresetManager::save (const juce::String& typedName)
{
    const auto name = UserPresets::makeSafeName (typedName.trim());
    const auto target = UserPresets::fileForName (presetFolder, name);

    if (target == juce::File())
        return { SaveOutcome::noName, target };

    // On failure the temporary file goes and the target stays, and so does
    // the name of what is really loaded.
    const auto xml = processor.apvts.copyState().createXml();
    const bool written = xml != nullptr && UserPresets::writeFile (*xml, target);

    if (written)
        currentPresetName = name;

    refreshUserPresetList();
    return { written ? SaveOutcome::saved : SaveOutcome::notWritten, target };
}
