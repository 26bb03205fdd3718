// SPDX-License-Identifier: MIT
// The connection: the screen, its resources and monitors, waiting for events, and what
// becomes of the program when the server fails it or is not there.

#include "tests/x11/x11_server_test.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>

namespace x11_test {

TEST_F(X11WithoutManager, ReportsTheScreen)
{
    EXPECT_EQ(static_cast<platform::X11Display&>(display()).Depth(), 24);
    EXPECT_EQ(display().Dpi(), 96);
    EXPECT_EQ(display().StartupShowState(), ShowState::Normal);
    EXPECT_EQ(display().MonitorArea({ 100, 100 }), (Rect { 0, 0, 1920, 1200 }));
}

TEST_F(X11WithoutManager, DpiComesFromTheXftResource)
{
    struct Case {
        const char* resources;
        int dpi;
    };
    for (const Case& c : { Case { "Xft.dpi:\t144\n", 144 },
             Case { "Xft.antialias:\t1\nXft.dpi:\t119.6\n", 120 }, Case { "Xft.antialias:\t1\n", 96 } }) {
        SCOPED_TRACE(c.resources);
        probe().SetRootProperty("RESOURCE_MANAGER", c.resources);
        auto display = OpenAsProgram().display;
        ASSERT_TRUE(display);
        EXPECT_EQ(display->Dpi(), c.dpi);
    }
}

TEST_F(X11WithoutManager, MonitorAreaIsTheCurrentDesktopsWorkArea)
{
    probe().SetRootProperty("_NET_WORKAREA", XA_CARDINAL, { 0, 0, 1920, 1200, 10, 20, 1800, 1100 });
    struct Case {
        long desktop;
        Rect area;
    };
    // Desktop numbers another program wrote out of range (0xFFFFFFFF reads as -1) give the first desktop.
    for (const Case& c : { Case { 1, { 10, 20, 1800, 1100 } }, Case { 0, { 0, 0, 1920, 1200 } },
             Case { 7, { 0, 0, 1920, 1200 } }, Case { 0xFFFFFFFF, { 0, 0, 1920, 1200 } },
             Case { -2, { 0, 0, 1920, 1200 } } }) {
        SCOPED_TRACE(c.desktop);
        probe().SetRootProperty("_NET_CURRENT_DESKTOP", XA_CARDINAL, { c.desktop });
        EXPECT_EQ(display().MonitorArea({ 500, 500 }), c.area);
    }
    // A work area that leaves the screen is no work area.
    probe().SetRootProperty("_NET_WORKAREA", XA_CARDINAL, { 31888, -4912, 1800, 1100 });
    probe().SetRootProperty("_NET_CURRENT_DESKTOP", XA_CARDINAL, { 0 });
    EXPECT_EQ(display().MonitorArea({ 500, 500 }), (Rect { 0, 0, 1920, 1200 }));
}

TEST(X11Monitors, TheWorkAreaOnTheMonitorThatHoldsThePoint)
{
    const Rect screen { 0, 0, 3840, 1200 };
    const std::vector<Rect> two = { { 0, 0, 1920, 1200 }, { 1920, 0, 1920, 1080 } };
    struct Case {
        const char* what;
        std::vector<Rect> monitors;
        std::optional<Rect> work_area;
        Point point;
        Rect area;
    };
    const Case cases[] = {
        { "no monitors known", {}, std::nullopt, { 2000, 100 }, screen },
        { "the first monitor", two, std::nullopt, { 100, 100 }, two[0] },
        { "the second monitor", two, std::nullopt, { 2000, 100 }, two[1] },
        { "below the second's shorter bottom: the nearest", two, std::nullopt, { 2500, 1150 }, two[1] },
        { "off every monitor: the nearest", two, std::nullopt, { 5000, -50 }, two[1] },
        { "the work area's part on it", two, Rect { 0, 30, 3840, 1170 }, { 2000, 100 },
            { 1920, 30, 1920, 1050 } },
        { "a work area that misses it", two, Rect { 0, 0, 1920, 1200 }, { 2000, 100 }, two[1] },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::MonitorWorkArea(c.monitors, c.work_area, screen, c.point), c.area);
    }
}

