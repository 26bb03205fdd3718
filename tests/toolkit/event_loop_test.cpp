// SPDX-License-Identifier: MIT
// The loop on its own: a headless display, no forms, hooks that write down what they are asked.
#include "platform/headless/headless_display.h"
#include "toolkit/core/exception.h"
#include "toolkit/error_report.h"
#include "toolkit/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Logs each delivered event by its key, each idle paint and each reported exception's message, in
// the order the loop calls them; on_event and on_paint let a test add behaviour such as throwing.
struct Recorder {
    platform::HeadlessDisplay display;
    std::vector<std::string> log;
    std::function<void(const platform::Event&)> on_event = [](const platform::Event&) {};
    std::function<void()> on_paint = [] {};
    // Declared after display, log and the hooks: members are built in declaration order, and the
    // loop is built from the display.
    toolkit::EventLoop loop { display,
        { .deliver =
                [this](const platform::Event& event) {
                    log.push_back("event " + std::to_string(event.key));
                    on_event(event);
                },
            .paint_when_idle =
                [this] {
                    log.push_back("paint");
                    on_paint();
                },
            .report_exception
            = [this] { log.push_back("reported " + toolkit::ClassifyCurrentException().message); } } };

    std::string Ms() const
    {
        // Time since the clock's epoch in whole milliseconds; the headless display's time starts
        // there, as the expected 10 and 30 show.
        auto since_start = display.Now() - platform::Clock::time_point {};
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
    }
};

TEST(EventLoop, PaintsOnlyWhenNothingIsQueuedAndBeforeItWaits)
{
    Recorder r;
    r.display.Post({ .kind = platform::EventKind::KeyDown, .key = 1 });
    r.display.Post({ .kind = platform::EventKind::KeyDown, .key = 2 });
    // The idle handler posts key 3 only once the queue is empty, so the paint must come after
    // events 1 and 2 and before event 3.
    r.display.SetIdleHandler([&] { r.display.Post({ .kind = platform::EventKind::KeyDown, .key = 3 }); });
    r.loop.RunUntil([&] { return r.log.size() >= 4; });
    EXPECT_EQ(r.log, (std::vector<std::string> { "event 1", "event 2", "paint", "event 3" }));
    EXPECT_EQ(toolkit::EventLoop::Current(), &r.loop);
}

TEST(EventLoop, TimersRunAtTheirTimesAndAKilledOneNoLonger)
{
    Recorder r;
    int repeating = 0;
    // Due at 30 ms together with the repeating one, and ahead of it in the table: the one it kills
    // must not run in the same turn.
    int ending = r.loop.SetTimer(30ms, 0ms, [&] {
        r.log.push_back("end at " + r.Ms());
        r.loop.KillTimer(repeating);
        r.loop.KillTimer(ending);
        r.loop.Terminate();
    });
    // The repeating timer is due at 10 and again at 30 ms; at 30 the one-shot timer runs first and
    // kills it, so no second repeat appears.
    repeating = r.loop.SetTimer(10ms, 20ms, [&] { r.log.push_back("repeat at " + r.Ms()); });
    r.loop.RunUntil([&] { return r.loop.Terminated(); });
    EXPECT_EQ(r.log, (std::vector<std::string> { "paint", "repeat at 10", "paint", "end at 30" }));
    // Nothing is left to wait for: the headless display says the program would wait forever.
    EXPECT_THROW(r.loop.Turn(), std::logic_error);
}

TEST(EventLoop, WhatThrowsIsReportedOnceAndTheLoopGoesOn)
{
    Recorder r;
    r.on_event = [](const platform::Event& event) {
        if (event.key == 1)
            throw Exception("Handler failed");
    };
    bool painted_once = false;
    r.on_paint = [&] {
        if (!painted_once) {
            painted_once = true;
            throw std::bad_alloc();
        }
    };
    // Due at 5 ms and then every second; after AdvanceTime(5ms) the second ProcessQueued runs it
    // once.
    r.loop.SetTimer(5ms, 1000ms, [] { throw Exception("Timer failed"); });
    r.display.Post({ .kind = platform::EventKind::KeyDown, .key = 1 });
    r.display.Post({ .kind = platform::EventKind::KeyDown, .key = 2 });
    // Handles both queued events and the idle paint; each throw is reported and the next callback
    // still runs.
    r.loop.ProcessQueued();
    r.display.AdvanceTime(5ms);
    r.loop.ProcessQueued();
    EXPECT_EQ(r.log,
        (std::vector<std::string> { "event 1", "reported Handler failed", "event 2", "paint",
            "reported Out of memory", "reported Timer failed" }));
}

}
