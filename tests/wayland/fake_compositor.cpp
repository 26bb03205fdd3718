// SPDX-License-Identifier: MIT
#include "tests/wayland/fake_compositor.h"

#include "xdg-decoration-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace test_support {

namespace {

    // Maps a resource back to its compositor; valid only for resources whose user data was set to
    // the compositor (the compositor, wm_base, seat, xdg_surface, toplevel and keyboard ones), not
    // for wl_surface, whose user data is a Surface.
    FakeCompositor* Self(wl_resource* resource)
    {
        return static_cast<FakeCompositor*>(wl_resource_get_user_data(resource));
    }

    // Shared destroy and release handler: destroying the resource also runs any destructor
    // callback given at wl_resource_set_implementation, which is how the tracked pointers get
    // cleared.
    void Destroy(wl_client*, wl_resource* resource)
    {
        wl_resource_destroy(resource);
    }

    // Requests that change nothing the tests read.
    const struct wl_region_interface k_region {
        .destroy = Destroy, .add = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
        .subtract = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
    };

    // The mode the client asks for is ignored; each decoration is told server-side once, when it
    // is made.
    const struct zxdg_toplevel_decoration_v1_interface k_decoration {
        .destroy = Destroy, .set_mode = [](wl_client*, wl_resource*, uint32_t) {},
        .unset_mode = [](wl_client*, wl_resource*) {},
    };

    const struct xdg_toplevel_interface k_toplevel {
        .destroy = Destroy, .set_parent = [](wl_client*, wl_resource*, wl_resource*) {},
        .set_title = [](wl_client*, wl_resource*, const char*) {},
        .set_app_id = [](wl_client*, wl_resource*, const char*) {},
        .show_window_menu = [](wl_client*, wl_resource*, wl_resource*, uint32_t, int32_t, int32_t) {},
        .move = [](wl_client*, wl_resource*, wl_resource*, uint32_t) {},
        .resize = [](wl_client*, wl_resource*, wl_resource*, uint32_t, uint32_t) {},
        .set_max_size = [](wl_client*, wl_resource*, int32_t, int32_t) {},
        .set_min_size = [](wl_client*, wl_resource*, int32_t, int32_t) {},
        .set_maximized = [](wl_client*, wl_resource*) {}, .unset_maximized = [](wl_client*, wl_resource*) {},
        .set_fullscreen = [](wl_client*, wl_resource*, wl_resource*) {},
        .unset_fullscreen = [](wl_client*, wl_resource*) {}, .set_minimized = [](wl_client*, wl_resource*) {},
    };

}

// A surface's pending state, applied at its commit.
struct FakeCompositor::Surface {
    // Lets the static commit handler, which sees only the resource, reach the member Commit.
    FakeCompositor* compositor;
    wl_resource* resource;
    // Attached since the last commit; the commit takes it and sets this back to nullptr, so a
    // commit with no new attach counts nothing.
    wl_resource* buffer { nullptr };
    // Held until another buffer is committed, and only then released to the client.
    wl_resource* committed { nullptr };
    // Not reset at commit, so a scale set once stays with every later buffer.
    int32_t scale { 1 };
    // Answered and destroyed at the next commit; callbacks still waiting when the surface goes are
    // destroyed unanswered.
    std::vector<wl_resource*> frames;
};

FakeCompositor::FakeCompositor(const Options& options)
    : m_options(options)
{
    // mkdtemp fills in the six X's in place, so the template has to be a writable array.
    char dir[] = "/tmp/zoom-fake-compositor-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("cannot make a folder for the socket");
    m_dir = dir;
    m_socket_path = m_dir + "/wayland-fake";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds, and the address was zeroed, so the path
    // always ends in a terminator.
    m_socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    // The socket is made here and handed over by descriptor, so it lives in the private directory
    // rather than where libwayland would name it.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on " + m_socket_path);
    m_display = wl_display_create();
    if (!m_display || wl_display_add_socket_fd(m_display, fd) != 0)
        throw std::runtime_error("cannot serve " + m_socket_path);
    wl_display_init_shm(m_display);
    // Each global carries this compositor as its data, so its bind function reaches the instance;
    // a client binds at most the version given here.
    wl_global_create(m_display, &wl_compositor_interface, 4, this, BindCompositor);
    wl_global_create(m_display, &xdg_wm_base_interface, 2, this, BindWmBase);
    wl_global_create(m_display, &zxdg_decoration_manager_v1_interface, 1, this, BindDecorationManager);
    wl_global_create(m_display, &wl_output_interface, 2, this, BindOutput);
    wl_global_create(m_display, &wl_seat_interface, 5, this, BindSeat);
}

