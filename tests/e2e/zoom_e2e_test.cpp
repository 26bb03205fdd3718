// SPDX-License-Identifier: MIT
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

// Before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;

namespace {

// The colour the tests read as the window's background, both outside the picture and where no
// scroll bar is shown.
constexpr unsigned long k_button_face = 0xF0F0F0;
// The colour of a scroll bar's track, away from its arrows and thumb.
constexpr unsigned long k_scroll_bar = 0xE8E8E8;

// Starts a PATH-resolved command with the test's environment and returns its pid without waiting.
pid_t Start(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

int RunCommand(std::vector<std::string> arguments)
{
    int status = 0;
    waitpid(Start(std::move(arguments)), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program on a private X server with a window manager.
class Program : public testing::Test {
protected:
    // The server with its manager comes up first, then the test's connection, then the program; a
    // missing Form1 window throws here and fails the test before its body.
    Program()
        : server(test_support::Xvfb::Options { .window_manager = true })
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            throw std::runtime_error("cannot open the test display");
        pid = Start({ ZOOM_BINARY });
        window = WaitForWindow("Form1");
    }

    // Tests that reap the program set pid to -1, so only one still running is killed.
    ~Program() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        XCloseDisplay(display);
    }

    template<class Condition>
    static bool WaitUntil(Condition condition, std::chrono::milliseconds limit = 5000ms)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Reads up to 65536 32-bit units of the property in the given type. Xlib hands out format-32
    // data as an array of long, so that data is copied as it is; other data is widened byte by
    // byte, one long per byte. A missing property gives an empty vector.
    std::vector<long> Property(Window w, const char* name, Atom type)
    {
        Atom actual;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 1 << 16, False, type,
                &actual, &format, &count, &remaining, &data)
                == Success
            && data) {
            if (format == 32)
                values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
            else
                values.assign(data, data + count);
            XFree(data);
        }
        return values;
    }

