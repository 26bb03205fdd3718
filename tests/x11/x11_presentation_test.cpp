// SPDX-License-Identifier: MIT
// The back buffer on screen: presenting it, putting back what others uncover, and both
// ways of getting pixels to the server.

#include "tests/x11/x11_server_test.h"

namespace x11_test {

TEST_F(X11WithoutManager, PresentPutsTheBackBufferOnScreen)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);

    platform::PixelBuffer buffer = window->BackBuffer();
    ASSERT_EQ((Size { buffer.width, buffer.height }), (Size { 496, 486 }));
    ASSERT_GE(buffer.stride, 496 * 4);
    Paint(buffer, Pattern);
    window->Present(std::array { Rect { 0, 0, 496, 486 } });
    SyncBackend();
    std::vector<uint32_t> expected;
    for (int y = 0; y < 486; ++y)
        for (int x = 0; x < 496; ++x)
            expected.push_back(Pattern(x, y));
    EXPECT_TRUE(probe().Pixels(handle, { 0, 0, 496, 486 }) == expected);

    // Only the presented part changes, at its own place.
    buffer = window->BackBuffer();
    Paint(buffer, [](int, int) { return 0x123456u; });
    const Rect part { 10, 20, 30, 40 };
    window->Present(std::span(&part, 1));
    SyncBackend();
    std::vector<uint32_t> shown = probe().Pixels(handle, { 0, 0, 496, 486 });
    int wrong = 0;
    for (int y = 0; y < 486; ++y)
        for (int x = 0; x < 496; ++x)
            wrong += shown[size_t(y) * 496 + size_t(x)]
                != (part.Contains({ x, y }) ? 0x123456u : Pattern(x, y));
    EXPECT_EQ(wrong, 0);
}

// What another window uncovers is put back by the backend from what was presented: the
// program hears nothing of it and paints nothing.
TEST_F(X11WithoutManager, AnUncoveredPartIsPutBackWithoutAnEvent)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);
    Paint(window->BackBuffer(), Pattern);
    window->Present(std::array { Rect { 0, 0, 496, 486 } });
    SyncBackend();
    const std::vector<uint32_t> presented = probe().Pixels(handle, { 0, 0, 496, 486 });

    CoverAndUncover(probe(), { k_requested.x + 40, k_requested.y + 50, 200, 100 });
    probe().SendDeleteWindow(handle);
    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, window.get(), &seen));
    SyncBackend();
    EXPECT_EQ(
        std::count_if(seen.begin(), seen.end(),
            [](const Event& e) { return e.kind != EventKind::FocusIn && e.kind != EventKind::FocusOut; }),
        1)
        << "only the close request reaches the program";
    EXPECT_TRUE(probe().Pixels(handle, { 0, 0, 496, 486 }) == presented);
}

// Shown and presented before its map's exposure is read, the window has nothing to mend; an
// exposure made after the present is put back.
TEST_F(X11WithoutManager, AnExposureOlderThanAPresentOfTheWholeWindowIsNotPutBack)
{
    auto window = CreateWindow(display(), k_requested);
    ::Window handle = HandleOf(*window);
    window->Show(ShowState::Normal);
    Paint(window->BackBuffer(), Pattern);
    window->Present(std::array { Rect { 0, 0, 496, 486 } });
    SyncBackend();
    // Marks that only a put-back would cover; the window's background is none, so
    // clearing a part changes no pixel there but makes an exposure of it.
    const Rect old_part { 10, 20, 30, 40 }, new_part { 100, 100, 20, 20 };
    GC gc = XCreateGC(probe().Connection(), handle, 0, nullptr);
    XSetForeground(probe().Connection(), gc, 0x000000);
    for (const Rect& r : { old_part, new_part })
        XFillRectangle(probe().Connection(), handle, gc, r.x, r.y, unsigned(r.width), unsigned(r.height));
    XFreeGC(probe().Connection(), gc);
    XClearArea(probe().Connection(), handle, new_part.x, new_part.y, unsigned(new_part.width),
        unsigned(new_part.height), True);
    XSync(probe().Connection(), False);

    std::vector<uint32_t> expected;
    for (int y = new_part.y; y < new_part.Bottom(); ++y)
        for (int x = new_part.x; x < new_part.Right(); ++x)
            expected.push_back(Pattern(x, y));
    ASSERT_TRUE(PumpUntilTrue(display(), [&] { return probe().Pixels(handle, new_part) == expected; }));
    EXPECT_EQ(
        probe().Pixels(handle, old_part), std::vector<uint32_t>(size_t(old_part.width * old_part.height), 0u))
        << "the map's exposure was put back after all";
}

