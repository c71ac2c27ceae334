/*
 * Each step of the constructor needs the one before it: load the shared library, enter the module,
 * take its factory, find one audio effect class and one controller class, create and initialise
 * one of each, then connect them both ways. The first step that fails stores a message in error
 * and returns, so every later member stays null. The destructor undoes only the steps that were
 * reached, in reverse order. Callers check isLoaded before they touch the public pointers.
 */
#pragma once

// The built bundle reached with nothing but the VST3 SDK's interfaces, as a
// host of its own reaches it: the module's entry points, its factory, and an
// audio component joined to its edit controller through their connection
// points. Header only: test programs include it.

// The framework's headers first: the SDK's headers are wrapped in its
// warning guards.
#include <juce_core/juce_core.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <dlfcn.h>

#include <cstring>

namespace zev4test
{
    class BareVst3Plugin
    {
    public:
        explicit BareVst3Plugin (const juce::File& bundle)
        {
            using namespace Steinberg;
            // The library is looked for only in the x86_64 Linux layout, named after the bundle: a
            // bundle Foo.vst3 gives Contents/x86_64-linux/Foo.so.
            const auto so = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
            // RTLD_NOW resolves every symbol at load time, so a library with a missing symbol
            // fails here, and dlerror's message is kept as the error.
            library = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr)
            {
                error = dlerror();
                return;
            }

            // ModuleExit is optional. The destructor calls it only when it was found.
            auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
            moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit"));
            auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (library, "GetPluginFactory"));
            if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (library))
            {
                error = "the bundle has no VST3 entry points";
                return;
            }
            // Set only after ModuleEntry succeeds, so that ModuleExit is called even when a later
            // step fails, and never when entry itself failed.
            entered = true;

            factory = getFactory();
            if (factory == nullptr)
            {
                error = "the bundle made no factory";
                return;
            }

            TUID componentClass {}, controllerClass {};
            bool sawComponent = false, sawController = false;
            // Classes whose info cannot be read are skipped. If two classes share a category, the
            // one listed last wins, since each match overwrites the stored ID.
            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info;
                if (factory->getClassInfo (i, &info) != kResultOk)
                    continue;
                if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                {
                    std::memcpy (componentClass, info.cid, sizeof (TUID));
                    sawComponent = true;
                }
                else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                {
                    std::memcpy (controllerClass, info.cid, sizeof (TUID));
                    sawController = true;
                }
            }

            if (! sawComponent || ! sawController)
            {
                error = "the factory lists no audio component or no edit controller";
                return;
            }

            // Initialised with no host context. If creation succeeds but initialize fails,
            // component stays set, so the destructor still terminates and releases it.
            if (factory->createInstance (componentClass, Vst::IComponent::iid, (void**) &component) != kResultOk
                || component == nullptr || component->initialize (nullptr) != kResultOk)
            {
                error = "the factory made no working component";
                return;
            }

            // Same as for the component: a controller that fails initialize stays set and is
            // cleaned up by the destructor.
            if (factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller) != kResultOk
                || controller == nullptr || controller->initialize (nullptr) != kResultOk)
            {
                error = "the factory made no working edit controller";
                return;
            }

            // The controller learns the plug-in's parameters and programs
            // from the component, through the connection points.
            if (component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint) != kResultOk
                || controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint) != kResultOk)
            {
                error = "component and controller have no connection points";
                return;
            }
            // Both directions are needed, so that each side can send messages to the other.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        ~BareVst3Plugin()
        {
            // Disconnect only when both points exist. A single point that was obtained is still
            // released just below.
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            for (auto* point : { componentPoint, controllerPoint })
                if (point != nullptr)
                    point->release();
            // The controller is torn down before the component, the reverse of their creation
            // order. Both are released before the factory and the module exit.
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
            if (factory != nullptr)
                factory->release();
            // Module exit and dlclose come last, after every object made by the bundle is
            // released.
            if (entered && moduleExit != nullptr)
                moduleExit();
            if (library != nullptr)
                dlclose (library);
        }

        // True only when no step stored a message, so a partly built plug-in reports false.
        bool isLoaded() const noexcept { return error.isEmpty(); }

        juce::String error;
        Steinberg::IPluginFactory* factory = nullptr;
        Steinberg::Vst::IComponent* component = nullptr;
        Steinberg::Vst::IEditController* controller = nullptr;

    private:
        void* library = nullptr;
        bool (*moduleExit)() = nullptr;
        bool entered = false;
        Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
        Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;

        JUCE_DECLARE_NON_COPYABLE (BareVst3Plugin)
    };
}
