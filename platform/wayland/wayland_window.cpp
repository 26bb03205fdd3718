// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_window.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>

namespace platform {

namespace {

    // Enough to draw one while the compositor reads another and a third waits.
    constexpr size_t k_max_buffers = 3;
    // wl_surface.damage_buffer, in buffer pixels, came with version 4.
    constexpr uint32_t k_damage_buffer_version = 4;

}

// m_sizing and m_size are worked out from m_scale, so m_scale must be declared before them, since
// members start in declaration order. At scale 2, an outer 800x600 asks for logical 400x300, and
// m_size goes back to 800x600 if the sizing keeps it.
WaylandWindow::WaylandWindow(WaylandDisplay& display, const WindowOptions& options)
    : m_display(display)
    , m_kind(options.kind)
    , m_owner(static_cast<WaylandWindow*>(options.owner))
    , m_requested(options.outer)
    , m_scale(display.Scale())
    , m_sizing(m_scale.ToLogical({ options.outer.width, options.outer.height }),
          options.kind == WindowKind::Dialog ? ToplevelSizing::Resizing::Fixed
                                             : ToplevelSizing::Resizing::Free,
          display.LogicalScreen())
    , m_size(m_scale.ToDevice(m_sizing.Current()))
{
    const WaylandGlobals& globals = m_display.Globals();
    m_surface = wl_compositor_create_surface(globals.compositor);
    // Registered so the display can route input that names this surface to this window.
    m_display.Register(m_surface, this);
    static const wl_surface_listener k_surface_listener { .enter = SurfaceEnter, .leave = SurfaceLeave };
    wl_surface_add_listener(m_surface, &k_surface_listener, this);
    // A fractional scale needs both globals: its buffer is drawn at device size and shown at the
    // logical size through the viewport. While m_fractional is set, output scales are ignored.
    if (globals.viewporter && globals.fractional_scale_manager) {
        m_viewport = wp_viewporter_get_viewport(globals.viewporter, m_surface);
        m_fractional = wp_fractional_scale_manager_v1_get_fractional_scale(
            globals.fractional_scale_manager, m_surface);
        // Static because the listener must outlive this call; the window itself goes as the data
        // pointer.
        static const wp_fractional_scale_v1_listener k_listener { .preferred_scale = PreferredScale };
        wp_fractional_scale_v1_add_listener(m_fractional, &k_listener, this);
    }
}

WaylandWindow::~WaylandWindow()
{
    if (AtspiAdapter* bus = m_display.Accessibility())
        bus->RemoveWindow(*this);
    m_display.Unregister(m_surface, this);
    // Destroyed so FrameDone can no longer run with a pointer to a window that is gone.
    if (m_frame_callback)
        wl_callback_destroy(m_frame_callback);
    // The role goes before the surface it was given to, or the compositor ends the connection.
    DestroyRole();
    // The scale and viewport objects belong to the surface and go before it.
    if (m_fractional)
        wp_fractional_scale_v1_destroy(m_fractional);
    if (m_viewport)
        wp_viewport_destroy(m_viewport);
    wl_surface_destroy(m_surface);
    // Buffers are let go only after the surface that may have one attached.
    m_buffers.clear();
    // Flushed here because no later call of this window will send the destruction requests.
    wl_display_flush(m_display.Connection());
}

void WaylandWindow::SetTitle(std::string_view utf8)
{
    // Kept so that a role made later, by either CreateRole or CreateFramedRole, starts with it;
    // with no role it is only stored.
    m_title = utf8;
    if (m_frame_drawn)
        m_frame_drawn->SetTitle(m_title);
    else if (m_toplevel)
        xdg_toplevel_set_title(m_toplevel, m_title.c_str());
    wl_display_flush(m_display.Connection());
}

void WaylandWindow::SetOuterBounds(const Rect& outer)
{
    m_requested = outer;
    // Only the width and height reach the sizing, in logical pixels and bounded by the screen; the
    // position stays in m_requested alone.
    m_sizing.Request(m_scale.ToLogical({ outer.width, outer.height }), m_display.LogicalScreen());
    // A dialog's min and max sizes follow the new size before the window is resized to it.
    ApplyFixedSize();
    Resize(m_sizing.Current());
    if (m_frame_drawn)
        m_frame_drawn->Resize(m_sizing.Current());
    wl_display_flush(m_display.Connection());
}

void WaylandWindow::Show(ShowState state)
{
    // The role is made on the first show and after each Hide. A libdecor frame is tried only where
    // the display has a libdecor context; if it cannot be made, the plain xdg role is used.
    if (!m_toplevel && !m_frame_drawn) {
        if (!m_display.Decorations().context || !CreateFramedRole())
            CreateRole();
    }
    if (m_frame_drawn) {
        // Normal leaves a maximized frame with SetMaximized(false); Normal on a window that is not
        // maximized changes nothing.
        if (state == ShowState::Minimized)
            m_frame_drawn->SetMinimized();
        else if (state == ShowState::Maximized || m_maximized)
            m_frame_drawn->SetMaximized(state == ShowState::Maximized);
        // Mapping is asked for only until the first configure has come.
        if (!m_configured)
            m_frame_drawn->Map();
        wl_display_flush(m_display.Connection());
        return;
    }
    switch (state) {
    case ShowState::Normal:
        // The maximize is undone only when the last configure said the window was maximized.
        if (m_maximized)
            xdg_toplevel_unset_maximized(m_toplevel);
        break;
    case ShowState::Maximized:
        xdg_toplevel_set_maximized(m_toplevel);
        break;
    case ShowState::Minimized:
        xdg_toplevel_set_minimized(m_toplevel);
        break;
    }
    // Before the first configure, this commit carries no buffer: it is what asks the compositor
    // for that configure. Later commits come with frames from TryCommit.
    if (!m_configured)
        wl_surface_commit(m_surface);
    wl_display_flush(m_display.Connection());
}

void WaylandWindow::Hide()
{
    if (!m_toplevel && !m_frame_drawn)
        return;
    // DestroyRole also clears m_configured, so TryCommit holds back frames until a new role is
    // configured.
    DestroyRole();
    // A null buffer unmaps the surface; shown again, it starts over with a new role.
    wl_surface_attach(m_surface, nullptr, 0, 0);
    wl_surface_commit(m_surface);
    // The whole area is marked stale so that each buffer, used again after the window is shown, is
    // brought up to date over all of it.
    for (auto& buffer : m_buffers)
        buffer->AddStale({ 0, 0, m_size.width, m_size.height });
    wl_display_flush(m_display.Connection());
}

void WaylandWindow::Activate()
{
    xdg_activation_v1* activation = m_display.Globals().activation;
    // Nothing is asked without the activation global or a role to activate.
    if (!activation || (!m_toplevel && !m_frame_drawn))
        return;
    // The token asks, in the name of the last input the program had, for this surface to have the focus.
    struct Request {
        xdg_activation_v1* activation;
        wl_surface* surface;
        wl_display* connection;
    };
    // The token comes back later, from event dispatch, so the request's data lives on the heap
    // until the done handler deletes it.
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
    static const xdg_activation_token_v1_listener k_listener {
        .done =
            [](void* data, xdg_activation_token_v1* token, const char* text) {
                auto* request = static_cast<Request*>(data);
                xdg_activation_v1_activate(request->activation, text, request->surface);
                xdg_activation_token_v1_destroy(token);
                // Flushed in the handler because it runs during dispatch, where nothing else sends
                // the activate request.
                wl_display_flush(request->connection);
                delete request;
            },
    };
    xdg_activation_token_v1_add_listener(
        token, &k_listener, new Request { activation, m_surface, m_display.Connection() });
    // A serial of 0 means no key or button press has been seen yet, so none is sent.
    if (m_display.Globals().seat && m_display.LastInputSerial() != 0)
        xdg_activation_token_v1_set_serial(token, m_display.LastInputSerial(), m_display.Globals().seat);
    xdg_activation_token_v1_set_surface(token, m_surface);
    xdg_activation_token_v1_commit(token);
    wl_display_flush(m_display.Connection());
}

void WaylandWindow::SetAccessibleTree(const AccessibleNode& tree)
{
    // Kept so that ServeAccessibleTree can send it again later; without a bus or a tree nothing is
    // sent.
    m_accessible_tree = tree;
    ServeAccessibleTree();
}

void WaylandWindow::ServeAccessibleTree()
{
    AtspiAdapter* bus = m_display.Accessibility();
    if (!bus || !m_accessible_tree)
        return;
    // A Wayland client is never told where its window is: screen coordinates are the window's own.
    bus->SetTree(*this, *m_accessible_tree, [] { return Point {}; });
}

PixelBuffer WaylandWindow::BackBuffer()
{
    // The pixels are 4 bytes each: the stride is width × 4. An 800x600 window takes 480000 zeroed
    // pixels with a stride of 3200 bytes.
    if (m_back_size != m_size) {
        // Let go first: assigned in place, the buffer would keep the room of the largest size it had.
        m_back.clear();
        m_back.shrink_to_fit();
        m_back.assign(size_t(m_size.width) * size_t(m_size.height), 0);
        m_back_size = m_size;
    }
    // The buffer is remade only when the size changed since the last call, and its contents
    // otherwise carry over from the last frame.
    return { reinterpret_cast<uint8_t*>(m_back.data()), m_size.width, m_size.height, m_size.width * 4, 24 };
}

void WaylandWindow::Present(std::span<const Rect> areas)
{
    // A frame drawn before a resize does not match m_size and is dropped; the program must draw
    // again into a fresh BackBuffer.
    if (m_back_size != m_size)
        return;
    const Rect whole { 0, 0, m_size.width, m_size.height };
    for (const Rect& area : areas) {
        // Areas are clipped to the window: {790, 0, 20, 10} in an 800-wide window becomes {790, 0,
        // 10, 10}. An area wholly outside is skipped.
        Rect part = area.Intersected(whole);
        if (part.IsEmpty())
            continue;
        // Each part is both damage for the next commit and stale in every buffer, so a buffer used
        // later copies it too.
        m_damage.push_back(part);
        for (auto& buffer : m_buffers)
            buffer->AddStale(part);
    }
    // TryCommit may hold the frame back; the damage then gathers until a frame callback or a free
    // buffer lets it go.
    TryCommit();
    wl_display_flush(m_display.Connection());
}

void WaylandWindow::CreateRole()
{
    const WaylandGlobals& globals = m_display.Globals();
    // The toplevel is set up in full, with title, app id, parent, size limits and decoration mode,
    // before the first commit in Show.
    m_xdg_surface = xdg_wm_base_get_xdg_surface(globals.wm_base, m_surface);
    static const xdg_surface_listener k_surface_listener { .configure = SurfaceConfigure };
    xdg_surface_add_listener(m_xdg_surface, &k_surface_listener, this);
    m_toplevel = xdg_surface_get_toplevel(m_xdg_surface);
    // configure_bounds and wm_capabilities are ignored, but they get empty handlers so those
    // events have something to call.
    static const xdg_toplevel_listener k_toplevel_listener {
        .configure = ToplevelConfigure,
        .close = ToplevelClose,
        .configure_bounds = [](void*, xdg_toplevel*, int32_t, int32_t) {},
        .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
    };
    xdg_toplevel_add_listener(m_toplevel, &k_toplevel_listener, this);
    xdg_toplevel_set_title(m_toplevel, m_title.c_str());
    xdg_toplevel_set_app_id(m_toplevel, m_display.AppId().c_str());
    // Parented only when the owner has an xdg_toplevel of its own.
    if (m_kind == WindowKind::Dialog && m_owner && m_owner->Toplevel())
        xdg_toplevel_set_parent(m_toplevel, m_owner->Toplevel());
    ApplyFixedSize();
    if (globals.decoration_manager) {
        // Server-side frames are asked for whenever the decoration manager exists.
        m_decoration
            = zxdg_decoration_manager_v1_get_toplevel_decoration(globals.decoration_manager, m_toplevel);
        zxdg_toplevel_decoration_v1_set_mode(m_decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    // Cleared so that no frame is committed before the compositor's first configure of this role.
    m_configured = false;
}

bool WaylandWindow::CreateFramedRole()
{
    // libdecor makes the xdg roles itself. Its configure goes through TakeConfigure, which gives
    // back the logical size the frame is drawn around, and its end goes through CommitConfigured.
    // Close reuses ToplevelClose with a null toplevel, which that handler does not read.
    m_frame_drawn = LibdecorFrame::Decorate(*m_display.Decorations().library, m_display.Decorations().context,
        m_surface,
        LibdecorFrame::Handlers {
            .configure = [this](Size proposed, ToplevelState state,
                             Activation activation) { return TakeConfigure(proposed, state, activation); },
            .configured = [this] { CommitConfigured(); },
            .close = [this] { ToplevelClose(this, nullptr); },
            // The decoration's subsurfaces show their new state with the next commit of the surface.
            .commit = [this] { wl_surface_commit(m_surface); },
        });
    // A false return makes Show fall back to CreateRole.
    if (!m_frame_drawn) {
        // Shown without a frame rather than not at all; the user is told why.
        m_display.Report("libdecor: cannot make a window frame");
        return false;
    }
    m_frame_drawn->SetTitle(m_title);
    m_frame_drawn->SetAppId(m_display.AppId());
    // Parented only when the owner is also framed by libdecor.
    if (m_kind == WindowKind::Dialog && m_owner && m_owner->DrawnFrame())
        m_frame_drawn->SetParent(*m_owner->DrawnFrame());
    ApplyFixedSize();
    m_configured = false;
    return true;
}

void WaylandWindow::DestroyRole()
{
    // The order follows xdg-shell and xdg-decoration: the decoration object goes before its
    // toplevel, and the toplevel before its xdg_surface.
    m_frame_drawn.reset();
    if (m_decoration)
        zxdg_toplevel_decoration_v1_destroy(m_decoration);
    if (m_toplevel)
        xdg_toplevel_destroy(m_toplevel);
    if (m_xdg_surface)
        xdg_surface_destroy(m_xdg_surface);
    m_decoration = nullptr;
    m_toplevel = nullptr;
    m_xdg_surface = nullptr;
    m_configured = false;
    // A new role starts unconfigured and not maximized until its configure says otherwise.
    m_maximized = false;
}

void WaylandWindow::ApplyFixedSize()
{
    // Only dialogs are fixed: equal min and max sizes keep the compositor from resizing them.
    if (m_kind != WindowKind::Dialog)
        return;
    Size fixed = m_sizing.Current();
    if (m_frame_drawn)
        m_frame_drawn->SetFixedSize(fixed);
    if (!m_toplevel)
        return;
    xdg_toplevel_set_min_size(m_toplevel, fixed.width, fixed.height);
    xdg_toplevel_set_max_size(m_toplevel, fixed.width, fixed.height);
}

void WaylandWindow::Resize(Size logical)
{
    // At scale 1.5, logical 533 becomes lround(799.5) = 800 device pixels.
    Size device = m_scale.ToDevice(logical);
    if (device == m_size)
        return;
    m_size = device;
    Event event;
    event.kind = EventKind::Resize;
    event.window = this;
    event.size = m_size;
    m_display.Queue(event);
}

void WaylandWindow::SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial)
{
    auto* self = static_cast<WaylandWindow*>(data);
    // xdg_surface.configure ends a batch of toplevel configures. It is acked first, so that the
    // commit made next belongs to it; then the stored proposal is applied.
    xdg_surface_ack_configure(surface, serial);
    self->TakeConfigure(self->m_proposed, self->m_proposed_state, self->m_proposed_activation);
    self->CommitConfigured();
}

Size WaylandWindow::TakeConfigure(Size proposed, ToplevelState state, Activation activation)
{
    // Activation is reported to the display only when the window turns active, not on each
    // configure that repeats it.
    m_maximized = state == ToplevelState::Maximized;
    if (activation != m_activation) {
        m_activation = activation;
        if (activation == Activation::Active)
            m_display.WindowActivated(this);
    }
    // The sizing combines the proposal with the screen bounds, and the result becomes the device
    // size.
    Resize(m_sizing.Configure(proposed, state, m_display.LogicalScreen()));
    // libdecor is given the logical size the sizing settled on.
    return m_sizing.Current();
}

void WaylandWindow::CommitConfigured()
{
    m_configured = true;
    // Every configure is answered by a commit; one of the whole window when the size stayed.
    if (m_back_size == m_size)
        m_damage.push_back({ 0, 0, m_size.width, m_size.height });
    TryCommit();
}

void WaylandWindow::ToplevelConfigure(
    void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states)
{
    auto* self = static_cast<WaylandWindow*>(data);
    // Only stored here: the values take effect when SurfaceConfigure arrives.
    self->m_proposed = { width, height };
    // Each configure lists every state, so each one starts from Normal and Inactive.
    self->m_proposed_state = ToplevelState::Normal;
    self->m_proposed_activation = Activation::Inactive;
    const auto* begin = static_cast<const uint32_t*>(states->data);
    // states->size counts bytes, and each state is one uint32_t.
    for (const uint32_t* state = begin; state < begin + states->size / sizeof(uint32_t); ++state) {
        // Fullscreen wins whatever the order: a later maximized never overrides it, so both
        // [MAXIMIZED, FULLSCREEN] and [FULLSCREEN, MAXIMIZED] give Fullscreen.
        if (*state == XDG_TOPLEVEL_STATE_ACTIVATED)
            self->m_proposed_activation = Activation::Active;
        else if (*state == XDG_TOPLEVEL_STATE_FULLSCREEN)
            self->m_proposed_state = ToplevelState::Fullscreen;
        else if (*state == XDG_TOPLEVEL_STATE_MAXIMIZED && self->m_proposed_state == ToplevelState::Normal)
            self->m_proposed_state = ToplevelState::Maximized;
    }
}

void WaylandWindow::ToplevelClose(void* data, xdg_toplevel*)
{
    auto* self = static_cast<WaylandWindow*>(data);
    // The compositor's close is dropped while input is disabled.
    if (!self->m_input_enabled)
        return;
    Event event;
    event.kind = EventKind::CloseRequest;
    event.window = self;
    self->m_display.Queue(event);
}

void WaylandWindow::FrameDone(void* data, wl_callback* callback, uint32_t)
{
    auto* self = static_cast<WaylandWindow*>(data);
    wl_callback_destroy(callback);
    // Cleared so TryCommit can commit the damage gathered while the frame was pending; this limits
    // commits to one per compositor frame.
    self->m_frame_callback = nullptr;
    self->TryCommit();
}

void WaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
    // The protocol sends the scale in 120ths: 180 gives 1.5.
    static_cast<WaylandWindow*>(data)->Rescale(WaylandScale::Fractional(scale));
}

void WaylandWindow::SurfaceEnter(void* data, wl_surface*, wl_output* output)
{
    auto* self = static_cast<WaylandWindow*>(data);
    self->m_outputs.push_back(output);
    self->OutputsChanged();
}

void WaylandWindow::SurfaceLeave(void* data, wl_surface*, wl_output* output)
{
    auto* self = static_cast<WaylandWindow*>(data);
    // Removes every entry for that output.
    std::erase(self->m_outputs, output);
    self->OutputsChanged();
}

void WaylandWindow::OutputsChanged()
{
    // With a fractional scale object, the compositor's preferred scale decides and output scales
    // are not used.
    if (m_fractional)
        return;
    std::vector<int> scales;
    for (wl_output* output : m_outputs)
        scales.push_back(m_display.OutputScale(output));
    // The largest output scale wins: outputs at 1 and 2 give 2. Outputs that report 0 are ignored,
    // and with none the scale stays as it is.
    Rescale(WaylandScale::OfOutputs(scales, m_scale));
}

void WaylandWindow::Rescale(WaylandScale scale)
{
    // The error box keeps the layout it was made for; the compositor scales it.
    if (scale == m_scale || m_kind != WindowKind::Main)
        return;
    m_scale = scale;
    // The display is told first, so new windows and the cursor follow the new scale.
    m_display.MainWindowScaled(*this, scale);
    Event event;
    event.kind = EventKind::ResolutionChanged;
    event.window = this;
    // The event carries the dpi, 96 × scale: 1.5 gives 144.
    event.value = scale.Dpi();
    m_display.Queue(event);
    // The logical size stays and the device size follows: 400x300 at scale 2 becomes 800x600.
    Resize(m_sizing.Current());
}

WaylandBuffer* WaylandWindow::FreeBuffer()
{
    // Buffers of an old size go once the compositor has let go of them.
    std::erase_if(
        m_buffers, [this](const auto& buffer) { return !buffer->Busy() && buffer->Dimensions() != m_size; });
    for (auto& buffer : m_buffers) {
        if (!buffer->Busy() && buffer->Dimensions() == m_size)
            return buffer.get();
    }
    // null means no frame now. With three buffers busy, the commit has to be tried again later.
    if (m_buffers.size() >= k_max_buffers)
        return nullptr;
    // Each buffer is handed a call back into TryCommit, which is how a commit held back here can
    // be retried.
    auto buffer = std::make_unique<WaylandBuffer>(m_display.Globals().shm, m_size, [this] { TryCommit(); });
    // A buffer that could not be made gives null, and nothing is committed.
    if (!buffer->Valid())
        return nullptr;
    m_buffers.push_back(std::move(buffer));
    return m_buffers.back().get();
}

void WaylandWindow::TryCommit()
{
    // A commit needs all four: a configured role, no frame pending, some damage, and a back buffer
    // of the current size.
    if (!m_configured || m_frame_callback || m_damage.empty() || m_back_size != m_size)
        return;
    WaylandBuffer* buffer = FreeBuffer();
    if (!buffer)
        return;
    // Brings the chosen buffer up to date from the back buffer, with the stride in bytes.
    buffer->CatchUp(m_back.data(), m_size.width * 4);
    wl_surface_attach(m_surface, buffer->Handle(), 0, 0);
    // From version 4 on, damage is given in buffer pixels and matches the damaged rectangles.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_surface)) >= k_damage_buffer_version) {
        for (const Rect& r : m_damage)
            wl_surface_damage_buffer(m_surface, r.x, r.y, r.width, r.height);
    } else {
        // Before version 4, damage is in surface coordinates, which differ from buffer pixels at
        // any scale other than 1, so the whole surface is damaged.
        wl_surface_damage(m_surface, 0, 0, INT32_MAX, INT32_MAX);
    }
    m_damage.clear();
    if (m_viewport) {
        // A fractional buffer is shown at the logical size through the viewport.
        Size logical = m_sizing.Current();
        wp_viewport_set_destination(m_viewport, logical.width, logical.height);
    }
    // Set on every commit because the scale can change between commits; a fractional scale gives
    // 1.
    wl_surface_set_buffer_scale(m_surface, m_scale.BufferScale());
    // The frame callback is asked for before the commit so that it belongs to this frame.
    m_frame_callback = wl_surface_frame(m_surface);
    static const wl_callback_listener k_frame_listener { .done = FrameDone };
    wl_callback_add_listener(m_frame_callback, &k_frame_listener, this);
    wl_surface_commit(m_surface);
    buffer->SetBusy();
    // The display learns a frame is out; it uses this to start its accessibility bus search.
    m_display.FrameCommitted();
}

}