// Both ways of getting pixels to the server, including growth of the image.
// Memory too short for the back buffer of a large window: the window shows its background
// colour, drawn by the server, instead of whatever was on the screen before, and again where
// it is uncovered.
TEST_F(X11WithoutManager, AWindowWhoseBufferMemoryDidNotAllowShowsItsBackground)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more memory than the limit allows";
#endif
    ExpectExitOnADisplayOfItsOwn(
        [](platform::Display& display) {
            // Shared segments are no private memory, which the limit counts.
            static_cast<platform::X11Display&>(display).Shm().Refused();
            auto window = CreateWindow(display, { 0, 0, 1600, 1000 });
            window->SetBackground(0x123456);
            Probe probe;
            if (!ShowAndSettle(display, *window, probe))
                std::_Exit(3);
            // Room for a megabyte more of private memory; the buffer takes six.
            if (!LimitPrivateMemoryToWhatIsHeldAnd(1u << 20))
                std::_Exit(4);
            try {
                window->BackBuffer();
                std::_Exit(5);
            } catch (const std::bad_alloc&) {
            }
            XSync(static_cast<platform::X11Display&>(display).Connection(), False);
            auto background_at = [&](int x, int y) {
                return probe.Pixels(HandleOf(*window), { x, y, 1, 1 }) == std::vector<uint32_t> { 0x123456 };
            };
            if (!background_at(0, 0) || !background_at(1599, 999) || !background_at(800, 500))
                std::_Exit(6);
            CoverAndUncover(probe, { 100, 100, 300, 200 });
            if (!PumpUntilTrue(display, [&] { return background_at(250, 200); }))
                std::_Exit(7);
            std::_Exit(0);
        },
        0, "");
}

TEST_F(X11WithoutManager, SurfaceCopiesPixelsWithAndWithoutSharedMemory)
{
    ::Display* connection = probe().Connection();
    int screen = DefaultScreen(connection);
    for (bool shm : { true, false }) {
        SCOPED_TRACE(shm ? "MIT-SHM" : "XPutImage");
        Pixmap target
            = XCreatePixmap(connection, probe().Root(), 320, 240, unsigned(DefaultDepth(connection, screen)));
        GC gc = XCreateGC(connection, target, 0, nullptr);
        platform::X11ShmPolicy shm_policy(
            shm ? platform::X11ShmPolicy::Offer::Offered : platform::X11ShmPolicy::Offer::NotOffered);
        {
            const platform::X11PixelFormat format(
                platform::X11PixelFormat::Channels { 0xFF0000, 0x00FF00, 0x0000FF }, 32,
                platform::X11PixelFormat::ByteOrder::LeastSignificantFirst);
            platform::X11Surface surface(connection, shm_policy, format);
            for (Size size : { Size { 100, 50 }, Size { 320, 240 } }) {
                platform::PixelBuffer buffer = surface.Pixels({ 0, 0, size.width, size.height });
                ASSERT_EQ((Size { buffer.width, buffer.height }), size);
                // The segment is either in use or turned down for good.
                EXPECT_EQ(surface.UsesShm(), shm_policy.Allowed());
                EXPECT_TRUE(shm || !surface.UsesShm());
                Paint(buffer, [&](int x, int y) { return Pattern(x + size.width, y); });
                surface.Put(target, gc, { 0, 0, size.width, size.height });
                SyncBackend();
                std::vector<uint32_t> expected;
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x)
                        expected.push_back(Pattern(x + size.width, y));
                EXPECT_TRUE(probe().Pixels(target, { 0, 0, size.width, size.height }) == expected);

                // A part reaching past the buffer lands in place, clipped to it.
                const Rect whole { 0, 0, 320, 240 };
                std::vector<uint32_t> before = probe().Pixels(target, whole);
                Paint(buffer, [](int, int) { return 0x00c0ffeeu; });
                const Rect part { size.width / 4, size.height / 3, size.width, size.height };
                surface.Put(target, gc, part);
                SyncBackend();
                std::vector<uint32_t> after = probe().Pixels(target, whole);
                const Rect changed = part.Intersected({ 0, 0, size.width, size.height });
                int wrong = 0;
                for (int y = 0; y < whole.height; ++y)
                    for (int x = 0; x < whole.width; ++x) {
                        size_t i = size_t(y) * size_t(whole.width) + size_t(x);
                        wrong += after[i] != (changed.Contains({ x, y }) ? 0x00c0ffeeu : before[i]);
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
        XFreeGC(connection, gc);
        XFreePixmap(connection, target);
    }
}

}
