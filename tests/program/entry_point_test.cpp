// SPDX-License-Identifier: MIT
#include "app/program.h"
#include "tests/support/headless_app.h"
#include "toolkit/core/exception.h"
#include "toolkit/error_report.h"
#include "toolkit/graphics/canvas.h"
#include "toolkit/graphics/colors.h"
#include "toolkit/message_form.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <new>

#include <deque>

using test_support::HeadlessApp;

namespace {

struct Box {
    std::string caption;
    std::string text;
    bool main_window_took_input;
};

// Plays the user: each time the program waits, the next step runs.
class Session {
public:
    explicit Session(platform::HeadlessOptions options = {})
        : app(options)
    {
        app.Display().SetIdleHandler([this] {
            if (steps.empty())
                throw std::logic_error("the program waits, but the test has nothing more to do");
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
        });
    }

    /// Reads the open error box and presses Enter on it.
    void AnswerBox()
    {
        steps.push_back([this] {
            TMessageForm* box = test_support::OpenErrorBox();
            ASSERT_NE(box, nullptr) << "no error box is open";
            TForm* main = app.Application().MainForm();
            boxes.push_back({ box->Caption(), box->Text(), main && main->Enabled() });
            app.KeyDown(*box, platform::Key::Return);
        });
    }
    void Then(std::function<void()> step) { steps.push_back(std::move(step)); }
    void CloseMainWindow()
    {
        steps.push_back([this] {
            app.Post(*app.Application().MainForm(), { .kind = platform::EventKind::CloseRequest });
        });
    }

    int Run(const std::function<void(TApplication&)>& create)
    {
        return RunProgram(app.Application(), create);
    }

