// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "platform/wayland/libdecor_frame.h"
#include "platform/wayland/toplevel_sizing.h"
#include "platform/wayland/wayland_buffer.h"
#include "platform/wayland/wayland_display.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_callback;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_toplevel_decoration_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct wl_array;

namespace platform {

// An xdg_toplevel drawn from a back buffer in client memory. What is presented
// is copied into one of up to three shared-memory buffers (only the parts that
// buffer lacks) and committed at most once a frame of the compositor's. The
// compositor keeps the last committed buffer on screen: nothing is ever exposed.
// Where the compositor draws no frames, libdecor draws one around the surface
// and holds its roles; the window's size is still that of its contents.
class WaylandWindow final : public Window {
public:
    WaylandWindow(WaylandDisplay& display, const WindowOptions& options);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void SetTitle(std::string_view utf8) override;
    /// Compositors take the icon from the desktop entry that matches the app id.
    void SetIcon(const IconImage&) override { }

    /// Only the size: a Wayland client cannot place its window.
    void SetOuterBounds(const Rect& outer) override;
    /// The position is the one last asked for; the compositor never says where the window is.
    Rect OuterBounds() const override
    {
        return { m_requested.x, m_requested.y, m_size.width, m_size.height };
    }
    Size ClientSize() const override { return m_size; }

    void Show(ShowState state) override;
    void Hide() override;
    void Activate() override;
    void SetInputEnabled(bool enabled) override { m_input_enabled = enabled; }

    PixelBuffer BackBuffer() override;
    void Present(std::span<const Rect> areas) override;
    void SetAccessibleTree(const AccessibleNode& tree) override;
    /// Hands the last tree to the bus the display has joined.
    void ServeAccessibleTree();

    // For the display.
    bool InputEnabled() const { return m_input_enabled; }
    WaylandScale Scale() const { return m_scale; }
    xdg_toplevel* Toplevel() const { return m_toplevel; }
    const LibdecorFrame* DrawnFrame() const { return m_frame_drawn.get(); }
    /// What the last configure said of the compositor's focus.
    bool Active() const { return m_activation == Activation::Active; }
    /// An output the window may be on changed its scale, or went: the main window follows
    /// the outputs it is on, unless the compositor gives it a fractional scale instead.
    void OutputsChanged();
    /// The output went: the window is no longer on it.
    void OutputRemoved(wl_output* output) { std::erase(m_outputs, output); }

private:
    static void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
    static void ToplevelConfigure(
        void* data, xdg_toplevel* toplevel, int32_t width, int32_t height, wl_array* states);
    static void ToplevelClose(void* data, xdg_toplevel* toplevel);
    static void FrameDone(void* data, wl_callback* callback, uint32_t time);
    static void PreferredScale(void* data, wp_fractional_scale_v1* object, uint32_t scale);
    static void SurfaceEnter(void* data, wl_surface* surface, wl_output* output);
    static void SurfaceLeave(void* data, wl_surface* surface, wl_output* output);

    void CreateRole();
    /// The role through libdecor, which draws the frame; false when it makes none.
    bool CreateFramedRole();
    /// Takes a configure's proposal; returns the logical size taken.
    Size TakeConfigure(Size proposed, ToplevelState state, Activation activation);
    /// Answers a configure once it is acknowledged.
    void CommitConfigured();
    void DestroyRole();
    void ApplyFixedSize();
    /// Takes the logical size, and tells the program when its device size changed.
    void Resize(Size logical);
    /// Lays out and draws at another scale from now on: the program is told the resolution,
    /// then the device size, and paints the whole window anew.
    void Rescale(WaylandScale scale);
    /// Commits the presented picture when the compositor can take one.
    void TryCommit();
    WaylandBuffer* FreeBuffer();

    WaylandDisplay& m_display;
    WindowKind m_kind;
    WaylandWindow* m_owner;
    std::string m_title;
    Rect m_requested;
    WaylandScale m_scale;
    ToplevelSizing m_sizing;
    Size m_size;

    wl_surface* m_surface { nullptr };
    // The outputs the surface is on, as the compositor says.
    std::vector<wl_output*> m_outputs;
    wp_viewport* m_viewport { nullptr };
    wp_fractional_scale_v1* m_fractional { nullptr };
    xdg_surface* m_xdg_surface { nullptr };
    xdg_toplevel* m_toplevel { nullptr };
    zxdg_toplevel_decoration_v1* m_decoration { nullptr };
    std::unique_ptr<LibdecorFrame> m_frame_drawn;
    wl_callback* m_frame_callback { nullptr };

    // What the last toplevel configure proposed, applied on the surface configure after it.
    Size m_proposed {};
    ToplevelState m_proposed_state { ToplevelState::Normal };
    Activation m_proposed_activation { Activation::Inactive };
    Activation m_activation { Activation::Inactive };
    bool m_maximized { false };
    bool m_configured { false };

    std::vector<uint32_t> m_back;
    Size m_back_size {};
    std::vector<std::unique_ptr<WaylandBuffer>> m_buffers;
    // Presented but not committed yet.
    std::vector<Rect> m_damage;
    bool m_input_enabled { true };
    std::optional<AccessibleNode> m_accessible_tree;
};

}
