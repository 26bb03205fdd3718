// SPDX-License-Identifier: MIT
// The whole program for one short session on the headless backend: it opens,
// shows a picture that cannot be decoded (one error box, answered), goes to the
// largest and the smallest box, and is closed. Run under valgrind it shows
// what the program leaks; its exit code is the program's.

#include "app/program.h"
#include "platform/headless/headless_display.h"
#include "platform/keys.h"
#include "tests/support/headless_app.h"
#include "toolkit/application.h"
#include "toolkit/description/resources.h"
#include "toolkit/message_form.h"
#include "ui/Unit1.h"

#include <cstdio>
#include <deque>
#include <functional>

namespace {

// A JPEG that starts well and breaks off: the header reads, the decode fails.
std::vector<uint8_t> CorruptPictureBlock()
{
    const char header[] = "\x0aTJPEGImage";
    std::vector<uint8_t> jpeg = { 0xFF, 0xD8 };
    std::span<const uint8_t> text = FindResource("TFORM1");
    std::string_view description(reinterpret_cast<const char*>(text.data()), text.size());
    size_t at = description.find("FFD8");
    for (size_t i = at + 4; i + 1 < description.size() && jpeg.size() < 20000; i += 2) {
        char high = description[i], low = description[i + 1];
        if (high == '\n' || high == ' ') {
            --i;
            continue;
        }
        auto value = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
        jpeg.push_back(uint8_t(value(high) << 4 | value(low)));
    }
    std::vector<uint8_t> block(header, header + 11);
    for (int shift : { 0, 8, 16, 24 })
        block.push_back(uint8_t(jpeg.size() >> shift));
    block.insert(block.end(), jpeg.begin(), jpeg.end());
    return block;
}

}

int main()
{
    auto owned = std::make_unique<platform::HeadlessDisplay>();
    platform::HeadlessDisplay& display = *owned;
    TApplication application(std::move(owned), "/usr/bin/zoom");

    auto post = [&](platform::EventKind kind, uint32_t key = 0) {
        display.Post({ .kind = kind, .window = Form1->Handle(), .key = key });
    };
    std::deque<std::function<void()>> steps {
        [&] {
            if (TMessageForm* box = test_support::OpenErrorBox())
                display.Post({ .kind = platform::EventKind::KeyDown,
                    .window = box->Handle(),
                    .key = platform::Key::Return });
        },
        [&] {
            post(platform::EventKind::KeyDown, platform::Key::End),
                post(platform::EventKind::KeyUp, platform::Key::End);
        },
        [&] {
            post(platform::EventKind::KeyDown, platform::Key::Home),
                post(platform::EventKind::KeyUp, platform::Key::Home);
        },
        [&] { post(platform::EventKind::CloseRequest); },
    };
    display.SetIdleHandler([&] {
        if (steps.empty())
            return;
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    });
    int code = RunProgram(application, [](TApplication& app) {
        app.CreateForm(Form1);
        Form1->Image1->Picture().LoadFromData(CorruptPictureBlock());
    });
    if (!steps.empty()) {
        std::fprintf(stderr, "headless_session: %zu steps did not run\n", steps.size());
        return 2;
    }
    return code;
}
