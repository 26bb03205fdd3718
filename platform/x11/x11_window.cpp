// SPDX-License-Identifier: MIT
#include "platform/x11/x11_window.h"

#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_untrusted_numbers.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace platform {

namespace {

    constexpr long k_event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
        | PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;

    // _NET_WM_STATE client message actions.
    constexpr long k_state_remove = 0;
    constexpr long k_state_add = 1;
    enum Along { Width, Height };

    // What a window may ask for: what X carries and twice the screen,
    // so that a description's size cannot ask for gigabytes of back buffer.
    int MaxSide(::Display* connection, Along along)
    {
        int screen = DefaultScreen(connection);
        int side = along == Width ? DisplayWidth(connection, screen) : DisplayHeight(connection, screen);
        return std::min(platform::k_x_window_side_limit, 2 * side);
    }

    // EWMH source indication: a normal application.
    constexpr long k_source_application = 1;

}

X11Window::X11Window(X11Display& display, const WindowOptions& options)
    : m_display(display)
    , m_connection(display.Connection())
    , m_kind(options.kind)
    , m_surface(display.Connection(), display.Shm(), display.PixelFormat())
    , m_position { options.outer.x, options.outer.y }
{
    const X11Atoms& atoms = m_display.Atoms();
    const Rect& outer = options.outer;
    Size provisional { std::clamp(outer.width, 1, MaxSide(m_connection, Width)),
        std::clamp(outer.height, 1, MaxSide(m_connection, Height)) };

    XSetWindowAttributes attributes {};
    // Everything gets painted from the back buffer; a background would flash
    // before each paint.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = k_event_mask;
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWBitGravity | CWEventMask;
    attributes.colormap = m_display.WindowColormap();
    if (attributes.colormap != None)
        mask |= CWColormap;
    m_handle = XCreateWindow(m_connection, m_display.Root(), outer.x, outer.y, provisional.width,
        provisional.height, 0, CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    m_display.Register(m_handle, this);
    if (const X11XInput* input = m_display.XInput())
        input->Select(m_handle);
    m_gc = XCreateGC(m_connection, m_handle, 0, nullptr);

    m_display.Manager().SetIdentity(m_handle);
    Atom protocols[] = { atoms.wm_delete_window, atoms.net_wm_ping };
    XSetWMProtocols(m_connection, m_handle, protocols, 2);
    m_hints.flags = InputHint | StateHint | WindowGroupHint;
    m_hints.input = True;
    m_hints.initial_state = NormalState;
    m_hints.window_group = m_display.Manager().Leader();
    XSetWMHints(m_connection, m_handle, &m_hints);

    Atom type = atoms.net_wm_window_type_normal;
    if (m_kind == WindowKind::Dialog) {
        // Without an owner the dialog belongs to the whole application.
        auto* owner = static_cast<X11Window*>(options.owner);
        XSetTransientForHint(m_connection, m_handle, owner ? owner->Handle() : m_display.Manager().Leader());
        type = atoms.net_wm_window_type_dialog;
        // A box to answer, not to minimise or maximise: a title, a border and a close button.
        constexpr long k_functions = 1L << 0, k_decorations = 1L << 1;
        constexpr long k_move = 1L << 2, k_close = 1L << 5;
        constexpr long k_border = 1L << 1, k_title = 1L << 3, k_menu = 1L << 4;
        long motif[5] = { k_functions | k_decorations, k_move | k_close, k_border | k_title | k_menu, 0, 0 };
        XChangeProperty(m_connection, m_handle, atoms.motif_wm_hints, atoms.motif_wm_hints, 32,
            PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
    }
    XChangeProperty(m_connection, m_handle, atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&type), 1);
    WriteNetWmState();

    // The frame size has to be known before mapping, so that the window comes
    // up with the requested outer size in one go. The manager judges the frame
    // by the window's type and hints, which are all in place now.
    WriteNormalHints(outer, provisional);
    if (m_display.Manager().Running())
        m_extents = m_display.Manager().RequestFrameExtents(m_handle);
    m_size = ClientSizeFor(outer);
    if (m_size != provisional)
        XResizeWindow(m_connection, m_handle, m_size.width, m_size.height);
    WriteNormalHints(outer, m_size);
    XFlush(m_connection);
}

X11Window::~X11Window()
{
    if (AtspiAdapter* bus = m_display.Accessibility())
        bus->RemoveWindow(*this);
    m_display.Unregister(m_handle);
    // Destroyed from outside, the window may be gone before its event has come:
    // what fails here is no news.
    X11ErrorTrap trap(m_connection);
    XFreeGC(m_connection, m_gc);
    if (!m_destroyed)
        XDestroyWindow(m_connection, m_handle);
}

void X11Window::SetTitle(std::string_view utf8)
{
    if (m_destroyed)
        return;
    m_display.Manager().SetName(m_handle, utf8);
    XFlush(m_connection);
}

void X11Window::SetIcon(const IconImage& icon)
{
    if (m_destroyed)
        return;
    m_display.Manager().SetIcon(m_handle, icon);
    XFlush(m_connection);
}

void X11Window::SetOuterBounds(const Rect& outer)
{
    if (m_destroyed)
        return;
    m_extents = m_display.Manager().ReadFrameExtents(m_handle);
    Size client = ClientSizeFor(outer);
    // A dialog's fixed size has to allow the new size before asking for it.
    WriteNormalHints(outer, client);
    // With north-west gravity a manager places the frame's corner at x, y.
    XMoveResizeWindow(m_connection, m_handle, outer.x, outer.y, client.width, client.height);
    XFlush(m_connection);
}

Rect X11Window::OuterBounds() const
{
    ::Window root, parent, child;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_connection, m_handle, &root, &parent, &children, &count))
        return {};
    if (children)
        XFree(children);
    int x = 0, y = 0;
    XTranslateCoordinates(m_connection, m_handle, root, 0, 0, &x, &y, &child);
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    int local_x, local_y;
    XGetGeometry(m_connection, m_handle, &root, &local_x, &local_y, &width, &height, &border, &depth);
    FrameExtents frame = m_display.Manager().ReadFrameExtents(m_handle);
    Rect bounds { x, y, int(width) + frame.left + frame.right, int(height) + frame.top + frame.bottom };
    // Until the manager has put the window into its frame (and again after
    // it let go of it), the window itself stands where the frame's corner goes.
    if (parent != root)
        bounds = bounds.Translated(-frame.left, -frame.top);
    return bounds;
}

