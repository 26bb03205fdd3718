// SPDX-License-Identifier: MIT
// The accessibility bus never holds the window still: a bus that accepts and never answers,
// a bus daemon stopped while the trees are published, an address rewritten over and over.
#include "tests/x11/x11_server_test.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace x11_test {

namespace {

    // A private directory for sockets, gone with the object.
    class SocketDirectory {
    public:
        SocketDirectory()
        {
            char pattern[] = "/tmp/zoom-bus-XXXXXX";
            if (!mkdtemp(pattern))
                throw std::runtime_error("cannot make a directory for the sockets");
            m_path = pattern;
        }
        ~SocketDirectory() { std::system(("rm -rf " + m_path).c_str()); }
        SocketDirectory(const SocketDirectory&) = delete;
        SocketDirectory& operator=(const SocketDirectory&) = delete;
        std::string Path(const std::string& name) const { return m_path + "/" + name; }

    private:
        std::string m_path;
    };

    sockaddr_un UnixAddress(const std::string& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        return address;
    }

    // A socket listening at the path with room for that many connections not yet accepted.
    int Listen(const std::string& path, int backlog)
    {
        sockaddr_un address = UnixAddress(path);
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(fd, backlog) != 0)
            throw std::runtime_error("cannot listen on " + path);
        return fd;
    }

    // A connection to the path, made without waiting: false where it would have to wait.
    bool ConnectAtOnce(int fd, const std::string& path)
    {
        sockaddr_un address = UnixAddress(path);
        return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // A listening socket that accepts every connection and never reads or answers on any.
    class HangingSocket {
    public:
        explicit HangingSocket(std::string path)
            : m_path(std::move(path))
            , m_listener(Listen(m_path, 16))
        {
            if (pipe2(m_stop, O_CLOEXEC) != 0)
                throw std::runtime_error("cannot make a pipe");
            m_thread = std::thread([this] { AcceptForEver(); });
        }
        ~HangingSocket()
        {
            [[maybe_unused]] ssize_t written = write(m_stop[1], "x", 1);
            m_thread.join();
            for (int fd : m_accepted)
                close(fd);
            close(m_listener);
            close(m_stop[0]);
            close(m_stop[1]);
        }
        HangingSocket(const HangingSocket&) = delete;
        HangingSocket& operator=(const HangingSocket&) = delete;

        std::string Address() const { return "unix:path=" + m_path; }
        int Accepted() const { return m_count; }
        /// Ends every connection it took, as a bus that goes would.
        void HangUp()
        {
            std::lock_guard hold(m_lock);
            for (int fd : m_accepted)
                shutdown(fd, SHUT_RDWR);
        }

    private:
        void AcceptForEver()
        {
            for (;;) {
                pollfd fds[2] = { { m_listener, POLLIN, 0 }, { m_stop[0], POLLIN, 0 } };
                poll(fds, 2, -1);
                if (fds[1].revents != 0)
                    return;
                int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    std::lock_guard hold(m_lock);
                    m_accepted.push_back(fd);
                    ++m_count;
                }
            }
        }

        std::string m_path;
        int m_listener;
        int m_stop[2] { -1, -1 };
        std::mutex m_lock;
        std::vector<int> m_accepted;
        std::atomic<int> m_count { 0 };
        std::thread m_thread;
    };

    // A listening socket that never accepts, its one place in the queue taken: a connect to it
    // waits until the socket closes.
    class FullSocket {
    public:
        explicit FullSocket(std::string path)
            : m_path(std::move(path))
            , m_listener(Listen(m_path, 0))
            , m_queued(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
        {
            if (!ConnectAtOnce(m_queued, m_path))
                throw std::runtime_error("cannot fill the queue of " + m_path);
            int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            bool full = !ConnectAtOnce(probe, m_path) && errno == EAGAIN;
            close(probe);
            if (!full)
                throw std::runtime_error("the queue of " + m_path + " is not full");
        }
        ~FullSocket() { Close(); }
        FullSocket(const FullSocket&) = delete;
        FullSocket& operator=(const FullSocket&) = delete;

        std::string Address() const { return "unix:path=" + m_path; }
        /// Ends the connects that wait on it.
        void Close()
        {
            if (m_listener >= 0)
                close(std::exchange(m_listener, -1));
            if (m_queued >= 0)
                close(std::exchange(m_queued, -1));
        }

    private:
        std::string m_path;
        int m_listener;
        int m_queued;
    };

    // A message bus daemon of its own, on a socket in the directory.
    class BusDaemon {
    public:
        explicit BusDaemon(const std::string& socket)
        {
            int out[2];
            if (pipe2(out, O_CLOEXEC) != 0)
                throw std::runtime_error("cannot make a pipe");
            m_pid = fork();
            if (m_pid == 0) {
                dup2(out[1], 3);
                std::string address = "--address=unix:path=" + socket;
                execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", address.c_str(),
                    "--print-address=3", nullptr);
                _exit(127);
            }
            close(out[1]);
            pollfd ready { out[0], POLLIN, 0 };
            char text[512] {};
            ssize_t got = poll(&ready, 1, 10000) == 1 ? read(out[0], text, sizeof text - 1) : -1;
            close(out[0]);
            if (got <= 0)
                throw std::runtime_error("dbus-daemon did not start");
            m_address.assign(text, size_t(got));
            m_address.erase(m_address.find_last_not_of('\n') + 1);
        }
        ~BusDaemon()
        {
            kill(m_pid, SIGCONT);
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        BusDaemon(const BusDaemon&) = delete;
        BusDaemon& operator=(const BusDaemon&) = delete;

        const std::string& Address() const { return m_address; }
        void Stop() const { kill(m_pid, SIGSTOP); }
        void Continue() const { kill(m_pid, SIGCONT); }

    private:
        pid_t m_pid { -1 };
        std::string m_address;
    };

    // A frozen window is a failure, not a hang: past its patience the watchdog releases what
    // holds the step (the bus goes on, or hangs up) and says that it had to.
    class Watchdog {
    public:
        Watchdog(std::chrono::seconds patience, std::function<void()> release)
            : m_thread([this, patience, release = std::move(release)] {
                std::unique_lock hold(m_lock);
                if (!m_done_signal.wait_for(hold, patience, [this] { return m_done; })) {
                    m_fired = true;
                    release();
                }
            })
        {
        }
        ~Watchdog() { Finish(); }
        Watchdog(const Watchdog&) = delete;
        Watchdog& operator=(const Watchdog&) = delete;

        /// True once the patience ran out.
        bool Fired() const { return m_fired; }
        /// The step came back: true when only the watchdog brought it back.
        bool Finish()
        {
            {
                std::lock_guard hold(m_lock);
                m_done = true;
            }
            m_done_signal.notify_one();
            if (m_thread.joinable())
                m_thread.join();
            return m_fired;
        }

    private:
        std::mutex m_lock;
        std::condition_variable m_done_signal;
        bool m_done { false };
        std::atomic<bool> m_fired { false };
        std::thread m_thread;
    };

    constexpr auto k_bus_patience = 30s;

}

