// The embedded photographs: the generated lookup table and the files themselves.

#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    struct Resource
    {
        const char* name;
        const char* fileName;
        const char* data;
        int size;
        int width, height;
        bool opaque;
    };

    // The table order is part of the interface: namedResourceList and
    // originalFilenames must list the photographs exactly like this.
    const std::vector<Resource>& resources()
    {
        static const std::vector<Resource> table {
            { "faceplate_png",   "faceplate.png",   BinaryData::faceplate_png,   BinaryData::faceplate_pngSize,   1480, 413, true },
            { "knob_big_png",    "knob_big.png",    BinaryData::knob_big_png,    BinaryData::knob_big_pngSize,    498, 498, false },
            { "knob_bw_png",     "knob_bw.png",     BinaryData::knob_bw_png,     BinaryData::knob_bw_pngSize,     498, 498, false },
            { "atten_sel_png",   "atten_sel.png",   BinaryData::atten_sel_png,   BinaryData::atten_sel_pngSize,   410, 410, false },
            { "lever_low_png",   "lever_low.png",   BinaryData::lever_low_png,   BinaryData::lever_low_pngSize,   499, 499, false },
            { "lever_high_png",  "lever_high.png",  BinaryData::lever_high_png,  BinaryData::lever_high_pngSize,  500, 500, false },
            { "lever_offon_png", "lever_offon.png", BinaryData::lever_offon_png, BinaryData::lever_offon_pngSize, 266, 266, false },
            { "toggle_png",      "toggle.png",      BinaryData::toggle_png,      BinaryData::toggle_pngSize,      211, 211, false },
            { "toggle_off_png",  "toggle_off.png",  BinaryData::toggle_off_png,  BinaryData::toggle_off_pngSize,  556, 556, false },
            { "toggle_in_png",   "toggle_in.png",   BinaryData::toggle_in_png,   BinaryData::toggle_in_pngSize,   556, 556, false },
        };
        return table;
    }

    // h = 31 h + c over the bytes taken as signed chars, modulo 2^32.
    juce::uint32 nameHash (const char* name)
    {
        juce::uint32 h = 0;
        for (; *name != 0; ++name)
            h = 31u * h + (juce::uint32) (juce::int32) (signed char) *name;
        return h;
    }

    struct Chunk
    {
        std::string type;
        std::vector<juce::uint8> body;
        bool crcOk;
    };

    juce::uint32 readBigEndian (const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    }

    juce::uint32 crc32 (const juce::uint8* p, size_t n)
    {
        juce::uint32 c = 0xffffffffu;
        for (size_t i = 0; i < n; ++i)
        {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    }

    // Splits a PNG into its chunks; an empty list when the signature or a
    // length is wrong.
    std::vector<Chunk> readChunks (const char* data, int size)
    {
        static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        std::vector<Chunk> chunks;

        if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
            return chunks;

        size_t pos = 8;
        while (pos + 12 <= (size_t) size)
        {
            const auto length = readBigEndian (bytes + pos);
            if (pos + 12 + length > (size_t) size)
                return {};

            Chunk c;
            c.type.assign (data + pos + 4, 4);
            c.body.assign (bytes + pos + 8, bytes + pos + 8 + length);
            c.crcOk = crc32 (bytes + pos + 4, length + 4) == readBigEndian (bytes + pos + 8 + length);
            chunks.push_back (std::move (c));
            pos += 12 + length;
        }

        if (pos != (size_t) size)
            return {};

        return chunks;
    }
}

TEST (Resources, ListsTheTenPhotographsInTableOrder)
{
    ASSERT_EQ (BinaryData::namedResourceListSize, 10);

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (BinaryData::namedResourceList[i], resources()[(size_t) i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], resources()[(size_t) i].fileName);
    }
}

TEST (Resources, LookupByNameReturnsEachArrayWithItsSize)
{
    for (const auto& r : resources())
    {
        SCOPED_TRACE (r.name);
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data);
        EXPECT_EQ (size, r.size);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.fileName);
    }
}

