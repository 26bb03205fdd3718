// SPDX-License-Identifier: MIT
#include "platform/x11/x11_monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform {

std::vector<Rect> ReadMonitors(::Display* connection, ::Window root)
{
    std::vector<Rect> monitors;
    int event_base, error_base, major = 0, minor = 0;
    // Monitor lists need RandR 1.5; when the extension query fails, the version query is never
    // made, and the list stays empty.
    if (XRRQueryExtension(connection, &event_base, &error_base) && XRRQueryVersion(connection, &major, &minor)
        && (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        // True asks for the active monitors only.
        if (XRRMonitorInfo* info = XRRGetMonitors(connection, root, True, &count)) {
            for (int i = 0; i < count; ++i)
                monitors.push_back({ info[i].x, info[i].y, info[i].width, info[i].height });
            XRRFreeMonitors(info);
        }
    }
    // A server that joins its screens with Xinerama may still tell RandR of one screen-wide monitor.
    std::vector<Rect> heads;
    if (XineramaQueryExtension(connection, &event_base, &error_base) && XineramaIsActive(connection)) {
        int count = 0;
        if (XineramaScreenInfo* screens = XineramaQueryScreens(connection, &count)) {
            for (int i = 0; i < count; ++i)
                heads.push_back({ screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height });
            XFree(screens);
        }
    }
    // The longer list wins, and RandR's is kept on a tie: one RandR monitor against two Xinerama
    // heads gives the two heads.
    if (heads.size() > monitors.size())
        monitors = std::move(heads);
    // Empty rectangles are dropped only after the choice, so the result can hold fewer entries
    // than the chosen source reported.
    std::erase_if(monitors, [](const Rect& r) { return r.IsEmpty(); });
    return monitors;
}

}