TEST(X11Monitors, XineramaHeadsAreReadWhereRandRKnowsFewer)
{
    std::unique_ptr<test_support::Xvfb> server;
    ASSERT_NO_THROW(
        server = std::make_unique<test_support::Xvfb>(test_support::Xvfb::Options {
            .screen = "1024x768x24", .extra_arguments = { "+xinerama", "-screen", "1", "1024x768x24" } }));
    ::Display* connection = XOpenDisplay(nullptr);
    ASSERT_NE(connection, nullptr);
    // Xvfb puts both heads at the origin; what matters is that both are read.
    std::vector<Rect> monitors = platform::ReadMonitors(connection, DefaultRootWindow(connection));
    EXPECT_EQ(monitors.size(), 2u);
    for (const Rect& monitor : monitors)
        EXPECT_EQ(monitor, (Rect { 0, 0, 1024, 768 }));
    XCloseDisplay(connection);
}

TEST_F(X11WithoutManager, NextEventWaitsUntilTheDeadlineAndNoLonger)
{
    auto deadline = display().Now() + 50ms;
    EXPECT_FALSE(display().NextEvent(deadline));
    EXPECT_GE(display().Now(), deadline);

    // Something queued comes out even when the deadline has passed.
    auto window = CreateWindow(display(), k_requested);
    SyncBackend();
    EXPECT_FALSE(display().Pending());
    probe().SendDeleteWindow(HandleOf(*window));
    auto give_up = display().Now() + k_patience;
    while (!display().Pending() && display().Now() < give_up)
        std::this_thread::sleep_for(1ms);
    std::optional<Event> event = display().NextEvent(display().Now() - 1s);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, EventKind::CloseRequest);
    EXPECT_EQ(event->window, window.get());
}

TEST_F(X11WithoutManager, ProtocolErrorsAreReportedAndSurvivedButNotThoseOfWindowsDestroyedFromOutside)
{
    auto window = CreateWindow(display(), k_requested);
    SyncBackend();
    // Another client destroys the window under the backend's feet: what the
    // backend still sends for it fails, as expected, without a word.
    XDestroyWindow(probe().Connection(), HandleOf(*window));
    XSync(probe().Connection(), False);
    testing::internal::CaptureStderr();
    Rect bounds = window->OuterBounds();
    window.reset();
    auto other = CreateWindow(display(), k_requested);
    bool mapped = ShowAndSettle(display(), *other, probe());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bounds, Rect {});
    EXPECT_TRUE(mapped);
    EXPECT_EQ(errors, "");

    // Any other error is reported in one line, and the connection goes on.
    ::Display* connection = static_cast<platform::X11Display&>(display()).Connection();
    testing::internal::CaptureStderr();
    XMapWindow(connection, 0x3FFFFF);
    XSync(connection, False);
    errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLines(errors), 1) << errors;
    EXPECT_TRUE(StartsWith(errors, "zoom: X error: BadWindow")) << errors;
    other->Hide();
    SyncBackend();
}

TEST_F(X11WithoutManager, LosingTheServerEndsTheProgramWithOneLine)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto display = OpenAsProgram().display;
            if (!display)
                std::_Exit(2);
            auto& x11 = static_cast<platform::X11Display&>(*display);
            shutdown(ConnectionNumber(x11.Connection()), SHUT_RDWR);
            display->NextEvent(std::nullopt);
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "^zoom: lost the connection to the X server\n$");
}

// A reply too large for the memory left makes Xlib give the connection up as if the server had
// gone; the line says what happened.
TEST_F(X11WithoutManager, ARequestOutOfMemoryIsReportedAsThatNotAsALostConnection)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps far more memory than the limit allows";
#endif
    ExpectExitOnADisplayOfItsOwn(
        [](platform::Display& display) {
            ::Display* connection = static_cast<platform::X11Display&>(display).Connection();
            Pixmap large = XCreatePixmap(connection, DefaultRootWindow(connection), 1920, 1200, 24);
            XSync(connection, False);
            // Room for a megabyte more of private memory; the picture's reply takes nine.
            if (!LimitPrivateMemoryToWhatIsHeldAnd(1u << 20))
                std::_Exit(4);
            XGetImage(connection, large, 0, 0, 1920, 1200, AllPlanes, ZPixmap);
            std::_Exit(3);
        },
        1, "^zoom: Out of memory\n$");
}

