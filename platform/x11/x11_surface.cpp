// SPDX-License-Identifier: MIT
#include "platform/x11/x11_surface.h"

#include "platform/fast_paths.h"
#include "platform/x11/x11_error_trap.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {

namespace {

    // Some headroom on growth so that dragging a window edge doesn't allocate
    // on every step; never beyond what the screen could show. The first
    // buffer is the window's size: most windows are never resized.
    int Grow(int need, int have, int limit)
    {
        if (need <= have)
            return have;
        if (have == 0)
            return need;
        return std::max(need, std::min(need + need / 4, limit));
    }

}

X11Surface::X11Surface(::Display* display, X11ShmPolicy& shm, const X11PixelFormat& format)
    : m_display(display)
    , m_shm_policy(shm)
    , m_format(format)
    , m_in_place(k_fast_paths && format.IsBackBufferLayout())
{
}

X11Surface::~X11Surface()
{
    Release();
}

PixelBuffer X11Surface::Pixels(const Rect& part)
{
    WaitForServer();
    // No more of a window can be seen than the screen shows: one resized from outside to
    // many times that (or an event that claims so) keeps a buffer of the screen's size.
    int screen = DefaultScreen(m_display);
    Size size { std::clamp(part.width, 1, DisplayWidth(m_display, screen)),
        std::clamp(part.height, 1, DisplayHeight(m_display, screen)) };
    // What was put stands for another part of the window once the buffer moves.
    if (part.x != m_part.x || part.y != m_part.y)
        m_put = {};
    int have_width = m_image ? m_image->width : 0;
    int have_height = m_image ? m_image->height : 0;
    // A window that shrank far gives its memory back; one that grew gets room.
    bool far_too_large = int64_t(have_width) * have_height > 4 * int64_t(size.width) * size.height
        && int64_t(have_width) * have_height > int64_t(1) << 20;
    if (far_too_large) {
        Allocate(size);
        have_width = size.width;
        have_height = size.height;
    }
    if (size.width > have_width || size.height > have_height) {
        Allocate({ Grow(size.width, have_width, DisplayWidth(m_display, screen)),
            Grow(size.height, have_height, DisplayHeight(m_display, screen)) });
    }
    m_part = { part.x, part.y, size.width, size.height };
    // What grows back into view was not put at this size.
    m_put = m_put.Intersected(m_part);
    const Point origin { part.x, part.y };
    if (m_in_place)
        return { .data = reinterpret_cast<uint8_t*>(m_image->data),
            .width = size.width,
            .height = size.height,
            .stride = m_image->bytes_per_line,
            .origin = origin };
    return { .data = reinterpret_cast<uint8_t*>(m_back.data()),
        .width = size.width,
        .height = size.height,
        .stride = m_image->width * 4,
        .origin = origin };
}

bool X11Surface::Put(Drawable target, GC gc, const Rect& area)
{
    if (!m_image)
        return false;
    Rect part = area.Intersected(m_part);
    if (part.IsEmpty())
        return false;
    if (!m_in_place) {
        // The conversion writes into the image; the dither is laid over the window, not the buffer.
        WaitForServer();
        int bits_per_pixel = m_format.BitsPerPixel();
        Rect in_buffer = part.Translated(-m_part.x, -m_part.y);
        for (int y = in_buffer.y; y < in_buffer.Bottom(); ++y) {
            const uint32_t* from = m_back.data() + size_t(y) * size_t(m_image->width) + size_t(in_buffer.x);
            auto* to = reinterpret_cast<uint8_t*>(m_image->data) + ptrdiff_t(y) * m_image->bytes_per_line
                + ptrdiff_t(in_buffer.x) * bits_per_pixel / 8;
            m_format.ConvertRow(from, to, in_buffer.width, part.x, y + m_part.y);
        }
    }
    Send(target, gc, part);
    if (m_put.IsEmpty()) {
        m_put = part;
    } else {
        int left = std::min(m_put.x, part.x), top = std::min(m_put.y, part.y);
        m_put = { left, top, std::max(m_put.Right(), part.Right()) - left,
            std::max(m_put.Bottom(), part.Bottom()) - top };
    }
    return true;
}

