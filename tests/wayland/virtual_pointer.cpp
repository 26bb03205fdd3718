// SPDX-License-Identifier: MIT
// A pointer device for tests under a compositor that has none: it lives as long as
// its standard input and reads one command a line, answering each with "ok":
//   move X Y       the pointer to (X, Y) of the output, W x H as given by "extent W H"
//   down | up      the left button
//   wheel N        N notches down (negative: up)
//   scroll V       a touchpad's two-finger scroll of V axis units down, in one frame
#include "virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <linux/input-event-codes.h>
#include <string>

namespace {

zwlr_virtual_pointer_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

}

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener k_listener { .global = Global,
        .global_remove = [](void*, wl_registry*, uint32_t) {} };
    wl_registry_add_listener(registry, &k_listener, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer
        = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    uint32_t width = 1280, height = 1024, time = 0;
    char line[128];
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned a = 0, b = 0;
        int n = 0;
        time += 10;
        if (std::sscanf(line, "extent %u %u", &a, &b) == 2) {
            width = a, height = b;
        } else if (std::sscanf(line, "move %u %u", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, time, a, b, width, height);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (std::strncmp(line, "down", 4) == 0 || std::strncmp(line, "up", 2) == 0) {
            zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT,
                line[0] == 'd' ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (std::sscanf(line, "wheel %d", &n) == 1) {
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(
                pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(15 * n), n);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (double value = 0; std::sscanf(line, "scroll %lf", &value) == 1) {
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_FINGER);
            zwlr_virtual_pointer_v1_axis(
                pointer, time, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_double(value));
            zwlr_virtual_pointer_v1_frame(pointer);
        } else {
            std::printf("unknown\n");
            continue;
        }
        wl_display_roundtrip(display);
        std::printf("ok\n");
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
