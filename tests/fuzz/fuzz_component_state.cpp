// libFuzzer target: arbitrary bytes handed to the built bundle's
// IComponent::setState, as a host restoring a damaged or hostile project
// would. Unlike the state reader's fuzzer this takes the whole path a host
// takes: the VST3 factory, JUCE's VST3 wrapper with its private-data trailer,
// then the plug-in's own reader.
//
// Besides crashes and AddressSanitizer reports it stops when the component
// saves no state after the restore, as a host saving its project asks for.

#include "BundleComponent.h"

#include <cstdint>
#include <limits>

// The entry points libFuzzer looks for.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
    const zev4fuzz::BundleComponentFactory& bundle()
    {
        static const zev4fuzz::BundleComponentFactory factory (ZEV4_FUZZ_BUNDLE_LIBRARY);
        return factory;
    }

    void restoreAndSave (const std::uint8_t* data, std::size_t size)
    {
        auto* component = bundle().create();
        zev4fuzz::restore (*component, data, size);

        std::vector<char> saved;
        if (! zev4fuzz::save (*component, saved))
            zev4fuzz::fail ("zev4_fuzz_component_state: no state saved after the restore");

        component->terminate();
        component->release();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // One component lives for the whole run, as in a host with the plug-in
    // in its project: the framework inside the bundle (its message thread and
    // singletons) then starts once, not once per input, and is not counted as
    // a leak of the first input. Never released: at exit the bundle's statics
    // may already be gone.
    static auto* const resident = bundle().create();
    (void) resident;
    restoreAndSave (nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<Steinberg::int32>::max())
        return 0;

    restoreAndSave (data, size);
    return 0;
}