TEST(X11Open, DrawsOnScreensOfEveryDepthAndSaysWhenThereIsNoServer)
{
    for (int depth : { 8, 15, 16, 30 }) {
        SCOPED_TRACE(testing::Message() << depth << "-bit screen");
        std::unique_ptr<test_support::Xvfb> server;
        ASSERT_NO_THROW(server = std::make_unique<test_support::Xvfb>(
                            test_support::Xvfb::Options { .screen = "640x480x" + std::to_string(depth) }));
        testing::internal::CaptureStderr();
        platform::OpenedDisplay opened = OpenAsProgram();
        ASSERT_TRUE(opened.display) << opened.failure;
        EXPECT_EQ(static_cast<platform::X11Display&>(*opened.display).Depth(), depth);
        auto window = CreateWindow(*opened.display, { 10, 10, 200, 100 });
        Probe probe;
        ASSERT_TRUE(ShowAndSettle(*opened.display, *window, probe));
        platform::PixelBuffer buffer = window->BackBuffer();
        EXPECT_EQ(buffer.depth, depth) << "the picture rules go by the screen's depth";
        Paint(buffer, Pattern);
        window->Present(std::array { Rect { 0, 0, buffer.width, buffer.height } });
        XSync(static_cast<platform::X11Display&>(*opened.display).Connection(), False);
        // Put back as it was converted on the way out.
        const Rect client { 0, 0, 200, 100 };
        const std::vector<uint32_t> presented = probe.Pixels(HandleOf(*window), client);
        CoverAndUncover(probe, { 20, 30, 100, 50 });
        EXPECT_TRUE(PumpUntilTrue(
            *opened.display, [&] { return probe.Pixels(HandleOf(*window), client) == presented; }));
        window.reset();
        opened.display.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no X errors";
    }
    // No server at all. The test servers live on :90 to :189, so this display stays
    // free however many tests run at once.
    setenv("DISPLAY", ":4095", 1);
    platform::OpenedDisplay opened = OpenAsProgram();
    unsetenv("DISPLAY");
    EXPECT_FALSE(opened.display);
    EXPECT_EQ(opened.failure, "cannot open the X display \":4095\"");
}

// A socket where the display's server would listen, which takes the connection and never
// answers: the start gives up with one line instead of waiting for good.
TEST(X11Open, ADisplayThatNeverAnswersIsGivenUp)
{
    // The test servers live on :90 to :189, and :4095 stays free for the test above.
    const std::string path = "/tmp/.X11-unix/X4094";
    mkdir("/tmp/.X11-unix", 01777);
    unlink(path.c_str());
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ASSERT_EQ(listen(listening, 4), 0);
    setenv("DISPLAY", ":4094", 1);
    platform::OpenedDisplay opened = OpenAsProgram();
    unsetenv("DISPLAY");
    close(listening);
    unlink(path.c_str());
    EXPECT_FALSE(opened.display);
    EXPECT_EQ(opened.failure, "the X display \":4094\" does not answer");
}

TEST(X11Open, FallsBackToPlainImagesWhenTheServerCannotMapSharedMemory)
{
    std::unique_ptr<test_support::Xvfb> server;
    try {
        server = std::make_unique<test_support::Xvfb>(
            test_support::Xvfb::Options { .separate_ipc_namespace = true });
    } catch (const std::exception& error) {
        GTEST_SKIP() << error.what();
    }
    Probe probe;
    auto display = OpenAsProgram().display;
    ASSERT_TRUE(display);
    auto window = CreateWindow(*display, k_requested);

    // The refused segment is the backend's business, not the user's.
    testing::internal::CaptureStderr();
    bool mapped = ShowAndSettle(*display, *window, probe);
    platform::PixelBuffer buffer = window->BackBuffer();
    Paint(buffer, Pattern);
    window->Present(std::array { Rect { 0, 0, buffer.width, buffer.height } });
    XSync(static_cast<platform::X11Display&>(*display).Connection(), False);
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(mapped);
    EXPECT_EQ(errors, "");
    EXPECT_FALSE(static_cast<platform::X11Display&>(*display).Shm().Allowed());
    std::vector<uint32_t> expected;
    for (int y = 0; y < k_requested.height; ++y)
        for (int x = 0; x < k_requested.width; ++x)
            expected.push_back(Pattern(x, y));
    EXPECT_TRUE(probe.Pixels(HandleOf(*window), { 0, 0, k_requested.width, k_requested.height }) == expected);
}

}
