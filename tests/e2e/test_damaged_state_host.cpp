// Damaged component states restored by a host, as from a project file that
// took a bad byte: the host survives, and the plug-in ends up either restored
// from the intact part of the state or unchanged.
//
// A component state is the plug-in's own bytes followed by the VST3 wrapper's
// trailer: 8 zero bytes, the wrapper's private data, its size (8 bytes,
// little-endian) and "JUCEPrivateData". Each damaged state is restored by the
// project's host tool in a process of its own, so that a host that dies fails
// its case instead of ending the test program.
#include "engine/VarnokAudioProcessor.h"
#include "support/HostedPlugin.h"
#include "support/PluginStates.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <functional>

extern char** environ;

using namespace zev4test;

namespace
{
    constexpr char trailerMagic[] = "JUCEPrivateData";
    constexpr size_t magicSize = sizeof (trailerMagic) - 1;
    constexpr size_t sizeFieldSize = 8;

    // The component's bytes inside a host's state blob.
    juce::MemoryBlock componentStateFromHostBlob (const juce::MemoryBlock& blob)
    {
        juce::MemoryBlock bytes;
        if (auto wrapper = xmlFromBinary (blob))
            if (auto* component = wrapper->getChildByName ("IComponent"))
                bytes.fromBase64Encoding (component->getAllSubText());
        return bytes;
    }

    struct ComponentState
    {
        juce::MemoryBlock bytes;
        size_t pluginSize = 0; // the plug-in's own bytes, in front of the trailer

        size_t sizeFieldOffset() const { return bytes.getSize() - magicSize - sizeFieldSize; }
        // The most private data the block can hold: all of it in front of the
        // size field but the 8 zero bytes.
        size_t roomForPrivateData() const { return sizeFieldOffset() - 8; }
    };

    // A state as the built bundle writes it, with non-default settings.
    ComponentState realComponentState()
    {
        auto plugin = loadTestBundle (48000.0, 512);
        if (plugin == nullptr)
            return {};

        restoreThroughHost (*plugin, makeState (8, true, nonDefaultValues()));
        juce::MemoryBlock blob;
        plugin->getStateInformation (blob);

        ComponentState state { componentStateFromHostBlob (blob) };
        const auto* data = static_cast<const char*> (state.bytes.getData());
        if (state.bytes.getSize() < 8 + 8 + sizeFieldSize + magicSize)
            return {};

        // The plug-in's bytes are the framework's binary XML: magic, text
        // length, text, terminating zero.
        state.pluginSize = 8 + juce::ByteOrder::littleEndianInt (data + 4) + 1;
        return state;
    }

    void setSizeField (juce::MemoryBlock& bytes, size_t offset, juce::uint64 size)
    {
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
        bytes.copyFrom (&littleEndian, (int) offset, sizeof (littleEndian));
    }

    juce::uint64 sizeField (const juce::MemoryBlock& bytes, size_t offset)
    {
        juce::uint64 size = 0;
        std::memcpy (&size, static_cast<const char*> (bytes.getData()) + offset, sizeof (size));
        return juce::ByteOrder::swapIfBigEndian (size);
    }

    // The plug-in's own state as the in-process processor holds it after
    // reading these bytes (none: a new processor).
    std::unique_ptr<juce::XmlElement> processorStateAfterReading (const void* data, size_t size)
    {
        VarnokAudioProcessor processor;
        if (size > 0)
            processor.setStateInformation (data, (int) size);
        juce::MemoryBlock written;
        processor.getStateInformation (written);
        return xmlFromBinary (written);
    }

    // Runs a program to its end; returns why it failed (with what it
    // printed), or nothing when it exited with status 0. A program that
    // hangs fails too, after a limit no loaded machine comes near.
    juce::String runToTheEnd (const juce::StringArray& args)
    {
        std::vector<std::string> strings;
        for (const auto& a : args)
            strings.push_back (a.toStdString());
        std::vector<char*> argv;
        for (auto& s : strings)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        const juce::TemporaryFile output (".txt");
        const auto outputPath = output.getFile().getFullPathName().toStdString();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        pid_t pid = 0;
        const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
            return "cannot start " + args[0];

        int status = 0;
        bool hung = false;
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;
        for (;;)
        {
            const auto done = waitpid (pid, &status, WNOHANG);
            if (done == pid)
                break;
            if (done < 0 && errno != EINTR)
                return "lost the process of " + args[0];
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                hung = true;
                break;
            }
            juce::Thread::sleep (5);
        }

