#include "editor/Presets.h"

#include "engine/StateGuard.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