FakeCompositor::~FakeCompositor()
{
    // Clients go first so that their resources' destructors, which write to this object's pointers
    // and keyboard list, run while it is still whole.
    wl_display_destroy_clients(m_display);
    wl_display_destroy(m_display);
    // The socket file goes before the directory, since rmdir removes only an empty one.
    unlink(m_socket_path.c_str());
    rmdir(m_dir.c_str());
}

bool FakeCompositor::RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    // The condition is checked before each round, so one that already holds returns true at once
    // without serving.
    auto deadline = std::chrono::steady_clock::now() + patience;
    wl_event_loop* loop = wl_display_get_event_loop(m_display);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Events the test queued (configure, close, keys) are flushed before waiting, or the
        // client would never see them.
        wl_display_flush_clients(m_display);
        // Each round waits at most 10 ms, so the deadline is noticed within about that; 60 s of
        // patience is some 6000 idle rounds.
        wl_event_loop_dispatch(loop, 10);
    }
    // Events sent by handlers in the last round still go out when the condition now holds.
    wl_display_flush_clients(m_display);
    return true;
}

void FakeCompositor::Configure(Size proposed)
{
    // Before get_toplevel there is nothing to configure, and the call does nothing.
    if (!m_toplevel)
        return;
    wl_array states;
    wl_array_init(&states);
    *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) = XDG_TOPLEVEL_STATE_ACTIVATED;
    xdg_toplevel_send_configure(m_toplevel, proposed.width, proposed.height, &states);
    wl_array_release(&states);
    // The toplevel's configure takes effect only with this xdg_surface configure that follows it;
    // the serial is never checked, as ack_configure is ignored.
    xdg_surface_send_configure(m_xdg_surface, wl_display_next_serial(m_display));
}

void FakeCompositor::Close()
{
    // The close is only queued here; RunUntil's flush delivers it.
    if (m_toplevel)
        xdg_toplevel_send_close(m_toplevel);
}

void FakeCompositor::Focus()
{
    wl_array keys;
    wl_array_init(&keys);
    for (wl_resource* keyboard : m_keyboards) {
        // Enter names a surface, which has to belong to the keyboard's client; with no surface, no
        // keyboard gets focus. The key array is empty.
        if (m_surface && wl_resource_get_client(keyboard) == wl_resource_get_client(m_surface))
            wl_keyboard_send_enter(keyboard, wl_display_next_serial(m_display), m_surface, &keys);
    }
    wl_array_release(&keys);
}

// Every keyboard gets the key, focused or not, at time 0 with a fresh serial.
void FakeCompositor::Key(uint32_t evdev_key, bool pressed)
{
    for (wl_resource* keyboard : m_keyboards) {
        wl_keyboard_send_key(keyboard, wl_display_next_serial(m_display), 0, evdev_key,
            pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }
}

void FakeCompositor::BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    static const struct wl_compositor_interface k_compositor {
        .create_surface =
            [](wl_client* client, wl_resource* resource, uint32_t id) {
                // The surface takes the version of the wl_compositor the client bound, at most 4.
                Self(resource)->CreateSurface(client, wl_resource_get_version(resource), id);
            },
        .create_region = [](wl_client* client, wl_resource* resource, uint32_t id) {
            wl_resource* region
                = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(resource), id);
            // Regions hold no state, since nothing the tests read depends on them.
            wl_resource_set_implementation(region, &k_region, nullptr, nullptr);
        },
    };
    wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, int(version), id);
    wl_resource_set_implementation(resource, &k_compositor, data, nullptr);
}