        juce::String failure;
        if (hung)
            failure = "it did not finish within two minutes";
        else if (WIFSIGNALED (status))
            failure = "it died from signal " + juce::String (WTERMSIG (status))
                      + " (" + juce::String (strsignal (WTERMSIG (status))) + ")";
        else if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            failure = "it exited with status " + juce::String (WEXITSTATUS (status));
        else
            return {};

        return failure + "; it printed:\n" + output.getFile().loadFileAsString();
    }

    struct HostRun
    {
        juce::String failure; // empty when the host survived and saved its state
        std::unique_ptr<juce::XmlElement> pluginState;
    };

    // A host restoring the component state in a process of its own, then
    // saving its project again.
    HostRun restoreInHostProcess (const juce::MemoryBlock& componentState)
    {
        const juce::TemporaryFile project (".state"), saved (".state");
        const auto blob = wrapForHost (componentState);
        project.getFile().replaceWithData (blob.getData(), blob.getSize());

        HostRun run;
        run.failure = runToTheEnd ({ ZEV4_HOST_TOOL, juce::File (ZEV4_TEST_BUNDLE).getFullPathName(),
                                     "--load-state", project.getFile().getFullPathName(),
                                     "--save-state", saved.getFile().getFullPathName(),
                                     "--seconds", "0.01", "--quiet" });
        if (run.failure.isNotEmpty())
        {
            run.failure = "the host failed: " + run.failure;
            return run;
        }

        juce::MemoryBlock savedBlob;
        saved.getFile().loadFileAsData (savedBlob);
        run.pluginState = xmlFromBinary (componentStateFromHostBlob (savedBlob));
        if (run.pluginState == nullptr)
            run.failure = "the host saved no plug-in state";
        return run;
    }

    enum class Outcome { restored, unchanged, either };

    struct Damage
    {
        juce::String name;
        juce::MemoryBlock bytes;
        Outcome outcome = Outcome::either;
    };

    // Restores each damaged state in a host of its own. Restored means the
    // state the plug-in's reader makes of the plug-in's part of the damaged
    // bytes (the intact state when only the trailer is damaged); unchanged,
    // no state restored at all.
    void expectEachSurvives (const ComponentState& intact, const std::vector<Damage>& cases)
    {
        const auto unchanged = processorStateAfterReading (nullptr, 0);
        const auto restored = processorStateAfterReading (intact.bytes.getData(), intact.pluginSize);
        ASSERT_FALSE (restored->isEquivalentTo (unchanged.get(), false)) << "the intact state restores nothing new";

        const auto control = restoreInHostProcess (intact.bytes);
        ASSERT_TRUE (control.failure.isEmpty()) << control.failure;
        ASSERT_TRUE (control.pluginState->isEquivalentTo (restored.get(), false)) << "the intact state does not restore";

        for (const auto& damage : cases)
        {
            SCOPED_TRACE (damage.name);
            const auto run = restoreInHostProcess (damage.bytes);
            if (run.failure.isNotEmpty())
            {
                ADD_FAILURE() << run.failure;
                continue;
            }

            const auto expected = processorStateAfterReading (damage.bytes.getData(),
                                                              juce::jmin (intact.pluginSize, damage.bytes.getSize()));
            const bool isRestored = run.pluginState->isEquivalentTo (expected.get(), false);
            const bool isUnchanged = run.pluginState->isEquivalentTo (unchanged.get(), false);

            if (damage.outcome == Outcome::restored)
                EXPECT_TRUE (isRestored) << "not restored:\n" << run.pluginState->toString();
            else if (damage.outcome == Outcome::unchanged)
                EXPECT_TRUE (isUnchanged) << "not unchanged:\n" << run.pluginState->toString();
            else
                EXPECT_TRUE (isRestored || isUnchanged)
                    << "the plug-in holds neither the restored nor its earlier state:\n" << run.pluginState->toString();
        }
    }

    class DamagedComponentState : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            intact = realComponentState();
            ASSERT_GT (intact.pluginSize, 8u);
            const auto* data = static_cast<const char*> (intact.bytes.getData());
            ASSERT_EQ (std::memcmp (data + intact.bytes.getSize() - magicSize, trailerMagic, magicSize), 0);
            ASSERT_EQ (intact.pluginSize + 8 + sizeField (intact.bytes, intact.sizeFieldOffset()), intact.sizeFieldOffset())
                << "the trailer is not laid out as expected";
        }

        Damage damaged (const juce::String& name, const std::function<void (juce::MemoryBlock&)>& edit,
                        Outcome outcome = Outcome::either) const
        {
            Damage d { name, intact.bytes, outcome };
            edit (d.bytes);
            return d;
        }

        ComponentState intact;
    };
}

