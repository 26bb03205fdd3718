// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class TForm;

namespace toolkit {

/// Builds the form from its text description: creates each child with the form
/// as owner and parent, applies every property in the stored order through the
/// component's own setter, binds fields and handlers by name through the form's
/// tables. Throws Exception naming the line and the offending word on any fault.
void ReadForm(TForm& form, std::string_view source_name, std::span<const uint8_t> text);

}
