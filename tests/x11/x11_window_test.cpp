// SPDX-License-Identifier: MIT
// A window's place, size, names, icons and kind as the server keeps them, and its resizes.

#include "tests/x11/x11_server_test.h"

namespace x11_test {

TEST_F(X11WithoutManager, WindowTakesTheRequestedPlaceAndNamesItsProgram)
{
    auto window = CreateWindow(display(), k_requested);
    // With no manager there is no frame, so before showing, the client size is the requested
    // rectangle's own size.
    EXPECT_EQ(window->ClientSize(), (Size { 496, 486 }));
    EXPECT_EQ(window->OuterBounds(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);
    // Nothing reparents the window without a manager, so its server geometry is exactly the
    // requested rectangle.
    EXPECT_EQ(probe().Geometry(handle), k_requested);
    EXPECT_EQ(window->OuterBounds(), k_requested);

    XWMHints* hints = XGetWMHints(probe().Connection(), handle);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_TRUE(hints->input);
    // The group hint must name the leader window that carries the program-wide properties checked
    // below.
    ASSERT_TRUE(hints->flags & WindowGroupHint);
    ::Window leader = hints->window_group;
    XFree(hints);
    EXPECT_NE(leader, handle);
    EXPECT_NE(leader, 0u);

    char host[256] {};
    // The buffer is zero-filled and one byte is held back, so the name stays terminated even if
    // gethostname cuts it short.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    for (::Window w : { handle, leader }) {
        // WM_CLASS holds instance and class as two null-terminated strings, both "zoom" here, so
        // the length 10 is given explicitly; otherwise the std::string would stop at the first
        // null.
        EXPECT_EQ(probe().Bytes(w, "WM_CLASS"), std::string("zoom\0zoom\0", 10));
        EXPECT_EQ(probe().Longs(w, "_NET_WM_PID"),
            (std::vector<unsigned long> { static_cast<unsigned long>(getpid()) }));
        EXPECT_EQ(probe().Bytes(w, "WM_CLIENT_MACHINE"), host);
    }
    auto protocols = probe().Longs(handle, "WM_PROTOCOLS");
    // The protocol atoms may come back in any order, so both lists are sorted before comparing.
    std::sort(protocols.begin(), protocols.end());
    std::vector<unsigned long> expected { probe().Intern("WM_DELETE_WINDOW"),
        probe().Intern("_NET_WM_PING") };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(protocols, expected);
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_WINDOW_TYPE"),
        (std::vector<unsigned long> { probe().Intern("_NET_WM_WINDOW_TYPE_NORMAL") }));

    XSizeHints size_hints {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(probe().Connection(), handle, &size_hints, &supplied));
    // All four flags must be present; north-west gravity makes the given position the top-left
    // corner of the window's frame.
    EXPECT_EQ(size_hints.flags & (USPosition | PPosition | PSize | PWinGravity),
        USPosition | PPosition | PSize | PWinGravity);
    EXPECT_EQ(size_hints.win_gravity, NorthWestGravity);
    // A main window carries no minimum or maximum size, unlike the dialog below.
    EXPECT_FALSE(size_hints.flags & (PMinSize | PMaxSize));
}

