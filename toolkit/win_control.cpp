// SPDX-License-Identifier: MIT
#include "toolkit/win_control.h"

#include "toolkit/graphics/canvas.h"
#include "toolkit/property_table.h"

#include <algorithm>
#include <exception>
#include <new>

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner)
{
}

TWinControl::~TWinControl()
{
    // Iterates over a copy because SetParent(nullptr) calls RemoveControl, which erases from these
    // same vectors.
    for (TControl* control : std::vector(m_controls))
        control->SetParent(nullptr);
    for (TControl* part : std::vector(m_frame_parts))
        part->SetParent(nullptr);
}

bool TWinControl::CanFocus() const
{
    // Focus needs this control and every ancestor to be visible, and the chain must also reach a
    // form.
    for (const TControl* c = this; c; c = c->Parent()) {
        if (!c->Visible())
            return false;
    }
    return ParentForm() != nullptr;
}

bool TWinControl::Focused() const
{
    // The focus is kept at the root: each container passes the question up until a class that
    // answers it.
    return Parent() && Parent()->FocusedControl() == this;
}

void TWinControl::SetFocus()
{
    if (Parent())
        Parent()->FocusControl(*this);
}

void TWinControl::FocusControl(TWinControl& control)
{
    if (Parent())
        Parent()->FocusControl(control);
}

const TWinControl* TWinControl::FocusedControl() const
{
    return Parent() ? Parent()->FocusedControl() : nullptr;
}

void TWinControl::DescendantRemoved(TControl& control)
{
    if (Parent())
        Parent()->DescendantRemoved(control);
}

Rect TWinControl::PlacedBounds(const TControl& child) const
{
    // Frame parts ignore the child origin, so a scrolled area's bars stay put while client
    // children move with ChildOrigin.
    if (IsFramePart(child))
        return child.BoundsRect();
    Point origin = ChildOrigin();
    return child.BoundsRect().Translated(origin.x, origin.y);
}

Point TWinControl::PositionOf(const TControl& descendant) const
{
    Point position;
    // Adds each step's placed offset up to this control. A control that is not inside this one
    // walks to its root and gives its position there.
    for (const TControl* c = &descendant; c != this && c->Parent(); c = c->Parent()) {
        Rect placed = c->Parent()->PlacedBounds(*c);
        position = { position.x + placed.x, position.y + placed.y };
    }
    return position;
}

TControl* TWinControl::ControlAt(Point at) const
{
    // Recurses into containers so that the deepest control under the point wins; the point is
    // passed on in the child's own coordinates.
    auto innermost = [](TControl& child, Point inside) {
        auto* container = dynamic_cast<const TWinControl*>(&child);
        TControl* inner = container ? container->ControlAt(inside) : nullptr;
        return inner ? inner : &child;
    };
    auto hit = [&](const std::vector<TControl*>& children) -> TControl* {
        // Walks from back to front, so the child painted last, which lies on top, is hit first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            Rect placed = PlacedBounds(**it);
            if ((*it)->Visible() && placed.Contains(at))
                return innermost(**it, { at.x - placed.x, at.y - placed.y });
        }
        return nullptr;
    };
    // Frame parts are tried first, and client children only inside the child area, so content
    // scrolled out beneath a bar is never hit.
    if (TControl* part = hit(m_frame_parts))
        return part;
    return ChildArea().Contains(at) ? hit(m_controls) : nullptr;
}

toolkit::Region TWinControl::UncoveredArea(const Rect& area) const
{
    toolkit::Region uncovered(area);
    Rect child_area = ChildArea();
    for (const TControl* control : m_controls) {
        // Only visible opaque children hide what lies behind them, and a client child counts only
        // within the child area where it is drawn.
        if (control->Visible() && control->IsOpaque())
            uncovered.Subtract(PlacedBounds(*control).Intersected(child_area));
    }
    for (const TControl* part : m_frame_parts) {
        if (part->Visible() && part->IsOpaque())
            uncovered.Subtract(part->BoundsRect());
    }
    return uncovered;
}