void X11Window::Show(ShowState state)
{
    if (m_destroyed)
        return;
    switch (state) {
    case ShowState::Normal:
    case ShowState::Maximized:
        WriteInitialState(NormalState);
        ChangeMaximized(state == ShowState::Maximized);
        // Mapping also brings an iconified window back.
        XMapWindow(m_connection, m_handle);
        break;
    case ShowState::Minimized:
        if (m_mapped) {
            XIconifyWindow(m_connection, m_handle, m_display.Screen());
        } else {
            WriteInitialState(IconicState);
            WriteNetWmState();
            XMapWindow(m_connection, m_handle);
        }
        break;
    }
    m_mapped = true;
    XFlush(m_connection);
}

void X11Window::Hide()
{
    if (m_destroyed)
        return;
    XWithdrawWindow(m_connection, m_handle, m_display.Screen());
    m_mapped = false;
    XFlush(m_connection);
}

void X11Window::Activate()
{
    if (m_destroyed)
        return;
    if (m_display.Manager().Running()) {
        m_display.Manager().SendToRoot(m_handle, m_display.Atoms().net_active_window,
            { k_source_application, long(m_display.LastUserTime()), 0, 0, 0 });
    } else {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_connection, m_handle, &attributes) && attributes.map_state == IsViewable)
            XSetInputFocus(m_connection, m_handle, RevertToParent, CurrentTime);
    }
    XRaiseWindow(m_connection, m_handle);
    XFlush(m_connection);
}

void X11Window::Mapped()
{
    // Without a manager nobody hands out the focus; a window that comes up takes it.
    if (!m_display.Manager().Running())
        XSetInputFocus(m_connection, m_handle, RevertToParent, CurrentTime);
}

PixelBuffer X11Window::BackBuffer()
{
    try {
        PixelBuffer buffer = m_surface.Pixels(BufferedPart());
        buffer.depth = m_display.Depth();
        return buffer;
    } catch (const std::bad_alloc&) {
        // Nothing of the program's can be shown; what was there before is no better than a
        // plain window, which the server draws without the memory.
        if (!m_destroyed)
            FillWithBackground({ 0, 0, m_size.width, m_size.height });
        throw;
    }
}

void X11Window::FillWithBackground(const Rect& area)
{
    XSetForeground(m_connection, m_gc, m_display.PixelFormat().PixelFor(m_background, 0, 0));
    XFillRectangle(m_connection, m_handle, m_gc, area.x, area.y, unsigned(area.width), unsigned(area.height));
    XFlush(m_connection);
}

void X11Window::Present(std::span<const Rect> areas)
{
    if (m_destroyed)
        return;
    const Rect buffered = BufferedPart();
    unsigned long first_request = NextRequest(m_connection);
    bool put_whole = false;
    for (const Rect& area : areas) {
        Rect part = area.Intersected(buffered);
        put_whole |= m_surface.Put(m_handle, m_gc, part) && part == buffered;
    }
    m_surface.Finish();
    if (put_whole)
        m_whole_put = WholePut { first_request, buffered };
}

X11Window::Change X11Window::UpdateGeometry(Size size)
{
    Rect buffered = BufferedPart();
    // A move shows in the event's coordinates only where no manager framed the window, and a
    // manager's synthetic event may say anything: the server tells where the window is.
    ::Window child = None;
    Point position;
    if (!m_destroyed
        && XTranslateCoordinates(
            m_connection, m_handle, m_display.Root(), 0, 0, &position.x, &position.y, &child))
        m_position = position;
    if (size != m_size) {
        m_size = size;
        return Change::Size;
    }
    return BufferedPart() == buffered ? Change::Nothing : Change::BufferedPart;
}