TEST_F(X11WithoutManager, SizesBeyondWhatXCarriesAreCutToIt)
{
    // Capturing stderr catches any error the backend would print for an out-of-range size.
    testing::internal::CaptureStderr();
    auto window = CreateWindow(display(), { 0, 0, 1'000'000, 1'000'000 });
    SyncBackend();
    Size client = window->ClientSize();
    // X carries sizes in 16-bit fields; the window is expected to end at no more than 32767 in
    // each direction.
    EXPECT_LE(client.width, 32767);
    EXPECT_LE(client.height, 32767);
    // A second oversized request, this time through SetOuterBounds, must also go through without
    // any error output.
    window->SetOuterBounds({ 0, 0, 2'000'000, 40 });
    SyncBackend();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(X11WithoutManager, TitlesAndIconsReachTheWindowAndTheLeader)
{
    auto window = CreateWindow(display(), k_requested);
    ::Window handle = HandleOf(*window);
    SyncBackend();
    // The leader is read from the group hint, because the application's title and icon are
    // expected on it.
    XWMHints* hints = XGetWMHints(probe().Connection(), handle);
    ASSERT_TRUE(hints);
    ::Window leader = hints->window_group;
    XFree(hints);

    // A title with multi-byte UTF-8 sequences shows that the bytes reach both name properties
    // unchanged.
    const std::string title = "Zoom \xE2\x80\x93 F\xC3\xBCr Bilder";
    window->SetTitle(title);
    display().SetApplicationTitle("Zoom app");
    // Six pixels make a 3 by 2 icon, with varied alpha values to show they pass through as given.
    const uint32_t pixels[] = { 0xff0000ff, 0x80ffffff, 0x00000000, 0xfffefdfc, 0x12345678, 0xff00ff00 };
    window->SetIcon({ 3, 2, pixels });
    SyncBackend();

    EXPECT_EQ(probe().Bytes(handle, "_NET_WM_NAME"), title);
    EXPECT_EQ(probe().Bytes(handle, "WM_NAME"), title);
    // The application title goes only to the leader, and the window title only to the window.
    EXPECT_EQ(probe().Bytes(leader, "_NET_WM_NAME"), "Zoom app");
    EXPECT_EQ(probe().Bytes(leader, "WM_NAME"), "Zoom app");
    // _NET_WM_ICON holds width, height, and then one 32-bit ARGB value per pixel, so the expected
    // list is {3, 2} followed by the six pixels.
    std::vector<unsigned long> icon { 3, 2 };
    icon.insert(icon.end(), std::begin(pixels), std::end(pixels));
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_ICON"), icon);
    EXPECT_EQ(probe().Longs(leader, "_NET_WM_ICON"), icon);
}

TEST_F(X11WithoutManager, DialogIsAModalFixedSizeTransientOfItsOwner)
{
    auto owner = CreateWindow(display(), k_requested);
    // The owner passed at creation is expected as the dialog's transient-for window.
    auto dialog = CreateWindow(display(), { 100, 120, 300, 200 }, WindowKind::Dialog, owner.get());
    ::Window handle = HandleOf(*dialog);
    SyncBackend();

    ::Window transient_for = 0;
    ASSERT_TRUE(XGetTransientForHint(probe().Connection(), handle, &transient_for));
    EXPECT_EQ(transient_for, HandleOf(*owner));
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_WINDOW_TYPE"),
        (std::vector<unsigned long> { probe().Intern("_NET_WM_WINDOW_TYPE_DIALOG") }));
    EXPECT_EQ(probe().Longs(handle, "_NET_WM_STATE"),
        (std::vector<unsigned long> { probe().Intern("_NET_WM_STATE_MODAL") }));

    XSizeHints hints {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(probe().Connection(), handle, &hints, &supplied));
    // A fixed size is expressed as equal minimum and maximum sizes, so both flags must be set.
    ASSERT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ((Size { hints.min_width, hints.min_height }), (Size { 300, 200 }));
    EXPECT_EQ((Size { hints.max_width, hints.max_height }), (Size { 300, 200 }));

    // A new size moves the fixed size along.
    dialog->SetOuterBounds({ 100, 120, 320, 240 });
    // SyncBackend gets the new hints to the server before they are read again.
    SyncBackend();
    ASSERT_TRUE(XGetWMNormalHints(probe().Connection(), handle, &hints, &supplied));
    EXPECT_EQ((Size { hints.min_width, hints.min_height }), (Size { 320, 240 }));
    EXPECT_EQ((Size { hints.max_width, hints.max_height }), (Size { 320, 240 }));
}