// A size that does not fit inside the block counts as no trailer: the whole
// block goes to the plug-in's reader, which finds its intact state in front.
TEST_F (DamagedComponentState, TrailerSizeFieldOutOfRangeOrWrong)
{
    const auto field = intact.sizeFieldOffset();
    const auto trueSize = sizeField (intact.bytes, field);
    const auto room = (juce::uint64) intact.roomForPrivateData();

    std::vector<Damage> cases;
    for (int bit : { 24, 32, 63 })
        cases.push_back (damaged ("bit " + juce::String (bit) + " set",
                                  [&] (auto& b) { setSizeField (b, field, trueSize | (juce::uint64 (1) << bit)); },
                                  Outcome::restored));

    struct Size { const char* name; juce::uint64 size; Outcome outcome; };
    const Size sizes[] = {
        // Fits: the wrapper cuts the plug-in's bytes short by one byte, the
        // text's terminating zero, which its reader does not need.
        { "one larger than the private data", trueSize + 1, Outcome::restored },
        // Fits: the private data is taken as empty and stays with the plug-in's bytes.
        { "zero", 0, Outcome::restored },
        // Fits: nothing is left for the plug-in.
        { "all the room in the block", room, Outcome::unchanged },
        { "one larger than the room in the block", room + 1, Outcome::restored },
        { "the whole block", (juce::uint64) intact.bytes.getSize(), Outcome::restored },
        { "all bits set", ~juce::uint64 (0), Outcome::restored },
    };
    for (const auto& s : sizes)
        cases.push_back (damaged (s.name, [&] (auto& b) { setSizeField (b, field, s.size); }, s.outcome));

    expectEachSurvives (intact, cases);
}

TEST_F (DamagedComponentState, SingleBitFlipsAnywhereAndInTheTrailer)
{
    juce::Random random (20240611);
    std::vector<Damage> cases;
    const auto addFlip = [&] (size_t from)
    {
        const auto byte = from + (size_t) random.nextInt ((int) (intact.bytes.getSize() - from));
        const auto bit = random.nextInt (8);
        cases.push_back (damaged ("bit " + juce::String (bit) + " of byte " + juce::String (byte),
                                  [=] (auto& b) { b[byte] = (char) (b[byte] ^ (1 << bit)); }));
    };

    for (int i = 0; i < 40; ++i)
        addFlip (0);
    for (int i = 0; i < 40; ++i)
        addFlip (intact.pluginSize);

    expectEachSurvives (intact, cases);
}

TEST_F (DamagedComponentState, CutAtEveryLengthInsideTheTrailer)
{
    std::vector<Damage> cases;
    for (auto length = intact.pluginSize; length < intact.bytes.getSize(); ++length)
        cases.push_back (damaged ("cut to " + juce::String (length) + " bytes",
                                  [=] (auto& b) { b.setSize (length); }));

    expectEachSurvives (intact, cases);
}
