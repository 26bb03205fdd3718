// SPDX-License-Identifier: MIT
#include "tests/support/sway.h"

#include "tests/support/process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Spawn passes this environment on, so sway, wtype and the pointer tool inherit the runtime
// folder, the wlroots settings and, for the tools, WAYLAND_DISPLAY as the constructor sets them.
extern char** environ;

namespace test_support {

namespace {

    using namespace std::chrono_literals;

    // With no actions, the child shares this process's standard streams. It gives -1 when the
    // program cannot be started.
    pid_t Spawn(std::vector<std::string> arguments, posix_spawn_file_actions_t* actions = nullptr)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
            return -1;
        return pid;
    }

    // Runs the command through the shell and returns everything it printed. The result is empty
    // when the command cannot be started or exits with any status but 0, so callers such as the
    // readiness loop treat an empty result as failure.
    std::string Output(const std::string& command)
    {
        std::string text;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return text;
        char chunk[65536];
        size_t length;
        while ((length = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            text.append(chunk, length);
        return pclose(pipe) == 0 ? text : std::string();
    }

}

Sway::Sway(const std::string& extra_config, const std::string& pointer_tool)
{
    char dir[] = "/tmp/zoom-sway-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("cannot make a runtime folder");
    m_runtime_dir = dir;
    // As root, sway runs under setpriv as user and group 65534, so the runtime folder is first
    // handed to the same ids, the ones the message calls nobody.
    bool root = geteuid() == 0;
    if (root && chown(dir, 65534, 65534) != 0)
        throw std::runtime_error("cannot give the runtime folder to nobody");
    std::string config = m_runtime_dir + "/config";
    {
        std::ofstream out(config);
        // This sets one headless output of 1280x1024 at the origin, hides the seat's cursor after
        // 1 ms without motion, and stops the pointer from moving focus. The caller's lines come
        // after these, so they can override them.
        out << "output HEADLESS-1 resolution 1280x1024 position 0 0\n"
               "seat seat0 hide_cursor 1\n"
               "focus_follows_mouse no\n"
            << extra_config << "\n";
    }
    // wlroots reads these: a headless backend, the pixman software renderer, and no libinput
    // devices.
    setenv("XDG_RUNTIME_DIR", dir, 1);
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<std::string> command { "sway", "-c", config };
    if (root)
        command.insert(command.begin(), { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // sway's output is thrown away. The same actions are reused for wtype below, so they are
    // destroyed only after that spawn, or on the failure path.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    m_sway = Spawn(command, &quiet);
    if (m_sway <= 0)
        throw std::runtime_error("cannot start sway");

    // Its sockets show up in the runtime folder; it answers once ready.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string wayland, ipc;
    // Each round rescans the folder and, once the IPC socket is known, points SWAYSOCK at it so
    // that swaymsg can ask for the version. The loop ends when both sockets are found and sway
    // answers, or after 10 s.
    while (std::chrono::steady_clock::now() < deadline
        && (wayland.empty() || ipc.empty() || Message("-t get_version").empty())) {
        std::this_thread::sleep_for(20ms);
        for (const auto& entry : std::filesystem::directory_iterator(m_runtime_dir)) {
            std::string name = entry.path().filename();
            if (entry.is_socket() && name.starts_with("wayland-"))
                wayland = name;
            else if (entry.is_socket() && name.starts_with("sway-ipc"))
                ipc = entry.path();
        }
        if (!ipc.empty())
            setenv("SWAYSOCK", ipc.c_str(), 1);
    }
    if (wayland.empty() || Message("-t get_version").empty()) {
        posix_spawn_file_actions_destroy(&quiet);
        Stop();
        throw std::runtime_error("sway did not come up");
    }
    setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);

    // This wtype only waits, for 3,600,000 ms (an hour), and stays until Stop ends it.
    m_keyboard = Spawn({ "wtype", "-s", "3600000" }, &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    if (!pointer_tool.empty()) {
        int to[2], from[2];
        if (pipe(to) != 0 || pipe(from) != 0)
            throw std::runtime_error("no pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from[1], 1);
        posix_spawn_file_actions_addclose(&actions, to[1]);
        posix_spawn_file_actions_addclose(&actions, from[0]);
        m_pointer = Spawn({ pointer_tool }, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(to[0]);
        close(from[1]);
        m_pointer_in = fdopen(to[1], "w");
        m_pointer_out = fdopen(from[0], "r");
        // The pointer tool learns the output's size first, the same 1280x1024 as the configured
        // output.
        Pointer("extent 1280 1024");
    }
    // Both devices exist once the seat has them; a moment for the compositor to take them.
    std::this_thread::sleep_for(200ms);
}

Sway::~Sway()
{
    Stop();
}

void Sway::Stop()
{
    if (m_pointer_in)
        fclose(m_pointer_in);
    if (m_pointer_out)
        fclose(m_pointer_out);
    m_pointer_in = m_pointer_out = nullptr;
    // The input tools end before sway, and each process gets one second before it is killed.
    EndProcess(m_pointer, std::chrono::seconds(1));
    EndProcess(m_keyboard, std::chrono::seconds(1));
    EndProcess(m_sway, std::chrono::seconds(1));
    std::error_code ignored;
    std::filesystem::remove_all(m_runtime_dir, ignored);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SWAYSOCK");
}

std::string Sway::Message(const std::string& arguments)
{
    return Output("swaymsg " + arguments + " 2>/dev/null");
}

Sway::Place Sway::Contents(const std::string& title)
{
    std::string tree = Message("-t get_tree");
    // Finds the first node with exactly this name in the get_tree JSON and searches backwards from
    // it for the nearest focused flag, rect and window_rect. A missing title or field gives a
    // default Place.
    size_t at = tree.find("\"name\": \"" + title + "\"");
    if (at == std::string::npos)
        return {};
    // A node's fields come in one order: whether it has the focus, its rect, then the window's
    // within it, then its name.
    size_t focused = tree.rfind("\"focused\": ", at);
    size_t rect = tree.rfind("\"rect\": {", at);
    size_t window_rect = tree.rfind("\"window_rect\": {", at);
    if (rect == std::string::npos || window_rect == std::string::npos)
        return {};
    std::regex fields(R"x(\{\s*"x": (-?\d+),\s*"y": (-?\d+),\s*"width": (\d+),\s*"height": (\d+))x");
    std::smatch outer, inner;
    // Only the 200 characters after each key are searched, so the match comes from that object and
    // not from a later node.
    std::string a = tree.substr(rect, 200), b = tree.substr(window_rect, 200);
    if (!std::regex_search(a, outer, fields) || !std::regex_search(b, inner, fields))
        return {};
    // The window's screen position is the node's rect origin plus the window_rect offset, with
    // window_rect's size; for example, rect (0, 0) and window_rect (2, 30, 800, 600) give 2, 30,
    // 800, 600, followed by whether the node has focus.
    return { std::stoi(outer[1]) + std::stoi(inner[1]), std::stoi(outer[2]) + std::stoi(inner[2]),
        std::stoi(inner[3]), std::stoi(inner[4]),
        focused != std::string::npos
            && std::string_view(tree).substr(focused).starts_with("\"focused\": true") };
}

Screenshot Sway::Shot()
{
    // grim writes the whole output as binary PPM to stdout, which is then parsed with the same
    // header and size checks as Mutter::Shot.
    std::string ppm = Output("grim -t ppm - 2>/dev/null");
    Screenshot shot;
    int max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &max, &used) != 3 || max != 255)
        return {};
    size_t offset = size_t(used) + 1;
    size_t count = size_t(shot.width) * size_t(shot.height);
    if (ppm.size() < offset + count * 3)
        return {};
    shot.pixels.resize(count);
    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + offset);
    for (size_t i = 0; i < count; ++i, p += 3)
        shot.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return shot;
}

void Sway::Key(const std::string& name, const std::string& modifier)
{
    // -M presses the modifier, -k taps the key and -m releases the modifier, so Key("Tab", "alt")
    // runs "wtype -M alt -k Tab -m alt".
    std::string command = "wtype";
    if (!modifier.empty())
        command += " -M " + modifier;
    command += " -k " + name;
    if (!modifier.empty())
        command += " -m " + modifier;
    Output(command);
}

void Sway::KeyDown(const std::string& name)
{
    // -P only presses the key; KeyUp's -p releases it.
    Output("wtype -P " + name);
}

void Sway::KeyUp(const std::string& name)
{
    Output("wtype -p " + name);
}

void Sway::Pointer(const std::string& command)
{
    if (!m_pointer_in)
        throw std::runtime_error("no virtual pointer");
    std::fprintf(m_pointer_in, "%s\n", command.c_str());
    std::fflush(m_pointer_in);
    // Each command waits for one answer line of up to 31 characters, whose content is not checked;
    // only end-of-file fails.
    char answer[32];
    if (!std::fgets(answer, sizeof answer, m_pointer_out))
        throw std::runtime_error("the virtual pointer went");
}

}