// Frame extents each within bounds can still add up to more than the window: the stored outer
// size then keeps what of the frame fits in it, and the client area never collapses.
TEST_F(X11WithoutManager, AFrameWiderOrTallerThanTheWindowLeavesItItsStoredSize)
{
    struct Case {
        const char* what;
        std::vector<long> extents;
        WindowKind kind;
        Rect outer;
        Size client;
    };
    for (const Case& c : {
             // With the stored 496 by 486 size, sides of 320+320 and 256+256 fit neither way, so
             // the whole size stays client; in the caption case, 250+250 exceeds 496 and the width
             // stays 496, while 30+6 fits and leaves 486-36=450.
             Case { "wider and taller", { 320, 320, 256, 256 }, WindowKind::Main, k_requested, { 496, 486 } },
             Case { "wider only", { 250, 250, 0, 0 }, WindowKind::Main, k_requested, { 496, 486 } },
             Case {
                 "wider, with a caption", { 250, 250, 30, 6 }, WindowKind::Main, k_requested, { 496, 450 } },
             Case { "the error box's first window", { 320, 320, 256, 256 }, WindowKind::Dialog,
                 { 0, 0, 200, 200 }, { 200, 200 } },
             Case {
                 "a frame that fits", { 4, 4, 24, 4 }, WindowKind::Dialog, { 0, 0, 200, 200 }, { 192, 172 } },
         }) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh 100 by 100 window, so no earlier extents carry over.
        auto window = CreateWindow(display(), { 0, 0, 100, 100 }, c.kind);
        SyncBackend();
        // What a manager writes when asked what frame the window gets.
        XChangeProperty(probe().Connection(), HandleOf(*window), probe().Intern("_NET_FRAME_EXTENTS"),
            XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(c.extents.data()), 4);
        // The sync puts the property on the server before SetOuterBounds runs.
        XSync(probe().Connection(), False);
        window->SetOuterBounds(c.outer);
        auto resize = PumpUntilKind(display(), EventKind::Resize, window.get());
        ASSERT_TRUE(resize);
        EXPECT_EQ(resize->size, c.client);
        Rect geometry = probe().Geometry(HandleOf(*window));
        // The server geometry must match the reported client size, not the outer size.
        EXPECT_EQ((Size { geometry.width, geometry.height }), c.client);
    }
}

TEST_F(X11WithoutManager, ResizeIsReportedOnlyWhenTheSizeChanges)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);

    // The old size once more, as a manager confirming a move would send it.
    XEvent configure {};
    // A synthetic ConfigureNotify that repeats the unchanged size, as a manager sends after a
    // move.
    configure.xconfigure.type = ConfigureNotify;
    configure.xconfigure.event = handle;
    configure.xconfigure.window = handle;
    configure.xconfigure.x = k_requested.x;
    configure.xconfigure.y = k_requested.y;
    configure.xconfigure.width = k_requested.width;
    configure.xconfigure.height = k_requested.height;
    probe().Send(handle, StructureNotifyMask, configure);
    // The delete request follows the configure event, so by the time the close request arrives the
    // configure event has been handled and collected in seen.
    probe().SendDeleteWindow(handle);
    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, window.get(), &seen));
    EXPECT_TRUE(
        std::none_of(seen.begin(), seen.end(), [](const Event& e) { return e.kind == EventKind::Resize; }));

    // A real size change is reported once; with no manager, the outer bounds equal the new client
    // size.
    window->SetOuterBounds({ 500, 100, 700, 560 });
    auto resize = PumpUntilKind(display(), EventKind::Resize, window.get());
    ASSERT_TRUE(resize);
    EXPECT_EQ(resize->size, (Size { 700, 560 }));
    EXPECT_EQ(window->ClientSize(), (Size { 700, 560 }));
    EXPECT_EQ(window->OuterBounds(), (Rect { 500, 100, 700, 560 }));

    platform::PixelBuffer buffer = window->BackBuffer();
    ASSERT_EQ((Size { buffer.width, buffer.height }), (Size { 700, 560 }));
    // Only the bottom-right block, from 600,500 to the buffer's edge, is painted.
    Paint(buffer, [](int x, int y) { return x >= 600 && y >= 500 ? 0xabcdefu : 0u; });
    // The presented rectangle reaches past the 700 by 560 buffer; the last pixel, at 699,559, must
    // show the painted colour.
    window->Present(std::array { Rect { 600, 500, 200, 200 } });
    SyncBackend();
    EXPECT_EQ(probe().Pixels(handle, { 699, 559, 1, 1 }), std::vector<uint32_t> { 0xabcdef });
}

