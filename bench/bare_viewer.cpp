// SPDX-License-Identifier: MIT
// bare_viewer PICTURE.jpg
//
// The floor of the program's first paint: a process that does nothing but what
// that paint cannot do without. It opens the display, maps a window of the
// main window's client size, decodes the picture with the program's own decoder
// and settings while the server maps it, and once the window is exposed puts
// the picture, stretched to the box the program first shows (169 x 169 at
// 96, 160), on it in one request. Then it waits to be killed. Only libX11 and
// libjpeg are loaded, and the C++ runtime is linked in as the program's is.

#include "toolkit/graphics/bitmap.h"
#include "toolkit/pictures/jpeg_decoder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int k_client_width = 480, k_client_height = 447;
constexpr int k_box_left = 96, k_box_top = 160, k_box_side = 169;

std::vector<uint8_t> ReadFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path, "rb")) {
        uint8_t chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(file);
    }
    return bytes;
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_viewer PICTURE.jpg\n");
        return 2;
    }
    std::vector<uint8_t> jpeg = ReadFile(argv[1]);
    toolkit::JpegHeader header;
    if (jpeg.empty() || toolkit::ReadJpegHeader(jpeg.data(), jpeg.size(), header)) {
        std::fprintf(stderr, "bare_viewer: cannot read %s\n", argv[1]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bare_viewer: no X display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, k_client_width,
        k_client_height, 0, 0, WhitePixel(display, screen));
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XFlush(display);

    TBitmap picture(header.width, header.height);
    if (toolkit::DecodeJpeg(jpeg.data(), jpeg.size(), picture)) {
        std::fprintf(stderr, "bare_viewer: cannot decode %s\n", argv[1]);
        return 1;
    }
    // The nearest source pixel for each of the box's, as the program's stretch takes it.
    auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(k_box_side) * k_box_side * 4));
    for (int y = 0; y < k_box_side; ++y) {
        for (int x = 0; x < k_box_side; ++x)
            pixels[y * k_box_side + x]
                = picture.Pixel(x * header.width / k_box_side, y * header.height / k_box_side);
    }
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
        reinterpret_cast<char*>(pixels), k_box_side, k_box_side, 32, 0);

    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0)
            break;
    }
    XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, k_box_left, k_box_top, k_box_side,
        k_box_side);
    XFlush(display);
    for (XEvent event;;)
        XNextEvent(display, &event);
}
