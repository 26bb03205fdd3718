// SPDX-License-Identifier: MIT
// What assistive technology is shown of the main window, and its requests
// taking the road a user's input takes.

#include "tests/support/headless_app.h"
#include "toolkit/core/exception.h"
#include "toolkit/core/utf8.h"
#include "toolkit/message_form.h"
#include "ui/Unit1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>

using platform::AccessibleChange;
using platform::AccessibleNode;
using platform::AccessibleRole;
using platform::EventKind;
namespace State = platform::AccessibleState;
using test_support::HeadlessApp;

namespace {

// Starts the headless app with an accessibility client present or absent, then creates Form1,
// shows it and processes once before any test runs. The helpers read the tree published for the
// form's window, and they send requests through the app's event queue as user input would come.
class Accessibility : public testing::Test {
protected:
    // active says whether an accessibility client is there from the start; it defaults to true,
    // and AccessibilityWithoutClient passes false.
    explicit Accessibility(bool active = true)
        : app({ .accessibility = active })
    {
        app.Application().CreateForm(Form1);
        Form1->Show();
        app.Process();
    }

    platform::HeadlessWindow& Window() { return HeadlessApp::WindowOf(*Form1); }
    // Throws instead of returning null, so a test without a published tree fails with a message
    // rather than dereferencing nothing.
    const AccessibleNode& Tree()
    {
        const AccessibleNode* tree = Window().AccessibleTree();
        if (!tree)
            throw std::runtime_error("no tree was published");
        return *tree;
    }
    // Finds the control by its accessible id and throws when the id is absent, as it is for a
    // hidden control.
    const AccessibleNode& NodeOf(const TControl& control)
    {
        const AccessibleNode* node = platform::FindAccessible(Tree(), control.AccessibleId());
        if (!node)
            throw std::runtime_error("the control is not in the tree");
        return *node;
    }
    // Posts the request as an event and then processes it, so the request goes the way input goes
    // and its effects are visible on return. Only set-value requests use value; other requests
    // leave it 0.
    void Request(EventKind kind, const TControl& control, int value = 0)
    {
        app.Post(*Form1, { .kind = kind, .node = control.AccessibleId(), .value = value });
        app.Process();
    }
    // The frame's direct children, in tree order; the tests compare them with ordered vectors, so
    // a change in order fails them.
    std::vector<AccessibleRole> ChildRoles()
    {
        std::vector<AccessibleRole> roles;
        for (const AccessibleNode& child : Tree().children)
            roles.push_back(child.role);
        return roles;
    }