Rect X11Window::BufferedPart() const
{
    int screen = m_display.Screen();
    // The window's side, or a screen's length of it from where the screen's edge cuts it.
    auto along = [](int position, int side, int screen_side, int& start, int& length) {
        length = std::min(side, screen_side);
        start = std::clamp(-position, 0, std::max(side - length, 0));
    };
    Rect part;
    along(m_position.x, m_size.width, DisplayWidth(m_connection, screen), part.x, part.width);
    along(m_position.y, m_size.height, DisplayHeight(m_connection, screen), part.y, part.height);
    return part;
}

void X11Window::Expose(const Rect& area, unsigned long serial, bool last)
{
    // An exposure the server made before it drew a present of the whole window is mended
    // already. That is what a window mapped without a manager gets: its first paint is sent
    // before the map's exposure is read, and putting it back would only cost the server
    // another copy of the window.
    bool mended
        = m_whole_put && serial < m_whole_put->first_request && area.Intersected(m_whole_put->part) == area;
    if (!mended && m_exposed) {
        int left = std::min(m_exposed->x, area.x), top = std::min(m_exposed->y, area.y);
        int right = std::max(m_exposed->Right(), area.Right());
        int bottom = std::max(m_exposed->Bottom(), area.Bottom());
        m_exposed = Rect { left, top, right - left, bottom - top };
    } else if (!mended) {
        m_exposed = area;
    }
    if (!last || !m_exposed || m_destroyed)
        return;
    Rect exposed = std::exchange(m_exposed, std::nullopt)->Intersected({ 0, 0, m_size.width, m_size.height });
    if (m_surface.HasImage())
        m_surface.PutBack(m_handle, m_gc, exposed);
    else if (!exposed.IsEmpty())
        FillWithBackground(exposed);
}

Size X11Window::ClientSizeFor(const Rect& outer) const
{
    FrameExtents frame = FrameFittingIn(m_extents, { outer.width, outer.height });
    return { std::clamp(outer.width - frame.left - frame.right, 1, MaxSide(m_connection, Width)),
        std::clamp(outer.height - frame.top - frame.bottom, 1, MaxSide(m_connection, Height)) };
}

void X11Window::WriteNormalHints(const Rect& outer, Size client)
{
    XSizeHints hints {};
    hints.flags = PPosition | USPosition | PSize | PWinGravity;
    hints.x = outer.x;
    hints.y = outer.y;
    hints.width = client.width;
    hints.height = client.height;
    hints.win_gravity = NorthWestGravity;
    if (m_kind == WindowKind::Dialog) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = client.width;
        hints.min_height = hints.max_height = client.height;
    }
    XSetWMNormalHints(m_connection, m_handle, &hints);
}

void X11Window::WriteInitialState(int state)
{
    if (m_hints.initial_state == state)
        return;
    m_hints.initial_state = state;
    XSetWMHints(m_connection, m_handle, &m_hints);
}

// While the window is withdrawn _NET_WM_STATE is ours to write; once mapped
// it belongs to the window manager and changes go through it.
void X11Window::WriteNetWmState()
{
    const X11Atoms& atoms = m_display.Atoms();
    std::vector<Atom> state;
    if (m_kind == WindowKind::Dialog)
        state.push_back(atoms.net_wm_state_modal);
    if (m_maximized) {
        state.push_back(atoms.net_wm_state_maximized_vert);
        state.push_back(atoms.net_wm_state_maximized_horz);
    }
    if (state.empty())
        XDeleteProperty(m_connection, m_handle, atoms.net_wm_state);
    else
        XChangeProperty(m_connection, m_handle, atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(state.data()), int(state.size()));
}

void X11Window::ChangeMaximized(bool maximized)
{
    m_maximized = maximized;
    if (!m_mapped) {
        WriteNetWmState();
        return;
    }
    const X11Atoms& atoms = m_display.Atoms();
    m_display.Manager().SendToRoot(m_handle, atoms.net_wm_state,
        { maximized ? k_state_add : k_state_remove, long(atoms.net_wm_state_maximized_vert),
            long(atoms.net_wm_state_maximized_horz), k_source_application, 0 });
}

void X11Window::SetAccessibleTree(const AccessibleNode& tree)
{
    m_accessible_tree = tree;
    ServeAccessibleTree();
}

void X11Window::ServeAccessibleTree()
{
    AtspiAdapter* bus = m_display.Accessibility();
    if (!bus || !m_accessible_tree)
        return;
    bus->SetTree(*this, *m_accessible_tree, [this] {
        int x = 0, y = 0;
        ::Window child = None;
        XTranslateCoordinates(m_connection, m_handle, m_display.Root(), 0, 0, &x, &y, &child);
        return Point { x, y };
    });
}

}
