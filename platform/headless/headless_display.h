// SPDX-License-Identifier: MIT
#pragma once

// A window system without a screen: windows are in-memory surfaces, time is
// virtual, and tests post the input a user would give. Nothing ever covers a
// window, so there is nothing to put back: what was presented stays.

#include "platform/backend.h"
#include "platform/monitor_area.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class HeadlessWindow;

/// Whether the display has an error box of its own, which it records instead of showing.
enum class HeadlessMessageBox { None, Recorded };

/// An error box the program asked the display for.
struct HeadlessMessageBoxRequest {
    std::string caption;
    std::string text;
};

/// What a window's present does: copies the presented parts to the pixels PresentedPixel
/// reads, or only counts the present, for a benchmark of the program's own work.
enum class HeadlessPresentation { Copied, Counted };

struct HeadlessOptions {
    int dpi { 96 };
    int depth { 24 };
    ShowState startup_show_state { ShowState::Normal };
    Rect screen { 0, 0, 1920, 1080 };
    /// The screen's monitors; none means one that fills it.
    std::vector<Rect> monitors {};
    FrameExtents frame { .left = 8, .right = 8, .top = 31, .bottom = 8 };
    /// Whether an assistive client can be there from the start.
    bool accessibility { false };
    HeadlessPresentation presentation { HeadlessPresentation::Copied };
    /// The system's colours from the start.
    SystemPalette palette { k_light_palette };
    HeadlessMessageBox message_box { HeadlessMessageBox::None };
};

class HeadlessDisplay final : public Display {
public:
    explicit HeadlessDisplay(HeadlessOptions options = {});
    ~HeadlessDisplay() override;

    int Dpi() const override { return m_options.dpi; }
    ShowState StartupShowState() const override { return m_options.startup_show_state; }
    Rect MonitorArea(Point screen_point) const override
    {
        return MonitorWorkArea(m_options.monitors, std::nullopt, m_options.screen, screen_point);
    }
    void SetApplicationTitle(std::string_view utf8) override { m_application_title = utf8; }
    std::unique_ptr<Window> CreateWindow(const WindowOptions& options) override;
    bool Pending() override { return !m_queue.empty(); }
    std::optional<Event> NextEvent(std::optional<Clock::time_point> deadline) override;
    Clock::time_point Now() const override { return m_now; }
    bool AccessibilityActive() const override { return m_accessibility; }
    SystemPalette Palette() const override { return m_options.palette; }
    /// Records the box and returns as if it was answered at once, where the options say so.
    bool ShowMessageBox(std::string_view caption, std::string_view text) override;

    /// Queues an event as the window system would deliver it.
    void Post(const Event& event) { m_queue.push_back(event); }
    /// Runs whenever the program would wait with nothing queued; it may post
    /// events. Without more events and without a deadline the wait throws,
    /// because a real display would block forever there.
    void SetIdleHandler(std::function<void()> handler) { m_idle_handler = std::move(handler); }
    void AdvanceTime(Clock::duration by) { m_now += by; }
    /// The window moved to a screen of another resolution, which the display gives from now on.
    void ChangeResolution(Window& window, int dpi)
    {
        m_options.dpi = dpi;
        Post({ .kind = EventKind::ResolutionChanged, .window = &window, .value = dpi });
    }
    /// What a user choosing other system colours would cause.
    void ChangePalette(const SystemPalette& palette)
    {
        m_options.palette = palette;
        Post({ .kind = EventKind::PaletteChanged });
    }
    /// What an assistive client arriving or leaving would cause.
    void SetAccessibilityActive(bool active);

    const std::string& ApplicationTitle() const { return m_application_title; }
    const std::vector<HeadlessWindow*>& Windows() const { return m_windows; }
    const HeadlessOptions& Options() const { return m_options; }
    /// The system error boxes shown, in order.
    const std::vector<HeadlessMessageBoxRequest>& MessageBoxes() const { return m_message_boxes; }

private:
    friend class HeadlessWindow;
    void Focus(HeadlessWindow* window);
    void Forget(HeadlessWindow* window);

    HeadlessOptions m_options;
    std::deque<Event> m_queue;
    std::function<void()> m_idle_handler;
    Clock::time_point m_now {};
    std::string m_application_title;
    std::vector<HeadlessWindow*> m_windows;
    HeadlessWindow* m_focused { nullptr };
    bool m_accessibility;
    std::vector<HeadlessMessageBoxRequest> m_message_boxes;
};

class HeadlessWindow final : public Window {
public:
    HeadlessWindow(HeadlessDisplay& display, const WindowOptions& options);
    ~HeadlessWindow() override;

    void SetTitle(std::string_view utf8) override { m_title = utf8; }
    void SetIcon(const IconImage& icon) override;
    void SetOuterBounds(const Rect& outer) override;
    Rect OuterBounds() const override { return m_outer; }
    Size ClientSize() const override { return m_client; }
    void Show(ShowState state) override;
    void Hide() override { m_visible = false; }
    void Activate() override { m_display.Focus(this); }
    void SetInputEnabled(bool enabled) override { m_input_enabled = enabled; }
    void SetAccessibleTree(const AccessibleNode& tree) override;
    PixelBuffer BackBuffer() override;
    void Present(std::span<const Rect> areas) override;

    /// What a user resizing the frame would cause.
    void ResizeClient(Size client);
    /// What a window system that had to make the back buffer anew would cause:
    /// its pixels are gone, the screen still shows the last present.
    void LoseBuffer();
    /// What another program destroying the window would cause.
    void DestroyFromOutside();

    const std::string& Title() const { return m_title; }
    WindowKind Kind() const { return m_kind; }
    Window* Owner() const { return m_owner; }
    bool IsVisible() const { return m_visible; }
    ShowState State() const { return m_state; }
    bool InputEnabled() const { return m_input_enabled; }
    bool HasFocus() const { return m_display.m_focused == this; }
    const std::vector<uint32_t>& Icon() const { return m_icon; }
    Size IconSize() const { return m_icon_size; }
    /// A pixel of what was last presented, as 0xRRGGBB.
    uint32_t PresentedPixel(int x, int y) const;
    /// How many times the window was presented.
    int Presents() const { return m_presents; }
    /// The accessible tree last handed over, or null before the first.
    const AccessibleNode* AccessibleTree() const { return m_accessible_tree ? &*m_accessible_tree : nullptr; }
    /// How many trees were handed over.
    int AccessibleTreeUpdates() const { return m_accessible_tree_updates; }
    /// What a client would have been told since the last call, and forgets it.
    std::vector<AccessibleChange> TakeAccessibleChanges() { return std::exchange(m_accessible_changes, {}); }

private:
    HeadlessDisplay& m_display;
    WindowKind m_kind;
    Window* m_owner;
    std::string m_title;
    Rect m_outer;
    Size m_client;
    bool m_visible { false };
    bool m_input_enabled { true };
    bool m_destroyed { false };
    ShowState m_state { ShowState::Normal };
    // Zeroed by value-initialising new[], one memset: a vector's per-pixel fill loop, instrumented
    // for the fuzzers, took half their time.
    Size m_buffer_size;
    std::unique_ptr<uint32_t[]> m_back;
    std::unique_ptr<uint32_t[]> m_front;
    std::vector<uint32_t> m_icon;
    Size m_icon_size;
    int m_presents { 0 };
    std::optional<AccessibleNode> m_accessible_tree;
    int m_accessible_tree_updates { 0 };
    std::vector<AccessibleChange> m_accessible_changes;
};

}
