// SPDX-License-Identifier: MIT
#include "tests/support/mutter.h"

#include "tests/support/process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Spawn hands each child this process's environment as it is at that moment, so the variables the
// constructor sets (XDG_RUNTIME_DIR, the bus address and later WAYLAND_DISPLAY) reach every
// program started after them.
extern char** environ;

namespace test_support {

namespace {

    using namespace std::chrono_literals;

    // The socket name mutter is told to use; the constructor waits for a file of this name in the
    // runtime folder before putting it in WAYLAND_DISPLAY.
    constexpr const char* k_display_name = "wayland-zoom";

    // Starts the first argument, looked up on PATH, with the rest as its arguments, and gives -1
    // when it cannot be started. The argv pointers point into `arguments`, which is taken by value
    // so they stay valid through the call.
    pid_t Spawn(std::vector<std::string> arguments, posix_spawn_file_actions_t* actions)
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

    /// Whether a Unix socket at the path takes a connection within the time given.
    bool WaitUntilAccepting(const std::string& path, std::chrono::milliseconds limit)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // A path that does not fit sun_path together with its terminating zero cannot be
        // addressed, so it counts as never accepting.
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each attempt uses a fresh socket, and that socket is closed whether or not the
            // connection was taken, since only the answer matters.
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            bool accepted
                = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0)
                close(fd);
            if (accepted)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    /// Starts a program with its standard output and error into a log of its own.
    pid_t SpawnLogged(std::vector<std::string> arguments, const std::string& log)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in order: descriptor 1 is opened on the log in append mode, and only
        // then is 2 made a copy of it, so both streams land in one file.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = Spawn(std::move(arguments), &actions);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

}

