#pragma once

// The built bundle's audio component, reached as a host reaches it: dlopen,
// the VST3 entry points and factory. For the component-state fuzzer and the
// program that writes its seeds from real component states.

// The framework's headers first: the SDK's headers are wrapped in its
// warning guards.
#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zev4fuzz
{
    [[noreturn]] inline void fail (const char* what)
    {
        std::fprintf (stderr, "%s\n", what);
        std::abort();
    }

    class BundleComponentFactory
    {
    public:
        // Loads the bundle's library for good: the framework inside it may
        // still run threads at exit.
        explicit BundleComponentFactory (const char* libraryPath)
        {
            using namespace Steinberg;
            void* library = dlopen (libraryPath, RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr)
                fail (dlerror());

            auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
            auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));
            if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (library))
                fail ("the bundle has no VST3 entry points");

            factory = getFactory();
            if (factory == nullptr)
                fail ("the bundle made no factory");

            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info;
                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                {
                    std::memcpy (componentClass, info.cid, sizeof (TUID));
                    return;
                }
            }
            fail ("the bundle has no audio component");
        }

        // A new component, initialised without a host context; the caller
        // terminates and releases it.
        Steinberg::Vst::IComponent* create() const
        {
            using namespace Steinberg;
            Vst::IComponent* component = nullptr;
            if (factory->createInstance (componentClass, Vst::IComponent::iid, (void**) &component) != kResultOk
                || component == nullptr)
                fail ("the factory made no component");
            if (component->initialize (nullptr) != kResultOk)
                fail ("the component did not initialise");
            return component;
        }

    private:
        Steinberg::IPluginFactory* factory = nullptr;
        Steinberg::TUID componentClass {};
    };

    // Hands the bytes to the component's setState through Steinberg's memory
    // stream, as a host hands over a project's chunk.
    inline void restore (Steinberg::Vst::IComponent& component, const void* data, std::size_t size)
    {
        auto* in = new Steinberg::MemoryStream (const_cast<void*> (data), (Steinberg::TSize) size);
        component.setState (in);
        in->release();
    }

    // The component's state, as a host saving its project gets it; false
    // when the component saves none.
    inline bool save (Steinberg::Vst::IComponent& component, std::vector<char>& state)
    {
        auto* out = new Steinberg::MemoryStream();
        const bool saved = component.getState (out) == Steinberg::kResultOk;
        state.assign (out->getData(), out->getData() + out->getSize());
        out->release();
        return saved;
    }
}
