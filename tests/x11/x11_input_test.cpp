// SPDX-License-Identifier: MIT
// Keys, buttons and motion as they arrive, and the focus.

#include "tests/x11/x11_server_test.h"

namespace x11_test {

// The pointer comes through XInput where the server has it, else, or when asked, as core events.
template<class Server> class X11Input : public Server {
};
using InputServers = testing::Types<X11WithoutManager, X11CorePointer>;
TYPED_TEST_SUITE(X11Input, InputServers);

TEST_F(X11WithoutManager, ActivateMovesTheFocus)
{
    auto first = CreateWindow(display(), { 0, 0, 200, 200 });
    auto second = CreateWindow(display(), { 300, 0, 200, 200 });
    ShowAndWaitUntilMapped(*first);
    ShowAndWaitUntilMapped(*second);

    // The first window must hold the focus before the switch; otherwise the FocusOut checked at
    // the end need not come for it.
    first->Activate();
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::FocusIn, first.get()));
    std::vector<Event> seen;
    second->Activate();
    // Events pumped before the second window's FocusIn are collected in seen, so the first
    // window's FocusOut has to come no later than that FocusIn.
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::FocusIn, second.get(), &seen));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
        [&](const Event& e) { return e.kind == EventKind::FocusOut && e.window == first.get(); }));
}

TYPED_TEST(X11Input, ArrivesUntilTheWindowIsDisabled)
{
    auto& x11 = static_cast<platform::X11Display&>(this->display());
    // XInput is offered only under X11WithoutManager; under X11CorePointer the display has none,
    // and the same checks below must pass on core events.
    constexpr bool k_offered = std::is_same_v<TypeParam, X11WithoutManager>;
    EXPECT_EQ(x11.XInput() != nullptr, k_offered);
    auto window = CreateWindow(this->display(), k_requested);
    this->ShowAndWaitUntilMapped(*window);
    this->Focus(*window);

    RunCommand("xdotool mousemove 600 200");
    // Earlier motions, such as ones from where the pointer was before, are skipped; only a motion
    // at the window-relative point that the root position 600, 200 maps to ends the wait.
    auto motion = PumpUntil(this->display(), [&](const Event& e) {
        return e.kind == EventKind::Motion && e.position == Point { 53, 68 };
    });
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->window, window.get());

    std::vector<Event> seen;
    // The wait ends on the release of button 5, after the click of button 1, so both presses are
    // in seen.
    RunCommand("xdotool click 1 click 5");
    ASSERT_TRUE(PumpUntil(
        this->display(), [](const Event& e) { return e.kind == EventKind::ButtonUp && e.button == 5; },
        &seen));
    auto down = std::find_if(
        seen.begin(), seen.end(), [](const Event& e) { return e.kind == EventKind::ButtonDown; });
    ASSERT_NE(down, seen.end());
    EXPECT_EQ(down->button, platform::Button::Left);
    EXPECT_EQ(down->position, (Point { 53, 68 }));
    EXPECT_EQ(down->window, window.get());
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const Event& e) {
        return e.kind == EventKind::ButtonDown && e.button == platform::Button::WheelDown;
    }));

    seen.clear();
    RunCommand("xdotool key shift+a");
    // 0xffe1 is the X keysym Shift_L, which xdotool releases after the a key, so the wait ends
    // after the 'A' key-down has arrived.
    constexpr uint32_t k_shift_l = 0xffe1;
    ASSERT_TRUE(PumpUntil(
        this->display(), [](const Event& e) { return e.kind == EventKind::KeyUp && e.key == k_shift_l; },
        &seen));
    auto key = std::find_if(seen.begin(), seen.end(),
        [](const Event& e) { return e.kind == EventKind::KeyDown && e.key == 'A'; });
    ASSERT_NE(key, seen.end());
    // With shift held the key comes out as the shifted 'A', and the modifier is reported on the
    // event as well.
    EXPECT_TRUE(key->modifiers & platform::Modifier::Shift);
    EXPECT_EQ(key->window, window.get());

    // Disabled, the window still gets everything but input.
    window->SetInputEnabled(false);
    RunCommand("xdotool key x click 1 mousemove 610 210");
    // The close request is sent after the key, click and motion, so any of them the window was
    // given would be in seen before the CloseRequest.
    this->probe().SendDeleteWindow(HandleOf(*window));
    seen.clear();
    ASSERT_TRUE(PumpUntilKind(this->display(), EventKind::CloseRequest, window.get(), &seen));
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), IsInput));

    window->SetInputEnabled(true);
    // Input is expected again once re-enabled; only the press of b is waited for.
    RunCommand("xdotool key b");
    EXPECT_TRUE(PumpUntil(
        this->display(), [](const Event& e) { return e.kind == EventKind::KeyDown && e.key == 'b'; }));
}

