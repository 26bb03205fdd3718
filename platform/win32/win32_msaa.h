// SPDX-License-Identifier: MIT
#pragma once

#include "platform/win32/win32_accessible_host.h"

#include <memory>

struct IAccessible;

namespace platform {

/// The MSAA object of one node of the host's tree (the root is the window's client object), with
/// one reference for the caller. Nodes without children are its simple elements, by child id.
IAccessible* NewMsaaObject(std::shared_ptr<AccessibleHost> host, uint64_t node);

/// The value a client's text asks for: a decimal number, taken as AccessibleValueOf takes a
/// number. Null for anything else.
std::optional<int> ParseAccessibleValue(std::wstring_view text);

}