Mutter::Mutter(const std::string& driver)
{
    // mkdtemp fills in the six X's in place, so the name must be a writable array; the folder made
    // becomes this object's runtime folder.
    char dir[] = "/tmp/zoom-mutter-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("cannot make a runtime folder");
    m_runtime_dir = dir;
    // Every program spawned later inherits these settings, so it puts its sockets in the new
    // folder, and with DISPLAY and WAYLAND_DISPLAY gone it cannot reach any other display.
    setenv("XDG_RUNTIME_DIR", dir, 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    // Without a session bus mutter aborts; the bus forks itself away and says where it is.
    std::string bus_command = "dbus-daemon --session --fork --print-address=1 --print-pid=1";
    FILE* bus = popen(bus_command.c_str(), "r");
    char address[512] = {}, pid[32] = {};
    // The daemon prints its address line and then its pid line; the start counts as failed unless
    // both arrive. The pid is kept so that Stop can end the daemon, which has forked away from the
    // command popen ran.
    bool started = bus && std::fgets(address, sizeof address, bus) && std::fgets(pid, sizeof pid, bus);
    if (bus)
        pclose(bus);
    if (!started)
        throw std::runtime_error("cannot start a session bus");
    // fgets keeps the newline, so it is cut off before the address goes into the environment; atoi
    // stops at the newline in pid by itself.
    address[std::strcspn(address, "\n")] = '\0';
    m_bus = pid_t(std::atoi(pid));
    setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);

    // The screen cast sends no frame unless both PipeWire and its session manager run. The
    // session manager tries PipeWire's socket once and ends if nobody answers there yet, which
    // on a busy machine left the cast's stream unlinked, never negotiated: it starts once
    // PipeWire takes connections.
    m_pipewire = SpawnLogged({ "pipewire" }, LogPath("pipewire"));
    // A failed spawn (pid -1) skips this wait and is caught by the combined check below.
    if (m_pipewire > 0 && !WaitUntilAccepting(m_runtime_dir + "/pipewire-0", 10s)) {
        Stop();
        throw std::runtime_error("pipewire did not come up\n" + Logs());
    }
    m_wireplumber = SpawnLogged({ "wireplumber" }, LogPath("wireplumber"));
    m_mutter
        = SpawnLogged({ "mutter", "--headless", "--wayland", "--no-x11", "--wayland-display", k_display_name,
                          "--virtual-monitor=" + std::to_string(k_width) + "x" + std::to_string(k_height) },
            LogPath("mutter"));
    if (m_pipewire <= 0 || m_wireplumber <= 0 || m_mutter <= 0) {
        Stop();
        throw std::runtime_error("cannot start pipewire, wireplumber or mutter");
    }
    // mutter creates its Wayland socket in the runtime folder once it is ready; the check runs
    // every 20 ms for up to 10 s.
    std::filesystem::path socket = m_runtime_dir + "/" + k_display_name;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    if (!std::filesystem::exists(socket)) {
        Stop();
        throw std::runtime_error("mutter did not come up\n" + Logs());
    }
    // It is set only now, so that the driver spawned next finds mutter; Stop unsets it again.
    setenv("WAYLAND_DISPLAY", k_display_name, 1);

    // `to` carries commands into the driver's stdin and `from` carries its answers from its
    // stdout. The child closes the ends it does not use, and the parent closes the child's ends
    // after spawning, so each side sees end-of-file once the other side is gone.
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) {
        Stop();
        throw std::runtime_error("no pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from[1], 1);
    posix_spawn_file_actions_addclose(&actions, to[1]);
    posix_spawn_file_actions_addclose(&actions, from[0]);
    m_driver = Spawn({ driver }, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(to[0]);
    close(from[1]);
    m_driver_in = fdopen(to[1], "w");
    m_driver_out = fdopen(from[0], "r");
    // The driver answers once its screen cast streams and it has used both devices.
    char answer[512] = {};
    // The first line must read exactly "ok" and a newline. Any other line, or end-of-file from a
    // driver that exited, fails the start.
    if (m_driver <= 0 || !std::fgets(answer, sizeof answer, m_driver_out)
        || std::string_view(answer) != "ok\n") {
        // A driver that cannot even start (python3-gi or GStreamer missing) says why on stderr.
        std::string why = m_driver <= 0 ? "cannot start " + driver
            : answer[0]                 ? std::string(answer)
                                        : "it ended without a word";
        why += "\n" + Logs();
        Stop();
        throw std::runtime_error("mutter's driver did not come up: " + why);
    }
}

Mutter::~Mutter()
{
    // Stop leaves every pid at -1 and both streams null, so anything it has already ended is not
    // signalled again.
    Stop();
}

void Mutter::Stop()
{
    // The driver first: its sessions end while mutter still answers.
    if (m_driver_in)
        fclose(m_driver_in);
    if (m_driver_out)
        fclose(m_driver_out);
    m_driver_in = m_driver_out = nullptr;
    EndProcess(m_driver);
    EndProcess(m_mutter);
    EndProcess(m_wireplumber);
    EndProcess(m_pipewire);
    if (m_bus > 0)
        kill(m_bus, SIGTERM);
    m_bus = -1;
    std::error_code ignored;
    // The logs go with the folder, which is why Logs must be read while the object still lives.
    std::filesystem::remove_all(m_runtime_dir, ignored);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

std::string Mutter::LogPath(const std::string& program) const
{
    return m_runtime_dir + "/" + program + ".log";
}

std::string Mutter::Logs() const
{
    std::string logs;
    // A missing log reads as empty text, so its heading still appears.
    for (const char* program : { "pipewire", "wireplumber", "mutter" }) {
        std::ifstream in(LogPath(program));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        logs += "--- " + std::string(program) + "'s output:\n" + text;
    }
    return logs;
}

void Mutter::Command(const std::string& command)
{
    if (!m_driver_in)
        throw std::runtime_error("mutter's driver is not running");
    // Each command is one line, and the call blocks until the driver answers with one line.
    std::fprintf(m_driver_in, "%s\n", command.c_str());
    std::fflush(m_driver_in);
    char answer[512];
    if (!std::fgets(answer, sizeof answer, m_driver_out))
        throw std::runtime_error("mutter's driver went");
    // Any answer other than exactly "ok" and a newline is taken as the driver's reason and passed
    // on together with the command.
    if (std::string_view(answer) != "ok\n")
        throw std::runtime_error("mutter's driver: " + command + ": " + answer);
}

Screenshot Mutter::Shot()
{
    std::string path = m_runtime_dir + "/shot.ppm";
    // The driver writes the monitor into a PPM file in the runtime folder, which is read back only
    // after the command has answered ok.
    Command("shot " + path);
    std::ifstream in(path, std::ios::binary);
    std::string ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Screenshot shot;
    int max = 0, used = 0;
    // Only binary PPM with a maximum value of 255 is accepted. %n records how many characters the
    // header used, and the +1 skips the single whitespace after the maximum; for example, "P6 1280
    // 1024 255\n" gives used 16 and pixels from offset 17.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &max, &used) != 3 || max != 255)
        return {};
    size_t offset = size_t(used) + 1;
    size_t count = size_t(shot.width) * size_t(shot.height);
    // A file too short for width × height RGB triples gives an empty Screenshot instead of a read
    // past the data; 1280×1024 needs 3,932,160 bytes after the header.
    if (ppm.size() < offset + count * 3)
        return {};
    shot.pixels.resize(count);
    const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + offset);
    for (size_t i = 0; i < count; ++i, p += 3)
        shot.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return shot;
}

void Mutter::Key(const std::string& name)
{
    Command("key " + name);
}

void Mutter::Move(int x, int y)
{
    // Coordinates go as decimal text, so Move(10, 20) sends "move 10 20".
    Command("move " + std::to_string(x) + " " + std::to_string(y));
}

void Mutter::Click(int x, int y)
{
    Command("click " + std::to_string(x) + " " + std::to_string(y));
}

}
