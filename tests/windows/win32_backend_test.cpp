// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_window.h"

#include <vector>

#include <windows.h>

// <windows.h> turns these names of ours into its A/W variants.
#undef CreateWindow

namespace {

using platform::Event;
using platform::Rect;

uint32_t Pattern(int x, int y)
{
    return uint32_t((x * 0x0301) ^ (y * 0x010700)) & 0xffffff;
}

std::vector<Event> Drain(platform::Display& display)
{
    std::vector<Event> seen;
    while (display.Pending())
        if (auto event = display.NextEvent(display.Now()))
            seen.push_back(*event);
    return seen;
}

// What the system asks the window to paint again is answered by the window itself; the
// program hears nothing of it and paints nothing. (Wine without a display reads no pixels
// back; the end-to-end run on a real server sees the window painted.)
TEST(Win32Window, APaintMessageIsAnsweredFromThePresentedBufferWithoutAnEvent)
{
    std::string failure;
    platform::Win32Display display("zoom_win32_backend_test", failure);
    ASSERT_EQ(failure, "");
    auto window = display.CreateWindow({ .outer = { 100, 100, 320, 240 } });
    window->Show(platform::ShowState::Normal);
    Drain(display);

    platform::PixelBuffer buffer = window->BackBuffer();
    ASSERT_NE(buffer.data, nullptr);
    for (int y = 0; y < buffer.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * size_t(buffer.stride));
        for (int x = 0; x < buffer.width; ++x)
            row[x] = Pattern(x, y);
    }
    const Rect whole { 0, 0, buffer.width, buffer.height };
    window->Present(std::span(&whole, 1));
    Drain(display);

    HWND handle = static_cast<platform::Win32Window&>(*window).Handle();
    InvalidateRect(handle, nullptr, FALSE);
    UpdateWindow(handle);
    EXPECT_TRUE(Drain(display).empty());
    RECT update {};
    EXPECT_FALSE(GetUpdateRect(handle, &update, FALSE)) << "the paint message was not answered";
}

}
