// SPDX-License-Identifier: MIT
#pragma once
// What the compositor tests that draw no frames of their own read from a screenshot: the
// contents of a window libdecor frames, and the title bar above them; and the program started
// so that a sanitized build can name libdecor's leak.
#include "tests/support/screenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace framed_window {

constexpr uint32_t k_button_face = 0xF0F0F0;
constexpr int k_min_bar = 20;

struct Area {
    int x { 0 }, y { 0 }, width { 0 }, height { 0 };
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The frame's title bar above a point: rows of one colour, neither the contents' nor the
// desktop's (where it is one colour), at least k_min_bar of them where nothing is drawn on it;
// 0 when there is none.
inline int TitleBarAbove(
    const test_support::Screenshot& shot, int x, int y, std::optional<uint32_t> desktop = std::nullopt)
{
    uint32_t bar = shot.At(x, y - 1);
    if (bar == k_button_face || bar == desktop)
        return 0;
    int height = 0;
    while (y - height - 1 >= 0 && shot.At(x, y - height - 1) == bar)
        ++height;
    return height >= k_min_bar ? height : 0;
}

// A framed window's contents of a width in the range: the top left run of the background
// that has a title bar above it, down as far as its left column goes.
inline std::optional<Area> FindFramed(const test_support::Screenshot& shot, int min_width, int max_width,
    std::optional<uint32_t> desktop = std::nullopt)
{
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width;) {
            int end = x;
            while (end < shot.width && shot.At(end, y) == k_button_face)
                ++end;
            if (end - x >= min_width && end - x <= max_width && TitleBarAbove(shot, x + 2, y, desktop) > 0) {
                int bottom = y;
                while (bottom < shot.height && shot.At(x, bottom) == k_button_face)
                    ++bottom;
                return Area { x, y, end - x, bottom - y };
            }
            x = std::max(end, x + 1);
        }
    }
    return std::nullopt;
}

// libdecor's plugin leaks what it reads over D-Bus, in libdbus, which has no frame pointers:
// in a sanitized build only the slow unwinder takes a leak's stack up to the plugin's frame,
// by which the suppressions know it. Other builds ignore the variable.
inline pid_t StartWithSlowLeakUnwinding(const char* binary)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (!std::string_view(*variable).starts_with("LSAN_OPTIONS="))
            variables.emplace_back(*variable);
    }
    const char* lsan = std::getenv("LSAN_OPTIONS");
    variables.push_back(std::string("LSAN_OPTIONS=") + (lsan ? lsan : "") + ":fast_unwind_on_malloc=0");
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    char* argv[] = { const_cast<char*>(binary), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environment.data()) != 0)
        throw std::runtime_error("cannot start the program");
    return pid;
}

}
