// SPDX-License-Identifier: MIT
#include "tests/support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_support {

namespace {

    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;

    // Displays :90 to :189 are tried in turn; the first whose socket and lock file are absent and
    // whose server comes up is kept.
    constexpr int k_first_display = 90;
    constexpr int k_last_display = 189;
    // How long a server or jwm gets to come up, and how long a process gets between SIGTERM and
    // SIGKILL.
    constexpr auto k_start_timeout = 10s;
    constexpr auto k_stop_timeout = 3s;

    bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    // Starts a program with stdout and stderr sent to /dev/null; extra_fd, if
    // not -1, becomes its fd 3.
    pid_t Spawn(const std::vector<std::string>& arguments, int extra_fd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // dup2 onto fd 3 clears close-on-exec for that copy, so the pipe's write end reaches Xvfb
        // as its -displayfd descriptor while the original end is still closed on exec.
        if (extra_fd != -1)
            posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed)
            throw std::runtime_error("cannot start " + arguments[0]);
        return pid;
    }

    // Sends SIGTERM, checks every 10 ms for up to 3 s, then sends SIGKILL and waits; pid is left
    // at -1, and a pid of -1 or 0 is skipped, so a later call does nothing.
    void Terminate(pid_t& pid)
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        auto deadline = Clock::now() + k_stop_timeout;
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        pid = -1;
    }

    // Reads one WINDOW item of format 32; Xlib hands such data back as longs, hence the cast.
    // Returns 0 when the property is missing, of another type or not exactly one item.
    long ReadWindowProperty(Display* display, Window window, Atom property)
    {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        long value = 0;
        if (XGetWindowProperty(
                display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data)
                == Success
            && data) {
            if (type == XA_WINDOW && format == 32 && count == 1)
                value = *reinterpret_cast<long*>(data);
            XFree(data);
        }
        return value;
    }

    // Swallows X errors while a check window that may already be gone is read, instead of the
    // default handler ending the process.
    int IgnoreErrors(Display*, XErrorEvent*)
    {
        return 0;
    }

    // The manager is up once the root names a check window that names itself.
    bool WindowManagerReady(Display* display)
    {
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        long child = ReadWindowProperty(display, DefaultRootWindow(display), check);
        if (child == 0)
            return false;
        XErrorHandler previous = XSetErrorHandler(IgnoreErrors);
        long self = ReadWindowProperty(display, Window(child), check);
        // XSync makes any error from that read arrive while IgnoreErrors is still installed,
        // before the previous handler comes back.
        XSync(display, False);
        XSetErrorHandler(previous);
        // Both sides must agree: a root property whose window does not carry the same property
        // back does not count as a running manager.
        return self == child;
    }

}

Xvfb::Xvfb()
    : Xvfb(Options {})
{
}

