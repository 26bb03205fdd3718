// SPDX-License-Identifier: MIT
// The accessible tree's naming rule: a control that takes the focus and has no name of its own is
// named by the label just before it.

#include "tests/support/headless_app.h"
#include "toolkit/accessible_tree.h"
#include "toolkit/label.h"
#include "toolkit/trackbar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test_support::HeadlessApp;

// A caption and the bounds, as x, y, width and height, at which a label is placed.
struct PlacedLabel {
    const char* caption;
    Rect bounds;
};

TEST(AccessibleTree, AnUnnamedControlIsNamedByTheNearestLabelAboveOrToItsLeft)
{
    // The slider stands at 100, 100, 200 x 40 in each case.
    struct Case {
        const char* what;
        std::vector<PlacedLabel> labels;
        const char* name; // "" for none
    };
    // The slider spans x 100 to 300 and y 100 to 140: the label above ends at y 83 and lies across
    // from it; of two above, the one ending at 93 is 7 away against 67; the left label ending at x
    // 95 is 5 away while the one above ending at 73 is 27 away; the aside label starts at x 320,
    // past the slider's right edge.
    const Case k_cases[] = {
        { "a label above, across from it", { { "above", { 110, 70, 120, 13 } } }, "above" },
        { "a label to its left, level with it", { { "left", { 10, 110, 60, 13 } } }, "left" },
        { "the nearer of two above", { { "far", { 100, 20, 60, 13 } }, { "near", { 100, 80, 60, 13 } } },
            "near" },
        { "a left one nearer than an above one",
            { { "above", { 100, 60, 60, 13 } }, { "left", { 90, 110, 5, 13 } } }, "left" },
        { "a label above but off to the side", { { "aside", { 320, 70, 60, 13 } } }, "" },
        { "a label below", { { "below", { 110, 150, 60, 13 } } }, "" },
        { "a label to its right", { { "right", { 310, 110, 60, 13 } } }, "" },
        { "a label that overlaps it", { { "over", { 150, 95, 60, 13 } } }, "" },
    };
    // The overlapping label covers y 95 to 108 and so reaches into the slider from y 100, counting
    // as neither above it nor to its left.
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.what);
        // A fresh application and form per case, so no label of one case can name the slider of
        // another.
        HeadlessApp app;
        TForm form(&app.Application());
        form.SetBounds(0, 0, 500, 300);
        std::vector<TLabel*> labels;
        for (const PlacedLabel& placed : c.labels) {
            auto* label = TComponent::Create<TLabel>(&form);
            label->SetParent(&form);
            // AutoSize off keeps the label at the given bounds rather than ones fitted to its
            // caption.
            label->SetAutoSize(false);
            label->SetCaption(placed.caption);
            label->SetBounds(placed.bounds.x, placed.bounds.y, placed.bounds.width, placed.bounds.height);
            labels.push_back(label);
        }
        auto* slider = TComponent::Create<TTrackBar>(&form);
        slider->SetParent(&form);
        slider->SetBounds(100, 100, 200, 40);

        platform::AccessibleNode tree = toolkit::AccessibleTree(form);
        const platform::AccessibleNode* node = platform::FindAccessible(tree, slider->AccessibleId());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name, c.name);
        // Stays 0 for the cases with no name, since every caption is non-empty; otherwise it is
        // the id of the label whose caption matches.
        uint64_t naming = 0;
        for (const TLabel* label : labels) {
            if (label->Caption() == c.name)
                naming = label->AccessibleId();
        }
        EXPECT_EQ(node->labelled_by, naming) << "the relation names the label the name came from";
    }
}

TEST(AccessibleTree, ALabelTiedToAControlNamesOnlyThatOneAndANamedControlKeepsItsName)
{
    HeadlessApp app;
    TForm form(&app.Application());
    form.SetBounds(0, 0, 500, 300);
    auto* label = TComponent::Create<TLabel>(&form);
    label->SetParent(&form);
    label->SetCaption("tied");
    label->SetBounds(100, 60, 60, 13);
    auto* below = TComponent::Create<TTrackBar>(&form);
    below->SetParent(&form);
    below->SetBounds(100, 100, 200, 40);
    auto* elsewhere = TComponent::Create<TTrackBar>(&form);
    elsewhere->SetParent(&form);
    elsewhere->SetBounds(100, 200, 200, 40);
    // Without the tie the label, above the first slider and across from it, would name it; tied to
    // the second slider at y 200, it names only that one.
    label->SetFocusControl(elsewhere);

    platform::AccessibleNode tree = toolkit::AccessibleTree(form);
    EXPECT_EQ(platform::FindAccessible(tree, below->AccessibleId())->name, "");
    EXPECT_EQ(platform::FindAccessible(tree, below->AccessibleId())->labelled_by, 0u);
    EXPECT_EQ(platform::FindAccessible(tree, elsewhere->AccessibleId())->name, "tied");
    EXPECT_EQ(platform::FindAccessible(tree, elsewhere->AccessibleId())->labelled_by, label->AccessibleId());
}

}
