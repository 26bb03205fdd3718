// SPDX-License-Identifier: MIT
#pragma once

// What each fuzz target does with an input, shared with the test that runs the
// kept findings again. Each ends in success or a clean Exception.

#include "app/program.h"
#include "tests/fuzz/description_resource.h"
#include "tests/support/headless_app.h"
#include "tests/support/stand_in_form.h"
#include "toolkit/application.h"
#include "toolkit/form_reader.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/pictures/jpeg_image.h"
#include "toolkit/pictures/picture.h"
#include "ui/Unit1.h"

#include <span>
#include <vector>

namespace fuzz {

/// The form description reader, applying any text to a form.
inline void ReadAsDescription(TApplication& application, std::span<const uint8_t> input)
{
    test_support::TStandInForm form(&application);
    toolkit::ReadForm(form, "FUZZ", input);
}

/// The stored picture block: class name, length, data.
inline void ReadAsPictureBlock(std::span<const uint8_t> input)
{
    TPicture picture;
    picture.LoadFromData(input);
}

/// The JPEG path as the program takes it: the header at load, then the decode at the first draw.
inline void DrawAsJpeg(std::span<const uint8_t> input)
{
    std::vector<uint8_t> stored(4 + input.size());
    for (int i = 0; i < 4; ++i)
        stored[size_t(i)] = uint8_t(input.size() >> (8 * i));
    std::copy(input.begin(), input.end(), stored.begin() + 4);
    TJPEGImage jpeg;
    jpeg.ReadData(stored);
    std::vector<uint32_t> pixels(64 * 48);
    TCanvas canvas({ reinterpret_cast<uint8_t*>(pixels.data()), 64, 48, 64 * 4 });
    canvas.ClipTo({ 0, 0, 64, 48 });
    jpeg.Draw(canvas, { 0, 0, 64, 48 });
}

/// The program's own start with this text as its main window's description, then what a user
/// does to the window: keys, a drag of the slider's thumb, wheel notches, resizes, and a close.
/// Every error box is answered with Enter.
inline void RunAsMainWindow(std::span<const uint8_t> input)
{
    namespace Key = platform::Key;
    namespace Button = platform::Button;
    UseAsDescription(input);
    // A small screen, which bounds every window and so the pixels each run fills.
    test_support::HeadlessApp app({ .screen = { 0, 0, 320, 240 } });
    TApplication& application = app.Application();
    auto click = [&](platform::Point at, int button) {
        app.ButtonDown(*Form1, at, button);
        app.ButtonUp(*Form1, at, button);
    };
    // Each time the program waits for input, the next step of the session.
    int step = 0;
    app.Display().SetIdleHandler([&] {
        if (TMessageForm* box = test_support::OpenErrorBox()) {
            app.KeyDown(*box, Key::Return);
            return;
        }
        if (!Form1)
            return;
        TTrackBar& slider = *Form1->TrackBar1;
        Rect thumb = slider.ThumbRect();
        platform::Point grip { slider.Left() + thumb.x + thumb.width / 2,
            slider.Top() + thumb.y + thumb.height / 2 };
        switch (step++) {
        case 0:
            for (uint32_t key :
                { Key::Right, Key::PageDown, Key::End, Key::Left, Key::Home, Key::Up, Key::Tab }) {
                app.KeyDown(*Form1, key);
                app.KeyUp(*Form1, key);
            }
            break;
        case 1:
            app.ButtonDown(*Form1, grip);
            app.Motion(*Form1, { grip.x + 37, grip.y });
            app.Motion(*Form1, { grip.x + 5000, grip.y + 300 });
            app.Motion(*Form1, { grip.x - 120, grip.y });
            app.ButtonUp(*Form1, { grip.x - 120, grip.y });
            break;
        case 2:
            for (int button : { Button::WheelDown, Button::WheelDown, Button::WheelUp, Button::WheelRight })
                click(grip, button);
            click({ Form1->Image1->Left() + 2, Form1->Image1->Top() + 2 }, Button::Left);
            break;
        case 3:
            test_support::HeadlessApp::WindowOf(*Form1).ResizeClient({ 40, 30 });
            break;
        case 4:
            for (int button : { Button::WheelDown, Button::WheelRight, Button::WheelLeft })
                click({ 20, 15 }, button);
            test_support::HeadlessApp::WindowOf(*Form1).ResizeClient({ 500, 400 });
            break;
        default:
            app.Post(*Form1, { .kind = platform::EventKind::CloseRequest });
            break;
        }
    });
    RunProgram(application, [](TApplication& a) { a.CreateForm(Form1); });
    Form1 = nullptr;
}

}