    HeadlessApp app;
    std::deque<std::function<void()>> steps;
    std::vector<Box> boxes;
};

class FailingForm : public TForm {
public:
    explicit FailingForm(TComponent* owner)
        : TForm(owner)
    {
        throw Exception("The window could not be built");
    }
};

class OddlyFailingForm : public TForm {
public:
    explicit OddlyFailingForm(TComponent* owner)
        : TForm(owner)
    {
        throw 42;
    }
};

TEST(ErrorBoxText, AddsAPeriodAfterALetterOnly)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    for (Case c : { Case { "Bad picture", "Bad picture." }, Case { "Done.", "Done." },
             Case { "Stop!", "Stop!" }, Case { "One,", "One," }, Case { "Trailing ", "Trailing " },
             Case { "", "" }, Case { "(1)", "(1)" }, Case { "끌어주세요", "끌어주세요." } })
        EXPECT_EQ(toolkit::ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(EntryPoint, ClosingTheWindowEndsWithExitCode0)
{
    Session session;
    session.CloseMainWindow();
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    EXPECT_TRUE(session.boxes.empty());
}

TEST(EntryPoint, AFormThatCannotBeBuiltIsReportedOnceAndEndsWithExitCode1)
{
    Session session;
    session.AnswerBox();
    FailingForm* form = reinterpret_cast<FailingForm*>(1);
    int code = session.Run([&](TApplication& app) { app.CreateForm(form); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(form, nullptr);
    ASSERT_EQ(session.boxes.size(), 1u);
    EXPECT_EQ(session.boxes[0].caption, "zoom");
    EXPECT_EQ(session.boxes[0].text, "The window could not be built.");
    EXPECT_EQ(session.app.Application().MainForm(), nullptr);
}

TEST(EntryPoint, SomethingOtherThanAnExceptionGivesABoxWithoutText)
{
    Session session;
    session.AnswerBox();
    OddlyFailingForm* form = nullptr;
    EXPECT_EQ(session.Run([&](TApplication& app) { app.CreateForm(form); }), 1);
    ASSERT_EQ(session.boxes.size(), 1u);
    EXPECT_EQ(session.boxes[0].caption, "zoom");
    EXPECT_EQ(session.boxes[0].text, "");
}

TEST(EntryPoint, AnErrorInAHandlerIsReportedAndTheLoopGoesOn)
{
    Session session;
    session.Then([&] {
        Form1->TrackBar1->OnChange = [](TObject*) { throw Exception("Handler failed"); };
        session.app.KeyDown(*Form1, platform::Key::End);
    });
    session.AnswerBox();
    session.Then([&] {
        // The loop still runs: keys reach the slider again.
        Form1->TrackBar1->OnChange = nullptr;
        session.app.KeyDown(*Form1, platform::Key::Home);
    });
    session.CloseMainWindow();
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    ASSERT_EQ(session.boxes.size(), 1u);
    EXPECT_EQ(session.boxes[0].text, "Handler failed.");
    EXPECT_FALSE(session.boxes[0].main_window_took_input) << "the box is modal";
}

// Where the system has an error box of its own, the program shows that one, by the same text
// rules, and makes no box of its own: at a failed start and for a failing handler alike.
TEST(SystemErrorBox, TakesThePlaceOfTheProgramsOwnBox)
{
    const platform::HeadlessOptions options { .message_box = platform::HeadlessMessageBox::Recorded };
    auto boxes_shown = [](Session& session) {
        std::vector<std::string> shown;
        for (const platform::HeadlessMessageBoxRequest& box : session.app.Display().MessageBoxes())
            shown.push_back(box.caption + "|" + box.text);
        return shown;
    };
    {
        Session session(options);
        FailingForm* form = nullptr;
        EXPECT_EQ(session.Run([&](TApplication& app) { app.CreateForm(form); }), 1);
        EXPECT_EQ(boxes_shown(session), std::vector<std::string> { "zoom|The window could not be built." });
    }
    {
        Session session(options);
        OddlyFailingForm* form = nullptr;
        EXPECT_EQ(session.Run([&](TApplication& app) { app.CreateForm(form); }), 1);
        EXPECT_EQ(boxes_shown(session), std::vector<std::string> { "zoom|" });
    }
    Session session(options);
    session.Then([&] {
        Form1->TrackBar1->OnChange = [](TObject*) { throw Exception("Handler failed"); };
        session.app.KeyDown(*Form1, platform::Key::End);
    });
    session.Then([&] {
        EXPECT_EQ(boxes_shown(session), std::vector<std::string> { "zoom|Handler failed." });
        for (platform::HeadlessWindow* window : session.app.Display().Windows())
            EXPECT_NE(window->Kind(), platform::WindowKind::Dialog) << "the program made a box of its own";
        EXPECT_EQ(test_support::OpenErrorBox(), nullptr);
        EXPECT_TRUE(Form1->Enabled());
        session.app.Post(*Form1, { .kind = platform::EventKind::CloseRequest });
    });
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    EXPECT_TRUE(session.boxes.empty());
}

TEST(EntryPoint, TheBoxGivesTheFocusBackToTheWindow)
{
    Session session;
    session.Then([&] {
        Form1->TrackBar1->OnChange = [](TObject*) { Abort(); };
        session.app.KeyDown(*Form1, platform::Key::End);
    });
    session.Then([&] {
        Form1->TrackBar1->OnChange = [](TObject*) { throw Exception("Once"); };
        session.app.KeyDown(*Form1, platform::Key::Right);
    });
    session.AnswerBox();
    session.Then([&] {
        EXPECT_TRUE(Form1->Enabled());
        EXPECT_TRUE(HeadlessApp::WindowOf(*Form1).HasFocus());
        EXPECT_TRUE(Form1->TrackBar1->Focused());
        session.app.Post(*Form1, { .kind = platform::EventKind::CloseRequest });
    });
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    // The silent abort showed nothing; only the real error has a box.
    ASSERT_EQ(session.boxes.size(), 1u);
    EXPECT_EQ(session.boxes[0].text, "Once.");
}

TEST(EntryPoint, WindowsDestroyedByAnotherProgramCountAsClosed)
{
    Session session;
    // An error box destroyed from outside is answered as cancelled: the window takes input again.
    session.Then([&] {
        Form1->TrackBar1->OnChange = [](TObject*) { throw Exception("Handler failed"); };
        session.app.KeyDown(*Form1, platform::Key::End);
    });
    session.Then([&] {
        TMessageForm* box = test_support::OpenErrorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(Form1->Enabled());
        HeadlessApp::WindowOf(*box).DestroyFromOutside();
    });
    // The main window destroyed from outside ends the program as if it had been closed.
    session.Then([&] {
        EXPECT_EQ(test_support::OpenErrorBox(), nullptr);
        EXPECT_TRUE(Form1->Enabled());
        Form1->TrackBar1->OnChange = nullptr;
        HeadlessApp::WindowOf(*Form1).DestroyFromOutside();
    });
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    EXPECT_TRUE(session.steps.empty());
}

// A control that paints nothing, and fails for want of memory while told to, after it drew
// part of itself.
class Starving : public TControl {
public:
    using TControl::TControl;
    bool starving { false };
    int painted { 0 };
    void Paint(TCanvas& canvas) override
    {
        if (starving) {
            canvas.FillRect({ 0, 0, Width(), Height() }, clBlack);
            throw std::bad_alloc();
        }
        ++painted;
    }
};

// The first step of a shortage: a starving control on the window, and a new size that paints it.
void StartStarving(Session& session, Starving*& starving)
{
    session.Then([&session, &starving] {
        starving = TComponent::Create<Starving>(Form1);
        starving->SetBounds(0, 0, 50, 50);
        starving->SetParent(Form1);
        starving->starving = true;
        session.app.Post(*Form1, { .kind = platform::EventKind::Resize, .size = { 1920, 1080 } });
    });
}

// Out of memory while painting the window (maximised under a tight memory limit, say): the
// box says so and the window is not painted under it, where it would fail again and end the
// program; once the box is answered the window is painted whole, and the program goes on.
TEST(EntryPoint, APaintOutOfMemoryIsReportedOnceAndTriedAgainAfterTheBox)
{
    Session session;
    Starving* starving = nullptr;
    StartStarving(session, starving);
    session.Then([&] {
        TMessageForm* box = test_support::OpenErrorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Text(), "Out of memory.");
        // The window's buffer is lost under the box; a turn of the box's loop paints it whole.
        session.app.Post(*Form1, { .kind = platform::EventKind::BufferLost });
    });
    session.Then([&] {
        TMessageForm* box = test_support::OpenErrorBox();
        ASSERT_NE(box, nullptr) << "the box went away";
        EXPECT_EQ(starving->painted, 0);
        starving->starving = false;
        session.app.KeyDown(*box, platform::Key::Return);
    });
    session.Then([&] {
        EXPECT_EQ(test_support::OpenErrorBox(), nullptr);
        EXPECT_GT(starving->painted, 0);
        session.app.Post(*Form1, { .kind = platform::EventKind::CloseRequest });
    });
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    EXPECT_TRUE(session.steps.empty());
}

// Memory stays short (the window maximised under a tight limit, say): one box says so; once
// it is answered the window paints what memory allows, what does not fit in the colour behind
// it, with no box again until the window takes another size. A close request ends the
// program with exit code 0 even while a box is up.
TEST(EntryPoint, ALastingShortageGivesOneBoxAndTheWindowCanStillBeClosed)
{
    Session session;
    Starving* starving = nullptr;
    int presents = 0;
    auto behind_the_control = [&] { return HeadlessApp::WindowOf(*Form1).PresentedPixel(10, 10); };
    StartStarving(session, starving);
    session.AnswerBox();
    session.Then([&] {
        EXPECT_EQ(test_support::OpenErrorBox(), nullptr) << "a box after the box";
        EXPECT_EQ(behind_the_control(), toolkit::ColorToRGB(Form1->Color()));
        presents = HeadlessApp::WindowOf(*Form1).Presents();
        // What else comes under a lasting shortage: the window's buffer lost, the slider moved.
        session.app.Post(*Form1, { .kind = platform::EventKind::BufferLost });
        session.app.KeyDown(*Form1, platform::Key::Home);
        session.app.KeyDown(*Form1, platform::Key::End);
    });
    session.Then([&] {
        EXPECT_EQ(test_support::OpenErrorBox(), nullptr) << "a box after the box";
        EXPECT_GT(HeadlessApp::WindowOf(*Form1).Presents(), presents) << "nothing painted since";
        EXPECT_EQ(behind_the_control(), toolkit::ColorToRGB(Form1->Color()));
        EXPECT_EQ(Form1->TrackBar1->Position(), 1000);
        // Another size is another try, and a shortage there is told anew.
        session.app.Post(*Form1, { .kind = platform::EventKind::Resize, .size = { 1280, 1024 } });
    });
    session.Then([&] {
        TMessageForm* box = test_support::OpenErrorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Text(), "Out of memory.");
        EXPECT_FALSE(Form1->Enabled());
        session.app.Post(*Form1, { .kind = platform::EventKind::CloseRequest });
    });
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    EXPECT_TRUE(session.steps.empty());
    ASSERT_EQ(session.boxes.size(), 1u);
    EXPECT_EQ(session.boxes[0].text, "Out of memory.");
}

TEST(EntryPoint, TheMaximisedStartUpStateOpensTheWindowMaximised)
{
    Session session({ .startup_show_state = platform::ShowState::Maximized });
    session.Then([&] {
        EXPECT_EQ(HeadlessApp::WindowOf(*Form1).State(), platform::ShowState::Maximized);
        EXPECT_EQ(Form1->ClientWidth(), 1920);
        session.app.Post(*Form1, { .kind = platform::EventKind::CloseRequest });
    });
    EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
}

}

namespace {

TEST(ErrorBox, OpensOnTheMonitorOfTheWindowItAnswersFor)
{
    const platform::Rect left { 0, 0, 1920, 1080 }, right { 1920, 0, 1280, 1024 };
    struct Case {
        const char* what;
        platform::Rect window;
        platform::Rect monitor;
    };
    for (const Case& c : { Case { "on the left monitor", { 547, 132, 496, 486 }, left },
             Case { "on the right monitor", { 2500, 300, 496, 486 }, right },
             Case { "hanging off the right monitor's corner", { 3100, 900, 496, 486 }, right } }) {
        SCOPED_TRACE(c.what);
        Session session({ .screen = { 0, 0, 3200, 1080 }, .monitors = { left, right } });
        session.Then([&] {
            Form1->SetBounds(c.window.x, c.window.y, c.window.width, c.window.height);
            Form1->TrackBar1->OnChange = [](TObject*) { throw Exception("Handler failed"); };
            session.app.KeyDown(*Form1, platform::Key::End);
        });
        session.Then([&] {
            TMessageForm* box = test_support::OpenErrorBox();
            ASSERT_NE(box, nullptr);
            platform::Rect outer = HeadlessApp::WindowOf(*box).OuterBounds();
            EXPECT_EQ(outer.Intersected(c.monitor), outer) << outer.x << "," << outer.y;
            Form1->TrackBar1->OnChange = nullptr;
            session.app.KeyDown(*box, platform::Key::Return);
        });
        session.CloseMainWindow();
        EXPECT_EQ(session.Run([](TApplication& app) { app.CreateForm(Form1); }), 0);
    }
}

TEST(ErrorBox, AFailureWhileABoxIsUpEndsTheProgramWithOneLine)
{
#ifdef _WIN32
    GTEST_SKIP()
        << "death tests re-run the program, which Wine's process start makes too slow to be worth it";
#endif
    EXPECT_EXIT(
        {
            HeadlessApp app;
            // Whatever fails while the box is open (its own back buffer, say) would open the next box.
            app.Display().SetIdleHandler([&] {
                if (test_support::OpenErrorBox()) {
                    try {
                        throw std::bad_alloc();
                    } catch (...) {
                        app.Application().HandleException();
                    }
                }
            });
            app.Application().ShowException(Exception("First"));
            std::_Exit(3);
        },
        testing::ExitedWithCode(1), "^zoom: Out of memory\n$");
}

TEST(ErrorBox, LongTextsWrapAndTheBoxStaysOnTheMonitor)
{
    struct Case {
        const char* what;
        std::string text;
        bool wide;
    };
    std::string words;
    for (int i = 0; i < 5000; ++i)
        words += "word" + std::to_string(i) + " ";
    const Case cases[] = {
        { "a short text", "Bad picture", false },
        { "100 000 characters without a space", std::string(100'000, 'x'), true },
        { "thousands of words", words, true },
        { "lines of their own", "one\ntwo\nthree", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessApp app;
        platform::Rect outer;
        std::string text;
        app.Display().SetIdleHandler([&] {
            TMessageForm* box = test_support::OpenErrorBox();
            ASSERT_NE(box, nullptr);
            outer = HeadlessApp::WindowOf(*box).OuterBounds();
            text = box->Text();
            app.KeyDown(*box, platform::Key::Return);
        });
        app.Application().ShowException(Exception(c.text));
        const platform::Rect monitor = app.Display().Options().screen;
        EXPECT_EQ(outer.Intersected(monitor), outer)
            << outer.x << "," << outer.y << " " << outer.width << "x" << outer.height;
        EXPECT_EQ(outer.width > monitor.width / 2, c.wide) << outer.width;
        EXPECT_EQ(text, toolkit::ErrorBoxText(c.text)) << "the text itself is whole";
    }
}

// On a screen narrower than the box's usual least width the box shrinks to it, its
// OK button still inside.
TEST(ErrorBox, FitsASmallScreenWithItsButton)
{
    struct Case {
        platform::Rect screen;
        std::string text;
    };
    const Case cases[] = {
        { { 0, 0, 160, 200 }, "Bad picture" },
        { { 0, 0, 190, 400 }, std::string(2000, 'x') },
        { { 0, 0, 130, 480 }, "Out of memory" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width);
        HeadlessApp app({ .screen = c.screen });
        platform::Rect outer, button;
        platform::Size client;
        app.Display().SetIdleHandler([&] {
            TMessageForm* box = test_support::OpenErrorBox();
            ASSERT_NE(box, nullptr);
            outer = HeadlessApp::WindowOf(*box).OuterBounds();
            client = HeadlessApp::WindowOf(*box).ClientSize();
            // The button is the one control shown; the scroll bars never are.
            for (const TControl* control : box->Controls()) {
                if (control->Visible())
                    button = control->BoundsRect();
            }
            ASSERT_FALSE(button.IsEmpty());
            app.KeyDown(*box, platform::Key::Return);
        });
        app.Application().ShowException(Exception(c.text));
        EXPECT_EQ(outer.Intersected(c.screen), outer)
            << outer.x << "," << outer.y << " " << outer.width << "x" << outer.height;
        EXPECT_EQ(button.Intersected({ 0, 0, client.width, client.height }), button)
            << button.x << "," << button.y << " in " << client.width << "x" << client.height;
    }
}

// The sign, the button and the spacing follow the resolution; 96 dpi keeps the designed sizes.
TEST(ErrorBox, TheSignTheButtonAndTheSpacingScaleWithTheResolution)
{
    struct Case {
        int dpi;
        int spacing, sign;
        platform::Size button;
    };
    for (const Case& c : { Case { 96, 12, 32, { 75, 23 } }, Case { 192, 24, 64, { 150, 46 } } }) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
        HeadlessApp app({ .dpi = c.dpi });
        platform::Rect button;
        platform::Size client;
        std::vector<uint32_t> sign;
        app.Display().SetIdleHandler([&] {
            TMessageForm* box = test_support::OpenErrorBox();
            ASSERT_NE(box, nullptr);
            client = HeadlessApp::WindowOf(*box).ClientSize();
            for (const TControl* control : box->Controls()) {
                if (control->Visible())
                    button = control->BoundsRect();
            }
            // Down the sign's middle: above the cross, below it, and just past the disc.
            int middle = c.spacing + c.sign / 2;
            for (int y : { c.spacing + c.sign / 8, c.spacing + c.sign - c.sign / 8, c.spacing + c.sign + 1 })
                sign.push_back(HeadlessApp::WindowOf(*box).PresentedPixel(middle, y));
            app.KeyDown(*box, platform::Key::Return);
        });
        app.Application().ShowException(Exception("Bad picture"));
        EXPECT_EQ(button.width, c.button.width);
        EXPECT_EQ(button.height, c.button.height);
        EXPECT_EQ(button.x, (client.width - c.button.width) / 2);
        EXPECT_EQ(button.Bottom(), client.height - c.spacing);
        uint32_t stop = toolkit::ColorToRGB(toolkit::k_stop_colour);
        EXPECT_EQ(sign, (std::vector<uint32_t> { stop, stop, toolkit::ColorToRGB(clBtnFace) }));
    }
}

TEST(ErrorBox, SpaceAnswersWhenItIsLetGo)
{
    Session session;
    TMessageForm* open_box = nullptr;
    session.Then([&] {
        open_box = test_support::OpenErrorBox();
        ASSERT_NE(open_box, nullptr);
        session.app.KeyDown(*open_box, platform::Key::Space);
    });
    session.Then([&] {
        // Held down, the key has not answered yet: the box is still there.
        EXPECT_EQ(test_support::OpenErrorBox(), open_box);
        session.app.KeyUp(*open_box, platform::Key::Space);
    });
    OddlyFailingForm* form = nullptr;
    EXPECT_EQ(session.Run([&](TApplication& app) { app.CreateForm(form); }), 1);
    EXPECT_TRUE(session.steps.empty());
}

}
