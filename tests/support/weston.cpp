// SPDX-License-Identifier: MIT
#include "tests/support/weston.h"

#include "tests/support/process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_support {

namespace {

    using namespace std::chrono_literals;

    // Throws when std::system gives anything but a zero status, so a failed xdotool step ends the
    // test at once.
    void Run(const std::string& command)
    {
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }

    // The last non-empty line of a file, used to give weston's own reason from its log; empty when
    // the file cannot be opened.
    std::string LastLine(const std::string& path)
    {
        std::ifstream in(path);
        std::string line, last;
        while (std::getline(in, line)) {
            if (!line.empty())
                last = line;
        }
        return last;
    }

}

Weston::Weston()
{
    // mkdtemp replaces the XXXXXX in place, so dir then names the new folder that holds the
    // configuration, the log and the socket.
    char dir[] = "/tmp/zoom-weston-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("cannot make a runtime folder");
    m_runtime_dir = dir;
    std::string config = m_runtime_dir + "/weston.ini";
    {
        // No panel and no animations: the output holds only the background and the windows,
        // each drawn as it is committed.
        std::ofstream out(config);
        out << "[core]\nshell=desktop-shell.so\nidle-time=0\n"
               "[shell]\npanel-position=none\nanimation=none\nstartup-animation=none\nclose-animation=none\n"
               "background-color=0xff204060\n"
               "[keyboard]\nkeymap_layout=us\n";
    }
    // Set before the spawn so that weston, which inherits the environment, makes its socket in the
    // new folder; WAYLAND_DISPLAY is set only once weston is up, so a failed start leaves it
    // unset.
    setenv("XDG_RUNTIME_DIR", dir, 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string log = m_runtime_dir + "/weston.log";
    std::vector<std::string> arguments { "weston", "--backend=x11-backend.so", "--use-pixman",
        "--config=" + config, "--socket=wayland-test", "--width=" + std::to_string(k_width),
        "--height=" + std::to_string(k_height), "--log=" + log };
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Weston's own output is dropped; its reasons for failing are read back from the --log file
    // instead.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawnp(&m_weston, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    // The spawn failed, so there is no process: m_weston goes back to -1 before Stop removes the
    // folder.
    if (failed) {
        m_weston = -1;
        Stop();
        throw std::runtime_error("cannot start weston");
    }
    // Ready once its shell has painted the background.
    auto deadline = std::chrono::steady_clock::now() + 15s;
    // m_xvfb is built before this body runs, so DISPLAY names it and Shot reads the X screen that
    // weston's output window covers; the centre pixel is checked every 30 ms for up to 15 s.
    while (Shot().At(k_width / 2, k_height / 2) != k_background) {
        // An exited weston is reaped here and m_weston cleared so Stop leaves it alone; the log's
        // last line becomes the exception's reason.
        bool ended = waitpid(m_weston, nullptr, WNOHANG) == m_weston;
        if (ended)
            m_weston = -1;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            std::string why = LastLine(log);
            Stop();
            throw std::runtime_error("weston did not come up: " + why);
        }
        std::this_thread::sleep_for(30ms);
    }
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    // The pointer starts on the output, where the first click of a test will not be its first motion.
    Run("xdotool mousemove " + std::to_string(k_width - 1) + " " + std::to_string(k_height - 1));
}

Weston::~Weston()
{
    Stop();
}

void Weston::Stop()
{
    // Reached from the destructor and from the constructor's failure paths, where m_weston may
    // already be -1.
    EndProcess(m_weston);
    // The error_code overload reports failure instead of throwing, which matters inside the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_runtime_dir, ignored);
    unsetenv("WAYLAND_DISPLAY");
}

Screenshot Weston::Shot() const
{
    Screenshot shot;
    ::Display* display = XOpenDisplay(m_xvfb.DisplayName().c_str());
    // With no display the shot is returned as constructed.
    if (!display)
        return shot;
    XImage* image
        = XGetImage(display, DefaultRootWindow(display), 0, 0, k_width, k_height, AllPlanes, ZPixmap);
    if (image) {
        shot.width = k_width;
        shot.height = k_height;
        shot.pixels.resize(size_t(k_width) * size_t(k_height));
        // Row-major, index y * k_width + x; the mask keeps only the 24 colour bits, so pixels
        // compare directly with values such as k_background.
        for (int y = 0; y < k_height; ++y) {
            for (int x = 0; x < k_width; ++x)
                shot.pixels[size_t(y) * size_t(k_width) + size_t(x)] = XGetPixel(image, x, y) & 0xFFFFFF;
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}

void Weston::Key(const std::string& name)
{
    Run("xdotool key " + name);
}

void Weston::Click(int x, int y)
{
    // Then out of the way: weston draws the pointer into the output.
    Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 mousemove "
        + std::to_string(k_width - 1) + " " + std::to_string(k_height - 1));
}

void Weston::MoveWindow(int x, int y, int dx, int dy)
{
    // In two steps: the first motion of a drag starts the move, the second takes it there.
    std::ostringstream command;
    // For a point 100, 200 moved by 40, 20 the pointer goes to 120, 210 and then to 140, 220 with
    // Super and the button held, and ends in the output's bottom-right corner as after a click.
    command << "xdotool mousemove " << x << " " << y << " keydown super mousedown 1 mousemove " << x + dx / 2
            << " " << y + dy / 2 << " mousemove " << x + dx << " " << y + dy
            << " mouseup 1 keyup super mousemove " << k_width - 1 << " " << k_height - 1;
    Run(command.str());
}

}