Xvfb::Xvfb(const Options& options)
{
    // unshare is tried once up front, so a host where it is not allowed fails with one clear
    // message rather than every display failing in turn.
    if (options.separate_ipc_namespace && std::system("unshare --ipc true >/dev/null 2>&1") != 0)
        throw std::runtime_error("cannot make an IPC namespace here");
    for (int number = k_first_display; number <= k_last_display; ++number) {
        // Skipping displays whose socket or lock file exists avoids starting a server that would
        // only exit on finding the display taken.
        if (Exists("/tmp/.X11-unix/X" + std::to_string(number))
            || Exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        if (StartServer(number, options))
            break;
    }
    if (m_server < 0)
        throw std::runtime_error("cannot start Xvfb on any display from :" + std::to_string(k_first_display));

    if (const char* previous = std::getenv("DISPLAY"))
        m_previous_display = previous;
    setenv("DISPLAY", m_display_name.c_str(), 1);

    if (options.window_manager) {
        // A constructor that throws never runs its destructor, so the server is stopped and
        // DISPLAY restored here before the exception goes on.
        try {
            StartWindowManager();
        } catch (...) {
            Stop();
            throw;
        }
    }
}

Xvfb::~Xvfb()
{
    Stop();
}

// Xvfb writes its display number to fd 3 once it accepts connections, and
// exits at once when another server holds the display.
bool Xvfb::StartServer(int number, const Options& options)
{
    // O_CLOEXEC keeps both ends out of the child apart from the copy on fd 3; with the parent's
    // write end closed after the spawn, the read sees end of file once Xvfb exits.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::string name = std::to_string(number);
    name.insert(name.begin(), ':');
    pid_t pid = -1;
    try {
        std::vector<std::string> command;
        if (options.separate_ipc_namespace)
            command = { "unshare", "--ipc" };
        // Without -noreset the server regenerates whenever its last client
        // leaves, and refuses connections meanwhile.
        for (const char* argument : { "Xvfb", name.c_str(), "-screen", "0", options.screen.c_str(), "-dpi",
                 "96", "-nolisten", "tcp", "-noreset", "-displayfd", "3" })
            command.push_back(argument);
        command.insert(command.end(), options.extra_arguments.begin(), options.extra_arguments.end());
        pid = Spawn(command, ready[1]);
    } catch (...) {
        close(ready[0]);
        close(ready[1]);
        throw;
    }
    close(ready[1]);

    std::string answer;
    auto deadline = Clock::now() + k_start_timeout;
    // Reads until a newline, the deadline or end of file; EINTR restarts the read, and a poll
    // timeout breaks out with whatever has arrived.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd { ready[0], POLLIN, 0 };
        if (left <= 0 || poll(&fd, 1, int(left)) == 0)
            break;
        char buffer[16];
        ssize_t got = read(ready[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, size_t(got));
        if (answer.find('\n') != std::string::npos)
            break;
    }
    close(ready[0]);

    // For display 90 Xvfb must write exactly "90\n"; anything else, including nothing within 10 s,
    // stops this server and lets the caller try the next number.
    if (answer != std::to_string(number) + "\n") {
        Terminate(pid);
        return false;
    }
    m_server = pid;
    m_display_name = name;
    return true;
}

void Xvfb::StartWindowManager()
{
    char path[] = "/tmp/zoom-test-jwmrc-XXXXXX";
    // The path is stored before the write, so Stop unlinks the file even when writing it or
    // starting jwm fails.
    int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("cannot write the jwm configuration");
    m_window_manager_config = path;
    const char config[] = "<?xml version=\"1.0\"?>\n<JWM>\n<FocusModel>click</FocusModel>\n</JWM>\n";
    bool written = write(fd, config, sizeof config - 1) == ssize_t(sizeof config - 1);
    close(fd);
    if (!written)
        throw std::runtime_error("cannot write the jwm configuration");

    m_window_manager = Spawn({ "jwm", "-display", m_display_name, "-f", m_window_manager_config });

    Display* display = XOpenDisplay(m_display_name.c_str());
    if (!display)
        throw std::runtime_error("cannot connect to " + m_display_name);
    auto deadline = Clock::now() + k_start_timeout;
    bool ready = false;
    // Polls every 10 ms until jwm is ready, the deadline passes or jwm has exited; the connection
    // is closed on each path before the result is checked.
    while (!(ready = WindowManagerReady(display)) && Clock::now() < deadline
        && waitpid(m_window_manager, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(10ms);
    XCloseDisplay(display);
    if (!ready)
        throw std::runtime_error("jwm did not come up on " + m_display_name);
}

void Xvfb::Stop()
{
    // The manager is ended before its server; each Terminate leaves its pid at -1.
    Terminate(m_window_manager);
    Terminate(m_server);
    if (!m_window_manager_config.empty()) {
        unlink(m_window_manager_config.c_str());
        m_window_manager_config.clear();
    }
    if (m_previous_display)
        setenv("DISPLAY", m_previous_display->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

}