void FakeCompositor::CreateSurface(wl_client* client, uint32_t version, uint32_t id)
{
    static const struct wl_surface_interface k_surface {
        .destroy = Destroy,
        .attach
            = [](wl_client*, wl_resource* resource, wl_resource* buffer, int32_t,
                  int32_t) { static_cast<Surface*>(wl_resource_get_user_data(resource))->buffer = buffer; },
        .damage = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
        .frame =
            [](wl_client* client, wl_resource* resource, uint32_t id) {
                wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
                // wl_callback has no requests, so it needs no implementation.
                wl_resource_set_implementation(callback, nullptr, nullptr, nullptr);
                static_cast<Surface*>(wl_resource_get_user_data(resource))->frames.push_back(callback);
            },
        .set_opaque_region = [](wl_client*, wl_resource*, wl_resource*) {},
        .set_input_region = [](wl_client*, wl_resource*, wl_resource*) {},
        .commit =
            [](wl_client*, wl_resource* resource) {
                auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
                surface->compositor->Commit(*surface);
            },
        .set_buffer_transform = [](wl_client*, wl_resource*, int32_t) {},
        .set_buffer_scale =
            [](wl_client*, wl_resource* resource, int32_t scale) {
                // Stored as sent, unchecked, so the test reads back exactly what the client chose.
                static_cast<Surface*>(wl_resource_get_user_data(resource))->scale = scale;
            },
        .damage_buffer = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
        .offset = [](wl_client*, wl_resource*, int32_t, int32_t) {},
    };
    wl_resource* resource = wl_resource_create(client, &wl_surface_interface, int(version), id);
    // One Surface per wl_surface, owned by the resource and deleted in its destructor below.
    auto* surface = new Surface { .compositor = this, .resource = resource, .frames = {} };
    wl_resource_set_implementation(resource, &k_surface, surface, [](wl_resource* resource) {
        auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
        // Clears the tracked surface only when it is this one, so Focus never names a destroyed
        // resource.
        if (surface->compositor->m_surface == resource)
            surface->compositor->m_surface = nullptr;
        for (wl_resource* callback : surface->frames)
            wl_resource_destroy(callback);
        delete surface;
    });
}

void FakeCompositor::Commit(Surface& surface)
{
    // Only a commit with a freshly attached buffer touches the buffer state; frame callbacks below
    // are answered at every commit.
    if (surface.buffer) {
        // Only shared-memory buffers are counted and measured; any other buffer still becomes the
        // committed one.
        if (wl_shm_buffer* shm = wl_shm_buffer_get(surface.buffer)) {
            // Sizes are in buffer pixels: at scale 10 a window of 50 x 49 logical pixels reads as
            // 500 x 490.
            m_last_buffer = { wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm) };
            m_last_buffer_scale = surface.scale;
            ++m_commits;
        }
        // The one before is read no more.
        if (surface.committed && surface.committed != surface.buffer)
            wl_buffer_send_release(surface.committed);
        surface.committed = surface.buffer;
        surface.buffer = nullptr;
    }
    for (wl_resource* callback : surface.frames) {
        // Callbacks are one-shot: done with time 0, then destroyed.
        wl_callback_send_done(callback, 0);
        wl_resource_destroy(callback);
    }
    surface.frames.clear();
}

void FakeCompositor::BindWmBase(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    static const struct xdg_surface_interface k_xdg_surface {
        .destroy = Destroy,
        .get_toplevel =
            [](wl_client* client, wl_resource* resource, uint32_t id) {
                FakeCompositor* self = Self(resource);
                wl_resource* toplevel = wl_resource_create(
                    client, &xdg_toplevel_interface, wl_resource_get_version(resource), id);
                // Only the latest toplevel is tracked; a destroyed one clears the pointer only if
                // it is still the tracked one.
                wl_resource_set_implementation(toplevel, &k_toplevel, self, [](wl_resource* toplevel) {
                    if (Self(toplevel)->m_toplevel == toplevel)
                        Self(toplevel)->m_toplevel = nullptr;
                });
                self->m_toplevel = toplevel;
                self->m_xdg_surface = resource;
                // The first configure goes out at once, and the client waits for it before it
                // commits a buffer.
                self->Configure({ 0, 0 });
            },
        .get_popup = [](wl_client*, wl_resource*, uint32_t, wl_resource*, wl_resource*) {},
        .set_window_geometry = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
        .ack_configure = [](wl_client*, wl_resource*, uint32_t) {},
    };
    static const struct xdg_wm_base_interface k_wm_base {
        .destroy = Destroy, .create_positioner = [](wl_client*, wl_resource*, uint32_t) {},
        .get_xdg_surface =
            [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface) {
                FakeCompositor* self = Self(resource);
                wl_resource* xdg_surface = wl_resource_create(
                    client, &xdg_surface_interface, wl_resource_get_version(resource), id);
                wl_resource_set_implementation(
                    xdg_surface, &k_xdg_surface, self, [](wl_resource* xdg_surface) {
                        if (Self(xdg_surface)->m_xdg_surface == xdg_surface)
                            Self(xdg_surface)->m_xdg_surface = nullptr;
                    });
                // The role's wl_surface becomes the one Focus gives the keyboard to.
                self->m_surface = surface;
            },
        .pong = [](wl_client*, wl_resource*, uint32_t) {},
    };
    wl_resource* resource = wl_resource_create(client, &xdg_wm_base_interface, int(version), id);
    wl_resource_set_implementation(resource, &k_wm_base, data, nullptr);
}

