// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/description/property_value.h"

#include <string>
#include <string_view>

namespace toolkit {

/// A word of a description and the line it stands on.
struct DescriptionWord {
    std::string text;
    int line { 1 };
};

/// Takes what a description holds, in the order it is stored. Properties belong
/// to the object begun last; a handler throws to refuse what it is given.
class DescriptionHandler {
public:
    virtual ~DescriptionHandler() = default;
    virtual void BeginForm(const DescriptionWord& name, const DescriptionWord& class_name) = 0;
    virtual void BeginChild(const DescriptionWord& name, const DescriptionWord& class_name) = 0;
    virtual void Property(const DescriptionWord& name, const PropertyValue& value) = 0;
    virtual void EndChild() = 0;
    virtual void EndForm() = 0;
};

/// Reads a form's text description into the handler. Throws Exception naming
/// the line and the offending word on any fault of the text.
void ParseFormDescription(std::string_view source_name, std::string_view text, DescriptionHandler& handler);

}