TEST (Resources, NamesThatAreNotResourceNamesFindNothing)
{
    const char* const wrongNames[] = {
        "FACEPLATE_PNG",   // wrong case
        "Faceplate_png",
        "faceplate.png",   // the original file name, not the resource name
        "toggle_in",       // without the suffix
        "toggle_in_png ",  // trailing blank
        "",
    };

    for (auto* name : wrongNames)
    {
        SCOPED_TRACE (name);
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }

    int size = 12345;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

// A null name must give a null pointer without being compared; a lookup that
// hands it to strcmp crashes, so it is called in a child process.
TEST (Resources, NullNameHasNoOriginalFileName)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::exit (BinaryData::getNamedResourceOriginalFilename (nullptr) == nullptr ? 0 : 1),
                 ::testing::ExitedWithCode (0), "");
}

TEST (Resources, LookupComparesOnlyTheHash)
{
    EXPECT_EQ (nameHash ("faceplate_png"), 0x6FC943C3u);

    // Raising the last-but-one byte by one and lowering the last by 31 keeps
    // h = 31 h + c unchanged: a different name with the faceplate's hash.
    const char collision[] = "faceplate_poH";
    ASSERT_EQ (nameHash (collision), 0x6FC943C3u);

    int size = 0;
    EXPECT_EQ (BinaryData::getNamedResource (collision, size), BinaryData::faceplate_png);
    EXPECT_EQ (size, BinaryData::faceplate_pngSize);

    // The original-file-name lookup compares the text, so it is not fooled.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (collision), nullptr);
}

TEST (Resources, BigKnobIsAByteCopyOfTheKnob)
{
    ASSERT_EQ (BinaryData::knob_big_pngSize, BinaryData::knob_bw_pngSize);
    EXPECT_NE (BinaryData::knob_big_png, BinaryData::knob_bw_png);
    EXPECT_EQ (std::memcmp (BinaryData::knob_big_png, BinaryData::knob_bw_png, (size_t) BinaryData::knob_bw_pngSize), 0);
}

TEST (Resources, EveryFileIsBareEightBitNonInterlacedPng)
{
    for (const auto& r : resources())
    {
        SCOPED_TRACE (r.name);
        const auto chunks = readChunks (r.data, r.size);
        ASSERT_GE (chunks.size(), 3u) << "not a well-formed PNG";

        std::string sequence;
        for (const auto& c : chunks)
        {
            EXPECT_TRUE (c.crcOk) << c.type;
            if (sequence.empty() || sequence.substr (sequence.size() - 4) != c.type)
                sequence += c.type;
        }
        // IDAT runs collapse to one entry: IHDR, IDAT..., IEND and nothing else.
        EXPECT_EQ (sequence, "IHDRIDATIEND");

        const auto& ihdr = chunks.front().body;
        ASSERT_EQ (ihdr.size(), 13u);
        EXPECT_EQ ((int) readBigEndian (ihdr.data()), r.width);
        EXPECT_EQ ((int) readBigEndian (ihdr.data() + 4), r.height);
        EXPECT_EQ (ihdr[8], 8) << "bit depth";
        EXPECT_EQ (ihdr[9], r.opaque ? 2 : 6) << "colour type";
        EXPECT_EQ (ihdr[12], 0) << "interlace";
    }
}

TEST (Resources, EveryFileDecodesToItsTabledSize)
{
    for (const auto& r : resources())
    {
        SCOPED_TRACE (r.name);
        const auto image = juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), r.width);
        EXPECT_EQ (image.getHeight(), r.height);
        EXPECT_EQ (image.getFormat(), r.opaque ? juce::Image::RGB : juce::Image::ARGB);

        if (r.opaque)
            continue;

        // The editor scales and turns the control photos: their edges must be
        // invisible, and the control itself must be there in the middle.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int i = 0; i < r.width; ++i)
        {
            ASSERT_EQ (pixels.getPixelColour (i, 0).getAlpha(), 0) << "top edge at " << i;
            ASSERT_EQ (pixels.getPixelColour (i, r.height - 1).getAlpha(), 0) << "bottom edge at " << i;
            ASSERT_EQ (pixels.getPixelColour (0, i).getAlpha(), 0) << "left edge at " << i;
            ASSERT_EQ (pixels.getPixelColour (r.width - 1, i).getAlpha(), 0) << "right edge at " << i;
        }
        EXPECT_EQ (pixels.getPixelColour (r.width / 2, r.height / 2).getAlpha(), 255);
    }
}

TEST (Resources, PhotographsStayUnderThreeMegabytes)
{
    int total = 0;
    for (const auto& r : resources())
        total += r.size;

    EXPECT_LT (total, 3 * 1024 * 1024);
}
