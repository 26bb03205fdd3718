// SPDX-License-Identifier: MIT
// copy_and_put
//
// What the slider step is measured against on an X server (bench/step_on_server.cpp): a
// client that on each key only copies a whole frame into its shared-memory image and puts
// all of it on its window, then waits for the server as the program does after a present.
// The frame alternates between two, so each put changes every pixel. It runs until killed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace {

// One shared-memory image on the server and two solid frames the same size as it. Putting the two
// in turn changes every pixel on each put.
struct Frame {
    XImage* image { nullptr };
    XShmSegmentInfo segment {};
    std::vector<uint32_t> sources[2];
    int shown { 0 };
};

bool Allocate(Display* display, Frame& frame, int width, int height)
{
    // On a resize, the old segment is detached from the server first. The sync makes sure the
    // server has let go before our own shmdt. Clearing data stops XDestroyImage from freeing
    // memory it does not own.
    if (frame.image) {
        XShmDetach(display, &frame.segment);
        XSync(display, False);
        shmdt(frame.segment.shmaddr);
        frame.image->data = nullptr;
        XDestroyImage(frame.image);
    }
    int screen = DefaultScreen(display);
    frame.image
        = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
            ZPixmap, nullptr, &frame.segment, unsigned(width), unsigned(height));
    if (!frame.image)
        return false;
    // bytes_per_line includes any row padding, so the segment covers the image as the server lays
    // it out.
    size_t bytes = size_t(frame.image->bytes_per_line) * size_t(height);
    frame.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (frame.segment.shmid < 0)
        return false;
    frame.segment.shmaddr = frame.image->data = static_cast<char*>(shmat(frame.segment.shmid, nullptr, 0));
    frame.segment.readOnly = False;
    XShmAttach(display, &frame.segment);
    // The server must have attached before IPC_RMID. After that the segment goes away once both
    // sides have detached, even if the process is killed.
    XSync(display, False);
    shmctl(frame.segment.shmid, IPC_RMID, nullptr);
    for (int i = 0; i < 2; ++i)
        frame.sources[i].assign(bytes / 4, i == 0 ? 0x203040 : 0x405060);
    return true;
}

void CopyAndPut(Display* display, Window window, Frame& frame)
{
    // Flipped before the copy, so successive calls show sources 1, 0, 1 and so on.
    frame.shown ^= 1;
    const std::vector<uint32_t>& source = frame.sources[frame.shown];
    std::memcpy(frame.image->data, source.data(), source.size() * 4);
    // With no completion event asked for, XSync is what waits for the server to take the put, as
    // the program does after a present.
    XShmPutImage(display, window, DefaultGC(display, DefaultScreen(display)), frame.image, 0, 0, 0, 0,
        unsigned(frame.image->width), unsigned(frame.image->height), False);
    XSync(display, False);
}

}

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "copy_and_put: no X display\n");
        return 1;
    }
    if (!XShmQueryExtension(display)) {
        std::fprintf(stderr, "copy_and_put: the X server has no MIT-SHM\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(
        display, RootWindow(display, screen), 0, 0, 496, 486, 0, 0, BlackPixel(display, screen));
    XSelectInput(display, window, ExposureMask | KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    Frame frame;
    if (!Allocate(display, frame, 496, 486)) {
        std::fprintf(stderr, "copy_and_put: no shared memory\n");
        return 1;
    }
    for (XEvent event;;) {
        XNextEvent(display, &event);
        // A ConfigureNotify that does not change the size, such as a move, keeps the current
        // image.
        if (event.type == ConfigureNotify
            && (event.xconfigure.width != frame.image->width
                || event.xconfigure.height != frame.image->height)) {
            if (!Allocate(display, frame, event.xconfigure.width, event.xconfigure.height)) {
                std::fprintf(stderr, "copy_and_put: no shared memory\n");
                return 1;
            }
        } else if (event.type == KeyPress || (event.type == Expose && event.xexpose.count == 0)) {
            CopyAndPut(display, window, frame);
        }
    }
}
