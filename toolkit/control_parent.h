// SPDX-License-Identifier: MIT
#pragma once

#include "platform/geometry.h"
#include "toolkit/graphics/colors.h"

class TControl;
class TFont;
class TForm;

namespace toolkit {

/// What a control asks of the container it is placed in. The container answers it,
/// so that a control's own code needs nothing of the container's class.
class ControlParent {
public:
    /// The form the children are placed on, or null.
    virtual TForm* FormOfChildren() const = 0;
    /// The font and the colour the children take.
    virtual const TFont& FontOfChildren() const = 0;
    virtual TColor ColorOfChildren() const = 0;
    /// Runs after a child's bounds or visibility changed, a frame part's too.
    virtual void ControlBoundsChanged(TControl& child) = 0;
    /// Marks part of a child for repainting, in the coordinates its bounds are given in.
    virtual void InvalidateChildArea(const TControl& child, const platform::Rect& area) = 0;
    /// Runs when a control inside, at any depth, changed how it looks or what it tells
    /// (bounds, visibility, value, text), wherever it lies, seen or scrolled away.
    virtual void DescendantChanged() = 0;

protected:
    ~ControlParent() = default;
};

}
