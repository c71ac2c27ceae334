#include "support/XPointer.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

namespace zev4test
{
    struct XPointer::Impl
    {
        using FakeMotion = int (*) (Display*, int, int, int, unsigned long);
        using FakeButton = int (*) (Display*, unsigned int, Bool, unsigned long);

        Display* display = XOpenDisplay (nullptr);
        void* library = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        FakeMotion fakeMotion = library != nullptr ? (FakeMotion) dlsym (library, "XTestFakeMotionEvent") : nullptr;
        FakeButton fakeButton = library != nullptr ? (FakeButton) dlsym (library, "XTestFakeButtonEvent") : nullptr;

        ~Impl()
        {
            if (display != nullptr)
                XCloseDisplay (display);

            if (library != nullptr)
                dlclose (library);
        }
    };

    XPointer::XPointer() : impl (new Impl()) {}
    XPointer::~XPointer() { delete impl; }

    bool XPointer::isAvailable() const noexcept
    {
        return impl->display != nullptr && impl->fakeMotion != nullptr && impl->fakeButton != nullptr;
    }

    void XPointer::click (juce::Point<int> screenPosition, unsigned int button)
    {
        if (! isAvailable())
            return;

        impl->fakeMotion (impl->display, DefaultScreen (impl->display), screenPosition.x, screenPosition.y, CurrentTime);
        XSync (impl->display, False);
        impl->fakeButton (impl->display, button, True, CurrentTime);
        impl->fakeButton (impl->display, button, False, CurrentTime);
        XSync (impl->display, False);
    }

    std::vector<unsigned long> XPointer::viewableTopLevelWindows() const
    {
        std::vector<unsigned long> result;

        if (impl->display == nullptr)
            return result;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (impl->display, DefaultRootWindow (impl->display), &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;

                if (XGetWindowAttributes (impl->display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                    result.push_back (children[i]);
            }

            XFree (children);
        }

        return result;
    }

    juce::Rectangle<int> XPointer::screenBoundsOf (unsigned long window) const
    {
        if (impl->display == nullptr)
            return {};

        XWindowAttributes attributes;

        if (XGetWindowAttributes (impl->display, (::Window) window, &attributes) == 0)
            return {};

        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates (impl->display, (::Window) window, DefaultRootWindow (impl->display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }
}
