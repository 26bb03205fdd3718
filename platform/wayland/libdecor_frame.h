// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"
#include "platform/wayland/toplevel_sizing.h"

#include <functional>
#include <memory>
#include <string>

struct libdecor;
struct libdecor_frame;
struct libdecor_configuration;
struct wl_surface;

namespace platform {

struct LibdecorLibrary;

// A window's frame drawn on the client's side by libdecor, for compositors that
// draw none: the title bar with its buttons and the resize edges are subsurfaces
// of the window's surface, and the xdg_surface and xdg_toplevel are libdecor's.
// The window keeps its wl_surface and what it draws into it; every size here is
// that of its contents, in logical pixels. Destroying the frame takes the roles
// off the surface, which outlives it.
class LibdecorFrame {
public:
    struct Handlers {
        /// A configure: the proposed size (0 leaves it to the client) and state; returns the size taken.
        std::function<Size(Size proposed, ToplevelState state, Activation activation)> configure;
        /// The frame has taken the configure: the surface commits its picture at the size taken.
        std::function<void()> configured;
        /// The close button, or the compositor's close.
        std::function<void()> close;
        /// The decoration changed and waits for the surface to commit.
        std::function<void()> commit;
    };

    /// The surface's frame; null when libdecor makes none (its context has failed, or its plugin could not).
    static std::unique_ptr<LibdecorFrame> Decorate(
        const LibdecorLibrary& library, libdecor* context, wl_surface* surface, Handlers handlers);
    ~LibdecorFrame();
    LibdecorFrame(const LibdecorFrame&) = delete;
    LibdecorFrame& operator=(const LibdecorFrame&) = delete;

    void SetTitle(const std::string& utf8);
    void SetAppId(const std::string& app_id);
    /// Floats the frame above its parent's, as a dialog of it.
    void SetParent(const LibdecorFrame& parent);
    /// A dialog's size: neither resized nor maximised, and no minimise button.
    void SetFixedSize(Size size);
    /// The program chose a size of its own: the frame is drawn anew around it.
    void Resize(Size size);
    void SetMaximized(bool maximized);
    void SetMinimized();
    /// Asks for the first configure; the window appears with the commit that answers it.
    void Map();

private:
    LibdecorFrame(const LibdecorLibrary& library, Handlers handlers);

    static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    static void Close(libdecor_frame* frame, void* data);
    static void Commit(libdecor_frame* frame, void* data);
    void CommitState(Size size, libdecor_configuration* configuration);

    const LibdecorLibrary& m_library;
    Handlers m_handlers;
    libdecor_frame* m_frame;
    bool m_configured { false };
};

}
