// SPDX-License-Identifier: MIT
#include "platform/headless/headless_display.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform {

// The initialiser of m_accessibility reads the member m_options, not the moved-from parameter.
// This works because m_options is declared, and so initialised, first.
HeadlessDisplay::HeadlessDisplay(HeadlessOptions options)
    : m_options(std::move(options))
    , m_accessibility(m_options.accessibility)
{
}

void HeadlessDisplay::SetAccessibilityActive(bool active)
{
    m_accessibility = active;
    // Posted even when the value did not change.
    Post({ .kind = EventKind::AccessibilityChanged });
}

HeadlessDisplay::~HeadlessDisplay() = default;

bool HeadlessDisplay::ShowMessageBox(std::string_view caption, std::string_view text)
{
    if (m_options.message_box == HeadlessMessageBox::None)
        return false;
    // Returning true tells the program the box was answered, so it draws none of its own.
    m_message_boxes.push_back({ std::string(caption), std::string(text) });
    return true;
}

std::unique_ptr<Window> HeadlessDisplay::CreateWindow(const WindowOptions& options)
{
    // The display keeps only a raw pointer. The window's destructor calls Forget to remove it.
    auto window = std::make_unique<HeadlessWindow>(*this, options);
    m_windows.push_back(window.get());
    return window;
}

std::optional<Event> HeadlessDisplay::NextEvent(std::optional<Clock::time_point> deadline)
{
    // The idle handler gets one chance to post events before the wait ends.
    if (m_queue.empty() && m_idle_handler)
        m_idle_handler();
    if (m_queue.empty()) {
        // A real display would block forever here, so this throws instead.
        if (!deadline)
            throw std::logic_error("headless display: the program waits for input that never comes");
        // Virtual time jumps to the deadline, never backwards, as if the wait had lasted that
        // long.
        m_now = std::max(m_now, *deadline);
        return std::nullopt;
    }
    Event event = m_queue.front();
    m_queue.pop_front();
    auto* target = static_cast<HeadlessWindow*>(event.window);
    bool is_input = event.kind == EventKind::KeyDown || event.kind == EventKind::KeyUp
        || event.kind == EventKind::ButtonDown || event.kind == EventKind::ButtonUp
        || event.kind == EventKind::Motion;
    // Input to a disabled window is dropped and the next event is taken, with the same deadline,
    // so the idle handler may run again. Other events, such as Resize or FocusIn, still reach the
    // window.
    if (is_input && target && !target->InputEnabled())
        return NextEvent(deadline);
    return event;
}

void HeadlessDisplay::Focus(HeadlessWindow* window)
{
    // Refocusing the focused window posts nothing. Otherwise FocusOut for the old window comes
    // before FocusIn for the new one, and null only takes the focus away.
    if (m_focused == window)
        return;
    if (m_focused)
        Post({ .kind = EventKind::FocusOut, .window = m_focused });
    m_focused = window;
    if (window)
        Post({ .kind = EventKind::FocusIn, .window = window });
}

void HeadlessDisplay::Forget(HeadlessWindow* window)
{
    std::erase(m_windows, window);
    // Queued events for the window go too, so none delivered later points at a destroyed window.
    std::erase_if(m_queue, [window](const Event& e) { return e.window == window; });
    // The owner is focused only when the forgotten window held the focus.
    if (m_focused == window) {
        m_focused = nullptr;
        // As a window manager would, give the focus back to the owner.
        if (window->Owner())
            Focus(static_cast<HeadlessWindow*>(window->Owner()));
    }
}

HeadlessWindow::HeadlessWindow(HeadlessDisplay& display, const WindowOptions& options)
    : m_display(display)
    , m_kind(options.kind)
    , m_owner(options.owner)
{
    // m_visible is still false, so the first sizing posts no Resize.
    SetOuterBounds(options.outer);
}

HeadlessWindow::~HeadlessWindow()
{
    m_display.Forget(this);
}

void HeadlessWindow::SetIcon(const IconImage& icon)
{
    m_icon.assign(icon.pixels.begin(), icon.pixels.end());
    m_icon_size = { icon.width, icon.height };
}

void HeadlessWindow::SetOuterBounds(const Rect& outer)
{
    // As a window system would, no window is made larger than twice the screen.
    const HeadlessOptions& options = m_display.Options();
    const FrameExtents& f = options.frame;
    // For example, a 5000x800 request on a 1920x1080 screen becomes 3840x800, and the default
    // frame then gives a 3824x761 client. A frame wider than the window gives a client of zero,
    // not less.
    m_outer = { outer.x, outer.y, std::min(outer.width, 2 * options.screen.width),
        std::min(outer.height, 2 * options.screen.height) };
    Size client { std::max(0, m_outer.width - f.left - f.right),
        std::max(0, m_outer.height - f.top - f.bottom) };
    if (client != m_client) {
        // Only a visible window reports the change. A hidden one just records the new size.
        bool report = m_visible;
        m_client = client;
        if (report)
            m_display.Post({ .kind = EventKind::Resize, .window = this, .size = client });
    }
}

