// SPDX-License-Identifier: MIT
#pragma once

// libdecor, taken with dlopen only when a compositor draws no frames of its own:
// on X11 and under a compositor with server-side decorations it is never mapped,
// nor its plugin with cairo and pango behind it. The header gives the types; every
// function is called through this table.

#include <libdecor.h>

#include <string>

namespace platform {

struct LibdecorLibrary {
#define ZOOM_LIBDECOR_FUNCTIONS(X)                                                                           \
    X(libdecor_new)                                                                                          \
    X(libdecor_unref)                                                                                        \
    X(libdecor_decorate)                                                                                     \
    X(libdecor_frame_unref)                                                                                  \
    X(libdecor_frame_set_parent)                                                                             \
    X(libdecor_frame_set_title)                                                                              \
    X(libdecor_frame_set_app_id)                                                                             \
    X(libdecor_frame_unset_capabilities)                                                                     \
    X(libdecor_frame_set_min_content_size)                                                                   \
    X(libdecor_frame_set_max_content_size)                                                                   \
    X(libdecor_frame_commit)                                                                                 \
    X(libdecor_frame_set_minimized)                                                                          \
    X(libdecor_frame_set_maximized)                                                                          \
    X(libdecor_frame_unset_maximized)                                                                        \
    X(libdecor_frame_map)                                                                                    \
    X(libdecor_state_new)                                                                                    \
    X(libdecor_state_free)                                                                                   \
    X(libdecor_configuration_get_content_size)                                                               \
    X(libdecor_configuration_get_window_state)

// A declaration's name cannot take parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZOOM_LIBDECOR_MEMBER(name) decltype(&::name) name = nullptr;
    ZOOM_LIBDECOR_FUNCTIONS(ZOOM_LIBDECOR_MEMBER)
#undef ZOOM_LIBDECOR_MEMBER

    /// The library, loaded on the first call and kept for the process (its plugin
    /// brings glib, which cannot be unloaded); null, saying why, when it cannot be.
    static const LibdecorLibrary* Get(std::string& failure);
    /// Whether libdecor has a plugin of its own loaded (libdecor-cairo.so and the like) to
    /// draw frames with. Without one it says so in its own words and maps windows bare:
    /// no title bar and no button to close them by.
    static bool PluginLoaded();
};

}