TEST_F(X11WithoutManager, TheKeypadNavigatesLikeTheMainBlock)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    Focus(*window);

    RunCommand("xdotool key KP_Left KP_Right KP_Up KP_Down KP_Prior KP_Next KP_Home KP_End");
    std::vector<Event> seen;
    // End is the last key of the command, so its release means every press has been seen.
    ASSERT_TRUE(PumpUntil(
        display(), [](const Event& e) { return e.kind == EventKind::KeyUp && e.key == platform::Key::End; },
        &seen));
    // Presses are kept in order; each keypad key must give the same Key value as its main-block
    // twin.
    std::vector<uint32_t> pressed;
    for (const Event& e : seen)
        if (e.kind == EventKind::KeyDown)
            pressed.push_back(e.key);
    namespace Key = platform::Key;
    EXPECT_EQ(pressed,
        (std::vector<uint32_t> {
            Key::Left, Key::Right, Key::Up, Key::Down, Key::PageUp, Key::PageDown, Key::Home, Key::End }));
}

TEST_F(X11WithoutManager, HeldKeyRepeatsPressesWithoutReleases)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    Focus(*window);

    // Long enough for the server's autorepeat to start.
    RunCommand("xdotool keydown a sleep 1 keyup a");
    std::vector<Event> seen;
    // X autorepeat can report a release before each repeated press; the check below allows a
    // release only as the last 'a' event, the real one.
    ASSERT_TRUE(PumpUntil(
        display(), [](const Event& e) { return e.kind == EventKind::KeyUp && e.key == 'a'; }, &seen));
    std::vector<EventKind> keys;
    for (const Event& e : seen)
        if ((e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp) && e.key == 'a')
            keys.push_back(e.kind);
    // Three is the fewest that shows a repeat: the first press, one repeated press, the release.
    ASSERT_GE(keys.size(), 3u) << "no autorepeat seen";
    EXPECT_TRUE(
        std::all_of(keys.begin(), keys.end() - 1, [](EventKind k) { return k == EventKind::KeyDown; }));
}

TEST_F(X11WithoutManager, QueuedMotionsComeOutAsTheLatestOne)
{
    auto window = CreateWindow(display(), k_requested);
    ShowAndWaitUntilMapped(*window);
    ::Window handle = HandleOf(*window);

    // All twenty are queued through the probe's connection before the backend pumps once, so they
    // wait in its queue together.
    constexpr int k_motions = 20;
    for (int i = 0; i < k_motions; ++i) {
        XEvent motion {};
        motion.xmotion.type = MotionNotify;
        motion.xmotion.window = handle;
        motion.xmotion.root = probe().Root();
        motion.xmotion.x = i;
        motion.xmotion.y = 2 * i;
        motion.xmotion.same_screen = True;
        XSendEvent(probe().Connection(), handle, False, PointerMotionMask, &motion);
    }
    probe().SendDeleteWindow(handle);

    std::vector<Event> seen;
    ASSERT_TRUE(PumpUntilKind(display(), EventKind::CloseRequest, window.get(), &seen));
    std::vector<Event> motions;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(motions),
        [](const Event& e) { return e.kind == EventKind::Motion; });
    ASSERT_FALSE(motions.empty());
    // Fewer than twenty means queued motions were folded together, and the one left last must
    // carry the last coordinates, 19 and 38.
    EXPECT_LT(motions.size(), size_t(k_motions));
    EXPECT_EQ(motions.back().position, (Point { k_motions - 1, 2 * (k_motions - 1) }));
}

}
