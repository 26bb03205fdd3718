// SPDX-License-Identifier: MIT
#pragma once

// A compositor of the least a window needs (wl_compositor, wl_shm, xdg_wm_base with
// server-side decorations, one wl_output and a seat with a keyboard), on libwayland-server
// in the test's own thread, saying what the test makes it say: what real compositors do
// not, such as an output scale of 300, a repeat rate of ten million or a size of 30000².
// It answers every frame at once and gives each buffer back when the next is committed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct wl_client;
struct wl_display;
struct wl_resource;

namespace test_support {

class FakeCompositor {
public:
    struct Options {
        int32_t output_width { 1280 };
        int32_t output_height { 1024 };
        int32_t output_scale { 1 };
        int32_t repeat_rate { 25 };
        int32_t repeat_delay { 600 };
    };
    struct Size {
        int32_t width { 0 };
        int32_t height { 0 };
        bool operator==(const Size&) const = default;
    };

    explicit FakeCompositor(const Options& options);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    /// For WAYLAND_DISPLAY: an absolute path.
    const std::string& SocketPath() const { return m_socket_path; }

    /// Serves the clients until the condition holds; false when `patience` ran out first.
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience);

    /// Whether a client has made its toplevel.
    bool HasToplevel() const { return m_toplevel != nullptr; }
    /// Proposes a size to the toplevel (0 x 0: the client's own).
    void Configure(Size proposed);
    /// Asks the toplevel to close.
    void Close();
    /// Gives the keyboard to the toplevel's surface, then presses or releases an evdev key.
    void Focus();
    void Key(uint32_t evdev_key, bool pressed);

    /// What the client committed last: the buffer's size and the buffer scale.
    Size LastBuffer() const { return m_last_buffer; }
    int32_t LastBufferScale() const { return m_last_buffer_scale; }
    /// The commits of a buffer so far.
    int Commits() const { return m_commits; }

private:
    struct Surface;
    static void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void BindWmBase(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void BindDecorationManager(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id);
    void CreateSurface(wl_client* client, uint32_t version, uint32_t id);
    void Commit(Surface& surface);
    void SendKeymap(wl_resource* keyboard);

    Options m_options;
    std::string m_dir;
    std::string m_socket_path;
    wl_display* m_display { nullptr };
    wl_resource* m_surface { nullptr };
    wl_resource* m_xdg_surface { nullptr };
    wl_resource* m_toplevel { nullptr };
    std::vector<wl_resource*> m_keyboards;
    Size m_last_buffer {};
    int32_t m_last_buffer_scale { 1 };
    int m_commits { 0 };
};

}
