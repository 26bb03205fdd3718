// SPDX-License-Identifier: MIT
#include "platform/x11/x11_ramp_colormap.h"

#include <bit>
#include <vector>

namespace platform {

X11RampColormap::X11RampColormap(::Display* connection, int screen)
    : m_connection(connection)
{
    Visual* visual = DefaultVisual(connection, screen);
    // AllocAll makes every entry of the new map writable by this client, which XStoreColors needs.
    m_map = XCreateColormap(connection, RootWindow(connection, screen), visual, AllocAll);
    struct Field {
        unsigned long mask;
        char flag;
        unsigned short XColor::*channel;
    };
    const Field fields[] = {
        { visual->red_mask, DoRed, &XColor::red },
        { visual->green_mask, DoGreen, &XColor::green },
        { visual->blue_mask, DoBlue, &XColor::blue },
    };
    // Each channel's entries are written on their own, as its field of the pixel indexes them.
    std::vector<XColor> entries;
    for (const Field& field : fields) {
        if (!field.mask)
            continue;
        int shift = std::countr_zero(field.mask);
        // The field's bits give its number of entries: a mask of 0x3F00 has shift 8 and 64 levels.
        unsigned long levels = (field.mask >> shift) + 1;
        for (unsigned long level = 0; level < levels; ++level) {
            XColor entry {};
            entry.pixel = level << shift;
            // An even spread over 0 to 65535: level 32 of 64 gets 32 × 65535 / 63 = 33287.
            entry.*field.channel = static_cast<unsigned short>(levels > 1 ? level * 65535 / (levels - 1) : 0);
            // The channels' fields share pixel values such as 0, so each entry stores only its own
            // channel and leaves the others' as they are.
            entry.flags = field.flag;
            entries.push_back(entry);
        }
    }
    XStoreColors(connection, m_map, entries.data(), int(entries.size()));
}

X11RampColormap::~X11RampColormap()
{
    XFreeColormap(m_connection, m_map);
}

}
