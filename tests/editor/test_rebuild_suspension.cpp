// Every rebuild outside the host's preparation runs with block processing
// suspended, and processing comes back afterwards on every way out: also when
// the rebuild fails and leaves by an exception.
#include "support/HeaderTestSupport.h"
#include "support/PluginStates.h"

#include "engine/ScopedSuspension.h"

#include <functional>
#include <stdexcept>

using namespace zev4test;

TEST (ScopedSuspension, SuspendsForItsLifetimeAndResumesAfterAnException)
{
    VarnokAudioProcessor p;
    {
        const ScopedSuspension suspension (p);
        EXPECT_TRUE (p.isSuspended());
    }
    EXPECT_FALSE (p.isSuspended());

    try
    {
        const ScopedSuspension suspension (p);
        throw std::runtime_error ("rebuild failed");
    }
    catch (const std::runtime_error&) {}
    EXPECT_FALSE (p.isSuspended());
}

// An inner guard must not let the audio thread in while the outer one's
// rebuild still runs.
TEST (ScopedSuspension, AnInnerGuardLeavesResumingToTheOuterOne)
{
    VarnokAudioProcessor p;
    {
        const ScopedSuspension outer (p);
        {
            const ScopedSuspension inner (p);
        }
        EXPECT_TRUE (p.isSuspended());
    }
    EXPECT_FALSE (p.isSuspended());
}

//==============================================================================
namespace
{
    // A host whose answer to the new latency fails: the rebuild, which tells
    // it, leaves by that exception.
    struct FailingHost : juce::AudioProcessorListener
    {
        explicit FailingHost (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~FailingHost() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;
            toldWhileSuspended = processor.isSuspended();
            throw std::runtime_error ("host failed");
        }

        juce::AudioProcessor& processor;
        bool toldWhileSuspended = false;
    };

    struct FailingRebuildCase
    {
        const char* what;
        int startFactor;
        std::function<void (VarnokAudioProcessor&, VarnokEQEditor&)> rebuild; // changes the latency
    };

    [[maybe_unused]] void PrintTo (const FailingRebuildCase& c, std::ostream* os) { *os << c.what; }
}

class FailingRebuildTest : public HeaderEditorTest,
                           public ::testing::WithParamInterface<FailingRebuildCase> {};

TEST_P (FailingRebuildTest, LeavesProcessingResumed)
{
    const auto& c = GetParam();
    editor->stopTimer();
    processor.osFactor = c.startFactor;
    processor.rebuildProcessing();

    FailingHost host (processor);
    EXPECT_THROW (c.rebuild (processor, *editor), std::runtime_error);
    EXPECT_TRUE (host.toldWhileSuspended);
    EXPECT_FALSE (processor.isSuspended());
}

INSTANTIATE_TEST_SUITE_P (Callers, FailingRebuildTest, ::testing::Values (
    FailingRebuildCase { "state restore", 1, [] (VarnokAudioProcessor& p, VarnokEQEditor&)
    {
        const auto state = makeState (8, true);
        p.setStateInformation (state.getData(), (int) state.getSize());
    } },
    FailingRebuildCase { "oversampling menu", 1, [] (VarnokAudioProcessor&, VarnokEQEditor& e) { e.oversamplingMenuResult (208); } },
    FailingRebuildCase { "quality menu", 8, [] (VarnokAudioProcessor&, VarnokEQEditor& e) { e.setupMenuResult (102); } }));