    // Each byte of the UTF-8 title comes back as one long and is narrowed back to a char.
    std::string Name(Window w)
    {
        std::vector<long> bytes = Property(w, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
        return std::string(bytes.begin(), bytes.end());
    }

    // Same depth-first search as the session's: the first viewable window titled exactly `name`,
    // otherwise the search continues into each child.
    Window Find(Window under, const std::string& name)
    {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, under, &root_return, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && Name(children[i]) == name)
                found = children[i];
            else
                found = Find(children[i], name);
        }
        if (children)
            XFree(children);
        return found;
    }

    Window WaitForWindow(const std::string& name)
    {
        Window found = 0;
        // found is assigned inside the condition, so the last result survives the wait; 10 s at
        // most.
        WaitUntil([&] { return (found = Find(DefaultRootWindow(display), name)) != 0; }, 10000ms);
        if (!found)
            throw std::runtime_error("no window named " + name + " appeared");
        return found;
    }

    /// The outer frame: the client's place on the screen widened by the frame extents.
    XRectangle OuterFrame()
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        int x, y;
        Window child;
        // The client area's origin in root coordinates.
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        // EWMH orders the extents as left, right, top, bottom.
        std::vector<long> extents = Property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        // Before the manager has set the extents this is an all-zero rectangle, which tests poll
        // on through its width.
        if (extents.size() != 4)
            return {};
        // For instance, extents {2, 2, 20, 2} around a 492 x 464 client at (549, 152) give a frame
        // at (547, 132) of 496 x 486.
        return { short(x - extents[0]), short(y - extents[2]),
            (unsigned short)(attributes.width + extents[0] + extents[1]),
            (unsigned short)(attributes.height + extents[2] + extents[3]) };
    }

    unsigned long Pixel(int x, int y)
    {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        // Window coordinates; the top byte is masked off, leaving 0xRRGGBB.
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    void Key(const char* key)
    {
        // Activating first sends the key to this window; --clearmodifiers lifts held modifiers for
        // the keystroke.
        RunCommand({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
        RunCommand({ "xdotool", "key", "--clearmodifiers", key });
    }

    // Declared first, so the server is built before the connection and destroyed after it.
    test_support::Xvfb server;
    Display* display { nullptr };
    pid_t pid { -1 };
    Window window { 0 };
};

TEST_F(Program, OpensAtItsPlaceAndEndsWithExitCode0WhenClosed)
{
    // The frame is known only once the manager has set _NET_FRAME_EXTENTS.
    ASSERT_TRUE(WaitUntil([&] { return OuterFrame().width != 0; }));
    XRectangle frame = OuterFrame();
    EXPECT_EQ(frame.x, 547);
    EXPECT_EQ(frame.y, 132);
    EXPECT_EQ(frame.width, 496);
    EXPECT_EQ(frame.height, 486);

    std::vector<long> wm_class = Property(window, "WM_CLASS", XA_STRING);
    // WM_CLASS holds instance and class as two NUL-terminated strings; the 10-byte literal keeps
    // both NULs so they are compared too.
    EXPECT_EQ(std::string(wm_class.begin(), wm_class.end()), std::string("zoom\0zoom\0", 10));
    std::vector<long> icon = Property(window, "_NET_WM_ICON", XA_CARDINAL);
    // _NET_WM_ICON starts with width and height followed by width * height pixels, so a 32 x 32
    // icon needs at least 2 + 1024 values.
    ASSERT_GE(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32);
    EXPECT_EQ(icon[1], 32);
    EXPECT_EQ(Property(window, "_NET_WM_PID", XA_CARDINAL), std::vector<long> { pid });

    // wmctrl asks the manager to close the window, and the program must then end on its own with
    // 0.
    EXPECT_EQ(RunCommand({ "wmctrl", "-c", "Form1" }), 0);
    int status = -1;
    ASSERT_TRUE(WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    // Already reaped, so the fixture's destructor must not kill this pid.
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Program, AWindowDestroyedByAnotherProgramEndsItWithExitCode0)
{
    ASSERT_TRUE(WaitUntil([&] { return OuterFrame().width != 0; }));
    // Here the window is destroyed outright instead of being asked to close.
    EXPECT_EQ(RunCommand({ "xdotool", "windowclose", std::to_string(window) }), 0);
    int status = -1;
    ASSERT_TRUE(WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(StandardDescriptors, ClosedStandardErrorChangesNothing)
{
    test_support::Xvfb server(test_support::Xvfb::Options { .window_manager = true });
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts with descriptor 2 closed, so the lowest free descriptor, which the next
    // open takes, is 2.
    posix_spawn_file_actions_addclose(&actions, 2);
    std::string binary = ZOOM_BINARY;
    char* argv[] = { binary.data(), nullptr };
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the binary's path is used as given.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // It comes up with standard error on /dev/null, not on what it opened next (the X connection),
    // and closes as ever.
    EXPECT_EQ(RunCommand({ "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Form1$" }), 0);
    // Zeroed, and readlink reads at most 255 bytes without terminating them, so the target stays a
    // C string for STREQ.
    char target[256] {};
    std::string fd2 = "/proc/" + std::to_string(pid) + "/fd/2";
    EXPECT_GT(readlink(fd2.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/dev/null");
    EXPECT_EQ(RunCommand({ "wmctrl", "-c", "Form1" }), 0);
    int status = -1;
    // At most 250 polls of 20 ms, 5 s in all.
    for (int i = 0; i < 250 && waitpid(pid, &status, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(20ms);
    // Still unreaped, status stays -1, which WIFEXITED reads as not exited; the program is then
    // killed so it does not outlive the test.
    if (!WIFEXITED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Program, ShowsTheSquarePictureAndScrollBarsComeAndGo)
{
    // The 169 x 169 box at (96, 160): picture inside, the window's background just outside.
    // The server fills a new window with the form's colour before the program's first paint, so
    // the background alone does not tell that the program painted: the picture inside it does.
    ASSERT_TRUE(WaitUntil([&] { return Pixel(95, 200) == k_button_face && Pixel(97, 161) != k_button_face; }))
        << "the window is painted, the picture in its box";
    // One pixel past the right edge and one below the bottom edge are background; the inner
    // bottom-right corner is picture.
    EXPECT_EQ(Pixel(96 + 169, 200), k_button_face);
    EXPECT_EQ(Pixel(150, 160 + 169), k_button_face);
    EXPECT_NE(Pixel(96 + 168, 160 + 168), k_button_face);
    EXPECT_EQ(Pixel(95, 200), k_button_face);

    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    // Points on the bars' tracks, away from the arrows and from the thumbs, which start at the top left.
    int right = attributes.width - 2, bottom = attributes.height - 2;
    auto vertical_track = [&] { return Pixel(right, bottom - 45); };
    auto horizontal_track = [&] { return Pixel(right - 45, bottom); };
    // At the opening size the vertical bar is not shown.
    EXPECT_EQ(vertical_track(), k_button_face);

    // End takes the picture to a size at which both tracks show; Home then takes it to one at
    // which both are gone.
    Key("End");
    EXPECT_TRUE(WaitUntil([&] {
        return vertical_track() == k_scroll_bar && horizontal_track() == k_scroll_bar;
    })) << "both bars show";
    Key("Home");
    EXPECT_TRUE(WaitUntil([&] {
        return vertical_track() == k_button_face && horizontal_track() == k_button_face;
    })) << "both bars go";
    // After Home, x = 106 is background and x = 105 still picture: a 10-pixel side starting at 96.
    EXPECT_EQ(Pixel(96 + 10, 165), k_button_face) << "the box is 10 x 10";
    EXPECT_NE(Pixel(96 + 9, 169), k_button_face);
}

}

namespace {

// The program with its standard error going to a file, which is read once it has ended.
class LoggedRun {
public:
    explicit LoggedRun(char** env)
    {
        // mkstemp replaces the XXXXXX in m_path and opens the file; dup2 then puts it on the
        // child's descriptor 2. The child gets only the environment given.
        m_log = mkstemp(m_path);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_log, 2);
        char binary[] = ZOOM_BINARY;
        char* argv[] = { binary, nullptr };
        // A pid of -1 is what Started reports as failure.
        if (m_log < 0 || posix_spawn(&m_pid, binary, &actions, nullptr, argv, env) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~LoggedRun()
    {
        // Kills the program only if End did not see it end; then closes and removes the log file.
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_log >= 0) {
            close(m_log);
            unlink(m_path);
        }
    }
    bool Started() const { return m_pid > 0; }
    /// Its wait status, once it ends within `patience`.
    std::optional<int> End(std::chrono::milliseconds patience)
    {
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + patience;
        // Polls every 10 ms; m_ended is updated on each pass, so the destructor knows whether the
        // pid was reaped.
        while (!(m_ended = waitpid(m_pid, &status, WNOHANG) == m_pid)
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        // The raw wait status, for WIFEXITED and WEXITSTATUS.
        return m_ended ? std::optional(status) : std::nullopt;
    }
    std::string Stderr() const
    {
        char text[512] = {};
        // pread reads from offset 0 whatever the offset the child's writes advanced; at most 511
        // bytes, and a failed read gives an empty string.
        ssize_t length = pread(m_log, text, sizeof text - 1, 0);
        return std::string(text, size_t(std::max<ssize_t>(length, 0)));
    }

private:
    // An array, so mkstemp can write the generated name into it.
    char m_path[32] = "/tmp/zoom-stderr-XXXXXX";
    int m_log { -1 };
    pid_t m_pid { -1 };
    bool m_ended { false };
};

// Where WAYLAND_DISPLAY points, something takes connections and never reads them: a
// compositor that is stopped, or no compositor at all.
class MuteSocket {
public:
    // Binds a stream socket in a fresh folder and listens with a backlog of 8 but never accepts,
    // so connections complete in the kernel and are never answered.
    MuteSocket()
    {
        if (!mkdtemp(m_dir))
            throw std::runtime_error("cannot make a folder for the socket");
        m_path = std::string(m_dir) + "/wayland-mute";
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Copies at most sizeof sun_path - 1 bytes into the zeroed address, so the path stays
        // terminated.
        m_path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(m_fd, 8) != 0)
            throw std::runtime_error("cannot listen on " + m_path);
    }
    ~MuteSocket()
    {
        // The socket file goes before the folder, because rmdir only removes an empty folder.
        close(m_fd);
        unlink(m_path.c_str());
        rmdir(m_dir);
    }
    MuteSocket(const MuteSocket&) = delete;
    MuteSocket& operator=(const MuteSocket&) = delete;
    const std::string& Path() const { return m_path; }

private:
    char m_dir[32] = "/tmp/zoom-mute-XXXXXX";
    std::string m_path;
    int m_fd { -1 };
};

TEST(NoDisplay, IsSaidInOneLineThatNamesBothAndEndsWithExitCode1)
{
    // No server listens on the last display number the socket names allow, and no compositor
    // on a socket name nobody uses.
    MuteSocket mute;
    // Each case pairs an environment with the exact line standard error must hold.
    struct Case {
        std::vector<std::string> environment;
        std::string line;
    } cases[] = {
        { { "DISPLAY=:4095" }, "zoom: no Wayland display is set, and cannot open the X display \":4095\"\n" },
        { { "DISPLAY=:4095", "WAYLAND_DISPLAY=zoom-nowhere", "XDG_RUNTIME_DIR=/tmp" },
            "zoom: cannot connect to the Wayland display \"zoom-nowhere\", and cannot open the X display "
            "\":4095\"\n" },
        // A compositor that never answers has 5 s.
        { { "DISPLAY=:4095", "WAYLAND_DISPLAY=" + mute.Path() },
            "zoom: the Wayland display \"" + mute.Path()
                + "\" did not answer within 5 s, and cannot open the X display \":4095\"\n" },
    };
    for (Case& c : cases) {
        std::vector<char*> env = test_support::Environment(c.environment);
        LoggedRun run(env.data());
        ASSERT_TRUE(run.Started());
        // The wait ends with the program, however long a loaded machine takes.
        std::optional<int> status = run.End(120s);
        ASSERT_TRUE(status) << "the program hangs without a display";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        // The whole of standard error is compared, so anything beyond the one line fails.
        EXPECT_EQ(run.Stderr(), c.line);
    }
}

// Whether a top-level window of the server's is mapped.
bool AWindowIsUp(Display* display)
{
    Window root_return, parent;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
    bool mapped = false;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Only the root's direct children are checked; with no manager to reparent them, a
        // program's top-level windows are among them. A failed XQueryTree leaves count at 0 and
        // gives false.
        mapped
            |= XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
    }
    if (children)
        XFree(children);
    return mapped;
}

TEST(DisplayLoss, EndsTheProgramAtOnceWithOneLineAndExitCode1)
{
    // Held by pointer so the server can be ended halfway through the test.
    auto server = std::make_unique<test_support::Xvfb>();
    // The program runs with the test's own environment and so on this server.
    LoggedRun run(environ);
    ASSERT_TRUE(run.Started());

    // Once the window is up, the server goes away under the program.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Waits up to 10 s for a window, then goes on either way.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!AWindowIsUp(display) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // The test's own connection closes before the server goes.
    XCloseDisplay(display);
    server.reset();

    // "At once" means within 5 s of the server going.
    std::optional<int> status = run.End(5s);
    ASSERT_TRUE(status) << "the program hangs without its display";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    std::string message = run.Stderr();
    // One newline in all: exactly one line.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // rfind from position 0 only matches at the start, so this checks the prefix.
    EXPECT_EQ(message.rfind("zoom: ", 0), 0u) << message;
}

// A mute compositor and a real X server: the program has to give up on the first and come up on
// the second.
TEST(MuteCompositor, IsLeftAfterFiveSecondsInOneLineForTheXServer)
{
    MuteSocket mute;
    test_support::Xvfb server;
    std::vector<std::string> variables { "DISPLAY=" + server.DisplayName(),
        "WAYLAND_DISPLAY=" + mute.Path() };
    std::vector<char*> env = test_support::Environment(variables);
    LoggedRun run(env.data());
    ASSERT_TRUE(run.Started());
    Display* display = XOpenDisplay(server.DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    // Up to 120 s for the window to appear on the X server.
    auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!AWindowIsUp(display) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(AWindowIsUp(display)) << "no window on the X server after the compositor was left";
    XCloseDisplay(display);
    // Read while the program still runs; LoggedRun kills it when the test ends.
    EXPECT_EQ(run.Stderr(), "zoom: the Wayland display \"" + mute.Path() + "\" did not answer within 5 s\n");
}

TEST(WithoutWindowManager, TheWindowOpensAtTheStoredPlaceAndSize)
{
    test_support::Xvfb server;
    pid_t pid = Start({ ZOOM_BINARY });
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes {};
    Window found = 0;
    // Without a manager, the program's window is a direct child of the root, and the last viewable
    // one found is taken.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i) {
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
        }
        if (children)
            XFree(children);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(found, 0u);
    EXPECT_EQ(attributes.x, 547);
    EXPECT_EQ(attributes.y, 132);
    // Without a manager there is no frame, so the window's own attributes are its place and size
    // on the screen.
    EXPECT_EQ(attributes.width, 496) << "no frame: the outer size is the client size";
    EXPECT_EQ(attributes.height, 486);
    XCloseDisplay(display);
    // SIGTERM, then a blocking wait for the program to end.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// A manager that only says what frames it gives, wider and taller than the stored window
// though each side is within a quarter of the screen: the window keeps its stored size, and
// the box that tells of the damaged picture shows, at a size that can be read.
TEST(UnderAManagerWhoseFramesDoNotFit, TheWindowKeepsItsSizeAndTheErrorBoxShows)
{
    // Extents are left, right, top, bottom; the first set gives each side exactly a quarter of the
    // 1280 x 1024 screen (320 = 1280 / 4, 256 = 1024 / 4), the second widens only.
    for (std::vector<long> frame :
        { std::vector<long> { 320, 320, 256, 256 }, std::vector<long> { 250, 250, 0, 0 } }) {
        SCOPED_TRACE(testing::PrintToString(frame));
        // A fresh server each round, so nothing carries over from the other frame set.
        test_support::Xvfb server({ .screen = "1280x1024x24" });
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        Window root = DefaultRootWindow(display);
        // A window named by _NET_SUPPORTING_WM_CHECK on both the root and itself is how EWMH marks
        // a running manager; this one manages nothing.
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
        Window manager = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        long id = long(manager);
        for (Window on : { manager, root })
            XChangeProperty(
                display, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
        // Delivers MapNotify for the root's children, and client messages sent to the root with
        // this mask, to the test's connection.
        XSelectInput(display, root, SubstructureNotifyMask);
        XSync(display, False);

        // Started only after the fake manager is in place and synced, so the program finds it when
        // it connects.
        pid_t pid = Start({ CORRUPT_PICTURE_BINARY });
        std::optional<XWindowAttributes> main, box;
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while ((!main || !box) && std::chrono::steady_clock::now() < deadline) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                // A window gets extents when it asks with _NET_REQUEST_FRAME_EXTENTS or when it is
                // mapped; any other event gives 0 and is skipped.
                Window asking = event.type == ClientMessage && event.xclient.message_type == request
                    ? event.xclient.window
                    : event.type == MapNotify ? event.xmap.window
                                              : 0;
                // The extents are written as four longs in format 32, as Xlib expects.
                if (asking)
                    XChangeProperty(display, asking, extents, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(frame.data()), 4);
            }
            Window root_return, parent;
            Window* children = nullptr;
            unsigned count = 0;
            XQueryTree(display, root, &root_return, &parent, &children, &count);
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes {};
                XTextProperty name {};
                // Skips windows that are not viewable or that carry no WM_NAME.
                if (!XGetWindowAttributes(display, children[i], &attributes)
                    || attributes.map_state != IsViewable || !XGetWMName(display, children[i], &name))
                    continue;
                // The name is UTF-8, which XFetchName does not hand out.
                std::string title(reinterpret_cast<char*>(name.value), name.nitems);
                XFree(name.value);
                // The main window and the error box are told apart by title.
                if (title == "Form1")
                    main = attributes;
                else if (title == "zoom_corrupt_picture")
                    box = attributes;
            }
            if (children)
                XFree(children);
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(main) << "no window";
        // The stored size is kept even though frames this large were reported.
        EXPECT_EQ(main->width, 496);
        EXPECT_EQ(main->height, 486);
        ASSERT_TRUE(box) << "no error box";
        // A box at least 200 x 60 counts as large enough to read.
        EXPECT_GE(box->width, 200);
        EXPECT_GE(box->height, 60);
        XCloseDisplay(display);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

}
