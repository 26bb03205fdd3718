// SPDX-License-Identifier: MIT
// The real program on screens of every depth a user may have: it draws what it
// draws on a 24-bit screen, in each screen's own pixels.

#include "tests/support/xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <csignal>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;

namespace {

// The client area as 0xRRGGBB, and how many bits of each channel the screen keeps.
struct Capture {
    int width { 0 };
    int height { 0 };
    std::vector<uint32_t> rgb;
    int bits { 8 };
    bool mapped { false };
    uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

uint32_t Channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int bits = std::popcount(mask);
    uint32_t value = uint32_t((pixel & mask) >> std::countr_zero(mask));
    // To 8 bits: the top bits of a wider field, a narrower one repeated.
    if (bits >= 8)
        return value >> (bits - 8);
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits)
        out = out << bits | value;
    return out >> (((8 + bits - 1) / bits) * bits - 8);
}

Capture Read(Display* display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    Capture capture;
    capture.width = attributes.width;
    capture.height = attributes.height;
    XImage* image = XGetImage(
        display, window, 0, 0, unsigned(capture.width), unsigned(capture.height), AllPlanes, ZPixmap);
    Visual* visual = attributes.visual;
    // A direct-colour screen shows each channel as the window's colour map says, like a map of cells.
    capture.mapped = visual->c_class != TrueColor;
    capture.bits = capture.mapped               ? 8
        : std::popcount(visual->green_mask) > 8 ? 8
                                                : std::popcount(visual->red_mask);
    std::map<unsigned long, uint32_t> cells;
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            if (!capture.mapped) {
                capture.rgb.push_back(Channel(pixel, visual->red_mask) << 16
                    | Channel(pixel, visual->green_mask) << 8 | Channel(pixel, visual->blue_mask));
                continue;
            }
            auto found = cells.find(pixel);
            if (found == cells.end()) {
                XColor colour {};
                colour.pixel = pixel;
                XQueryColor(display, attributes.colormap, &colour);
                found = cells
                            .emplace(pixel,
                                uint32_t(colour.red >> 8) << 16 | uint32_t(colour.green >> 8) << 8
                                    | uint32_t(colour.blue >> 8))
                            .first;
            }
            capture.rgb.push_back(found->second);
        }
    }
    XDestroyImage(image);
    return capture;
}

Window FindNamed(Display* display, const char* name)
{
    Window root_return, parent, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type;
        int format;
        unsigned long length, remaining;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], net_wm_name, 0, 64, False, utf8_string, &type, &format,
                &length, &remaining, &data)
                == Success
            && data) {
            if (std::string(reinterpret_cast<char*>(data), length) == name)
                found = children[i];
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The main window on a screen of the depth, once its drawing has settled.
Capture RunOn(int depth, std::vector<std::string> server_arguments = {})
{
    test_support::Xvfb server(test_support::Xvfb::Options {
        .screen = "1280x800x" + std::to_string(depth), .extra_arguments = std::move(server_arguments) });
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        throw std::runtime_error("cannot open the test display");
    std::string binary = ZOOM_BINARY;
    char* argv[] = { binary.data(), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start the program");
    Capture capture;
    Window window = 0;
    for (int i = 0; i < 250 && !window; ++i) {
        std::this_thread::sleep_for(20ms);
        window = FindNamed(display, "Form1");
    }
    if (window) {
        // Settled: painted (a window not drawn yet is all one colour), and two reads a moment apart agree.
        Capture previous;
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(100ms);
            capture = Read(display, window);
            bool painted = std::any_of(capture.rgb.begin(), capture.rgb.end(),
                [&](uint32_t rgb) { return rgb != capture.rgb.front(); });
            if (painted && capture.rgb == previous.rgb)
                break;
            previous = capture;
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    if (!window)
        throw std::runtime_error("no window on the " + std::to_string(depth) + "-bit screen");
    return capture;
}

// The picture box at (96, 160), 169 pixels square, and what lies above it.
constexpr int k_box_left = 96, k_box_top = 160, k_box_side = 169;

bool InBox(int x, int y)
{
    return x >= k_box_left && x < k_box_left + k_box_side && y >= k_box_top && y < k_box_top + k_box_side;
}

TEST(ScreenDepths, TrueColourScreensShowTheSamePicture)
{
    Capture reference = RunOn(24);
    for (int depth : { 15, 16, 30 }) {
        SCOPED_TRACE(testing::Message() << depth << "-bit screen");
        Capture capture = RunOn(depth);
        ASSERT_EQ(capture.width, reference.width);
        ASSERT_EQ(capture.height, reference.height);
        // Each channel keeps its top bits: the 24-bit colours cut to the screen's channels.
        int shift = 8 - capture.bits;
        uint32_t keep = (0xFFu >> shift << shift) * 0x010101u;
        size_t differing = 0;
        for (size_t i = 0; i < capture.rgb.size(); ++i)
            differing += (capture.rgb[i] & keep) != (reference.rgb[i] & keep);
        EXPECT_EQ(differing, 0u);
    }
}

// Its colour map filled with even ramps, a direct-colour screen shows every pixel as a
// true-colour one does; a map left as it came shows everything black.
TEST(ScreenDepths, ADirectColourScreenShowsWhatATrueColourOneShows)
{
    Capture reference = RunOn(24);
    Capture capture = RunOn(24, { "-cc", "5" });
    ASSERT_EQ(capture.width, reference.width);
    ASSERT_EQ(capture.height, reference.height);
    size_t differing = 0;
    for (size_t i = 0; i < capture.rgb.size(); ++i)
        differing += capture.rgb[i] != reference.rgb[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(capture.At(20, 20), 0xF0F0F0u);
}

TEST(ScreenDepths, An8BitScreenShowsTheControlsExactlyAndThePictureWithinACubeStep)
{
    Capture reference = RunOn(24);
    Capture capture = RunOn(8);
    ASSERT_EQ(capture.width, reference.width);
    ASSERT_EQ(capture.height, reference.height);
    // Outside the picture: the background and the slider's own colours come out exactly.
    size_t exact = 0, outside = 0;
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            if (InBox(x, y))
                continue;
            ++outside;
            exact += capture.At(x, y) == reference.At(x, y);
        }
    }
    // Only the antialiased edges of the text and the thumb's outline are dithered.
    EXPECT_GT(double(exact) / double(outside), 0.99);
    EXPECT_EQ(capture.At(20, 20), 0xF0F0F0u);

    // The picture, averaged 4 x 4 pixels at a time, within a step of a 6-level cube.
    int worst = 0;
    for (int by = k_box_top; by + 4 <= k_box_top + k_box_side; by += 4) {
        for (int bx = k_box_left; bx + 4 <= k_box_left + k_box_side; bx += 4) {
            for (int channel : { 16, 8, 0 }) {
                int sum8 = 0, sum24 = 0;
                for (int y = by; y < by + 4; ++y) {
                    for (int x = bx; x < bx + 4; ++x) {
                        sum8 += int(capture.At(x, y) >> channel & 0xFF);
                        sum24 += int(reference.At(x, y) >> channel & 0xFF);
                    }
                }
                worst = std::max(worst, std::abs(sum8 - sum24) / 16);
            }
        }
    }
    EXPECT_LE(worst, 51);
}

}
