// SPDX-License-Identifier: MIT
#include "platform/wayland/wayland_buffer.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

    // Past this many separate parts one bounding box is cheaper to keep and copy.
    constexpr size_t k_max_stale_parts = 16;

    // Gives the smallest rectangle that covers both, built from the lower left and top edges and
    // the higher right and bottom edges; for {0,0,10,10} and {20,5,4,4} it gives {0,0,24,10}.
    Rect Bounding(const Rect& a, const Rect& b)
    {
        int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        return { left, top, std::max(a.Right(), b.Right()) - left, std::max(a.Bottom(), b.Bottom()) - top };
    }

}

std::optional<int32_t> WaylandBuffer::PoolBytes(Size size)
{
    if (size.width <= 0 || size.height <= 0)
        return std::nullopt;
    // The product is formed in 64 bits so that it cannot wrap: 50000 by 20000 pixels is
    // 4,000,000,000 bytes, which is above INT32_MAX and so gives none.
    int64_t bytes = int64_t(size.width) * 4 * int64_t(size.height);
    if (bytes > INT32_MAX)
        return std::nullopt;
    return int32_t(bytes);
}

WaylandBuffer::WaylandBuffer(wl_shm* shm, Size size, std::function<void()> on_release)
    : m_size(size)
    , m_on_release(std::move(on_release))
{
    // Every early return leaves m_buffer null, so Valid() is false. m_pixels is set only once mmap
    // has succeeded, which is what lets the destructor unmap exactly what was mapped.
    std::optional<int32_t> bytes = PoolBytes(size);
    if (!bytes)
        return;
    // Within the pool's bytes, a row's are within int too.
    m_stride = size.width * 4;
    m_bytes = size_t(*bytes);
    // MFD_CLOEXEC keeps the descriptor out of any child process. The mapping outlives the
    // descriptor, so the fd is closed once the pool is made and on every failure path.
    int fd = memfd_create("zoom-buffer", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (ftruncate(fd, off_t(m_bytes)) != 0) {
        close(fd);
        return;
    }
    void* mapped = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return;
    }
    m_pixels = static_cast<uint32_t*>(mapped);
    // The pool and the buffer cover the whole file, offset 0, with rows of width * 4 bytes and no
    // padding.
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, *bytes);
    m_buffer = wl_shm_pool_create_buffer(pool, 0, size.width, size.height, m_stride, WL_SHM_FORMAT_XRGB8888);
    // Destroying the pool at once is allowed: the buffer made from it keeps the shared memory in
    // use.
    wl_shm_pool_destroy(pool);
    close(fd);
    // libwayland keeps the listener's address, so it has static storage. this is the user data
    // Released casts back, and the destructor destroys the wl_buffer before the object goes.
    static const wl_buffer_listener k_listener { .release = Released };
    wl_buffer_add_listener(m_buffer, &k_listener, this);
    // A fresh buffer holds none of the picture, so all of it starts out stale.
    m_stale.push_back({ 0, 0, size.width, size.height });
}

WaylandBuffer::~WaylandBuffer()
{
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    if (m_pixels)
        munmap(m_pixels, m_bytes);
}

// Runs on the compositor's release event. The busy flag is cleared before on_release runs, so the
// callback already sees this buffer as free to draw into.
void WaylandBuffer::Released(void* data, wl_buffer*)
{
    auto* self = static_cast<WaylandBuffer*>(data);
    self->m_busy = false;
    if (self->m_on_release)
        self->m_on_release();
}

void WaylandBuffer::AddStale(const Rect& area)
{
    // Clipping to the buffer keeps CatchUp inside it; an area wholly outside the buffer changes
    // nothing.
    Rect part = area.Intersected({ 0, 0, m_size.width, m_size.height });
    if (part.IsEmpty())
        return;
    // Up to 16 parts are kept apart. The 17th folds every part and the new one into a single
    // bounding box, which may cover pixels that never changed.
    if (m_stale.size() < k_max_stale_parts) {
        m_stale.push_back(part);
        return;
    }
    Rect box = part;
    for (const Rect& r : m_stale)
        box = Bounding(box, r);
    m_stale.assign(1, box);
}

void WaylandBuffer::CatchUp(const uint32_t* picture, int stride)
{
    // The picture's rows are stepped in bytes by its stride, while this buffer's rows are
    // m_size.width pixels. A pixel in two overlapping parts is copied twice.
    for (const Rect& r : m_stale) {
        for (int y = r.y; y < r.Bottom(); ++y) {
            const auto* from = reinterpret_cast<const uint8_t*>(picture) + size_t(y) * size_t(stride);
            std::memcpy(m_pixels + size_t(y) * size_t(m_size.width) + size_t(r.x),
                reinterpret_cast<const uint32_t*>(from) + r.x, size_t(r.width) * 4);
        }
    }
    // After the copy this buffer matches the picture, so nothing is stale until AddStale is called
    // again.
    m_stale.clear();
}

}
