// SPDX-License-Identifier: MIT
#pragma once

#include "toolkit/control.h"

/// A control without a window of its own: it paints on its parent's surface
/// and never takes the keyboard focus.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};
