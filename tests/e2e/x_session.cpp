// SPDX-License-Identifier: MIT
#include "tests/e2e/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

// The test's own environment, handed to every child, so each program and tool reaches the same
// display that XOpenDisplay(nullptr) picks from DISPLAY.
extern char** environ;

namespace e2e {

namespace {

    // Takes the arguments by value so argv can point into buffers it owns until posix_spawnp
    // returns; the first argument is looked up on PATH, and the child's pid comes back without
    // waiting for it.
    pid_t Spawn(std::vector<std::string> arguments)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // exec needs argv closed by a null pointer.
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + arguments[0]);
        return pid;
    }

    // Reads _NET_WM_NAME as UTF8_STRING, at most 256 32-bit units (1024 bytes); a window without
    // that property, or with it in another type, yields an empty title.
    std::string TitleOf(Display* display, Window window)
    {
        Atom type;
        int format;
        unsigned long count, remaining;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &remaining, &data)
                == Success
            && data) {
            // For 8-bit data count is the byte length, so the title does not rely on a terminating
            // byte.
            title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return title;
    }

    // Depth-first search below `under`: a child that is viewable and titled exactly `title` wins;
    // any other child is searched into, which finds a client window under a manager's frame. The
    // loop stops at the first hit, and 0 comes back when nothing matches or XQueryTree fails.
    Window FindViewable(Display* display, Window under, const std::string& title)
    {
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, under, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && TitleOf(display, children[i]) == title)
                found = children[i];
            else
                found = FindViewable(display, children[i], title);
        }
        // The child list belongs to Xlib and is freed only when one came back.
        if (children)
            XFree(children);
        return found;
    }

}

// Blocks until the child ends; a child ended by a signal fails WIFEXITED and gives -1.
int RunCommand(std::vector<std::string> arguments)
{
    int status = 0;
    waitpid(Spawn(std::move(arguments)), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server member is built before this body runs, so the connection opens on it. Writing
// RESOURCE_MANAGER replaces any resources on the root; with dpi 96 the string is "Xft.dpi:\t96\n".
XSession::XSession(const Options& options)
    : m_server(test_support::Xvfb::Options { .window_manager = true })
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        throw std::runtime_error("cannot open the test display");
    // Where a desktop's settings put the resolution; a program reads it when it connects.
    std::string resources = "Xft.dpi:\t" + std::to_string(options.dpi) + "\n";
    XChangeProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER, XA_STRING, 8,
        PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    // Flushes the property to the server before the constructor returns, so a program started
    // afterwards sees it when it connects.
    XSync(m_display, False);
}

// A program already reaped by WaitForExit has m_program at -1 and is left alone; otherwise it is
// killed and reaped. The connection closes here, before the server member is destroyed.
XSession::~XSession()
{
    if (m_program > 0) {
        kill(m_program, SIGKILL);
        waitpid(m_program, nullptr, 0);
    }
    XCloseDisplay(m_display);
}

void XSession::Start(const std::string& binary)
{
    // Returns at once; WaitForWindow is how callers learn the program is up.
    m_program = Spawn({ binary });
}

int XSession::WaitForExit(std::chrono::milliseconds limit)
{
    int status = 0;
    // Polls without blocking; on timeout the program keeps running and stays tracked, so the
    // destructor still kills it.
    if (!WaitUntil([&] { return waitpid(m_program, &status, WNOHANG) == m_program; }, limit))
        return -1;
    // Reaped, so the destructor must not signal this pid again.
    m_program = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XWindow XSession::WaitForWindow(const std::string& name)
{
    Window found = 0;
    // found is assigned inside the condition, so the last search result outlives the wait.
    WaitUntil([&] { return (found = FindViewable(m_display, DefaultRootWindow(m_display), name)) != 0; },
        std::chrono::milliseconds(10000));
    if (!found)
        throw std::runtime_error("no window named " + name + " appeared");
    return found;
}

// Copies the whole window row by row, so rgb[y * width + x] matches Capture::At. When no image
// comes back the capture is empty, with width and height 0.
Capture XSession::Read(XWindow window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(m_display, window, &attributes);
    Capture capture;
    capture.width = attributes.width;
    capture.height = attributes.height;
    XImage* image = XGetImage(
        m_display, window, 0, 0, unsigned(capture.width), unsigned(capture.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    capture.rgb.reserve(size_t(capture.width) * size_t(capture.height));
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x)
            capture.rgb.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    }
    XDestroyImage(image);
    return capture;
}

uint32_t XSession::Pixel(XWindow window, int x, int y)
{
    // A 1 x 1 image at (x, y) in the window's coordinates; with no image the result is 0, which
    // callers cannot tell from black.
    XImage* image = XGetImage(m_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    auto pixel = uint32_t(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

void XSession::Activate(XWindow window)
{
    // --sync makes xdotool wait until the window is active.
    RunCommand({ "xdotool", "windowactivate", "--sync", std::to_string(window) });
}

void XSession::Resize(XWindow window, int width, int height)
{
    // --sync makes xdotool wait until the new size has been applied.
    RunCommand({ "xdotool", "windowsize", "--sync", std::to_string(window), std::to_string(width),
        std::to_string(height) });
}

void XSession::MovePointer(XWindow window, int x, int y)
{
    // --window makes (x, y) relative to the window; --sync waits until the pointer is there.
    RunCommand({ "xdotool", "mousemove", "--sync", "--window", std::to_string(window), std::to_string(x),
        std::to_string(y) });
}

// Builds one xdotool command, so the key stays down across every notch: Wheel(4, 2, "Control_L")
// runs "xdotool keydown Control_L click --repeat 2 4 keyup Control_L". With no key it is only the
// click.
void XSession::Wheel(int button, int notches, const std::string& held_key)
{
    std::vector<std::string> command { "xdotool" };
    if (!held_key.empty())
        command.insert(command.end(), { "keydown", held_key });
    command.insert(command.end(), { "click", "--repeat", std::to_string(notches), std::to_string(button) });
    if (!held_key.empty())
        command.insert(command.end(), { "keyup", held_key });
    RunCommand(command);
}

void XSession::Key(XWindow window, const std::string& key)
{
    // Activating first sends the key to this window; --clearmodifiers lifts held modifiers for the
    // keystroke.
    Activate(window);
    RunCommand({ "xdotool", "key", "--clearmodifiers", key });
}

}