void X11Surface::PutBack(Drawable target, GC gc, const Rect& area)
{
    if (!m_image)
        return;
    Rect part = area.Intersected(m_put);
    if (part.IsEmpty())
        return;
    // The image holds the pixels as they were put (converted, where they are converted).
    Send(target, gc, part);
    // Waited for only when the image is written next.
    m_server_reading = UsesShm();
    XFlush(m_display);
}

void X11Surface::Send(Drawable target, GC gc, const Rect& part)
{
    int from_x = part.x - m_part.x, from_y = part.y - m_part.y;
    if (UsesShm()) {
        XShmPutImage(m_display, target, gc, m_image, from_x, from_y, part.x, part.y, unsigned(part.width),
            unsigned(part.height), False);
    } else {
        XPutImage(m_display, target, gc, m_image, from_x, from_y, part.x, part.y, unsigned(part.width),
            unsigned(part.height));
    }
}

void X11Surface::WaitForServer()
{
    if (!m_server_reading)
        return;
    XSync(m_display, False);
    m_server_reading = false;
}

void X11Surface::Finish()
{
    // The server reads a shared segment when it gets to the request; the next
    // paint must not start before that. Plain images went out with the request.
    if (UsesShm())
        XSync(m_display, False);
    else
        XFlush(m_display);
    m_server_reading = false;
}

void X11Surface::Allocate(Size capacity)
{
    Release();
    m_put = {};
    if (!(m_shm_policy.Allowed() && AllocateShm(capacity)))
        AllocatePlain(capacity);
    if (m_in_place)
        return;
    try {
        m_back.assign(size_t(capacity.width) * size_t(capacity.height), 0);
    } catch (const std::bad_alloc&) {
        // An image without its buffer would be taken for one of this size next time.
        Release();
        throw;
    }
}

bool X11Surface::AllocateShm(Size capacity)
{
    int screen = DefaultScreen(m_display);
    // The image keeps a pointer to the segment info, so it has to be the member.
    XShmSegmentInfo& shm = m_shm;
    XImage* image = XShmCreateImage(m_display, DefaultVisual(m_display, screen),
        DefaultDepth(m_display, screen), ZPixmap, nullptr, &shm, capacity.width, capacity.height);
    if (!image)
        return false;
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        XDestroyImage(image);
        shm = {};
        return false;
    }
    void* attached = shmat(shm.shmid, nullptr, 0);
    // shmat's failure value is the address -1.
    if (attached == reinterpret_cast<void*>(-1)) { // NOLINT(performance-no-int-to-ptr)
        shmctl(shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        shm = {};
        return false;
    }
    shm.shmaddr = static_cast<char*>(attached);
    shm.readOnly = False;

    // The extension may be there while the server lives in another IPC
    // namespace; then the attach fails with BadAccess.
    bool failed;
    {
        X11ErrorTrap trap(m_display);
        XShmAttach(m_display, &shm);
        failed = trap.Failed();
    }
    // Both sides are attached (or never will be); the segment now goes away
    // with its last user, even if this process crashes.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (failed) {
        shmdt(shm.shmaddr);
        XDestroyImage(image);
        shm = {};
        m_shm_policy.Refused();
        return false;
    }
    image->data = shm.shmaddr;
    m_image = image;
    return true;
}

void X11Surface::AllocatePlain(Size capacity)
{
    int screen = DefaultScreen(m_display);
    m_image = XCreateImage(m_display, DefaultVisual(m_display, screen), DefaultDepth(m_display, screen),
        ZPixmap, 0, nullptr, capacity.width, capacity.height, 32, 0);
    if (!m_image)
        throw std::bad_alloc();
    // XDestroyImage frees the data with free().
    m_image->data = static_cast<char*>(std::calloc(size_t(m_image->bytes_per_line), size_t(capacity.height)));
    if (!m_image->data) {
        XDestroyImage(m_image);
        m_image = nullptr;
        throw std::bad_alloc();
    }
    // The back buffer's pixels are native integers; Xlib swaps them if the
    // server's byte order differs. Converted pixels are written in the image's order.
    if (m_in_place)
        m_image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
}

void X11Surface::Release()
{
    if (!m_image)
        return;
    if (UsesShm()) {
        XShmDetach(m_display, &m_shm);
        shmdt(m_shm.shmaddr);
        m_image->data = nullptr;
        m_shm = {};
    }
    XDestroyImage(m_image);
    m_image = nullptr;
    m_back.clear();
}

}
