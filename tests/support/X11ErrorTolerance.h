#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

// The framework installs its own X error handler only in stand-alone applications; a test executable is
// none, so Xlib's default handler would end the process on the first harmless error (a bare X server
// without a window manager lacks atoms such as _NET_WM_WINDOW_TYPE that the framework sets on new
// windows). This installs a handler that ignores X errors, as the framework's own does. Elsewhere there
// is no X server to err.
inline void tolerateX11Errors()
{
#if JUCE_LINUX
    using Handler = int (*)(void*, void*);
    using SetErrorHandler = Handler (*)(Handler);
    static bool installed = false;
    if (installed)
        return;
    if (auto* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler")))
        {
            setHandler([](void*, void*) { return 0; });
            installed = true;
        }
#endif
}
