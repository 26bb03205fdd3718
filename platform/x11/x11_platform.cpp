#include "platform/x11/x11_platform.h"

#include "platform/x11/x11_display.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace platform {

namespace {

    // Xlib's handlers are plain functions: they reach the program through this.
    std::function<void(std::string_view)> g_report_fault;

    void ReportFault(std::string_view line)
    {
        if (g_report_fault)
            g_report_fault(line);
    }

    int ReportProtocolError(::Display* connection, XErrorEvent* error)
    {
        char text[256] {};
        XGetErrorText(connection, error->error_code, text, sizeof text);
        char line[512];
        std::snprintf(line, sizeof line, "X error: %s (request %d.%d, resource 0x%lx)", text,
            error->request_code, error->minor_code, error->resourceid);
        ReportFault(line);
        return 0;
    }

    int ReportLostConnection(::Display*)
    {
        ReportFault("lost the connection to the X server");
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

OpenedDisplay OpenX11Display(const ProgramIdentity& program)
{
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection) {
        const char* name = std::getenv("DISPLAY");
        return { nullptr, std::string("cannot open the X display \"") + (name ? name : "") + "\"" };
    }
    if (!SuitsBackBuffer(connection)) {
        XCloseDisplay(connection);
        return { nullptr,
            "the X server's default visual is not 24- or 32-bit true colour (0xRRGGBB pixels); cannot draw "
            "on it" };
    }
    g_report_fault = program.report_fault;
    XSetErrorHandler(ReportProtocolError);
    XSetIOErrorHandler(ReportLostConnection);
    return { std::make_unique<X11Display>(connection, program.class_name), {} };
}

}