void HeadlessWindow::ResizeClient(Size client)
{
    const FrameExtents& f = m_display.Options().frame;
    // Adds the frame back so the client comes out as asked, before the cap applies: an 800x600
    // client asks for an 816x639 outer frame.
    SetOuterBounds(
        { m_outer.x, m_outer.y, client.width + f.left + f.right, client.height + f.top + f.bottom });
}

void HeadlessWindow::Show(ShowState state)
{
    if (m_destroyed)
        return;
    m_state = state;
    // The client covers the screen and the frame lies outside it: screen 0,0,1920,1080 gives outer
    // -8,-31,1936,1119.
    if (state == ShowState::Maximized) {
        const Rect& s = m_display.Options().screen;
        const FrameExtents& f = m_display.Options().frame;
        SetOuterBounds(
            { s.x - f.left, s.y - f.top, s.width + f.left + f.right, s.height + f.top + f.bottom });
    }
    m_visible = true;
    // A minimized window becomes visible but takes no focus.
    if (state != ShowState::Minimized)
        m_display.Focus(this);
}

void HeadlessWindow::SetAccessibleTree(const AccessibleNode& tree)
{
    if (m_accessible_tree) {
        // The first tree yields no changes. Each later one adds its differences from the previous
        // tree to what TakeAccessibleChanges returns.
        std::vector<AccessibleChange> changes = AccessibleChanges(*m_accessible_tree, tree);
        m_accessible_changes.insert(m_accessible_changes.end(), changes.begin(), changes.end());
    }
    m_accessible_tree = tree;
    ++m_accessible_tree_updates;
}

PixelBuffer HeadlessWindow::BackBuffer()
{
    // Both buffers are made anew and zeroed on first use or after a size change, so a resize also
    // clears what was presented. The stride is width times 4 bytes, and origin stays 0,0.
    if (!m_back || m_buffer_size != m_client) {
        size_t count = size_t(m_client.width) * size_t(m_client.height);
        m_back.reset(new uint32_t[count]());
        m_front.reset(new uint32_t[count]());
        m_buffer_size = m_client;
    }
    return { reinterpret_cast<uint8_t*>(m_back.get()), m_client.width, m_client.height, m_client.width * 4,
        m_display.Options().depth };
}

void HeadlessWindow::LoseBuffer()
{
    if (!m_back)
        return;
    // Only the back buffer is cleared. The front keeps the last present, which PresentedPixel
    // still reads.
    std::fill_n(m_back.get(), size_t(m_buffer_size.width) * size_t(m_buffer_size.height), 0u);
    m_display.Post({ .kind = EventKind::BufferLost, .window = this });
}

void HeadlessWindow::DestroyFromOutside()
{
    m_destroyed = true;
    // After this, Show and Present do nothing.
    m_visible = false;
    m_display.Post({ .kind = EventKind::Destroyed, .window = this });
}

void HeadlessWindow::Present(std::span<const Rect> areas)
{
    if (m_destroyed)
        return;
    // Before the first BackBuffer call there is nothing to copy, and the present is not counted.
    if (!m_back)
        return;
    ++m_presents;
    if (m_display.Options().presentation == HeadlessPresentation::Counted)
        return;
    const int width = m_buffer_size.width;
    for (const Rect& area : areas) {
        // Each area is clipped to the buffer: one partly outside copies only its inside part, and
        // one wholly outside copies nothing.
        Rect clipped = area.Intersected({ 0, 0, width, m_buffer_size.height });
        for (int y = clipped.y; y < clipped.Bottom(); ++y) {
            size_t row = size_t(y) * size_t(width);
            std::copy(m_back.get() + row + clipped.x, m_back.get() + row + clipped.Right(),
                m_front.get() + row + clipped.x);
        }
    }
}

uint32_t HeadlessWindow::PresentedPixel(int x, int y) const
{
    if (!m_front || x < 0 || y < 0 || x >= m_buffer_size.width || y >= m_buffer_size.height)
        throw std::out_of_range("pixel outside the client area");
    // The top byte is masked off, leaving 0xRRGGBB.
    return m_front[size_t(y) * size_t(m_buffer_size.width) + size_t(x)] & 0xffffff;
}

}
