// SPDX-License-Identifier: MIT
#pragma once

// What assistive technology is shown of a window: a tree of plain nodes that
// the toolkit fills from its controls and a backend serves to screen readers.
// Nothing here knows a component or a bus.

#include "platform/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// A frame is a window; an alert a window that tells of a failure and waits to be answered.
enum class AccessibleRole { Frame, Alert, Label, Slider, ScrollBar, Image, PushButton };

/// State bits of a node.
namespace AccessibleState {
    inline constexpr uint32_t Visible = 1u << 0;
    inline constexpr uint32_t Enabled = 1u << 1;
    inline constexpr uint32_t Focusable = 1u << 2;
    inline constexpr uint32_t Focused = 1u << 3;
    /// A frame that has the keyboard focus.
    inline constexpr uint32_t Active = 1u << 4;
    inline constexpr uint32_t Horizontal = 1u << 5;
    inline constexpr uint32_t Vertical = 1u << 6;
    /// A client may set the value.
    inline constexpr uint32_t Settable = 1u << 7;
    /// A window that keeps the program's other windows from taking input while it is up.
    inline constexpr uint32_t Modal = 1u << 8;
    /// A client may press it, as a click would.
    inline constexpr uint32_t Pressable = 1u << 9;
}

/// The value of a slider or a scroll bar.
struct AccessibleRange {
    int value { 0 };
    int min { 0 };
    int max { 0 };
    int step { 1 };
    int page { 1 };
    bool operator==(const AccessibleRange&) const = default;
};

/// How a node's text is drawn, for what a magnifier or a braille display asks.
struct AccessibleTextStyle {
    std::string family; // the face the text is drawn in
    double points { 0 };
    uint32_t foreground { 0 }; // 0xRRGGBB
    uint32_t background { 0 };
    bool operator==(const AccessibleTextStyle&) const = default;
};

struct AccessibleNode {
    /// Stays the same for one control as long as it lives; never 0.
    uint64_t id { 0 };
    AccessibleRole role { AccessibleRole::Frame };
    std::string name; // UTF-8
    std::string text; // UTF-8; clients count its offsets in characters
    /// Where each character of the text was drawn, one box a character, relative to the node's
    /// top-left corner; empty where the text is not drawn as one line.
    std::vector<Rect> character_boxes;
    std::optional<AccessibleTextStyle> text_style;
    /// In the window's client coordinates: the backend moves them to the screen when asked,
    /// so that a window moving needs no new tree.
    Rect bounds;
    uint32_t states { 0 };
    std::optional<AccessibleRange> range;
    /// The node that names this one (a label tied to a slider), 0 for none.
    uint64_t labelled_by { 0 };
    std::vector<AccessibleNode> children;

    bool Has(uint32_t state) const { return (states & state) == state; }
    bool operator==(const AccessibleNode&) const = default;
};

/// The node with that id in the tree, or null.
const AccessibleNode* FindAccessible(const AccessibleNode& root, uint64_t id);
/// The node whose parent this node is, or null for the root and for nodes outside the tree.
const AccessibleNode* AccessibleParent(const AccessibleNode& root, uint64_t id);
/// The deepest node whose bounds hold the point (client coordinates), or null.
const AccessibleNode* AccessibleAt(const AccessibleNode& root, Point client_point);
/// The focused node, or null.
const AccessibleNode* FocusedAccessible(const AccessibleNode& root);

/// What a client is told when one published tree replaces another.
struct AccessibleChange {
    enum class Kind {
        ValueChanged,
        NameChanged,
        TextChanged,
        BoundsChanged,
        StatesChanged, // focus, activity, visibility
        ChildrenChanged,
    };
    Kind kind;
    uint64_t id;
    bool operator==(const AccessibleChange&) const = default;
};
/// The changes from one tree to the next, parents before children.
std::vector<AccessibleChange> AccessibleChanges(const AccessibleNode& before, const AccessibleNode& after);

}