void TWinControl::PaintTree(TCanvas& canvas)
{
    // A control that fails leaves the ones after it painted; the first failure goes on.
    std::exception_ptr failure;
    auto paint = [this, &failure](TControl& control, TCanvas& part) {
        try {
            control.PaintTree(part);
        } catch (const std::bad_alloc&) {
            // What memory did not allow shows what lies behind, not what was drawn of it.
            part.FillRect(part.ClipRect(), Color());
            if (!failure)
                failure = std::current_exception();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    Paint(canvas);
    Rect visible = canvas.ClipRect();
    Rect area = ChildArea();
    // Skips every client child when the child area lies wholly outside the clip.
    if (!area.Intersected(visible).IsEmpty()) {
        TCanvas view(canvas, area);
        for (TControl* control : m_controls) {
            Rect placed = PlacedBounds(*control);
            if (!control->Visible() || placed.Intersected(area).Intersected(visible).IsEmpty())
                continue;
            // The child's canvas is made from the child-area view, so its placed bounds are
            // shifted by the area's corner.
            TCanvas part(view, placed.Translated(-area.x, -area.y));
            paint(*control, part);
        }
    }
    for (TControl* part : m_frame_parts) {
        if (!part->Visible() || part->BoundsRect().Intersected(visible).IsEmpty())
            continue;
        TCanvas part_canvas(canvas, part->BoundsRect());
        paint(*part, part_canvas);
    }
    // Rethrown only after every control has had its turn, so the frame parts still paint when a
    // client child fails.
    if (failure)
        std::rethrow_exception(failure);
}

void TWinControl::InvalidateRect(const Rect& area)
{
    platform::Size client = ClientSize();
    // The area is cut to the client rect. A hidden or parentless control, or an empty area, asks
    // for nothing; otherwise the area goes up in the parent's coordinates, offset by Left and Top.
    Rect inside = area.Intersected({ 0, 0, client.width, client.height });
    if (Parent() && Visible() && !inside.IsEmpty())
        Parent()->InvalidateChildArea(*this, inside.Translated(Left(), Top()));
}

void TWinControl::DescendantChanged()
{
    if (Parent())
        Parent()->DescendantChanged();
}

void TWinControl::InvalidateChildArea(const TControl& child, const Rect& area)
{
    if (IsFramePart(child)) {
        InvalidateRect(area);
        return;
    }
    Point origin = ChildOrigin();
    // A client child's area is shifted by the child origin and cut to the child area, so a change
    // to content scrolled out of view asks for no repaint.
    InvalidateRect(area.Translated(origin.x, origin.y).Intersected(ChildArea()));
}

// The link between a control and its container is made here, where both classes are known;
// the control's own code reaches its parent only through toolkit::ControlParent.
void TControl::SetParent(TWinControl* parent)
{
    // Setting the same parent again is a no-op and causes no repaint.
    if (parent == m_parent)
        return;
    if (m_parent) {
        // Invalidates while still attached, so the old place is repainted; the second Invalidate
        // after insertion repaints the new place.
        Invalidate();
        m_parent->RemoveControl(*this);
    }
    m_parent = parent;
    m_parent_link = parent;
    if (m_parent) {
        m_parent->InsertControl(*this);
        Invalidate();
    }
}

void TWinControl::AddFramePart(TControl& part)
{
    // Detaching first matters when the part is already a client child here: otherwise
    // SetParent(this) would return early and leave it listed in m_controls.
    if (part.Parent() == this && IsFramePart(part))
        return;
    part.SetParent(nullptr);
    m_frame_parts.push_back(&part);
    part.SetParent(this);
}

bool TWinControl::IsFramePart(const TControl& child) const
{
    return std::ranges::find(m_frame_parts, &child) != m_frame_parts.end();
}

void TWinControl::InsertControl(TControl& control)
{
    // A frame part is listed before it is attached.
    if (!IsFramePart(control))
        m_controls.push_back(&control);
}

void TWinControl::RemoveControl(TControl& control)
{
    // Erases from both lists, since either one may hold the control, then reports the removal up
    // toward the root.
    std::erase(m_controls, &control);
    std::erase(m_frame_parts, &control);
    DescendantRemoved(control);
}

namespace {

constexpr toolkit::Property k_win_control_properties[] = {
    { "TabOrder", toolkit::Int<&TWinControl::SetTabOrder, &TWinControl::TabOrder>() },
    { "TabStop", toolkit::Bool<&TWinControl::SetTabStop, &TWinControl::TabStop>() },
};

}

// Built on TControl's table, so a lookup here can reach the inherited properties as well.
constinit const toolkit::PropertyTable TWinControl::k_properties { &TControl::k_properties,
    k_win_control_properties };