// The display as the program opens it, with its faults gathered; the fixture's own display
// is closed, so that only this one joins the buses.
class X11AccessibilityBus : public ServerTest<false, X11PointerEvents::Core> {
protected:
    void SetUp() override
    {
        unsetenv("AT_SPI_BUS_ADDRESS");
        ServerTest::SetUp();
        m_display.reset();
        ::Display* connection = XOpenDisplay(nullptr);
        ASSERT_TRUE(connection);
        auto display = std::make_unique<platform::X11Display>(
            connection, "zoom", std::span<const uint32_t> {}, X11PointerEvents::Core);
        display->ReportFault = [this](std::string_view line) { m_lines.emplace_back(line); };
        m_display = std::move(display);
    }

    void SetBusProperty(const std::string& address) { probe().SetRootProperty("AT_SPI_BUS", address); }
    bool PumpUntil(const std::function<bool()>& condition)
    {
        return PumpUntilTrue(display(), condition, k_bus_patience);
    }

    std::vector<std::string> m_lines;
    SocketDirectory m_sockets;
};

TEST_F(X11AccessibilityBus, ABusThatNeverAnswersIsLeftWithOneLineAndTriedAgainOnlyAtANewAddress)
{
    HangingSocket hanging(m_sockets.Path("hanging"));
    SetBusProperty(hanging.Address());
    Watchdog watchdog(60s, [&] { hanging.HangUp(); });
    display().NextEvent(display().Now() + 100ms);
    ASSERT_FALSE(watchdog.Finish()) << "a wait of 100 ms with a bus that never answers froze the window";
    ASSERT_TRUE(PumpUntil([&] { return hanging.Accepted() == 1; }));
    // The wait came back while the bus was still being waited for.
    EXPECT_TRUE(m_lines.empty()) << m_lines.front();
    EXPECT_FALSE(display().AccessibilityActive());

    ASSERT_TRUE(PumpUntil([&] { return !m_lines.empty(); }));
    EXPECT_EQ(
        m_lines.front(), "cannot join the accessibility bus at " + hanging.Address() + ": no answer in 5 s");

    // The same address written again is not tried again; the next one is, and told once too.
    HangingSocket next(m_sockets.Path("next"));
    for (int i = 0; i < 3; ++i)
        SetBusProperty(hanging.Address());
    SetBusProperty(next.Address());
    ASSERT_TRUE(PumpUntil([&] { return next.Accepted() == 1; }));
    EXPECT_EQ(hanging.Accepted(), 1);
    ASSERT_TRUE(PumpUntil([&] { return m_lines.size() == 2; }));
    EXPECT_EQ(
        m_lines.back(), "cannot join the accessibility bus at " + next.Address() + ": no answer in 5 s");
    EXPECT_FALSE(display().AccessibilityActive());
}