    HeadlessApp app;
};

// The same window with no client at the start, for tests that switch a client on later.
class AccessibilityWithoutClient : public Accessibility {
protected:
    AccessibilityWithoutClient()
        : Accessibility(false)
    {
    }
};

TEST_F(Accessibility, TheFrameHoldsTheLabelTheSliderAndThePicture)
{
    const AccessibleNode& frame = Tree();
    EXPECT_EQ(frame.role, AccessibleRole::Frame);
    EXPECT_EQ(frame.name, "Form1");
    EXPECT_TRUE(frame.Has(State::Active | State::Enabled | State::Visible));
    // Scroll bars join this list only once they show, which happens when the picture outgrows the
    // window.
    EXPECT_EQ(
        ChildRoles(), (std::vector { AccessibleRole::Image, AccessibleRole::Label, AccessibleRole::Slider }))
        << "no scroll bar while none shows";

    const AccessibleNode& label = NodeOf(*Form1->Label1);
    EXPECT_EQ(label.name, "트랙바를 끌어주세요.");
    EXPECT_EQ(label.text, label.name);
    EXPECT_FALSE(label.Has(State::Focusable));

    const AccessibleNode& slider = NodeOf(*Form1->TrackBar1);
    // ASSERT rather than EXPECT because the range is dereferenced next.
    ASSERT_TRUE(slider.range);
    EXPECT_EQ(*slider.range,
        (platform::AccessibleRange {
            .value = 169, .min = 10, .max = 1000, .step = 1, .page = Form1->TrackBar1->PageSize() }));
    EXPECT_TRUE(slider.Has(State::Focusable | State::Focused | State::Settable | State::Horizontal));
    EXPECT_FALSE(slider.Has(State::Vertical));
    EXPECT_EQ(slider.bounds, (Rect { 88, 112, 177, 45 }));
    // No SetFocusControl has been called yet, so the slider takes its name from the label above
    // it.
    EXPECT_EQ(slider.name, "트랙바를 끌어주세요.") << "named by the label above it";
    EXPECT_EQ(slider.labelled_by, label.id);

    const AccessibleNode& image = NodeOf(*Form1->Image1);
    EXPECT_EQ(image.bounds, (Rect { 96, 160, 169, 169 }));
    EXPECT_FALSE(image.Has(State::Focusable));
    EXPECT_FALSE(image.range);

    // Ids are distinct and hit testing finds each control at its place.
    std::vector<uint64_t> ids { frame.id };
    for (const AccessibleNode& child : frame.children)
        ids.push_back(child.id);
    // Sorting puts equal ids side by side, so adjacent_find returning end means the frame and its
    // direct children all differ.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(platform::AccessibleAt(frame, { 100, 130 })->id, slider.id);
    EXPECT_EQ(platform::AccessibleAt(frame, { 97, 161 })->id, image.id);
    // A point inside the frame but on no child hits the frame itself; a point left of it, with x
    // at -1, hits nothing.
    EXPECT_EQ(platform::AccessibleAt(frame, { 5, 5 })->id, frame.id);
    EXPECT_EQ(platform::AccessibleAt(frame, { -1, 5 }), nullptr);
}

TEST_F(Accessibility, ASetValueMovesTheSliderAsTheUserWouldClampedAndThePictureFollows)
{
    int changes = 0;
    // The form's own handler is kept in a copy so the wrapper can still call it; without it the
    // picture would not follow the slider.
    TNotifyEvent handler = Form1->TrackBar1->OnChange;
    Form1->TrackBar1->OnChange = [&](TObject* sender) {
        ++changes;
        handler(sender);
    };
    struct Case {
        int asked, position;
    };
    // 500 twice shows that an unchanged value still fires OnChange. 5000 clamps to the maximum of
    // 1000, and both -3 and the most negative int clamp to the minimum of 10.
    for (Case c : { Case { 500, 500 }, Case { 500, 500 }, Case { 5000, 1000 }, Case { -3, 10 },
             Case { INT_MIN, 10 } }) {
        // Takes the changes queued so far, so each case begins with none pending.
        Window().TakeAccessibleChanges();
        int before = changes;
        Request(EventKind::AccessibleSetValue, *Form1->TrackBar1, c.asked);
        EXPECT_EQ(Form1->TrackBar1->Position(), c.position) << c.asked;
        EXPECT_EQ(Form1->Image1->Width(), c.position) << c.asked;
        EXPECT_EQ(Form1->Image1->Height(), c.position) << c.asked;
        EXPECT_EQ(changes, before + 1) << "a user's move fires even when the value stays: " << c.asked;
        EXPECT_EQ(NodeOf(*Form1->TrackBar1).range->value, c.position);
        EXPECT_EQ(NodeOf(*Form1->Image1).bounds.width, c.position);
        // The picture is drawn at its new size: 50 pixels in, it covers the background or not.
        bool covered = Window().PresentedPixel(96 + 50, 160 + 50) != Window().PresentedPixel(2, 2);
        EXPECT_EQ(covered, c.position > 50) << c.asked;
    }
}

TEST_F(Accessibility, ClientsAreToldOfAValueChangeOnceAndOfTheBarsThatCome)
{
    // Takes the earlier changes first, so the count below sees only what the one tap produced.
    Window().TakeAccessibleChanges();
    app.Tap(*Form1, platform::Key::Right);
    std::vector<AccessibleChange> changes = Window().TakeAccessibleChanges();
    uint64_t slider = Form1->TrackBar1->AccessibleId();
    EXPECT_EQ(std::count(changes.begin(), changes.end(),
                  AccessibleChange { AccessibleChange::Kind::ValueChanged, slider }),
        1);
    EXPECT_NE(std::find(changes.begin(), changes.end(),
                  AccessibleChange { AccessibleChange::Kind::BoundsChanged, Form1->Image1->AccessibleId() }),
        changes.end());

    // At 1000 the picture becomes 1000 by 1000, larger than the window, so both scroll bars appear
    // and the frame reports ChildrenChanged.
    Request(EventKind::AccessibleSetValue, *Form1->TrackBar1, 1000);
    changes = Window().TakeAccessibleChanges();
    EXPECT_NE(std::find(changes.begin(), changes.end(),
                  AccessibleChange { AccessibleChange::Kind::ChildrenChanged, Form1->AccessibleId() }),
        changes.end());
    std::vector<AccessibleRole> roles = ChildRoles();
    EXPECT_EQ(std::count(roles.begin(), roles.end(), AccessibleRole::ScrollBar), 2);
    const AccessibleNode& bar = NodeOf(Form1->VertScrollBar());
    ASSERT_TRUE(bar.range);
    EXPECT_EQ(bar.range->max, Form1->VertScrollBar().MaxPosition());
    EXPECT_TRUE(bar.Has(State::Vertical));

    // A client scrolls as the bar's own arrows would.
    Request(EventKind::AccessibleSetValue, Form1->VertScrollBar(), 100);
    EXPECT_EQ(Form1->VertScrollBar().Position(), 100);
    // Scrolling by 100 moves the slider's top from 112 to 12.
    EXPECT_EQ(NodeOf(*Form1->TrackBar1).bounds.y, 112 - 100);

    // Nothing changed, nothing handed over.
    int updates = Window().AccessibleTreeUpdates();
    app.Process();
    EXPECT_EQ(Window().AccessibleTreeUpdates(), updates);
}

// The tree is built again only once something changed; a change that paints nothing, or
// paints nothing that shows, still reaches it.
TEST_F(Accessibility, ChangesThatShowNothingStillReachTheTree)
{
    Form1->TrackBar1->SetPosition(1000);
    app.Process();
    // The label and the slider scrolled out of sight.
    Form1->VertScrollBar().SetPosition(Form1->VertScrollBar().MaxPosition());
    app.Process();
    // Bottoms above 0 mean both nodes are out of sight; the checks that follow mean nothing unless
    // this holds.
    ASSERT_LT(NodeOf(*Form1->TrackBar1).bounds.Bottom(), 0);
    ASSERT_LT(NodeOf(*Form1->Label1).bounds.Bottom(), 0);

    // Each alone, so that no other change has the tree built anyway.
    Form1->TrackBar1->SetPageSize(7);
    app.Process();
    EXPECT_EQ(NodeOf(*Form1->TrackBar1).range->page, 7);
    Form1->TrackBar1->SetLineSize(3);
    app.Process();
    EXPECT_EQ(NodeOf(*Form1->TrackBar1).range->step, 3);
    Form1->Label1->SetCaption("Side");
    app.Process();
    EXPECT_EQ(NodeOf(*Form1->Label1).name, "Side");
    Form1->SetCaption("Zoomed");
    app.Process();
    EXPECT_EQ(Tree().name, "Zoomed");
}

TEST_F(Accessibility, FocusFollowsTheWindowAndAClientCanGiveItBack)
{
    uint64_t slider = Form1->TrackBar1->AccessibleId();
    // Activating another window takes activation from Form1, and the slider's focus goes with it.
    std::unique_ptr<platform::Window> other = app.Display().CreateWindow({});
    other->Activate();
    app.Process();
    EXPECT_FALSE(Tree().Has(State::Active));
    EXPECT_FALSE(NodeOf(*Form1->TrackBar1).Has(State::Focused));
    EXPECT_EQ(platform::FocusedAccessible(Tree()), nullptr);
    std::vector<AccessibleChange> changes = Window().TakeAccessibleChanges();
    // Losing focus reaches clients as StatesChanged on the slider.
    EXPECT_NE(std::find(changes.begin(), changes.end(),
                  AccessibleChange { AccessibleChange::Kind::StatesChanged, slider }),
        changes.end());

    // Only a control that takes the keyboard focus takes it from a client.
    Request(EventKind::AccessibleFocus, *Form1->Label1);
    EXPECT_FALSE(Window().HasFocus());
    Request(EventKind::AccessibleFocus, *Form1->TrackBar1);
    EXPECT_TRUE(Window().HasFocus());
    EXPECT_TRUE(Tree().Has(State::Active));
    ASSERT_NE(platform::FocusedAccessible(Tree()), nullptr);
    EXPECT_EQ(platform::FocusedAccessible(Tree())->id, slider);
}

TEST_F(Accessibility, RequestsForNodesThatAreGoneOrWhileTheFormIsDisabledDoNothing)
{
    // This request succeeds and sets 400; the later requests must leave that position in place.
    Request(EventKind::AccessibleSetValue, *Form1->TrackBar1, 400);
    Form1->SetEnabled(false);
    Request(EventKind::AccessibleSetValue, *Form1->TrackBar1, 700);
    EXPECT_EQ(Form1->TrackBar1->Position(), 400);
    EXPECT_FALSE(Tree().Has(State::Enabled));
    EXPECT_FALSE(NodeOf(*Form1->TrackBar1).Has(State::Enabled));
    // Enabled again, so the next requests fail only because their nodes are gone.
    Form1->SetEnabled(true);

    Form1->TrackBar1->SetVisible(false);
    app.Process();
    EXPECT_EQ(platform::FindAccessible(Tree(), Form1->TrackBar1->AccessibleId()), nullptr);
    Request(EventKind::AccessibleSetValue, *Form1->TrackBar1, 700);
    // Names an id that the test takes to match no node in the tree.
    app.Post(*Form1, { .kind = EventKind::AccessibleSetValue, .node = 999'999, .value = 700 });
    app.Process();
    EXPECT_EQ(Form1->TrackBar1->Position(), 400);
}

TEST_F(Accessibility, ALabelTiedToTheSliderNamesIt)
{
    // Tying the label to the slider gives the same name and link it had without the tie.
    Form1->Label1->SetFocusControl(Form1->TrackBar1);
    app.Process();
    EXPECT_EQ(NodeOf(*Form1->TrackBar1).name, "트랙바를 끌어주세요.");
    EXPECT_EQ(NodeOf(*Form1->TrackBar1).labelled_by, Form1->Label1->AccessibleId());
}

TEST_F(Accessibility, TheErrorBoxIsAModalAlertWithItsSignItsMessageAndAButtonAClientPresses)
{
    // Any change of the slider throws, and the End key below changes it, so the exception opens
    // the error box.
    Form1->TrackBar1->OnChange = [](TObject*) { throw Exception("JPEG error #28."); };
    std::optional<AccessibleNode> box_tree, owner_tree;
    std::string shown_text;
    bool pressed = false;
    // Runs each time the program waits, including inside the box's loop. The box may be open
    // before its tree is published, and then this waits for a later turn; pressed makes sure the
    // snapshot and the press happen once.
    app.Display().SetIdleHandler([&] {
        TMessageForm* box = test_support::OpenErrorBox();
        const AccessibleNode* tree = box ? HeadlessApp::WindowOf(*box).AccessibleTree() : nullptr;
        if (!tree || pressed)
            return;
        box_tree = *tree;
        // The owner's tree is copied while the box is up, to show it disabled at that moment.
        owner_tree = Tree();
        shown_text = box->Text();
        pressed = true;
        // The button is the box's last node; a client presses it as OK would be clicked.
        app.Post(*box, { .kind = EventKind::AccessiblePress, .node = tree->children.back().id });
    });
    // Returns only after the press has closed the box, as the next check confirms.
    app.Tap(*Form1, platform::Key::End);
    ASSERT_TRUE(box_tree) << "the box published no tree";
    EXPECT_EQ(test_support::OpenErrorBox(), nullptr) << "the press answered the box";

    EXPECT_EQ(box_tree->role, AccessibleRole::Alert);
    EXPECT_TRUE(box_tree->Has(State::Modal | State::Enabled));
    EXPECT_FALSE(owner_tree->Has(State::Enabled)) << "the owner takes no input while the box is up";
    EXPECT_FALSE(owner_tree->Has(State::Modal));
    ASSERT_EQ(box_tree->children.size(), 3u);
    const AccessibleNode &sign = box_tree->children[0], &message = box_tree->children[1],
                         &button = box_tree->children[2];
    EXPECT_EQ(sign.role, AccessibleRole::Image);
    EXPECT_EQ(sign.name, "Error");
    EXPECT_EQ(message.role, AccessibleRole::Label);
    EXPECT_EQ(message.text, shown_text);
    EXPECT_NE(message.text.find("JPEG error #28."), std::string::npos) << message.text;
    // Counts bytes that are not UTF-8 continuation bytes of the form 10xxxxxx, which gives the
    // number of code points: a two-byte letter counts once.
    auto characters = std::count_if(
        message.text.begin(), message.text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
    EXPECT_EQ(ptrdiff_t(message.character_boxes.size()), characters) << "one box a character";
    EXPECT_EQ(button.role, AccessibleRole::PushButton);
    EXPECT_EQ(button.name, "OK");
    EXPECT_TRUE(button.Has(State::Focusable | State::Focused | State::Pressable));
    // The sign, the message and the button do not overlap; the message's glyphs are inside it.
    EXPECT_TRUE(sign.bounds.Intersected(message.bounds).IsEmpty());
    EXPECT_TRUE(message.bounds.Intersected(button.bounds).IsEmpty());
    ASSERT_FALSE(message.character_boxes.empty());
    // Compared with the width rather than with x plus width, so the boxes are measured from the
    // message's own left edge.
    EXPECT_EQ(message.character_boxes.back().Right(), message.bounds.width);
}

TEST_F(AccessibilityWithoutClient, NothingIsBuiltUntilAClientCanBeThereAndAllIsHandedToIt)
{
    // With no client present, a tap publishes no tree at all.
    app.Tap(*Form1, platform::Key::Right);
    EXPECT_EQ(Window().AccessibleTreeUpdates(), 0);

    app.Display().SetAccessibilityActive(true);
    app.Process();
    ASSERT_EQ(Window().AccessibleTreeUpdates(), 1);
    // The slider starts at 169, and the earlier Right tap moved it one step to 170; the first tree
    // already shows that.
    EXPECT_EQ(NodeOf(*Form1->TrackBar1).range->value, 170);

    // Gone and back: the tree is handed over anew, though nothing in it changed.
    app.Display().SetAccessibilityActive(false);
    app.Process();
    app.Display().SetAccessibilityActive(true);
    app.Process();
    EXPECT_EQ(Window().AccessibleTreeUpdates(), 2);
}

TEST(AccessibleChanges, AreFoundPerNodeAndNewNodesAreNoChangeOfTheirOwn)
{
    using Kind = AccessibleChange::Kind;
    // Frame 1, named Form1, with a single child 2 whose range is value 5, min 0 and max 10.
    AccessibleNode before;
    before.id = 1;
    before.name = "Form1";
    before.children.resize(1);
    before.children[0].id = 2;
    before.children[0].range = platform::AccessibleRange { 5, 0, 10 };
    struct Case {
        const char* what;
        // A plain function pointer, which the captureless lambdas below convert to.
        void (*edit)(AccessibleNode&);
        std::vector<AccessibleChange> expected;
    };
    // A changed range limit is reported as ValueChanged too. Adding child 3, or replacing id 2
    // with 4, is reported only as ChildrenChanged on the parent, never as a change of the new
    // node.
    const Case cases[] = {
        { "nothing", [](AccessibleNode&) {}, {} },
        { "value", [](AccessibleNode& t) { t.children[0].range->value = 6; }, { { Kind::ValueChanged, 2 } } },
        { "range", [](AccessibleNode& t) { t.children[0].range->max = 11; }, { { Kind::ValueChanged, 2 } } },
        { "name", [](AccessibleNode& t) { t.name = "x"; }, { { Kind::NameChanged, 1 } } },
        { "focus", [](AccessibleNode& t) { t.children[0].states = State::Focused; },
            { { Kind::StatesChanged, 2 } } },
        { "bounds", [](AccessibleNode& t) { t.children[0].bounds.x = 3; }, { { Kind::BoundsChanged, 2 } } },
        { "child added", [](AccessibleNode& t) { t.children.emplace_back().id = 3; },
            { { Kind::ChildrenChanged, 1 } } },
        { "child replaced", [](AccessibleNode& t) { t.children[0].id = 4; },
            { { Kind::ChildrenChanged, 1 } } },
    };
    for (const Case& c : cases) {
        // Each case edits a fresh copy of before, so the edits do not pile up from one case to the
        // next.
        AccessibleNode after = before;
        c.edit(after);
        EXPECT_EQ(platform::AccessibleChanges(before, after), c.expected) << c.what;
    }
}

}
