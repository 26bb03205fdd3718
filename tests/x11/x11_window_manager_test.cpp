// SPDX-License-Identifier: MIT
// The conversation with a window manager: noticing one, frames, closing, pings, show
// states and focus asked of it.

#include "tests/x11/x11_server_test.h"

namespace x11_test {

// Whether a manager runs is read when the root's check property changes and when the
// manager's check window goes; a window that comes up without one takes the focus.
TEST_F(X11WithoutManager, AManagerIsNoticedWhenItComesAndWhenItGoes)
{
    // The display's own view of the window manager is read here, while a second connection from
    // the probe acts as the manager and reads the server's focus.
    const auto& manager = static_cast<platform::X11Display&>(display()).Manager();
    ::Display* other = probe().Connection();
    // Asks the server, through the probe's connection, which window holds the input focus, so the
    // check does not rest on the program's own bookkeeping.
    auto focused = [&] {
        ::Window focus = None;
        int revert = 0;
        XGetInputFocus(other, &focus, &revert);
        return focus;
    };
    EXPECT_FALSE(manager.Running());
    auto first = CreateWindow(display(), { 0, 0, 200, 200 });
    ShowAndWaitUntilMapped(*first);
    // With no manager running, showing a window is expected to give it the focus.
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return focused() == HandleOf(*first); }));

    // A check window that names itself, named by the root: a manager runs, and hands out the focus.
    ::Window check = XCreateSimpleWindow(other, probe().Root(), 0, 0, 1, 1, 0, 0, 0);
    // The check window's property holds its own id, so it names itself; Xlib takes 32-bit format
    // property data as longs, hence the long.
    long id = long(check);
    XChangeProperty(other, check, probe().Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&id), 1);
    // Pointing the root at a check window that names itself is what the display takes as a running
    // manager.
    probe().SetRootProperty("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, { id });
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return manager.Running(); }));
    auto second = CreateWindow(display(), { 300, 0, 200, 200 });
    ShowAndWaitUntilMapped(*second);
    // SyncBackend lets the second show complete; once a manager is deemed running, the focus is
    // expected to stay on the first window.
    SyncBackend();
    EXPECT_EQ(focused(), HandleOf(*first));

    // It dies and leaves the root's property behind.
    XDestroyWindow(other, check);
    // Syncing gets the destroy to the server before pumping, so the display sees the check window
    // go while the root property still names it.
    XSync(other, False);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return !manager.Running(); }));
    // Hiding and showing again maps the second window anew, now with no manager, so it is expected
    // to take the focus.
    second->Hide();
    ShowAndWaitUntilMapped(*second);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return focused() == HandleOf(*second); }));

    // A root property naming a window that does not name itself is no manager either, and
    // asking that window changes nothing of what it sends, nor what the root sends.
    probe().SetRootProperty("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, { long(HandleOf(*first)) });
    // This bounded 300 ms wait is expected to run out, because the root now names the first
    // window, which carries no check property naming itself.
    EXPECT_FALSE(PumpUntilTrue(
        display(), [&] { return manager.Running(); }, 300ms));
    check = XCreateSimpleWindow(other, probe().Root(), 0, 0, 1, 1, 0, 0, 0);
    id = long(check);
    XChangeProperty(other, check, probe().Intern("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&id), 1);
    probe().SetRootProperty("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, { id });
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return manager.Running(); }));
    // With a manager deemed running again, a delete request from another client must still arrive
    // as a close request for the first window.
    probe().SendDeleteWindow(HandleOf(*first));
    EXPECT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, first.get()));
    XDestroyWindow(other, check);
}

// Derives the frame's outer rectangle from the client geometry and _NET_FRAME_EXTENTS, then waits
// until it equals the requested rectangle.
TEST_F(X11WithManager, FrameCornerAndOuterSizeAreAsRequested)
{
    auto window = CreateWindow(display(), k_requested);
    window->SetTitle("zoom frame test");
    window->Show(ShowState::Normal);
    ::Window handle = HandleOf(*window);

    auto frame = [&] {
        auto extents = probe().Longs(handle, "_NET_FRAME_EXTENTS");
        // Padding to four entries keeps e[0] to e[3] in range before the manager has written the
        // property, and a missing side counts as zero.
        extents.resize(4);
        return extents;
    };
    auto outer = [&] {
        auto e = frame();
        Rect client = probe().Geometry(handle);
        // Extents run left, right, top, bottom: a client at 10,40 of 480 by 440 with extents
        // {5,5,30,5} gives an outer rectangle at 5,10 of 490 by 475.
        return Rect { client.x - int(e[0]), client.y - int(e[2]), client.width + int(e[0] + e[1]),
            client.height + int(e[2] + e[3]) };
    };
    ASSERT_TRUE(PumpUntilTrue(display(),
        [&] {
            // Normal state alone is not enough: the window must also be reparented into a frame,
            // and the frame must have settled at the requested place.
            return probe().WmState(handle) == NormalState && probe().Parent(handle) != probe().Root()
                && outer() == k_requested;
        }))
        << "outer frame ended at " << testing::PrintToString(outer());
    auto extents = frame();
    EXPECT_GT(extents[2], 0u) << "the manager draws a caption";
    // The expected client size is what the requested outer rectangle leaves once the frame's sides
    // are taken off.
    Size client { k_requested.width - int(extents[0] + extents[1]),
        k_requested.height - int(extents[2] + extents[3]) };
    EXPECT_EQ(window->ClientSize(), client);
    EXPECT_EQ(window->OuterBounds(), k_requested);
}

