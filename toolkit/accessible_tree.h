// SPDX-License-Identifier: MIT
#pragma once

#include "platform/accessibility.h"

class TControl;
class TForm;

namespace toolkit {

/// What assistive technology is shown of a form: a frame named by its caption, and
/// below it each showing control that describes itself, in painting order, with
/// bounds in the form's client coordinates.
platform::AccessibleNode AccessibleTree(const TForm& form);
/// The showing control of the form with that accessible id, or null.
TControl* FindAccessibleControl(const TForm& form, uint64_t id);

}
