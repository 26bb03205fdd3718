// SPDX-License-Identifier: MIT
// The program under a compositor that claims what real ones do not (tests/wayland/fake_compositor.h):
// each claim is bounded, and the program still answers the compositor's close.
#include "tests/support/process.h"
#include "tests/wayland/fake_compositor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <linux/input-event-codes.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace std::chrono_literals;
using test_support::FakeCompositor;

namespace {

// However loaded the machine, a live program has long answered by then; each wait ends
// as soon as what it waits for holds.
constexpr auto k_patience = 60s;

class ProgramOn {
public:
    /// The program with only the compositor (no X to fall back to, no bus to look for), and
    /// the variables given.
    explicit ProgramOn(const FakeCompositor::Options& options, std::vector<std::string> variables = {})
        : compositor(options)
    {
        variables.insert(variables.end(),
            { "WAYLAND_DISPLAY=" + compositor.SocketPath(), "HOME=/tmp", "XDG_RUNTIME_DIR=/tmp" });
        std::vector<char*> env = test_support::Environment(variables);
        char binary[] = ZOOM_BINARY;
        char* argv[] = { binary, nullptr };
        if (posix_spawn(&m_pid, binary, nullptr, nullptr, argv, env.data()) != 0)
            m_pid = -1;
    }
    ~ProgramOn() { test_support::EndProcess(m_pid); }
    ProgramOn(const ProgramOn&) = delete;
    ProgramOn& operator=(const ProgramOn&) = delete;

    bool Started() const { return m_pid > 0; }
    /// Serves the program until it has committed a buffer after the ones so far.
    bool NextFrame()
    {
        int commits = compositor.Commits();
        return compositor.RunUntil([&] { return Ended() || compositor.Commits() > commits; }, k_patience)
            && !Ended();
    }
    /// The compositor asks the window to close; the program's exit code once it ended.
    std::optional<int> CloseAndEnd()
    {
        compositor.Close();
        if (!compositor.RunUntil([&] { return Ended(); }, k_patience))
            return std::nullopt;
        return WIFEXITED(m_status) ? std::optional(WEXITSTATUS(m_status)) : std::nullopt;
    }
    /// A figure of /proc/PID/status in kB, as "RssAnon".
    long Status(const std::string& field) const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string name; status >> name;) {
            long value = 0;
            if (name == field + ":" && status >> value)
                return value;
        }
        return -1;
    }

    FakeCompositor compositor;

private:
    bool Ended()
    {
        if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_pid = -1;
        return m_pid <= 0;
    }

    pid_t m_pid { -1 };
    int m_status { 0 };
};

}

// A proposal of 30000² wanted 3.6 GB of back buffer and as much shared memory, and from
// 23171² the pool's size wrapped; the window is the output's size at most, and what a
// larger window held is given back when it shrinks.
TEST(CompositorClaims, AHugeSizeIsTakenAsTheOutputsAndShrinkingGivesTheMemoryBack)
{
    // A sanitized program keeps what it frees for a while to catch late uses; here it gives
    // it back at once, as the plain one does (no effect on a program without the sanitizer).
    ProgramOn program({ .output_width = 4096, .output_height = 4096 },
        { "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0" });
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.NextFrame()) << "no first frame";
    EXPECT_EQ(program.compositor.LastBuffer(), (FakeCompositor::Size { 496, 486 }));

    program.compositor.Configure({ 30000, 30000 });
    ASSERT_TRUE(program.compositor.RunUntil(
        [&] {
            return program.compositor.LastBuffer() != FakeCompositor::Size { 496, 486 };
        },
        k_patience));
    EXPECT_EQ(program.compositor.LastBuffer(), (FakeCompositor::Size { 4096, 4096 }));
    long large = program.Status("RssAnon");

    program.compositor.Configure({ 300, 300 });
    ASSERT_TRUE(program.compositor.RunUntil(
        [&] {
            return program.compositor.LastBuffer() == FakeCompositor::Size { 300, 300 };
        },
        k_patience));
    // The back buffer of 4096² alone is 64 MB.
    long small = program.Status("RssAnon");
    EXPECT_LT(small, large - 48 * 1024) << "kB before " << large << ", after " << small;
    EXPECT_EQ(program.CloseAndEnd(), 0);
}

// An output scale of 300 was a resolution of 28800 dpi: gigabytes of font and buffers.
TEST(CompositorClaims, AnOutputScaleAbove10Is10)
{
    for (int32_t scale : { 300, 10'000'000 }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        ProgramOn program({ .output_scale = scale });
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(program.NextFrame()) << "no first frame";
        EXPECT_EQ(program.compositor.LastBufferScale(), 10);
        // The stored 496 x 486 device pixels, in whole logical pixels of 10.
        EXPECT_EQ(program.compositor.LastBuffer(), (FakeCompositor::Size { 500, 490 }));
        EXPECT_EQ(program.CloseAndEnd(), 0);
    }
}

// At a repeat rate of ten million a second the program made presses for good and never
// read the release, nor the close.
TEST(CompositorClaims, AHugeRepeatRateLeavesTheProgramReadingItsInput)
{
    ProgramOn program({ .repeat_rate = 10'000'000, .repeat_delay = 0 });
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.NextFrame()) << "no first frame";
    program.compositor.Focus();
    program.compositor.Key(KEY_RIGHT, true);
    // The held key moves the slider: frames come, repeat after repeat.
    ASSERT_TRUE(program.NextFrame());
    ASSERT_TRUE(program.NextFrame());
    program.compositor.Key(KEY_RIGHT, false);
    EXPECT_EQ(program.CloseAndEnd(), 0);
}