void FakeCompositor::BindDecorationManager(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    static const struct zxdg_decoration_manager_v1_interface k_manager {
        .destroy = Destroy,
        .get_toplevel_decoration = [](wl_client* client, wl_resource* resource, uint32_t id, wl_resource*) {
            wl_resource* decoration = wl_resource_create(
                client, &zxdg_toplevel_decoration_v1_interface, wl_resource_get_version(resource), id);
            wl_resource_set_implementation(decoration, &k_decoration, nullptr, nullptr);
            zxdg_toplevel_decoration_v1_send_configure(
                decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        },
    };
    wl_resource* resource
        = wl_resource_create(client, &zxdg_decoration_manager_v1_interface, int(version), id);
    wl_resource_set_implementation(resource, &k_manager, data, nullptr);
}

void FakeCompositor::BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    auto* self = static_cast<FakeCompositor*>(data);
    wl_resource* resource = wl_resource_create(client, &wl_output_interface, int(version), id);
    wl_resource_set_implementation(resource, nullptr, nullptr, nullptr);
    // Every bind of the output gets geometry, mode, scale and done in that order; the physical
    // size is 340 x 270 mm.
    wl_output_send_geometry(
        resource, 0, 0, 340, 270, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake", WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(
        resource, WL_OUTPUT_MODE_CURRENT, self->m_options.output_width, self->m_options.output_height, 60000);
    // The scale goes out unchecked, as large as the test asked, such as 300.
    wl_output_send_scale(resource, self->m_options.output_scale);
    wl_output_send_done(resource);
}

void FakeCompositor::BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    // A keyboard's only request is release, which destroys it like the rest.
    static const struct wl_keyboard_interface k_keyboard {
        .release = Destroy
    };
    static const struct wl_seat_interface k_seat {
        .get_pointer = [](wl_client*, wl_resource*, uint32_t) {},
        .get_keyboard =
            [](wl_client* client, wl_resource* resource, uint32_t id) {
                FakeCompositor* self = Self(resource);
                wl_resource* keyboard = wl_resource_create(
                    client, &wl_keyboard_interface, wl_resource_get_version(resource), id);
                wl_resource_set_implementation(keyboard, &k_keyboard, self,
                    [](wl_resource* keyboard) { std::erase(Self(keyboard)->m_keyboards, keyboard); });
                self->m_keyboards.push_back(keyboard);
                self->SendKeymap(keyboard);
                // Sent unchanged, e.g. a rate of 10,000,000 and a delay of 0; repeat_info exists
                // from keyboard version 4, and the seat is offered at 5.
                wl_keyboard_send_repeat_info(
                    keyboard, self->m_options.repeat_rate, self->m_options.repeat_delay);
            },
        .get_touch = [](wl_client*, wl_resource*, uint32_t) {}, .release = Destroy,
    };
    wl_resource* resource = wl_resource_create(client, &wl_seat_interface, int(version), id);
    wl_resource_set_implementation(resource, &k_seat, data, nullptr);
    // Only a keyboard is offered; get_pointer and get_touch make nothing.
    wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_KEYBOARD);
}

void FakeCompositor::SendKeymap(wl_resource* keyboard)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap
        = context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (text) {
        // The size counts the terminating NUL, which a keymap in the xkb text format is sent with.
        size_t size = std::strlen(text) + 1;
        int fd = memfd_create("keymap", MFD_CLOEXEC);
        // If any step fails, the keyboard gets no keymap at all.
        if (fd >= 0 && write(fd, text, size) == ssize_t(size))
            wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
        if (fd >= 0)
            close(fd);
        std::free(text);
    }
    // Both unref functions accept null, so they run even when creation failed.
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

}