TEST_F(X11WithManager, CloseFromAnotherProgramArrivesAsCloseRequest)
{
    auto window = CreateWindow(display(), k_requested);
    window->SetTitle("zoom close test");
    window->Show(ShowState::Normal);
    ::Window handle = HandleOf(*window);
    // Waiting for normal state first ensures the manager has taken the window before wmctrl looks
    // it up by the title set above.
    ASSERT_TRUE(PumpUntilTrue(display(), [&] { return probe().WmState(handle) == NormalState; }));

    RunCommand("wmctrl -c 'zoom close test'");
    // Stops at the first close request for any window, so the window it names is checked
    // separately.
    auto close = PumpUntil(display(), [](const Event& e) { return e.kind == EventKind::CloseRequest; });
    ASSERT_TRUE(close);
    EXPECT_EQ(close->window, window.get());
}

TEST_F(X11WithManager, PingIsAnsweredToTheRoot)
{
    auto window = CreateWindow(display(), k_requested);
    window->Show(ShowState::Normal);
    ::Window handle = HandleOf(*window);
    // Selecting SubstructureNotify on the root lets the probe's connection receive the reply,
    // which EWMH has the client send to the root.
    XSelectInput(probe().Connection(), probe().Root(), SubstructureNotifyMask);

    const Atom protocols = probe().Intern("WM_PROTOCOLS");
    const Atom ping = probe().Intern("_NET_WM_PING");
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = handle;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    // An arbitrary stamp that the reply must carry back unchanged, alongside the pinged window in
    // data.l[2].
    event.xclient.data.l[1] = 4242;
    event.xclient.data.l[2] = long(handle);
    // NoEventMask delivers the message only to the client that created the window.
    probe().Send(handle, NoEventMask, event);

    EXPECT_TRUE(PumpUntilTrue(display(), [&] {
        // Each poll drains everything queued on the probe's connection and skips events that are
        // not the expected reply.
        while (XPending(probe().Connection())) {
            XEvent reply;
            XNextEvent(probe().Connection(), &reply);
            if (reply.type == ClientMessage && reply.xclient.window == probe().Root()
                && reply.xclient.message_type == protocols && Atom(reply.xclient.data.l[0]) == ping
                && reply.xclient.data.l[1] == 4242 && ::Window(reply.xclient.data.l[2]) == handle)
                return true;
        }
        return false;
    }));
}

TEST_F(X11WithManager, ShowStatesGoThroughTheManager)
{
    auto window = CreateWindow(display(), { 100, 100, 400, 300 });
    ::Window handle = HandleOf(*window);
    // Maximized counts only when both the vertical and horizontal atoms are in _NET_WM_STATE; one
    // of them alone does not.
    auto maximized = [&] {
        auto state = probe().Longs(handle, "_NET_WM_STATE");
        auto has = [&](const char* name) {
            return std::find(state.begin(), state.end(), probe().Intern(name)) != state.end();
        };
        return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    };

    window->Show(ShowState::Maximized);
    auto resize = PumpUntilKind(display(), EventKind::Resize, window.get());
    ASSERT_TRUE(resize);
    // A maximized window is expected to fill most of the test screen, so both sides must be well
    // past the requested 400 by 300.
    EXPECT_GT(resize->size.width, 1800);
    EXPECT_GT(resize->size.height, 1000);
    EXPECT_TRUE(PumpUntilTrue(display(), maximized));

    window->Show(ShowState::Minimized);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return probe().WmState(handle) == IconicState; }));

    window->Show(ShowState::Normal);
    // Returning to normal must clear the maximized atoms and also shrink the window below the
    // maximized width.
    EXPECT_TRUE(
        PumpUntilTrue(display(), [&] { return probe().WmState(handle) == NormalState && !maximized(); }));
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return window->ClientSize().width < 1000; }));

    window->Hide();
    EXPECT_TRUE(PumpUntilTrue(display(), [&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(probe().Connection(), handle, &attributes);
        // After hiding, the window must be unmapped and also back under the root, which shows the
        // manager has let go of its frame.
        return attributes.map_state == IsUnmapped && probe().Parent(handle) == probe().Root();
    }));

    // Minimized from the start.
    auto iconic = CreateWindow(display(), { 100, 100, 400, 300 });
    // A window shown minimized before it was ever mapped must still end up iconic.
    iconic->Show(ShowState::Minimized);
    EXPECT_TRUE(PumpUntilTrue(display(), [&] { return probe().WmState(HandleOf(*iconic)) == IconicState; }));
}

TEST_F(X11WithManager, ActivateAsksTheManagerForFocus)
{
    auto first = CreateWindow(display(), { 0, 0, 300, 300 });
    auto second = CreateWindow(display(), { 400, 0, 300, 300 });
    ShowAndWaitUntilMapped(*first);
    ShowAndWaitUntilMapped(*second);
    auto active = [&] {
        auto value = probe().Longs(probe().Root(), "_NET_ACTIVE_WINDOW");
        // A missing property counts as window 0, which matches no window.
        return value.empty() ? 0ul : value[0];
    };

    // The first window is activated a second time after losing the focus to the second, so a
    // switch back is checked as well.
    for (platform::Window* window : { first.get(), second.get(), first.get() }) {
        window->Activate();
        EXPECT_TRUE(PumpUntilKind(display(), EventKind::FocusIn, window));
        // Each activation must produce both the program's FocusIn and the manager's
        // _NET_ACTIVE_WINDOW on the root.
        EXPECT_TRUE(PumpUntilTrue(display(), [&] { return active() == HandleOf(*window); }));
    }
}

}
