#include "platform/x11/x11_display.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

    int ReportProtocolError(::Display* connection, XErrorEvent* error)
    {
        char text[256] {};
        XGetErrorText(connection, error->error_code, text, sizeof text);
        std::fprintf(stderr, "zoom: X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
            error->minor_code, error->resourceid);
        return 0;
    }

    int ReportLostConnection(::Display*)
    {
        std::fputs("zoom: lost the connection to the X server\n", stderr);
        // Xlib's state is unusable now; exit() would run destructors into it.
        _exit(1);
    }

    // The back buffer holds 0x00RRGGBB in 32-bit words, which the server can
    // take as it is only on a true-colour visual with that layout.
    bool SuitsBackBuffer(::Display* connection)
    {
        int screen = DefaultScreen(connection);
        Visual* visual = DefaultVisual(connection, screen);
        int depth = DefaultDepth(connection, screen);
        if (visual->c_class != TrueColor || (depth != 24 && depth != 32) || visual->red_mask != 0xff0000
            || visual->green_mask != 0x00ff00 || visual->blue_mask != 0x0000ff)
            return false;
        int count = 0;
        XPixmapFormatValues* formats = XListPixmapFormats(connection, &count);
        bool word_pixels = false;
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth)
                word_pixels = formats[i].bits_per_pixel == 32;
        if (formats)
            XFree(formats);
        return word_pixels;
    }

}

std::unique_ptr<Display> OpenX11Display()
{
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return nullptr;
    if (!SuitsBackBuffer(connection)) {
        std::fputs("zoom: the X server's default visual is not 24- or 32-bit true colour (0xRRGGBB pixels); "
                   "cannot draw on it\n",
            stderr);
        XCloseDisplay(connection);
        return nullptr;
    }
    XSetErrorHandler(ReportProtocolError);
    XSetIOErrorHandler(ReportLostConnection);
    return std::make_unique<X11Display>(connection);
}

}