// Made far larger than the screen from outside (as xdotool's windowsize does), or told so by
// an event of another client, the window keeps a buffer of the screen's size and still shows it.
TEST_F(X11WithoutManager, AWindowLargerThanTheScreenKeepsABufferOfTheScreensSize)
{
    struct Case {
        const char* what;
        Size size;
        bool synthetic;
    };
    // 65535 is the most a 16-bit size field holds; the synthetic case claims a size the server
    // never gave the window.
    for (const Case& c : { Case { "resized", { 20000, 20000 }, false },
             Case { "resized to the most X carries", { 65535, 65535 }, false },
             Case { "claimed by an event", { 65535, 40000 }, true } }) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        auto window = CreateWindow(display(), k_requested);
        ShowAndWaitUntilMapped(*window);
        ::Window handle = HandleOf(*window);
        // A sent ConfigureNotify changes only what the program believes; the server window keeps
        // its requested size.
        if (c.synthetic) {
            XEvent configure {};
            configure.xconfigure.type = ConfigureNotify;
            configure.xconfigure.event = handle;
            configure.xconfigure.window = handle;
            configure.xconfigure.width = c.size.width;
            configure.xconfigure.height = c.size.height;
            probe().Send(handle, StructureNotifyMask, configure);
        } else {
            XMoveResizeWindow(
                probe().Connection(), handle, 0, 0, unsigned(c.size.width), unsigned(c.size.height));
            // Flushing sends the resize without waiting for a reply.
            XFlush(probe().Connection());
        }
        auto resize = PumpUntilKind(display(), EventKind::Resize, window.get());
        ASSERT_TRUE(resize);
        // The reported size is the full size, even though the buffer is capped below it.
        EXPECT_EQ(resize->size, c.size);

        platform::PixelBuffer buffer = window->BackBuffer();
        // The buffer is capped at the screen's 1920 by 1200 rather than growing to the window's
        // size.
        EXPECT_EQ((Size { buffer.width, buffer.height }), (Size { 1920, 1200 }));
        Paint(buffer, Pattern);
        window->Present(std::array { Rect { 0, 0, c.size.width, c.size.height } });
        SyncBackend();
        // Pixels are read back only after real resizes; in the synthetic case the server window is
        // still the requested size, so these corners fall outside it.
        if (!c.synthetic) {
            EXPECT_EQ(probe().Pixels(handle, { 0, 0, 1, 1 }), std::vector<uint32_t> { Pattern(0, 0) });
            EXPECT_EQ(
                probe().Pixels(handle, { 1919, 1199, 1, 1 }), std::vector<uint32_t> { Pattern(1919, 1199) });
        }
        // Destroying the window while stderr is still captured means any error from releasing it
        // shows up in the check below.
        window.reset();
        SyncBackend();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A window larger than the screen moved to wherever its corner lies off the screen: its buffer
// holds what of it the screen shows, is painted whole anew, and that is what the screen shows.
TEST_F(X11WithoutManager, TheBufferOfAWindowLargerThanTheScreenFollowsItOffTheScreen)
{
    // A window of 2400 by 1600 is larger than the 1920 by 1200 screen in both directions.
    auto window = CreateWindow(display(), { 0, 0, 2400, 1600 });
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);
    auto paint_and_present = [&] {
        platform::PixelBuffer buffer = window->BackBuffer();
        // The pattern is laid over the window, so a buffer of the wrong part shows as wrong pixels.
        Paint(buffer, [&](int x, int y) { return Pattern(x + buffer.origin.x, y + buffer.origin.y); });
        window->Present(std::array { Rect { 0, 0, 2400, 1600 } });
        SyncBackend();
    };
    paint_and_present();
    struct Case {
        const char* what;
        Point corner;
    };
    for (Case c :
        { Case { "left of and above the screen", { -1000, -700 } }, Case { "less far", { -200, -100 } },
            Case { "left only", { -300, 0 } }, Case { "back at the screen's corner", { 0, 0 } } }) {
        SCOPED_TRACE(c.what);
        // The move comes from another client, so the window has to notice it from the server.
        XMoveWindow(probe().Connection(), handle, c.corner.x, c.corner.y);
        XSync(probe().Connection(), False);
        // The program repaints what its buffer now holds, as after any loss of the buffer.
        ASSERT_TRUE(PumpUntilKind(display(), EventKind::BufferLost, window.get()));
        paint_and_present();
        // For the corner -1000,-700, the window spans -1000 to 1400 and -700 to 900, so the
        // visible part is 0,0 of 1400 by 900.
        Rect shown = Rect { c.corner.x, c.corner.y, 2400, 1600 }.Intersected({ 0, 0, 1920, 1200 });
        std::vector<uint32_t> screen = probe().Pixels(probe().Root(), shown);
        int wrong = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                wrong += screen[size_t(y) * size_t(shown.width) + size_t(x)]
                    != Pattern(shown.x + x - c.corner.x, shown.y + y - c.corner.y);
        EXPECT_EQ(wrong, 0) << "of " << shown.width << " x " << shown.height;
    }
}

}
