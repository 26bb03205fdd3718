// SPDX-License-Identifier: MIT
#pragma once

// A value an assistive client asks for, judged the same way by every adapter: whether the node
// takes one now, and what int a client's number stands for.

#include "platform/accessibility.h"

#include <optional>

namespace platform {

/// Whether a client may set a node's value now, and if not, why. The toolkit takes a value only
/// for a settable range of a form that takes input and drops every other request, so an adapter
/// that answers success only for Settable tells the client the truth.
enum class ValueAccess {
    Settable,
    NoValue, // the node has no range
    ReadOnly, // a range the program shows but no client sets
    NotEnabled, // the form takes no input (a modal box is up)
};
ValueAccess AccessibleValueAccess(const AccessibleNode& node);

/// The int a client's number asks for: rounded to the nearest (halves away from zero) and kept
/// within int, as the control then clamps it to its range. Null for NaN and the infinities, which
/// name no value.
std::optional<int> AccessibleValueOf(double value);

}
