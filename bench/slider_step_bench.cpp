// SPDX-License-Identifier: MIT
// One slider step at side 1000 in a maximised 1920 x 1080 window, from the key
// event to the presented pixels, on the headless backend; the same without the
// headless backend's copy of what is presented (the program's own work); and a
// memcpy of the frame for scale. bench/step_on_server.cpp measures the step on
// an X server.

#include "platform/headless/headless_display.h"
#include "platform/keys.h"
#include "toolkit/application.h"
#include "ui/Unit1.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void Steps(benchmark::State& state, platform::HeadlessPresentation presentation)
{
    auto owned = std::make_unique<platform::HeadlessDisplay>(
        platform::HeadlessOptions { .startup_show_state = platform::ShowState::Maximized,
            .screen = { 0, 0, 1920, 1080 },
            .presentation = presentation });
    platform::HeadlessDisplay& display = *owned;
    TApplication application(std::move(owned), "/usr/bin/zoom");
    application.CreateForm(Form1);
    Form1->SetWindowState(wsMaximized);
    Form1->Show();
    Form1->TrackBar1->SetPosition(1000);
    application.ProcessMessages();
    bool down = true;
    for (auto _ : state) {
        uint32_t key = down ? platform::Key::Left : platform::Key::Right;
        down = !down;
        display.Post({ .kind = platform::EventKind::KeyDown, .window = Form1->Handle(), .key = key });
        application.ProcessMessages();
    }
    if (Form1->Image1->Width() < 999)
        state.SkipWithError("the steps did not reach the box");
}

void KeyToPresentedPixels(benchmark::State& state)
{
    Steps(state, platform::HeadlessPresentation::Copied);
}
BENCHMARK(KeyToPresentedPixels)->Unit(benchmark::kMillisecond);

void OwnWorkPerStep(benchmark::State& state)
{
    Steps(state, platform::HeadlessPresentation::Counted);
}
BENCHMARK(OwnWorkPerStep)->Unit(benchmark::kMillisecond);

void MemcpyOfTheFrame(benchmark::State& state)
{
    std::vector<uint32_t> source(1920 * 1080, 0x123456), target(1920 * 1080);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 4);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(MemcpyOfTheFrame)->Unit(benchmark::kMillisecond);

}
