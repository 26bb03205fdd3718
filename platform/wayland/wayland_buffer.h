// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct wl_buffer;
struct wl_shm;

namespace platform {

// One wl_shm buffer of 0x00RRGGBB pixels (XRGB8888) in a shared-memory file of
// its own. The compositor reads it until it releases it; until then it is Busy.
// It remembers which parts it lacks of the window's picture, so that only those
// are copied into it before it is committed again.
class WaylandBuffer {
public:
    /// Throws nothing: Valid() says whether the memory could be had.
    /// on_release runs when the compositor gives the buffer back.
    WaylandBuffer(wl_shm* shm, Size size, std::function<void()> on_release);
    ~WaylandBuffer();
    WaylandBuffer(const WaylandBuffer&) = delete;
    WaylandBuffer& operator=(const WaylandBuffer&) = delete;

    /// The bytes of a pool for a buffer of the size, as wl_shm_create_pool takes them (int32);
    /// none for an empty size or one whose bytes that cannot carry.
    static std::optional<int32_t> PoolBytes(Size size);

    bool Valid() const { return m_buffer != nullptr; }
    Size Dimensions() const { return m_size; }
    wl_buffer* Handle() const { return m_buffer; }
    bool Busy() const { return m_busy; }
    void SetBusy() { m_busy = true; }

    /// Marks a part of the picture as changed since this buffer was last brought up to date.
    void AddStale(const Rect& area);
    /// Copies the stale parts from the picture (same size, stride in bytes).
    void CatchUp(const uint32_t* picture, int stride);

private:
    static void Released(void* data, wl_buffer* buffer);

    Size m_size;
    int m_stride { 0 };
    uint32_t* m_pixels { nullptr };
    size_t m_bytes { 0 };
    wl_buffer* m_buffer { nullptr };
    bool m_busy { false };
    std::function<void()> m_on_release;
    std::vector<Rect> m_stale;
};

}
