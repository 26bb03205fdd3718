// SPDX-License-Identifier: MIT
#include "toolkit/scrolled_area.h"

#include "platform/keys.h"
#include "toolkit/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

/// The square between two shown bars, in the area's colour.
class TScrolledArea::Corner : public TControl {
public:
    using TControl::TControl;
    void Paint(TCanvas& canvas) override { canvas.FillRect({ 0, 0, Width(), Height() }, Color()); }
    bool IsOpaque() const override { return true; }
};

TScrolledArea::TScrolledArea(TComponent* owner)
    : TWinControl(owner)
    , m_horz_scroll_bar(TComponent::Create<TScrollBar>(this, TScrollBarKind::Horizontal))
    , m_vert_scroll_bar(TComponent::Create<TScrollBar>(this, TScrollBarKind::Vertical))
    , m_corner(TComponent::Create<Corner>(this))
{
    m_corner->SetVisible(false);
    for (TControl* part : std::initializer_list<TControl*> { m_horz_scroll_bar, m_vert_scroll_bar, m_corner })
        AddFramePart(*part);
    // The bars repaint themselves; what they scroll over moves.
    for (TScrollBar* bar : { m_horz_scroll_bar, m_vert_scroll_bar })
        bar->OnScroll = [this] { InvalidateRect(ChildArea()); };
}

void TScrolledArea::SetAutoScroll(bool on)
{
    m_auto_scroll = on;
    UpdateScrollBars();
}

Rect TScrolledArea::ChildArea() const
{
    platform::Size client = ClientSize();
    int width = client.width - (m_vert_scroll_bar->Visible() ? m_vert_scroll_bar->Thickness() : 0);
    int height = client.height - (m_horz_scroll_bar->Visible() ? m_horz_scroll_bar->Thickness() : 0);
    return { 0, 0, std::max(0, width), std::max(0, height) };
}

Point TScrolledArea::ChildOrigin() const
{
    return { -m_horz_scroll_bar->Position(), -m_vert_scroll_bar->Position() };
}

platform::Size TScrolledArea::ContentExtent() const
{
    platform::Size extent;
    for (const TControl* control : Controls()) {
        if (control->Visible()) {
            extent.width = std::max(extent.width, control->BoundsRect().Right());
            extent.height = std::max(extent.height, control->BoundsRect().Bottom());
        }
    }
    return extent;
}

void TScrolledArea::UpdateScrollBars()
{
    LaidOutFor now { ContentExtent(), ClientSize(), m_auto_scroll };
    // Without a client area (a form before its window) there is nothing to lay out for yet.
    if (now == m_laid_out_for || now.client == platform::Size {})
        return;
    m_laid_out_for = now;
    // With AutoScroll off no content reaches past the client as far as the bars go.
    toolkit::ScrollLayout layout
        = toolkit::LayOutScrollBars(m_auto_scroll ? now.extent : platform::Size {}, now.client,
            { m_horz_scroll_bar->Position(), m_vert_scroll_bar->Position() }, m_vert_scroll_bar->Thickness());
    toolkit::ScrollBarsNeeded had { m_horz_scroll_bar->Visible(), m_vert_scroll_bar->Visible() };
    m_horz_scroll_bar->Layout(
        layout.horizontal, now.extent.width, layout.visible.width, layout.bars.horizontal);
    m_vert_scroll_bar->Layout(
        layout.vertical, now.extent.height, layout.visible.height, layout.bars.vertical);
    m_corner->SetBounds(layout.corner.x, layout.corner.y, layout.corner.width, layout.corner.height);
    m_corner->SetVisible(!layout.corner.IsEmpty());
    // A bar that comes or goes moves the edge of the content.
    if (layout.bars != had)
        Invalidate();
}

void TScrolledArea::ScrollBarsFollowResolution()
{
    m_horz_scroll_bar->FollowResolution();
    m_vert_scroll_bar->FollowResolution();
    m_laid_out_for = {};
    UpdateScrollBars();
}

void TScrolledArea::InsertControl(TControl& control)
{
    TWinControl::InsertControl(control);
    if (!IsFramePart(control))
        UpdateScrollBars();
}

void TScrolledArea::RemoveControl(TControl& control)
{
    bool content = !IsFramePart(control);
    TWinControl::RemoveControl(control);
    if (content)
        UpdateScrollBars();
}

void TScrolledArea::ControlBoundsChanged(TControl& control)
{
    // The bars are laid out from the content's bounds, not the other way round.
    if (!IsFramePart(control))
        UpdateScrollBars();
}

void TScrolledArea::BoundsChanged()
{
    UpdateScrollBars();
}

bool TScrolledArea::MouseWheel(WheelTurn turn, uint32_t modifiers)
{
    if (modifiers & platform::Modifier::Shift)
        turn = { turn.right + turn.down, 0 };
    constexpr double k_pixels_a_notch = 3 * TScrollBar::Increment * 2;
    bool used = false;
    // A touchpad may turn less than a pixel at a time: what a turn leaves over whole
    // pixels goes with the next, so that a slow scroll moves too and none goes further
    // than it turned.
    auto scroll = [&](TScrollBar& bar, double notches, double& rest) {
        if (notches == 0 || !std::isfinite(notches) || !bar.Visible())
            return;
        double pixels = notches * k_pixels_a_notch + rest;
        // Parts like 0.4 px have no exact binary value: their sums miss whole pixels by a
        // rounding error, which must not hold a pixel back.
        constexpr double k_reached = 1e-9;
        double whole = std::trunc(pixels + std::copysign(k_reached, pixels));
        rest = pixels - whole;
        bar.ScrollBy(int(
            std::clamp(whole, double(-platform::k_coordinate_limit), double(platform::k_coordinate_limit))));
        used = true;
    };
    scroll(*m_horz_scroll_bar, turn.right, m_wheel_rest_right);
    scroll(*m_vert_scroll_bar, turn.down, m_wheel_rest_down);
    return used;
}
