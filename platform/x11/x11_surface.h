// SPDX-License-Identifier: MIT
#pragma once

#include "platform/backend.h"
#include "platform/x11/x11_pixel_format.h"
#include "platform/x11/x11_shm_policy.h"
#include "platform/x11/x11_xlib.h"

#include <vector>

namespace platform {

// A window's back buffer of 0x00RRGGBB pixels, and the XImage that carries it
// to the server: in shared memory when the server can map it, in client memory
// otherwise. Where the screen takes that layout as it is, the image is the
// buffer; elsewhere what is presented is converted into the image on the way
// out. The image only grows, so a window that shrinks and grows again doesn't
// reallocate. What was put stays in the image until it is made anew, so that
// the surface can put it back where the screen lost it.
class X11Surface {
public:
    /// The policy is told when the server turns down a segment, so later surfaces don't try again.
    X11Surface(::Display* display, X11ShmPolicy& shm, const X11PixelFormat& format);
    ~X11Surface();
    X11Surface(const X11Surface&) = delete;
    X11Surface& operator=(const X11Surface&) = delete;

    /// A buffer for the part of the window given (in window coordinates), cut to the screen's
    /// size: the part of a larger window that the screen shows. Its contents are undefined
    /// after it grew or moved to another part.
    PixelBuffer Pixels(const Rect& part);
    /// Copies area (in window coordinates) from the buffer to the same place in target.
    /// False when nothing was sent: no image, or nothing of the area inside the buffer's part.
    bool Put(Drawable target, GC gc, const Rect& area);
    /// After a series of Puts: returns once the server has read the buffer, so
    /// that it may be drawn on again.
    void Finish();
    /// Copies again what the image holds of the area, as last put: the parts put
    /// since the image was made, and nothing else.
    void PutBack(Drawable target, GC gc, const Rect& area);
    bool UsesShm() const { return m_shm.shmaddr != nullptr; }
    /// False before the first buffer, and after one that memory did not allow.
    bool HasImage() const { return m_image != nullptr; }

private:
    void Allocate(Size capacity);
    bool AllocateShm(Size capacity);
    void AllocatePlain(Size capacity);
    void Release();

    void Send(Drawable target, GC gc, const Rect& part);
    void WaitForServer();

    ::Display* m_display;
    X11ShmPolicy& m_shm_policy;
    const X11PixelFormat& m_format;
    // The back buffer is the image itself, in the server's own layout: nothing is converted.
    const bool m_in_place;
    // The buffer itself, where it is not the image.
    std::vector<uint32_t> m_back;
    XImage* m_image { nullptr };
    XShmSegmentInfo m_shm {};
    // The part of the window the buffer holds, in window coordinates.
    Rect m_part {};
    // Bounds what was put since the image was made or moved to another part, in window
    // coordinates. A new image comes with a new size or place, which the program paints
    // whole before it presents any of it, so nothing unpainted lies inside.
    Rect m_put {};
    // A shared segment the server may still be reading after a PutBack.
    bool m_server_reading { false };
};

}