TEST_F(X11AccessibilityBus, ASocketThatNeverAcceptsHoldsNoWaitEither)
{
    FullSocket full(m_sockets.Path("full"));
    SetBusProperty(full.Address());
    Watchdog watchdog(60s, [&] { full.Close(); });
    display().NextEvent(display().Now() + 100ms);
    ASSERT_FALSE(watchdog.Finish()) << "a wait of 100 ms with a socket that never accepts froze the window";
    ASSERT_TRUE(PumpUntil([&] { return !m_lines.empty(); }));
    EXPECT_EQ(
        m_lines.front(), "cannot join the accessibility bus at " + full.Address() + ": no answer in 5 s");
}

TEST_F(X11AccessibilityBus, EachBadAddressIsToldOnceHoweverOftenItIsWritten)
{
    const std::string missing = "unix:path=" + m_sockets.Path("none");
    SetBusProperty(missing);
    ASSERT_TRUE(PumpUntil([&] { return !m_lines.empty(); }));
    // Written again and again, it is the address already tried: nothing more is said.
    for (int i = 1; i < 200; ++i) {
        SetBusProperty(missing);
        display().NextEvent(display().Now() + 1ms);
    }
    ASSERT_EQ(m_lines.size(), 1u) << m_lines.back();
    EXPECT_TRUE(StartsWith(m_lines.front(), "cannot join the accessibility bus at " + missing + ": "))
        << m_lines.front();

    // Between other addresses it is tried again, and still said only once; so is each of them.
    const std::string nonsense = "nonsense";
    const std::string program = "unixexec:path=/bin/true";
    SetBusProperty(nonsense);
    ASSERT_TRUE(PumpUntil([&] { return m_lines.size() == 2; }));
    SetBusProperty(program);
    ASSERT_TRUE(PumpUntil([&] { return m_lines.size() == 3; }));
    for (int i = 0; i < 100; ++i) {
        SetBusProperty(i % 3 == 0 ? nonsense : i % 3 == 1 ? program : missing);
        display().NextEvent(display().Now() + 1ms);
    }
    // After them all, a bus that is tried and heard from: everything before it was taken in.
    HangingSocket sentinel(m_sockets.Path("sentinel"));
    SetBusProperty(sentinel.Address());
    ASSERT_TRUE(PumpUntil([&] { return sentinel.Accepted() == 1; }));
    std::vector<std::string> expected_starts = {
        "cannot join the accessibility bus at " + missing + ": ",
        "cannot join the accessibility bus at " + nonsense + ": ",
        "cannot join the accessibility bus at " + program
            + ": the transport \"unixexec\" is not one that only connects",
    };
    // The sentinel's own line, should its deadline pass before this look, is not one of them.
    std::vector<std::string> told;
    std::copy_if(m_lines.begin(), m_lines.end(), std::back_inserter(told),
        [&](const std::string& line) { return line.find(sentinel.Address()) == std::string::npos; });
    ASSERT_EQ(told.size(), expected_starts.size());
    for (size_t i = 0; i < expected_starts.size(); ++i)
        EXPECT_TRUE(StartsWith(told[i], expected_starts[i])) << told[i];
}

TEST_F(X11AccessibilityBus, ABusThatStopsReadingIsDroppedWithOneLineAndJoinedAgainWhenItReads)
{
    BusDaemon daemon(m_sockets.Path("bus"));
    auto window = CreateWindow(display(), k_requested);
    platform::AccessibleNode tree;
    tree.id = 1;
    tree.name = "Form1";
    tree.bounds = { 0, 0, 496, 486 };
    window->SetAccessibleTree(tree);
    SetBusProperty(daemon.Address());
    // Only what a client listens for is sent: one says, as the registry would, that it listens
    // for everything, until the program has heard it (its watch on the registry may come later).
    const std::string registered = "dbus-send --bus=" + daemon.Address()
        + " --type=signal /org/a11y/atspi/registry org.a11y.atspi.Registry.EventListenerRegistered"
          " string::1.99 string:object:";
    ASSERT_TRUE(PumpUntil([&] {
        platform::AtspiAdapter* adapter = static_cast<platform::X11Display&>(display()).Accessibility();
        if (adapter && adapter->Listeners().AnyEvents())
            return true;
        if (adapter) [[maybe_unused]]
            int sent = std::system(registered.c_str());
        return false;
    }));

    daemon.Stop();
    // Each tree renames the window: each tells the bus a long name it no longer takes.
    Watchdog watchdog(60s, [&] { daemon.Continue(); });
    for (int i = 0; display().AccessibilityActive() && !watchdog.Fired(); ++i) {
        ASSERT_LT(i, 100000) << "the stopped bus was never dropped";
        tree.name = std::string(64 << 10, char('a' + i % 26));
        window->SetAccessibleTree(tree);
        display().NextEvent(display().Now() + 1ms);
    }
    ASSERT_FALSE(watchdog.Finish()) << "publishing trees to a stopped bus froze the window";
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_TRUE(StartsWith(
        m_lines.front(), "left the accessibility bus at " + daemon.Address() + ": the bus stopped reading"))
        << m_lines.front();

    daemon.Continue();
    ASSERT_TRUE(PumpUntil([&] { return display().AccessibilityActive(); }));
    EXPECT_EQ(m_lines.size(), 1u);
}

}
