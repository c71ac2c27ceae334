/*
 * Synthesises pointer clicks through the XTEST extension and reads top-level window geometry back
 * from the X server. Impl holds one display connection and the two XTEST entry points found with
 * dlsym. Every public method first checks that the connection exists, and click also needs both
 * entry points. whyUnavailable reports a missing display before a missing library, and isAvailable
 * is simply an empty reason. Window lists and bounds are queried from the server on each call, so
 * they reflect the screen at that moment.
 */
#include "support/XPointer.h"

#include "XConnection.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

#include <memory>

namespace zev4test
{
    // Members start in declaration order, so library is already loaded when the fakeMotion and
    // fakeButton initialisers look their symbols up.
    struct XPointer::Impl
    {
        using FakeMotion = int (*) (Display*, int, int, int, unsigned long);
        using FakeButton = int (*) (Display*, unsigned int, Bool, unsigned long);

        // Before the connection, so that it is unloaded after the display
        // that holds XTEST's hooks is closed.
        std::unique_ptr<void, int (*) (void*)> library { dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL), dlclose };
        const zev4host::XConnection connection;
        Display* const display = connection.get();
        // When dlopen failed, the lookups are skipped and both pointers stay null. A symbol absent
        // from a loaded library also gives null, and whyUnavailable reports either case.
        FakeMotion fakeMotion = library != nullptr ? (FakeMotion) dlsym (library.get(), "XTestFakeMotionEvent") : nullptr;
        FakeButton fakeButton = library != nullptr ? (FakeButton) dlsym (library.get(), "XTestFakeButtonEvent") : nullptr;
    };

    XPointer::XPointer() : impl (new Impl()) {}
    // impl is a raw owning pointer, and the class is non-copyable, so this destructor is its only
    // deleter.
    XPointer::~XPointer() { delete impl; }

    bool XPointer::isAvailable() const
    {
        return whyUnavailable().isEmpty();
    }

    juce::String XPointer::whyUnavailable() const
    {
        if (impl->display == nullptr)
            return zev4host::XConnection::failureMessage();

        if (impl->fakeMotion == nullptr || impl->fakeButton == nullptr)
            return "could not load XTEST's library, libXtst.so.6";

        return {};
    }

    void XPointer::click (juce::Point<int> screenPosition, unsigned int button)
    {
        if (! isAvailable())
            return;

        // The pointer is moved and the request queue is flushed with XSync before the press, so
        // the server has placed the pointer and the button events go to the window under the new
        // position.
        impl->fakeMotion (impl->display, DefaultScreen (impl->display), screenPosition.x, screenPosition.y, CurrentTime);
        XSync (impl->display, False);
        // Press and release are sent back to back. The following XSync makes sure both have
        // reached the server before click returns.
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

        // A zero return means the query failed. Then nothing is freed and the empty result is
        // returned.
        if (XQueryTree (impl->display, DefaultRootWindow (impl->display), &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;

                // Children that are unmapped or unviewable are skipped. So is any window that
                // disappeared after the tree query, for which XGetWindowAttributes returns zero.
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
        // Translating the window's own origin into root coordinates gives its position on the
        // screen. The attributes' x and y are relative to the parent window instead.
        XTranslateCoordinates (impl->display, (::Window) window, DefaultRootWindow (impl->display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }
}
